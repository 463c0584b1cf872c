// Every allocation that a scalar call makes may fail: the call must answer
// S_OK or E_OUTOFMEMORY, leak nothing, and leave the object usable.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "paths_tree_outline.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

// One entry for each call under test; RunCall turns it into the matching method, so a new entry
// needs a case there too.
enum class Call { SetString, GetString, SetDouble, GetLong, CreateItem };

// One row of the table. Only SetString uses value, so the other rows leave it empty.
struct MemoryCase {
    const char* name;
    Call call;
    const char* path;
    const char* value;
};

// The arguments are made before the fault is armed, so only the call's own
// allocations fail.
HRESULT RunCall(IQivXml2* object, Call call, BSTR path, BSTR value)
{
    switch (call) {
    case Call::SetString: return object->SetString(path, value);
    case Call::GetString: {
        Bstr text;
        return object->GetString(path, text.Put());
    }
    case Call::SetDouble: return object->SetDouble(path, 1.5);
    case Call::GetLong: {
        LONG number = 0;
        return object->GetLong(path, &number);
    }
    case Call::CreateItem: return object->CreateItem(path);
    }
    // Reached only when call holds none of the listed values; no row expects this status, so such
    // a run fails.
    return E_UNEXPECTED;
}

// gtest prints the parameter through this operator, so a failure shows the row's name and not a
// dump of its bytes.
std::ostream& operator<<(std::ostream& os, const MemoryCase& c) { return os << c.name; }

// The text YQli is base64 for a, tab, b, so reading S has to decode as well as copy. N is plain,
// and L[1] is the item that holds 7.
constexpr const char* kPrepared =
    "<DOCUMENT><S ENCODED=\"YES\">YQli</S><N>12</N><L COUNT=\"2\"><VALUE0/><VALUE1>7</VALUE1></L></DOCUMENT>";
// Ends the loop for a call that never gets through without a fault.
constexpr LONG kMaxAttempts = 500;

// Two element siblings with the same name: a lookup that passed over an
// existing element and appended a twin.
bool HasTwinSiblings(IXMLElement* element)
{
    std::set<std::string> names;
    for (LONG i = 0; i < ChildCount(element); ++i) {
        ComPtr<IXMLElement> child = ChildAt(element, i);
        Bstr tag;
        if (!child || FAILED(child->get_tagName(tag.Put())) || tag.IsNull()) continue;
        // An insert that adds nothing means the name was seen before at this level. The set is
        // local to one element, so the same name under two different parents is no twin.
        if (!names.insert(ToWorkingString(tag.Get())).second || HasTwinSiblings(child.Get())) return true;
    }
    return false;
}

class FailingAllocation : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(FailingAllocation, EachFailureAnswersOutOfMemoryAndLeavesTheObjectUsable)
{
    bool ranClean = false;
    // Attempt n makes allocation n fail. A call with three allocations takes four attempts: the
    // first three each hit a fault, the fourth injects none and ends the loop.
    for (LONG n = 1; n <= kMaxAttempts && !ranClean; ++n) {
        // Each attempt starts from a fresh object, so damage from one failure can't add up with
        // that of the next.
        ComPtr<IQivXml2> object = MakeQivXml();
        ASSERT_TRUE(object);
        ASSERT_EQ(Load(object.Get(), kPrepared), S_OK);

        Bstr path = MakeBstr(std::string(GetParam().path));
        Bstr value = MakeBstr(std::string(GetParam().value));

        StandinArmFault(STANDIN_FAULT_ALLOCATION, n, FALSE);
        const HRESULT status = RunCall(object.Get(), GetParam().call, path.Get(), value.Get());
        ranClean = StandinFaultsInjected(STANDIN_FAULT_ALLOCATION) == 0;
        // Disarmed before the checks, which allocate strings and elements of their own.
        StandinDisarmAllFaults();

        if (ranClean) {
            EXPECT_TRUE(SUCCEEDED(status)) << "no fault injected, status 0x" << std::hex << status;
        } else {
            // Success is allowed too, since a call may get over a failed allocation.
            EXPECT_TRUE(status == E_OUTOFMEMORY || SUCCEEDED(status))
                << "allocation " << n << " failed, status 0x" << std::hex << status;
        }
        EXPECT_FALSE(HasTwinSiblings(RootOf(object.Get()).Get()))
            << "after allocation " << n << ": " << OutlineOf(object.Get());
        Bstr check = MakeBstr(std::string("After.Check"));
        LONG number = 0;
        // The prepared document has no such path, so this write must still be able to add elements
        // after the failure.
        ASSERT_EQ(object->SetLong(check.Get(), 5), S_OK) << "after allocation " << n;
        ASSERT_EQ(object->GetLong(check.Get(), &number), S_OK);
        EXPECT_EQ(number, 5);
    }
    EXPECT_TRUE(ranClean) << "the call still hit a fault after " << kMaxAttempts << " allocations";
}

INSTANTIATE_TEST_SUITE_P(Calls, FailingAllocation,
                         ::testing::Values(MemoryCase{"set_encoded_string", Call::SetString, "New.S", "a\tb"},
                                           MemoryCase{"set_plain_string", Call::SetString, "S", "plain"},
                                           MemoryCase{"get_encoded_string", Call::GetString, "S", ""},
                                           MemoryCase{"get_plain_string", Call::GetString, "N", ""},
                                           MemoryCase{"set_double", Call::SetDouble, "New.D", ""},
                                           MemoryCase{"set_double_existing", Call::SetDouble, "N", ""},
                                           MemoryCase{"get_long_item", Call::GetLong, "L[1]", ""},
                                           MemoryCase{"create_item", Call::CreateItem, "Q.R.S", ""}),
                         [](const ::testing::TestParamInfo<MemoryCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace qiv::test
