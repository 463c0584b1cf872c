// Every allocation that an array, bulk or element call makes may fail: the
// call must answer a success or a failure status (never crash or throw),
// leak nothing, and leave the object usable.
#include <functional>

#include "arrays_fixture.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

constexpr char kPrepared[] =
    "<L COUNT=\"3\"><VALUE0>1.5</VALUE0><VALUE1>2</VALUE1><VALUE2>x</VALUE2></L><E><Child>t</Child></E>";
constexpr LONG kMaxAttempts = 1000;

// The arguments are made before the fault is armed, so that only the
// call's own allocations fail.
struct Arguments {
    Bstr array = MakeBstr("L");
    Bstr name = MakeBstr("New");
    Bstr text = MakeBstr("text");
    TestArray doubles{MakeVector<DOUBLE>(VT_R8, 0, {1.25, 2.5, 1234567})};
    TestArray strings{MakeStringVector(0, {"a", "b", "c"})};
    Bstr childName = MakeBstr("child");
    ComPtr<IXMLElement> element;
    ComPtr<IXMLElement> child;
};

struct MemoryCase {
    const char* name;
    std::function<HRESULT(IQivXml2*, Arguments&)> call;
};

std::ostream& operator<<(std::ostream& os, const MemoryCase& c) { return os << c.name; }

