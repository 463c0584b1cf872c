// What the bulk setters and getters refuse, and that a refusal writes
// nothing and leaves the caller's VARIANT empty.
#include <limits>

#include "arrays_fixture.h"

namespace qiv::test {
namespace {

// Checks how bulk calls answer bad arguments. The fixture loads a three-item array before each
// test, and after a refused set the whole body is compared with the loaded text, so even a partial
// write shows. Setter and getter may answer the same mistake differently: a run beyond the count
// is E_FAIL from one and E_INVALIDARG from the other. The last tests call the static
// ArrayToStrings without a document.
constexpr LONG kLongMin = std::numeric_limits<LONG>::min();
constexpr LONG kLongMax = std::numeric_limits<LONG>::max();

// Spelled just as CompactBody returns it, so Root(kArray) compares directly with Body().
constexpr char kArray[] = "<Points COUNT=\"3\"><VALUE0>1</VALUE0><VALUE1>2</VALUE1><VALUE2>3</VALUE2></Points>";

class BulkRefusalTest : public ArrayDocumentTest {
protected:
    void SetUp() override
    {
        // The base must run first: it makes the object that Load fills.
        ArrayDocumentTest::SetUp();
        Load(kArray);
    }

    HRESULT SetLongs(const char* name, LONG sourceOffset, LONG firstItem, LONG count, const VARIANT& values)
    {
        return Object()->SetLongArray(MakeBstr(name).Get(), sourceOffset, firstItem, count, values);
    }

    // The getter's answer; its VARIANT, which held a string before the
    // call, must come back empty on every failure.
    HRESULT GetLongs(const char* name, LONG firstItem, LONG count)
    {
        Variant result = Variant::FromBstr(MakeBstr("held before").Detach());
        HRESULT status = Object()->GetLongArray(MakeBstr(name).Get(), firstItem, count, result.Get());
        // A getter that returned early without clearing its output would still show the string
        // here.
        if (FAILED(status)) {
            EXPECT_EQ(VT_EMPTY, result.Type());
        }
        return status;
    }
};

TEST_F(BulkRefusalTest, SetterRefusesEveryOtherTypeOfValues)
{
    TestArray longs(MakeVector<LONG>(VT_I4, 0, {7, 8, 9}));
    SAFEARRAY* array = longs.Get();
    TestArray variants(SafeArrayCreateVector(VT_VARIANT, 0, 3));

    VARIANT byReference;
    VariantInit(&byReference);
    byReference.vt = VT_ARRAY | VT_I4 | VT_BYREF;
    byReference.pparray = &array;
    VARIANT scalar = LongVariant(7);

    // The setters share one signature, so a member pointer lets one loop call them. The element
    // type must match exactly: 7, 8 and 9 would fit a SHORT, yet the long array is refused.
    struct {
        const char* what;
        VARIANT values;
        HRESULT (STDMETHODCALLTYPE IQivXml2::*set)(BSTR, LONG, LONG, LONG, VARIANT);
    } cases[] = {
        {"by reference", byReference, &IQivXml2::SetLongArray},
        {"array of VARIANTs", variants.As(VT_ARRAY | VT_VARIANT), &IQivXml2::SetLongArray},
        {"long array to the short setter", longs.As(VT_ARRAY | VT_I4), &IQivXml2::SetShortArray},
        {"long array to the string setter", longs.As(VT_ARRAY | VT_I4), &IQivXml2::SetStringArray},
        {"long array to the double setter", longs.As(VT_ARRAY | VT_I4), &IQivXml2::SetDoubleArray},
        {"not an array", scalar, &IQivXml2::SetLongArray},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(E_INVALIDARG, (Object()->*c.set)(MakeBstr("Points").Get(), 0, 0, 3, c.values));
        EXPECT_EQ(Root(kArray), Body());
    }
}

TEST_F(BulkRefusalTest, SetterRefusesRunsThatDoNotFitTheCallersArray)
{
    TestArray longs(MakeVector<LONG>(VT_I4, 0, {7, 8, 9}));
    // Each bound is a count and a lower bound: three elements by one, so only the number of
    // dimensions is at fault.
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {1, 0}};
    TestArray twoDimensions(SafeArrayCreate(VT_I4, 2, bounds));

