#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "comkit/test_interfaces.h"

namespace comkit::test {

// Three interfaces, two of them sharing an ancestor, and the object's own
// identity.
template <class Policy>
class Probe final : public Implements<Probe<Policy>, Policy, ITestDual, ITestSibling, ITestOther, SelfIdentity> {
public:
    explicit Probe(int& destroyed) noexcept : m_destroyed(destroyed) {}
    HRESULT STDMETHODCALLTYPE Base() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Dual() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Sibling() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Other() override { return S_OK; }

    ~Probe() { ++m_destroyed; }

private:
    int& m_destroyed;
};

using OwnedProbe = Probe<CreatorOwns>;

// The same interfaces, and no identity of its own.
class Lookalike final : public Implements<Lookalike, CreatorOwns, ITestDual, ITestSibling, ITestOther> {
public:
    HRESULT STDMETHODCALLTYPE Base() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Dual() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Sibling() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Other() override { return S_OK; }
};
using HandedOutProbe = Probe<CountedFrom<0, E_INVALIDARG>>;

}  // namespace comkit::test

COMKIT_INTERFACE_ID(comkit::test::OwnedProbe, comkit::test::kIidTestSelf);
COMKIT_INTERFACE_ID(comkit::test::HandedOutProbe, comkit::test::kIidTestSelf);

