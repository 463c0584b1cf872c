/*
 * Reads method names out of an object's type information and picks the one nearest to a misspelt
 * name. MethodNames walks the object's first type description and its bases into a set, so a name
 * met at several levels appears once and the result is sorted. ClosestName works on any list of
 * names and measures each with EditDistance.
 */
#include "host/method_names.h"

#include <algorithm>
#include <set>

#include "host/text_output.h"
#include "platform/ascii_case.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"

namespace qivhost {
namespace {

// Base interfaces lie a few levels down; a deeper chain is not followed.
constexpr int kMaxInterfaceDepth = 8;
// One edit in three letters at most, and always one.
constexpr size_t kLettersPerEdit = 3;

void CollectNames(ITypeInfo* info, int depth, std::set<std::string>& names)
{
    TYPEATTR* attributes = nullptr;
    // The object's own interface has depth 0, so depths 0 to 8 are read. The depth is tested
    // first, so a chain cut off here has no attributes to release.
    if (depth > kMaxInterfaceDepth || FAILED(info->GetTypeAttr(&attributes)) || !attributes) return;
    // Copied out because the attributes must not be read once they are released.
    const WORD functions = attributes->cFuncs;
    const WORD bases = attributes->cImplTypes;
    info->ReleaseTypeAttr(attributes);
    for (UINT i = 0; i < functions; ++i) {
        FUNCDESC* function = nullptr;
        // A description that cannot be read costs only its own method; the rest are still
        // collected.
        if (FAILED(info->GetFuncDesc(i, &function)) || !function) continue;
        const MEMBERID id = function->memid;
        const bool hidden = (function->wFuncFlags & (FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN)) != 0;
        info->ReleaseFuncDesc(function);
        if (hidden) continue;
        qiv::Bstr name;
        UINT count = 0;
        // Room for one name asks for the method's own name and leaves out its parameters' names.
        if (SUCCEEDED(info->GetNames(id, name.Put(), 1, &count)) && count == 1) names.insert(Utf8Of(name.Get()));
    }
    for (UINT i = 0; i < bases; ++i) {
        HREFTYPE reference = 0;
        qiv::ComPtr<ITypeInfo> base;
        if (SUCCEEDED(info->GetRefTypeOfImplType(i, &reference)) &&
            SUCCEEDED(info->GetRefTypeInfo(reference, base.Put())) && base)
            CollectNames(base.Get(), depth + 1, names);
    }
}

size_t EditDistance(const std::string& a, const std::string& b)
{
    // Optimal string alignment: insertions, deletions, substitutions and
    // swaps of neighbours, over three rows.
    std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    // The row for an empty a: reaching the first j letters of b takes j insertions.
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = qiv::FoldAsciiCase(a[i - 1]) == qiv::FoldAsciiCase(b[j - 1]);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            // A swap builds on the row two back. For "Laod" and "Load" at i = 3, j = 3 it takes
            // before[1], which is 0 for "L" against "L", and adds 1, where substitutions alone
            // would cost 2.
            if (i > 1 && j > 1 && qiv::FoldAsciiCase(a[i - 1]) == qiv::FoldAsciiCase(b[j - 2]) &&
                qiv::FoldAsciiCase(a[i - 2]) == qiv::FoldAsciiCase(b[j - 1]))
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // Rotates the rows: previous becomes before, current becomes previous, and the oldest row
        // is overwritten next. The last finished row is therefore in previous, also when a is
        // empty.
        before.swap(previous);
        previous.swap(current);
    }
    return previous[b.size()];
}

}  // namespace

std::vector<std::string> MethodNames(IDispatch* object)
{
    std::set<std::string> names;
    UINT count = 0;
    qiv::ComPtr<ITypeInfo> info;
    if (SUCCEEDED(object->GetTypeInfoCount(&count)) && count > 0 && SUCCEEDED(object->GetTypeInfo(0, 0, info.Put())) &&
        info)
        CollectNames(info.Get(), 0, names);
    return std::vector<std::string>(names.begin(), names.end());
}

std::string ClosestName(const std::string& wanted, const std::vector<std::string>& names)
{
    // Two letters allow 1 edit, nine letters allow 3. Starting bestDistance one above the limit
    // lets the strict comparison below accept a distance equal to it; among equals the first name
    // in the list wins.
    const size_t allowed = std::max<size_t>(1, wanted.size() / kLettersPerEdit);
    std::string best;
    size_t bestDistance = allowed + 1;
    for (const std::string& name : names) {
        const size_t distance = EditDistance(wanted, name);
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace qivhost
