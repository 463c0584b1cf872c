/*
 * Checks how a child is found or made by name, calling FindChildElement on the inner object, and
 * how CreateItem builds a path through the public interface. The tests compare the address of the
 * element handed back and an outline of the whole tree, so an unwanted extra element shows even
 * when the status is right. Name comparison has its own table over a tree with accented tags. The
 * fixtures make a fresh object before each test, so the changes of one test are not seen by the
 * next.
 */
#include <gtest/gtest.h>

#include <string>

#include "paths_tree_outline.h"

namespace qiv::test {
namespace {

// Works on a root with A, which holds B with the text b, and an empty R. The inner object is
// called directly because the method takes working strings and a create flag.
class FindChildElementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_object = MakeQivXml();
        ASSERT_TRUE(m_object);
        ASSERT_EQ(Load(m_object.Get(), "<DOCUMENT><A><B>b</B></A><R/></DOCUMENT>"), S_OK);
        m_root = RootOf(m_object.Get());
        ASSERT_TRUE(m_root);
    }
    CQivXml* Object() { return Inner(m_object.Get()); }

    ComPtr<IQivXml2> m_object;
    ComPtr<IXMLElement> m_root;
};

TEST_F(FindChildElementTest, NullOutPointerIsRefused)
{
    EXPECT_EQ(Object()->FindChildElement(nullptr, "A", nullptr, true), E_INVALIDARG);
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT(A(B('b')) R)");
}

// An empty name means the starting element itself: the root for a null parent, otherwise the
// parent given. Create is on, yet there is no name to create.
TEST_F(FindChildElementTest, EmptyNameYieldsTheParentOrTheRoot)
{
    ComPtr<IXMLElement> element;
    EXPECT_EQ(Object()->FindChildElement(nullptr, "", element.Put(), true), S_OK);
    EXPECT_EQ(Address(element.Get()), "DOCUMENT");

    ComPtr<IXMLElement> a = Resolve(m_object.Get(), "A");
    EXPECT_EQ(Object()->FindChildElement(a.Get(), "", element.Put(), true), S_OK);
    EXPECT_EQ(Address(element.Get()), "DOCUMENT/A");
}

TEST_F(FindChildElementTest, FindsBelowTheGivenParentOnly)
{
    ComPtr<IXMLElement> a = Resolve(m_object.Get(), "A");
    ComPtr<IXMLElement> element;
    EXPECT_EQ(Object()->FindChildElement(a.Get(), "b", element.Put(), false), S_OK);
    EXPECT_EQ(Address(element.Get()), "DOCUMENT/A/B");
    // R exists beside A but not below it. A miss without create is still S_OK, so a caller has to
    // look at the element and not at the status.
    EXPECT_EQ(Object()->FindChildElement(a.Get(), "R", element.Put(), false), S_OK);
    EXPECT_FALSE(element);
}

TEST_F(FindChildElementTest, CreatedElementKeepsTheNameAsWrittenAndGoesLast)
{
    ComPtr<IXMLElement> element;
    EXPECT_EQ(Object()->FindChildElement(nullptr, "nEw", element.Put(), true), S_OK);
    EXPECT_EQ(Address(element.Get()), "DOCUMENT/nEw");
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT(A(B('b')) R nEw)");
}

TEST_F(FindChildElementTest, ChildlessParentGetsItsFirstChild)
{
    ComPtr<IXMLElement> r = Resolve(m_object.Get(), "R");
    ComPtr<IXMLElement> element;
    // Any success status will do for a miss under a childless parent; the null element is what
    // tells that nothing was found.
    EXPECT_TRUE(SUCCEEDED(Object()->FindChildElement(r.Get(), "C", element.Put(), false)));
    EXPECT_FALSE(element);
    EXPECT_EQ(Object()->FindChildElement(r.Get(), "C", element.Put(), true), S_OK);
    EXPECT_EQ(Address(element.Get()), "DOCUMENT/R/C");
}

// The text inside B reads b, the same as the name looked for, so matching on content instead of
// tag would hand back the text node.
TEST_F(FindChildElementTest, TextChildrenNeverMatch)
{
    ComPtr<IXMLElement> b = Resolve(m_object.Get(), "A.B");
    ComPtr<IXMLElement> element;
    Object()->FindChildElement(b.Get(), "b", element.Put(), false);
    EXPECT_FALSE(element);
}

