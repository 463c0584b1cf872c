// The COM shell of the helper object: its two-stage construction, its
// dispatch through the type library, and every other method handed to the
// core inside the method's one boundary. Argument checks are the core's, at
// the start of each operation, inside the boundary. An exception answers
// E_OUTOFMEMORY for exhausted memory and E_UNEXPECTED otherwise, except
// where the method says more: GetXml, SaveToFile and FindElement answer
// E_UNEXPECTED for every one, and the bulk setters E_FAIL for one raised
// while the caller's elements are formatted.
#include "object/qiv_xml.h"

#include "object/module_state.h"
#include "object/type_library_source.h"
#include "platform/error_boundary.h"
#include "platform/working_string.h"

namespace {

// Initialize loads this text into the new document and Reset loads it again, so both start from a
// lone, empty DOCUMENT root. It must not be empty, since Initialize takes an empty m_templateXml
// as a sign of exhausted memory.
constexpr char kTemplateXml[] = "<?xml version = \"1.0\"?><DOCUMENT></DOCUMENT>";
// Spelled out as OLECHARs so that the element type is the one SysAllocString takes, whatever the
// width of wchar_t. The closing 0 is needed because SysAllocString finds the length by it.
constexpr OLECHAR kEncodedAttrName[] = {'E', 'N', 'C', 'O', 'D', 'E', 'D', 0};

}  // namespace

// First stage: only the two strings are set here. The type information and the document stay empty
// until Initialize, so no other method is of use before that.
CQivXml::CQivXml() noexcept
{
    // Paired with the decrement in the destructor, which also runs for an object whose Initialize
    // failed, so the count balances on both paths.
    InterlockedIncrement(&g_lockCount);
    // The constructor cannot fail: when memory runs out here the strings stay
    // empty and Initialize answers E_OUTOFMEMORY, so the factory discards the
    // object.
    (void)qiv::CallNoThrow([&] {
        // At 44 characters the text is longer than the inline buffer of the common std::string
        // implementations, so the assignment allocates and can throw.
        m_templateXml = kTemplateXml;
        return S_OK;
    });
    // SysAllocString reports exhausted memory by a null and not by an exception, so this step
    // needs no boundary; Initialize tests for the null.
    m_encodedAttrName = qiv::Bstr::Attach(SysAllocString(kEncodedAttrName));
}

// The explicit resets set the order of release: the type information goes before the document.
// Left to the members' own destructors, which run in reverse order of declaration, it would go
// last.
CQivXml::~CQivXml()
{
    InterlockedDecrement(&g_lockCount);
    m_encodedAttrName.Reset();
    m_typeInfo.Reset();
    // The capabilities describe the component behind m_document, so they go back to their default
    // before the document is released.
    m_capabilities = qiv::DocumentCapabilities();
    m_document.Reset();
    m_templateXml.clear();
}

// Second stage, with the steps in order of need: the constructor's strings, the type information,
// the document, its capabilities, then the template text. A failing step ends the sequence at once
// and leaves what was already obtained in the members, for the destructor to release.
HRESULT CQivXml::Initialize() noexcept
{
    // The return type is written out because the lambda has several returns, whose deduced types
    // would otherwise have to agree exactly.
    return qiv::CallNoThrow([&]() -> HRESULT {
        RETURN_HR_IF(E_OUTOFMEMORY, m_templateXml.empty() || m_encodedAttrName.IsNull());

        // The library reference is released on every path; the type
        // information keeps one of its own.
        qiv::ComPtr<ITypeLib> library;
        RETURN_IF_FAILED(qiv::LoadOwnTypeLibrary(library));
        // The derived interface is asked for because Invoke passes an IQivXml2 pointer along with
        // this type information; the two must describe the same method table.
        RETURN_IF_FAILED(library->GetTypeInfoOfGuid(IID_IQivXml2, m_typeInfo.Put()));
        // COM must already be initialized on the calling thread, or this fails with
        // CO_E_NOTINITIALIZED.
        RETURN_IF_FAILED(
            CoCreateInstance(CLSID_XMLDocument, nullptr, CLSCTX_ALL, IID_IXMLDocument, m_document.PutVoid()));
        // Must follow the creation of the document and precede LoadXml, which runs through Core()
        // and hands the core a pointer to these capabilities.
        m_capabilities = qiv::DocumentCapabilities::Of(m_document.Get());

        // Through the method table, as Reset loads the same text.
        const qiv::Bstr templateText = qiv::ToBstr(m_templateXml);
        IQivXml2* self = this;
        // LoadXml has its own boundary inside this one, so its failure arrives as a status and
        // becomes the answer of Initialize. The text is an in-parameter: templateText still owns
        // it and outlives the call.
        return self->LoadXml(templateText.Get());
    });
}

