// Making an object when memory runs out at each allocation in turn: the
// factory answers E_OUTOFMEMORY (or the status of the type library's load)
// with no object, g_lockCount and the live objects back where they were;
// an object that is made works.
#include <gtest/gtest.h>

#include <standin/diagnostics.h>

#include "fault_sweep.h"
#include "prepared_object.h"
#include "server/module_exports.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

class CreationUnderFailingAllocations : public ::testing::TestWithParam<FaultMode> {};

TEST_P(CreationUnderFailingAllocations, GivesNoObjectOrAWorkingOne)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    const LONG liveBefore = StandinLiveObjectsTotal();
    const LONG fired = Sweep(STANDIN_FAULT_ALLOCATION, GetParam(), [&](const FaultRun& run) {
        {
            ComPtr<IClassFactory> factory;
            ComPtr<IQivXml2> object;
            IQivXml2* raw = reinterpret_cast<IQivXml2*>(1);
            run.ArmNow();
            HRESULT status = DllGetClassObject(CLSID_CQivXml, IID_IClassFactory, factory.PutVoid());
            if (SUCCEEDED(status))
                status = factory->CreateInstance(nullptr, IidOf<IQivXml2>(), reinterpret_cast<void**>(&raw));
            run.Disarm();
            if (SUCCEEDED(status)) object = ComPtr<IQivXml2>::Attach(raw);

            const std::string where = "allocation " + std::to_string(run.n);
            if (FAILED(status)) {
                EXPECT_TRUE(status == E_OUTOFMEMORY || status == TYPE_E_CANTLOADLIBRARY)
                    << where << ": 0x" << std::hex << status;
                if (factory) {
                    EXPECT_EQ(raw, nullptr) << where;
                }
                EXPECT_EQ(g_lockCount, 0) << where;
            } else {
                EXPECT_TRUE(StillUsable(object.Get())) << where;
            }
        }
        EXPECT_EQ(StandinLiveObjectsTotal(), liveBefore) << "allocation " << run.n << ": leaked";
        EXPECT_EQ(g_lockCount, 0);
        EXPECT_EQ(DllCanUnloadNow(), S_OK);
    });
    EXPECT_GT(fired, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, CreationUnderFailingAllocations,
                         ::testing::Values(FaultMode::Transient, FaultMode::Persistent),
                         [](const ::testing::TestParamInfo<FaultMode>& param) {
                             return std::string(ModeName(param.param));
                         });

}  // namespace
}  // namespace qiv::test
