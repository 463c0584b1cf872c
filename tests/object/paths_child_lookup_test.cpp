// The component's child lookup against the scan of the children through
// IXMLElement: for every scene (a tree changed through the DOM the way a
// client of GetDocument's document would change it), every probe name and
// item number gets the same element and the same status from both, with a
// few siblings (looked at in place) and with many (looked up in the index).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "object/child_scan.h"
#include "object/item_name.h"
#include "paths_tree_outline.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

// The tree under test and the handles that change it. The elements are edited through the DOM
// interfaces and not through the object, so the component's index has to follow changes the object
// took no part in. The parent is the element whose children are probed, and its pointer stays held
// through a whole scene.
struct Scene {
    ComPtr<IQivXml2> object;
    ComPtr<IXMLDocument> document;
    ComPtr<IXMLElement> parent;
    bool asciiOnly = true;  // every tag plain ASCII: the component must answer

    // Makes an element, names it and places it under the parent; index -1 appends and 0 puts it
    // first. The checks are EXPECT, so a refused step is reported and the scene still plays on.
    ComPtr<IXMLElement> Add(const std::u16string& name, LONG index = -1)
    {
        ComPtr<IXMLElement> element;
        EXPECT_EQ(document->createElement(LongVariant(XMLELEMTYPE_ELEMENT), g_emptyVariant, element.Put()), S_OK);
        EXPECT_EQ(element->put_tagName(MakeBstr(name).Get()), S_OK);
        EXPECT_EQ(parent->addChild(element.Get(), index, -1), S_OK);
        return element;
    }
    // Text nodes take a position among the children but have no tag, so they shift the elements
    // without being found themselves.
    void AddText(LONG index = -1)
    {
        ComPtr<IXMLElement> text;
        EXPECT_EQ(document->createElement(LongVariant(XMLELEMTYPE_TEXT), g_emptyVariant, text.Put()), S_OK);
        EXPECT_EQ(parent->addChild(text.Get(), index, -1), S_OK);
    }
    void Remove(IXMLElement* child) { EXPECT_EQ(parent->removeChild(child), S_OK); }
    // Needs no parent, since the name changes on the element itself: an index kept for the
    // parent's children has to learn of it from there.
    static void Rename(IXMLElement* element, const std::u16string& name)
    {
        EXPECT_EQ(element->put_tagName(MakeBstr(name).Get()), S_OK);
    }
};

// The list mixes names the scenes add, other spellings of them, and names that must miss. Fillers
// are called F0 to F9, so F0 and f7 hit among many siblings while F19 misses. VALUE01 and VALUE-1
// sit next to proper item names to show that a name is compared as text and not by its number.
const char* const kProbeNames[] = {"a", "A", "b", "Name", "NAME", "nAmE", "E", "e", "Stra?e", "VALUE0", "value1",
                                   "VALUE2", "VALUE3", "VALUE01", "VALUE-1", "F0", "f7", "F19", "missing", "x", "new",
                                   // Four units and more, compared and hashed four at a time: case apart
                                   // in the first four, across them, past them; and near misses.
                                   "abcdefgh", "ABCDEFGH", "abcdefgH", "abcdefgi", "abcdefghi", "ABCDEFGHI",
                                   "PROPERTY12", "property12", "Property13", "prop_1.-:Z", "PROP_1.-:z"};
// The ends of the 32-bit range are included. The smallest value is written as a subtraction
// because 2147483648 does not fit a 32-bit LONG before the minus sign is applied.
const LONG kProbeItems[] = {-1, 0, 1, 2, 3, 10, 2147483647, -2147483647 - 1};

// Only for failure messages; a null element gets a text of its own, so a miss on one side reads
// differently from a hit.
std::string Describe(IXMLElement* element) { return element ? Address(element) : "<none>"; }

// One probe through both paths: the scan for the name, and the component's
// lookup (of the name or the item number).
void ExpectSameAnswer(Scene& scene, const std::string& probe, const std::string& name,
                      const std::function<bool(ComPtr<IXMLElement>&, HRESULT&)>& lookUp)
{
    ComPtr<IXMLElement> scanned;
    const ChildScan scan = ScanForChildElement(scene.parent.Get(), name, scanned);
    ComPtr<IXMLElement> looked;
    // Starts as a failure so that a lookup which reports an answer but leaves the status alone
    // shows up in the comparison with the scan's status.
    HRESULT status = E_UNEXPECTED;
    const bool answered = lookUp(looked, status);
    // With plain ASCII tags the component has no ground to decline, so a missing answer fails
    // here; otherwise the early return below would let the probe pass without comparing anything.
    if (scene.asciiOnly) {
        EXPECT_TRUE(answered) << probe;
    }
    // Declining is allowed once a tag is not ASCII: the caller then relies on the scan, and there
    // is no second answer to compare.
    if (!answered) return;
    // Compares pointers and not names, because a scene may hold several elements of one name and
    // only the first in document order is right.
    EXPECT_EQ(looked.Get(), scanned.Get())
        << probe << " found " << Describe(looked.Get()) << ", the scan " << Describe(scanned.Get());
    EXPECT_EQ(status, scan.status) << probe;
}

