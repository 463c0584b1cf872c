// `qivxml show|list|delete`: whole documents and their values.
#include <iostream>

#include "host/commands.h"
#include "host/document_file.h"
#include "host/document_tree.h"
#include "host/late_binding.h"
#include "host/object_source.h"
#include "host/script_syntax.h"
#include "host/status_names.h"
#include "host/text_output.h"
#include "host/value_listing.h"
#include "platform/bstr.h"
#include "platform/variant.h"

namespace qivhost {
namespace {

// Accepted by both show and list, which print different JSON: one object that mirrors the
// document, or a flat array with an entry for each value.
const OptionDefinition kJsonOption = {"json", '\0', nullptr};
const OptionDefinition kDecodedOption = {"decoded", '\0', nullptr};

// DecodeInPlace removes this attribute once an element holds its decoded text.
const char16_t kEncodedAttribute[] = u"ENCODED";

// Creates the object, loads FILE into it and takes its document; false
// after a message.
bool OpenDocumentTree(const char* command, const CommandLine& line, const std::string& file, CreatedObject& created,
                      qiv::ComPtr<IXMLDocument>* document)
{
    // A failure here is passed on without a message from this function; only a failed TakeDocument
    // is reported below. MissingFile::Fails means these commands never start from an empty
    // document.
    if (!OpenDocument(command, line, file, MissingFile::Fails, created)) return false;
    HRESULT status = TakeDocument(created.object.Get(), *document);
    if (FAILED(status)) Complain(command, "cannot reach the document of the helper object: " + FailureText(status));
    return SUCCEEDED(status);
}

// Wraps ListValues so that a failure is reported once under the command's name, and the callers
// only have to choose an exit code.
bool Values(const char* command, IDispatch* object, IXMLDocument* document, std::vector<ValueNode>& values)
{
    HRESULT status = ListValues(object, document, values);
    if (FAILED(status)) Complain(command, "cannot read the document's values: " + FailureText(status));
    return SUCCEEDED(status);
}

// Declared ahead because JsonObject and JsonValue call each other, one level of the tree at a
// time.
std::string JsonValue(IDispatch* object, const ValueNode& node);

// Writes the children in the order of the vector, so the output keeps the order ListValues gave. A
// child that is not present still gets its key, with null as its value: {"Name": "x", "Size":
// null}.
std::string JsonObject(IDispatch* object, const std::vector<ValueNode>& children)
{
    std::string out = "{";
    for (size_t i = 0; i < children.size(); ++i)
        out += (i ? ", " : "") + JsonQuoted(children[i].name) + ": " + JsonValue(object, children[i]);
    return out + "}";
}

// A value decoded, an array as a list, elements as an object; null for
// what cannot be read.
std::string JsonValue(IDispatch* object, const ValueNode& node)
{
    // An absent item of an array becomes null and is not skipped, so later items keep their
    // positions: three items with the second absent give ["a", null, "c"].
    if (!node.present) return "null";
    switch (node.form) {
    case ElementForm::Elements: return JsonObject(object, node.children);
    case ElementForm::Array: {
        std::string out = "[";
        for (size_t i = 0; i < node.children.size(); ++i) out += (i ? ", " : "") + JsonValue(object, node.children[i]);
        return out + "]";
    }
    // Both forms leave the switch for the same read by path below; whether the text is stored
    // encoded makes no difference to the JSON.
    case ElementForm::Plain:
    case ElementForm::Encoded: break;
    }
    qiv::Bstr text;
    // A failed read gives null, while an empty string that was read gives "", so the two stay
    // distinct in the output.
    return StringValue(object, node.path, text) ? JsonQuoted(Utf8Of(text.Get())) : "null";
}

// Appends one line of path, tab and form for each value, parents before children. An element that
// only holds other elements gets no line itself, but its children are still visited. An array gets
// a line with its count, such as "Points<tab>array 3", followed by the lines of its items.
void ListLines(const std::vector<ValueNode>& values, std::string& out)
{
    for (const ValueNode& node : values) {
        // Skips the node together with everything below it, as ListJson does.
        if (!node.present) continue;
        if (node.form == ElementForm::Array) out += node.path + "\tarray " + std::to_string(node.count) + "\n";
        else if (node.form != ElementForm::Elements) out += node.path + "\t" + FormName(node.form) + "\n";
        ListLines(node.children, out);
    }
}

// Appends flat entries to out, which the caller must have started with "[". The same string is
// passed down through the recursion, so its length tells whether an entry has already been written
// at any depth.
void ListJson(IDispatch* object, const std::vector<ValueNode>& values, std::string& out)
{
    for (const ValueNode& node : values) {
        if (!node.present) continue;
        if (node.form != ElementForm::Elements) {
            // With only "[" in out the size is 1 and no separator is written; after the first
            // entry it is larger, and each further entry begins with a comma and a new line.
            out += std::string(out.size() > 1 ? ",\n " : "") + "{\"path\": " + JsonQuoted(node.path) +
                   ", \"form\": " + JsonQuoted(FormName(node.form));
            if (node.form == ElementForm::Array) out += ", \"count\": " + std::to_string(node.count);
            // An array's entry carries the whole list here, and its items then get entries of
            // their own from the recursive call below.
            out += ", \"value\": " + JsonValue(object, node) + "}";
        }
        ListJson(object, node.children, out);
    }
}

// Puts the decoded text in place of every encoded one and drops the marks:
// the document then reads as the values' text.
HRESULT DecodeInPlace(IDispatch* object, const std::vector<ValueNode>& values)
{
    for (const ValueNode& node : values) {
        // Children are handled first, whatever the form of the node itself, so encoded values at
        // any depth are reached. The first failing call ends the walk and leaves the values
        // already handled decoded.
        RETURN_IF_FAILED(DecodeInPlace(object, node.children));
        if (node.form != ElementForm::Encoded || !node.present) continue;
        qiv::Bstr text;
        // The text is read while the stored content and its mark are still in place. A value that
        // cannot be read is left as it was, still marked, and the walk goes on.
        if (!StringValue(object, node.path, text)) continue;
        qiv::ComPtr<IXMLElementCollection> children;
        RETURN_IF_FAILED(node.element->get_children(children.Put()));
        qiv::ComPtr<IDispatch> first;
        // The text of an element is a child node of its own, so the new text is put on the first
        // child and not on the element.
        if (children) RETURN_IF_FAILED(children->item(qiv::LongVariant(0), qiv::EmptyVariant(), first.Put()));
        ElementRef textNode;
        if (first) RETURN_IF_FAILED(qiv::QueryTo(first.Get(), textNode));
        // An encoded element without children has no node to fill; it only loses its mark.
        if (textNode) RETURN_IF_FAILED(textNode->put_text(text.Get()));
        qiv::Bstr mark = BstrOf(kEncodedAttribute);
        // The mark goes last, after the text was replaced. If put_text fails, the element keeps
        // its mark along with its old content.
        RETURN_IF_FAILED(node.element->removeAttribute(mark.Get()));
    }
    return S_OK;
}

// Compares COM identity: two interface pointers belong to the same object exactly when their
// IUnknown pointers are equal. Comparing the IXMLElement pointers directly would not be enough,
// since an object may hand out different ones.
bool IsRoot(IXMLDocument* document, IXMLElement* element)
{
    ElementRef root;
    if (FAILED(document->get_root(root.Put())) || !root) return false;
    qiv::ComPtr<IUnknown> a, b;
    return SUCCEEDED(qiv::QueryTo(root.Get(), a)) && SUCCEEDED(qiv::QueryTo(element, b)) && a.Get() == b.Get();
}

}  // namespace

int ShowCommand(const Arguments& args)
{
    CommandLine line;
    int exitCode = kExitOk;
    if (!ParseCommand("show", args, {kDecodedOption, kJsonOption, kProgIdOption, kModuleOption}, line, exitCode))
        return exitCode;
    if (line.Operands().size() != 1) return UsageError("show", "expected FILE");
    if (line.Has(kDecodedOption.name) && line.Has(kJsonOption.name))
        return UsageError("show", "--decoded and --json exclude each other");
    const bool quiet = line.Has(kQuietOption.name);
    // Locals are destroyed in reverse order, so document and created let go of their objects while
    // this scope still stands. Keep it declared before them.
    ComRuntimeScope runtime;
    CreatedObject created;
    qiv::ComPtr<IXMLDocument> document;
    if (!OpenDocumentTree("show", line, line.Operands()[0], created, &document)) return kExitFailure;
    IDispatch* object = created.object.Get();
    if (line.Has(kJsonOption.name) || line.Has(kDecodedOption.name)) {
        std::vector<ValueNode> values;
        if (!Values("show", object, document.Get(), values)) return kExitFailure;
        if (line.Has(kJsonOption.name)) {
            // With quiet set the document has still been loaded and its values listed, so the exit
            // code tells whether that worked.
            if (!quiet) std::cout << JsonObject(object, values) << "\n";
            return kExitOk;
        }
        // Changes only the document in memory, so that GetXml below returns it with decoded text.
        // No save follows, and FILE keeps its encoded values.
        HRESULT status = DecodeInPlace(object, values);
        // The document may be partly decoded at this point, so nothing of it is printed.
        if (FAILED(status)) {
            Complain("show", "cannot decode the document's strings: " + FailureText(status));
            return kExitFailure;
        }
    }
    qiv::Variant xml;
    HRESULT status = InvokeByName(object, "GetXml", CallArguments(), &xml);
    // A call that succeeds but returns something other than a string counts as a failure too,
    // reported as E_FAIL because status itself holds no error.
    if (FAILED(status) || xml->vt != VT_BSTR) {
        Complain("show", "cannot read the document: " + FailureText(FAILED(status) ? status : E_FAIL));
        return kExitFailure;
    }
    if (!quiet) std::cout << Utf8Of(xml->bstrVal) << "\n";
    return kExitOk;
}

int ListCommand(const Arguments& args)
{
    CommandLine line;
    int exitCode = kExitOk;
    if (!ParseCommand("list", args, {kJsonOption, kProgIdOption, kModuleOption}, line, exitCode)) return exitCode;
    if (line.Operands().size() != 1) return UsageError("list", "expected FILE");
    ComRuntimeScope runtime;
    CreatedObject created;
    qiv::ComPtr<IXMLDocument> document;
    if (!OpenDocumentTree("list", line, line.Operands()[0], created, &document)) return kExitFailure;
    std::vector<ValueNode> values;
    if (!Values("list", created.object.Get(), document.Get(), values)) return kExitFailure;
    std::string out;
    if (line.Has(kJsonOption.name)) {
        // ListJson relies on this first character to decide where commas go. A document without
        // values gives "[]".
        out = "[";
        ListJson(created.object.Get(), values, out);
        out += "]\n";
    } else {
        ListLines(values, out);
    }
    if (!line.Has(kQuietOption.name)) std::cout << out;
    return kExitOk;
}

int DeleteCommand(const Arguments& args)
{
    CommandLine line;
    int exitCode = kExitOk;
    if (!ParseCommand("delete", args, {kProgIdOption, kModuleOption}, line, exitCode)) return exitCode;
    if (line.Operands().size() != 2) return UsageError("delete", "expected FILE PATH");
    const std::string& file = line.Operands()[0];
    const std::string& path = line.Operands()[1];
    ComRuntimeScope runtime;
    CreatedObject created;
    qiv::ComPtr<IXMLDocument> document;
    if (!OpenDocumentTree("delete", line, file, created, &document)) return kExitFailure;
    IDispatch* object = created.object.Get();
    ElementRef element;
    // A path that leads nowhere is a success with an empty element, which gets its own exit code
    // below; a failure means the path could not be followed, for instance because an index is not
    // a number.
    HRESULT status = FindPath(document.Get(), Utf8ToUtf16(path), element);
    if (FAILED(status)) {
        Complain("delete", "cannot follow the path " + path + ": " + FailureText(status));
        return kExitFailure;
    }
    if (!element) {
        Complain("delete", "no value at " + path + " in " + InputName(file));
        return kExitNoValue;
    }
    // Checked before the removal, so the user gets a clear message instead of a failure from the
    // document component.
    if (IsRoot(document.Get(), element.Get())) {
        Complain("delete", "the path " + path + " names the document's root, which cannot be deleted");
        return kExitFailure;
    }
    std::string arrayName;
    LONG index = 0, count = 0;
    // For "Points[2]" arrayName becomes "Points", and the deletion is refused if ArrayCount finds
    // such an array. Removing a single item would leave the array's count at odds with its items.
    // Other paths go on to the removal.
    if (SplitItemPath(path, arrayName, index) && ArrayCount(object, arrayName, count)) {
        Complain("delete", "cannot delete " + path + ": it is an item of the array " + arrayName +
                               " (delete the whole array, or set it anew with set --array)");
        return kExitFailure;
    }
    ElementRef parent;
    status = element->get_parent(parent.Put());
    // Removal goes through the parent. A parent that is missing although the call succeeded is
    // reported as E_FAIL below.
    if (SUCCEEDED(status) && parent) status = parent->removeChild(element.Get());
    if (FAILED(status) || !parent) {
        Complain("delete", "cannot delete " + path + ": " + FailureText(FAILED(status) ? status : E_FAIL));
        return kExitFailure;
    }
    // Only now does the file change; every earlier return leaves it untouched.
    if (!SaveDocument(object, "delete", file)) return kExitFailure;
    // For "-" standard output carries the document itself, and this line would end up inside it.
    if (!line.Has(kQuietOption.name) && file != kStandardStream)
        std::cout << "deleted " << path << " from " << file << "\n";
    return kExitOk;
}

}  // namespace qivhost
