// The ANSI code page that a Linux process works in: the one its locale's
// character set names, as the platform takes it from the system's settings.
#pragma once

#include <standin/base_types.h>

namespace standin::kernel {

// The variable that sets the code page whatever the locale says: "65001"
// or "1252"; any other value is ignored.
constexpr const char* kCodePageOverrideVariable = "QIV_ANSI_CODE_PAGE";

// The locale's settings and the override, as the environment holds them;
// null where a variable is not set.
struct LocaleSettings {
    const char* override = nullptr;
    const char* lcAll = nullptr;
    const char* lcCtype = nullptr;
    const char* lang = nullptr;
};

// 65001 (UTF-8) when the override names it, or when the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty names the UTF-8 character
// set ("en_US.UTF-8", "C.utf8"); 1252 otherwise, the C locale included.
UINT CodePageOfLocale(const LocaleSettings& settings) noexcept;

// The settings of this process's environment.
LocaleSettings LocaleSettingsOfEnvironment() noexcept;

}  // namespace standin::kernel
