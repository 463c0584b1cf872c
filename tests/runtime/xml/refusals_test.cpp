// What the component refuses because it could not save it and load it back.
#include <gtest/gtest.h>

#include "support/code_page.h"
#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

// Each name is tried in two places on the same element, as its tag name and as the name of an
// attribute, and both calls must give the same status. A refused tag name must leave the old one
// standing. Accepted elements go into the document, which is then saved and loaded again.
TEST(XmlRefusals, TagNamesMustBeXmlNamesInTheAnsiCodePage)
{
    // A name cannot hold a character reference, so a letter the code page lacks has no way into
    // the saved text. Only with a UTF-8 code page do such names pass.
    const HRESULT beyond = IsUtf8CodePage() ? S_OK : E_INVALIDARG;
    struct Case {
        std::u16string name;
        HRESULT status;
    };
    // The euro and multiplication signs exist in Windows-1252 but are no XML name characters, so
    // they are refused under either code page, even after a letter that UTF-8 would allow.
    const Case cases[] = {
        {u"DOCUMENT", S_OK},
        {u"A.B", S_OK},
        {u"_x-1.y", S_OK},
        {u"a:b", S_OK},
        {u"VALUE10", S_OK},
        {u"caf\u00E9", S_OK},
        {u"\u00C9t\u00E9", S_OK},
        {u"\u0152uvre", S_OK},
        {u"Z]Y", E_INVALIDARG},
        {u" A", E_INVALIDARG},
        {u"A ", E_INVALIDARG},
        {u"1st", E_INVALIDARG},
        {u"", E_INVALIDARG},
        {u"-a", E_INVALIDARG},
        {u"a<b", E_INVALIDARG},
        {u"a&b", E_INVALIDARG},
        {u"a\u20AC", E_INVALIDARG},
        {u"a\u00D7", E_INVALIDARG},
        // Letters beyond Windows-1252: a name there, one that cannot be
        // saved in it.
        {u"\u0100", beyond},
        {u"\u540D\u524D", beyond},
        {u"\u0100\u00D7", E_INVALIDARG},
    };
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT/>");
    long accepted = 0;
    for (const Case& c : cases) {
        // A new element for each name, so that "before" is what a refusal must leave and an
        // accepted element can be added as a child of its own.
        ComPtr<IXMLElement> element = NewElement(document.Get(), u"before");
        Bstr name = MakeBstr(c.name);
        EXPECT_EQ(element->put_tagName(name.Get()), c.status) << Narrow(c.name);
        EXPECT_EQ(TagName(element.Get()), SUCCEEDED(c.status) ? c.name : u"before") << Narrow(c.name);
        Variant value = Variant::FromBstr(MakeBstr(u"v").Detach());
        EXPECT_EQ(element->setAttribute(name.Get(), *value), c.status) << Narrow(c.name);
        // Refused names stay out of the tree, so the saved text holds accepted ones only.
        if (FAILED(c.status)) continue;
        ASSERT_EQ(Root(document.Get())->addChild(element.Get(), -1, -1), S_OK);
        ++accepted;
    }
    // Every accepted name reads back.
    ComPtr<IXMLDocument> again = DocumentFrom(SaveText(document.Get()));
    // Eight children under a Windows-1252 code page, ten when it is UTF-8.
    EXPECT_EQ(ChildCount(Root(again.Get()).Get()), accepted);
}

// Every ASCII character first in a name and after its first: a tag name is
// taken exactly where the parser reads it as one.
TEST(XmlRefusals, AsciiTagNameCharactersAreTheParsersOwn)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT/>");
    ComPtr<IXMLDocument> probe = NewDocument();
    // Each character gives two names: for '1' these are "1a", which is no name, and "a1b", which
    // is one.
    for (char16_t ch = 1; ch < 0x80; ++ch) {
        for (const std::u16string& name : {std::u16string(1, ch) + u"a", u"a" + std::u16string(1, ch) + u"b"}) {
            const std::string narrow(name.begin(), name.end());
            // Root is asked only after a successful load, since a failed one leaves the probe with
            // its earlier tree or none. The name is compared too, as a load may succeed and yet
            // read a shorter name.
            const bool parses =
                LoadText(probe.Get(), "<" + narrow + "/>") == S_OK && TagName(Root(probe.Get()).Get()) == name;
            ComPtr<IXMLElement> element = NewElement(document.Get(), u"before");
            EXPECT_EQ(element->put_tagName(MakeBstr(name).Get()), parses ? S_OK : E_INVALIDARG)
                << "unit " << static_cast<int>(ch) << " in " << narrow;
        }
    }
}