// Every probe through both paths.
void ExpectSameAnswers(Scene& scene, const std::string& step)
{
    IXMLDocument* document = scene.document.Get();
    IXMLElement* parent = scene.parent.Get();
    for (const char* name : kProbeNames) {
        ExpectSameAnswer(scene, step + ": " + name, name, [&](ComPtr<IXMLElement>& found, HRESULT& status) {
            return LookUpChildElement(document, parent, name, found, status);
        });
    }
    // The scan gets the name built from the number while the component gets the number itself, so
    // this also checks that both forms lead to the same child.
    for (LONG number : kProbeItems) {
        ExpectSameAnswer(scene, step + ": item " + std::to_string(number), ItemName(number),
                         [&](ComPtr<IXMLElement>& found, HRESULT& status) {
                             return LookUpItemElement(document, parent, number, found, status);
                         });
    }
}

using Check = std::function<void(const std::string& step)>;

// One named sequence of changes. The play function calls check after a change worth probing, and
// check runs the whole set of probes on the tree as it is then.
struct SceneCase {
    const char* name;
    std::function<void(Scene&, const Check&)> play;
};

const SceneCase kScenes[] = {
    {"duplicates",
     [](Scene& s, const Check& check) {
         auto first = s.Add(u"a");
         auto second = s.Add(u"A");
         s.Add(u"a");
         check("three of one name");
         // With the first a gone, the name passes to the next match in document order, which is
         // the child spelled A.
         s.Remove(first.Get());
         check("the first removed");
         // Index 0 is ahead of the fillers as well, so the child added last becomes the first
         // match; an index that ordered duplicates by time of adding would answer wrongly.
         s.Add(u"a", 0);
         check("one inserted before the rest");
         s.Remove(second.Get());
         check("one from the middle removed");
     }},
    {"case variants",
     [](Scene& s, const Check& check) {
         // The three tags fold to one name, so Name, NAME and nAmE as probes must all yield this
         // first child.
         s.Add(u"nAmE");
         s.Add(u"Name");
         s.Add(u"NAME");
         check("three spellings");
     }},
    {"case variants of longer names",
     [](Scene& s, const Check& check) {
         // Differs from the later abcdefgh only in its fifth letter, the first one past the
         // opening group of four, and being earlier it must win for both spellings.
         s.Add(u"abcdEfgh");
         s.Add(u"ABCDEFGHI");
         s.Add(u"propertY12");
         s.Add(u"Prop_1.-:z");
         s.Add(u"abcdefgh");
         check("differing in case in every position");
     }},
    {"renamed through the DOM",
     [](Scene& s, const Check& check) {
         auto a = s.Add(u"a");
         auto b = s.Add(u"b");
         s.Add(u"a");
         check("before");
         // The name a now belongs to the third child added, and x to the first.
         Scene::Rename(a.Get(), u"x");
         check("the first a renamed");
         // b stands before the remaining a, so its new name makes it the first match although it
         // received the name later.
         Scene::Rename(b.Get(), u"A");
         check("b renamed to an earlier duplicate's name");
         Scene::Rename(a.Get(), u"a");
         check("renamed back");
         Scene::Rename(b.Get(), u"A-much-longer-name-than-fits-inline");
         check("renamed to a long name");
     }},
    {"moved between parents",
     [](Scene& s, const Check& check) {
         auto a = s.Add(u"a");
         s.Add(u"b");
         ComPtr<IXMLElement> root;
         // An ASSERT that fails returns from this lambda only, which is why it returns nothing;
         // the test body goes on after it.
         ASSERT_EQ(s.document->get_root(root.Put()), S_OK);
         // Adding an element that already has a parent takes it out of the old one, so the probes
         // under the old parent must now miss it without any removeChild call.
         ASSERT_EQ(root->addChild(a.Get(), -1, -1), S_OK);
         check("a moved to the root");
         ASSERT_EQ(s.parent->addChild(a.Get(), 0, -1), S_OK);
         check("a moved back to the front");
         // The parent stays the same and only the order changes: a goes from before b to the end.
         ASSERT_EQ(s.parent->addChild(a.Get(), -1, -1), S_OK);
         check("a moved to the end within its parent");
     }},
    {"text and elements mixed",
     [](Scene& s, const Check& check) {
         s.AddText();
         s.Add(u"a");
         s.AddText(0);
         // Without fillers the children now run text, b, text, a, so element positions and child
         // positions differ.
         s.Add(u"b", 1);
         check("texts around");
     }},
    {"items missing or out of order",
     [](Scene& s, const Check& check) {
         // Item 2 comes before item 0, so a child's position says nothing about its number, and
         // VALUE01 must not be taken for item 1.
         s.Add(u"VALUE2");
         auto zero = s.Add(u"VALUE0");
         s.Add(u"value1");
         s.Add(u"VALUE01");
         s.Add(u"VALUE-1");
         s.Add(u"VALUE2147483647");
         check("items 2, 0, 1 and odd names");
         s.Remove(zero.Get());
         check("item 0 removed");
         s.Add(u"VALUE3", 0);
         check("item 3 first");
     }},
    {"non-ASCII tags",
     [](Scene& s, const Check& check) {
         // Set before the first accented tag goes in; the childless and filler checks have already
         // run by then and did demand an answer.
         s.asciiOnly = false;
         s.Add(u"a");
         auto sharp = s.Add(u"Stra\u00DFe");
         s.Add(u"\u00C9");
         s.Add(u"E");
         check("beside ASCII names");
         s.Remove(sharp.Get());
         check("one removed");
     }},
    {"held across a reload",
     [](Scene& s, const Check& check) {
         auto a = s.Add(u"a");
         s.Add(u"b");
         // The new text has a P with an a and a b too. A lookup that answered from the new tree
         // would find the right name but another pointer than the scan of the held parent.
         ASSERT_EQ(Load(s.object.Get(), "<DOCUMENT><P><a/><b/></P></DOCUMENT>"), S_OK);
         check("after the document loaded another tree");
         s.Remove(a.Get());
         s.Add(u"a");
         check("changed after the reload");
     }},
};

