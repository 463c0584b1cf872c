// Damaged type libraries: every load ends in a status, never in a crash or a
// read outside the file, and whatever does load can be walked in full.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "support/temp_folder.h"
#include "typelib_test_support.h"

namespace qiv::test {
namespace {

using Bytes = std::string;

// Damages a valid type library in many ways and checks that loading either fails with a known
// status or gives a library that can be walked. U32 and PutU32 read and write little-endian
// numbers in the file's bytes, and the helpers after them follow its offsets to the structure a
// test wants to break. The fixture keeps the undamaged bytes; the tests change a copy, write it
// out through Load, and hand whatever loads to Exercise. Reads go through at(), so a wrong offset
// in a helper throws instead of reading past the end.
uint32_t U32(const Bytes& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= uint32_t(uint8_t(bytes.at(at + i))) << (8 * i);
    return value;
}

void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) bytes.at(at + i) = char(value >> (8 * i));
}

// Where the parts of the component's library sit (no helpstring DLL).
size_t SegmentEntry(const Bytes& bytes, size_t segment) { return 0x54 + 4 * U32(bytes, 0x20) + 16 * segment; }
// The segment directory follows the type offsets, four bytes per type, and has 16 bytes per
// segment. With two types, the entry of segment 9 starts at 0x54 + 8 + 144 = 0xEC, and its first
// number is the segment's place in the file.
size_t SegmentOffset(const Bytes& bytes, size_t segment) { return U32(bytes, SegmentEntry(bytes, segment)); }
// The number stored for a type counts from the start of segment 0, so both are added to get a
// place in the file.
size_t TypeInfoEntry(const Bytes& bytes, size_t index)
{
    return SegmentOffset(bytes, 0) + U32(bytes, 0x54 + 4 * index);
}
// The record offsets of a type's functions, counted from its block + 4.
size_t RecordOffsets(const Bytes& bytes, size_t type)
{
    // A member block opens with the size of its records, followed by the records. After them come
    // 8 bytes for each function, which are skipped to reach the record offsets. The function count
    // is the low half of the number at 0x18.
    const size_t block = U32(bytes, TypeInfoEntry(bytes, type) + 0x04);
    const size_t funcs = U32(bytes, TypeInfoEntry(bytes, type) + 0x18) & 0xFFFF;
    return block + 4 + U32(bytes, block) + 8 * funcs;
}
size_t FirstFunctionRecord(const Bytes& bytes, size_t type)
{
    const size_t block = U32(bytes, TypeInfoEntry(bytes, type) + 0x04);
    return block + 4 + U32(bytes, RecordOffsets(bytes, type));
}

class CorruptTypeLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_original = ReadWholeFile(QivXmlTypeLibPath());
        // Guards the fixed offsets used by the tests: an empty or stunted file stops here rather
        // than in the middle of a case.
        ASSERT_GT(m_original.size(), 0x200u);
    }

    void TearDown() override
    {
        // The memory folder was made by hand in Load, so it has to be removed by hand.
        if (!m_memoryFolder.empty()) std::filesystem::remove_all(m_memoryFolder);
    }

    // Thousands of copies are written: in memory when the system has a
    // memory file system, else in the temporary folder.
    HRESULT Load(const Bytes& bytes, ComPtr<ITypeLib>& library)
    {
        if (m_memoryFolder.empty() && std::filesystem::is_directory("/dev/shm")) {
            std::string pattern = "/dev/shm/qivtypelib-XXXXXX";
            // mkdtemp writes the final name into the pattern, which is why it needs a mutable
            // string. If it fails, m_memoryFolder stays empty and the temporary folder is used.
            // Once made, the folder serves all later loads of the test, each overwriting the same
            // file.
            if (mkdtemp(&pattern[0])) m_memoryFolder = pattern;
        }
        const std::string path = (m_memoryFolder.empty() ? m_folder.Path() : m_memoryFolder) + "/damaged.tlb";
        WriteWholeFile(path, bytes);
        return LoadTypeLibFile(path, library);
    }

    Bytes m_original;
    TempFolder m_folder;
    std::string m_memoryFolder;
};