    // The good array has indexes 0 to 2. Offset 1 with count 3 would need index 3, and kLongMax
    // with count 2 would end beyond what a LONG holds. The target run stays within the three
    // items, so the source side alone causes the refusal.
    struct {
        const char* what;
        const TestArray& array;
        LONG sourceOffset;
        LONG count;
    } cases[] = {
        {"two dimensions", twoDimensions, 0, 1},
        {"one past the end", longs, 1, 3},
        {"offset past the end", longs, 3, 1},
        {"offset below the lower bound", longs, -1, 2},
        {"offset at the bottom of the range", longs, kLongMin, 1},
        {"end wrapping past the largest LONG", longs, kLongMax, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(E_FAIL, SetLongs("Points", c.sourceOffset, 0, c.count, c.array.As(VT_ARRAY | VT_I4)));
        EXPECT_EQ(Root(kArray), Body());
    }
}

TEST_F(BulkRefusalTest, RunBeyondTheCountIsRefusedBySettersAndGetters)
{
    // Four elements, so that the source covers even the run {0, 4} and only the array's COUNT can
    // refuse it.
    TestArray longs(MakeVector<LONG>(VT_I4, 0, {7, 8, 9, 10}));
    struct {
        LONG firstItem;
        LONG count;
    } cases[] = {{0, 4}, {3, 1}, {kLongMax, 1}, {kLongMax, 3}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstItem);
        EXPECT_EQ(E_FAIL, SetLongs("Points", 0, c.firstItem, c.count, longs.As(VT_ARRAY | VT_I4)));
        EXPECT_EQ(Root(kArray), Body());
        EXPECT_EQ(E_INVALIDARG, GetLongs("Points", c.firstItem, c.count));
    }
}

TEST_F(BulkRefusalTest, NegativeCountIsRefusedWithNothingWritten)
{
    TestArray longs(MakeVector<LONG>(VT_I4, 0, {7, 8, 9}));
    for (LONG count : std::initializer_list<LONG>{-1, kLongMin}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(E_INVALIDARG, SetLongs("Points", 0, 0, count, longs.As(VT_ARRAY | VT_I4)));
        // Offset and first item are already past the end, yet the negative count decides the
        // status. A check of the end alone would let -1 through, since 3 + -1 = 2 lies within the
        // array.
        EXPECT_EQ(E_INVALIDARG, SetLongs("Points", 3, 3, count, longs.As(VT_ARRAY | VT_I4)));
        EXPECT_EQ(Root(kArray), Body());
        EXPECT_EQ(E_INVALIDARG, GetLongs("Points", 0, count));
        EXPECT_EQ(E_INVALIDARG, GetLongs("Points", 3, count));
    }
}

TEST_F(BulkRefusalTest, MissingArrayOrCountFails)
{
    // A has no COUNT at all, while B has one that is no number; the second reports the failed
    // conversion.
    Load("<A>1</A><B COUNT=\"x\"><VALUE0>1</VALUE0></B>");
    TestArray longs(MakeVector<LONG>(VT_I4, 0, {7}));
    struct {
        const char* name;
        HRESULT expected;
    } cases[] = {{"Missing", E_FAIL}, {"A", E_FAIL}, {"B", DISP_E_TYPEMISMATCH}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, SetLongs(c.name, 0, 0, 1, longs.As(VT_ARRAY | VT_I4)));
        EXPECT_EQ(c.expected, GetLongs(c.name, 0, 1));
    }
    EXPECT_EQ(Root("<A>1</A><B COUNT=\"x\"><VALUE0>1</VALUE0></B>"), Body());
}

TEST_F(BulkRefusalTest, GetterRefusesANullPointer)
{
    EXPECT_EQ(E_INVALIDARG, Object()->GetLongArray(MakeBstr("Points").Get(), 0, 1, nullptr));
    EXPECT_EQ(E_INVALIDARG, Object()->GetStringArray(MakeBstr("Points").Get(), 0, 1, nullptr));
}

TEST_F(BulkRefusalTest, GetterThatCannotConvertAnItemReturnsNothing)
{
    // 40000 exceeds the largest SHORT, 32767. Item 0 converts, but no partial array is handed out.
    Load("<S COUNT=\"2\"><VALUE0>1</VALUE0><VALUE1>40000</VALUE1></S><L COUNT=\"1\"><VALUE0>abc</VALUE0></L>");
    Variant result = Variant::FromBstr(MakeBstr("held before").Detach());
    EXPECT_EQ(DISP_E_OVERFLOW, Object()->GetShortArray(MakeBstr("S").Get(), 0, 2, result.Get()));
    EXPECT_EQ(VT_EMPTY, result.Type());
    EXPECT_EQ(DISP_E_TYPEMISMATCH, GetLongs("L", 0, 1));
}

// ArrayToStrings on its own: element types and storage it cannot format.
TEST(ArrayToStringsTest, RefusesElementsItCannotFormat)
{
    std::vector<std::string> list;
    TestArray booleans(SafeArrayCreateVector(VT_BOOL, 0, 2));
    EXPECT_EQ(E_FAIL, CQivXml::ArrayToStrings(0, 1, booleans.As(VT_ARRAY | VT_BOOL), list));
    // With no element to format, the unsupported type is no reason to fail.
    EXPECT_EQ(S_OK, CQivXml::ArrayToStrings(0, 0, booleans.As(VT_ARRAY | VT_BOOL), list));
    EXPECT_TRUE(list.empty());

    // A VARIANT that claims strings for an array of doubles is not trusted.
    TestArray doubles(MakeVector<DOUBLE>(VT_R8, 0, {1.0}));
    EXPECT_EQ(E_FAIL, CQivXml::ArrayToStrings(0, 1, doubles.As(VT_ARRAY | VT_BSTR), list));
    TestArray shorts(MakeVector<SHORT>(VT_I2, 0, {1}));
    // Reading this as doubles would take eight bytes where the single SHORT holds two.
    EXPECT_EQ(E_FAIL, CQivXml::ArrayToStrings(0, 1, shorts.As(VT_ARRAY | VT_R8), list));

    // A null array is refused even for an empty run.
    EXPECT_EQ(E_FAIL, CQivXml::ArrayToStrings(0, 0, TestArray().As(VT_ARRAY | VT_I4), list));
    EXPECT_EQ(E_INVALIDARG, CQivXml::ArrayToStrings(0, -1, doubles.As(VT_ARRAY | VT_R8), list));
}

TEST(ArrayToStringsTest, FormatsTheRunIntoTheList)
{
    std::vector<std::string> list = {"old"};
    // The lower bound is 2, so the elements stand at indexes 2, 3 and 4.
    TestArray shorts(MakeVector<SHORT>(VT_I2, 2, {-1, 2, 3}));
    // The offset counts from the lower bound, not from index 0: offset 1 is index 3, which skips
    // -1 and takes 2 and 3. The list's old content is replaced, not extended.
    EXPECT_EQ(S_OK, CQivXml::ArrayToStrings(1, 2, shorts.As(VT_ARRAY | VT_I2), list));
    EXPECT_EQ((std::vector<std::string>{"2", "3"}), list);
}

}  // namespace
}  // namespace qiv::test