// Names compare as working strings, folding the case of ASCII letters only.
struct NameCase {
    std::string wanted;  // working string
    const char* yields;  // index of the matching child among the made ones, or "" for none
};

class NameMatching : public ::testing::TestWithParam<NameCase> {};

// Looks up one name without create and turns the element found into its child index, leaving the
// text empty when nothing was found.
TEST_P(NameMatching, ComparesWorkingStringsFoldingAsciiCase)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    ComPtr<IXMLElement> root = RootOf(object.Get());
    ASSERT_TRUE(root);
    // 0: "Straße", 1: "É".
    AppendNamed(object.Get(), root.Get(), u"Stra\u00DFe");
    AppendNamed(object.Get(), root.Get(), u"\u00C9");
    const std::string before = OutlineOf(object.Get());

    ComPtr<IXMLElement> element;
    EXPECT_EQ(Inner(object.Get())->FindChildElement(nullptr, GetParam().wanted, element.Put(), false), S_OK);
    std::string found;
    for (LONG i = 0; element && i < ChildCount(root.Get()); ++i) {
        ComPtr<IXMLElement> child = ChildAt(root.Get(), i);
        // The two children have different outlines, so equal outlines identify the child without
        // relying on pointer equality.
        if (Outline(child.Get()) == Outline(element.Get())) found = std::to_string(i);
    }
    EXPECT_EQ(found, GetParam().yields);
    EXPECT_EQ(OutlineOf(object.Get()), before);
}

// Case folds around the sharp s but the letter itself is not expanded, so strasse misses. The last
// two rows are a shortened name and one with a trailing space, which must miss because the whole
// name has to agree.
INSTANTIATE_TEST_SUITE_P(Names, NameMatching,
                         ::testing::Values(NameCase{Ansi(u"Stra\u00DFe"), "0"}, NameCase{Ansi(u"STRA\u00DFE"), "0"},
                                           NameCase{"strasse", ""}, NameCase{Ansi(u"\u00C9"), "1"},
                                           NameCase{Ansi(u"\u00E9"), ""},  // é is not folded to É
                                           NameCase{Ansi(u"Stra\u00DF"), ""}, NameCase{Ansi(u"Stra\u00DFe "), ""}));

// Loads nothing: a new object already has the bare DOCUMENT root that the outlines below start
// from.
class CreateItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_object = MakeQivXml();
        ASSERT_TRUE(m_object);
    }
    ComPtr<IQivXml2> m_object;
};

TEST_F(CreateItemTest, BuildsTheWholePath)
{
    EXPECT_EQ(m_object->CreateItem(MakeBstr(std::string("Top.Name")).Get()), S_OK);
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT(Top(Name))");
}

TEST_F(CreateItemTest, NullAndEmptyPathsSucceedWithoutChange)
{
    EXPECT_EQ(m_object->CreateItem(nullptr), S_OK);
    EXPECT_EQ(m_object->CreateItem(MakeBstr(std::string()).Get()), S_OK);
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT");
}

// Names on the path are created but array items are not, so Q appears without an item 0 and the
// call still succeeds.
TEST_F(CreateItemTest, MissingItemLeavesTheArrayElementAndSucceeds)
{
    EXPECT_TRUE(SUCCEEDED(m_object->CreateItem(MakeBstr(std::string("Q[0]")).Get())));
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT(Q)");
}

TEST_F(CreateItemTest, PassesFailuresOn)
{
    // Q is made before its index text x fails to convert and stays behind; the name Z]Y is refused
    // by the component, so the second call adds nothing.
    EXPECT_TRUE(FAILED(m_object->CreateItem(MakeBstr(std::string("Q[x]")).Get())));
    EXPECT_TRUE(FAILED(m_object->CreateItem(MakeBstr(std::string("Z]Y[1]")).Get())));
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT(Q)");
}

TEST_F(CreateItemTest, PathIsTakenUpToItsFirstNul)
{
    // The length 3 is passed because the string constructor would otherwise stop at the embedded
    // NUL and the test would send a plain A.
    EXPECT_EQ(m_object->CreateItem(MakeBstr(std::u16string(u"A\0B", 3)).Get()), S_OK);
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT(A)");
}

}  // namespace
}  // namespace qiv::test