TEST(XmlRefusals, NullTagNameIsRefused)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT/>");
    // A null BSTR counts as empty text, and an empty text is no name.
    EXPECT_EQ(Root(document.Get())->put_tagName(nullptr), E_INVALIDARG);
    EXPECT_EQ(TagName(Root(document.Get()).Get()), u"DOCUMENT");
}

TEST(XmlRefusals, TextAndAttributeValuesMustBeXmlCharacters)
{
    // The first value needs its explicit length, or it would end at the zero inside it. The last
    // is a surrogate pair in the wrong order.
    const std::u16string refused[] = {
        std::u16string(u"a\0b", 3),
        u"\x01",
        u"\x1F",
        u"\uFFFE",
        u"\uFFFF",
        u"\xD800",
        u"\xDC00",
        u"a\xD800z",
        u"\xDC00\xD800",
    };
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT a=\"keep\">keep</DOCUMENT>");
    ComPtr<IXMLElement> root = Root(document.Get());
    ComPtr<IXMLElement> text = Child(root.Get(), 0);
    Bstr name = MakeBstr(u"a");
    for (const std::u16string& value : refused) {
        Bstr bstr = MakeBstr(value);
        EXPECT_EQ(text->put_text(bstr.Get()), E_INVALIDARG) << value.size();
        Variant variant = Variant::FromBstr(MakeBstr(value).Detach());
        EXPECT_EQ(root->setAttribute(name.Get(), *variant), E_INVALIDARG) << value.size();
    }
    // One look after the loop is enough: a single value stored by mistake, even in part, would
    // have replaced "keep" for good.
    EXPECT_EQ(Text(text.Get()), u"keep");
    EXPECT_EQ(Attribute(root.Get(), u"a"), u"keep");

    // Tab, line breaks and paired surrogates are characters.
    Bstr fine = MakeBstr(u"\t\r\n\U0001F600");
    // The last character is stored as the pair D83D DE00, whose halves are refused when they stand
    // alone.
    EXPECT_EQ(text->put_text(fine.Get()), S_OK);
}

TEST(XmlRefusals, CommentAndInstructionTextMustSurviveTheirMarkup)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><!--c--><?p d?></DOCUMENT>");
    ComPtr<IXMLElement> comment = Child(Root(document.Get()).Get(), 0);
    ComPtr<IXMLElement> instruction = Child(Root(document.Get()).Get(), 1);
    // Comments and instructions have no character references either, unlike text and attribute
    // values.
    const HRESULT beyond = IsUtf8CodePage() ? S_OK : E_INVALIDARG;
    struct Case {
        IXMLElement* node;
        std::u16string text;
        HRESULT status;
    };
    // "--" may not stand in a comment, and a final "-" would run into the closing mark. A carriage
    // return would load as a line feed. In an instruction "?>" would end it early, and a leading
    // space would be lost as part of the gap after the target.
    const Case cases[] = {
        {comment.Get(), u"\u0100", beyond},         {comment.Get(), u"\xD800", E_INVALIDARG},
        {comment.Get(), u" fine ", S_OK},           {comment.Get(), u"a--b", E_INVALIDARG},
        {comment.Get(), u"ends-", E_INVALIDARG},    {comment.Get(), u"cr\r", E_INVALIDARG},
        {instruction.Get(), u"x=1", S_OK},          {instruction.Get(), u"\u540D", beyond},
        {instruction.Get(), u"a?>b", E_INVALIDARG}, {instruction.Get(), u" lead", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        Bstr text = MakeBstr(c.text);
        EXPECT_EQ(c.node->put_text(text.Get()), c.status) << Narrow(c.text);
    }
    std::string saved = SaveText(document.Get());
    EXPECT_NE(saved.find("<!-- fine -->"), std::string::npos) << saved;
    // The node keeps the last text it accepted: U+540D with a UTF-8 code page, otherwise the "x=1"
    // set just before it.
    EXPECT_NE(saved.find(IsUtf8CodePage() ? "<?p \xE5\x90\x8D?>" : "<?p x=1?>"), std::string::npos) << saved;
}

}  // namespace
}  // namespace qiv::test::xml
