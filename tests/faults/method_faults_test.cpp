// Every method under failing allocations: for n from 1 until the call runs
// clean, the n-th allocation inside the call fails (once, or from then on).
// Each call must answer E_OUTOFMEMORY (or the failure status its contract
// names for exhausted memory) or succeed exactly as it does without the
// fault; a failed read leaves the document as it was; the values it did
// not touch survive; nothing leaks; and the object stays usable.
#include <gtest/gtest.h>

#include <standin/diagnostics.h>

#include <string>

#include "method_call.h"
#include "support/temp_folder.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

struct FaultCase {
    CallCase call;
    FaultMode mode;
};

std::ostream& operator<<(std::ostream& os, const FaultCase& c) { return os << c.call.name << "_" << ModeName(c.mode); }

class MethodUnderFailingAllocations : public ::testing::TestWithParam<FaultCase> {};

TEST_P(MethodUnderFailingAllocations, FailsCleanlyOrSucceedsAsWithoutTheFault)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    const CallCase& call = GetParam().call;
    TempFolder folder;
    const std::string file = folder.File("input.xml");

    CallOutcome clean;
    std::string initial;
    {
        PreparedObject prepared;
        ASSERT_TRUE(prepared.Prepare());
        initial = DocumentText(prepared.object.Get());
        clean = RunCall(call, prepared, file, nullptr);
    }

    const LONG liveBefore = StandinLiveObjectsTotal();
    const LONG fired = Sweep(STANDIN_FAULT_ALLOCATION, GetParam().mode, [&](const FaultRun& run) {
        {
            PreparedObject prepared;
            ASSERT_TRUE(prepared.Prepare());
            const CallOutcome outcome = RunCall(call, prepared, file, &run);
            const std::string where = "allocation " + std::to_string(run.n) + " " + ModeName(run.mode);
            if (!run.fired) {
                EXPECT_EQ(outcome.status, clean.status) << where << ": no fault fired";
            } else if (SUCCEEDED(outcome.status)) {
                EXPECT_EQ(outcome.status, clean.status) << where;
                EXPECT_EQ(outcome.output, clean.output) << where << ": a success that differs";
                EXPECT_EQ(outcome.document, clean.document) << where << ": a success that differs";
            } else {
                EXPECT_TRUE(outcome.status == clean.status || OutOfMemoryStatus(call.method, outcome.status))
                    << where << ": status 0x" << std::hex << outcome.status;
                if (OnlyReads(call.method)) {
                    EXPECT_EQ(outcome.document, initial) << where << ": a failed read changed it";
                }
            }
            EXPECT_TRUE(KeptValuesIntact(prepared.object.Get())) << where;
            EXPECT_TRUE(StillUsable(prepared.object.Get())) << where;
        }
        EXPECT_EQ(StandinLiveObjectsTotal(), liveBefore) << "allocation " << run.n << ": leaked";
        EXPECT_EQ(g_lockCount, 0) << "allocation " << run.n;
    });
    if (call.allocates) {
        EXPECT_GT(fired, 0) << "the call made no allocation that could fail";
    }
}

CallCase Call(const char* name, Method method, const char* path = "", const char* text = "")
{
    CallCase call;
    call.name = name;
    call.method = method;
    call.path = path;
    call.text = text;
    return call;
}

CallCase WithoutAllocation(CallCase call)
{
    call.allocates = false;
    return call;
}

CallCase Numbers(const char* name, Method method, const char* path, LONG first)
{
    CallCase call = Call(name, method, path);
    call.first = first;
    return call;
}

CallCase Run(const char* name, Method method, VARTYPE kind, LONG first, LONG count)
{
    CallCase call = Call(name, method, "L");
    call.kind = kind;
    call.first = first;
    call.count = count;
    return call;
}

