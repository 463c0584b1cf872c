// The module-wide state, made when the module loads and cleared when it
// unloads (static construction and destruction serve both builds).
#include "object/module_state.h"

LONG volatile g_lockCount = 0;
VARIANT g_emptyVariant;

namespace {

struct EmptyVariantLifetime {
    EmptyVariantLifetime() noexcept { VariantInit(&g_emptyVariant); }
    ~EmptyVariantLifetime() { VariantClear(&g_emptyVariant); }
} g_emptyVariantLifetime;

}  // namespace