// IDispatch, from the type information. The first two cannot raise, and
// have no boundary.

HRESULT STDMETHODCALLTYPE CQivXml::GetTypeInfoCount(UINT* pctinfo) noexcept
{
    // Has to come before the write through pctinfo. The count written is 1 once Initialize has
    // fetched the type information and 0 before.
    RETURN_HR_IF_NULL(E_POINTER, pctinfo);
    *pctinfo = m_typeInfo ? 1 : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CQivXml::GetTypeInfo(UINT iTInfo, LCID /*lcid*/, ITypeInfo** ppTInfo) noexcept
{
    // There is one type description, at index 0. The index is tested first, so index 1 with a null
    // ppTInfo answers DISP_E_BADINDEX and not E_POINTER.
    RETURN_HR_IF(DISP_E_BADINDEX, iTInfo != 0);
    RETURN_HR_IF_NULL(E_POINTER, ppTInfo);
    m_typeInfo.CopyTo(ppTInfo);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CQivXml::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* rgszNames, UINT cNames, LCID /*lcid*/,
                                                 DISPID* rgDispId) noexcept
{
    // The names are looked up in the type information, so the method names in the type library are
    // what scripts see. The first name is the method and any others are its parameters; the locale
    // plays no part.
    return qiv::CallNoThrow([&] { return DispGetIDsOfNames(m_typeInfo.Get(), rgszNames, cNames, rgDispId); });
}

HRESULT STDMETHODCALLTYPE CQivXml::Invoke(DISPID dispIdMember, REFIID /*riid*/, LCID /*lcid*/, WORD wFlags,
                                          DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                          UINT* puArgErr) noexcept
{
    // DispInvoke takes the instance as a void pointer, so the compiler makes no adjustment there.
    // Converting to IQivXml2 first ensures that it gets the address of the method table the type
    // information describes.
    IQivXml2* self = this;
    return qiv::CallNoThrow([&] {
        // DispInvoke converts the arguments to the declared types and calls through the method
        // table, so a late-bound call ends in the same methods below as a direct one, each with
        // its own boundary.
        return DispInvoke(self, m_typeInfo.Get(), dispIdMember, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
    });
}

// Nothing to raise here either.
HRESULT STDMETHODCALLTYPE CQivXml::ReservedMethod(LONG /*reserved*/) noexcept { return E_NOTIMPL; }

// Paths, scalars and arrays.

HRESULT STDMETHODCALLTYPE CQivXml::CreateItem(BSTR path) noexcept
{
    // The pattern of the methods below: Core() builds a temporary PropertyStore over the members,
    // which lives until the end of this expression. It borrows the document pointer, so it must
    // not be kept beyond the call.
    return qiv::CallNoThrow([&] { return Core().CreateItem(path); });
}

HRESULT STDMETHODCALLTYPE CQivXml::SetString(BSTR path, BSTR value) noexcept
{
    return qiv::CallNoThrow([&] { return Core().SetString(path, value); });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetString(BSTR path, BSTR* value) noexcept
{
    // By the COM rule for out-parameters, the caller frees the string it receives with
    // SysFreeString.
    return qiv::CallNoThrow([&] { return Core().GetString(path, value); });
}

HRESULT STDMETHODCALLTYPE CQivXml::SetShort(BSTR path, SHORT value) noexcept
{
    // A late-bound value was already converted by DispInvoke: 40000 does not fit a SHORT and fails
    // with DISP_E_OVERFLOW before reaching this method.
    return qiv::CallNoThrow([&] { return Core().SetShort(path, value); });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetShort(BSTR path, SHORT* value) noexcept
{
    return qiv::CallNoThrow([&] { return Core().GetShort(path, value); });
}

HRESULT STDMETHODCALLTYPE CQivXml::SetLong(BSTR path, LONG value) noexcept
{
    return qiv::CallNoThrow([&] { return Core().SetLong(path, value); });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetLong(BSTR path, LONG* value) noexcept
{
    return qiv::CallNoThrow([&] { return Core().GetLong(path, value); });
}

HRESULT STDMETHODCALLTYPE CQivXml::SetFloat(BSTR path, FLOAT value) noexcept
{
    return qiv::CallNoThrow([&] { return Core().SetFloat(path, value); });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetFloat(BSTR path, FLOAT* value) noexcept
{
    return qiv::CallNoThrow([&] { return Core().GetFloat(path, value); });
}

HRESULT STDMETHODCALLTYPE CQivXml::SetDouble(BSTR path, DOUBLE value) noexcept
{
    return qiv::CallNoThrow([&] { return Core().SetDouble(path, value); });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetDouble(BSTR path, DOUBLE* value) noexcept
{
    return qiv::CallNoThrow([&] { return Core().GetDouble(path, value); });
}

HRESULT STDMETHODCALLTYPE CQivXml::SetCount(BSTR path, LONG count) noexcept
{
    // The count is signed and goes on unchanged, so a negative one reaches the core.
    return qiv::CallNoThrow([&] { return Core().SetCount(path, count); });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetCount(BSTR path, LONG* count) noexcept
{
    return qiv::CallNoThrow([&] { return Core().GetCount(path, count); });
}

// Bulk transfer.

HRESULT STDMETHODCALLTYPE CQivXml::SetStringArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                                  VARIANT values) noexcept
{
    // The staged boundary lends the core an answer object, through which the status for an
    // exception can depend on how far the operation has come. A plain CallNoThrow here would lose
    // that distinction.
    return qiv::CallNoThrowInStages([&](qiv::StagedAnswer& answer) {
        // Passing values by value copies only the VARIANT structure, not the array behind it,
        // which stays the caller's to clear.
        return Core().SetArray(qiv::ArrayKind::String, path, sourceOffset, firstItem, count, values, answer);
    });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetStringArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) noexcept
{
    return qiv::CallNoThrow([&] { return Core().GetArray(qiv::ArrayKind::String, path, firstItem, count, values); });
}

HRESULT STDMETHODCALLTYPE CQivXml::SetShortArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                                 VARIANT values) noexcept
{
    return qiv::CallNoThrowInStages([&](qiv::StagedAnswer& answer) {
        // The three LONGs are of one type, so the compiler would not notice a swap. sourceOffset
        // is a position in the caller's array, firstItem one among the items under path.
        return Core().SetArray(qiv::ArrayKind::Short, path, sourceOffset, firstItem, count, values, answer);
    });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetShortArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) noexcept
{
    return qiv::CallNoThrow([&] { return Core().GetArray(qiv::ArrayKind::Short, path, firstItem, count, values); });
}

HRESULT STDMETHODCALLTYPE CQivXml::SetLongArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                                VARIANT values) noexcept
{
    return qiv::CallNoThrowInStages([&](qiv::StagedAnswer& answer) {
        return Core().SetArray(qiv::ArrayKind::Long, path, sourceOffset, firstItem, count, values, answer);
    });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetLongArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) noexcept
{
    return qiv::CallNoThrow([&] { return Core().GetArray(qiv::ArrayKind::Long, path, firstItem, count, values); });
}

HRESULT STDMETHODCALLTYPE CQivXml::SetFloatArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                                 VARIANT values) noexcept
{
    return qiv::CallNoThrowInStages([&](qiv::StagedAnswer& answer) {
        return Core().SetArray(qiv::ArrayKind::Float, path, sourceOffset, firstItem, count, values, answer);
    });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetFloatArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) noexcept
{
    return qiv::CallNoThrow([&] { return Core().GetArray(qiv::ArrayKind::Float, path, firstItem, count, values); });
}

HRESULT STDMETHODCALLTYPE CQivXml::SetDoubleArray(BSTR path, LONG sourceOffset, LONG firstItem, LONG count,
                                                  VARIANT values) noexcept
{
    return qiv::CallNoThrowInStages([&](qiv::StagedAnswer& answer) {
        return Core().SetArray(qiv::ArrayKind::Double, path, sourceOffset, firstItem, count, values, answer);
    });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetDoubleArray(BSTR path, LONG firstItem, LONG count, VARIANT* values) noexcept
{
    // The array getters differ only in the ArrayKind they pass, so it must match the method's
    // name; a wrong one would still compile.
    return qiv::CallNoThrow([&] { return Core().GetArray(qiv::ArrayKind::Double, path, firstItem, count, values); });
}

// The document as text and file.

HRESULT STDMETHODCALLTYPE CQivXml::SaveToFile(BSTR fileName) noexcept
{
    return qiv::CallNoThrowAnswering(E_UNEXPECTED, [&] { return Core().SaveToFile(fileName); });
}

HRESULT STDMETHODCALLTYPE CQivXml::LoadFromFile(BSTR fileName) noexcept
{
    return qiv::CallNoThrow([&] { return Core().LoadFromFile(fileName); });
}

HRESULT STDMETHODCALLTYPE CQivXml::LoadXml(BSTR xml) noexcept
{
    // Initialize calls this before the factory hands the object out, so it may rely only on what
    // the earlier steps there have set.
    return qiv::CallNoThrow([&] { return Core().LoadXml(xml); });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetXml(BSTR* xml) noexcept
{
    return qiv::CallNoThrowAnswering(E_UNEXPECTED, [&] { return Core().GetXml(xml); });
}

HRESULT STDMETHODCALLTYPE CQivXml::Reset() noexcept
{
    // The core reads the text from m_templateXml, which therefore has to stay unchanged for the
    // life of the object.
    return qiv::CallNoThrow([&] { return Core().Reset(); });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetDocument(IUnknown** document) noexcept
{
    // The core is given the bare pointer and not m_document itself, so the document made in
    // Initialize serves the object for life and m_capabilities keep matching it.
    return qiv::CallNoThrow([&] { return Core().GetDocument(document); });
}

// Elements.

HRESULT STDMETHODCALLTYPE CQivXml::AddElement(IDispatch* parent, BSTR name, BSTR text, IDispatch** element) noexcept
{
    return qiv::CallNoThrow([&] { return Core().AddElement(parent, name, text, element); });
}

HRESULT STDMETHODCALLTYPE CQivXml::AppendElement(IDispatch* parent, BSTR name, BSTR text) noexcept
{
    return qiv::CallNoThrow([&] { return Core().AppendElement(parent, name, text); });
}

HRESULT STDMETHODCALLTYPE CQivXml::GetElementText(IDispatch* element, BSTR* text) noexcept
{
    return qiv::CallNoThrow([&] { return Core().GetElementText(element, text); });
}

HRESULT STDMETHODCALLTYPE CQivXml::FindElement(IDispatch* parent, BSTR name, IDispatch** element) noexcept
{
    return qiv::CallNoThrowAnswering(E_UNEXPECTED, [&] { return Core().FindElement(parent, name, element); });
}

// Internal operations.

HRESULT CQivXml::FindChildElement(IXMLElement* parent, const std::string& name, IXMLElement** element, bool create)
{
    // There is no boundary here, so an exception passes to the caller. Call this only from inside
    // one: escaping from a noexcept method, it would end the process.
    return Core().FindChildElement(parent, name, element, create);
}

HRESULT CQivXml::ResolvePath(std::string_view path, IXMLElement** element, bool create)
{
    return Core().ResolvePath(path, element, create);
}

HRESULT CQivXml::ReadElementText(IXMLElement* element, std::string& text)
{
    return Core().ReadElementText(element, text);
}

HRESULT CQivXml::WriteElementText(IXMLElement* element, const std::string& text)
{
    return Core().WriteElementText(element, text);
}

HRESULT CQivXml::ArrayToStrings(LONG sourceOffset, LONG count, const VARIANT& values,
                                std::vector<std::string>& list) noexcept
{
    // Static, as it needs neither document nor members. It is staged like the bulk setters, so
    // both answer an exception alike.
    return qiv::CallNoThrowInStages([&](qiv::StagedAnswer& answer) {
        return qiv::PropertyStore::ArrayToStrings(sourceOffset, count, values, list, answer);
    });
}

HRESULT CQivXml::WriteValueRange(BSTR path, LONG firstItem, LONG count, const std::vector<std::string>& list) noexcept
{
    return qiv::CallNoThrow([&] { return Core().WriteValueRange(path, firstItem, count, list); });
}

HRESULT CQivXml::ReadValueRange(BSTR path, LONG firstItem, LONG count, std::vector<std::string>& list) noexcept
{
    // Nothing here clears list when the read fails, so its content counts only after a success
    // status.
    return qiv::CallNoThrow([&] { return Core().ReadValueRange(path, firstItem, count, list); });
}