namespace comkit::test {
namespace {

template <class Policy>
IUnknown* Unknown(Probe<Policy>* probe)
{
    return static_cast<ITestDual*>(probe);
}

std::vector<std::string> ComparisonsFor(IUnknown* object, REFIID riid)
{
    AskedIdentifiers().clear();
    void* out = nullptr;
    if (SUCCEEDED(object->QueryInterface(riid, &out))) static_cast<IUnknown*>(out)->Release();
    return AskedIdentifiers();
}

TEST(Implements, ComparesIUnknownFirstThenEachEntryFromTheRootDown)
{
    int destroyed = 0;
    ComPtr<OwnedProbe> probe = ComPtr<OwnedProbe>::Attach(new OwnedProbe(destroyed));
    using List = std::vector<std::string>;
    // A miss compares every identifier once: the ancestor that two entries
    // share is compared with the first.
    EXPECT_EQ(ComparisonsFor(Unknown(probe.Get()), kIidNobody),
              (List{"ITestBase", "ITestDual", "ITestSibling", "ITestOther"}));
    // A hit stops there.
    EXPECT_EQ(ComparisonsFor(Unknown(probe.Get()), kIidTestDual), (List{"ITestBase", "ITestDual"}));
    EXPECT_EQ(ComparisonsFor(Unknown(probe.Get()), kIidTestSibling), (List{"ITestBase", "ITestDual", "ITestSibling"}));
    EXPECT_EQ(ComparisonsFor(Unknown(probe.Get()), IID_IUnknown), List{});
}

TEST(Implements, EachInterfaceHasOneAddressWhicheverInterfaceIsAsked)
{
    int destroyed = 0;
    auto* probe = new OwnedProbe(destroyed);
    ITestDual* dual = probe;
    struct Case {
        const IID* iid;
        void* expected;
    };
    const Case cases[] = {
        {&IID_IUnknown, static_cast<IUnknown*>(dual)},
        {&kIidTestBase, static_cast<ITestBase*>(dual)},  // through the first entry that brings it
        {&kIidTestDual, dual},
        {&kIidTestSibling, static_cast<ITestSibling*>(probe)},
        {&kIidTestOther, static_cast<ITestOther*>(probe)},
        {&kIidTestSelf, probe},
    };
    IUnknown* askers[] = {dual, static_cast<ITestSibling*>(probe), static_cast<ITestOther*>(probe)};
    for (IUnknown* asker : askers) {
        for (const Case& c : cases) {
            void* out = nullptr;
            ASSERT_EQ(asker->QueryInterface(*c.iid, &out), S_OK);
            EXPECT_EQ(out, c.expected);
            probe->Release();
        }
    }
    EXPECT_EQ(CountOf(dual), 1u);
    probe->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Implements, FailuresFollowThePolicyAndClearTheOutPointer)
{
    int destroyed = 0;
    ComPtr<OwnedProbe> owned = ComPtr<OwnedProbe>::Attach(new OwnedProbe(destroyed));
    ComPtr<HandedOutProbe> handedOut;
    ASSERT_EQ(static_cast<ITestDual*>(new HandedOutProbe(destroyed))->QueryInterface(IID_IUnknown, handedOut.PutVoid()),
              S_OK);
    struct Case {
        IUnknown* object;
        HRESULT nullOutPointer;
    };
    const Case cases[] = {{static_cast<ITestDual*>(owned.Get()), E_POINTER},
                          {static_cast<ITestDual*>(handedOut.Get()), E_INVALIDARG}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.object->QueryInterface(kIidTestOther, nullptr), c.nullOutPointer);
        void* out = &destroyed;
        EXPECT_EQ(c.object->QueryInterface(kIidNobody, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(CountOf(c.object), 1u);  // the holder's reference alone
    }
}

TEST(Implements, CountsStartWhereThePolicySays)
{
    int destroyed = 0;
    // Owned by its creator: one reference from the start.
    auto* owned = new OwnedProbe(destroyed);
    EXPECT_EQ(owned->AddRef(), 2u);
    EXPECT_EQ(owned->Release(), 1u);
    EXPECT_EQ(owned->Release(), 0u);
    EXPECT_EQ(destroyed, 1);

    // Handed out through QueryInterface: that call gives the first one.
    auto* handedOut = new HandedOutProbe(destroyed);
    ITestOther* other = nullptr;
    ASSERT_EQ(handedOut->QueryInterface(kIidTestOther, reinterpret_cast<void**>(&other)), S_OK);
    EXPECT_EQ(CountOf(other), 1u);
    EXPECT_EQ(other->Release(), 0u);
    EXPECT_EQ(destroyed, 2);
}

// Takes and drops a reference to itself while it is torn down, as an
// object does that hands itself to a helper holding a ComPtr.
class SelfReferencingInTeardown final : public Implements<SelfReferencingInTeardown, CreatorOwns, ITestOther> {
public:
    explicit SelfReferencingInTeardown(int& destroyed) noexcept : m_destroyed(destroyed) {}
    HRESULT STDMETHODCALLTYPE Other() override { return S_OK; }

private:
    friend Implements;
    ~SelfReferencingInTeardown()
    {
        ComPtr<ITestOther> self(this);
        ++m_destroyed;
    }

    int& m_destroyed;
};

TEST(Implements, TheLastReleaseDestroysOnce)
{
    int destroyed = 0;
    auto* object = new SelfReferencingInTeardown(destroyed);
    object->AddRef();
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

// A static object: its AddRef and Release answer fixed counts.
class Static final : public Implements<Static, NotCounted, ITestOther> {
public:
    HRESULT STDMETHODCALLTYPE Other() override { return S_OK; }
};

TEST(Implements, AnObjectThatIsNotCountedIsNeverDestroyed)
{
    Static object;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(object.AddRef(), 2u);
        EXPECT_EQ(object.Release(), 1u);
        EXPECT_EQ(object.Release(), 1u);
    }
    ComPtr<ITestOther> other;
    EXPECT_EQ(object.QueryInterface(kIidTestOther, other.PutVoid()), S_OK);
    EXPECT_EQ(other.Get(), &object);
}

// Its last Release hands it to a pool instead of deleting it.
class Pooled final : public Implements<Pooled, CreatorOwns, ITestOther> {
public:
    HRESULT STDMETHODCALLTYPE Other() override { return S_OK; }
    static void FinalRelease(Pooled* object) noexcept { Returned().push_back(object); }
    static std::vector<Pooled*>& Returned()
    {
        static std::vector<Pooled*> returned;
        return returned;
    }
};

TEST(Implements, FinalReleaseReplacesDelete)
{
    Pooled object;
    Pooled::Returned().clear();
    object.AddRef();
    object.Release();
    EXPECT_TRUE(Pooled::Returned().empty());
    object.Release();
    EXPECT_EQ(Pooled::Returned(), std::vector<Pooled*>{&object});
}

TEST(Implements, ImplementationOfFindsTheObjectBehindAnyInterfaceWithAReference)
{
    int destroyed = 0;
    ComPtr<OwnedProbe> probe = ComPtr<OwnedProbe>::Attach(new OwnedProbe(destroyed));
    {
        ComPtr<OwnedProbe> found = ImplementationOf<OwnedProbe>(static_cast<ITestOther*>(probe.Get()));
        EXPECT_EQ(found.Get(), probe.Get());
        EXPECT_EQ(CountOf(Unknown(probe.Get())), 2u);
    }
    EXPECT_EQ(CountOf(Unknown(probe.Get())), 1u);

    // Another class with the same interfaces is not it.
    ComPtr<Lookalike> other = ComPtr<Lookalike>::Attach(new Lookalike());
    IUnknown* otherUnknown = static_cast<ITestOther*>(other.Get());
    EXPECT_FALSE(ImplementationOf<OwnedProbe>(otherUnknown));
    EXPECT_EQ(CountOf(otherUnknown), 1u);
    EXPECT_FALSE(ImplementationOf<OwnedProbe>(nullptr));
}

// An object that keeps a count of its own (as arena nodes do) and takes
// only the comparisons from the toolkit.
class OwnCount final : public ITestDual {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return InterfaceTable<ITestDual>::Query(this, riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    HRESULT STDMETHODCALLTYPE Base() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Dual() override { return S_OK; }

private:
    ULONG m_refs = 1;
};

TEST(Implements, TheTableServesAnObjectWithItsOwnCount)
{
    OwnCount object;
    ComPtr<ITestBase> base;
    EXPECT_EQ(object.QueryInterface(kIidTestBase, base.PutVoid()), S_OK);
    EXPECT_EQ(base.Get(), &object);
    EXPECT_EQ(CountOf(&object), 2u);
    EXPECT_EQ(object.QueryInterface(kIidTestOther, base.PutVoid()), E_NOINTERFACE);
    EXPECT_EQ(object.QueryInterface(kIidTestOther, nullptr), E_POINTER);
    EXPECT_EQ(CountOf(&object), 1u);
}

// The count shares the word after the method table with the object's first
// small members, as it does in a compact node.
struct Compact final : Implements<Compact, CreatorOwns, ITestOther> {
    HRESULT STDMETHODCALLTYPE Other() override { return S_OK; }
    uint8_t kind;
    uint8_t flags;
    uint16_t distance;
};
static_assert(sizeof(Compact) == sizeof(void*) + sizeof(ULONG) + 4,
              "the count and the first small members share a word after the method table");

}  // namespace
}  // namespace comkit::test
