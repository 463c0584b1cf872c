// Bulk transfer over item elements as loaded documents may hold them:
// missing, stray, unreadable and encoded items.
#include "arrays_fixture.h"

namespace qiv::test {
namespace {

class BulkItemsTest : public ArrayDocumentTest {
protected:
    HRESULT SetLongs(const char* name, LONG firstItem, const std::vector<LONG>& values)
    {
        TestArray source(MakeVector<LONG>(VT_I4, 0, values));
        return Object()->SetLongArray(MakeBstr(name).Get(), 0, firstItem, static_cast<LONG>(values.size()),
                                      source.As(VT_ARRAY | VT_I4));
    }

    HRESULT SetStrings(const char* name, LONG firstItem, const std::vector<std::string>& values)
    {
        TestArray source(MakeStringVector(0, values));
        return Object()->SetStringArray(MakeBstr(name).Get(), 0, firstItem, static_cast<LONG>(values.size()),
                                        source.As(VT_ARRAY | VT_BSTR));
    }

    HRESULT GetStrings(const char* name, LONG firstItem, LONG count, std::vector<std::string>& values)
    {
        Variant result;
        HRESULT status = Object()->GetStringArray(MakeBstr(name).Get(), firstItem, count, result.Get());
        values = SUCCEEDED(status) ? StringsOf(*result) : std::vector<std::string>();
        if (FAILED(status)) {
            EXPECT_EQ(VT_EMPTY, result.Type());
        }
        return status;
    }
};

TEST_F(BulkItemsTest, RunOverAMissingItem)
{
    Load("<L COUNT=\"3\"><VALUE0>1</VALUE0><VALUE2>3</VALUE2></L>");

    std::vector<std::string> texts;
    EXPECT_EQ(S_OK, GetStrings("L", 0, 3, texts));
    EXPECT_EQ((std::vector<std::string>{"1", "", "3"}), texts);

    Variant longs;
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Object()->GetLongArray(MakeBstr("L").Get(), 0, 3, longs.Get()));
    EXPECT_EQ(VT_EMPTY, longs.Type());

