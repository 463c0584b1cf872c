#include "platform/working_string.h"

#include <climits>
#include <new>

namespace qiv {

std::string ToWorkingString(BSTR text)
{
    if (!text) return std::string();
    int length = 0;
    UINT total = SysStringLen(text);
    while (static_cast<UINT>(length) < total && text[length] != 0) ++length;
    if (length == 0) return std::string();
    int needed = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) throw std::bad_alloc();
    std::string result(static_cast<size_t>(needed), '\0');
    int written = WideCharToMultiByte(CP_ACP, 0, text, length, &result[0], needed, nullptr, nullptr);
    if (written != needed) throw std::bad_alloc();
    return result;
}

Bstr ToBstr(std::string_view text)
{
    if (text.size() > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
    int length = static_cast<int>(text.size());
    if (length == 0) {
        Bstr empty = Bstr::Attach(SysAllocStringLen(nullptr, 0));
        if (empty.IsNull()) throw std::bad_alloc();
        return empty;
    }
    int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (needed <= 0) throw std::bad_alloc();
    Bstr result = Bstr::Attach(SysAllocStringLen(nullptr, static_cast<UINT>(needed)));
    if (result.IsNull()) throw std::bad_alloc();
    if (MultiByteToWideChar(CP_ACP, 0, text.data(), length, result.Get(), needed) != needed) throw std::bad_alloc();
    return result;
}

}  // namespace qiv