// New paths whose first new element cannot be attached, and array runs
// whose items cannot be told by name, once answered a success and lost the
// write or the item: create_item, set_long_new, the set_/get_ arrays.
const CallCase kCalls[] = {
    Call("create_item", Method::CreateItem, "New.A.B"),
    Call("create_item_index", Method::CreateItem, "L[1].Inner"),
    WithoutAllocation(Call("get_document", Method::GetDocument)),
    Call("set_string_new_encoded", Method::SetString, "New.S", "a\tb"),
    Call("set_string_existing", Method::SetString, "N", "plain"),
    Call("get_string_encoded", Method::GetString, "S"),
    Call("get_string_plain", Method::GetString, "Keep.Text"),
    Numbers("set_short_item", Method::SetShort, "L[2]", -32768),
    Call("get_short", Method::GetShort, "N"),
    Numbers("set_long_new", Method::SetLong, "New.Deep.Path", 2147483647),
    Call("get_long_item", Method::GetLong, "L[1]"),
    Call("set_float", Method::SetFloat, "F"),
    Call("get_float", Method::GetFloat, "L[0]"),
    Call("set_double", Method::SetDouble, "N"),
    Call("get_double", Method::GetDouble, "N"),
    Numbers("set_count_grow", Method::SetCount, "L", 6),
    Numbers("set_count_shrink", Method::SetCount, "L", 1),
    Numbers("set_count_new", Method::SetCount, "Fresh", 3),
    Call("get_count", Method::GetCount, "L"),
    Run("set_string_array", Method::SetArray, VT_BSTR, 0, 3),
    Run("set_short_array", Method::SetArray, VT_I2, 0, 2),
    Run("set_long_array", Method::SetArray, VT_I4, 1, 2),
    Run("set_float_array", Method::SetArray, VT_R4, 0, 3),
    Run("set_double_array", Method::SetArray, VT_R8, 0, 3),
    Run("get_string_array", Method::GetArray, VT_BSTR, 0, 3),
    Run("get_short_array", Method::GetArray, VT_I2, 0, 3),
    Run("get_long_array", Method::GetArray, VT_I4, 1, 2),
    Run("get_float_array", Method::GetArray, VT_R4, 0, 3),
    Run("get_double_array", Method::GetArray, VT_R8, 0, 3),
    Call("load_from_file", Method::LoadFromFile,
         "<DOCUMENT><Keep><Number>12</Number><Text>kept</Text></Keep><Z>1</Z></DOCUMENT>"),
    Call("load_xml", Method::LoadXml,
         "<DOCUMENT><Keep><Number>12</Number><Text>kept</Text></Keep><Y a=\"1\">2</Y></DOCUMENT>"),
    Call("get_xml", Method::GetXml),
    Call("add_element", Method::AddElement, "Added", "text"),
    Call("append_element", Method::AppendElement, "Appended", "t\x01"),
    Call("get_element_text", Method::GetElementText),
    // The component's child lookup finds a child of a few siblings in place.
    WithoutAllocation(Call("find_element", Method::FindElement, "c")),
    Call("invoke_set_long", Method::InvokeSetLong, "Late.Bound"),
    Call("invoke_get_string", Method::InvokeGetString, "S"),
    WithoutAllocation(Call("get_ids_of_names", Method::GetIDsOfNames, "SetDoubleArray")),
};

std::vector<FaultCase> AllCases()
{
    std::vector<FaultCase> cases;
    for (const CallCase& call : kCalls) {
        cases.push_back({call, FaultMode::Transient});
        cases.push_back({call, FaultMode::Persistent});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Calls, MethodUnderFailingAllocations, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& param) {
                             return std::string(param.param.call.name) + "_" + ModeName(param.param.mode);
                         });

// Reset and a reload of the initial text come out of the sweep as the
// object's own document: checked apart, since a reset's clean result is
// not the prepared document.
TEST(ResetUnderFailingAllocations, FailsCleanlyOrResets)
{
    TempFolder folder;
    const CallCase call = Call("reset", Method::Reset);
    Sweep(STANDIN_FAULT_ALLOCATION, FaultMode::Transient, [&](const FaultRun& run) {
        PreparedObject prepared;
        ASSERT_TRUE(prepared.Prepare());
        const std::string before = DocumentText(prepared.object.Get());
        const CallOutcome outcome = RunCall(call, prepared, folder.File("unused.xml"), &run);
        if (FAILED(outcome.status)) {
            EXPECT_EQ(outcome.status, E_OUTOFMEMORY) << "allocation " << run.n;
            EXPECT_EQ(outcome.document, before) << "allocation " << run.n << ": a failed reset changed the document";
        } else {
            EXPECT_EQ(outcome.document.find("Keep"), std::string::npos) << "allocation " << run.n;
        }
        EXPECT_TRUE(StillUsable(prepared.object.Get())) << "allocation " << run.n;
    });
}

}  // namespace
}  // namespace qiv::test