class ArraysFailingAllocation : public ArrayDocumentTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(ArraysFailingAllocation, EachFailureEndsInAStatusAndLeavesTheObjectUsable)
{
    bool ranClean = false;
    for (LONG n = 1; n <= kMaxAttempts && !ranClean; ++n) {
        Load(kPrepared);
        Arguments arguments;
        arguments.element = At("E");
        arguments.child = At("E.Child");
        ASSERT_TRUE(arguments.element && arguments.child);

        StandinArmFault(STANDIN_FAULT_ALLOCATION, n, FALSE);
        HRESULT status = E_UNEXPECTED;
        EXPECT_NO_THROW(status = GetParam().call(Object(), arguments));
        ranClean = StandinFaultsInjected(STANDIN_FAULT_ALLOCATION) == 0;
        StandinDisarmAllFaults();

        if (ranClean) {
            EXPECT_EQ(S_OK, status) << "no fault injected";
        }

        // Usable afterwards: a fresh array round-trips.
        Bstr check = MakeBstr("Check");
        ASSERT_EQ(S_OK, Object()->SetCount(check.Get(), 3)) << "after allocation " << n;
        ASSERT_EQ(S_OK, Object()->SetDoubleArray(check.Get(), 0, 0, 3, arguments.doubles.As(VT_ARRAY | VT_R8)));
        Variant back;
        ASSERT_EQ(S_OK, Object()->GetDoubleArray(check.Get(), 0, 3, back.Get()));
        EXPECT_EQ((std::vector<DOUBLE>{1.25, 2.5, 1234570}), ElementsOf<DOUBLE>(*back, VT_R8));
    }
    EXPECT_TRUE(ranClean) << "the call still hit a fault after " << kMaxAttempts << " allocations";
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ArraysFailingAllocation,
    ::testing::Values(
        MemoryCase{"set_count_new", [](IQivXml2* o, Arguments& a) { return o->SetCount(a.name.Get(), 4); }},
        MemoryCase{"set_count_grow", [](IQivXml2* o, Arguments& a) { return o->SetCount(a.array.Get(), 6); }},
        MemoryCase{"set_count_shrink", [](IQivXml2* o, Arguments& a) { return o->SetCount(a.array.Get(), 1); }},
        MemoryCase{"get_count",
                   [](IQivXml2* o, Arguments& a) {
                       LONG count = 0;
                       return o->GetCount(a.array.Get(), &count);
                   }},
        MemoryCase{"set_double_array",
                   [](IQivXml2* o, Arguments& a) {
                       return o->SetDoubleArray(a.array.Get(), 0, 0, 3, a.doubles.As(VT_ARRAY | VT_R8));
                   }},
        MemoryCase{"set_string_array",
                   [](IQivXml2* o, Arguments& a) {
                       return o->SetStringArray(a.array.Get(), 0, 0, 3, a.strings.As(VT_ARRAY | VT_BSTR));
                   }},
        MemoryCase{"get_double_array",
                   [](IQivXml2* o, Arguments& a) {
                       Variant values;
                       return o->GetDoubleArray(a.array.Get(), 0, 2, values.Get());
                   }},
        MemoryCase{"get_string_array",
                   [](IQivXml2* o, Arguments& a) {
                       Variant values;
                       return o->GetStringArray(a.array.Get(), 0, 3, values.Get());
                   }},
        MemoryCase{"add_element",
                   [](IQivXml2* o, Arguments& a) {
                       ComPtr<IDispatch> added;
                       return o->AddElement(nullptr, a.name.Get(), a.text.Get(), added.Put());
                   }},
        MemoryCase{"find_element",
                   [](IQivXml2* o, Arguments& a) {
                       ComPtr<IDispatch> found;
                       return o->FindElement(a.element.Get(), a.childName.Get(), found.Put());
                   }},
        MemoryCase{"get_element_text",
                   [](IQivXml2* o, Arguments& a) {
                       Bstr text;
                       return o->GetElementText(a.child.Get(), text.Put());
                   }}),
    [](const ::testing::TestParamInfo<MemoryCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qiv::test

namespace qiv::test {
namespace {

// Exhausted memory ends a loop over items at once: a count of two billion
// must not make two billion failing passes.
class HugeRuns : public ArrayDocumentTest {};

TEST_F(HugeRuns, SetCountStopsAtTheFirstExhaustedMemory)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    // Passes made after the first failure: the failing pass's own requests.
    constexpr LONG kSlack = 10;
    for (LONG count : {LONG{1000000}, LONG{0x7FFFFFFF}}) {
        // Each pass makes a few allocations: memory runs out at each of them.
        for (LONG allowed = 200; allowed < 205; ++allowed) {
            Load("");
            const Bstr name = MakeBstr("P");
            StandinArmFault(STANDIN_FAULT_ALLOCATION, allowed, TRUE);
            const HRESULT status = Object()->SetCount(name.Get(), count);
            const LONG calls = StandinFaultPointCalls(STANDIN_FAULT_ALLOCATION);
            StandinDisarmAllFaults();
            EXPECT_EQ(E_OUTOFMEMORY, status) << count << " " << allowed;
            EXPECT_LT(calls, allowed + kSlack) << count << " " << allowed;

            // The items made so far stay; the array is usable.
            ASSERT_EQ(S_OK, Object()->SetCount(name.Get(), 2));
            ASSERT_EQ(S_OK, Object()->SetLong(MakeBstr("P[1]").Get(), 5));
        }
    }
}

// A count that a loaded document claims, far beyond its items: the getter
// reads the items that exist and answers the first missing one's failed
// conversion, without making anything as long as the run first.
TEST_F(HugeRuns, BulkGetterSizesNothingByTheRunBeforeItsItemsExist)
{
    Load("<P COUNT=\"2000000000\"><VALUE0>1.5</VALUE0><VALUE1>2.5</VALUE1></P>");
    const Bstr name = MakeBstr("P");
    // Armed so far out that nothing fails: it counts the platform's allocations.
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 0x7FFFFFFF, FALSE);
    Variant doubles;
    const HRESULT doubleStatus = Object()->GetDoubleArray(name.Get(), 0, 2000000000, doubles.Get());
    Variant longs;
    const HRESULT longStatus = Object()->GetLongArray(name.Get(), 1, 1999999999, longs.Get());
    const LONG calls = StandinFaultPointCalls(STANDIN_FAULT_ALLOCATION);
    StandinDisarmAllFaults();
    EXPECT_EQ(DISP_E_TYPEMISMATCH, doubleStatus);
    EXPECT_EQ(VT_EMPTY, doubles.Type());
    EXPECT_EQ(DISP_E_TYPEMISMATCH, longStatus) << "2.5 is no integer";
    EXPECT_LT(calls, 100);

    Variant run;
    ASSERT_EQ(S_OK, Object()->GetDoubleArray(name.Get(), 0, 2, run.Get()));
    EXPECT_EQ((std::vector<DOUBLE>{1.5, 2.5}), ElementsOf<DOUBLE>(*run, VT_R8));
}

}  // namespace
}  // namespace qiv::test
