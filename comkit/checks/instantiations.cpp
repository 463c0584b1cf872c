// Instantiates the owners and a generated IUnknown in whole, so that each
// build compiles every member against its own platform headers, used or not.
#include <comkit/bstr.h>
#include <comkit/com_ptr.h>
#include <comkit/document_interfaces.h>
#include <comkit/early_return.h>
#include <comkit/error_boundary.h>
#include <comkit/implements.h>
#include <comkit/kernel_handles.h>
#include <comkit/safe_array.h>
#include <comkit/variant.h>

// Forces the compiler to generate code for the ownership templates and for one sample COM object,
// whose methods only answer fixed statuses. The function at the end then uses what class
// instantiation leaves out: the free function templates, the exception boundary and the
// early-return macro.
template class comkit::Handle<comkit::BstrTraits>;
template class comkit::Handle<comkit::VariantTraits>;
template class comkit::Handle<comkit::SafeArrayTraits>;
template class comkit::Handle<comkit::GlobalMemoryTraits>;
template class comkit::Handle<comkit::RegistryKeyTraits>;
template class comkit::Handle<comkit::FileHandleTraits>;
#if !defined(_WIN32)
template class comkit::Handle<comkit::FileDescriptorTraits>;
#endif
// Member templates such as As and CopyTo are not generated by this; they need a call with a
// concrete type.
template class comkit::ComPtr<IStream>;

namespace {

// SelfIdentity cannot come first, since the first entry supplies IUnknown; ImplementationOf relies
// on it being listed.
class Persisted final : public comkit::Implements<Persisted, comkit::CountedFrom<0, E_INVALIDARG>, IClassFactory,
                                                  IPersistStreamInit, comkit::SelfIdentity> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }
};

}  // namespace

COMKIT_INTERFACE_ID(Persisted, IID_NULL);

// Reached from an exported-looking function, so that nothing is discarded
// before it is compiled.
HRESULT ComkitInstantiationCheck(IUnknown* unknown) noexcept
{
    return comkit::CallNoThrow([&] {
        comkit::ComPtr<Persisted> persisted = comkit::ImplementationOf<Persisted>(unknown);
        comkit::ComPtr<IStream> stream;
        // A null unknown leaves here with E_POINTER, after ImplementationOf has answered it with a
        // null pointer.
        RETURN_IF_FAILED(comkit::QueryTo(unknown, stream));
        // Detach empties the temporary Bstr, so its destructor does not free the string handed on.
        comkit::Variant value = comkit::Variant::FromBstr(comkit::Bstr::CopyNoThrow(nullptr, 0).Detach());
        return persisted ? S_OK : S_FALSE;
    });
}