class ChildLookupEquivalence : public ::testing::TestWithParam<std::tuple<SceneCase, int>> {};

// Probes the parent while it is childless, again once the fillers are in, and then after the steps
// of the scene. The fillers come first, so appended children stand behind them.
TEST_P(ChildLookupEquivalence, AnswersWhatTheScanAnswers)
{
    const auto& [scene, fillers] = GetParam();
    Scene s;
    s.object = MakeQivXml();
    ASSERT_TRUE(s.object);
    ASSERT_EQ(Load(s.object.Get(), "<DOCUMENT><P/></DOCUMENT>"), S_OK);
    s.document = DocumentOf(s.object.Get());
    ASSERT_TRUE(s.document);
    s.parent = Resolve(s.object.Get(), "P");
    ASSERT_TRUE(s.parent);
    ExpectSameAnswers(s, "childless");
    // Twenty fillers use the ten names F0 to F9 twice, so the filler names are themselves
    // duplicates; with zero fillers the loop adds nothing.
    for (int i = 0; i < fillers; ++i) s.Add(u"F" + std::u16string(1, static_cast<char16_t>('0' + i % 10)));
    ExpectSameAnswers(s, "fillers only");
    scene.play(s, [&](const std::string& step) { ExpectSameAnswers(s, step); });
}

