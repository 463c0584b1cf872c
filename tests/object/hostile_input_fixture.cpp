/*
 * Runs one row against an object of its own, so rows cannot affect each other. It loads the
 * prepared document, finds E and its child C as targets, makes the call, and checks the status and
 * the saved text. The reload comes last because it replaces the document being compared.
 */
#include "hostile_input_fixture.h"

namespace qiv::test {

void RunHostileCase(const HostileCase& row)
{
    ComPtr<IQivXml2> object = MakeQivXml();
    ASSERT_TRUE(object);
    Bstr xml = MakeBstr(std::string(kHostilePreparedXml));
    // The setup asserts, so a row is not run with missing targets. The later checks use EXPECT and
    // report every mismatch.
    ASSERT_EQ(object->LoadXml(xml.Get()), S_OK);
    ComPtr<IDispatch> element, textElement;
    Bstr e = MakeBstr(std::string("E")), c = MakeBstr(std::string("C"));
    ASSERT_EQ(object->FindElement(nullptr, e.Get(), element.Put()), S_OK);
    ASSERT_EQ(object->FindElement(element.Get(), c.Get(), textElement.Put()), S_OK);
    const std::string before = XmlOf(object.Get());

    const HRESULT status = row.call(HostileTarget{object.Get(), element.Get(), textElement.Get()});
    if (row.expected == kAnyFailure) {
        EXPECT_TRUE(FAILED(status)) << "status 0x" << std::hex << status << ", expected a failure";
    } else {
        EXPECT_EQ(status, row.expected) << "status 0x" << std::hex << status << ", expected 0x" << row.expected;
    }

    const std::string after = XmlOf(object.Get());
    if (row.document == Document::Unchanged) {
        EXPECT_EQ(after, before) << "the document changed";
    }

    // Whatever the row did, the document still saves to text that loads.
    Bstr again = MakeBstr(after);
    EXPECT_EQ(object->LoadXml(again.Get()), S_OK) << after;
    Bstr path = MakeBstr(std::string("Still.Usable"));
    LONG value = 0;
    EXPECT_EQ(object->SetLong(path.Get(), 9), S_OK);
    EXPECT_EQ(object->GetLong(path.Get(), &value), S_OK);
    EXPECT_EQ(value, 9);
}

}  // namespace qiv::test
