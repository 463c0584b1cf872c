// What each kind of node keeps of name and text: an element its name, text
// and comment nodes their text, a processing instruction its target and its
// data. Every kind reads and replaces exactly its own, and an instruction's
// data is never seen as an attribute.
#include <gtest/gtest.h>

#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

TEST(XmlNodeStrings, EachKindReadsAndReplacesItsOwnText)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A>x</A><!--c--><?app run now?></DOCUMENT>");
    ComPtr<IXMLElement> root = Root(document.Get());
    ComPtr<IXMLElement> element = Child(root.Get(), 0);
    ComPtr<IXMLElement> text = Child(element.Get(), 0);
    ComPtr<IXMLElement> comment = Child(root.Get(), 1);
    ComPtr<IXMLElement> instruction = Child(root.Get(), 2);

    EXPECT_EQ(TagName(element.Get()), u"A");
    EXPECT_EQ(Text(text.Get()), u"x");
    EXPECT_EQ(Text(comment.Get()), u"c");
    EXPECT_EQ(Text(instruction.Get()), u"run now");

    // Only elements have a tag name to hand out.
    for (IXMLElement* node : {text.Get(), comment.Get(), instruction.Get()}) {
        Bstr name;
        EXPECT_EQ(node->get_tagName(name.Put()), S_OK);
        EXPECT_TRUE(name.IsNull());
    }

    const struct {
        IXMLElement* node;
        const char16_t* replacement;
    } edits[] = {{text.Get(), u"y"}, {comment.Get(), u"note"}, {instruction.Get(), u"go"}};
    for (const auto& edit : edits) {
        ASSERT_EQ(edit.node->put_text(MakeBstr(edit.replacement).Get()), S_OK);
        EXPECT_EQ(Text(edit.node), edit.replacement);
    }
    EXPECT_EQ(TagName(element.Get()), u"A");
    EXPECT_NE(SaveText(document.Get()).find("<A>y</A>\r\n\t<!--note-->\r\n\t<?app go?>\r\n"), std::string::npos)
        << SaveText(document.Get());
}

TEST(XmlNodeStrings, AnInstructionsDataIsNoAttribute)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><?app run?></DOCUMENT>");
    ComPtr<IXMLElement> instruction = Child(Root(document.Get()).Get(), 0);
    Bstr nameless = MakeBstr(u"");
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(instruction->getAttribute(nameless.Get(), &value), S_FALSE);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(instruction->removeAttribute(nameless.Get()), S_FALSE);
    EXPECT_EQ(Text(instruction.Get()), u"run");
}

TEST(XmlNodeStrings, AnInstructionWithoutDataGetsSome)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><?app?></DOCUMENT>");
    ComPtr<IXMLElement> instruction = Child(Root(document.Get()).Get(), 0);
    EXPECT_EQ(Text(instruction.Get()), u"");
    ASSERT_EQ(instruction->put_text(MakeBstr(u"later").Get()), S_OK);
    EXPECT_EQ(Text(instruction.Get()), u"later");
    EXPECT_NE(SaveText(document.Get()).find("<?app later?>"), std::string::npos) << SaveText(document.Get());
}

// A load keeps an instruction's data with the rest of its tree; a held
// instruction keeps it after the tree and its document are gone, and an
// edit replaces it with data of its own.
TEST(XmlNodeStrings, AHeldInstructionKeepsItsDataAfterItsDocument)
{
    ComPtr<IXMLElement> instruction;
    {
        ComPtr<IXMLDocument> document =
            DocumentFrom("<DOCUMENT><?a-long-target data that is longer than a short text?></DOCUMENT>");
        instruction = Child(Root(document.Get()).Get(), 0);
        ASSERT_EQ(LoadText(document.Get(), "<DOCUMENT/>"), S_OK);
    }
    EXPECT_EQ(Type(instruction.Get()), XMLELEMTYPE_PI);
    EXPECT_EQ(Text(instruction.Get()), u"data that is longer than a short text");
    for (const char16_t* data : {u"other data, long as well", u"", u"short"}) {
        ASSERT_EQ(instruction->put_text(MakeBstr(data).Get()), S_OK);
        EXPECT_EQ(Text(instruction.Get()), data);
    }
    EXPECT_EQ(Attribute(instruction.Get(), u""), u"<absent>");
}

}  // namespace
}  // namespace qiv::test::xml
