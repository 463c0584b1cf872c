#include <gtest/gtest.h>

#include <string>

#include "paths_tree_outline.h"
#include "platform/variant.h"

namespace qiv::test {
namespace {

class ElementTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_object = MakeQivXml();
        ASSERT_TRUE(m_object);
    }
    void LoadDocument(const std::string& xml) { ASSERT_EQ(Load(m_object.Get(), xml), S_OK); }
    ComPtr<IXMLElement> Made(const std::string& path)
    {
        ComPtr<IXMLElement> element;
        EXPECT_TRUE(SUCCEEDED(Object()->ResolvePath(path, element.Put(), true))) << path;
        return element;
    }
    CQivXml* Object() { return Inner(m_object.Get()); }

    ComPtr<IQivXml2> m_object;
};

TEST_F(ElementTextTest, NewElementReadsEmptyThenGetsOneTextNodeThatLaterWritesReplace)
{
    ComPtr<IXMLElement> v = Made("V");
    std::string text = "stale";
    EXPECT_TRUE(SUCCEEDED(Object()->ReadElementText(v.Get(), text)));
    EXPECT_EQ(text, "");

    EXPECT_EQ(Object()->WriteElementText(v.Get(), "first"), S_OK);
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT(V('first'))");
    EXPECT_EQ(Object()->WriteElementText(v.Get(), "second"), S_OK);
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT(V('second'))");
    EXPECT_EQ(Object()->ReadElementText(v.Get(), text), S_OK);
    EXPECT_EQ(text, "second");
}

TEST_F(ElementTextTest, EmptyTextStillInsertsATextNode)
{
    ComPtr<IXMLElement> v = Made("V");
    EXPECT_EQ(Object()->WriteElementText(v.Get(), ""), S_OK);
    EXPECT_EQ(OutlineOf(m_object.Get()), "DOCUMENT(V(''))");
    std::string text = "stale";
    EXPECT_TRUE(SUCCEEDED(Object()->ReadElementText(v.Get(), text)));
    EXPECT_EQ(text, "");
}

TEST_F(ElementTextTest, CodePageTextSurvives)
{
    ComPtr<IXMLElement> v = Made("V");
    const std::string written = Ansi(u"caf\u00E9 \u20AC <&> \"'");
    EXPECT_EQ(Object()->WriteElementText(v.Get(), written), S_OK);
    std::string text;
    EXPECT_EQ(Object()->ReadElementText(v.Get(), text), S_OK);
    EXPECT_EQ(text, written);
}

TEST_F(ElementTextTest, TextBesideAnElementCanBeNeitherReadNorWritten)
{
    LoadDocument("<DOCUMENT><M>t<C/></M></DOCUMENT>");
    const std::string before = OutlineOf(m_object.Get());
    ASSERT_EQ(before, "DOCUMENT(M('t' C))");
    ComPtr<IXMLElement> m = Resolve(m_object.Get(), "M");
    std::string text = "stale";
    EXPECT_EQ(Object()->ReadElementText(m.Get(), text), E_FAIL);
    EXPECT_EQ(text, "");
    EXPECT_EQ(Object()->WriteElementText(m.Get(), "x"), E_FAIL);
    EXPECT_EQ(OutlineOf(m_object.Get()), before);
}

TEST_F(ElementTextTest, ArrayElementsByTheirItemCount)
{
    LoadDocument(
        "<DOCUMENT><One COUNT=\"1\"><VALUE0>a</VALUE0></One>"
        "<Two COUNT=\"2\"><VALUE0>a</VALUE0><VALUE1>b</VALUE1></Two></DOCUMENT>");
    const std::string before = OutlineOf(m_object.Get());
    std::string text = "stale";
    EXPECT_TRUE(SUCCEEDED(Object()->ReadElementText(Resolve(m_object.Get(), "One").Get(), text)));
    EXPECT_EQ(text, "");
    text = "stale";
    EXPECT_EQ(Object()->ReadElementText(Resolve(m_object.Get(), "Two").Get(), text), E_FAIL);
    EXPECT_EQ(text, "");
    EXPECT_EQ(Object()->WriteElementText(Resolve(m_object.Get(), "Two").Get(), "x"), E_FAIL);
    EXPECT_EQ(OutlineOf(m_object.Get()), before);
}

