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
