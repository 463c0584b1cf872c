/*
 * Picks the ANSI code page from a snapshot of environment variables: LocaleSettingsOfEnvironment
 * collects the strings, and CodePageOfLocale decides from them without touching the environment
 * itself. A recognised override wins; otherwise the first locale variable with a value decides
 * alone.
 */
#include "kernel/locale_code_page.h"

#include <standin/kernel_api.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace standin::kernel {
namespace {

constexpr UINT kWindows1252 = 1252;

bool IsSet(const char* value) noexcept { return value && *value; }

// A locale name is language[_territory][.charset][@modifier]; the C library
// takes "UTF-8", "utf8" and "UTF8" for the same character set, so case and
// the hyphen do not count.
bool NamesUtf8(const char* locale) noexcept
{
    const char* charset = std::strchr(locale, '.');
    if (!charset) return false;
    ++charset;
    const char* end = std::strchr(charset, '@');
    if (!end) end = charset + std::strlen(charset);
    constexpr const char* kUtf8 = "utf8";
    size_t matched = 0;
    // "UTF-8" loses its hyphen and matches four characters, so matched ends at 4. "utf" stops at 3
    // and fails the final test; "utf80" fails here, at the character past the fourth.
    for (const char* c = charset; c != end; ++c) {
        if (*c == '-') continue;
        const char lower = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
        if (matched == std::strlen(kUtf8) || lower != kUtf8[matched]) return false;
        ++matched;
    }
    return matched == std::strlen(kUtf8);
}

}  // namespace

UINT CodePageOfLocale(const LocaleSettings& settings) noexcept
{
    if (IsSet(settings.override)) {
        if (std::strcmp(settings.override, "65001") == 0) return CP_UTF8;
        if (std::strcmp(settings.override, "1252") == 0) return kWindows1252;
    }
    for (const char* locale : {settings.lcAll, settings.lcCtype, settings.lang}) {
        // The first non-empty value ends the search even when it does not name UTF-8: LC_ALL=C
        // with LANG=en_US.UTF-8 gives 1252.
        if (IsSet(locale)) return NamesUtf8(locale) ? CP_UTF8 : kWindows1252;
    }
    return kWindows1252;
}

LocaleSettings LocaleSettingsOfEnvironment() noexcept
{
    // These are getenv's own pointers, not copies, so a later change to the environment may
    // invalidate them.
    LocaleSettings settings;
    settings.override = std::getenv(kCodePageOverrideVariable);
    settings.lcAll = std::getenv("LC_ALL");
    settings.lcCtype = std::getenv("LC_CTYPE");
    settings.lang = std::getenv("LANG");
    return settings;
}

}  // namespace standin::kernel