// A write to an element whose only child is an element goes to that child,
// whatever the component makes of text put on an element.
TEST_F(ElementTextTest, WriteToAnElementWithOneElementChildGoesToTheChild)
{
    ComPtr<IQivXml2> twin = MakeQivXml();
    ASSERT_TRUE(twin);
    for (IQivXml2* object : {m_object.Get(), twin.Get()}) {
        ASSERT_EQ(object->SetLong(MakeBstr(std::string("A.B")).Get(), 12), S_OK);
    }
    std::string text = "stale";
    EXPECT_TRUE(SUCCEEDED(Object()->ReadElementText(Resolve(m_object.Get(), "A").Get(), text)));
    EXPECT_EQ(text, "");

    const HRESULT status = Object()->WriteElementText(Resolve(m_object.Get(), "A").Get(), "w");
    const HRESULT direct = Resolve(twin.Get(), "A.B")->put_text(MakeBstr(std::string("w")).Get());
    EXPECT_EQ(status, direct);
    EXPECT_EQ(OutlineOf(m_object.Get()), OutlineOf(twin.Get()));
}

// A value element holding only a comment or a processing instruction, as a
// hand-edited document has it, reads as empty text; writing a value into the
// markup would lose it there, so every setter refuses the element as it
// refuses one with several children, and nothing changes.
TEST_F(ElementTextTest, LoneCommentOrInstructionIsReadAsEmptyAndNeverWritten)
{
    using Call = HRESULT (*)(IQivXml2*, BSTR);
    const struct {
        const char* name;
        Call call;
    } setters[] = {
        {"SetLong", [](IQivXml2* o, BSTR p) { return o->SetLong(p, 8080); }},
        {"SetShort", [](IQivXml2* o, BSTR p) { return o->SetShort(p, 1); }},
        {"SetFloat", [](IQivXml2* o, BSTR p) { return o->SetFloat(p, 1.5f); }},
        {"SetDouble", [](IQivXml2* o, BSTR p) { return o->SetDouble(p, 1.5); }},
        {"SetString plain", [](IQivXml2* o, BSTR p) { return o->SetString(p, MakeBstr(std::string("x")).Get()); }},
        {"SetString encoded", [](IQivXml2* o, BSTR p) { return o->SetString(p, MakeBstr(std::string("a\tb")).Get()); }},
    };
    for (const char* content : {"<!-- set me -->", "<?todo fill in?>"}) {
        LoadDocument(std::string("<DOCUMENT><Port>") + content + "</Port><L COUNT=\"1\"><VALUE0>" + content +
                     "</VALUE0></L></DOCUMENT>");
        const std::string before = XmlOf(m_object.Get());
        ComPtr<IXMLElement> port = Resolve(m_object.Get(), "Port");
        std::string text = "stale";
        EXPECT_TRUE(SUCCEEDED(Object()->ReadElementText(port.Get(), text))) << content;
        EXPECT_EQ(text, "") << content;
        EXPECT_EQ(Object()->WriteElementText(port.Get(), "8080"), E_FAIL) << content;

        for (const auto& setter : setters) {
            for (const char* path : {"Port", "L[0]"}) {
                EXPECT_EQ(setter.call(m_object.Get(), MakeBstr(std::string(path)).Get()), E_FAIL)
                    << setter.name << " " << path << " " << content;
            }
        }
        Variant values;
        values->vt = VT_ARRAY | VT_I4;
        values->parray = SafeArrayCreateVector(VT_I4, 0, 1);
        EXPECT_EQ(m_object->SetLongArray(MakeBstr(std::string("L")).Get(), 0, 0, 1, *values), E_FAIL) << content;
        EXPECT_EQ(XmlOf(m_object.Get()), before) << content;

        Bstr value;
        EXPECT_TRUE(SUCCEEDED(m_object->GetString(MakeBstr(std::string("Port")).Get(), value.Put()))) << content;
        EXPECT_EQ(ToWorkingString(value.Get()), "") << content;
        LONG number = 5;
        EXPECT_EQ(m_object->GetLong(MakeBstr(std::string("Port")).Get(), &number), DISP_E_TYPEMISMATCH) << content;
        EXPECT_EQ(number, 5);
    }
}

TEST_F(ElementTextTest, TextNodeWithoutTextReadsEmpty)
{
    ComPtr<IXMLElement> v = Made("V");
    ComPtr<IXMLElement> node;
    ASSERT_EQ(DocumentOf(m_object.Get())->createElement(LongVariant(XMLELEMTYPE_TEXT), g_emptyVariant, node.Put()),
              S_OK);
    ASSERT_EQ(v->addChild(node.Get(), 0, -1), S_OK);
    std::string text = "stale";
    EXPECT_TRUE(SUCCEEDED(Object()->ReadElementText(v.Get(), text)));
    EXPECT_EQ(text, "");
}

TEST_F(ElementTextTest, NullElementIsRefusedAndClearsTheText)
{
    std::string text = "stale";
    EXPECT_EQ(Object()->ReadElementText(nullptr, text), E_INVALIDARG);
    EXPECT_EQ(text, "");
    EXPECT_EQ(Object()->WriteElementText(nullptr, "x"), E_INVALIDARG);
}

}  // namespace
}  // namespace qiv::test
