// The bulk setters and getters on well-formed arrays: what lands in the
// document and what comes back.
#include "arrays_fixture.h"

namespace qiv::test {
namespace {

// Sends typed SAFEARRAYs through the bulk setters, compares the resulting document text and reads
// the items back through the getters. SetUp gives the array Points three items before a test body
// runs, so a test that loads a document of its own has to set the count again. The setters take
// the name, an offset into the source, the first item, the count and the source; the getters take
// the name, the first item, the count and the result.
class BulkRoundTripTest : public ArrayDocumentTest {
protected:
    void SetUp() override
    {
        // The base SetUp goes first, because overriding replaces it and the next step already
        // works on the fixture's object.
        ArrayDocumentTest::SetUp();
        ASSERT_EQ(S_OK, Object()->SetCount(Name(), 3));
    }

    // Builds the string on the first call and keeps it in m_name, so later calls in the same test
    // return the same BSTR. The fixture owns it and callers must not free it.
    BSTR Name()
    {
        if (m_name.IsNull()) m_name = MakeBstr("Points");
        return m_name.Get();
    }

private:
    Bstr m_name;
};

TEST_F(BulkRoundTripTest, DoublesAreWrittenAsItemTextsAndReadBack)
{
    TestArray source(MakeVector<DOUBLE>(VT_R8, 0, {1.5, 2.5, 3.5}));
    EXPECT_EQ(S_OK, Object()->SetDoubleArray(Name(), 0, 0, 3, source.As(VT_ARRAY | VT_R8)));
    EXPECT_EQ(Root("<Points COUNT=\"3\"><VALUE0>1.5</VALUE0><VALUE1>2.5</VALUE1><VALUE2>3.5</VALUE2></Points>"),
              Body());

    Variant result;
    EXPECT_EQ(S_OK, Object()->GetDoubleArray(Name(), 0, 3, result.Get()));
    EXPECT_EQ((std::vector<DOUBLE>{1.5, 2.5, 3.5}), ElementsOf<DOUBLE>(*result, VT_R8));
}

TEST_F(BulkRoundTripTest, LongsRoundTripAsArrayOfI4)
{
    TestArray source(MakeVector<LONG>(VT_I4, 0, {5, 6, 7}));
    EXPECT_EQ(S_OK, Object()->SetLongArray(Name(), 0, 0, 3, source.As(VT_ARRAY | VT_I4)));
    EXPECT_EQ(Root("<Points COUNT=\"3\"><VALUE0>5</VALUE0><VALUE1>6</VALUE1><VALUE2>7</VALUE2></Points>"), Body());

    Variant result;
    EXPECT_EQ(S_OK, Object()->GetLongArray(Name(), 0, 3, result.Get()));
    // 8195 is VT_ARRAY (8192) plus VT_I4 (3), spelled as the number a caller sees.
    EXPECT_EQ(8195, result.Type());
    EXPECT_EQ((std::vector<LONG>{5, 6, 7}), ElementsOf<LONG>(*result, VT_I4));
}

TEST_F(BulkRoundTripTest, ShortsKeepTheirSign)
{
    // -1 and both ends of the 16-bit range: taken as unsigned, -1 would be written as 65535 and
    // -32768 as 32768.
    TestArray source(MakeVector<SHORT>(VT_I2, 0, {-1, 32767, -32768}));
    EXPECT_EQ(S_OK, Object()->SetShortArray(Name(), 0, 0, 3, source.As(VT_ARRAY | VT_I2)));
    EXPECT_EQ(Root("<Points COUNT=\"3\"><VALUE0>-1</VALUE0><VALUE1>32767</VALUE1><VALUE2>-32768</VALUE2></Points>"),
              Body());
    Variant result;
    EXPECT_EQ(S_OK, Object()->GetShortArray(Name(), 0, 3, result.Get()));
    EXPECT_EQ((std::vector<SHORT>{-1, 32767, -32768}), ElementsOf<SHORT>(*result, VT_I2));
}

TEST_F(BulkRoundTripTest, FloatsAreWidenedAndWrittenWithSixDigits)
{
    // As a double 0.1f is about 0.100000001, which six significant digits bring back to 0.1. The
    // third value has more digits than that and is cut to 3.14159.
    TestArray source(MakeVector<FLOAT>(VT_R4, 0, {0.1f, 1.5f, 3.14159265f}));
    EXPECT_EQ(S_OK, Object()->SetFloatArray(Name(), 0, 0, 3, source.As(VT_ARRAY | VT_R4)));
    EXPECT_EQ(Root("<Points COUNT=\"3\"><VALUE0>0.1</VALUE0><VALUE1>1.5</VALUE1><VALUE2>3.14159</VALUE2></Points>"),
              Body());
    Variant result;
    EXPECT_EQ(S_OK, Object()->GetFloatArray(Name(), 0, 3, result.Get()));
    // The last element equals the written text, not the source, so floats with more than six
    // digits do not survive the round trip.
    EXPECT_EQ((std::vector<FLOAT>{0.1f, 1.5f, 3.14159f}), ElementsOf<FLOAT>(*result, VT_R4));
}

TEST_F(BulkRoundTripTest, StringsRoundTripThroughTheWorkingString)
{
    Bstr empty;  // a null element reads as the empty string
    TestArray source(MakeStringVector(0, {"a b", "", Ansi(u"caf\u00E9")}));
    LONG index = 1;
    // For VT_BSTR the call takes the string itself, not a pointer to it as for the numeric kinds.
    ASSERT_EQ(S_OK, SafeArrayPutElement(source.Get(), &index, empty.Get()));
    EXPECT_EQ(S_OK, Object()->SetStringArray(Name(), 0, 0, 3, source.As(VT_ARRAY | VT_BSTR)));

    Variant result;
    EXPECT_EQ(S_OK, Object()->GetStringArray(Name(), 0, 3, result.Get()));
    EXPECT_EQ((std::vector<std::string>{"a b", "", Ansi(u"caf\u00E9")}), StringsOf(*result));
}

TEST_F(BulkRoundTripTest, RunStartsAtFirstItemAndSourceOffsetCountsFromTheLowerBound)
{
    // Lower bound 1: sourceOffset 1 takes the element at index 2 first.
    TestArray source(MakeVector<LONG>(VT_I4, 1, {10, 20, 30}));
    // Elements 20 and 30 go to items 1 and 2; item 0 was only created by SetCount and stays
    // without text.
    EXPECT_EQ(S_OK, Object()->SetLongArray(Name(), 1, 1, 2, source.As(VT_ARRAY | VT_I4)));
    EXPECT_EQ(Root("<Points COUNT=\"3\"><VALUE0></VALUE0><VALUE1>20</VALUE1><VALUE2>30</VALUE2></Points>"), Body());

    // Offset 0 now means index -5. Items 0 and 1 become 1 and 2, while item 2 keeps 30 from the
    // first call, hence the 2 and 30 read below.
    TestArray negativeBound(MakeVector<LONG>(VT_I4, -5, {1, 2}));
    EXPECT_EQ(S_OK, Object()->SetLongArray(Name(), 0, 0, 2, negativeBound.As(VT_ARRAY | VT_I4)));

    Variant result;
    EXPECT_EQ(S_OK, Object()->GetLongArray(Name(), 1, 2, result.Get()));
    EXPECT_EQ((std::vector<LONG>{2, 30}), ElementsOf<LONG>(*result, VT_I4));
}

TEST_F(BulkRoundTripTest, RunEndingAtTheCountIsAccepted)
{
    TestArray source(MakeVector<LONG>(VT_I4, 0, {8}));
    // First item 2 plus count 1 is 3, exactly the count, so this is the last run that fits.
    EXPECT_EQ(S_OK, Object()->SetLongArray(Name(), 0, 2, 1, source.As(VT_ARRAY | VT_I4)));
    Variant result;
    EXPECT_EQ(S_OK, Object()->GetLongArray(Name(), 2, 1, result.Get()));
    EXPECT_EQ((std::vector<LONG>{8}), ElementsOf<LONG>(*result, VT_I4));
}

TEST_F(BulkRoundTripTest, CountZeroWritesNothingAndReadsAnEmptyArrayOfTheKind)
{
    const std::string before = Body();
    TestArray source(MakeVector<DOUBLE>(VT_R8, 0, {1.0}));
    // With no items to write, the first item may be 3, one past the last.
    EXPECT_EQ(S_OK, Object()->SetDoubleArray(Name(), 0, 3, 0, source.As(VT_ARRAY | VT_R8)));
    EXPECT_EQ(before, Body());

    // The five getters share one signature, so a table of member pointers runs the same checks on
    // each and pairs it with the element type it must report.
    struct Getter {
        HRESULT (STDMETHODCALLTYPE IQivXml2::*get)(BSTR, LONG, LONG, VARIANT*);
        VARTYPE elementType;
    } getters[] = {{&IQivXml2::GetStringArray, VT_BSTR},
                   {&IQivXml2::GetShortArray, VT_I2},
                   {&IQivXml2::GetLongArray, VT_I4},
                   {&IQivXml2::GetFloatArray, VT_R4},
                   {&IQivXml2::GetDoubleArray, VT_R8}};
    for (const Getter& g : getters) {
        SCOPED_TRACE(g.elementType);
        Variant result;
        EXPECT_EQ(S_OK, (Object()->*g.get)(Name(), 3, 0, result.Get()));
        ASSERT_EQ(VT_ARRAY | g.elementType, result.Type());
        // Both start values differ from the expected bounds, so a call that wrote nothing would
        // fail. An empty array has its upper bound one below the lower, here -1 and 0.
        LONG lower = -1;
        LONG upper = 0;
        EXPECT_EQ(S_OK, SafeArrayGetLBound(result->parray, 1, &lower));
        EXPECT_EQ(S_OK, SafeArrayGetUBound(result->parray, 1, &upper));
        EXPECT_EQ(0, lower);
        EXPECT_EQ(-1, upper);
    }
}

TEST_F(BulkRoundTripTest, NullNameWritesIntoTheRootArray)
{
    // Replaces the document that SetUp prepared, so that the root itself can be the array.
    Load("");
    ASSERT_EQ(S_OK, Object()->SetCount(nullptr, 2));
    TestArray source(MakeVector<LONG>(VT_I4, 0, {1, 2}));
    EXPECT_EQ(S_OK, Object()->SetLongArray(nullptr, 0, 0, 2, source.As(VT_ARRAY | VT_I4)));
    EXPECT_EQ("<DOCUMENT COUNT=\"2\"><VALUE0>1</VALUE0><VALUE1>2</VALUE1></DOCUMENT>", Body());

    // The getters need a name; the empty one names the root.
    Variant result;
    EXPECT_EQ(E_INVALIDARG, Object()->GetLongArray(nullptr, 0, 2, result.Get()));
    // The refused call left the result empty, and the same variant then takes the next answer.
    EXPECT_EQ(VT_EMPTY, result.Type());
    EXPECT_EQ(S_OK, Object()->GetLongArray(MakeBstr("").Get(), 0, 2, result.Get()));
    EXPECT_EQ((std::vector<LONG>{1, 2}), ElementsOf<LONG>(*result, VT_I4));
}

TEST_F(BulkRoundTripTest, NameMatchesWithoutRegardToCase)
{
    TestArray source(MakeVector<LONG>(VT_I4, 0, {4}));
    // SetUp created the array as Points; this writes and then reads it under two other spellings.
    // The temporary Bstr lives until the end of the statement, long enough for the call.
    EXPECT_EQ(S_OK, Object()->SetLongArray(MakeBstr("POINTS").Get(), 0, 0, 1, source.As(VT_ARRAY | VT_I4)));
    Variant result;
    EXPECT_EQ(S_OK, Object()->GetLongArray(MakeBstr("points").Get(), 0, 1, result.Get()));
    EXPECT_EQ((std::vector<LONG>{4}), ElementsOf<LONG>(*result, VT_I4));
}

}  // namespace
}  // namespace qiv::test
