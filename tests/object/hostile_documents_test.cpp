// Hostile documents given to LoadXml and LoadFromFile: malformed text,
// entity bombs, references to outside files, deep nesting and enormous
// documents. A document that cannot be taken is refused with a failure and
// the object keeps the document it had; one that is taken can be used,
// saved and loaded again.
#include <gtest/gtest.h>

#include <string>

#include "hostile_input_fixture.h"
#include "platform/error_boundary.h"
#include "support/temp_folder.h"

namespace qiv::test {
namespace {

using T = const HostileTarget&;

std::string Repeat(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

HRESULT LoadText(IQivXml2* object, const std::string& text)
{
    Bstr xml = MakeBstr(text);
    return object->LoadXml(xml.Get());
}

HRESULT LoadFile(IQivXml2* object, const std::string& text)
{
    TempFolder folder;
    const std::string file = folder.File("hostile.xml");
    WriteWholeFile(file, text);
    Bstr name = MakeBstr(file);
    return object->LoadFromFile(name.Get());
}

// A load that must succeed and leave a document the object can work on.
HRESULT LoadAndUse(IQivXml2* object, const std::string& text, const char* path)
{
    const HRESULT status = LoadText(object, text);
    RETURN_IF_FAILED(status);
    Bstr p = MakeBstr(std::string(path));
    LONG value = 0;
    if (object->SetLong(p.Get(), 7) != S_OK || object->GetLong(p.Get(), &value) != S_OK || value != 7)
        return E_UNEXPECTED;
    return status;
}

const std::string kBillionLaughs =
    "<?xml version=\"1.0\"?><!DOCTYPE DOCUMENT [<!ENTITY a \"aaaaaaaaaa\">"
    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
    "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
    "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>"
    "<DOCUMENT>&i;</DOCUMENT>";

// One large entity referenced many times: little nesting, much expansion.
const std::string kQuadraticBlowup = "<!DOCTYPE DOCUMENT [<!ENTITY big \"" + std::string(50000, 'x') +
                                     "\">]><DOCUMENT>" + Repeat("&big;", 50000) + "</DOCUMENT>";

const std::string kOutsideFile =
    "<!DOCTYPE DOCUMENT [<!ENTITY outside SYSTEM \"file:///etc/passwd\">]><DOCUMENT><A>&outside;</A></DOCUMENT>";

constexpr size_t kDeepLevels = 100000;
const std::string kDeepDocument =
    "<DOCUMENT>" + Repeat("<a>", kDeepLevels) + Repeat("</a>", kDeepLevels) + "</DOCUMENT>";
const std::string kDeepPath = Repeat("a.", kDeepLevels / 4) + "end";
// About 8 MB of items, and one text of 8 MB.
const std::string kManyElements = "<DOCUMENT>" + Repeat("<I>1234567890</I>", 500000) + "<Last>1</Last></DOCUMENT>";
const std::string kLongText = "<DOCUMENT><Text>" + std::string(8 << 20, 'x') + "</Text></DOCUMENT>";

const HostileCase kMalformed[] = {
    {"empty", [](T t) { return LoadText(t.object, ""); }, kAnyFailure, Document::Unchanged},
    {"declaration_only", [](T t) { return LoadText(t.object, "<?xml version=\"1.0\"?>"); }, kAnyFailure,
     Document::Unchanged},
    {"unclosed", [](T t) { return LoadText(t.object, "<DOCUMENT><A>1</A>"); }, kAnyFailure, Document::Unchanged},
    {"two_roots", [](T t) { return LoadText(t.object, "<DOCUMENT/><DOCUMENT/>"); }, kAnyFailure, Document::Unchanged},
    {"crossed_tags", [](T t) { return LoadText(t.object, "<DOCUMENT><A><B></A></B></DOCUMENT>"); }, kAnyFailure,
     Document::Unchanged},
    {"undefined_entity", [](T t) { return LoadText(t.object, "<DOCUMENT>&nope;</DOCUMENT>"); }, kAnyFailure,
     Document::Unchanged},
    {"markup_in_attribute", [](T t) { return LoadText(t.object, "<DOCUMENT a=\"<\"/>"); }, kAnyFailure,
     Document::Unchanged},
    {"control_character", [](T t) { return LoadText(t.object, "<DOCUMENT>\x01</DOCUMENT>"); }, kAnyFailure,
     Document::Unchanged},
    // Bytes in a file are read as their declaration says; a string handed
    // to LoadXml is characters already, whatever it declares.
    {"bad_utf8",
     [](T t) { return LoadFile(t.object, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DOCUMENT>\xc3\x28</DOCUMENT>"); },
     kAnyFailure, Document::Unchanged},
    {"unknown_encoding",
     [](T t) { return LoadFile(t.object, "<?xml version=\"1.0\" encoding=\"x-nothing\"?><DOCUMENT/>"); }, kAnyFailure,
     Document::Unchanged},
    {"text_after_root", [](T t) { return LoadText(t.object, "<DOCUMENT/>trailing"); }, kAnyFailure,
     Document::Unchanged},
    {"malformed_file", [](T t) { return LoadFile(t.object, "<DOCUMENT><A></DOCUMENT>"); }, kAnyFailure,
     Document::Unchanged},
};

const HostileCase kExpansion[] = {
    {"billion_laughs", [](T t) { return LoadText(t.object, kBillionLaughs); }, kAnyFailure, Document::Unchanged},
    {"billion_laughs_file", [](T t) { return LoadFile(t.object, kBillionLaughs); }, kAnyFailure, Document::Unchanged},
    {"quadratic_blowup", [](T t) { return LoadText(t.object, kQuadraticBlowup); }, kAnyFailure, Document::Unchanged},
    // An outside entity is never read: the document is refused or keeps no
    // trace of the file.
    {"outside_file_entity",
     [](T t) {
         const HRESULT status = LoadText(t.object, kOutsideFile);
         if (FAILED(status)) return E_FAIL;
         return XmlOf(t.object).find("root:") == std::string::npos ? E_FAIL : S_OK;
     },
     E_FAIL, Document::MayChange},
    {"outside_document_type",
     [](T t) {
         const HRESULT status = LoadText(t.object, "<!DOCTYPE DOCUMENT SYSTEM \"/etc/passwd\"><DOCUMENT>1</DOCUMENT>");
         if (FAILED(status)) return E_FAIL;
         return XmlOf(t.object).find("root:") == std::string::npos ? E_FAIL : S_OK;
     },
     E_FAIL, Document::MayChange},
};

const HostileCase kSize[] = {
    {"deep_nesting", [](T t) { return LoadAndUse(t.object, kDeepDocument, "After"); }, S_OK, Document::MayChange},
    {"deep_path",
     [](T t) {
         Bstr path = MakeBstr(kDeepPath);
         LONG value = 0;
         HRESULT status = t.object->SetLong(path.Get(), 5);
         if (status == S_OK) status = t.object->GetLong(path.Get(), &value);
         return status == S_OK && value == 5 ? S_OK : E_UNEXPECTED;
     },
     S_OK, Document::MayChange},
    {"many_elements", [](T t) { return LoadAndUse(t.object, kManyElements, "Last"); }, S_OK, Document::MayChange},
    {"long_text", [](T t) { return LoadAndUse(t.object, kLongText, "Short"); }, S_OK, Document::MayChange},
    {"long_name",
     [](T t) {
         Bstr path = MakeBstr(std::string(1 << 20, 'n'));
         return t.object->SetLong(path.Get(), 1);
     },
     S_OK, Document::MayChange},
    {"other_root", [](T t) { return LoadAndUse(t.object, "<ROOT><A>1</A></ROOT>", "A"); }, S_OK, Document::MayChange},
    // Ten million empty steps: a walk that searched the rest of the path at
    // every step took minutes.
    {"long_dotted_path",
     [](T t) {
         Bstr path = MakeBstr("a" + std::string(10000000, '.') + "b");
         LONG value = 0;
         HRESULT status = t.object->SetLong(path.Get(), 5);
         if (status == S_OK) status = t.object->GetLong(MakeBstr(std::string("a.b")).Get(), &value);
         return status == S_OK && value == 5 ? S_OK : E_UNEXPECTED;
     },
     S_OK, Document::MayChange},
    // An array grown by half a million items beside half a million other
    // children: inserting each item ahead of them all took half a minute.
    {"array_grown_beside_many_children",
     [](T t) {
         HRESULT status =
             LoadText(t.object, "<DOCUMENT><P>" + Repeat("<X/>", 500000) + "<Last>1</Last></P></DOCUMENT>");
         if (status == S_OK) status = t.object->SetCount(MakeBstr(std::string("P")).Get(), 500000);
         LONG value = 0;
         if (status == S_OK) status = t.object->SetLong(MakeBstr(std::string("P[499999]")).Get(), 7);
         if (status == S_OK) status = t.object->GetLong(MakeBstr(std::string("P.Last")).Get(), &value);
         return status == S_OK && value == 1 ? S_OK : E_UNEXPECTED;
     },
     S_OK, Document::MayChange},
};

class HostileMalformedDocuments : public ::testing::TestWithParam<HostileCase> {};
class HostileExpansion : public ::testing::TestWithParam<HostileCase> {};
class HostileSizes : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileMalformedDocuments, AreRefused) { RunHostileCase(GetParam()); }
TEST_P(HostileExpansion, IsBounded) { RunHostileCase(GetParam()); }
TEST_P(HostileSizes, AreTaken) { RunHostileCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Documents, HostileMalformedDocuments, ::testing::ValuesIn(kMalformed), HostileCaseName);
INSTANTIATE_TEST_SUITE_P(Documents, HostileExpansion, ::testing::ValuesIn(kExpansion), HostileCaseName);
INSTANTIATE_TEST_SUITE_P(Documents, HostileSizes, ::testing::ValuesIn(kSize), HostileCaseName);

}  // namespace
}  // namespace qiv::test
