/*
 * Checks how a dotted and bracketed path is walked to an element, with and without creating what
 * is missing. Most cases are rows of a table run on a fresh copy of one example document,
 * comparing the status, the address of the element and the outline of the tree afterwards. Where
 * the status comes from the runtime or the component, the test obtains it by making the same
 * request itself instead of fixing a number. Single tests then cover repeated creation, names
 * differing in case, a null out pointer and a replaced document.
 */
#include <gtest/gtest.h>

#include <string>

#include "paths_tree_outline.h"

namespace qiv::test {
namespace {

// DOCUMENT holds A, L and R; A holds the value element B; L is an array
// whose VALUE0 holds items of its own and whose VALUE2 holds X.
constexpr const char* kExampleXml =
    "<?xml version=\"1.0\"?><DOCUMENT><A><B>b</B></A><L COUNT=\"3\"><VALUE0><VALUE0/><VALUE1/></VALUE0>"
    "<VALUE1/><VALUE2><X/></VALUE2></L><R/></DOCUMENT>";
// Must be kept in step with the XML above, because rows without an outline of their own are
// compared with it. Attributes such as COUNT do not appear in it.
constexpr const char* kExampleOutline = "DOCUMENT(A(B('b')) L(VALUE0(VALUE0 VALUE1) VALUE1 VALUE2(X)) R)";

// What a resolution answers.
enum class Expect {
    Ok,                 // exactly S_OK
    Success,            // some success status
    ConversionFailure,  // the runtime's status for converting `detail` to a 32-bit integer
    NameRefused,        // the component's status for naming an element `detail`
};

// One path and what it must lead to. The detail text is read only for the two failure kinds and
// stays empty in the other rows.
struct PathCase {
    const char* path;
    bool create;
    const char* yields;  // address of the element handed back, or "" for nothing
    Expect status;
    const char* detail;   // index text or refused name
    const char* outline;  // the document after, or nullptr when unchanged
};

std::ostream& operator<<(std::ostream& os, const PathCase& c)
{
    return os << '"' << c.path << '"' << (c.create ? " create" : "");
}

// Performs the conversion in place and returns the runtime's own status, so the rows hold for
// whatever failure code it picks. Detach hands the string to the variant, which then owns it.
HRESULT ConversionStatus(const char* text)
{
    Variant value = Variant::FromBstr(ToBstr(text).Detach());
    return VariantChangeType(value.Get(), value.Get(), 0, VT_I4);
}

// Names an element that is never added to the tree, so asking for the status leaves the outline as
// it was.
HRESULT RefusalStatus(IQivXml2* object, const char* name)
{
    ComPtr<IXMLElement> element;
    DocumentOf(object)->createElement(LongVariant(XMLELEMTYPE_ELEMENT), g_emptyVariant, element.Put());
    return element ? element->put_tagName(ToBstr(name).Get()) : E_FAIL;
}

class ResolvePathTable : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override
    {
        m_object = MakeQivXml();
        ASSERT_TRUE(m_object);
        ASSERT_EQ(Load(m_object.Get(), kExampleXml), S_OK);
        // Stops the row early if the example did not load as listed; otherwise each
        // unchanged-document row would fail for a misleading reason.
        ASSERT_EQ(OutlineOf(m_object.Get()), kExampleOutline);
    }
    ComPtr<IQivXml2> m_object;
};

TEST_P(ResolvePathTable, YieldsTheElementAndStatusAndLeavesTheDocumentAsListed)
{
    const PathCase& c = GetParam();
    ComPtr<IXMLElement> element;
    const HRESULT status = Inner(m_object.Get())->ResolvePath(c.path, element.Put(), c.create);

    switch (c.status) {
    case Expect::Ok: EXPECT_EQ(status, S_OK); break;
    case Expect::Success: EXPECT_TRUE(SUCCEEDED(status)) << std::hex << status; break;
    case Expect::ConversionFailure:
        // Makes sure the text really fails to convert; without this a row would also pass if both
        // sides succeeded.
        EXPECT_TRUE(FAILED(ConversionStatus(c.detail)));
        EXPECT_EQ(status, ConversionStatus(c.detail));
        break;
    case Expect::NameRefused:
        EXPECT_TRUE(FAILED(RefusalStatus(m_object.Get(), c.detail)));
        EXPECT_EQ(status, RefusalStatus(m_object.Get(), c.detail));
        break;
    }
    // Turns a null element into an empty text, so a row can state "nothing found" in the same
    // field as an address.
    EXPECT_EQ(element ? Address(element.Get()) : std::string(), c.yields);
    EXPECT_EQ(OutlineOf(m_object.Get()), c.outline ? c.outline : kExampleOutline);
}

// The index is read as a number, so L[02] reaches VALUE2. A dot after a bracket may be left out
// and empty parts are skipped, so A..B equals A.B; a single dot yields the root, but an empty path
// yields nothing. A missing item or name is S_OK with no element, while index text that is empty
// or exceeds 32 bits fails. Without create, Z]Y is just a name that is not found.
INSTANTIATE_TEST_SUITE_P(
    Lookups, ResolvePathTable,
    ::testing::Values(
        PathCase{"A", false, "DOCUMENT/A", Expect::Ok, "", nullptr},
        PathCase{"A.B", false, "DOCUMENT/A/B", Expect::Ok, "", nullptr},
        PathCase{"a.b", false, "DOCUMENT/A/B", Expect::Ok, "", nullptr},
        PathCase{"R", false, "DOCUMENT/R", Expect::Ok, "", nullptr},
        PathCase{"L[2]", false, "DOCUMENT/L/VALUE2", Expect::Ok, "", nullptr},
        PathCase{"L[02]", false, "DOCUMENT/L/VALUE2", Expect::Ok, "", nullptr},
        PathCase{"L[2].X", false, "DOCUMENT/L/VALUE2/X", Expect::Ok, "", nullptr},
        PathCase{"L[2]X", false, "DOCUMENT/L/VALUE2/X", Expect::Ok, "", nullptr},
        PathCase{"L[2].", false, "DOCUMENT/L/VALUE2", Expect::Ok, "", nullptr},
        PathCase{"L[0][1]", false, "DOCUMENT/L/VALUE0/VALUE1", Expect::Ok, "", nullptr},
        PathCase{"L[0].[1]", false, "DOCUMENT/L/VALUE0/VALUE1", Expect::Ok, "", nullptr},
        PathCase{".A", false, "DOCUMENT/A", Expect::Ok, "", nullptr},
        PathCase{"A..B", false, "DOCUMENT/A/B", Expect::Ok, "", nullptr},
        PathCase{"A.", false, "DOCUMENT/A", Expect::Ok, "", nullptr},
        PathCase{".", false, "DOCUMENT", Expect::Ok, "", nullptr}, PathCase{"", false, "", Expect::Ok, "", nullptr},
        PathCase{"[1]", false, "", Expect::Ok, "", nullptr}, PathCase{"L[3]", false, "", Expect::Ok, "", nullptr},
        PathCase{"L[-1]", false, "", Expect::Ok, "", nullptr}, PathCase{"L[2][0]", false, "", Expect::Ok, "", nullptr},
        PathCase{"Q.R", false, "", Expect::Ok, "", nullptr}, PathCase{"DOCUMENT", false, "", Expect::Ok, "", nullptr},
        PathCase{" A", false, "", Expect::Ok, "", nullptr}, PathCase{"A ", false, "", Expect::Ok, "", nullptr},
        PathCase{"Z]Y[1]", false, "", Expect::Ok, "", nullptr},
        PathCase{"L[x]", false, "", Expect::ConversionFailure, "x", nullptr},
        PathCase{"L[]", false, "", Expect::ConversionFailure, "", nullptr},
        PathCase{"L[2", false, "", Expect::ConversionFailure, "", nullptr},
        PathCase{"L]2[", false, "", Expect::Ok, "", nullptr}, PathCase{"A]2[", false, "", Expect::Ok, "", nullptr},
        PathCase{"L[99999999999]", false, "", Expect::ConversionFailure, "99999999999", nullptr}));

// Missing names are created but missing array items are not: L[3].Y changes nothing and Q[0]
// leaves a bare Q. Refusal happens while naming the new element, before it joins the tree, so
// A.1st.B leaves A as it was.
INSTANTIATE_TEST_SUITE_P(
    Creation, ResolvePathTable,
    ::testing::Values(PathCase{"A.B", true, "DOCUMENT/A/B", Expect::Ok, "", nullptr},
                      PathCase{"Q.R.S", true, "DOCUMENT/Q/R/S", Expect::Success, "",
                               "DOCUMENT(A(B('b')) L(VALUE0(VALUE0 VALUE1) VALUE1 VALUE2(X)) R Q(R(S)))"},
                      PathCase{"a.c", true, "DOCUMENT/A/c", Expect::Success, "",
                               "DOCUMENT(A(B('b') c) L(VALUE0(VALUE0 VALUE1) VALUE1 VALUE2(X)) R)"},
                      PathCase{"L[2].Y", true, "DOCUMENT/L/VALUE2/Y", Expect::Success, "",
                               "DOCUMENT(A(B('b')) L(VALUE0(VALUE0 VALUE1) VALUE1 VALUE2(X Y)) R)"},
                      PathCase{"L[3]", true, "", Expect::Ok, "", nullptr},
                      PathCase{"L[3].Y", true, "", Expect::Ok, "", nullptr},
                      PathCase{"Q[0]", true, "", Expect::Success, "",
                               "DOCUMENT(A(B('b')) L(VALUE0(VALUE0 VALUE1) VALUE1 VALUE2(X)) R Q)"},
                      // The array element is made before its index text is examined.
                      PathCase{"W[x]", true, "", Expect::ConversionFailure, "x",
                               "DOCUMENT(A(B('b')) L(VALUE0(VALUE0 VALUE1) VALUE1 VALUE2(X)) R W)"},
                      PathCase{"L[x]", true, "", Expect::ConversionFailure, "x", nullptr},
                      // Names the component refuses create nothing.
                      PathCase{"Z]Y[1]", true, "", Expect::NameRefused, "Z]Y", nullptr},
                      PathCase{" A", true, "", Expect::NameRefused, " A", nullptr},
                      PathCase{"1st", true, "", Expect::NameRefused, "1st", nullptr},
                      PathCase{"A.1st.B", true, "", Expect::NameRefused, "1st", nullptr}));

// The first call may answer any success, the second must answer S_OK and leave the tree alone, so
// creating a path twice does not produce twins.
TEST(ResolvePath, SecondResolutionFindsWhatTheFirstCreated)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ASSERT_EQ(Load(object.Get(), kExampleXml), S_OK);
    ComPtr<IXMLElement> first, second;
    ASSERT_TRUE(SUCCEEDED(Inner(object.Get())->ResolvePath("Q.R.S", first.Put(), true)));
    const std::string after = OutlineOf(object.Get());
    ASSERT_EQ(Inner(object.Get())->ResolvePath("Q.R.S", second.Put(), true), S_OK);
    EXPECT_EQ(Address(second.Get()), "DOCUMENT/Q/R/S");
    EXPECT_EQ(OutlineOf(object.Get()), after);
}

