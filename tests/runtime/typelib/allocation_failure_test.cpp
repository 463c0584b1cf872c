// Loading, describing and invoking with the n-th stand-in allocation
// failing, for every n until a pass runs clean: each step answers S_OK or
// E_OUTOFMEMORY and nothing is left behind (the live-object check and the
// references of the test objects show it).
#include <gtest/gtest.h>

#include "dispatch_test_support.h"
#include "recording_qiv_xml.h"
#include "support/live_objects.h"
#include "typelib_test_support.h"

namespace qiv::test {
namespace {

constexpr LONG kMaxPasses = 400;

::testing::AssertionResult SucceededOrOutOfMemory(HRESULT hr)
{
    if (hr == S_OK || hr == E_OUTOFMEMORY) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status 0x" << std::hex << hr;
}

// The arguments are made before the fault is armed: a string of the test's
// own that fails to allocate would change what the calls mean.
struct Arguments {
    CountedObject parent{"parent"};
    Args addElement;
    Args setLong;
    Arguments()
    {
        addElement.Dispatch(&parent).Str(u"name").Str(u"text");
        setLong.Str(u"A.B").Str(u"12");
    }
};

// One pass of the scenario; false when a step failed (with E_OUTOFMEMORY).
bool RunScenario(const std::string& path, Arguments& arguments)
{
    ComPtr<ITypeLib> library;
    HRESULT hr = LoadTypeLibFile(path, library);
    EXPECT_TRUE(SucceededOrOutOfMemory(hr));
    if (FAILED(hr)) return false;

    ComPtr<ITypeInfo> info;
    hr = library->GetTypeInfoOfGuid(IID_IQivXml2, info.Put());
    EXPECT_TRUE(SucceededOrOutOfMemory(hr));
    if (FAILED(hr)) return false;

    TYPEATTR* attr = nullptr;
    hr = info->GetTypeAttr(&attr);
    EXPECT_TRUE(SucceededOrOutOfMemory(hr));
    if (attr) info->ReleaseTypeAttr(attr);
    bool clean = SUCCEEDED(hr);

    FUNCDESC* desc = nullptr;
    hr = info->GetFuncDesc(7 + 15, &desc);
    EXPECT_TRUE(SucceededOrOutOfMemory(hr));
    if (desc) info->ReleaseFuncDesc(desc);
    clean = clean && SUCCEEDED(hr);

    BSTR names[4] = {};
    UINT count = 0;
    hr = info->GetNames(22, names, 4, &count);
    EXPECT_TRUE(SucceededOrOutOfMemory(hr));
    for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
    clean = clean && SUCCEEDED(hr);

    Bstr name, doc;
    hr = library->GetDocumentation(-1, name.Put(), doc.Put(), nullptr, nullptr);
    EXPECT_TRUE(SucceededOrOutOfMemory(hr));
    clean = clean && SUCCEEDED(hr);

    RecordingQivXml object(info.Get());
    VARIANT result;
    VariantInit(&result);
    hr = DispInvoke(static_cast<IQivXml2*>(&object), info.Get(), 37, DISPATCH_METHOD, arguments.addElement.Params(),
                    &result, nullptr, nullptr);
    EXPECT_TRUE(SucceededOrOutOfMemory(hr));
    VariantClear(&result);
    clean = clean && SUCCEEDED(hr);
    hr = DispInvoke(static_cast<IQivXml2*>(&object), info.Get(), 14, DISPATCH_METHOD, arguments.setLong.Params(),
                    nullptr, nullptr, nullptr);
    EXPECT_TRUE(SucceededOrOutOfMemory(hr));
    clean = clean && SUCCEEDED(hr);
    EXPECT_EQ(arguments.parent.Refs(), 2u);  // its own and the argument's
    EXPECT_EQ(object.element.Refs(), 1u);
    return clean;
}

TEST(TypeLibraryAllocationFailure, EveryFailingAllocationIsReportedAndCleanedUp)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    const std::string path = QivXmlTypeLibPath();
    for (LONG n = 1; n <= kMaxPasses; ++n) {
        const LONG before = StandinLiveObjectsTotal();
        LONG injected = 0;
        bool clean = false;
        {
            Arguments arguments;
            StandinArmFault(STANDIN_FAULT_ALLOCATION, n, FALSE);
            clean = RunScenario(path, arguments);
            injected = StandinFaultsInjected(STANDIN_FAULT_ALLOCATION);
            StandinDisarmAllFaults();
        }
        EXPECT_EQ(StandinLiveObjectsTotal(), before) << "pass " << n;
        if (HasFailure()) return;
        if (injected == 0) {
            EXPECT_TRUE(clean);
            EXPECT_GT(n, 1);  // the first pass did meet a fault
            return;
        }
    }
    FAIL() << "still failing after " << kMaxPasses << " allocations";
}

}  // namespace
}  // namespace qiv::test
