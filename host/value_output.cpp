/*
 * Prints one value in the chosen style: strings are handled here, because FormatValue would add
 * its own quotes, and the rest goes to FormatValue.
 */
#include "host/value_output.h"

#include <cmath>

#include "host/script_syntax.h"
#include "host/text_output.h"
#include "host/value_format.h"

namespace qivhost {

std::string RenderValue(const VARIANT& value, ValueStyle style)
{
    if (value.vt == VT_BSTR) {
        const UINT length = value.bstrVal ? SysStringLen(value.bstrVal) : 0;
        switch (style) {
        case ValueStyle::Raw: return Utf8Of(value.bstrVal, length);
        case ValueStyle::Escaped: return EscapeText(value.bstrVal, length);
        case ValueStyle::Json: return JsonQuoted(Utf8Of(value.bstrVal, length));
        }
    }
    // JSON has no number for what is not finite.
    if (style == ValueStyle::Json &&
        ((value.vt == VT_R8 && !std::isfinite(value.dblVal)) || (value.vt == VT_R4 && !std::isfinite(value.fltVal))))
        return "null";
    // Numbers reach this line in all three styles and look the same in each: 1.5 prints as 1.5.
    return FormatValue(value, std::string());
}

}  // namespace qivhost