    // The missing item is skipped, never made.
    EXPECT_EQ(S_OK, SetLongs("L", 0, {7, 8, 9}));
    EXPECT_EQ(Root("<L COUNT=\"3\"><VALUE0>7</VALUE0><VALUE2>9</VALUE2></L>"), Body());
}

TEST_F(BulkItemsTest, FirstMatchWithoutRegardToCaseIsTheItem)
{
    Load("<L COUNT=\"2\"><value1>lower</value1><VALUE0>a</VALUE0><VALUE1>upper</VALUE1><VALUE01>x</VALUE01></L>");
    std::vector<std::string> texts;
    EXPECT_EQ(S_OK, GetStrings("L", 0, 2, texts));
    EXPECT_EQ((std::vector<std::string>{"a", "lower"}), texts);

    EXPECT_EQ(S_OK, SetLongs("L", 0, {5, 6}));
    EXPECT_EQ(Root("<L COUNT=\"2\"><value1>6</value1><VALUE0>5</VALUE0><VALUE1>upper</VALUE1><VALUE01>x</VALUE01></L>"),
              Body());
}

TEST_F(BulkItemsTest, NegativeFirstItemNamesNoItem)
{
    Load("<L COUNT=\"2\"><VALUE0>a</VALUE0><VALUE1>b</VALUE1></L>");
    std::vector<std::string> texts;
    EXPECT_EQ(S_OK, GetStrings("L", -2, 3, texts));
    EXPECT_EQ((std::vector<std::string>{"", "", "a"}), texts);

    EXPECT_EQ(S_OK, SetLongs("L", -1, {1, 2}));
    EXPECT_EQ(Root("<L COUNT=\"2\"><VALUE0>2</VALUE0><VALUE1>b</VALUE1></L>"), Body());
}

// Items are found by name as the child lookup finds them: only the plain
// decimal spelling matches, and a loaded VALUE-1 is an item like any other.
TEST_F(BulkItemsTest, OnlyThePlainDecimalSpellingNamesAnItem)
{
    Load(
        "<L COUNT=\"2\"><VALUE-0>z</VALUE-0><VALUE00>zz</VALUE00><VALUE-1>neg</VALUE-1>"
        "<Value1>b</Value1><VALUE0>a</VALUE0></L>");
    std::vector<std::string> texts;
    EXPECT_EQ(S_OK, GetStrings("L", -1, 3, texts));
    EXPECT_EQ((std::vector<std::string>{"neg", "a", "b"}), texts);

    // The same lookups, one item at a time.
    for (const char* path : {"L[-1]", "L[0]", "L[1]"}) {
        SCOPED_TRACE(path);
        ComPtr<IXMLElement> item = At(path);
        ASSERT_TRUE(item);
        std::string text;
        EXPECT_EQ(S_OK, Impl()->ReadElementText(item.Get(), text));
        EXPECT_EQ(texts[static_cast<size_t>(path[2] == '-' ? 0 : path[2] - '0' + 1)], text);
    }
}

TEST_F(BulkItemsTest, ItemsBeyondTheCountAreOutOfReach)
{
    Load("<L COUNT=\"1\"><VALUE0>a</VALUE0><VALUE1>b</VALUE1></L>");
    std::vector<std::string> texts;
    EXPECT_EQ(E_INVALIDARG, GetStrings("L", 0, 2, texts));
    EXPECT_EQ(E_FAIL, SetLongs("L", 1, {1}));
}

// An item with more than one child can be neither read nor written. Its
// failure is answered wherever it stands in the run; the other items are
// still transferred.
struct UnusableItemCase {
    const char* content;
    std::vector<std::string> texts;  // what the string getter would have read
    const char* written;             // the array after writing 7, 8, 9
};

class UnusableItemTest : public BulkItemsTest, public ::testing::WithParamInterface<UnusableItemCase> {};

TEST_P(UnusableItemTest, FailureIsAnsweredAndTheOtherItemsTransferred)
{
    const UnusableItemCase& c = GetParam();
    Load(c.content);
    std::vector<std::string> texts;
    EXPECT_EQ(E_FAIL, GetStrings("L", 0, 3, texts));
    EXPECT_TRUE(texts.empty());

    EXPECT_EQ(E_FAIL, SetLongs("L", 0, {7, 8, 9}));
    EXPECT_EQ(Root(c.written), Body());

    // The internal read keeps what it could read.
    std::vector<std::string> list;
    Bstr name = MakeBstr("L");
    EXPECT_EQ(E_FAIL, Impl()->ReadValueRange(name.Get(), 0, 3, list));
    EXPECT_EQ(c.texts, std::vector<std::string>(list.begin(), list.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableItemTest,
    ::testing::Values(
        UnusableItemCase{"<L COUNT=\"3\"><VALUE0>1<X/></VALUE0><VALUE1>2</VALUE1><VALUE2>3</VALUE2></L>",
                         {"", "8", "9"},
                         "<L COUNT=\"3\"><VALUE0>1<X></X></VALUE0><VALUE1>8</VALUE1><VALUE2>9</VALUE2></L>"},
        UnusableItemCase{"<L COUNT=\"3\"><VALUE0>1</VALUE0><VALUE1>2<X/></VALUE1><VALUE2>3</VALUE2></L>",
                         {"7", "", "9"},
                         "<L COUNT=\"3\"><VALUE0>7</VALUE0><VALUE1>2<X></X></VALUE1><VALUE2>9</VALUE2></L>"},
        UnusableItemCase{"<L COUNT=\"3\"><VALUE0>1</VALUE0><VALUE1>2</VALUE1><VALUE2>3<X/></VALUE2></L>",
                         {"7", "8", ""},
                         "<L COUNT=\"3\"><VALUE0>7</VALUE0><VALUE1>8</VALUE1><VALUE2>3<X></X></VALUE2></L>"}));

TEST_F(BulkItemsTest, SettersClearTheEncodedMarkerOfItemsTheyWrite)
{
    Load("<L COUNT=\"2\"><VALUE0 ENCODED=\"YES\">YQli</VALUE0><VALUE1 ENCODED=\"YES\">AQ==</VALUE1></L>");

    // The getter hands out the stored text, encoded or not.
    std::vector<std::string> texts;
    EXPECT_EQ(S_OK, GetStrings("L", 0, 2, texts));
    EXPECT_EQ((std::vector<std::string>{"YQli", "AQ=="}), texts);

    EXPECT_EQ(S_OK, SetStrings("L", 0, {"plain"}));
    EXPECT_EQ(Root("<L COUNT=\"2\"><VALUE0>plain</VALUE0><VALUE1 ENCODED=\"YES\">AQ==</VALUE1></L>"), Body());
    Bstr value;
    EXPECT_TRUE(SUCCEEDED(Object()->GetString(MakeBstr("L[0]").Get(), value.Put())));
    EXPECT_EQ("plain", ToWorkingString(value.Get()));

    // So do the numeric setters: the number then reads back as a string too.
    EXPECT_EQ(S_OK, SetLongs("L", 1, {5}));
    EXPECT_EQ(Root("<L COUNT=\"2\"><VALUE0>plain</VALUE0><VALUE1>5</VALUE1></L>"), Body());
    EXPECT_TRUE(SUCCEEDED(Object()->GetString(MakeBstr("L[1]").Get(), value.Put())));
    EXPECT_EQ("5", ToWorkingString(value.Get()));
}

TEST_F(BulkItemsTest, ItemsMadeByTheScalarSetterAreReadAsStored)
{
    ASSERT_EQ(S_OK, Object()->SetCount(MakeBstr("L").Get(), 1));
    ASSERT_EQ(S_OK, Object()->SetString(MakeBstr("L[0]").Get(), MakeBstr("a\tb").Get()));
    std::vector<std::string> texts;
    EXPECT_EQ(S_OK, GetStrings("L", 0, 1, texts));
    EXPECT_EQ((std::vector<std::string>{"YQli"}), texts);
}

}  // namespace
}  // namespace qiv::test
