/*
 * Converts a text variant to a number through the automation runtime and, when that fails for a
 * real type, reads the text itself as an infinity or NaN. ChangeTextToNumber passes the string to
 * ReadNonFiniteReal, which trims blanks, takes the sign and folds case before ReadMagnitude
 * matches the name. Text that neither accepts keeps the runtime's failure status.
 */
#include "platform/number_conversion.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "platform/ascii_case.h"

namespace qiv {
namespace {

// Longer texts name no special value; the case-folded copy has room for them.
constexpr size_t kLongestSpecialText = 32;
constexpr std::string_view kWindowsPrefix = "1.#";

constexpr bool IsBlank(OLECHAR c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool AllZeros(std::string_view text) noexcept { return text.find_first_not_of('0') == std::string_view::npos; }

// The magnitude a sign-less, lower-case text names.
bool ReadMagnitude(std::string_view text, double& magnitude) noexcept
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    if (text == "inf" || text == "infinity") {
        magnitude = kInfinity;
        return true;
    }
    if (text == "nan") {
        magnitude = kNan;
        return true;
    }
    if (text.substr(0, kWindowsPrefix.size()) != kWindowsPrefix) return false;
    text.remove_prefix(kWindowsPrefix.size());
    for (std::string_view name : {"inf", "qnan", "snan", "ind"}) {
        // Zeros may pad the name: "1.#inf00" reads as infinity, while "1.#inf5" is refused.
        if (text.substr(0, name.size()) == name && AllZeros(text.substr(name.size()))) {
            magnitude = name == "inf" ? kInfinity : kNan;
            return true;
        }
    }
    return false;
}

}  // namespace

bool ReadNonFiniteReal(const OLECHAR* text, UINT length, double& value) noexcept
{
    std::basic_string_view<OLECHAR> view(text, text ? length : 0);
    view = view.substr(0, view.find(OLECHAR(0)));
    while (!view.empty() && IsBlank(view.front())) view.remove_prefix(1);
    while (!view.empty() && IsBlank(view.back())) view.remove_suffix(1);
    bool negative = false;
    if (!view.empty() && (view.front() == '+' || view.front() == '-')) {
        negative = view.front() == '-';
        view.remove_prefix(1);
    }
    // Keeps the loop below within folded; exactly 32 characters still fit.
    if (view.size() > kLongestSpecialText) return false;
    char folded[kLongestSpecialText];
    for (size_t i = 0; i < view.size(); ++i) {
        const OLECHAR c = view[i];
        // Must come before the narrowing: 0x0169 would otherwise be cut to 0x69 and pass for 'i'.
        if (c >= 0x80) return false;
        folded[i] = static_cast<char>(FoldAsciiCase(c));
    }
    double magnitude = 0;
    if (!ReadMagnitude(std::string_view(folded, view.size()), magnitude)) return false;
    value = std::copysign(magnitude, negative ? -1.0 : 1.0);
    return true;
}

HRESULT ChangeTextToNumber(VARIANT& value, VARTYPE type) noexcept
{
    const HRESULT status = VariantChangeType(&value, &value, 0, type);
    // Integers have no infinity or NaN, so their failure stands, as does that of a value that is
    // not a string.
    if (SUCCEEDED(status) || (type != VT_R4 && type != VT_R8) || value.vt != VT_BSTR) return status;
    double special = 0;
    if (!ReadNonFiniteReal(value.bstrVal, SysStringLen(value.bstrVal), special)) return status;
    // Frees the string before the number overwrites its pointer, since both share the variant's
    // storage.
    VariantClear(&value);
    value.vt = type;
    if (type == VT_R8) {
        value.dblVal = special;
    } else {
        // The sign is put on after narrowing, so a negative NaN keeps it however the conversion
        // treats NaNs.
        value.fltVal = std::copysign(static_cast<float>(std::fabs(special)), std::signbit(special) ? -1.0f : 1.0f);
    }
    return S_OK;
}

}  // namespace qiv