// Touches everything a client can reach in a library that loaded.
void Exercise(ITypeInfo* info, int depth);

// Runs one step past the count to try index -1 as well, through which a dual interface gives its
// other half. For a count of 2 the indexes are 0, 1 and -1. Types without such a half simply fail
// the call and are skipped.
void ExerciseImplTypes(ITypeInfo* info, UINT count, int depth)
{
    for (UINT i = 0; i <= count; ++i) {
        const UINT index = i == count ? UINT(-1) : i;
        HREFTYPE href = 0;
        INT flags = 0;
        info->GetImplTypeFlags(index, &flags);
        if (info->GetRefTypeOfImplType(index, &href) != S_OK) continue;
        ComPtr<ITypeInfo> base;
        // One level is enough: deeper bases are the library's own types,
        // which the walk reaches directly.
        if (info->GetRefTypeInfo(href, base.Put()) == S_OK && depth == 0) Exercise(base.Get(), depth + 1);
    }
}

// Attributes and function descriptions must be available for whatever loaded, so those are
// asserted; names may be missing. Names that are found go back through IdsOfNames to exercise the
// lookup in the other direction.
void Exercise(ITypeInfo* info, int depth)
{
    TypeAttrOwner attr(info);
    ASSERT_EQ(attr.Status(), S_OK);
    Bstr name;
    info->GetDocumentation(MEMBERID_NIL, name.Put(), nullptr, nullptr, nullptr);
    for (UINT f = 0; f < attr->cFuncs; ++f) {
        FuncDescOwner desc(info, f);
        ASSERT_EQ(desc.Status(), S_OK);
        for (SHORT p = 0; p < desc->cParams; ++p) DescribeType(desc->lprgelemdescParam[p].tdesc);
        DescribeType(desc->elemdescFunc.tdesc);
        const std::vector<std::string> names = NamesOf(info, desc->memid);
        if (!names.empty()) {
            std::vector<MEMBERID> ids;
            IdsOfNames(info, names, ids);
        }
    }
    ExerciseImplTypes(info, attr->cImplTypes, depth);
}

void Exercise(ITypeLib* library)
{
    TLIBATTR* attr = nullptr;
    if (library->GetLibAttr(&attr) == S_OK) library->ReleaseTLibAttr(attr);
    const UINT count = library->GetTypeInfoCount();
    // Index -1 asks for the library's own documentation. The count is cast to INT because,
    // compared as unsigned, -1 would be the largest value and the loop would not run.
    for (INT i = -1; i < INT(count); ++i) {
        Bstr name, doc, file;
        library->GetDocumentation(i, name.Put(), doc.Put(), nullptr, file.Put());
    }
    for (UINT i = 0; i < count; ++i) {
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(library->GetTypeInfo(i, info.Put()), S_OK);
        Exercise(info.Get(), 0);
    }
}

// The statuses a damaged file may end in. Anything else, such as an out-of-memory status caused by
// an absurd count, makes the tests fail.
bool IsLoadFailure(HRESULT hr)
{
    return hr == TYPE_E_INVDATAREAD || hr == TYPE_E_CANTLOADLIBRARY || hr == TYPE_E_UNSUPFORMAT;
}

TEST_F(CorruptTypeLibrary, UndamagedCopyLoads)
{
    ComPtr<ITypeLib> library;
    ASSERT_EQ(Load(m_original, library), S_OK);
    Exercise(library.Get());
}

