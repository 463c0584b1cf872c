// SAFEARRAYs: stub until the array code lands.
#include <standin/automation_api.h>

extern "C" {
HRESULT SafeArrayDestroy(SAFEARRAY* psa) { return psa ? E_NOTIMPL : S_OK; }
}
