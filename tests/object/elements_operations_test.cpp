// AddElement, AppendElement, FindElement and GetElementText: elements handed
// to and from clients as the document component's objects.
#include "arrays_fixture.h"

namespace qiv::test {
namespace {

// Drives the element calls through Object() and checks each outcome in two ways: Body() shows the
// whole serialized document, and the component's own interfaces show single nodes. Elements travel
// as IDispatch pointers, so what one call hands out can go into the next as parent or subject, and
// a null parent means the root. The fixture's helpers wrap the calls and turn results into strings
// that can be compared. A parameterized suite built on the same fixture covers name lookup,
// including case, dots, blanks and empty names.
class ElementOperationsTest : public ArrayDocumentTest {
protected:
    // A null added is passed on as a null out pointer, so the same helper also covers callers that
    // don't want the new element. The temporary strings live until the full call expression ends.
    HRESULT Add(IDispatch* parent, const std::string& name, const std::string& text, ComPtr<IDispatch>* added)
    {
        return Object()->AddElement(parent, MakeBstr(name).Get(), MakeBstr(text).Get(), added ? added->Put() : nullptr);
    }

    HRESULT Find(IDispatch* parent, const std::string& name, ComPtr<IDispatch>& found)
    {
        return Object()->FindElement(parent, MakeBstr(name).Get(), found.Put());
    }

    // Insists on S_OK, so it suits only elements that have a child: one without children answers
    // S_FALSE and would fail here.
    std::string TextOf(IDispatch* element)
    {
        Bstr text;
        EXPECT_EQ(S_OK, Object()->GetElementText(element, text.Put()));
        EXPECT_FALSE(text.IsNull());
        return ToWorkingString(text.Get());
    }

    // Answers a marker string instead of failing, so a wrong object shows up in the caller's tag
    // comparison.
    static std::string TagOf(IDispatch* element)
    {
        ComPtr<IXMLElement> asElement;
        if (FAILED(QueryTo(element, asElement))) return "(not an element)";
        Bstr tag;
        asElement->get_tagName(tag.Put());
        return ToWorkingString(tag.Get());
    }

