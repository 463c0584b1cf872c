// Interfaces of the toolkit's tests, and objects that implement them. The
// traits of these interfaces record every identifier that is asked for,
// which shows the order in which QueryInterface compares.
#pragma once

#include <comkit/com_ptr.h>
#include <comkit/implements.h>

#include <string>
#include <vector>

namespace comkit::test {

struct ITestBase : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Base() = 0;
};
struct ITestDual : ITestBase {
    virtual HRESULT STDMETHODCALLTYPE Dual() = 0;
};
// Shares ITestBase with ITestDual.
struct ITestSibling : ITestBase {
    virtual HRESULT STDMETHODCALLTYPE Sibling() = 0;
};
struct ITestOther : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Other() = 0;
};

constexpr IID kIidTestBase = {0x1e6f0c01, 0x51a2, 0x4c3b, {0x8d, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
constexpr IID kIidTestDual = {0x1e6f0c01, 0x51a2, 0x4c3b, {0x8d, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
constexpr IID kIidTestSibling = {0x1e6f0c01, 0x51a2, 0x4c3b, {0x8d, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}};
constexpr IID kIidTestOther = {0x1e6f0c01, 0x51a2, 0x4c3b, {0x8d, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}};
constexpr IID kIidTestSelf = {0x1e6f0c01, 0x51a2, 0x4c3b, {0x8d, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}};
constexpr IID kIidNobody = {0x1e6f0c01, 0x51a2, 0x4c3b, {0x8d, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff}};

// Names of the identifiers asked for, in order, since a test last cleared
// the list.
inline std::vector<std::string>& AskedIdentifiers()
{
    static std::vector<std::string> asked;
    return asked;
}

}  // namespace comkit::test

#define COMKIT_TEST_INTERFACE(Interface, Base, iid)                 \
    template <>                                                     \
    struct comkit::InterfaceId<comkit::test::Interface> {           \
        static const IID& Get() noexcept                            \
        {                                                           \
            comkit::test::AskedIdentifiers().push_back(#Interface); \
            return comkit::test::iid;                               \
        }                                                           \
    };                                                              \
    template <>                                                     \
    struct comkit::InterfaceBase<comkit::test::Interface> {         \
        using Type = Base;                                          \
    }

COMKIT_TEST_INTERFACE(ITestBase, IUnknown, kIidTestBase);
COMKIT_TEST_INTERFACE(ITestDual, comkit::test::ITestBase, kIidTestDual);
COMKIT_TEST_INTERFACE(ITestSibling, comkit::test::ITestBase, kIidTestSibling);
COMKIT_TEST_INTERFACE(ITestOther, IUnknown, kIidTestOther);

namespace comkit::test {

// The count an object has now, seen through AddRef and Release.
inline ULONG CountOf(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// A heap object with one interface that tells when it is destroyed.
class Tracked final : public Implements<Tracked, CreatorOwns, ITestOther> {
public:
    explicit Tracked(int& destroyed) noexcept : m_destroyed(destroyed) {}
    HRESULT STDMETHODCALLTYPE Other() override { return S_OK; }

private:
    friend Implements;
    ~Tracked() { ++m_destroyed; }

    int& m_destroyed;
};

}  // namespace comkit::test
