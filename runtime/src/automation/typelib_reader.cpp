// The MSFT reader. The file is read completely and checked as it is read;
// nothing later trusts an offset, so a crafted or truncated file ends in a
// status, never in a read outside the buffer.
#include "automation/typelib_reader.h"

#include <comkit/error_boundary.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "automation/dispatch_call.h"
#include "automation/typelib_format.h"
#include "automation/typelib_limits.h"
#include "automation/typed_values.h"

namespace standin::typelib {
namespace {

namespace fmt = format;

// Failures are raised inside the reader as statuses and answered at its
// entry.
[[noreturn]] void Corrupt() { comkit::ThrowHResult(TYPE_E_INVDATAREAD); }
// Throws TYPE_E_INVDATAREAD when a check on the file's content fails. The exception unwinds the
// whole read and becomes the return value at CallNoThrow in ReadTypeLib, so nothing half-built
// gets out.
void Require(bool condition)
{
    if (!condition) Corrupt();
}

// A view of the file that does not own its bytes. The reading members check their range first and
// throw when it does not fit; they put integers together byte by byte, so neither alignment nor
// the host's byte order matters.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) noexcept : m_data(data), m_size(size) {}
    size_t Size() const noexcept { return m_size; }
    // Comparing length with what is left avoids a sum that could wrap. With 100 bytes, offset 98
    // and length 4, the first test passes and the second fails, since only 2 bytes remain.
    bool Has(uint64_t offset, uint64_t length) const noexcept { return offset <= m_size && length <= m_size - offset; }
    uint32_t U32(uint64_t offset) const
    {
        Require(Has(offset, 4));
        const uint8_t* p = m_data + offset;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }
    uint16_t U16(uint64_t offset) const
    {
        Require(Has(offset, 2));
        const uint8_t* p = m_data + offset;
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }
    int16_t I16(uint64_t offset) const { return static_cast<int16_t>(U16(offset)); }
    const uint8_t* At(uint64_t offset, uint64_t length) const
    {
        Require(Has(offset, length));
        return m_data + offset;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// One segment's place in the file. A default-made range is absent and Has refuses everything in
// it, so a reference into a segment the file lacks counts as corrupt.
struct SegmentRange {
    bool present = false;
    uint64_t offset = 0;
    uint64_t length = 0;

    // at is signed because it comes unchanged from the file: -1 and other negative offsets are
    // refused here instead of turning into huge unsigned ones.
    bool Has(int64_t at, uint64_t size) const noexcept
    {
        return present && at >= 0 && uint64_t(at) <= length && size <= length - uint64_t(at);
    }
    // File offset of a segment offset already checked with Has.
    uint64_t Abs(int64_t at) const noexcept { return offset + uint64_t(at); }
};

// Accepts types that stand alone in one level. VT_PTR, VT_SAFEARRAY, VT_CARRAY and VT_USERDEFINED
// lie above VT_HRESULT and are refused, because they need a further level or a hreftype. The value
// 15 is a gap in the VARTYPE numbering.
bool IsBaseVarType(VARTYPE vt) noexcept
{
    if (vt <= VT_HRESULT) return vt != 15;
    return vt == VT_LPSTR || vt == VT_LPWSTR || vt == VT_RECORD || vt == VT_INT_PTR || vt == VT_UINT_PTR;
}

// Bytes of a default value of this VARTYPE stored in CustData; 0 when the
// reader does not decode the type: it decodes the scalars held inline, not
// strings, interfaces, pointer-sized integers, decimals or variants.
size_t DefaultValueSize(VARTYPE vt) noexcept
{
    switch (vt) {
    // Zero here affects only inline strings; ReadDefault handles a VT_BSTR in CustData before it
    // asks for a size.
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_INT_PTR:
    case VT_UINT_PTR:
    case VT_DECIMAL:
    case VT_VARIANT: return 0;
    default: return ElementSize(vt);
    }
}

// Builds one model from one file and is then spent, as Read gives the model away. The steps share
// m_segments, m_pointerSize and the hreftype tables, which ReadHeader and ReadImports must fill
// before any type is read.
class Reader {
public:
    // model->file holds the bytes; the views the reader makes point there.
    explicit Reader(std::unique_ptr<TypeLibModel> model)
        : m_bytes(model->file.data(), model->file.size()), m_model(std::move(model))
    {}

    std::unique_ptr<TypeLibModel> Read()
    {
        // A short file or a wrong signature means this is no type library, and gets a status of
        // its own. Later failures mean a damaged one.
        if (!m_bytes.Has(0, fmt::kHeaderSize) || m_bytes.U32(0) != fmt::kMagic) {
            comkit::ThrowHResult(TYPE_E_CANTLOADLIBRARY);
        }
        // The header comes first because it locates the segments and lists the local hreftypes.
        // Imports follow, since reading a type checks its hreftypes against both tables.
        ReadHeader();
        ReadImports();
        // Sized once up front: ReadTypeInfo keeps a reference into this vector while it works, so
        // the vector must not grow until all file types are read.
        m_model->types.resize(m_model->fileTypeCount);
        for (size_t i = 0; i < m_model->fileTypeCount; ++i) ReadTypeInfo(i);
        AddBuiltinTypes(*m_model);
        ChooseDispatchHref();
        // Linking waits until all types and the built-in roots exist, because a base may stand
        // later in the file than the type derived from it. Chains need a second pass for the same
        // reason: they follow the baseIndex of other types.
        for (size_t i = 0; i < m_model->fileTypeCount; ++i) LinkBase(i);
        for (size_t i = 0; i < m_model->fileTypeCount; ++i) BuildChain(i);
        // Runs over the built-in types as well, whose parameters have no callType until now. Enums
        // and aliases can be resolved only after every type has been read.
        for (TypeInfoModel& type : m_model->types) {
            for (FuncModel& func : type.funcs) {
                for (ParamModel& param : func.params) param.callType = CallType(param.type);
            }
        }
        return std::move(m_model);
    }

private:
    void ReadHeader()
    {
        TypeLibModel& lib = *m_model;
        const uint32_t varFlags = m_bytes.U32(fmt::kHeaderVarFlags);
        const uint32_t sysKind = varFlags & fmt::kVarFlagsSysKindMask;
        Require(sysKind <= SYS_WIN64);
        lib.sysKind = static_cast<SYSKIND>(sysKind);
        // This is the pointer size of the library's target, not of the running process. It turns
        // the byte offsets of method tables into slot numbers.
        m_pointerSize = lib.sysKind == SYS_WIN64 ? 8 : 4;
        lib.lcid = m_bytes.U32(fmt::kHeaderLcid);
        const uint32_t version = m_bytes.U32(fmt::kHeaderVersion);
        lib.majorVersion = static_cast<WORD>(version & 0xFFFF);
        lib.minorVersion = static_cast<WORD>(version >> 16);
        lib.libFlags = static_cast<WORD>(m_bytes.U32(fmt::kHeaderLibFlags));
        lib.helpContext = m_bytes.U32(fmt::kHeaderHelpContext);

        const int32_t typeCount = m_bytes.I32(fmt::kHeaderTypeCount);
        Require(typeCount >= 0);
        // The optional word pushes everything after it back by four bytes. With two types the
        // offsets start at 0x54 and the directory at 0x5C; with the word present, at 0x58 and
        // 0x60.
        const uint64_t offsetsAt = fmt::kHeaderSize + ((varFlags & fmt::kVarFlagsHelpDll) ? 4 : 0);
        const uint64_t directoryAt = offsetsAt + 4 * uint64_t(typeCount);
        // The type offsets lie just before the directory, so this one check covers them too, and
        // it bounds typeCount by the file size before anything is reserved for it.
        Require(m_bytes.Has(directoryAt, fmt::kSegmentCount * fmt::kSegmentEntrySize));
        for (size_t s = 0; s < fmt::kSegmentCount; ++s) {
            const uint64_t entry = directoryAt + s * fmt::kSegmentEntrySize;
            const int32_t offset = m_bytes.I32(entry);
            const int32_t length = m_bytes.I32(entry + 4);
            // The range keeps its absent default, and the length of such an entry is not looked
            // at.
            if (offset == fmt::kNone) continue;
            Require(offset >= 0 && length >= 0 && m_bytes.Has(uint64_t(offset), uint64_t(length)));
            m_segments[s] = SegmentRange{true, uint64_t(offset), uint64_t(length)};
        }

        lib.fileTypeCount = size_t(typeCount);
        lib.typeInfoOffsets.reserve(lib.fileTypeCount);
        for (size_t i = 0; i < lib.fileTypeCount; ++i) {
            const int32_t pos = m_bytes.I32(offsetsAt + 4 * i);
            Require(Seg(fmt::kSegTypeInfo).Has(pos, fmt::kTypeInfoEntrySize));
            // The position in the segment doubles as the type's hreftype, whose low two bits must
            // be zero to mean local.
            Require((uint32_t(pos) & fmt::kHrefKindMask) == fmt::kHrefLocal);
            lib.typeInfoOffsets.push_back(uint32_t(pos));
            lib.localHrefs.emplace_back(uint32_t(pos), i);
        }
        std::sort(lib.localHrefs.begin(), lib.localHrefs.end());
        // Two types at one position would share a hreftype, and LocalIndex could not tell them
        // apart.
        Require(std::adjacent_find(lib.localHrefs.begin(), lib.localHrefs.end(),
                                   [](auto& a, auto& b) { return a.first == b.first; }) == lib.localHrefs.end());

        const int32_t libGuid = m_bytes.I32(fmt::kHeaderLibGuid);
        if (libGuid != fmt::kNone) lib.libid = Guid(libGuid);
        lib.name = OptionalName(m_bytes.I32(fmt::kHeaderName));
        lib.docString = OptionalString(m_bytes.I32(fmt::kHeaderHelpString));
        lib.helpFile = OptionalString(m_bytes.I32(fmt::kHeaderHelpFile));
        // Kept unresolved for now: imports and the built-in types are not there yet.
        // ChooseDispatchHref decides later whether to use it.
        m_fileDispatchHref = m_bytes.I32(fmt::kHeaderDispatchHref);
    }

    void ReadImports()
    {
        const SegmentRange& seg = Seg(fmt::kSegImpInfo);
        if (!seg.present) return;
        // A partial entry at the end is ignored: a segment of 30 bytes yields the entries at 0 and
        // 12.
        for (uint64_t at = 0; at + fmt::kImpInfoEntrySize <= seg.length; at += fmt::kImpInfoEntrySize) {
            const uint32_t flags = m_bytes.U32(seg.Abs(int64_t(at)));
            TypeLibModel::Import import{GUID{}, false};
            if (flags & fmt::kImpInfoGuidIsOffset) {
                import.guid = Guid(m_bytes.I32(seg.Abs(int64_t(at + fmt::kImpInfoGuid))));
                import.guidKnown = true;
            }
            // Entries without a GUID are stored as well, because an import is found by its
            // position: entry i must stay at offset 12 * i.
            m_model->imports.push_back(import);
        }
    }

    void ReadTypeInfo(size_t index)
    {
        TypeInfoModel& type = m_model->types[index];
        const uint64_t entry = Seg(fmt::kSegTypeInfo).Abs(m_model->typeInfoOffsets[index]);
        // One word holds kind and alignment: 0x4003 gives kind 3, TKIND_INTERFACE, and alignment
        // 0x4003 >> 11 = 8.
        const uint32_t kindWord = m_bytes.U32(entry + fmt::kTiKind);
        const uint32_t kind = kindWord & fmt::kTiKindMask;
        Require(kind < TKIND_MAX);
        type.kind = static_cast<TYPEKIND>(kind);
        type.alignment = static_cast<WORD>((kindWord >> fmt::kTiAlignShift) & fmt::kTiAlignMask);
        const int32_t guid = m_bytes.I32(entry + fmt::kTiGuid);
        if (guid != fmt::kNone) type.guid = Guid(guid);
        type.typeFlags = static_cast<WORD>(m_bytes.U32(entry + fmt::kTiFlags));
        type.name = OptionalName(m_bytes.I32(entry + fmt::kTiName));
        const uint32_t version = m_bytes.U32(entry + fmt::kTiVersion);
        type.majorVersion = static_cast<WORD>(version & 0xFFFF);
        type.minorVersion = static_cast<WORD>(version >> 16);
        type.docString = OptionalString(m_bytes.I32(entry + fmt::kTiDocString));
        type.helpContext = m_bytes.U32(entry + fmt::kTiHelpContext);
        const int16_t implCount = m_bytes.I16(entry + fmt::kTiImplTypes);
        const int16_t vtableBytes = m_bytes.I16(entry + fmt::kTiVtableBytes);
        Require(implCount >= 0 && vtableBytes >= 0 && vtableBytes % m_pointerSize == 0);
        // The slot count must be known before ReadMembers runs, which checks each function's slot
        // against it. A table of 56 bytes with 8-byte pointers has 7 slots.
        type.vtableSlots = static_cast<WORD>(vtableBytes / m_pointerSize);
        type.instanceSize = m_bytes.U32(entry + fmt::kTiInstanceSize);
        const int32_t dataType1 = m_bytes.I32(entry + fmt::kTiDataType1);

        // The meaning of dataType1 depends on the kind: the hreftype of the base for interfaces,
        // the first RefTab offset for a coclass, a type description for an alias. For other kinds
        // it is not used.
        switch (type.kind) {
        case TKIND_INTERFACE:
        case TKIND_DISPATCH:
            if (implCount > 0 && dataType1 != fmt::kNone) {
                CheckHref(uint32_t(dataType1));
                type.implTypes.push_back(ImplTypeModel{uint32_t(dataType1), 0});
            }
            break;
        case TKIND_COCLASS: ReadCoclassList(type, dataType1, implCount); break;
        case TKIND_ALIAS: DecodeType(dataType1, type.aliasType); break;
        default: break;
        }

        const uint32_t counts = m_bytes.U32(entry + fmt::kTiCounts);
        const size_t funcCount = counts & 0xFFFF;
        type.varCount = static_cast<WORD>(counts >> 16);
        // Variables count here even though they are not described, because they take up room in
        // the member arrays. For a type with no members the block offset is not looked at.
        if (funcCount + type.varCount > 0) {
            ReadMembers(type, m_bytes.I32(entry + fmt::kTiMemberBlock), funcCount, funcCount + type.varCount);
        }
    }

    // Follows the next offsets through RefTab for exactly count steps. The count ends the walk, so
    // entries linked in a circle cannot prolong it, and the next offset of the last entry is not
    // checked.
    void ReadCoclassList(TypeInfoModel& type, int32_t first, int16_t count)
    {
        const SegmentRange& seg = Seg(fmt::kSegRefTab);
        int32_t at = first;
        for (int16_t i = 0; i < count; ++i) {
            Require(seg.Has(at, fmt::kRefTabEntrySize));
            const uint64_t abs = seg.Abs(at);
            const uint32_t href = m_bytes.U32(abs);
            CheckHref(href);
            type.implTypes.push_back(ImplTypeModel{href, m_bytes.I32(abs + 4)});
            at = m_bytes.I32(abs + 12);
        }
    }

    // Three arrays follow the records: memids, names and record offsets, each with one entry per
    // member, functions first. With two functions and one variable, names start at word 3 and
    // offsets at word 6.
    void ReadMembers(TypeInfoModel& type, int32_t block, size_t funcCount, size_t memberCount)
    {
        Require(block >= 0 && m_bytes.Has(uint64_t(block), 4));
        const int32_t recordBytes = m_bytes.I32(uint64_t(block));
        Require(recordBytes >= 0);
        const uint64_t records = uint64_t(block) + 4;
        const uint64_t arrays = records + uint64_t(recordBytes);
        Require(m_bytes.Has(arrays, 12 * uint64_t(memberCount)));
        // Blocks and records are never shared. Counting each one's bytes
        // against the file keeps a crafted file from describing the same
        // bytes over and over, each time as new functions.
        m_memberBytes += 4 + uint64_t(recordBytes) + 12 * uint64_t(memberCount);
        Require(m_memberBytes <= m_bytes.Size());
        uint64_t functionBytes = 0;

        type.funcs.reserve(funcCount);
        for (size_t i = 0; i < funcCount; ++i) {
            const int32_t memid = m_bytes.I32(arrays + 4 * i);
            const int32_t name = m_bytes.I32(arrays + 4 * (memberCount + i));
            const int32_t offset = m_bytes.I32(arrays + 4 * (2 * memberCount + i));
            // The fixed part must fit before the size word inside it can be read; the full size is
            // checked after that.
            Require(offset >= 0 && uint64_t(offset) + fmt::kFuncFixedSize <= uint64_t(recordBytes));
            const uint64_t record = records + uint64_t(offset);
            const size_t size = m_bytes.U32(record + fmt::kFuncInfo) & 0xFFFF;
            Require(size >= fmt::kFuncFixedSize && uint64_t(offset) + size <= uint64_t(recordBytes));
            // Two functions at offset 0, each 0x30 bytes long in a block of 0x30, would pass the
            // checks above one by one. Their sum of 0x60 is refused.
            functionBytes += size;
            Require(functionBytes <= uint64_t(recordBytes));
            type.funcs.push_back(ReadFunction(type, record, size));
            FuncModel& func = type.funcs.back();
            // Memid and name are kept in the arrays, not in the record, so ReadFunction cannot set
            // them.
            func.memid = memid;
            func.name = OptionalName(name);
        }
    }

    // A record is the fixed part, optional words, one default word per parameter if flagged, then
    // the parameters. size has been checked against the block by ReadMembers, and type must
    // already have its kind and vtableSlots.
    FuncModel ReadFunction(const TypeInfoModel& type, uint64_t record, size_t size)
    {
        FuncModel func;
        // The packed word 0x409 reads as FUNC_PUREVIRTUAL (1), INVOKE_FUNC (1) and CC_STDCALL (4).
        const uint32_t packed = m_bytes.U32(record + fmt::kFuncPacked);
        const uint32_t funcKind = packed & fmt::kPackedFuncKindMask;
        const uint32_t invokeKind = (packed >> fmt::kPackedInvKindShift) & fmt::kPackedInvKindMask;
        const uint32_t callConv = (packed >> fmt::kPackedCallConvShift) & fmt::kPackedCallConvMask;
        Require(funcKind <= FUNC_DISPATCH && callConv < CC_MAX);
        // The invoke kinds are single bits, so a mix such as 3 is refused: a function has just one
        // kind.
        Require(invokeKind == INVOKE_FUNC || invokeKind == INVOKE_PROPERTYGET || invokeKind == INVOKE_PROPERTYPUT ||
                invokeKind == INVOKE_PROPERTYPUTREF);
        func.funcKind = static_cast<FUNCKIND>(funcKind);
        func.invokeKind = static_cast<INVOKEKIND>(invokeKind);
        func.callConv = static_cast<CALLCONV>(callConv);
        func.flags = static_cast<WORD>(m_bytes.U32(record + fmt::kFuncFlags));
        DecodeType(m_bytes.I32(record + fmt::kFuncReturn), func.returnType);

        const int16_t paramCount = m_bytes.I16(record + fmt::kFuncParamCount);
        const int16_t optionalCount = m_bytes.I16(record + fmt::kFuncOptCount);
        // An optional count of -1 is allowed because it marks a function whose last parameter
        // takes a variable number of arguments.
        Require(paramCount >= 0 && optionalCount >= -1 && optionalCount <= paramCount);
        func.optionalCount = optionalCount;
        const bool hasDefaults = (packed & fmt::kPackedHasDefaults) != 0;
        const uint64_t paramBytes = fmt::kFuncParamSize * uint64_t(paramCount);
        const uint64_t defaultBytes = hasDefaults ? 4 * uint64_t(paramCount) : 0;
        Require(fmt::kFuncFixedSize + paramBytes + defaultBytes <= size);
        // The number of optional words is not stored; it is what the other parts leave over. A
        // size of 68 with two parameters and defaults leaves 68 - 24 - 24 - 8 = 12 bytes, so three
        // words. Defaults then start at byte 36 and parameters at 44.
        const uint64_t optionalBytes = size - fmt::kFuncFixedSize - paramBytes - defaultBytes;
        Require(optionalBytes % 4 == 0);
        const uint64_t optionalWords = optionalBytes / 4;
        const uint64_t optional = record + fmt::kFuncFixedSize;
        // A record that ends before a word simply lacks it, and the model keeps its zero or empty
        // value.
        if (optionalWords > fmt::kFuncOptHelpContext) {
            func.helpContext = m_bytes.U32(optional + 4 * fmt::kFuncOptHelpContext);
        }
        if (optionalWords > fmt::kFuncOptHelpString) {
            func.docString = OptionalString(m_bytes.I32(optional + 4 * fmt::kFuncOptHelpString));
        }

        const int16_t vtableOffset = m_bytes.I16(record + fmt::kFuncVtableOffset);
        const bool methodTable = (type.kind == TKIND_INTERFACE || type.kind == TKIND_DISPATCH) &&
                                 (func.funcKind == FUNC_PUREVIRTUAL || func.funcKind == FUNC_VIRTUAL);
        // Other functions, such as those of a pure dispinterface, keep slot -1 and no call plan.
        // For these, byte offset 24 with 8-byte pointers is slot 3, which must lie inside the
        // type's own table.
        if (methodTable) {
            Require(vtableOffset >= 0 && vtableOffset % m_pointerSize == 0);
            func.slot = vtableOffset / m_pointerSize;
            Require(func.slot < type.vtableSlots);
            func.callPlan = MakeCallPlanCache();
        }

        const uint64_t defaults = optional + optionalBytes;
        const uint64_t params = defaults + defaultBytes;
        func.params.resize(size_t(paramCount));
        bool hasRetval = false;
        for (int16_t p = 0; p < paramCount; ++p) {
            ParamModel& param = func.params[size_t(p)];
            const uint64_t at = params + fmt::kFuncParamSize * uint64_t(p);
            DecodeType(m_bytes.I32(at), param.type);
            const int32_t name = m_bytes.I32(at + 4);
            if (name != fmt::kNone) {
                param.name = Name(name);
                param.hasName = true;
            }
            param.flags = static_cast<USHORT>(m_bytes.U32(at + 8));
            if (hasDefaults) ReadDefault(m_bytes.U32(defaults + 4 * uint64_t(p)), param);
            // Clears the flag also when the file sets it without giving a default word, so flag
            // and hasDefault agree in this direction.
            if (!param.hasDefault) param.flags &= ~PARAMFLAG_FHASDEFAULT;
            // At most one parameter may be the return value, and it must be a pointer with a level
            // below it, so that the outer VT_PTR can be taken off.
            if (param.flags & PARAMFLAG_FRETVAL) {
                // The dispatch form turns it into the return type.
                Require(!hasRetval && param.type.size() >= 2 && param.type[0].vt == VT_PTR);
                hasRetval = true;
            }
        }
        return func;
    }

    // A default the reader cannot describe is dropped with its flag: a
    // client reads pparamdescex whenever the flag is set.
    void ReadDefault(uint32_t word, ParamModel& param)
    {
        // This marker for no default has its top bit set as well, so it must be tested before the
        // inline form.
        if (word == uint32_t(fmt::kNone)) return;
        DefaultValue& value = param.defaultValue;
        // The word 0x8C000005 holds VARTYPE 3, VT_I4, in bits 26 to 30 and the value 5 below.
        if (word & fmt::kDefaultInline) {
            value.vt = static_cast<VARTYPE>((word >> fmt::kDefaultInlineVtShift) & fmt::kDefaultInlineVtMask);
            value.bits = word & fmt::kDefaultInlineValueMask;
            // Floating-point, date and currency values are not taken from the 26 inline bits. vt
            // and bits may be filled in even so; only hasDefault tells whether the default counts.
            param.hasDefault = DefaultValueSize(value.vt) != 0 && value.vt != VT_R4 && value.vt != VT_R8 &&
                               value.vt != VT_DATE && value.vt != VT_CY;
            return;
        }
        const SegmentRange& seg = Seg(fmt::kSegCustData);
        // The top bit is clear at this point, so the offset cannot be negative.
        const int32_t at = int32_t(word);
        Require(seg.Has(at, 2));
        value.vt = m_bytes.U16(seg.Abs(at));
        if (value.vt == VT_BSTR) {
            // The sums are made in 64 bits, since adding to an offset near the 32-bit limit would
            // overflow. A string is stored as the u16 type, a 32-bit length and then the bytes.
            Require(seg.Has(int64_t(at) + 2, 4));
            const int32_t length = m_bytes.I32(seg.Abs(at) + 2);
            Require(length >= 0 && seg.Has(int64_t(at) + 6, uint64_t(length)));
            const uint8_t* text = m_bytes.At(seg.Abs(at) + 6, uint64_t(length));
            value.text = std::string_view(reinterpret_cast<const char*>(text), size_t(length));
            param.hasDefault = true;
            return;
        }
        const size_t bytes = DefaultValueSize(value.vt);
        if (bytes == 0) return;
        Require(seg.Has(int64_t(at) + 2, bytes));
        const uint8_t* raw = m_bytes.At(seg.Abs(at) + 2, bytes);
        // The lowest byte comes first: 2A 01 gives 0x012A. Bits beyond the value's size stay zero.
        for (size_t b = 0; b < bytes; ++b) value.bits |= uint64_t(raw[b]) << (8 * b);
        param.hasDefault = true;
    }

    // Appends levels from the outermost inward until one ends the description. out must come in
    // empty, because its size serves as the depth count.
    void DecodeType(int32_t dataType, TypeChain& out)
    {
        const SegmentRange& seg = Seg(fmt::kSegTypeDesc);
        for (;;) {
            // A description that points back to itself adds a level on each round and is stopped
            // here.
            if (out.size() >= kMaxTypeDepth) Corrupt();
            if (uint32_t(dataType) & fmt::kDataTypeSimple) {
                const VARTYPE vt = static_cast<VARTYPE>(uint32_t(dataType) & 0xFFFF);
                Require(IsBaseVarType(vt));
                out.push_back(TypeLevel{vt, 0});
                return;
            }
            Require(seg.Has(dataType, fmt::kTypeDescEntrySize));
            const uint64_t at = seg.Abs(dataType);
            const VARTYPE vt = static_cast<VARTYPE>(m_bytes.U32(at) & 0xFFFF);
            const int32_t next = m_bytes.I32(at + 4);
            if (vt == VT_PTR || vt == VT_SAFEARRAY) {
                out.push_back(TypeLevel{vt, 0});
                dataType = next;
                continue;
            }
            if (vt == VT_USERDEFINED) {
                // For a user-defined type the second word is a hreftype, not another description,
                // so the walk ends here. Checking it now lets later steps rely on it naming an
                // entry.
                CheckHref(uint32_t(next));
                out.push_back(TypeLevel{vt, uint32_t(next)});
                return;
            }
            // C arrays are valid in the format but not supported by the model, so they get a
            // status other than corrupt.
            if (vt == VT_CARRAY) comkit::ThrowHResult(TYPE_E_UNSUPFORMAT);
            Require(IsBaseVarType(vt));
            out.push_back(TypeLevel{vt, 0});
            return;
        }
    }

    // A hreftype must name a typeinfo of this file or an ImpInfo entry.
    void CheckHref(uint32_t href) const
    {
        const uint32_t kind = href & fmt::kHrefKindMask;
        if (kind == fmt::kHrefLocal) {
            // The list of local hreftypes is complete before the first type is read, so references
            // to types later in the file pass.
            Require(LocalIndex(*m_model, href) >= 0);
            return;
        }
        Require(kind == fmt::kHrefImported && FindImport(*m_model, href) != nullptr);
    }

    void ChooseDispatchHref()
    {
        TypeLibModel& lib = *m_model;
        lib.dispatchHref = kBuiltinDispatchHref;
        // Must run after AddBuiltinTypes. Before it dispatchIndex is -1, which is also the answer
        // for an unknown hreftype, and a bad header value would seem to match.
        if (m_fileDispatchHref != fmt::kNone && ResolveHref(lib, uint32_t(m_fileDispatchHref)) == lib.dispatchIndex) {
            lib.dispatchHref = uint32_t(m_fileDispatchHref);
        }
    }

    // Sets baseIndex for interfaces and duals only; a plain dispinterface has no method table to
    // inherit.
    void LinkBase(size_t index)
    {
        TypeLibModel& lib = *m_model;
        TypeInfoModel& type = lib.types[index];
        if (type.kind != TKIND_INTERFACE && !type.IsDual()) return;
        if (type.implTypes.empty()) return;
        const HREFTYPE href = type.implTypes[0].href;
        const int base = ResolveHref(lib, href);
        if (base < 0) {
            // Only an import outside IUnknown/IDispatch may stay unknown.
            Require((href & fmt::kHrefKindMask) == fmt::kHrefImported);
            return;
        }
        const TypeInfoModel& baseType = lib.types[size_t(base)];
        Require(baseType.kind == TKIND_INTERFACE || baseType.IsDual());
        // A derived table contains the base's slots, so it cannot be the smaller one.
        Require(baseType.vtableSlots <= type.vtableSlots);
        type.baseIndex = base;
    }

    // Walks from the type to its root and then reverses the list. With a dual at index 0 over
    // IDispatch at 2 and IUnknown at 1, the walk 0, 2, 1 becomes {1, 2, 0}. If a base is unknown,
    // the chain starts at the type that names it.
    void BuildChain(size_t index)
    {
        TypeLibModel& lib = *m_model;
        TypeInfoModel& type = lib.types[index];
        if (type.kind != TKIND_INTERFACE && !type.IsDual()) return;
        std::vector<int> chain;
        for (int at = int(index); at >= 0; at = lib.types[size_t(at)].baseIndex) {
            // Bases that form a loop, which linking does not detect, end here.
            if (chain.size() >= kMaxBaseDepth) Corrupt();
            chain.push_back(at);
        }
        std::reverse(chain.begin(), chain.end());
        type.chain = std::move(chain);
    }

    // Replaces enums by VT_I4 and aliases by what they stand for, at any level: VT_PTR to an alias
    // of VT_BSTR becomes VT_PTR, VT_BSTR. Types that do not resolve, such as unknown imports, stay
    // as they are.
    TypeChain CallType(const TypeChain& type, size_t depth = 0) const
    {
        if (depth > kMaxTypeDepth) Corrupt();  // aliases of aliases in a loop
        TypeChain out;
        for (size_t i = 0; i < type.size(); ++i) {
            const int target = type[i].vt == VT_USERDEFINED ? ResolveHref(*m_model, type[i].href) : -1;
            const TypeInfoModel* named = target >= 0 ? &m_model->types[size_t(target)] : nullptr;
            if (named && named->kind == TKIND_ENUM) {
                out.push_back(TypeLevel{VT_I4, 0});
            } else if (named && named->kind == TKIND_ALIAS) {
                TypeChain aliased = CallType(named->aliasType, depth + 1);
                out.insert(out.end(), aliased.begin(), aliased.end());
                // Each alias may add levels of its own, so the depth check alone does not limit
                // the length of the result.
                if (out.size() > kMaxTypeDepth) Corrupt();
            } else {
                out.push_back(type[i]);
            }
        }
        return out;
    }

    const SegmentRange& Seg(fmt::Segment segment) const noexcept { return m_segments[segment]; }

    // The first three fields are little-endian integers and are read as such; the last eight bytes
    // have no byte order and are copied.
    GUID Guid(int32_t at) const
    {
        const SegmentRange& seg = Seg(fmt::kSegGuid);
        Require(seg.Has(at, 16));
        const uint64_t abs = seg.Abs(at);
        GUID guid;
        guid.Data1 = m_bytes.U32(abs);
        guid.Data2 = m_bytes.U16(abs + 4);
        guid.Data3 = m_bytes.U16(abs + 6);
        std::memcpy(guid.Data4, m_bytes.At(abs + 8, 8), 8);
        return guid;
    }

    std::string_view Name(int32_t at) const
    {
        const SegmentRange& seg = Seg(fmt::kSegName);
        Require(seg.Has(at, fmt::kNameEntryHeader));
        const uint64_t abs = seg.Abs(at);
        // Only the low byte is the length, so a name has at most 255 bytes. The view has no
        // terminator and stays valid as long as the model's file buffer.
        const size_t length = m_bytes.U32(abs + fmt::kNameLenHash) & 0xFF;
        Require(seg.Has(int64_t(at) + int64_t(fmt::kNameEntryHeader), length));
        const uint8_t* text = m_bytes.At(abs + fmt::kNameEntryHeader, length);
        return std::string_view(reinterpret_cast<const char*>(text), length);
    }
    std::string_view OptionalName(int32_t at) const { return at == fmt::kNone ? std::string_view() : Name(at); }

    std::string_view OptionalString(int32_t at) const
    {
        if (at == fmt::kNone) return std::string_view();
        const SegmentRange& seg = Seg(fmt::kSegString);
        Require(seg.Has(at, fmt::kStringEntryHeader));
        const uint64_t abs = seg.Abs(at);
        const size_t length = m_bytes.U16(abs);
        Require(seg.Has(int64_t(at) + int64_t(fmt::kStringEntryHeader), length));
        const uint8_t* text = m_bytes.At(abs + fmt::kStringEntryHeader, length);
        return std::string_view(reinterpret_cast<const char*>(text), length);
    }

    // Must be declared before m_model: members are initialized in this order, and m_bytes takes
    // its pointer from the constructor's argument before that argument is moved away.
    Bytes m_bytes;
    std::unique_ptr<TypeLibModel> m_model;
    SegmentRange m_segments[fmt::kSegmentCount];
    int32_t m_fileDispatchHref = fmt::kNone;
    // Summed over all types of the file, not per type, so that blocks shared between types are
    // noticed.
    uint64_t m_memberBytes = 0;
    int m_pointerSize = 8;
};

}  // namespace

HRESULT ReadTypeLib(std::vector<uint8_t> bytes, std::shared_ptr<const TypeLibModel>& model) noexcept
{
    // The caller's pointer is cleared first and set only after a complete read, so it is null
    // after any failure.
    model.reset();
    return comkit::CallNoThrow([&] {
        auto fresh = std::make_unique<TypeLibModel>();
        // The bytes must be in the model before the Reader is made, as the Reader takes their
        // address. Moving the unique_ptr afterwards leaves model and buffer where they are, so the
        // views stay valid.
        fresh->file = std::move(bytes);
        Reader reader(std::move(fresh));
        model = reader.Read();
        return S_OK;
    });
}

}  // namespace standin::typelib