    // COM promises a stable pointer only for IUnknown, so both sides are queried for it before
    // comparing. Two empty identities do not count as the same object.
    static bool SameObject(IUnknown* a, IUnknown* b)
    {
        ComPtr<IUnknown> identityA;
        ComPtr<IUnknown> identityB;
        QueryTo(a, identityA);
        QueryTo(b, identityB);
        return identityA && identityA.Get() == identityB.Get();
    }
};

TEST_F(ElementOperationsTest, AddWithoutParentAppendsAValueElementToTheRoot)
{
    Load("<A>1</A>");
    ComPtr<IDispatch> added;
    EXPECT_EQ(S_OK, Add(nullptr, "Name", "text", &added));
    ASSERT_TRUE(added);
    EXPECT_EQ(Root("<A>1</A><Name>text</Name>"), Body());
    EXPECT_EQ("text", TextOf(added.Get()));
}

TEST_F(ElementOperationsTest, AddedElementServesAsParent)
{
    ComPtr<IDispatch> outer;
    ASSERT_EQ(S_OK, Add(nullptr, "Outer", "", &outer));
    // Outer was added with empty text, yet Body() shows only Inner inside it: an empty text node
    // leaves no trace in the saved form.
    EXPECT_EQ(S_OK, Add(outer.Get(), "Inner", "x", nullptr));
    EXPECT_EQ(Root("<Outer><Inner>x</Inner></Outer>"), Body());
}

TEST_F(ElementOperationsTest, SameNameTwiceGivesTwoChildrenAndLookupsReachTheFirst)
{
    ComPtr<IDispatch> first;
    ComPtr<IDispatch> second;
    ASSERT_EQ(S_OK, Add(nullptr, "Item", "one", &first));
    ASSERT_EQ(S_OK, Add(nullptr, "Item", "two", &second));
    EXPECT_EQ(Root("<Item>one</Item><Item>two</Item>"), Body());

    ComPtr<IDispatch> found;
    EXPECT_EQ(S_OK, Find(nullptr, "ITEM", found));
    EXPECT_TRUE(SameObject(first.Get(), found.Get()));
    // At gives an IXMLElement and Find an IDispatch, so the raw pointers may differ even for one
    // element.
    ComPtr<IXMLElement> byPath = At("item");
    EXPECT_TRUE(SameObject(first.Get(), byPath.Get()));
    // The second stays reachable through its own object.
    EXPECT_EQ("two", TextOf(second.Get()));
}

TEST_F(ElementOperationsTest, EmptyTextStillGetsATextNode)
{
    ComPtr<IDispatch> added;
    ASSERT_EQ(S_OK, Add(nullptr, "E", "", &added));
    ComPtr<IXMLElement> element;
    ASSERT_EQ(S_OK, QueryTo(added.Get(), element));
    ComPtr<IXMLElementCollection> children;
    ASSERT_EQ(S_OK, element->get_children(children.Put()));
    ASSERT_TRUE(children);
    LONG length = 0;
    EXPECT_EQ(S_OK, children->get_length(&length));
    // The one child is the empty text node, which Body() could not reveal.
    EXPECT_EQ(1, length);
    EXPECT_EQ("", TextOf(added.Get()));
}

TEST_F(ElementOperationsTest, AppendAndAddWithoutOutPointerAddTheSameNodes)
{
    EXPECT_EQ(S_OK, Object()->AppendElement(nullptr, MakeBstr("A").Get(), MakeBstr("1").Get()));
    EXPECT_EQ(S_OK, Add(nullptr, "A", "1", nullptr));
    EXPECT_EQ(Root("<A>1</A><A>1</A>"), Body());
}

TEST_F(ElementOperationsTest, NameAndTextGoToTheComponentUnconverted)
{
    // U+4E2D has no place in Windows-1252: it survives in the document and
    // is replaced only on the way out through the working string.
    const std::u16string text = u"a\u4E2Db";
    ComPtr<IDispatch> added;
    // Calls the object directly because Add takes a std::string, which cannot carry this UTF-16
    // text.
    ASSERT_EQ(S_OK, Object()->AddElement(nullptr, MakeBstr("T").Get(), MakeBstr(text).Get(), added.Put()));
    ComPtr<IXMLElement> element;
    ASSERT_EQ(S_OK, QueryTo(added.Get(), element));
    ComPtr<IXMLElementCollection> children;
    ASSERT_EQ(S_OK, element->get_children(children.Put()));
    ComPtr<IDispatch> child;
    ASSERT_EQ(S_OK, children->item(LongVariant(0), EmptyVariant(), child.Put()));
    ComPtr<IXMLElement> textNode;
    ASSERT_EQ(S_OK, QueryTo(child.Get(), textNode));
    Bstr stored;
    ASSERT_EQ(S_OK, textNode->get_text(stored.Put()));
    // Building the string from pointer and length compares all three code units, with no
    // conversion in between.
    EXPECT_EQ(text, std::u16string(stored.Get(), stored.Length()));

    EXPECT_EQ(Ansi(text), TextOf(added.Get())) << "U+4E2D, or the default character where the code page lacks it";
}

TEST_F(ElementOperationsTest, RefusedNameLeavesTheDocumentUnchanged)
{
    Load("<A>1</A>");
    // A leading digit, an inner blank and no name at all. FindElement, by contrast, accepts an
    // empty name.
    for (const char* name : {"1abc", "a b", ""}) {
        SCOPED_TRACE(name);
        ComPtr<IDispatch> added;
        EXPECT_TRUE(FAILED(Add(nullptr, name, "x", &added)));
        EXPECT_FALSE(added);
        EXPECT_EQ(Root("<A>1</A>"), Body());
    }
}

TEST_F(ElementOperationsTest, ParentThatIsNotAnElementIsRefused)
{
    Load("<A>1</A>");
    // The helper object is a live IDispatch but no element, so the refusal comes from the
    // interface query and not from a null check.
    IDispatch* notAnElement = Object();
    ComPtr<IDispatch> added;
    EXPECT_EQ(E_NOINTERFACE, Add(notAnElement, "X", "1", &added));
    EXPECT_FALSE(added);
    EXPECT_EQ(Root("<A>1</A>"), Body());

    // FindElement leaves its out pointer alone on this path.
    IDispatch* untouched = reinterpret_cast<IDispatch*>(this);
    // The marker address is only compared, never dereferenced. It sits in a raw pointer because a
    // ComPtr would try to release it.
    EXPECT_EQ(E_NOINTERFACE, Object()->FindElement(notAnElement, MakeBstr("A").Get(), &untouched));
    EXPECT_EQ(reinterpret_cast<IDispatch*>(this), untouched);

    Bstr text;
    EXPECT_EQ(E_NOINTERFACE, Object()->GetElementText(notAnElement, text.Put()));
    EXPECT_TRUE(text.IsNull());
}

// The tag is compared with its exact case, which tells B from b although the lookup ignores case.
struct FindCase {
    const char* parentPath;  // "" for no parent
    const char* name;
    const char* expectedTag;  // null when nothing is found
};

// The base fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FindElementTest : public ElementOperationsTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindElementTest, FindsTheFirstNamedChild)
{
    // A.B exists as an element name at both levels, and B also sits under A. Looking up "A.B" from
    // the root as a path would end at tag B; as a name it gives the sibling tagged A.B.
    Load("<A><B>1</B><b>2</b><A.B>3</A.B></A><A.B>4</A.B><Q/>");
    const FindCase& c = GetParam();
    ComPtr<IXMLElement> parent;
    // With an empty path, parent stays null and the search starts at the root.
    if (*c.parentPath) {
        parent = At(c.parentPath);
        ASSERT_TRUE(parent);
    }
    ComPtr<IDispatch> found;
    HRESULT status = Find(parent.Get(), c.name, found);
    // A lookup on an element without children answers the children
    // request's success status, which need not be S_OK.
    EXPECT_TRUE(SUCCEEDED(status));
    if (!c.expectedTag) {
        EXPECT_FALSE(found);
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(S_OK, status);
    EXPECT_EQ(c.expectedTag, TagOf(found.Get()));
}

INSTANTIATE_TEST_SUITE_P(Cases, FindElementTest,
                         ::testing::Values(FindCase{"", "a", "A"},      // case is ignored
                                           FindCase{"A", "b", "B"},     // the first of B and b
                                           FindCase{"", "A.B", "A.B"},  // a name, not a path
                                           FindCase{"A", "A.B", "A.B"},
                                           FindCase{"", "", "DOCUMENT"},  // empty name: the parent
                                           FindCase{"A", "", "A"}, FindCase{"", "Missing", nullptr},
                                           FindCase{"", " A", nullptr},    // blanks count
                                           FindCase{"Q", "A", nullptr}));  // no children at all

TEST_F(ElementOperationsTest, FindWithNullNameYieldsTheRootAndWithoutOutPointerStillAnswers)
{
    ComPtr<IDispatch> found;
    // A null name acts like an empty one and yields the parent itself, here the root.
    EXPECT_EQ(S_OK, Object()->FindElement(nullptr, nullptr, found.Put()));
    EXPECT_EQ("DOCUMENT", TagOf(found.Get()));
    // Not found: a success status (the children request's, on a root
    // without children), and nothing to hand out.
    EXPECT_TRUE(SUCCEEDED(Object()->FindElement(nullptr, MakeBstr("Missing").Get(), nullptr)));
    Load("<A/>");
    EXPECT_EQ(S_OK, Object()->FindElement(nullptr, MakeBstr("a").Get(), nullptr));
}

TEST_F(ElementOperationsTest, GetElementTextByShapeOfTheElement)
{
    // Mixed holds two children, a text node and X, and is the only shape that fails.
    Load("<Mixed>t<X/></Mixed><Empty/><Nested><X>1</X></Nested><Plain>p</Plain>");
    struct {
        const char* path;
        HRESULT expected;
        const char* text;  // null: the out text stays null
    } cases[] = {
        {"Mixed", E_FAIL, nullptr},
        {"Empty", S_FALSE, ""},  // the component's status for no children
        {"Nested", S_OK, ""},    // the only child is no text node
        {"Plain", S_OK, "p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ComPtr<IXMLElement> element = At(c.path);
        ASSERT_TRUE(element);
        // Starts non-null so that a leftover value would fail either check below.
        Bstr text = MakeBstr("stale");
        EXPECT_EQ(c.expected, Object()->GetElementText(element.Get(), text.Put()));
        if (!c.text) {
            EXPECT_TRUE(text.IsNull());
        } else {
            // Empty and Nested must give a real zero-length string, not a null BSTR.
            ASSERT_FALSE(text.IsNull());
            EXPECT_EQ(c.text, ToWorkingString(text.Get()));
        }
    }
}

TEST_F(ElementOperationsTest, GetElementTextRefusesNullArguments)
{
    ComPtr<IXMLElement> root = At(".");
    ASSERT_TRUE(root);
    EXPECT_EQ(E_INVALIDARG, Object()->GetElementText(root.Get(), nullptr));
    // A non-null marker proves that the call clears the out text even when it refuses the null
    // element.
    BSTR text = reinterpret_cast<BSTR>(this);
    EXPECT_EQ(E_INVALIDARG, Object()->GetElementText(nullptr, &text));
    EXPECT_EQ(nullptr, text);
}

}  // namespace
}  // namespace qiv::test
