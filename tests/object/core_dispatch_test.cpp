// Late binding: the type information the object hands out and calls routed
// through it to the method table.
#include <gtest/gtest.h>

#include "core_object_fixture.h"
#include "platform/variant.h"

namespace qiv::test {
namespace {

// Checks the IDispatch side of the object: its type information, the mapping of names to dispatch
// ids, and calls made by id. GetTypeInfo answers index zero only. GetIDsOfNames turns a name into
// an id and Invoke takes such an id with its arguments in a DISPPARAMS. The Invoke tests write
// their ids as plain numbers, so a change in the order of the methods has to be followed here too.
ITypeInfo* const kUntouchedInfo = reinterpret_cast<ITypeInfo*>(0x1234);

TEST(TypeInfo, NewObjectHasOneTypeInfo)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    // Starts at a wrong value, so a call that succeeds without writing the count is noticed.
    UINT count = 7;
    EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
}

TEST(TypeInfo, IndexZeroDescribesTheSecondInterfaceAndAddsAReference)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ComPtr<ITypeInfo> first;
    ComPtr<ITypeInfo> second;
    ASSERT_EQ(object->GetTypeInfo(0, 0, first.Put()), S_OK);
    // A different locale id still has to yield the same type information.
    ASSERT_EQ(object->GetTypeInfo(0, 0x409, second.Put()), S_OK);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());

    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(first->GetTypeAttr(&attributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, IID_IQivXml2));
    // The attributes belong to the type information and go back to the object that lent them.
    first->ReleaseTypeAttr(attributes);

    // Ours outlive the object: each was a reference of its own.
    object.Reset();
    second.Reset();
    EXPECT_EQ(first->GetTypeAttr(&attributes), S_OK);
    first->ReleaseTypeAttr(attributes);
}

TEST(TypeInfo, OtherIndexesAreBadAndLeaveTheResultAlone)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    // The last index is the largest UINT, which a signed comparison would take for -1.
    for (UINT index : {1u, 2u, 0xFFFFFFFFu}) {
        // The address is made up and only ever compared, never followed.
        ITypeInfo* info = kUntouchedInfo;
        EXPECT_EQ(object->GetTypeInfo(index, 0, &info), DISP_E_BADINDEX) << index;
        EXPECT_EQ(info, kUntouchedInfo);
    }
}

struct NameCase {
    const char* name;
    DISPID id;
};

// Shown by name in test listings.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class DispatchNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DispatchNameTest, NamesMapToTheirSlots)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    Bstr name = ToBstr(GetParam().name);
    OLECHAR* names[] = {name.Get()};
    // Not an id in the table, so a result that was never written cannot match.
    DISPID id = -99;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, GetParam().id);
}

// IUnknown and IDispatch fill slots 0 to 6 of the method table, which makes 7 the first one for
// the object's own methods.
INSTANTIATE_TEST_SUITE_P(Slots, DispatchNameTest,
                         ::testing::Values(NameCase{"CreateItem", 7}, NameCase{"ReservedMethod", 8},
                                           NameCase{"GetXml", 35}, NameCase{"Reset", 36}, NameCase{"FindElement", 40}));

TEST(Dispatch, UnknownNameIsTheRuntimesAnswer)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    // An array rather than a literal, since the call takes pointers to non-const characters.
    OLECHAR name[] = u"NoSuchMethod";
    OLECHAR* names[] = {name};
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
}

TEST(Dispatch, InvokeReachesTheMethodTable)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    DISPPARAMS noArguments = {nullptr, nullptr, 0, 0};
    Variant result;
    EXCEPINFO exception = {};
    UINT argumentError = 0;
    ASSERT_EQ(object->Invoke(35, IID_NULL, 0, DISPATCH_METHOD, &noArguments, result.Get(), &exception, &argumentError),
              S_OK);
    ASSERT_EQ(result.Type(), VT_BSTR);
    // The call by id 35 must give the same text as calling GetXml directly.
    EXPECT_EQ(ToWorkingString(result->bstrVal), XmlOf(object.Get()));
}

TEST(Dispatch, InvokeWithArgumentsChangesTheDocument)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    // Detach hands the string over to the variant, which then frees it. The variant has to outlive
    // Invoke, because the arguments only point at it.
    Variant text = Variant::FromBstr(ToBstr("<DOCUMENT><LATE>1</LATE></DOCUMENT>").Detach());
    DISPPARAMS arguments = {text.Get(), nullptr, 1, 0};
    EXPECT_EQ(object->Invoke(34, IID_NULL, 0, DISPATCH_METHOD, &arguments, nullptr, nullptr, nullptr), S_OK);
    EXPECT_NE(XmlOf(object.Get()).find("<LATE>1</LATE>"), std::string::npos);
}

}  // namespace
}  // namespace qiv::test
