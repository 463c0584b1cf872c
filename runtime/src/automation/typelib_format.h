// Byte layout of the "MSFT" type-library format, as far as the reader uses
// it. All integers are little-endian; offsets marked "segment" count from
// the start of that segment, all others from the start of the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin::typelib::format {

constexpr uint32_t kMagic = 0x5446534D;  // "MSFT"

// Header.
constexpr size_t kHeaderSize = 0x54;
constexpr size_t kHeaderLibGuid = 0x08;  // GUID segment offset
// The locale the library declares (0 when none). widl also writes 0x409 at
// 0x0C when nothing is declared; that one is not the library's locale.
constexpr size_t kHeaderLcid = 0x10;
constexpr size_t kHeaderVarFlags = 0x14;  // SYSKIND in bits 0-3
constexpr size_t kHeaderVersion = 0x18;   // major low 16, minor high 16
constexpr size_t kHeaderLibFlags = 0x1C;
constexpr size_t kHeaderTypeCount = 0x20;
constexpr size_t kHeaderHelpString = 0x24;  // string segment offset
constexpr size_t kHeaderHelpContext = 0x2C;
constexpr size_t kHeaderName = 0x38;      // name segment offset
constexpr size_t kHeaderHelpFile = 0x3C;  // string segment offset
constexpr size_t kHeaderDispatchHref = 0x4C;
constexpr uint32_t kVarFlagsSysKindMask = 0x0F;
constexpr uint32_t kVarFlagsHelpDll = 0x100;  // one extra i32 follows the header

// Segment directory: after the typeinfo offsets, 15 entries of 16 bytes.
constexpr size_t kSegmentCount = 15;
constexpr size_t kSegmentEntrySize = 16;
enum Segment : size_t {
    kSegTypeInfo = 0,
    kSegImpInfo = 1,
    kSegImpFiles = 2,
    kSegRefTab = 3,
    kSegGuidHash = 4,
    kSegGuid = 5,
    kSegNameHash = 6,
    kSegName = 7,
    kSegString = 8,
    kSegTypeDesc = 9,
    kSegArrayDesc = 10,
    kSegCustData = 11,
    kSegCdGuids = 12,
};

// TypeInfo table entry.
constexpr size_t kTypeInfoEntrySize = 0x64;
constexpr size_t kTiKind = 0x00;         // TYPEKIND bits 0-3, alignment bits 11-15
constexpr size_t kTiMemberBlock = 0x04;  // file offset
constexpr size_t kTiCounts = 0x18;       // functions low 16, variables high 16
constexpr size_t kTiGuid = 0x2C;         // GUID segment offset or -1
constexpr size_t kTiFlags = 0x30;
constexpr size_t kTiName = 0x34;
constexpr size_t kTiVersion = 0x38;
constexpr size_t kTiDocString = 0x3C;
constexpr size_t kTiHelpContext = 0x44;
constexpr size_t kTiImplTypes = 0x4C;    // i16
constexpr size_t kTiVtableBytes = 0x4E;  // i16
constexpr size_t kTiInstanceSize = 0x50;
constexpr size_t kTiDataType1 = 0x54;
constexpr uint32_t kTiKindMask = 0x0F;
constexpr unsigned kTiAlignShift = 11;
constexpr uint32_t kTiAlignMask = 0x1F;

// Other fixed-size entries.
constexpr size_t kImpInfoEntrySize = 12;  // flags, ImpFiles offset, GUID offset
constexpr size_t kImpInfoGuid = 8;
constexpr uint32_t kImpInfoGuidIsOffset = 0x10000;
constexpr size_t kGuidEntrySize = 24;    // GUID, hreftype, next
constexpr size_t kNameEntryHeader = 12;  // hreftype, next, lenhash; then the bytes
constexpr size_t kNameLenHash = 8;
constexpr size_t kStringEntryHeader = 2;  // u16 length, then the bytes
constexpr size_t kTypeDescEntrySize = 8;  // u32 vt word, i32 pointee / hreftype
constexpr size_t kRefTabEntrySize = 16;   // hreftype, impltype flags, custom data, next

// hreftype encoding: low two bits tell local (0) from imported (1).
constexpr uint32_t kHrefKindMask = 0x3;
constexpr uint32_t kHrefLocal = 0x0;
constexpr uint32_t kHrefImported = 0x1;

// Member block: i32 length, records, then memid[n], name[n], offset[n].
constexpr size_t kFuncFixedSize = 0x18;
constexpr size_t kFuncInfo = 0x00;  // size low 16
constexpr size_t kFuncReturn = 0x04;
constexpr size_t kFuncFlags = 0x08;
constexpr size_t kFuncVtableOffset = 0x0C;  // i16
constexpr size_t kFuncPacked = 0x10;
constexpr size_t kFuncParamCount = 0x14;  // i16
constexpr size_t kFuncOptCount = 0x16;    // i16
constexpr size_t kFuncParamSize = 12;     // DataType, name, PARAMFLAGS
constexpr uint32_t kPackedFuncKindMask = 0x7;
constexpr unsigned kPackedInvKindShift = 3;
constexpr uint32_t kPackedInvKindMask = 0xF;
constexpr unsigned kPackedCallConvShift = 8;
constexpr uint32_t kPackedCallConvMask = 0xF;
constexpr uint32_t kPackedHasDefaults = 0x1000;
// Optional words after the fixed part, in this order.
constexpr size_t kFuncOptHelpContext = 0;
constexpr size_t kFuncOptHelpString = 1;

// DataType: sign bit set means a simple VARTYPE in the low 16 bits,
// otherwise an offset into the TypeDesc segment.
constexpr uint32_t kDataTypeSimple = 0x80000000u;

// Default-value word: sign bit set means an inline value, VT in bits 26-30
// and the value in bits 0-25; otherwise a CustData offset (u16 VT, value).
constexpr uint32_t kDefaultInline = 0x80000000u;
constexpr unsigned kDefaultInlineVtShift = 26;
constexpr uint32_t kDefaultInlineVtMask = 0x1F;
constexpr uint32_t kDefaultInlineValueMask = 0x03FFFFFF;

constexpr int32_t kNone = -1;

}  // namespace standin::typelib::format
