// `qivxml get|set`: one value, an array item or a whole array at a path.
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
#include "host/value_output.h"
#include "host/value_types.h"
#include "platform/safe_array.h"
#include "platform/variant.h"

namespace qivhost {
namespace {

const OptionDefinition kTypeOption = {"type", 't', "TYPE"};
const OptionDefinition kEscapedOption = {"escaped", 'e', nullptr};
const OptionDefinition kJsonOption = {"json", '\0', nullptr};
const OptionDefinition kArrayOption = {"array", '\0', nullptr};

// Without the option the string type is used. On true, type is not null, which lets the commands
// dereference it; on false, the message is out and exitCode holds what the command must return.
bool TakeType(const char* command, const CommandLine& line, const ValueType*& type, int& exitCode)
{
    type = FindValueType(line.Value(kTypeOption.name, StringType().name));
    if (type) return true;
    exitCode = UsageError(command, "unknown type '" + line.Value(kTypeOption.name) + "' (" + ValueTypeNames() + ")");
    return false;
}

// The element at the path and what it holds; false after a message.
bool Locate(const char* command, IDispatch* object, const std::string& path, ElementRef& element, ElementShape& shape)
{
    // Each step runs only if the one before succeeded, so status keeps the first failure. A path
    // that leads nowhere is not a failure: the result is then true with an empty element and shape
    // not filled in, so callers test element before they look at shape.
    qiv::ComPtr<IXMLDocument> document;
    HRESULT status = TakeDocument(object, document);
    if (SUCCEEDED(status)) status = FindPath(document.Get(), Utf8ToUtf16(path), element);
    if (SUCCEEDED(status) && element) status = ShapeOf(element.Get(), IsRootName(path), shape);
    if (FAILED(status)) {
        Complain(command, "cannot follow the path " + path + ": " + FailureText(status));
        return false;
    }
    // A COUNT the object cannot read makes no array.
    LONG count = 0;
    // Only a readable count lets the form stay Array; otherwise the element counts as a plain
    // value, or as holding elements if it has children. Callers can therefore rely on ArrayCount
    // having worked once for a form of Array.
    if (element && shape.form == ElementForm::Array && !ArrayCount(object, path, count))
        shape.form = shape.children.empty() ? ElementForm::Plain : ElementForm::Elements;
    return true;
}

// The document a value command works on and what stands at its path; the
// runtime is made first and goes last, after the object made in it.
struct PathInDocument {
    ComRuntimeScope runtime;
    CreatedObject created;
    ElementRef element;
    ElementShape shape;
};

// Opens file and finds what stands at path; false once it has said why not.
bool OpenAtPath(const char* command, const CommandLine& line, const std::string& file, MissingFile missing,
                const std::string& path, PathInDocument& at)
{
    // The order matters: Locate works on the object that OpenDocument puts into at.created.
    return OpenDocument(command, line, file, missing, at.created) &&
           Locate(command, at.created.object.Get(), path, at.element, at.shape);
}

// The whole array, item by item: strings decoded as GetString hands them
// out, numbers through the array getter of their type.
bool PrintArray(IDispatch* object, const std::string& path, const ValueType& type, ValueStyle style, bool quiet)
{
    // Locate did not hand on the count it read, so it is asked for again.
    LONG count = 0;
    ArrayCount(object, path, count);
    // The output is gathered here and printed only at the end, so a failure halfway leaves nothing
    // on standard output. With quiet the items are still read, and the result still tells whether
    // that worked.
    std::string out = style == ValueStyle::Json ? "[" : "";
    auto add = [&](const VARIANT& item, LONG index) {
        // The separator goes before each item except the first, so two items give "[1, 2]" and
        // none gives "[]".
        if (style == ValueStyle::Json) out += (index > 0 ? ", " : "") + RenderValue(item, style);
        else out += RenderValue(item, style) + "\n";
    };
    if (type.variantType == VT_BSTR) {
        for (LONG index = 0; index < count; ++index) {
            const std::string itemPath = path + "[" + std::to_string(index) + "]";
            qiv::Variant item;
            HRESULT status = InvokeByName(object, type.getter, ArgumentsOf(TextArgument(itemPath)), &item);
            if (FAILED(status)) {
                Complain("get", "cannot read " + itemPath + " as " + type.name + ": " + FailureText(status));
                return false;
            }
            add(*item, index);
        }
    } else if (count > 0) {
        // Numbers are fetched in one call for the whole array. An empty array skips this and
        // prints no items.
        qiv::Variant items;
        HRESULT status = InvokeByName(
            object, type.arrayGetter,
            ArgumentsOf(TextArgument(path), qiv::Variant::FromLong(0), qiv::Variant::FromLong(count)), &items);
        // A success status is not enough: the result must also be an array that is really there,
        // or the calls below would work on a wrong union member or a null pointer. A wrong result
        // is reported as E_FAIL.
        if (FAILED(status) || !(items->vt & VT_ARRAY) || !items->parray) {
            Complain("get", "cannot read the array " + path + " as " + type.name + ": " +
                                FailureText(FAILED(status) ? status : E_FAIL));
            return false;
        }
        // The array may start at an index other than 0. With a lower bound of 1, item 0 is read
        // from position 1.
        LONG lower = 0;
        SafeArrayGetLBound(items->parray, 1, &lower);
        for (LONG index = 0; index < count; ++index) {
            qiv::Variant item;
            // SafeArrayGetElement writes the bare value without its type, so the type is set by
            // hand. The number members of a VARIANT share one address, so &lVal serves for each
            // number type, not only for LONG.
            item->vt = type.variantType;
            LONG position = lower + index;
            if (FAILED(SafeArrayGetElement(items->parray, &position, &item->lVal))) {
                // No value was stored, so the item must not claim to hold one.
                item->vt = VT_EMPTY;
                return false;
            }
            add(*item, index);
        }
    }
    if (style == ValueStyle::Json) out += "]\n";
    if (!quiet) std::cout << out;
    return true;
}

// The values given for an array of a number type, converted as the object
// converts them; false after a message naming the first that does not fit.
bool ConvertedItems(const ValueType& type, const Arguments& values, qiv::SafeArray& array)
{
    // A vector that starts at index 0, with one place for each value given; it is created even
    // when there are no values.
    array = qiv::SafeArray(SafeArrayCreateVector(type.variantType, 0, static_cast<ULONG>(values.size())));
    if (!array) {
        Complain("set", "cannot make the array: " + FailureText(E_OUTOFMEMORY));
        return false;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        // The text is converted in place: as VT_I2, "12" becomes 12, "abc" fails as a type
        // mismatch and "70000" as an overflow. The message counts items from 0, as item paths do.
        qiv::Variant item = TextArgument(values[i]);
        HRESULT status = VariantChangeType(item.Get(), item.Get(), 0, type.variantType);
        LONG index = static_cast<LONG>(i);
        // SafeArrayPutElement wants the address of the bare value, which is the same for each
        // number member of the union.
        if (SUCCEEDED(status)) status = SafeArrayPutElement(array.Get(), &index, &item->lVal);
        if (FAILED(status)) {
            Complain("set", "item " + std::to_string(i) + " '" + values[i] + "' is not a " + type.name + ": " +
                                FailureText(status));
            return false;
        }
    }
    return true;
}

// Sizes the array with SetCount and then fills it, strings one by one and numbers in a single
// call. It changes only the object; SetCommand saves the file afterwards.
bool StoreArray(IDispatch* object, const std::string& path, const ValueType& type, const Arguments& values)
{
    qiv::SafeArray items;
    // Converted before SetCount, so a value that does not fit is refused while the array in the
    // object still has its old size and items.
    if (type.variantType != VT_BSTR && !ConvertedItems(type, values, items)) return false;
    const LONG count = static_cast<LONG>(values.size());
    HRESULT status =
        InvokeByName(object, "SetCount", ArgumentsOf(TextArgument(path), qiv::Variant::FromLong(count)), nullptr);
    if (FAILED(status)) {
        Complain("set", "cannot size the array " + path + ": " + FailureText(status));
        return false;
    }
    if (type.variantType == VT_BSTR) {
        // Item by item, so that text beyond the printable range is encoded
        // as a scalar string is.
        for (LONG index = 0; index < count; ++index) {
            const std::string itemPath = path + "[" + std::to_string(index) + "]";
            status = InvokeByName(object, type.setter,
                                  ArgumentsOf(TextArgument(itemPath), TextArgument(values[static_cast<size_t>(index)])),
                                  nullptr);
            if (FAILED(status)) {
                Complain("set", "cannot store " + itemPath + ": " + FailureText(status));
                return false;
            }
        }
        return true;
    }
    // SetCount has already done all there is to do for an array without items.
    if (count == 0) return true;
    qiv::Variant argument;
    argument->vt = static_cast<VARTYPE>(VT_ARRAY | type.variantType);
    // Detach hands the array over to the variant, which is then moved into the call's arguments;
    // items no longer owns it. The type in vt must name the same element type the array was
    // created with.
    argument->parray = items.Detach();
    status = InvokeByName(object, type.arraySetter,
                          ArgumentsOf(TextArgument(path), qiv::Variant::FromLong(0), qiv::Variant::FromLong(0),
                                      qiv::Variant::FromLong(count), std::move(argument)),
                          nullptr);
    if (FAILED(status)) {
        Complain("set", "cannot store the array " + path + ": " + FailureText(status));
        return false;
    }
    return true;
}

}  // namespace

// Checks the command line before opening the file, then answers by what stands at the path: a
// whole array, a single value, or a refusal for an element that holds others. An empty path result
// has its own exit code, kExitNoValue, so a script can tell it from a failure.
int GetCommand(const Arguments& args)
{
    CommandLine line;
    int exitCode = kExitOk;
    const ValueType* type = nullptr;
    // TakeType reads the parsed line, so it must come second; whichever of the two fails has set
    // exitCode.
    if (!ParseCommand("get", args, {kTypeOption, kEscapedOption, kJsonOption, kProgIdOption, kModuleOption}, line,
                      exitCode) ||
        !TakeType("get", line, type, exitCode))
        return exitCode;
    if (line.Operands().size() != 2) return UsageError("get", "expected FILE PATH");
    if (line.Has(kEscapedOption.name) && line.Has(kJsonOption.name))
        return UsageError("get", "--escaped and --json exclude each other");
    const ValueStyle style = line.Has(kJsonOption.name)      ? ValueStyle::Json
                             : line.Has(kEscapedOption.name) ? ValueStyle::Escaped
                                                             : ValueStyle::Raw;
    const bool quiet = line.Has(kQuietOption.name);
    const std::string& file = line.Operands()[0];
    const std::string& path = line.Operands()[1];

    PathInDocument at;
    if (!OpenAtPath("get", line, file, MissingFile::Fails, path, at)) return kExitFailure;
    IDispatch* object = at.created.object.Get();
    // These are references into at, which owns the document and must stay in scope as long as they
    // are used.
    const ElementRef& element = at.element;
    const ElementShape& shape = at.shape;
    // Comes before any look at shape, which Locate fills in only for an element it found.
    if (!element) {
        Complain("get", "no value at " + path + " in " + InputName(file));
        return kExitNoValue;
    }
    if (shape.form == ElementForm::Array) return PrintArray(object, path, *type, style, quiet) ? kExitOk : kExitFailure;
    if (shape.form == ElementForm::Elements) {
        Complain("get", path + " holds elements, not a value (qivxml list shows the values below it)");
        return kExitFailure;
    }
    qiv::Variant value;
    HRESULT status = InvokeByName(object, type->getter, ArgumentsOf(TextArgument(path)), &value);
    if (FAILED(status)) {
        Complain("get", "cannot read " + path + " as " + type->name + ": " + FailureText(status));
        return kExitFailure;
    }
    // The value has been read by now, so with quiet the exit code still tells whether the path
    // holds a value of that type.
    if (!quiet) std::cout << RenderValue(*value, style) << "\n";
    return kExitOk;
}

// Refuses whatever does not fit the element at the path, changes the object in memory and saves it
// last. Every failure before SaveDocument returns early, so the file is not written with half a
// change.
int SetCommand(const Arguments& args)
{
    CommandLine line;
    int exitCode = kExitOk;
    const ValueType* type = nullptr;
    if (!ParseCommand("set", args, {kTypeOption, kArrayOption, kProgIdOption, kModuleOption}, line, exitCode) ||
        !TakeType("set", line, type, exitCode))
        return exitCode;
    const bool array = line.Has(kArrayOption.name);
    const Arguments& operands = line.Operands();
    if (!array && operands.size() != 3)
        return UsageError("set", operands.size() > 3 ? "expected one VALUE (several make an array with --array)"
                                                     : "expected FILE PATH VALUE");
    // Two operands are enough with --array: a file and a name without values store an array of 0
    // items.
    if (array && operands.size() < 2) return UsageError("set", "expected FILE NAME VALUE...");
    const std::string& file = operands[0];
    const std::string& path = operands[1];
    if (array && !IsRootName(path))
        return UsageError("set", "--array takes the name of an element directly below the root, not " + path);

    PathInDocument at;
    // Unlike get, this passes MissingFile::IsNew, so a file that does not exist yet is not refused
    // as such.
    if (!OpenAtPath("set", line, file, MissingFile::IsNew, path, at)) return kExitFailure;
    IDispatch* object = at.created.object.Get();
    const ElementRef& element = at.element;
    const ElementShape& shape = at.shape;
    if (element && shape.form == ElementForm::Elements) {
        Complain("set", "cannot store at " + path + ": it holds elements, not a value (qivxml list shows them)");
        return kExitFailure;
    }
    if (array) {
        // An array may replace an array, whatever its size, or be put where nothing stands yet; a
        // plain value is not overwritten.
        if (element && shape.form != ElementForm::Array) {
            Complain("set", "cannot store an array at " + path + ": it holds a value (delete it first)");
            return kExitFailure;
        }
        // The first two operands are the file and the name; the rest are the items.
        const Arguments values(operands.begin() + 2, operands.end());
        if (!StoreArray(object, path, *type, values)) return kExitFailure;
    } else {
        const std::string& value = operands[2];
        LONG count = 0;
        // The count is read again because the message shows it.
        if (element && shape.form == ElementForm::Array && ArrayCount(object, path, count)) {
            Complain("set", "cannot store at " + path + ": it is an array of " + std::to_string(count) +
                                " items (set an item, as " + path + "[0], or the whole array with --array)");
            return kExitFailure;
        }
        std::string arrayName;
        LONG index = 0;
        // Guards a path that names an array item. With 3 items, index 2 goes on to the setter and
        // index 3 is refused here. If the count cannot be read, the setter decides.
        if (SplitItemPath(path, arrayName, index) && ArrayCount(object, arrayName, count) && index >= count) {
            Complain("set", "cannot store at " + path + ": the array " + arrayName + " has " + std::to_string(count) +
                                " items (set the whole array with --array)");
            return kExitFailure;
        }
        // The value travels as text; late binding converts it to the setter's type.
        HRESULT status =
            InvokeByName(object, type->setter, ArgumentsOf(TextArgument(path), TextArgument(value)), nullptr);
        if (FAILED(status)) {
            Complain("set", "cannot store " + value + " at " + path + " as " + type->name + ": " + FailureText(status));
            return kExitFailure;
        }
    }
    if (!SaveDocument(object, "set", file)) return kExitFailure;
    // The confirmation goes to standard output, so it is left out when the operand stands for the
    // standard stream.
    if (!line.Has(kQuietOption.name) && file != kStandardStream)
        std::cout << "set " << path
                  << (array ? " (" + std::to_string(operands.size() - 2) + " items)" : " = " + operands[2]) << " in "
                  << file << "\n";
    return kExitOk;
}

}  // namespace qivhost
