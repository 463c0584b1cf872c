// Element values through our document component's one-call access
// (IQivElementValue) against the IXMLElement requests that it stands for:
// two documents loaded alike, one store over each, one of them with the
// component's capabilities and one without. For every shape of element
// that a value meets, each read, write, new element and bulk run must
// answer the same status and value and leave the same document, whichever
// way it went. The plain stage runs this under each code page.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "arrays_fixture.h"
#include "object/property_store.h"
#include "support/live_objects.h"

namespace qiv::test {
namespace {

// Each store below gets this as its template. Its root, DOCUMENT, is also the root of the test
// documents.
constexpr char kTemplateXml[] = "<?xml version = \"1.0\"?><DOCUMENT></DOCUMENT>";
// At 99 characters this is well past the sixty-four it speaks of. The shape "a long text" already
// holds the same words, so writing it there replaces a value with its equal.
constexpr char kLongText[] =
    "a text longer than a string's own room, and longer than sixty-four characters, which go another way";

// The same document twice, and a store over each: one that may use the
// component's capabilities, one that goes through IXMLElement alone.
class TwoPaths {
public:
    // Both documents are made from the same class, so the capabilities handed to a store are what
    // sets the two ways apart. The checks are EXPECT because an ASSERT returns from its function,
    // which a constructor does not allow.
    TwoPaths()
    {
        m_object = MakeQivXml();
        EXPECT_TRUE(m_object);
        for (auto* document : {&m_fast, &m_plain}) {
            EXPECT_EQ(CoCreateInstance(CLSID_XMLDocument, nullptr, CLSCTX_ALL, IID_IXMLDocument, document->PutVoid()),
                      S_OK);
        }
        m_capabilities = DocumentCapabilities::Of(m_fast.Get());
        // If no element values were offered, both stores would take the same way and the
        // comparisons would pass without testing anything.
        EXPECT_TRUE(m_capabilities.elementValue) << "our component offers element values";
    }

    // Each call builds a new store from pointers and references to members of this object, so a
    // store must not be kept longer than the TwoPaths it came from.
    PropertyStore Fast()
    {
        return PropertyStore(*m_object.Get(), m_fast.Get(), m_marker.Get(), m_template, &m_capabilities);
    }
    // Passes a capabilities struct that nothing fills in, not a null pointer.
    PropertyStore Plain() { return PropertyStore(*m_object.Get(), m_plain.Get(), m_marker.Get(), m_template, &m_none); }
    // The second document with the capabilities given.
    PropertyStore PlainWith(const DocumentCapabilities* capabilities)
    {
        return PropertyStore(*m_object.Get(), m_plain.Get(), m_marker.Get(), m_template, capabilities);
    }

    // Both documents, and the object whose GetCount a bulk run asks.
    void Load(const std::string& xml)
    {
        // An ASSERT that fails here ends Load but not the calling test, which goes on with
        // whatever was loaded by then.
        const Bstr text = MakeBstr(xml);
        ASSERT_EQ(Fast().LoadXml(text.Get()), S_OK) << xml;
        ASSERT_EQ(Plain().LoadXml(text.Get()), S_OK) << xml;
        // The object gets the text as loaded. Changes that a test makes through the DOM afterwards
        // go to the two documents alone.
        ASSERT_EQ(m_object->LoadXml(text.Get()), S_OK) << xml;
    }

    // The element at path in each document.
    ComPtr<IXMLElement> FastElement(const std::string& path) { return ElementOf(Fast(), path); }
    ComPtr<IXMLElement> PlainElement(const std::string& path) { return ElementOf(Plain(), path); }

    // Both documents as text: they must not differ.
    void ExpectSameDocuments(const std::string& where) { EXPECT_EQ(Text(Fast()), Text(Plain())) << where; }

