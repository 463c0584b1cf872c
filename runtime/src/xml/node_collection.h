// The children of one node as an IXMLElementCollection. The collection is
// live: it reads the node's children on every call, so it reflects later
// additions and removals, and item is a direct index.
#pragma once

#include "xml/com_support.h"
#include "xml/live_object.h"
#include "xml/node.h"

namespace standin::xml {

class NodeCollection final : public Implements<NodeCollection, CreatorOwns, NoTypeInfoDispatch<IXMLElementCollection>>,
                             private LiveObject<STANDIN_OBJECT_XML_COLLECTION> {
public:
    // A collection over the node's children with one reference, owned by the
    // caller; null when memory runs out.
    static NodeCollection* Create(Node* owner) noexcept;

    // IXMLElementCollection
    HRESULT STDMETHODCALLTYPE put_length(LONG v) override;
    HRESULT STDMETHODCALLTYPE get_length(LONG* p) override;
    HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** ppUnk) override;
    // var1 is the index from 0, VT_I4 or any other number type; an index out
    // of range answers E_INVALIDARG with no element. A name (VT_BSTR) is a
    // lookup the component does not offer: E_NOTIMPL. var2 is not used.
    HRESULT STDMETHODCALLTYPE item(VARIANT var1, VARIANT var2, IDispatch** ppDisp) override;

private:
    friend Implements;

    explicit NodeCollection(Node* owner) noexcept;
    ~NodeCollection();

    ComPtr<Node> m_owner;
};

}  // namespace standin::xml
