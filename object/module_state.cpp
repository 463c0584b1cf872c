// The module-wide state, made when the module loads and cleared when it
// unloads (static construction and destruction serve both builds). It lives
// with the objects that count in it and pass the empty VARIANT; the server
// above only reads and moves the count.
#include "object/module_state.h"

LONG volatile g_lockCount = 0;
VARIANT g_emptyVariant;

namespace {

struct EmptyVariantLifetime {
    EmptyVariantLifetime() noexcept { VariantInit(&g_emptyVariant); }
    ~EmptyVariantLifetime() { VariantClear(&g_emptyVariant); }
} g_emptyVariantLifetime;

}  // namespace
