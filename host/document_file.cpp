/*
 * Moves documents between the helper object and named files or the standard streams, and turns
 * failures into messages. The object loads and saves by file name only, so a stream is copied
 * through a temporary file that is deleted when its scope ends. For a named file the name is
 * checked first, then the object is called; after a failure the file system or the object's error
 * report is asked for a reason. Each load or save that returns false has already written its
 * message, so callers only need to choose an exit code.
 */
#include "host/document_file.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "host/late_binding.h"
#include "host/script_syntax.h"
#include "host/status_names.h"
#include "host/text_output.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/variant.h"
#include "platform/working_string.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace qivhost {
namespace {

constexpr size_t kCopyBlock = 64 * 1024;

// On Windows a stream in text mode translates line ends, which would alter the document's bytes.
// Call it before the first byte is read or written; elsewhere it does nothing.
void MakeBinary(FILE* stream)
{
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

// A file of the host's own for a document that travels through a standard
// stream: the object reads and writes only files by name, and going through
// one keeps those bytes exactly as a file of the user's would have them.
class ScratchFile {
public:
    ScratchFile()
    {
        char folder[MAX_PATH] = {};
#ifdef _WIN32
        // Returning early leaves m_name empty, which is how Made() reports that there is no file.
        if (GetTempPathA(MAX_PATH, folder) == 0) return;
#else
        const char* temporary = std::getenv("TMPDIR");
        // An empty TMPDIR is treated like an unset one.
        std::snprintf(folder, sizeof folder, "%s", temporary && *temporary ? temporary : "/tmp");
#endif
        char name[MAX_PATH] = {};
        // With 0 as its third argument the call picks an unused name and also creates the file, so
        // the name is taken from here on.
        if (GetTempFileNameA(folder, "qix", 0, name) != 0) m_name = name;
    }
    ~ScratchFile()
    {
        // Windows does not delete a file that is still open through the C library, so users of
        // this class close their FILE before the object goes out of scope.
        if (!m_name.empty()) DeleteFileA(m_name.c_str());
    }
    // A copy would delete the same file a second time, or while the other object still needs it.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool Made() const { return !m_name.empty(); }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

// Copies until a read comes back short, which means either the end or an error; ferror tells them
// apart. With blocks of 65,536 bytes, 150,000 bytes are read as 65,536, 65,536 and 18,928, and the
// last one ends the loop. Input of exactly 65,536 bytes takes a second read that returns 0.
bool CopyStream(FILE* from, FILE* to)
{
    std::vector<char> block(kCopyBlock);
    while (true) {
        const size_t count = std::fread(block.data(), 1, block.size(), from);
        if (count > 0 && std::fwrite(block.data(), 1, count, to) != count) return false;
        if (count < block.size()) return !std::ferror(from);
    }
}

// The name as the object will use it: in the ANSI code page. False for a
// name that the code page cannot hold.
bool NarrowName(const std::string& file, std::string& narrow)
{
    qiv::Bstr wide = BstrOf(Utf8ToUtf16(file));
    return !wide.IsNull() && qiv::ToWorkingStringExactly(wide.Get(), narrow);
}

// The folder part of a name, without its separator; empty when the name
// has none.
std::string FolderOf(const std::string& file)
{
    const size_t slash = file.find_last_of("/\\");
    // "data/a.xml" gives "data". A name directly below the root, such as "/a.xml", gives an empty
    // string like a bare name, so callers skip their folder checks.
    return slash == std::string::npos || slash == 0 ? std::string() : file.substr(0, slash);
}

// Why the component did not read the document: where it did not parse, or
// why the file could not be read.
std::string LoadFailureReason(IDispatch* object, HRESULT status)
{
    qiv::Variant document;
    std::string reason;
    if (SUCCEEDED(InvokeByName(object, "GetDocument", CallArguments(), &document)) && document->vt == VT_UNKNOWN &&
        document->punkVal) {
        qiv::ComPtr<IXMLError> errorReport;
        // Zeroed so that the three strings attached below are null if GetErrorInfo is never
        // reached or fails.
        XML_ERROR info = {};
        const bool reported =
            SUCCEEDED(qiv::QueryTo(document->punkVal, errorReport)) && SUCCEEDED(errorReport->GetErrorInfo(&info));
        // The caller owns the strings in the report. All three are attached, though only one is
        // used, so that each is freed.
        const qiv::Bstr buffer = qiv::Bstr::Attach(info._pchBuf);
        const qiv::Bstr found = qiv::Bstr::Attach(info._pszFound);
        const qiv::Bstr expected = qiv::Bstr::Attach(info._pszExpected);
        if (reported && found.Length() > 0) {
            reason = Utf8Of(found.Get());
            if (info._nLine > 0)
                reason =
                    "line " + std::to_string(info._nLine) + ", column " + std::to_string(info._ich) + ": " + reason;
        }
    }
    // Reached without a parser message when the file could not be opened or read at all; the
    // status is then the only source of a reason.
    if (reason.empty()) reason = StatusSentence(status);
    return reason + " (" + StatusName(status) + ")";
}

// file is the name the object opens, shown the one the user reads. They differ for standard input,
// where the temporary name would mean nothing to the user.
bool LoadNamed(IDispatch* object, const char* command, const std::string& file, const std::string& shown)
{
    HRESULT status = InvokeByName(object, "LoadFromFile", ArgumentsOf(TextArgument(file)), nullptr);
    if (SUCCEEDED(status)) return true;
    Complain(command, "cannot load " + shown + ": " + LoadFailureReason(object, status));
    return false;
}

bool LoadStandardInput(IDispatch* object, const char* command, MissingFile missing)
{
    MakeBinary(stdin);
    ScratchFile scratch;
    FILE* copy = scratch.Made() ? std::fopen(scratch.Name().c_str(), "wb") : nullptr;
    if (!copy) {
        Complain(command, "cannot read standard input: no temporary file could be made");
        return false;
    }
    const bool copied = CopyStream(stdin, copy);
    // The position after the last write is the number of bytes copied; it has to be taken before
    // the stream is closed.
    const long size = std::ftell(copy);
    // fclose writes out what is still buffered, so its result counts as well. The file must also
    // be closed before the object opens it by name.
    if (std::fclose(copy) != 0 || !copied) {
        Complain(command, "cannot read standard input");
        return false;
    }
    // Empty input stands for a new document: the object is left as it is and nothing is loaded.
    if (size == 0 && missing == MissingFile::IsNew) return true;
    return LoadNamed(object, command, scratch.Name(), "standard input");
}

// What is wrong with a name as a document file, or empty when nothing is
// known to be.
std::string UnusableReason(const std::string& narrow, bool reading)
{
    const DWORD attributes = GetFileAttributesA(narrow.c_str());
    // A missing file is not judged here: for a save it is normal, and LoadDocument looks into it
    // itself.
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::string();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder";
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return std::string("it is a device or a pipe, not a file (use - for standard ") +
               (reading ? "input)" : "output)");
    return std::string();
}

// The name in the ANSI code page, where nothing is known to be wrong with
// it as a document file; false after a message.
bool UsableName(const char* command, const std::string& file, bool reading, std::string& narrow)
{
    const std::string failure = std::string(reading ? "cannot load " : "cannot save ") + file + ": ";
    if (!NarrowName(file, narrow)) {
        Complain(command, failure + "its name holds characters beyond the system's code page (" +
                              StatusName(E_INVALIDARG) + ")");
        return false;
    }
    const std::string unusable = UnusableReason(narrow, reading);
    if (!unusable.empty()) Complain(command, failure + unusable);
    return unusable.empty();
}

}  // namespace

void Complain(const char* command, const std::string& message)
{
    // Flushes earlier output first, so that it stays ahead of the message when both streams go to
    // the same place.
    std::cout.flush();
    std::cerr << "qivxml " << command << ": " << message << "\n";
}

std::string InputName(const std::string& file) { return file == kStandardStream ? "standard input" : file; }

bool LoadDocument(IDispatch* object, const char* command, const std::string& file, MissingFile missing)
{
    if (file == kStandardStream) return LoadStandardInput(object, command, missing);
    std::string narrow;
    if (!UsableName(command, file, true, narrow)) return false;
    if (GetFileAttributesA(narrow.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // GetLastError must be read right after the failed call, before another system call
        // replaces its value.
        const DWORD error = GetLastError();
        // A new file's folder is the save's to find missing.
        if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && missing == MissingFile::IsNew)
            return true;
        const std::string folder = FolderOf(file);
        std::string folderNarrow;
        // The folder is looked up as well when the error names only the file, so a missing "data"
        // in "data/a.xml" is reported as the folder's absence.
        if (error == ERROR_PATH_NOT_FOUND || (!folder.empty() && NarrowName(folder, folderNarrow) &&
                                              GetFileAttributesA(folderNarrow.c_str()) == INVALID_FILE_ATTRIBUTES)) {
            Complain(command, "cannot load " + file + ": the folder " + folder + " does not exist");
            return false;
        }
        if (error == ERROR_FILE_NOT_FOUND) {
            Complain(command, "cannot load " + file + ": there is no such file");
            return false;
        }
    }
    // Errors other than a missing file or folder also end up here, where the object's own attempt
    // supplies the reason. narrow served only the checks; the object is given the original name.
    return LoadNamed(object, command, file, file);
}

bool SaveDocument(IDispatch* object, const char* command, const std::string& file)
{
    if (file == kStandardStream) {
        ScratchFile scratch;
        HRESULT status = scratch.Made()
                             ? InvokeByName(object, "SaveToFile", ArgumentsOf(TextArgument(scratch.Name())), nullptr)
                             : E_UNEXPECTED;
        FILE* saved = SUCCEEDED(status) ? std::fopen(scratch.Name().c_str(), "rb") : nullptr;
        if (!saved) {
            Complain(command, "cannot write the document to standard output: no temporary file could be made");
            return false;
        }
        // Text still buffered in std::cout has to go out before the mode changes and before the
        // document's bytes follow it.
        std::cout.flush();
        MakeBinary(stdout);
        // The flush is part of the result, because a full disk or a closed pipe may show up only
        // then.
        const bool copied = CopyStream(saved, stdout) && std::fflush(stdout) == 0;
        // Closed here, before scratch is destroyed and deletes the file.
        std::fclose(saved);
        if (!copied) Complain(command, "cannot write the document to standard output");
        return copied;
    }
    std::string narrow;
    if (!UsableName(command, file, false, narrow)) return false;
    HRESULT status = InvokeByName(object, "SaveToFile", ArgumentsOf(TextArgument(file)), nullptr);
    if (SUCCEEDED(status)) return true;
    // The save has failed already; the checks below only look for a better reason than this one.
    // The status name is added in any case.
    std::string reason = "it could not be written";
    const std::string folder = FolderOf(file);
    std::string folderNarrow;
    if (!folder.empty() && NarrowName(folder, folderNarrow)) {
        const DWORD attributes = GetFileAttributesA(folderNarrow.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) reason = "the folder " + folder + " does not exist";
        else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) reason = folder + " is not a folder";
    }
    const DWORD attributes = GetFileAttributesA(narrow.c_str());
    // Replaces a reason found before, as a read-only file explains the failure most directly.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        reason = "the file is read-only";
    Complain(command, "cannot save " + file + ": " + reason + " (" + StatusName(status) + ")");
    return false;
}

}  // namespace qivhost
