/*
 * Walks a document from its root and builds a tree of nodes, each with the path that reaches it.
 * ListValues hands the root's children to ListChildren, which names and filters them and has
 * Describe fill each node; Describe goes back to ListChildren for nested elements and to itself
 * for array items. The first failed call ends the whole walk. ArrayCount and StringValue ask the
 * object itself, by method name, rather than the document.
 */
#include "host/value_listing.h"

#include <set>

#include "host/late_binding.h"
#include "host/script_syntax.h"
#include "host/text_output.h"
#include "platform/ascii_case.h"
#include "platform/variant.h"

namespace qivhost {
namespace {

std::string Folded(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded) c = qiv::FoldAsciiCase(c);
    return folded;
}

HRESULT Describe(IDispatch* object, ElementRef element, const std::string& name, const std::string& path,
                 bool directlyBelowRoot, ValueNode& node);

HRESULT ListChildren(IDispatch* object, const std::vector<ElementRef>& children, const std::string& prefix,
                     bool belowRoot, std::vector<ValueNode>& values)
{
    // The set is new for each parent, so equal names clash only among siblings, and there
    // regardless of ASCII case.
    std::set<std::string> seen;
    for (const ElementRef& child : children) {
        const std::string name = TagName(child.Get());
        if (name.empty() || name.find_first_of(".[") != std::string::npos) continue;
        // Lookups take the first match: a later namesake has no path.
        if (!seen.insert(Folded(name)).second) continue;
        ValueNode node;
        // The prefix is empty only for the root's children: B below A becomes A.B, while A itself
        // stays A.
        RETURN_IF_FAILED(Describe(object, child, name, prefix.empty() ? name : prefix + "." + name, belowRoot, node));
        values.push_back(std::move(node));
    }
    return S_OK;
}

HRESULT Describe(IDispatch* object, ElementRef element, const std::string& name, const std::string& path,
                 bool directlyBelowRoot, ValueNode& node)
{
    ElementShape shape;
    RETURN_IF_FAILED(ShapeOf(element.Get(), directlyBelowRoot, shape));
    node.name = name;
    node.path = path;
    node.form = shape.form;
    node.element = element;
    // A COUNT that the object cannot read makes no array of the element.
    if (node.form == ElementForm::Array && !ArrayCount(object, name, node.count))
        node.form = shape.children.empty() ? ElementForm::Plain : ElementForm::Elements;
    if (node.form == ElementForm::Elements) return ListChildren(object, shape.children, path, false, node.children);
    if (node.form != ElementForm::Array) return S_OK;
    // Item 3 of A is the child VALUE3 and gets the path A[3]. A count of zero or less gives no
    // items.
    for (LONG index = 0; index < node.count; ++index) {
        const std::string digits = std::to_string(index);
        ElementRef item;
        RETURN_IF_FAILED(FindChild(element.Get(), u"VALUE" + std::u16string(digits.begin(), digits.end()), item));
        ValueNode itemNode;
        if (item) {
            RETURN_IF_FAILED(Describe(object, item, "VALUE" + digits, path + "[" + digits + "]", false, itemNode));
        } else {
            // A missing item still takes its place, so that a child's position equals its index;
            // its name and element stay empty.
            itemNode.path = path + "[" + digits + "]";
            itemNode.present = false;
        }
        node.children.push_back(std::move(itemNode));
    }
    return S_OK;
}

}  // namespace

HRESULT ListValues(IDispatch* object, IXMLDocument* document, std::vector<ValueNode>& values)
{
    // Cleared first, so that a document without a root succeeds with an empty list.
    values.clear();
    ElementRef root;
    RETURN_IF_FAILED(document->get_root(root.Put()));
    if (!root) return S_OK;
    ElementShape shape;
    // Only the root's children are used: its own form is ignored and its name is part of no path.
    RETURN_IF_FAILED(ShapeOf(root.Get(), false, shape));
    return ListChildren(object, shape.children, std::string(), true, values);
}

bool ArrayCount(IDispatch* object, const std::string& name, LONG& count)
{
    qiv::Variant result;
    if (FAILED(InvokeByName(object, "GetCount", ArgumentsOf(TextArgument(name)), &result))) return false;
    // Converts in place, so a count returned as another numeric type is accepted too. On failure
    // the caller's count is left as it was.
    if (FAILED(VariantChangeType(result.Get(), result.Get(), 0, VT_I4))) return false;
    count = result->lVal;
    return true;
}

bool StringValue(IDispatch* object, const std::string& path, qiv::Bstr& value)
{
    qiv::Variant result;
    if (FAILED(InvokeByName(object, "GetString", ArgumentsOf(TextArgument(path)), &result)) || result->vt != VT_BSTR)
        return false;
    // The string changes owner without a copy; the type is then emptied, or result would free it
    // as well.
    value = qiv::Bstr::Attach(result->bstrVal);
    result->vt = VT_EMPTY;
    return true;
}

const char* FormName(ElementForm form)
{
    switch (form) {
    case ElementForm::Plain: return "plain";
    case ElementForm::Encoded: return "encoded";
    case ElementForm::Array: return "array";
    case ElementForm::Elements: return "elements";
    }
    return "plain";
}

}  // namespace qivhost
