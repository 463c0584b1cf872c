/*
 * Rethrows the exception being handled to sort it into a status; with none current, the process
 * terminates.
 */
#include "platform/error_boundary.h"

namespace qiv {

HRESULT TranslateCurrentException(HRESULT fallback) noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const HResultError& error) {
        return error.Status();
    } catch (...) {
        return fallback;
    }
}

}  // namespace qiv
