// A late-bound call that runs out of memory on the first use of its member,
// where the call is worked out: once memory is back, the same member on the
// same object answers as if nothing had failed.
#include <gtest/gtest.h>

#include "fault_sweep.h"
#include "prepared_object.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

constexpr DISPID kSetLongId = 14;
constexpr LONG kValue = 77;

TEST(LateBindingUnderFailingAllocations, MemberFailedOnFirstUseWorksOnTheNext)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    const LONG fired = Sweep(STANDIN_FAULT_ALLOCATION, FaultMode::Transient, [&](const FaultRun& run) {
        ComPtr<IQivXml2> object = CreateObject();
        ASSERT_TRUE(object);
        Bstr path = ToBstr("A.B");
        VARIANT arguments[2];  // right to left
        VariantInit(&arguments[0]);
        VariantInit(&arguments[1]);
        arguments[0].vt = VT_I4;
        arguments[0].lVal = kValue;
        arguments[1].vt = VT_BSTR;
        arguments[1].bstrVal = path.Get();
        DISPPARAMS params = {arguments, nullptr, 2, 0};
        const std::string where = "allocation " + std::to_string(run.n);

        run.ArmNow();
        const HRESULT first =
            object->Invoke(kSetLongId, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        run.Disarm();
        EXPECT_TRUE(first == S_OK || first == E_OUTOFMEMORY) << where << ": status 0x" << std::hex << first;

        EXPECT_EQ(object->Invoke(kSetLongId, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK)
            << where;
        LONG value = 0;
        EXPECT_EQ(object->GetLong(path.Get(), &value), S_OK) << where;
        EXPECT_EQ(value, kValue) << where;
    });
    EXPECT_GT(fired, 0) << "the first call made no allocation that could fail";
}

}  // namespace
}  // namespace qiv::test