    IXMLDocument* FastDocument() { return m_fast.Get(); }
    IXMLDocument* PlainDocument() { return m_plain.Get(); }

private:
    // A path that does not resolve is recorded as a failure but does not stop the test, so a
    // caller that goes on to use the element has to check it, as Prepare does.
    static ComPtr<IXMLElement> ElementOf(PropertyStore store, const std::string& path)
    {
        ComPtr<IXMLElement> element;
        EXPECT_EQ(store.ResolvePath(path, element.Put(), false), S_OK) << path;
        return element;
    }
    static std::string Text(PropertyStore store)
    {
        Bstr xml;
        EXPECT_EQ(store.GetXml(xml.Put()), S_OK);
        return ToWorkingString(xml.Get());
    }

    ComPtr<IQivXml2> m_object;
    ComPtr<IXMLDocument> m_fast;
    ComPtr<IXMLDocument> m_plain;
    // Declared after the documents, so that it is destroyed, and its interfaces released, before
    // them.
    DocumentCapabilities m_capabilities;
    DocumentCapabilities m_none;
    Bstr m_marker = MakeBstr(std::string("ENCODED"));
    const std::string m_template = kTemplateXml;
};

// A case's description as a test name.
std::string TestName(const char* description)
{
    // gtest accepts letters, digits and underscores in a test name and wants each name unique in
    // its suite. "a number" becomes "a_number"; two descriptions that differ in punctuation alone
    // would collide.
    std::string name;
    // The cast matters because isalnum is undefined for a negative char, which a byte beyond ASCII
    // can be.
    for (const char* c = description; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// A shape of the element V: loaded, then changed through the DOM.
struct Shape {
    const char* name;
    const char* xml;
    // Null where the loaded text is already the shape wanted. Otherwise it runs once for each
    // document and must do the same to both, or the check at the end of Prepare fails.
    std::function<void(IXMLDocument*, IXMLElement*)> change;
};

// Markup cannot express an empty text node, since <V></V> parses to an element without children,
// so the node is made through the DOM. The index -1 appends it: after the text "a" it gives V two
// text children, "a" and "".
void AddEmptyText(IXMLDocument* document, IXMLElement* element)
{
    ComPtr<IXMLElement> text;
    ASSERT_EQ(document->createElement(LongVariant(XMLELEMTYPE_TEXT), g_emptyVariant, text.Put()), S_OK);
    ASSERT_EQ(element->addChild(text.Get(), -1, -1), S_OK);
}

// Characters beyond ASCII are written as character references, which keeps the source text plain
// ASCII and the loaded document the same under each code page.
const Shape kShapes[] = {
    {"no children", "<DOCUMENT><V/></DOCUMENT>", nullptr},
    {"a number", "<DOCUMENT><V>12.5</V></DOCUMENT>", nullptr},
    {"blanks around", "<DOCUMENT><V>  7 </V></DOCUMENT>", nullptr},
    {"a long text",
     "<DOCUMENT><V>a text longer than a string's own room, and longer than sixty-four characters, "
     "which go another way</V></DOCUMENT>",
     nullptr},
    {"markup characters", "<DOCUMENT><V>1 &lt; 2 &amp; 3</V></DOCUMENT>", nullptr},
    {"held in CDATA", "<DOCUMENT><V><![CDATA[1 < 2 & 3]]></V></DOCUMENT>", nullptr},
    {"beyond ASCII, in the Western code page", "<DOCUMENT><V>Stra&#xDF;e</V></DOCUMENT>", nullptr},
    {"beyond every single-byte code page", "<DOCUMENT><V>&#x4E2D;</V></DOCUMENT>", nullptr},
    {"an empty text node", "<DOCUMENT><V/></DOCUMENT>", AddEmptyText},
    {"texts around a comment", "<DOCUMENT><V>a<!--c-->b</V></DOCUMENT>", nullptr},
    {"two texts", "<DOCUMENT><V>a</V></DOCUMENT>", AddEmptyText},
    {"an element child", "<DOCUMENT><V><W>1</W></V></DOCUMENT>", nullptr},
    {"two element children", "<DOCUMENT><V><W>1</W><W>2</W></V></DOCUMENT>", nullptr},
    {"a lone comment", "<DOCUMENT><V><!-- set me --></V></DOCUMENT>", nullptr},
    {"a lone processing instruction", "<DOCUMENT><V><?note set me?></V></DOCUMENT>", nullptr},
};

class ValuesThroughComponent : public ::testing::TestWithParam<Shape> {
protected:
    // Both documents loaded with the shape, and V of each.
    void Prepare()
    {
        const Shape& shape = GetParam();
        m_paths.Load(shape.xml);
        m_fast = m_paths.FastElement("V");
        m_plain = m_paths.PlainElement("V");
        // The change below dereferences both elements, so a V that was not found has to end the
        // preparation here.
        ASSERT_TRUE(m_fast && m_plain);
        if (shape.change) {
            shape.change(m_paths.FastDocument(), m_fast.Get());
            shape.change(m_paths.PlainDocument(), m_plain.Get());
        }
        // Shows that both sides start alike, so that a difference found later comes from the call
        // under test and not from the setup.
        m_paths.ExpectSameDocuments("prepared");
    }

    // Declared before the elements, so that they are released while their documents still exist.
    TwoPaths m_paths;
    ComPtr<IXMLElement> m_fast;
    ComPtr<IXMLElement> m_plain;
};

// The two ways are compared with each other, not with an expected value, so a mistake that both
// make alike passes here.
TEST_P(ValuesThroughComponent, ReadsTheSameTextAndStatus)
{
    Prepare();
    // Filled beforehand so that a way that leaves its output alone, on an empty value or a
    // failure, differs from one that clears it.
    std::string fastText = "left over";
    std::string plainText = "left over";
    EXPECT_EQ(m_paths.Fast().ReadElementText(m_fast.Get(), fastText),
              m_paths.Plain().ReadElementText(m_plain.Get(), plainText));
    EXPECT_EQ(fastText, plainText);
    m_paths.ExpectSameDocuments("after the read");
}

TEST_P(ValuesThroughComponent, WritesTheSameDocumentAndStatus)
{
    // The octal escape ends after three digits, so the e after \337 stays a letter; a hexadecimal
    // escape would take it in as a digit. That byte means a different character from one code page
    // to another, and \x01 is a character that XML 1.0 does not allow.
    const std::string texts[] = {"7", "", "1 < 2 & 3", kLongText, "Stra\337e", "bad\x01", "a\r\nb", "a\tb"};
    for (const std::string& text : texts) {
        // Prepared again for each text, because the write before it has replaced the shape;
        // without this, the later texts would meet a plain text in V and not the comment, CDATA or
        // child elements.
        Prepare();
        EXPECT_EQ(m_paths.Fast().WriteElementText(m_fast.Get(), text),
                  m_paths.Plain().WriteElementText(m_plain.Get(), text))
            << text;
        m_paths.ExpectSameDocuments("after writing " + text);
    }
}

TEST_P(ValuesThroughComponent, MakesTheSameNewElementAndStatus)
{
    // "V" is the parent's own name, and "w" differs by case alone from the child W that two shapes
    // have, so both ways must agree on whether that child counts as found. "1bad" and "a b" are
    // not valid XML names.
    const std::string names[] = {"New",
                                 "V",
                                 "w",
                                 "1bad",
                                 "a b",
                                 "Stra\337e",
                                 "a-name-longer-than-sixty-four-"
                                 "characters-which-goes-another-way"};
    for (const std::string& name : names) {
        Prepare();
        ComPtr<IXMLElement> fastMade;
        ComPtr<IXMLElement> plainMade;
        EXPECT_EQ(m_paths.Fast().FindChildElement(m_fast.Get(), name, fastMade.Put(), true),
                  m_paths.Plain().FindChildElement(m_plain.Get(), name, plainMade.Put(), true))
            << name;
        // The pointers belong to different documents and can never be equal, so only their being
        // null is compared; the document texts below show what was made.
        EXPECT_EQ(fastMade.Get() != nullptr, plainMade.Get() != nullptr) << name;
        m_paths.ExpectSameDocuments("after making " + name);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ValuesThroughComponent, ::testing::ValuesIn(kShapes),
                         [](const auto& param) { return TestName(param.param.name); });

// Arrays whose items the component finds in one scan of the children;
// where insertedTag is given, an element of that name goes in second
// through the DOM (a name beyond ASCII, whatever the code page).
struct ArrayShape {
    const char* name;
    const char* xml;
    // Defaults to null so that most rows can leave it out. It is UTF-16 because a narrow string
    // would depend on the code page.
    const char16_t* insertedTag = nullptr;
};

// In the second row items 1 and 2 are missing, item 0 comes twice in different case, VALUE01 and
// VALUE-1 merely resemble item names, and VALUE2147483647 has the largest LONG as its number.
// COUNT need not match the children: one row says 100000 and has two items, another says 3 and has
// none.
const ArrayShape kArrays[] = {
    {"in order",
     "<DOCUMENT><L COUNT=\"4\"><VALUE0>1</VALUE0><VALUE1>2.5</VALUE1><VALUE2>-3</VALUE2>"
     "<VALUE3>4e2</VALUE3></L></DOCUMENT>"},
    {"out of order, missing, twice and odd names",
     "<DOCUMENT><L COUNT=\"6\"><VALUE3>3</VALUE3><value0>0</value0><VALUE01>x</VALUE01><Value0>twice</Value0>"
     "<VALUE-1>m</VALUE-1><!--c--><VALUE4><a/></VALUE4>text<VALUE5/><VALUE2147483647>9</VALUE2147483647>"
     "</L></DOCUMENT>"},
    {"a tag beyond ASCII among the items",
     "<DOCUMENT><L COUNT=\"3\"><VALUE0>1</VALUE0><VALUE1>2</VALUE1><VALUE2>3</VALUE2></L></DOCUMENT>", u"\u00C9"},
    {"a count far beyond the items",
     "<DOCUMENT><L COUNT=\"100000\"><VALUE0>1</VALUE0><VALUE7>7</VALUE7></L></DOCUMENT>"},
    {"no items", "<DOCUMENT><L COUNT=\"3\"/></DOCUMENT>"},
    {"items with several children",
     "<DOCUMENT><L COUNT=\"2\"><VALUE0>1<!--c-->2</VALUE0><VALUE1><?p?></VALUE1></L>"
     "</DOCUMENT>"},
};

// Called once per document, since an element is made by the document it goes into. Index 1 puts it
// second, between VALUE0 and VALUE1 in the row that uses it.
void InsertElement(IXMLDocument* document, IXMLElement* parent, const char16_t* tag)
{
    ComPtr<IXMLElement> element;
    ASSERT_EQ(document->createElement(LongVariant(XMLELEMTYPE_ELEMENT), g_emptyVariant, element.Put()), S_OK);
    ASSERT_EQ(element->put_tagName(MakeBstr(std::u16string(tag)).Get()), S_OK);
    ASSERT_EQ(parent->addChild(element.Get(), 1, -1), S_OK);
}

// A getter's answer as text, whatever its kind.
std::string ArrayText(const VARIANT& values)
{
    // An output that was never given an array reads "<empty>", while an array without elements
    // reads as an empty string, so the two cannot be taken for each other.
    if (values.vt == VT_EMPTY) return "<empty>";
    Variant element;
    std::string text;
    LONG lower = 0;
    // With upper below lower the loop does not run if the bounds cannot be read. An array without
    // elements has such bounds too.
    LONG upper = -1;
    SafeArrayGetLBound(values.parray, 1, &lower);
    SafeArrayGetUBound(values.parray, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        Variant item;
        // Takes the array flag off the type: VT_ARRAY | VT_R8 becomes VT_R8, the type of a single
        // element.
        item->vt = values.vt & VT_TYPEMASK;
        // The value members of a VARIANT share one address, so the address of lVal serves for a
        // short, a double or a BSTR as well.
        EXPECT_EQ(SafeArrayGetElement(values.parray, &i, &item->lVal), S_OK);
        EXPECT_EQ(VariantChangeType(item.Get(), item.Get(), 0, VT_BSTR), S_OK);
        // The bar after each element keeps different splits apart: 1 and 23 give "1|23|", while 12
        // and 3 give "12|3|".
        text += ToWorkingString(item->bstrVal) + "|";
    }
    return text;
}

class BulkThroughComponent : public ::testing::TestWithParam<ArrayShape> {};

TEST_P(BulkThroughComponent, ReadsAndWritesRunsAlike)
{
    struct Run {
        LONG first;
        LONG count;
    };
    // Covers an empty run, runs inside the arrays, and runs that pass the end: {0, 6} asks a COUNT
    // of 3 for items 3 to 5 as well, and {5, 1} begins beyond it.
    const Run runs[] = {{0, 0}, {0, 1}, {0, 3}, {1, 2}, {0, 6}, {2, 4}, {5, 1}};
    const ArrayKind kinds[] = {ArrayKind::String, ArrayKind::Long, ArrayKind::Double};
    const Bstr path = MakeBstr(std::string("L"));
    TwoPaths paths;
    for (const Run& run : runs) {
        const std::string where =
            std::string(GetParam().name) + ", items " + std::to_string(run.first) + " on, " + std::to_string(run.count);
        // Loaded again for each run, because the write at the end of the round before has changed
        // the items.
        paths.Load(GetParam().xml);
        if (GetParam().insertedTag) {
            InsertElement(paths.FastDocument(), paths.FastElement("L").Get(), GetParam().insertedTag);
            InsertElement(paths.PlainDocument(), paths.PlainElement("L").Get(), GetParam().insertedTag);
        }
        std::vector<std::string> fastList;
        std::vector<std::string> plainList;
        EXPECT_EQ(paths.Fast().ReadValueRange(path.Get(), run.first, run.count, fastList),
                  paths.Plain().ReadValueRange(path.Get(), run.first, run.count, plainList))
            << where;
        EXPECT_EQ(fastList, plainList) << where;
        for (ArrayKind kind : kinds) {
            Variant fastValues;
            Variant plainValues;
            EXPECT_EQ(paths.Fast().GetArray(kind, path.Get(), run.first, run.count, fastValues.Get()),
                      paths.Plain().GetArray(kind, path.Get(), run.first, run.count, plainValues.Get()))
                << where;
            EXPECT_EQ(ArrayText(*fastValues), ArrayText(*plainValues)) << where;
        }
        // One text for each item of the run, so the run of no items passes an empty list. The
        // write comes last so that the reads above see the items as loaded.
        const std::vector<std::string> list(static_cast<size_t>(run.count), "8");
        EXPECT_EQ(paths.Fast().WriteValueRange(path.Get(), run.first, run.count, list),
                  paths.Plain().WriteValueRange(path.Get(), run.first, run.count, list))
            << where;
        // Compares the documents after the reads and the write together, so a trace left by a read
        // on one side can show here too.
        paths.ExpectSameDocuments(where);
    }
}

INSTANTIATE_TEST_SUITE_P(Arrays, BulkThroughComponent, ::testing::ValuesIn(kArrays),
                         [](const auto& param) { return TestName(param.param.name); });

// An array L whose items VALUE0.. hold the texts, in order.
std::string ArrayOf(const std::vector<std::string>& texts)
{
    std::string xml = "<DOCUMENT><L COUNT=\"" + std::to_string(texts.size()) + "\">";
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string name = "VALUE" + std::to_string(i);
        xml += "<" + name + ">" + texts[i] + "</" + name + ">";
    }
    return xml + "</L></DOCUMENT>";
}

// String is left out because its items need no conversion to a number.
const ArrayKind kNumberKinds[] = {ArrayKind::Short, ArrayKind::Long, ArrayKind::Float, ArrayKind::Double};

// Item texts that a numeric get converts, or refuses, each kind its own way:
// the component's own conversion must give what the automation string's does.
struct NumberTexts {
    const char* name;
    std::vector<std::string> texts;
};

// Among the halves, 2.5 and -3.5 together tell the ways of rounding apart: to even gives 2 and -4,
// away from zero 3 and -4, cutting off 2 and -3. 40000 is past a short but fits a long, and
// 2147483648 is one past the largest long.
const NumberTexts kNumberTexts[] = {
    {"plain numbers", {"1", "-2", "3.5", "0"}},
    {"signs, exponents and blanks", {"+5", " 7 ", "\t-1e2\n", "2.5E-3", ".5", "5.", "-0"}},
    {"halves and the integer limits", {"2.5", "-3.5", "32767", "-32768", "2147483647", "-2147483648"}},
    {"past the short range", {"1", "40000"}},
    {"past the long range", {"1", "2147483648"}},
    {"past every range", {"1e400", "2"}},
    {"below the smallest double", {"1e-400"}},
    {"many digits", {"123456789012345678901234567890", "0.000000000000000000000000000001"}},
    {"infinities and NaN", {"1", "inf", "-1.#INF", "nan"}},
    {"not numbers", {"1", "x", "2"}},
    {"half a number", {"1e", "0x10", "1,5", "- 1"}},
    {"an empty text", {"1", "", "3"}},
    {"beyond ASCII", {"1", "&#x4E2D;", "&#xFF11;", "Stra&#xDF;e"}},
};

class NumbersThroughComponent : public ::testing::TestWithParam<NumberTexts> {};

TEST_P(NumbersThroughComponent, ConvertAsTheAutomationStringDoes)
{
    const std::vector<std::string>& texts = GetParam().texts;
    const Bstr path = MakeBstr(std::string("L"));
    const LONG count = static_cast<LONG>(texts.size());
    TwoPaths paths;
    paths.Load(ArrayOf(texts));
    for (ArrayKind kind : kNumberKinds) {
        // Takes each tail of the list, so that a text that is refused is met at different places
        // in a run. For "1", "x", "2" the runs are all three, then "x" and "2", then "2" alone,
        // which has nothing to refuse.
        for (LONG first = 0; first < count; ++first) {
            const std::string where = std::string(GetParam().name) + ", kind " +
                                      std::to_string(static_cast<int>(kind)) + ", items " + std::to_string(first) +
                                      " on";
            Variant fastValues;
            Variant plainValues;
            EXPECT_EQ(paths.Fast().GetArray(kind, path.Get(), first, count - first, fastValues.Get()),
                      paths.Plain().GetArray(kind, path.Get(), first, count - first, plainValues.Get()))
                << where;
            EXPECT_EQ(ArrayText(*fastValues), ArrayText(*plainValues)) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, NumbersThroughComponent, ::testing::ValuesIn(kNumberTexts),
                         [](const auto& param) { return TestName(param.param.name); });

// The component's whole read of a run of numbers: given where every item is
// there and converts, declined before anything else.
TEST(ItemNumbersThroughComponent, ReadWholeRunsAndDeclineTheRest)
{
    struct Case {
        const char* xml;
        LONG first;
        UINT count;
        bool read;
    };
    // The first row gives -1, 2.5 and 40 in order of number, not of position. In the second the
    // first VALUE1 counts and the later 9 is ignored. The rest are declined for a missing item, a
    // text that is no number, inf, a comment beside the text, an empty element and an array
    // without items.
    const Case cases[] = {
        {"<DOCUMENT><L><VALUE1>2.5</VALUE1><x/><value0>-1</value0><VALUE2>4e1</VALUE2></L></DOCUMENT>", 0, 3, true},
        {"<DOCUMENT><L><VALUE1>2.5</VALUE1><value0>-1</value0><VALUE1>9</VALUE1></L></DOCUMENT>", 1, 1, true},
        {"<DOCUMENT><L><VALUE0>1</VALUE0><VALUE2>3</VALUE2></L></DOCUMENT>", 0, 3, false},
        {"<DOCUMENT><L><VALUE0>1</VALUE0><VALUE1>x</VALUE1></L></DOCUMENT>", 0, 2, false},
        {"<DOCUMENT><L><VALUE0>1</VALUE0><VALUE1>inf</VALUE1></L></DOCUMENT>", 0, 2, false},
        {"<DOCUMENT><L><VALUE0>1</VALUE0><VALUE1>2<!--c--></VALUE1></L></DOCUMENT>", 0, 2, false},
        {"<DOCUMENT><L><VALUE0>1</VALUE0><VALUE1/></L></DOCUMENT>", 0, 2, false},
        {"<DOCUMENT><L/></DOCUMENT>", 0, 1, false},
    };
    for (const Case& c : cases) {
        TwoPaths paths;
        paths.Load(c.xml);
        ComPtr<IQivElementValue> values = DocumentCapabilities::Of(paths.FastDocument()).elementValue;
        ASSERT_TRUE(values);
        const ComPtr<IXMLElement> array = paths.FastElement("L");
        // Filled with -7, which no row expects, so a slot that the read leaves unwritten shows up
        // in the comparison.
        std::vector<DOUBLE> numbers(c.count, -7);
        HRESULT answer = E_UNEXPECTED;
        // Two results come back: the returned status tells whether the component took on the
        // request, and answer holds the outcome of the read itself. Asking the interface directly,
        // without a store, is what makes a decline visible.
        const HRESULT status = values->ReadItemNumbers(array.Get(), c.first, c.count, VT_R8, numbers.data(), &answer);
        if (!c.read) {
            EXPECT_EQ(status, E_NOTIMPL) << c.xml;
            continue;
        }
        EXPECT_EQ(status, S_OK) << c.xml;
        EXPECT_EQ(answer, S_OK) << c.xml;
        // Picks the expected numbers by the run's start, which works while one readable row starts
        // at 0 and the other at 1. Another readable row needs its own numbers here.
        const std::vector<DOUBLE> expected = c.first == 0 ? std::vector<DOUBLE>{-1, 2.5, 40} : std::vector<DOUBLE>{2.5};
        EXPECT_EQ(numbers, expected) << c.xml;
    }
    TwoPaths paths;
    paths.Load("<DOCUMENT><L><VALUE0>1</VALUE0></L></DOCUMENT>");
    ComPtr<IQivElementValue> values = DocumentCapabilities::Of(paths.FastDocument()).elementValue;
    const ComPtr<IXMLElement> array = paths.FastElement("L");
    // A buffer of the right type for VT_BOOL, so that the type is the one thing to decline.
    VARIANT_BOOL flag = 0;
    HRESULT answer = S_OK;
    EXPECT_EQ(values->ReadItemNumbers(array.Get(), 0, 1, VT_BOOL, &flag, &answer), E_NOTIMPL) << "not an array type";
    EXPECT_EQ(values->ReadItemNumbers(array.Get(), 0, 1, VT_R8, nullptr, &answer), E_POINTER);
}

// Our component's element values without its whole read of a run of
// numbers, so that a numeric get goes item by item, as it did before.
class WithoutItemNumbers final : public IQivElementValue {
public:
    // Takes over the caller's reference, so the inner interface lives at least as long as this
    // wrapper.
    explicit WithoutItemNumbers(ComPtr<IQivElementValue> inner) : m_inner(std::move(inner)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        return InterfaceTable<IQivElementValue>::Query(this, riid, object);
    }
    // Lives on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE ReadSingleText(IXMLElement* element, char* buffer, UINT capacity, UINT* length,
                                             HRESULT* answer) override
    {
        return m_inner->ReadSingleText(element, buffer, capacity, length, answer);
    }
    HRESULT STDMETHODCALLTYPE WriteSingleText(IXMLElement* element, const char* text, UINT length,
                                              HRESULT* answer) override
    {
        return m_inner->WriteSingleText(element, text, length, answer);
    }
    HRESULT STDMETHODCALLTYPE FindItemRun(IXMLElement* array, LONG first, UINT count, IXMLElement** items,
                                          HRESULT* answer) override
    {
        return m_inner->FindItemRun(array, first, count, items, answer);
    }
    HRESULT STDMETHODCALLTYPE AppendNamedElement(IXMLElement* parent, const char* name, UINT length,
                                                 IXMLElement** element, HRESULT* answer) override
    {
        return m_inner->AppendNamedElement(parent, name, length, element, answer);
    }
    // Gives the same status with which the component declines a run, and leaves the buffer and the
    // answer untouched.
    HRESULT STDMETHODCALLTYPE ReadItemNumbers(IXMLElement*, LONG, UINT, VARTYPE, void*, HRESULT*) override
    {
        return E_NOTIMPL;
    }

private:
    ComPtr<IQivElementValue> m_inner;
};

// With an allocation failing at each of its requests in turn, a numeric
// get that the component reads whole answers what the get item by item
// answers, failure for failure.
TEST(NumbersThroughComponentUnderFailingAllocations, AnswerAsItemByItem)
{
    const Bstr path = MakeBstr(std::string("L"));
    struct Run {
        std::string xml;
        LONG first;
        LONG count;
    };
    // Items after the run's; and out of order among other children, the
    // last of the run found last.
    const Run runs[] = {
        {ArrayOf({"1.5", "-2", "3e1", "40000"}), 0, 3},
        {"<DOCUMENT><L COUNT=\"4\"><VALUE3>7</VALUE3><x>y</x><VALUE1>-2</VALUE1><!--c--><VALUE0>x</VALUE0>"
         "<VALUE2> 5 </VALUE2></L></DOCUMENT>",
         1, 3},
    };
    for (const Run& run : runs) {
        for (ArrayKind kind : {ArrayKind::Long, ArrayKind::Double}) {
            bool ranClean = false;
            // n is the allocation request that fails. It rises until a round in which no fault
            // fired on either way, which means that n has passed the last request; 1000 is a bound
            // against never getting there.
            for (LONG n = 1; n <= 1000 && !ranClean; ++n) {
                for (BOOL persistent : {FALSE, TRUE}) {
                    // Made afresh for each fault, so that nothing left by a call that failed
                    // halfway reaches the next one.
                    TwoPaths paths;
                    paths.Load(run.xml);
                    const DocumentCapabilities own = DocumentCapabilities::Of(paths.PlainDocument());
                    // Declared before the capabilities that point to it, so they are destroyed
                    // first; the wrapper's Release does nothing to keep it alive.
                    WithoutItemNumbers itemByItem(own.elementValue);
                    DocumentCapabilities today;
                    // Child lookup is passed on unchanged, which leaves the whole read of numbers
                    // as the difference between the two ways.
                    today.childLookup = own.childLookup;
                    today.elementValue = ComPtr<IQivElementValue>(&itemByItem);
                    HRESULT statuses[2] = {E_UNEXPECTED, E_UNEXPECTED};
                    std::string texts[2];
                    LONG fired[2] = {0, 0};
                    for (int way = 0; way < 2; ++way) {
                        Variant values;
                        // Armed after the documents are loaded, so that their allocations do not
                        // count towards n.
                        StandinArmFault(STANDIN_FAULT_ALLOCATION, n, persistent);
                        PropertyStore store = way == 0 ? paths.Fast() : paths.PlainWith(&today);
                        statuses[way] = CallNoThrow(
                            [&] { return store.GetArray(kind, path.Get(), run.first, run.count, values.Get()); });
                        fired[way] = StandinFaultsInjected(STANDIN_FAULT_ALLOCATION);
                        StandinDisarmAllFaults();
                        // Building the text allocates as well, so it has to wait until the faults
                        // are disarmed.
                        texts[way] = ArrayText(*values);
                    }
                    const std::string where =
                        run.xml + ", allocation " + std::to_string(n) + (persistent ? ", persistent" : "");
                    EXPECT_EQ(statuses[0], statuses[1]) << where;
                    EXPECT_EQ(texts[0], texts[1]) << where;
                    // As this must hold for each n, both ways have to reach the same last request:
                    // an allocation added to one of them alone makes this fail at the n where the
                    // other has none left.
                    EXPECT_EQ(fired[0] > 0, fired[1] > 0) << where;
                    ranClean = ranClean || (fired[0] == 0 && fired[1] == 0);
                }
            }
            // Fails if the bound ended the loop, in which case some allocations were never made to
            // fail.
            EXPECT_TRUE(ranClean);
        }
    }
}

}  // namespace
}  // namespace qiv::test