TEST_F(CorruptTypeLibrary, EveryTruncationFails)
{
    // Cuts at each multiple of 64, starting with an empty file. The case after the loop takes off
    // just the last byte, which the steps could miss.
    for (size_t size = 0; size < m_original.size(); size += 64) {
        ComPtr<ITypeLib> library;
        const HRESULT hr = Load(m_original.substr(0, size), library);
        EXPECT_TRUE(IsLoadFailure(hr)) << "cut at " << size << ": 0x" << std::hex << hr;
        EXPECT_FALSE(library);
    }
    ComPtr<ITypeLib> library;
    EXPECT_TRUE(IsLoadFailure(Load(m_original.substr(0, m_original.size() - 1), library)));
}

// A changed byte may still leave a valid library (a name, a flag); what
// loads must then stand up to a full walk.
TEST_F(CorruptTypeLibrary, FlippedBytesFailOrLoadSomethingConsistent)
{
    int loaded = 0;
    for (size_t at = 0; at < m_original.size(); ++at) {
        // The first mask inverts the whole byte, the second a single bit that moves with the
        // position: at byte 10 it is bit 2, mask 0x04. Small changes are more likely to leave
        // numbers plausible.
        for (const uint8_t mask : {uint8_t(0xFF), uint8_t(1u << (at % 8))}) {
            Bytes damaged = m_original;
            damaged[at] = char(uint8_t(damaged[at]) ^ mask);
            ComPtr<ITypeLib> library;
            const HRESULT hr = Load(damaged, library);
            if (SUCCEEDED(hr)) {
                ++loaded;
                ASSERT_TRUE(library);
                Exercise(library.Get());
            } else {
                EXPECT_TRUE(IsLoadFailure(hr)) << "byte " << at << ": 0x" << std::hex << hr;
            }
            // A failed ASSERT inside Exercise only leaves that function, so the loop has to look
            // for it and stop here.
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(loaded, 0);  // the walk above did run
}

TEST_F(CorruptTypeLibrary, GarbageFails)
{
    // The fixed seed makes the same garbage on each run, so the size and round in a message are
    // enough to repeat a failure.
    std::mt19937 random(20240611);
    // 0x53 and 0x54 lie on either side of the header's length; 0 and 3 are too short even for the
    // signature.
    for (size_t size : {size_t(0), size_t(3), size_t(0x53), size_t(0x54), size_t(400), size_t(5000)}) {
        for (int round = 0; round < 20; ++round) {
            Bytes garbage(size, '\0');
            for (char& c : garbage) c = char(random());
            // The signature gets these rounds past the first check. The size test keeps the
            // shortest inputs at their length, since replacing would make them longer.
            if (size >= 4 && round % 2 == 0) garbage.replace(0, 4, "MSFT");
            // Half the rounds keep the real header so the walk reaches the
            // segments.
            if (size >= 0x54 && round % 4 == 0) garbage.replace(0, 0x54, m_original.substr(0, 0x54));
            ComPtr<ITypeLib> library;
            const HRESULT hr = Load(garbage, library);
            if (SUCCEEDED(hr)) {
                Exercise(library.Get());
            } else {
                EXPECT_TRUE(IsLoadFailure(hr)) << "size " << size << " round " << round;
            }
        }
    }
}

struct Damage {
    const char* what;
    HRESULT expected;
    std::function<void(Bytes&)> apply;
};

TEST_F(CorruptTypeLibrary, TargetedDamageIsReportedAsBadData)
{
    // Each case names the exact status it expects, unlike the random tests, which accept any load
    // failure. The lambdas find their target through the helpers, so they follow the layout of the
    // actual file instead of fixed places.
    const std::vector<Damage> cases = {
        {"not a type library", TYPE_E_CANTLOADLIBRARY, [](Bytes& b) { b.replace(0, 4, "SLTG"); }},
        {"type count beyond the file", TYPE_E_INVDATAREAD, [](Bytes& b) { PutU32(b, 0x20, 0x7FFFFFFF); }},
        {"negative type count", TYPE_E_INVDATAREAD, [](Bytes& b) { PutU32(b, 0x20, 0xFFFFFFF0); }},
        {"segment past the end", TYPE_E_INVDATAREAD,
         [](Bytes& b) { PutU32(b, SegmentEntry(b, 7) + 4, uint32_t(b.size())); }},
        {"type entry past its segment", TYPE_E_INVDATAREAD, [](Bytes& b) { PutU32(b, 0x54 + 4, 0x1000); }},
        {"name outside the name table", TYPE_E_INVDATAREAD,
         [](Bytes& b) { PutU32(b, TypeInfoEntry(b, 0) + 0x34, 0x00100000); }},
        {"GUID outside the GUID table", TYPE_E_INVDATAREAD,
         [](Bytes& b) { PutU32(b, TypeInfoEntry(b, 1) + 0x2C, 0x00100000); }},
        {"member block past the end", TYPE_E_INVDATAREAD,
         [](Bytes& b) { PutU32(b, TypeInfoEntry(b, 0) + 0x04, uint32_t(b.size() - 8)); }},
        {"function record larger than its block", TYPE_E_INVDATAREAD,
         [](Bytes& b) { PutU32(b, FirstFunctionRecord(b, 0), 0x7FF0); }},
        {"parameters larger than their record", TYPE_E_INVDATAREAD,
         [](Bytes& b) { b.at(FirstFunctionRecord(b, 0) + 0x14) = 0x40; }},
        {"method-table offset past the table", TYPE_E_INVDATAREAD,
         [](Bytes& b) { b.at(FirstFunctionRecord(b, 0) + 0x0D) = 0x40; }},
        {"base that is its own base", TYPE_E_INVDATAREAD,
         [](Bytes& b) { PutU32(b, TypeInfoEntry(b, 0) + 0x54, U32(b, 0x54)); }},
        {"base that is no local type", TYPE_E_INVDATAREAD,
         [](Bytes& b) { PutU32(b, TypeInfoEntry(b, 1) + 0x54, 0x1000); }},
        {"base outside the imports", TYPE_E_INVDATAREAD,
         [](Bytes& b) { PutU32(b, TypeInfoEntry(b, 0) + 0x54, 0x1001); }},
        {"type description that points at itself", TYPE_E_INVDATAREAD,
         [](Bytes& b) {
             // Type descriptions in segment 9 are pairs of numbers. The low half of the first is
             // the type, 0x1A for VT_PTR, and the second says where the pointed-to description
             // lies in the segment. Offset 0 is this very entry, so following it without a check
             // would never end.
             const size_t entry = SegmentOffset(b, 9);
             PutU32(b, entry, 0x7FFF001A);  // VT_PTR
             PutU32(b, entry + 4, 0);       // to itself
         }},
        {"user-defined type with a bad reference", TYPE_E_INVDATAREAD,
         [](Bytes& b) {
             const size_t entry = SegmentOffset(b, 9);
             PutU32(b, entry, 0x7FFF001D);  // VT_USERDEFINED
             PutU32(b, entry + 4, 0x2A4);
         }},
        {"every function reusing the largest record", TYPE_E_INVDATAREAD,
         [](Bytes& b) {
             const size_t offsets = RecordOffsets(b, 0);
             const uint32_t largest = U32(b, offsets + 4 * 15);  // SetStringArray, five parameters
             // Every offset written here is a valid one, so a check of each record's bounds alone
             // would pass. What is wrong is the sum: thirty functions claim the same bytes.
             for (size_t f = 0; f < 30; ++f) PutU32(b, offsets + 4 * f, largest);
         }},
        {"unknown simple type", TYPE_E_INVDATAREAD,
         [](Bytes& b) { PutU32(b, FirstFunctionRecord(b, 0) + 0x04, 0x800F000F); }},
    };
    for (const Damage& damage : cases) {
        // A fresh copy for each case keeps the damage from adding up.
        Bytes damaged = m_original;
        damage.apply(damaged);
        ComPtr<ITypeLib> library;
        EXPECT_EQ(Load(damaged, library), damage.expected) << damage.what;
        EXPECT_FALSE(library) << damage.what;
    }
}

}  // namespace
}  // namespace qiv::test
