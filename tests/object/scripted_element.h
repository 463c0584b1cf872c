// An element whose requests answer as a test scripts them: the statuses of
// its children request, of the collection's length and item requests, and
// of each child's interface query and tag-name request. The document
// component never fails these on its own, so the lookup's rules for failed
// requests can only be seen through such a parent.
#pragma once

#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/error_boundary.h"
#include "platform/implements.h"
#include "platform/platform.h"

namespace qiv::test {

struct ChildScript {
    std::u16string tag;
    bool hasTag = true;        // false: the tag-name request gives no string
    HRESULT fetch = S_OK;      // the collection's item request for this child
    HRESULT query = S_OK;      // its query for IXMLElement
    HRESULT tagStatus = S_OK;  // its tag-name request
};

struct ParentScript {
    HRESULT children = S_OK;    // get_children
    bool hasCollection = true;  // false: get_children gives no collection
    HRESULT length = S_OK;      // get_length
    std::vector<ChildScript> items;
    HRESULT addChild = S_OK;
};

// Reference counting, and E_NOTIMPL for every request a lookup never makes.
template <class Interface>
class ScriptedObject : public Interface {
public:
    ScriptedObject() = default;
    ScriptedObject(const ScriptedObject&) = delete;
    ScriptedObject& operator=(const ScriptedObject&) = delete;
    virtual ~ScriptedObject() = default;

    ULONG STDMETHODCALLTYPE AddRef() override { return m_references.Increment(); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = m_references.Decrement();
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

protected:
    // The interfaces every object answers; queryStatus is what a query for
    // the object's own interface answers.
    HRESULT Answer(REFIID riid, void** object, HRESULT queryStatus)
    {
        if (FAILED(queryStatus) && IsEqualGUID(riid, IidOf<Interface>())) {
            *object = nullptr;
            return queryStatus;
        }
        return InterfaceTable<Interface>::Query(this, riid, object);
    }

private:
    comkit::ReferenceCount<1> m_references;
};

class ScriptedElement : public ScriptedObject<IXMLElement> {
public:
    // A scripted child.
    explicit ScriptedElement(const ChildScript& child) : m_child(child) {}
    // A scripted parent, with children made once so that lookups hand back
    // the same objects every time.
    explicit ScriptedElement(const ParentScript& parent) : m_parent(parent)
    {
        for (const ChildScript& child : parent.items) {
            m_children.push_back(ComPtr<ScriptedElement>::Attach(new ScriptedElement(child)));
        }
    }

    const ChildScript& Script() const { return m_child; }
    const std::vector<ComPtr<ScriptedElement>>& Children() const { return m_children; }
    LONG Appended() const { return m_appended; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        return Answer(riid, object, m_child.query);
    }
    HRESULT STDMETHODCALLTYPE get_tagName(BSTR* tag) override
    {
        *tag = m_child.hasTag ? SysAllocStringLen(m_child.tag.data(), static_cast<UINT>(m_child.tag.size())) : nullptr;
        return m_child.tagStatus;
    }
    HRESULT STDMETHODCALLTYPE get_children(IXMLElementCollection** children) override;
    HRESULT STDMETHODCALLTYPE addChild(IXMLElement*, LONG, LONG) override
    {
        ++m_appended;
        return m_parent.addChild;
    }

    HRESULT STDMETHODCALLTYPE put_tagName(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_parent(IXMLElement**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE setAttribute(BSTR, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE getAttribute(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE removeAttribute(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_type(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_text(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_text(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE removeChild(IXMLElement*) override { return E_NOTIMPL; }

private:
    ChildScript m_child;
    ParentScript m_parent;
    std::vector<ComPtr<ScriptedElement>> m_children;
    LONG m_appended = 0;
};

class ScriptedCollection : public ScriptedObject<IXMLElementCollection> {
public:
    explicit ScriptedCollection(ScriptedElement* parent, HRESULT length) : m_parent(parent), m_length(length) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override { return Answer(riid, object, S_OK); }
    HRESULT STDMETHODCALLTYPE get_length(LONG* length) override
    {
        *length = static_cast<LONG>(m_parent->Children().size());
        return m_length;
    }
    HRESULT STDMETHODCALLTYPE item(VARIANT index, VARIANT, IDispatch** child) override
    {
        *child = nullptr;
        ScriptedElement* element = m_parent->Children().at(static_cast<size_t>(index.lVal)).Get();
        const HRESULT fetch = element->Script().fetch;
        RETURN_IF_FAILED(fetch);
        element->AddRef();
        *child = element;
        return fetch;
    }
    HRESULT STDMETHODCALLTYPE put_length(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown**) override { return E_NOTIMPL; }

private:
    ComPtr<ScriptedElement> m_parent;
    HRESULT m_length;
};

inline HRESULT STDMETHODCALLTYPE ScriptedElement::get_children(IXMLElementCollection** children)
{
    *children = nullptr;
    if (SUCCEEDED(m_parent.children) && m_parent.hasCollection) {
        *children = new ScriptedCollection(this, m_parent.length);
    }
    return m_parent.children;
}

}  // namespace qiv::test