// Combines the scenes with 0 and 20 fillers, so the same changes run against the in-place
// comparison and against the index.
INSTANTIATE_TEST_SUITE_P(Scenes, ChildLookupEquivalence,
                         ::testing::Combine(::testing::ValuesIn(kScenes), ::testing::Values(0, 20)),
                         [](const ::testing::TestParamInfo<ChildLookupEquivalence::ParamType>& param) {
                             std::string name = std::get<0>(param.param).name;
                             for (char& c : name) {
                                 // Test names may hold letters, digits and underscores, so
                                 // "non-ASCII tags" becomes non_ASCII_tags. The cast matters
                                 // because isalnum is undefined for negative values.
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name + (std::get<1>(param.param) ? "_many_siblings" : "_few_siblings");
                         });

// Hundreds of names in one index, many sharing the places they are filed
// at: removing and renaming them in a scattered order must leave every
// other name found where the scan finds it.
TEST(ChildLookupIndex, ManyNamesRemovedAndRenamedInAScatteredOrder)
{
    constexpr int kNames = 300;
    Scene s;
    s.object = MakeQivXml();
    ASSERT_TRUE(s.object);
    ASSERT_EQ(Load(s.object.Get(), "<DOCUMENT><P/></DOCUMENT>"), S_OK);
    s.document = DocumentOf(s.object.Get());
    s.parent = Resolve(s.object.Get(), "P");
    ASSERT_TRUE(s.parent);
    const auto name = [](int i) { return "N" + std::to_string(i); };
    std::vector<ComPtr<IXMLElement>> children;
    for (int i = 0; i < kNames; ++i) children.push_back(s.Add(MakeBstr(name(i)).Get()));
    // A second of some names, so that removing the first hands its place on.
    for (int i = 0; i < kNames; i += 7) s.Add(MakeBstr(name(i)).Get());
    // Probes 600 names a round, both the original and the renamed form of each number. Names that
    // do not exist at that moment are compared too, so an entry left behind by a removal or rename
    // would show.
    const auto checkAll = [&](const std::string& step) {
        for (int i = 0; i < kNames; ++i) {
            for (const std::string& probe : {name(i), "r" + name(i)}) {
                ExpectSameAnswer(s, step + ": " + probe, probe, [&](ComPtr<IXMLElement>& found, HRESULT& status) {
                    return LookUpChildElement(s.document.Get(), s.parent.Get(), probe, found, status);
                });
            }
        }
    };
    checkAll("all added");
    // 1 + 3k visits every residue modulo a prime in a scattered order.
    constexpr int kPrime = 293;
    // Stepping by 37 modulo the prime 293 gives 1, 38, 75 and so on up to 260, then 4, and meets
    // each number from 0 to 292 once. Children 293 to 299 keep their names.
    for (int k = 0, i = 1; k < kPrime; ++k, i = (i + 37) % kPrime) {
        // Multiples of three are removed, those with remainder one are renamed, the rest stay.
        // Number 21 is removed and number 7 renamed, and both have a second copy that must then be
        // found under the old name.
        if (i % 3 == 0) {
            s.Remove(children[static_cast<size_t>(i)].Get());
        } else if (i % 3 == 1) {
            Scene::Rename(children[static_cast<size_t>(i)].Get(), MakeBstr("r" + name(i)).Get());
        }
        // Checks at k = 0, 60, 120, 180 and 240, since a full round scans the children for 600
        // names.
        if (k % 60 == 0) checkAll("step " + std::to_string(k));
    }
    checkAll("after every change");
}

// A component whose index cannot be made answers nothing, and the scan
// decides: the object's lookups still find what is there.
TEST(ChildLookupFallback, IndexThatCannotBeMadeLeavesTheLookupToTheScan)
{
    QIV_REQUIRE_TEST_INSTRUMENTATION();
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    std::string xml = "<DOCUMENT><P>";
    for (int i = 0; i < 40; ++i)
        xml += "<I" + std::to_string(i) + ">" + std::to_string(i) + "</I" + std::to_string(i) + ">";
    xml += "</P></DOCUMENT>";
    ASSERT_EQ(Load(object.Get(), xml), S_OK);
    ComPtr<IXMLDocument> document = DocumentOf(object.Get());
    ComPtr<IXMLElement> parent = Resolve(object.Get(), "P");
    ASSERT_TRUE(parent);

    // Armed directly before the lookup, after the document is loaded and the parent resolved, so
    // that the fault falls on the lookup's own allocation.
    StandinArmFault(STANDIN_FAULT_ALLOCATION, 1, FALSE);
    ComPtr<IXMLElement> found;
    HRESULT status = S_OK;
    EXPECT_FALSE(LookUpChildElement(document.Get(), parent.Get(), "I39", found, status));
    // Shows that the lookup declined because of the injected failure and not for some other
    // reason.
    EXPECT_EQ(StandinFaultsInjected(STANDIN_FAULT_ALLOCATION), 1);
    StandinDisarmAllFaults();

    LONG value = 0;
    // Goes through the object, which must still reach I39 by another spelling and read its text as
    // 39.
    EXPECT_EQ(object->GetLong(MakeBstr(std::string("P.i39")).Get(), &value), S_OK);
    EXPECT_EQ(value, 39);
    // The earlier failure must not stick: with faults disarmed the same lookup answers.
    EXPECT_TRUE(LookUpChildElement(document.Get(), parent.Get(), "I39", found, status));
    EXPECT_EQ(Address(found.Get()), Address(Resolve(object.Get(), "P.I39").Get()));
}

// Another component's documents, like the platform's, offer no lookup.
TEST(ChildLookupFallback, DocumentWithoutTheLookupIsScanned)
{
    // A null document stands in for one without the lookup. Both functions must return false,
    // which sends the caller to the scan, and not report a miss.
    ComPtr<IXMLElement> found;
    HRESULT status = S_OK;
    EXPECT_FALSE(LookUpChildElement(static_cast<IXMLDocument*>(nullptr), nullptr, "a", found, status));
    EXPECT_FALSE(LookUpItemElement(static_cast<IXMLDocument*>(nullptr), nullptr, 1, found, status));
}

}  // namespace
}  // namespace qiv::test
