// Every shape of node saves to the same layout whatever its names and texts
// hold: short or long, plain ASCII or not, with characters that need
// references or none. The writer has a quick form for short plain texts and
// a general one for the rest; a name or text that takes either must give
// the same bytes, and the text must read back to itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

const std::string kDeclaration = SavedDeclaration();
constexpr const char* kInputDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";

// A shape as loaded and as saved (after the declaration). {N} stands for a
// name, {V} for a value as the input writes it, {T} for that value as saved
// text and {A} as a saved attribute value.
struct Shape {
    const char* what;
    const char* input;
    const char* saved;
};

const Shape kShapes[] = {
    {"an element holding a value", "<DOCUMENT><{N}>{V}</{N}></DOCUMENT>",
     "<DOCUMENT>\r\n\t<{N}>{T}</{N}>\r\n</DOCUMENT>\r\n"},
    {"empty elements", "<DOCUMENT><{N}/><{N}></{N}></DOCUMENT>",
     "<DOCUMENT>\r\n\t<{N}/>\r\n\t<{N}/>\r\n</DOCUMENT>\r\n"},
    {"elements of elements", "<DOCUMENT><{N}><{N}><{N}>{V}</{N}></{N}><{N}/></{N}></DOCUMENT>",
     "<DOCUMENT>\r\n\t<{N}>\r\n\t\t<{N}>\r\n\t\t\t<{N}>{T}</{N}>\r\n\t\t</{N}>\r\n\t\t<{N}/>\r\n\t</{N}>\r\n"
     "</DOCUMENT>\r\n"},
    {"attributes",
     "<DOCUMENT><{N} {N}=\"{V}\" b=\"{V}\">{V}</{N}><{N} a=\"{V}\"/><{N} a=\"{V}\"><{N}/></{N}></DOCUMENT>",
     "<DOCUMENT>\r\n\t<{N} {N}=\"{A}\" b=\"{A}\">{T}</{N}>\r\n\t<{N} a=\"{A}\"/>\r\n\t<{N} a=\"{A}\">\r\n\t\t<{N}/>\r\n"
     "\t</{N}>\r\n</DOCUMENT>\r\n"},
    {"mixed content", "<DOCUMENT><{N}>{V}<{N}>{V}</{N}><{N}><{N}/></{N}><!--{N}--><?{N} {N}?>{V}</{N}></DOCUMENT>",
     "<DOCUMENT>\r\n\t<{N}>{T}<{N}>{T}</{N}><{N}><{N}/></{N}><!--{N}--><?{N} {N}?>{T}</{N}>\r\n</DOCUMENT>\r\n"},
    {"comments and instructions", "<DOCUMENT><!--{N}--><?{N} {N}?><?{N}?><{N}><!--{N}--></{N}></DOCUMENT>",
     "<DOCUMENT>\r\n\t<!--{N}-->\r\n\t<?{N} {N}?>\r\n\t<?{N}?>\r\n\t<{N}>\r\n\t\t<!--{N}-->\r\n\t</{N}>\r\n"
     "</DOCUMENT>\r\n"},
    {"blank text beside an element", "<DOCUMENT><{N}><![CDATA[ ]]><{N}>{V}</{N}></{N}></DOCUMENT>",
     "<DOCUMENT>\r\n\t<{N}><![CDATA[ ]]><{N}>{T}</{N}></{N}>\r\n</DOCUMENT>\r\n"},
    {"a root holding a value", "<{N}>{V}</{N}>", "<{N}>{T}</{N}>\r\n"},
    {"an empty root", "<{N} a=\"{V}\"/>", "<{N} a=\"{A}\"></{N}>\r\n"},
};

// Names as the text writes them (in windows-1252), which is also how they
// are loaded: 11 characters is the longest kept inside its string.
const char* const kNames[] = {
    "N", "Eleven_char", "Twelve_chars", "A_rather_long_element_name", "Caf\xE9", "Long_name_with_\xE9_in_it",
};

struct Value {
    const char* what;
    const char* input;
    const char* text;
    const char* attribute;
};

const Value kValues[] = {
    {"one character", "1", "1", "1"},
    {"eleven characters", "abcdefghijk", "abcdefghijk", "abcdefghijk"},
    {"twelve characters", "abcdefghijkl", "abcdefghijkl", "abcdefghijkl"},
    {"a long text", "a value longer than a short string holds", "a value longer than a short string holds",
     "a value longer than a short string holds"},
    {"markup characters", "a&amp;b&lt;c&gt;d&quot;e", "a&amp;b&lt;c&gt;d\"e", "a&amp;b&lt;c&gt;d&quot;e"},
    {"markup characters in a long text", "a long text with a&amp;b&lt;c&gt;d&quot;e in it",
     "a long text with a&amp;b&lt;c&gt;d\"e in it", "a long text with a&amp;b&lt;c&gt;d&quot;e in it"},
    {"a character of the code page", "caf\xE9", "caf\xE9", "caf\xE9"},
    {"a character beyond the code page", "&#937;mega", "&#937;mega", "&#937;mega"},
    {"a carriage return", "x&#13;y", "x&#13;y", "x&#13;y"},
    {"a tab", "a&#9;b", "a\tb", "a&#9;b"},
};

std::string Fill(std::string text, const char* name, const Value& value)
{
    const struct {
        const char* placeholder;
        const char* with;
    } fills[] = {{"{N}", name}, {"{V}", value.input}, {"{T}", value.text}, {"{A}", value.attribute}};
    for (const auto& fill : fills) {
        for (size_t at = text.find(fill.placeholder); at != std::string::npos;
             at = text.find(fill.placeholder, at + std::strlen(fill.with))) {
            text.replace(at, 3, fill.with);
        }
    }
    return text;
}

TEST(XmlSaveShapes, EveryShapeSavesTheSameWhateverItsNamesAndTexts)
{
    for (const Shape& shape : kShapes) {
        for (const char* name : kNames) {
            for (const Value& value : kValues) {
                SCOPED_TRACE(std::string(shape.what) + ", name " + name + ", " + value.what);
                const std::string input = kInputDeclaration + Fill(shape.input, name, value);
                const std::string expected = kDeclaration + AsSaved(Fill(shape.saved, name, value));
                ComPtr<IXMLDocument> document = DocumentFrom(input);
                const std::string saved = SaveText(document.Get());
                EXPECT_EQ(saved, expected);
                // What was saved reads back to the same tree.
                EXPECT_EQ(SaveText(DocumentFrom(saved).Get()), saved);
            }
        }
    }
}

}  // namespace
}  // namespace qiv::test::xml
