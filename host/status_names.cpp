/*
 * Translates an HRESULT into a symbolic name and a sentence for the user. StatusName and
 * StatusSentence follow the same path: first the shared table, then a switch over a few Win32
 * codes wrapped in an HRESULT, then a general answer, so a status always gets some text.
 * FailureText joins the two results. A status added to one switch needs a case in the other, or
 * its name and its sentence will not match in detail.
 */
#include "host/status_names.h"

#include <cstdio>

namespace qivhost {
namespace {

// One row serves both lookups, so the name and the sentence of a status in the table cannot drift
// apart.
struct StatusEntry {
    HRESULT status;
    const char* name;
    const char* sentence;
};

// Searched from the top, and the first row with an equal status wins. Sentences end with a full
// stop because FailureText puts the name in parentheses after them.
const StatusEntry kStatuses[] = {
    {S_OK, "S_OK", "The call succeeded."},
    {S_FALSE, "S_FALSE", "The call succeeded with nothing more to say."},
    {E_FAIL, "E_FAIL", "The call failed: what it needs is not there."},
    {E_INVALIDARG, "E_INVALIDARG", "An argument is not valid for this call."},
    {E_POINTER, "E_POINTER", "A required pointer was missing."},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "Memory ran out."},
    {E_UNEXPECTED, "E_UNEXPECTED", "The operation failed unexpectedly."},
    {E_NOTIMPL, "E_NOTIMPL", "The operation is not implemented."},
    {E_NOINTERFACE, "E_NOINTERFACE", "The object does not offer that interface."},
    {E_ACCESSDENIED, "E_ACCESSDENIED", "Access was denied."},
    {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE", "The module does not serve that class."},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION", "The class cannot be aggregated."},
    {REGDB_E_READREGDB, "REGDB_E_READREGDB", "The registry could not be read."},
    {REGDB_E_WRITEREGDB, "REGDB_E_WRITEREGDB", "The registry could not be written."},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG", "The class is not registered."},
    {CO_E_CLASSSTRING, "CO_E_CLASSSTRING", "The class name is not registered."},
    {CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND", "The component's module could not be loaded."},
    {CO_E_ERRORINDLL, "CO_E_ERRORINDLL", "The component's module has no class-object entry point."},
    {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME", "The object has no method of that name."},
    {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND", "The object has no such member."},
    {DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND", "A named argument does not exist."},
    {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH", "A value has the wrong type."},
    {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT", "The number of arguments is wrong."},
    {DISP_E_OVERFLOW, "DISP_E_OVERFLOW", "A number is out of range for its type."},
    {DISP_E_BADINDEX, "DISP_E_BADINDEX", "An index is out of range."},
    {DISP_E_EXCEPTION, "DISP_E_EXCEPTION", "The method failed."},
    {DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE", "A value has a type the call cannot take."},
    {DISP_E_PARAMNOTOPTIONAL, "DISP_E_PARAMNOTOPTIONAL", "A required argument is missing."},
    {TYPE_E_CANTLOADLIBRARY, "TYPE_E_CANTLOADLIBRARY", "The type library could not be loaded."},
    {TYPE_E_LIBNOTREGISTERED, "TYPE_E_LIBNOTREGISTERED", "The type library is not registered."},
    {TYPE_E_INVDATAREAD, "TYPE_E_INVDATAREAD", "The type library is damaged."},
    {TYPE_E_ELEMENTNOTFOUND, "TYPE_E_ELEMENTNOTFOUND", "The type library lacks an element."},
    {INET_E_RESOURCE_NOT_FOUND, "INET_E_RESOURCE_NOT_FOUND", "There is no file to read under that name."},
    {INET_E_UNKNOWN_PROTOCOL, "INET_E_UNKNOWN_PROTOCOL", "The address scheme is not supported."},
    {STG_E_FILENOTFOUND, "STG_E_FILENOTFOUND", "The file was not found."},
    {STG_E_ACCESSDENIED, "STG_E_ACCESSDENIED", "Access to the file was denied."},
};

}  // namespace

std::string StatusName(HRESULT status)
{
    // The table has to come before the Win32 switch, because some of its statuses carry the Win32
    // facility too: E_INVALIDARG is 0x80070057 and E_OUTOFMEMORY is 0x8007000E. The switch has no
    // case for them, so without the table they would be printed as hex.
    for (const StatusEntry& entry : kStatuses)
        if (entry.status == status) return entry.name;
    // HRESULT_CODE keeps only the low 16 bits, so the facility must be tested first: 0x80030002
    // and 0x80070002 both have code 2, but only the second wraps ERROR_FILE_NOT_FOUND.
    if (HRESULT_FACILITY(status) == FACILITY_WIN32 && FAILED(status)) {
        switch (HRESULT_CODE(status)) {
        case ERROR_FILE_NOT_FOUND: return "HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)";
        case ERROR_PATH_NOT_FOUND: return "HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)";
        case ERROR_ACCESS_DENIED: return "HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)";
        case ERROR_MOD_NOT_FOUND: return "HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)";
        case ERROR_BADDB: return "HRESULT_FROM_WIN32(ERROR_BADDB)";
        case ERROR_CANTOPEN: return "HRESULT_FROM_WIN32(ERROR_CANTOPEN)";
        case ERROR_CANTREAD: return "HRESULT_FROM_WIN32(ERROR_CANTREAD)";
        case ERROR_CANTWRITE: return "HRESULT_FROM_WIN32(ERROR_CANTWRITE)";
        default: break;
        }
    }
    // Ten characters and the terminating null fit the buffer. The cast gives %X the unsigned value
    // it expects, as a failed HRESULT is negative.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

std::string StatusSentence(HRESULT status)
{
    for (const StatusEntry& entry : kStatuses)
        if (entry.status == status) return entry.sentence;
    if (HRESULT_FACILITY(status) == FACILITY_WIN32) {
        switch (HRESULT_CODE(status)) {
        case ERROR_FILE_NOT_FOUND: return "The file was not found.";
        case ERROR_PATH_NOT_FOUND: return "The folder was not found.";
        case ERROR_ACCESS_DENIED: return "Access was denied.";
        case ERROR_MOD_NOT_FOUND: return "The module could not be loaded.";
        case ERROR_BADDB: return "The registry is damaged: it is not in the registry's format.";
        case ERROR_CANTOPEN: return "The registry could not be opened.";
        case ERROR_CANTREAD: return "The registry could not be read.";
        case ERROR_CANTWRITE: return "The registry could not be written.";
        default: break;
        }
    }
    // Compares the upper half only, so every status from 0xC00C0000 to 0xC00CFFFF gets this
    // sentence, while StatusName still shows the exact code in hex. The cast makes the mask work
    // on unsigned bits.
    if ((static_cast<unsigned>(status) & 0xFFFF0000u) == 0xC00C0000u) return "The document is not well-formed XML.";
    // The severity bit decides for a status that nothing above knows.
    return SUCCEEDED(status) ? "The call succeeded." : "The call failed.";
}

// For 0x80070002 this gives "The file was not found. (HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))".
std::string FailureText(HRESULT status) { return StatusSentence(status) + " (" + StatusName(status) + ")"; }

}  // namespace qivhost
