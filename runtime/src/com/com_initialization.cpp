// Per-thread initialisation of the component runtime. The stand-in needs no
// apartment to create objects, so nothing depends on it beyond the counting
// and the mode check that clients rely on.
#include <standin/com_api.h>

namespace {

struct ThreadState {
    ULONG initializations = 0;
    DWORD concurrency = COINIT_MULTITHREADED;
};

thread_local ThreadState t_state;

}  // namespace

extern "C" {

HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit)
{
    DWORD concurrency = dwCoInit & COINIT_APARTMENTTHREADED;
    if (t_state.initializations > 0) {
        if (concurrency != t_state.concurrency) return RPC_E_CHANGED_MODE;
        ++t_state.initializations;
        return S_FALSE;
    }
    t_state.concurrency = concurrency;
    t_state.initializations = 1;
    return S_OK;
}

HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize()
{
    if (t_state.initializations > 0) --t_state.initializations;
}

}  // extern "C"