// A.b spells the second child exactly, yet the first one is returned: order in the document
// decides, not the closer spelling. Create is on, so a failed match would have added an element.
TEST(ResolvePath, FirstOfTwoNamesDifferingInCaseWins)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ASSERT_EQ(Load(object.Get(), "<DOCUMENT><A><B>first</B><b>second</b></A></DOCUMENT>"), S_OK);
    for (const char* path : {"A.B", "A.b", "a.B"}) {
        ComPtr<IXMLElement> element;
        ASSERT_EQ(Inner(object.Get())->ResolvePath(path, element.Put(), true), S_OK) << path;
        EXPECT_EQ(Outline(element.Get()), "B('first')") << path;
    }
}

// The new document has no A, so the unchanged outline shows that the pointer is refused before
// anything is created. FindChildElement answers E_INVALIDARG for the same mistake, this method
// E_POINTER.
TEST(ResolvePath, NullOutPointerIsRefused)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    EXPECT_EQ(Inner(object.Get())->ResolvePath("A", nullptr, true), E_POINTER);
    EXPECT_EQ(OutlineOf(object.Get()), "DOCUMENT");
}

// A exists only in the first document and N only in the second, so a root kept from before the
// second load would give both answers the wrong way round.
TEST(ResolvePath, ReplacedDocumentIsSeenAtOnce)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ASSERT_EQ(Load(object.Get(), kExampleXml), S_OK);
    ASSERT_EQ(Load(object.Get(), "<DOCUMENT><N/></DOCUMENT>"), S_OK);
    ComPtr<IXMLElement> element;
    EXPECT_EQ(Inner(object.Get())->ResolvePath("A", element.Put(), false), S_OK);
    EXPECT_FALSE(element);
    EXPECT_EQ(Inner(object.Get())->ResolvePath("N", element.Put(), false), S_OK);
    EXPECT_EQ(Address(element.Get()), "DOCUMENT/N");
}

}  // namespace
}  // namespace qiv::test
