// SetCount and GetCount: the array element under the root, its COUNT
// attribute and its item elements.
#include <cctype>
#include <limits>
#include <string>

#include "arrays_fixture.h"

namespace qiv::test {
namespace {

constexpr LONG kLongMin = std::numeric_limits<LONG>::min();

// The strings made by MakeBstr are temporaries that live to the end of the full expression, so
// they outlast the call that reads them.
class ArrayCountTest : public ArrayDocumentTest {
protected:
    HRESULT SetCount(const std::string& name, LONG count) { return Object()->SetCount(MakeBstr(name).Get(), count); }

    HRESULT GetCount(const std::string& name, LONG& count) { return Object()->GetCount(MakeBstr(name).Get(), &count); }
};

TEST_F(ArrayCountTest, NewArrayGetsCountAndEmptyItemsInOrder)
{
    // No element named Points exists yet, so SetCount has to create it as well as its three items.
    EXPECT_EQ(S_OK, SetCount("Points", 3));
    EXPECT_EQ(Root("<Points COUNT=\"3\"><VALUE0></VALUE0><VALUE1></VALUE1><VALUE2></VALUE2></Points>"), Body());

    LONG count = 0;
    EXPECT_EQ(S_OK, GetCount("Points", count));
    EXPECT_EQ(3, count);
}

TEST_F(ArrayCountTest, ShrinkingRemovesTheLastItemsAndKeepsTheFirst)
{
    Load("<Points COUNT=\"3\"><VALUE0>10</VALUE0><VALUE1>20</VALUE1><VALUE2>30</VALUE2></Points>");
    EXPECT_EQ(S_OK, SetCount("Points", 1));
    EXPECT_EQ(Root("<Points COUNT=\"1\"><VALUE0>10</VALUE0></Points>"), Body());
}

// The new count is compared with the COUNT attribute, not with the items present: 3 equals 3, so
// the missing VALUE1 and VALUE2 are not made.
TEST_F(ArrayCountTest, SameCountChangesNothingEvenWithItemsMissing)
{
    const std::string content = "<Points COUNT=\"3\"><VALUE0>10</VALUE0></Points>";
    Load(content);
    EXPECT_EQ(S_OK, SetCount("Points", 3));
    EXPECT_EQ(Root(content), Body());
}

TEST_F(ArrayCountTest, CountZeroOnANewNameMakesAnEmptyArray)
{
    EXPECT_EQ(S_OK, SetCount("Empty", 0));
    EXPECT_EQ(Root("<Empty COUNT=\"0\"></Empty>"), Body());
    // Starts at a value that is neither 0 nor the -1 of a failure, so the 0 must have been written
    // by the call.
    LONG count = -7;
    EXPECT_EQ(S_OK, GetCount("Empty", count));
    EXPECT_EQ(0, count);
}

TEST_F(ArrayCountTest, NameMatchesWithoutRegardToCase)
{
    ASSERT_EQ(S_OK, SetCount("Points", 1));
    // The other spelling must find the element made above: it grows from 1 to 2, keeps its first
    // spelling, and no second element appears.
    EXPECT_EQ(S_OK, SetCount("points", 2));
    EXPECT_EQ(Root("<Points COUNT=\"2\"><VALUE0></VALUE0><VALUE1></VALUE1></Points>"), Body());
}

// The dot does not lead into A here: B stays as it is, and a new element whose whole tag is A.B is
// added after A.
TEST_F(ArrayCountTest, DottedNameIsOneRootChildNotAPath)
{
    Load("<A><B>1</B></A>");
    EXPECT_EQ(S_OK, SetCount("A.B", 1));
    EXPECT_EQ(Root("<A><B>1</B></A><A.B COUNT=\"1\"><VALUE0></VALUE0></A.B>"), Body());
}

TEST_F(ArrayCountTest, EmptyOrNullNameMakesTheRootTheArray)
{
    Load("<A>1</A>");
    // Item n goes in at child position n, so VALUE0 and VALUE1 take positions 0 and 1 and A moves
    // behind them.
    EXPECT_EQ(S_OK, SetCount("", 2));
    EXPECT_EQ("<DOCUMENT COUNT=\"2\"><VALUE0></VALUE0><VALUE1></VALUE1><A>1</A></DOCUMENT>", Body());

    LONG count = 0;
    EXPECT_EQ(S_OK, Object()->GetCount(nullptr, &count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(S_OK, Object()->SetCount(nullptr, 1));
    EXPECT_EQ("<DOCUMENT COUNT=\"1\"><VALUE0></VALUE0><A>1</A></DOCUMENT>", Body());
}

TEST_F(ArrayCountTest, GrowingInsertsNewItemsAheadOfAStrayOne)
{
    Load("<L COUNT=\"3\"><VALUE0/><VALUE1/><VALUE2/><VALUE3>stray</VALUE3></L>");
    // Growth runs from the old count: VALUE3 and VALUE4 go in at positions 3 and 4, which pushes
    // the stray VALUE3 to position 5. It is neither reused nor removed.
    EXPECT_EQ(S_OK, SetCount("L", 5));
    EXPECT_EQ(Root("<L COUNT=\"5\"><VALUE0></VALUE0><VALUE1></VALUE1><VALUE2></VALUE2><VALUE3></VALUE3>"
                   "<VALUE4></VALUE4><VALUE3>stray</VALUE3></L>"),
              Body());

    // Later lookups reach the new item, not the stray one.
    ComPtr<IXMLElement> item = At("L[3]");
    ASSERT_TRUE(item);
    // A text no item holds, so the empty string expected below can only come from the read.
    std::string text = "unread";
    EXPECT_TRUE(SUCCEEDED(Impl()->ReadElementText(item.Get(), text)));
    EXPECT_EQ("", text);
}

// Growth starts at the old COUNT of 2, so VALUE0 and VALUE1 are not made up for. Positions 2 and 3
// lie past the single child X, so the new items go to the end.
TEST_F(ArrayCountTest, GrowingPastMissingItemsAppendsTheNewOnes)
{
    Load("<L COUNT=\"2\"><X/></L>");
    EXPECT_EQ(S_OK, SetCount("L", 4));
    EXPECT_EQ(Root("<L COUNT=\"4\"><X></X><VALUE2></VALUE2><VALUE3></VALUE3></L>"), Body());
}

// Many children behind the first new item's position are moved aside once
// rather than shifted for every item; the layout must be what inserting
// each item at its own child position gives, made here by hand on a twin.
struct BesideManyCase {
    const char* name;
    std::string content;  // the root's content
    const char* array;    // the array's name, "" for the root
    // Must agree with the COUNT in content, or be 0 where there is none, because the twin's items
    // are numbered from it.
    LONG oldCount;
    LONG count;
};

std::ostream& operator<<(std::ostream& os, const BesideManyCase& c) { return os << c.name; }

std::string Repeated(const std::string& part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

class GrowBesideManyTest : public ArrayCountTest, public ::testing::WithParamInterface<BesideManyCase> {};

// The twin gets the same content, then its COUNT and items one by one through the component
// itself; SetCount on the test's own object must give the same body.
TEST_P(GrowBesideManyTest, PlacesEachItemAtItsOwnPosition)
{
    const BesideManyCase& c = GetParam();
    Load(c.content);
    ComPtr<IQivXml2> twin = MakeQivXml();
    ASSERT_TRUE(twin);
    ASSERT_EQ(S_OK, twin->LoadXml(MakeBstr("<DOCUMENT>" + c.content + "</DOCUMENT>").Get()));
    ComPtr<IXMLElement> array;
    // The cast holds only as long as MakeQivXml gives a CQivXml; FindChildElement is called on the
    // class, not on the interface.
    ASSERT_EQ(S_OK, static_cast<CQivXml*>(twin.Get())->FindChildElement(nullptr, c.array, array.Put(), false));
    ASSERT_TRUE(array);
    Variant count = Variant::FromBstr(MakeBstr(std::to_string(c.count)).Detach());
    ASSERT_EQ(S_OK, array->setAttribute(MakeBstr("COUNT").Get(), *count));
    ComPtr<IXMLDocument> document;
    ComPtr<IUnknown> component;
    ASSERT_EQ(S_OK, twin->GetDocument(component.Put()));
    ASSERT_EQ(S_OK, component.As(document));
    // Ascending order matters, as each insertion shifts what follows. With one VALUE0 and forty X,
    // growing from 3 to 6 puts the items at positions 3, 4 and 5, behind VALUE0 and the first two
    // X.
    for (LONG n = c.oldCount; n < c.count; ++n) {
        ComPtr<IXMLElement> item;
        ASSERT_EQ(S_OK, document->createElement(LongVariant(0), g_emptyVariant, item.Put()));
        ASSERT_EQ(S_OK, item->put_tagName(MakeBstr("VALUE" + std::to_string(n)).Get()));
        ASSERT_EQ(S_OK, array->addChild(item.Get(), n, -1));
    }

    EXPECT_EQ(S_OK, SetCount(c.array, c.count));
    EXPECT_EQ(CompactBody(XmlOf(twin.Get())), Body());
    // Every child is still there, once.
    Bstr saved;
    ASSERT_EQ(S_OK, Object()->GetXml(saved.Put()));
    ASSERT_EQ(S_OK, Object()->LoadXml(saved.Get()));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, GrowBesideManyTest,
    ::testing::Values(BesideManyCase{"new_items_ahead_of_all", "<L>" + Repeated("<X/>", 40) + "</L>", "L", 0, 5},
                      BesideManyCase{"after_the_items_there_are",
                                     "<L COUNT=\"2\"><VALUE0>a</VALUE0><VALUE1>b</VALUE1>" + Repeated("<X>i</X>", 40) +
                                         "<VALUE2>stray</VALUE2></L>",
                                     "L", 2, 4},
                      BesideManyCase{"old_count_beyond_the_items_there_are",
                                     "<L COUNT=\"3\"><VALUE0/>" + Repeated("<X/>", 40) + "</L>", "L", 3, 6},
                      BesideManyCase{"mixed_content", "<L>t<!--c-->" + Repeated("<X/><?p d?>", 20) + "u</L>", "L", 0,
                                     3},
                      BesideManyCase{"the_root_as_the_array", Repeated("<X><Y/></X>", 40), "", 0, 40}),
    [](const ::testing::TestParamInfo<BesideManyCase>& param) { return std::string(param.param.name); });

struct GetCountFailure {
    // Passed to GetCount as the array name; it does not label the case.
    const char* name;
    const char* content;
    HRESULT expected;
};

class GetCountFailureTest : public ArrayCountTest, public ::testing::WithParamInterface<GetCountFailure> {};

TEST_P(GetCountFailureTest, AnswersTheFailureWithMinusOneAndChangesNothing)
{
    const GetCountFailure& c = GetParam();
    Load(c.content);
    const std::string before = Body();
    // Neither a count in these documents nor -1, so the check below proves that a failing call
    // still writes its result.
    LONG count = 42;
    EXPECT_EQ(c.expected, GetCount(c.name, count));
    EXPECT_EQ(-1, count);
    EXPECT_EQ(before, Body());
}

// A.B fails although B has a COUNT, because the name is sought whole among the root's children. An
// element without COUNT gives E_FAIL, while one whose COUNT is no number gives the conversion's
// own error.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetCountFailureTest,
    ::testing::Values(GetCountFailure{"Missing", "<A>1</A>", E_FAIL},
                      GetCountFailure{"A", "<A>1</A>", E_FAIL},  // a scalar value element has no COUNT
                      GetCountFailure{"A.B", "<A><B COUNT=\"2\"/></A>", E_FAIL},
                      GetCountFailure{"L", "<L COUNT=\"abc\"><VALUE0/></L>", DISP_E_TYPEMISMATCH}));

TEST_F(ArrayCountTest, GetCountRefusesANullPointer)
{
    EXPECT_EQ(E_POINTER, Object()->GetCount(MakeBstr("Points").Get(), nullptr));
}

// The old count is needed to know which items to add or remove, so an unreadable one must stop the
// call before COUNT or an item is written.
TEST_F(ArrayCountTest, SetCountOverANonIntegerCountAnswersTheConversionAndChangesNothing)
{
    const std::string content = "<L COUNT=\"abc\"><VALUE0>1</VALUE0></L>";
    Load(content);
    EXPECT_EQ(DISP_E_TYPEMISMATCH, SetCount("L", 5));
    EXPECT_EQ(Root(content), Body());
}

// The empty root shows that the refusal leaves no new element behind; the second half shows that
// an existing array keeps both its COUNT and its items.
TEST_F(ArrayCountTest, NegativeCountIsRefusedWithoutMakingTheArray)
{
    EXPECT_EQ(E_INVALIDARG, SetCount("Points", -1));
    EXPECT_EQ(E_INVALIDARG, SetCount("Points", kLongMin));
    EXPECT_EQ(Root(""), Body());

    Load("<L COUNT=\"2\"><VALUE0>1</VALUE0><VALUE1>2</VALUE1></L>");
    EXPECT_EQ(E_INVALIDARG, SetCount("L", -3));
    EXPECT_EQ(Root("<L COUNT=\"2\"><VALUE0>1</VALUE0><VALUE1>2</VALUE1></L>"), Body());
}

// A loaded document may hold a negative COUNT: it is read as it stands, and
// a new count grows from item 0 at once, however negative the old one.
TEST_F(ArrayCountTest, NegativeLoadedCountIsReadAndGrowsFromItemZero)
{
    Load("<L COUNT=\"-2147483648\"></L>");
    LONG count = 0;
    EXPECT_EQ(S_OK, GetCount("L", count));
    EXPECT_EQ(kLongMin, count);

    EXPECT_EQ(S_OK, SetCount("L", 2));
    EXPECT_EQ(Root("<L COUNT=\"2\"><VALUE0></VALUE0><VALUE1></VALUE1></L>"), Body());

    // Going from -5 to 0 is growth with no item to add: COUNT alone changes, and VALUE0 stays
    // though it lies beyond the new count.
    Load("<L COUNT=\"-5\"><VALUE0>kept</VALUE0></L>");
    EXPECT_EQ(S_OK, SetCount("L", 0));
    EXPECT_EQ(Root("<L COUNT=\"0\"><VALUE0>kept</VALUE0></L>"), Body());
}

// None of these is a valid XML name: one starts with a digit, one holds a blank, one holds markup
// characters. A failure here must not leave a nameless or half-made element under the root.
TEST_F(ArrayCountTest, NameTheComponentRefusesLeavesNoElement)
{
    for (const char* name : {"1abc", "a b", "<x>"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(FAILED(SetCount(name, 2)));
        EXPECT_EQ(Root(""), Body());
    }
}

// Shrinking removes, for each number from the old count less one down to
// the new count, the first item of that name, and nothing else.
struct ShrinkCase {
    const char* what;
    const char* before;
    LONG count;
    const char* after;
};

class ShrinkTest : public ArrayCountTest, public ::testing::WithParamInterface<ShrinkCase> {};

TEST_P(ShrinkTest, RemovesTheFirstItemOfEachNumber)
{
    Load(GetParam().before);
    // Any success code is accepted, so the resulting document decides the case.
    EXPECT_TRUE(SUCCEEDED(SetCount("L", GetParam().count)));
    EXPECT_EQ(Root(GetParam().after), Body());
}

// In "same name twice" the count goes from 3 to 1, so numbers 2 and 1 are visited: the first
// VALUE2 and VALUE1 go, and value2 stays. From 2 to 0 the numbers are 1 and 0, so a VALUE2 is not
// touched.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShrinkTest,
    ::testing::Values(
        ShrinkCase{"missing items", "<L COUNT=\"4\"><VALUE0>a</VALUE0><VALUE2>c</VALUE2></L>", 1,
                   "<L COUNT=\"1\"><VALUE0>a</VALUE0></L>"},
        ShrinkCase{"the last pass misses", "<L COUNT=\"2\"><VALUE1>b</VALUE1></L>", 0, "<L COUNT=\"0\"></L>"},
        ShrinkCase{"same name twice", "<L COUNT=\"3\"><VALUE2>x</VALUE2><VALUE0/><value2>y</value2><VALUE1/></L>", 1,
                   "<L COUNT=\"1\"><VALUE0></VALUE0><value2>y</value2></L>"},
        ShrinkCase{"other children stay", "<L COUNT=\"3\"><VALUE0/>text<VALUE1/><X/><VALUE2/>tail</L>", 1,
                   "<L COUNT=\"1\"><VALUE0></VALUE0>text<X></X>tail</L>"},
        ShrinkCase{"items beyond the old count stay", "<L COUNT=\"2\"><VALUE0/><VALUE1/><VALUE2/></L>", 0,
                   "<L COUNT=\"0\"><VALUE2></VALUE2></L>"},
        // Finishes at once: only the items that exist are visited.
        ShrinkCase{"a huge old count", "<L COUNT=\"2147483647\"><VALUE0>a</VALUE0><VALUE5>b</VALUE5></L>", 1,
                   "<L COUNT=\"1\"><VALUE0>a</VALUE0></L>"}),
    [](const ::testing::TestParamInfo<ShrinkCase>& param) {
        std::string name;
        // GoogleTest takes only letters, digits and underscores in a case name, so "missing items"
        // becomes missing_items. The cast is needed because isalnum is undefined for negative char
        // values.
        for (const char* c = param.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

}  // namespace
}  // namespace qiv::test
