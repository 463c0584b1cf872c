// The object's core on its own: a PropertyStore works on the document it is
// given, while the calls that the object makes through its own method table
// (GetCount for a bulk run, LoadXml for Reset, GetXml for a save, AddElement
// for AppendElement) go to the object it is given. Here that object holds a
// document of its own, so each call shows which way it went.
#include <gtest/gtest.h>

#include <string>

#include "arrays_fixture.h"
#include "object/property_store.h"
#include "support/temp_folder.h"

namespace qiv::test {
namespace {

constexpr char kTemplateXml[] = "<?xml version = \"1.0\"?><DOCUMENT></DOCUMENT>";
constexpr char kStoreXml[] = "<DOCUMENT><L COUNT=\"2\"><VALUE0>5</VALUE0><VALUE1>6</VALUE1></L></DOCUMENT>";
constexpr char kObjectXml[] = "<DOCUMENT><Own>1</Own></DOCUMENT>";
// Both documents as loaded, in the compact form of CompactBody.
constexpr char kStoreBody[] = "<DOCUMENT><L COUNT=\"2\"><VALUE0>5</VALUE0><VALUE1>6</VALUE1></L></DOCUMENT>";
constexpr char kObjectBody[] = "<DOCUMENT><Own>1</Own></DOCUMENT>";

class PropertyStoreOnItsOwn : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_object = MakeQivXml();
        ASSERT_TRUE(m_object);
        ASSERT_EQ(m_object->LoadXml(MakeBstr(std::string(kObjectXml)).Get()), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_XMLDocument, nullptr, CLSCTX_ALL, IID_IXMLDocument, m_document.PutVoid()),
                  S_OK);
        ASSERT_EQ(Store().LoadXml(MakeBstr(std::string(kStoreXml)).Get()), S_OK);
    }

    PropertyStore Store() { return PropertyStore(*m_object.Get(), m_document.Get(), m_marker.Get(), m_template); }

    std::string StoreBody()
    {
        Bstr xml;
        EXPECT_EQ(Store().GetXml(xml.Put()), S_OK);
        return CompactBody(ToWorkingString(xml.Get()));
    }
    std::string ObjectBody() { return CompactBody(XmlOf(m_object.Get())); }

    ComPtr<IQivXml2> m_object;
    ComPtr<IXMLDocument> m_document;
    Bstr m_marker = MakeBstr(std::string("ENCODED"));
    const std::string m_template = kTemplateXml;
};

TEST_F(PropertyStoreOnItsOwn, ValuesAndElementsGoToItsDocument)
{
    ASSERT_EQ(Store().SetLong(MakeBstr(std::string("A.B")).Get(), 12), S_OK);
    LONG value = 0;
    ASSERT_EQ(Store().GetLong(MakeBstr(std::string("a.b")).Get(), &value), S_OK);
    EXPECT_EQ(value, 12);
    ComPtr<IDispatch> added;
    ASSERT_EQ(
        Store().AddElement(nullptr, MakeBstr(std::string("E")).Get(), MakeBstr(std::string("t")).Get(), added.Put()),
        S_OK);
    EXPECT_EQ(StoreBody(),
              "<DOCUMENT><L COUNT=\"2\"><VALUE0>5</VALUE0><VALUE1>6</VALUE1></L><A><B>12</B></A><E>t</E></DOCUMENT>");
    EXPECT_EQ(ObjectBody(), kObjectBody);
}

TEST_F(PropertyStoreOnItsOwn, ResetLoadsTheTemplateThroughTheObject)
{
    ASSERT_EQ(Store().Reset(), S_OK);
    EXPECT_EQ(ObjectBody(), "<DOCUMENT></DOCUMENT>");
    EXPECT_EQ(StoreBody(), kStoreBody);
}

TEST_F(PropertyStoreOnItsOwn, AppendElementAddsThroughTheObject)
{
    ASSERT_EQ(Store().AppendElement(nullptr, MakeBstr(std::string("New")).Get(), MakeBstr(std::string("n")).Get()),
              S_OK);
    EXPECT_EQ(ObjectBody(), "<DOCUMENT><Own>1</Own><New>n</New></DOCUMENT>");
    EXPECT_EQ(StoreBody(), kStoreBody);
}

TEST_F(PropertyStoreOnItsOwn, SaveToFileWritesWhatTheObjectGives)
{
    TempFolder folder;
    const std::string file = folder.File("saved.xml");
    ASSERT_EQ(Store().SaveToFile(MakeBstr(file).Get()), S_OK);
    EXPECT_EQ(CompactBody(ReadWholeFile(file)), kObjectBody);
}

TEST_F(PropertyStoreOnItsOwn, BulkRunsTakeTheCountFromTheObject)
{
    const Bstr array = MakeBstr(std::string("L"));
    Variant values;
    // The object has no array L: its GetCount answers E_FAIL.
    EXPECT_EQ(Store().GetArray(ArrayKind::Long, array.Get(), 0, 2, values.Get()), E_FAIL);

    ASSERT_EQ(m_object->SetCount(array.Get(), 2), S_OK);
    ASSERT_EQ(Store().GetArray(ArrayKind::Long, array.Get(), 0, 2, values.Get()), S_OK);
    EXPECT_EQ((std::vector<LONG>{5, 6}), ElementsOf<LONG>(*values, VT_I4));
}

}  // namespace
}  // namespace qiv::test
