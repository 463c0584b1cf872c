// Growing an array beside many other children moves them aside and puts
// them back behind the new items: whichever allocation fails, the
// component's own included, none of them is lost and they keep their order.
#include <gtest/gtest.h>

#include <standin/diagnostics.h>

#include <string>

#include "fault_sweep.h"
#include "prepared_object.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

// The X children in the order the document holds them.
std::string OthersIn(const std::string& text)
{
    std::string others;
    for (size_t at = text.find("<X>"); at != std::string::npos; at = text.find("<X>", at + 1)) {
        others += text.substr(at, text.find("</X>", at) + 4 - at);
    }
    return others;
}

class GrowBesideManyUnderFailingAllocations : public ::testing::TestWithParam<FaultMode> {};

TEST_P(GrowBesideManyUnderFailingAllocations, LosesNoChildAndKeepsTheirOrder)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    std::string others;
    for (int i = 0; i < 40; ++i) others += "<X>" + std::to_string(i) + "</X>";
    const std::string xml = "<DOCUMENT><P>" + others + "</P></DOCUMENT>";
    const LONG liveBefore = StandinLiveObjectsTotal();
    const LONG fired = Sweep(STANDIN_FAULT_ALLOCATION, GetParam(), [&](const FaultRun& run) {
        {
            ComPtr<IQivXml2> object = CreateObject();
            ASSERT_TRUE(object);
            ASSERT_EQ(object->LoadXml(ToBstr(xml).Get()), S_OK);
            const Bstr name = ToBstr("P");
            run.ArmNow();
            const HRESULT status = object->SetCount(name.Get(), 6);
            run.Disarm();
            const std::string where = "allocation " + std::to_string(run.n) + " " + ModeName(run.mode);
            EXPECT_TRUE(status == S_OK || status == E_OUTOFMEMORY) << where << ": 0x" << std::hex << status;
            const std::string text = DocumentText(object.Get());
            EXPECT_EQ(OthersIn(text), others) << where << ": " << text;
            if (status == S_OK) {
                EXPECT_NE(text.find("<VALUE5/>"), std::string::npos) << where;
                EXPECT_LT(text.find("<VALUE5/>"), text.find("<X>")) << where;
            }
        }
        EXPECT_EQ(StandinLiveObjectsTotal(), liveBefore) << "allocation " << run.n << ": leaked";
    });
    EXPECT_GT(fired, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, GrowBesideManyUnderFailingAllocations,
                         ::testing::Values(FaultMode::Transient, FaultMode::Persistent),
                         [](const ::testing::TestParamInfo<FaultMode>& param) {
                             return std::string(ModeName(param.param));
                         });

}  // namespace
}  // namespace qiv::test
