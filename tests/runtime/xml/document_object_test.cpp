// The document object: creation, interfaces, identity, the properties that
// are answered and those that are not offered.
#include <gtest/gtest.h>

#include "runtime/src/xml/xml_document_class.h"
#include "support/code_page.h"
#include "xml_test_support.h"

namespace qiv::test::xml {
namespace {

TEST(XmlDocumentObject, AnswersItsInterfacesWithOneIdentity)
{
    ComPtr<IXMLDocument> document = NewDocument();
    ASSERT_TRUE(document);
    ComPtr<IUnknown> identity;
    // COM identity rests on IUnknown alone: asking any interface of an object for IUnknown must
    // give the same pointer, while the other interface pointers may differ from one another.
    ASSERT_EQ(document.As(identity), S_OK);

    ComPtr<IPersistStreamInit> persist;
    ComPtr<IXMLError> error;
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(document.As(persist), S_OK);
    ASSERT_EQ(document.As(error), S_OK);
    ASSERT_EQ(document.As(dispatch), S_OK);
    ComPtr<IUnknown> persistBase;
    // IPersist is the base of IPersistStreamInit but has an id of its own, so QueryInterface must
    // know it separately.
    ASSERT_EQ(persist->QueryInterface(IID_IPersist, persistBase.PutVoid()), S_OK);
    for (IUnknown* other : {static_cast<IUnknown*>(persist.Get()), static_cast<IUnknown*>(error.Get()),
                            static_cast<IUnknown*>(dispatch.Get()), static_cast<IUnknown*>(persistBase.Get())}) {
        ComPtr<IUnknown> same;
        ASSERT_EQ(QueryTo(other, same), S_OK);
        EXPECT_EQ(same.Get(), identity.Get());
    }
    ComPtr<IXMLElement> notAnElement;
    // A refused interface must also leave the out pointer null, or a caller that releases it would
    // release something it does not own.
    EXPECT_EQ(document.As(notAnElement), E_NOINTERFACE);
    EXPECT_FALSE(notAnElement);
}

TEST(XmlDocumentObject, FactoryRefusesAggregationAndCountsLocks)
{
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(StandinGetXmlDocumentClassObject(IID_IClassFactory, factory.PutVoid()), S_OK);
    ComPtr<IXMLDocument> outer = NewDocument();
    ComPtr<IUnknown> inner;
    // IID_IUnknown is the one interface COM lets a caller ask for when aggregating, so the refusal
    // here is owed to the outer object and not to the requested id.
    EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IUnknown, inner.PutVoid()), CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(inner);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IXMLElement, inner.PutVoid()), E_NOINTERFACE);
    // A living document keeps the module loaded, as the last check of this test shows. outer must
    // therefore go before the lock count can be looked at by itself.
    outer.Reset();
    EXPECT_TRUE(StandinXmlDocumentCanUnload());
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_FALSE(StandinXmlDocumentCanUnload());
    // Each LockServer(TRUE) needs its LockServer(FALSE); a lock left behind would make the final
    // check pass for the wrong reason and would outlast this test.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_TRUE(StandinXmlDocumentCanUnload());
    ComPtr<IXMLDocument> document = NewDocument();
    EXPECT_FALSE(StandinXmlDocumentCanUnload());
}

TEST(XmlDocumentObject, DispatchPublishesNoTypeInformation)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A/></DOCUMENT>");
    ComPtr<IXMLElementCollection> children;
    ASSERT_EQ(Root(document.Get())->get_children(children.Put()), S_OK);
    for (IDispatch* dispatch :
         {static_cast<IDispatch*>(document.Get()), static_cast<IDispatch*>(Root(document.Get()).Get()),
          static_cast<IDispatch*>(children.Get())}) {
        // Starting from 7 shows that the zero was written by the call.
        UINT count = 7;
        EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
        EXPECT_EQ(count, 0u);
        ComPtr<ITypeInfo> info;
        // This agrees with the count of zero: there is no type info at index 0 to hand out, and
        // Invoke does not work either, so script-style late binding is not available on these
        // three objects.
        EXPECT_EQ(dispatch->GetTypeInfo(0, 0, info.Put()), E_NOTIMPL);
        EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    }
}

TEST(XmlDocumentObject, PropertiesItAnswersAndThoseItDoesNotOffer)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A/></DOCUMENT>");
    LONG state = 0;
    EXPECT_EQ(document->get_readyState(&state), S_OK);
    EXPECT_EQ(state, 4);
    Bstr text;
    EXPECT_EQ(document->get_charset(text.Put()), S_OK);
    EXPECT_EQ(Narrow(FromBstr(text.Get())), SavedEncodingName());
    // S_FALSE is a success code: the property is offered but this document has no doctype. The
    // E_NOTIMPL answers below mean that the property itself is not offered, so a caller using
    // FAILED() sees the two cases differently.
    EXPECT_EQ(document->get_doctype(text.Put()), S_FALSE);
    EXPECT_TRUE(text.IsNull());
    EXPECT_EQ(document->get_dtdURL(text.Put()), S_FALSE);

    EXPECT_EQ(document->get_fileSize(text.Put()), E_NOTIMPL);
    EXPECT_EQ(document->get_fileModifiedDate(text.Put()), E_NOTIMPL);
    EXPECT_EQ(document->get_fileUpdatedDate(text.Put()), E_NOTIMPL);
    EXPECT_EQ(document->get_mimeType(text.Put()), E_NOTIMPL);
    // The refusal does not depend on the value, since UTF-8 is an ordinary charset name.
    Bstr charset = MakeBstr(u"UTF-8");
    EXPECT_EQ(document->put_charset(charset.Get()), E_NOTIMPL);

    ComPtr<IXMLElementCollection> children;
    ASSERT_EQ(Root(document.Get())->get_children(children.Put()), S_OK);
    EXPECT_EQ(children->put_length(0), E_NOTIMPL);
    ComPtr<IUnknown> enumerator;
    EXPECT_EQ(children->get__newEnum(enumerator.Put()), E_NOTIMPL);
}

TEST(XmlDocumentObject, NullOutPointersAnswerEPointer)
{
    ComPtr<IXMLDocument> document = DocumentFrom("<DOCUMENT><A/></DOCUMENT>");
    ComPtr<IXMLElement> root = Root(document.Get());
    ComPtr<IXMLElementCollection> children;
    // A real collection is needed here, and it exists only because the root has a child; for an
    // element without children get_children gives null.
    ASSERT_EQ(root->get_children(children.Put()), S_OK);
    EXPECT_EQ(document->get_root(nullptr), E_POINTER);
    EXPECT_EQ(document->createElement(LongVariant(0), EmptyVariant(), nullptr), E_POINTER);
    EXPECT_EQ(root->get_tagName(nullptr), E_POINTER);
    // Name and result are both null here, so the check does not tell which of the two is looked at
    // first.
    EXPECT_EQ(root->getAttribute(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(root->get_children(nullptr), E_POINTER);
    EXPECT_EQ(children->item(LongVariant(0), EmptyVariant(), nullptr), E_POINTER);
    ComPtr<IXMLError> error;
    ASSERT_EQ(document.As(error), S_OK);
    EXPECT_EQ(error->GetErrorInfo(nullptr), E_POINTER);
}

}  // namespace
}  // namespace qiv::test::xml
