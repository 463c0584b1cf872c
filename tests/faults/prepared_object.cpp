/*
 * Builds the real object through the module's own class factory and loads a known document into
 * it, then offers checks on that object for use around a failing call. Prepare fills the members
 * in the order its searches need, so they are to be used only after it answers true.
 */
#include "prepared_object.h"

#include "server/module_exports.h"

namespace qiv::test {

ComPtr<IQivXml2> CreateObject()
{
    ComPtr<IClassFactory> factory;
    if (FAILED(DllGetClassObject(CLSID_CQivXml, IID_IClassFactory, factory.PutVoid()))) return {};
    ComPtr<IQivXml2> object;
    if (FAILED(factory->CreateInstance(nullptr, IidOf<IQivXml2>(), object.PutVoid()))) return {};
    return object;
}

std::string DocumentText(IQivXml2* object)
{
    Bstr xml;
    if (FAILED(object->GetXml(xml.Put()))) return "<GetXml failed>";
    return ToWorkingString(xml.Get());
}

bool KeptValuesIntact(IQivXml2* object)
{
    Bstr numberPath = ToBstr("Keep.Number");
    Bstr textPath = ToBstr("Keep.Text");
    LONG number = 0;
    Bstr text;
    return object->GetLong(numberPath.Get(), &number) == S_OK && number == 12 &&
           SUCCEEDED(object->GetString(textPath.Get(), text.Put())) && ToWorkingString(text.Get()) == "kept";
}

bool StillUsable(IQivXml2* object)
{
    // This writes After.Check into the document, so text to be compared with an earlier
    // DocumentText has to be taken before this check.
    Bstr path = ToBstr("After.Check");
    LONG number = 0;
    Bstr xml;
    return object->SetLong(path.Get(), 5) == S_OK && object->GetLong(path.Get(), &number) == S_OK && number == 5 &&
           object->GetXml(xml.Put()) == S_OK;
}

bool PreparedObject::Prepare()
{
    object = CreateObject();
    if (!object) return false;
    Bstr xml = ToBstr(kPreparedXml);
    if (object->LoadXml(xml.Get()) != S_OK) return false;
    Bstr elementName = ToBstr("E");
    Bstr textName = ToBstr("C");
    // The null parent searches from the root; element must be set, since the search for C starts
    // from it.
    if (object->FindElement(nullptr, elementName.Get(), element.Put()) != S_OK || !element) return false;
    return object->FindElement(element.Get(), textName.Get(), textElement.Put()) == S_OK && textElement;
}

}  // namespace qiv::test
