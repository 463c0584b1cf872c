// What every fuzz target shares: a private environment, helper objects made
// the way a host makes them, and the checks that turn a broken promise into
// a crash that libFuzzer records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "object/qiv_xml.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"

namespace qivfuzz {

// Points the registry at a file in a private folder, so that no run reads or
// changes the user's; called once from LLVMFuzzerInitialize.
void PrepareEnvironment();

// A folder of this process's own for the files a target writes.
const std::string& ScratchFolder();

// Writes bytes to a file; aborts when it cannot (the harness is broken then).
void WriteFileBytes(const std::string& path, const uint8_t* data, size_t size);

// A BSTR whose working string is exactly these bytes: every byte of the ANSI
// code page converts to a character and back.
qiv::Bstr BytesToBstr(std::string_view bytes);

// A helper object through the class factory, as a host gets one.
qiv::ComPtr<IQivXml2> MakeObject();

// The object's document as GetXml gives it, as the working string; aborts
// when GetXml fails, which it never may on a working object.
std::string XmlOf(IQivXml2* object);

// Aborts with the message when the condition is false: an invariant of the
// component is broken and libFuzzer keeps the input that showed it.
void Check(bool condition, const char* what);

// The input's bytes one at a time, zero once they run out.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // One of the choices, by the next byte.
    template <class T, size_t N>
    const T& Pick(const T (&choices)[N])
    {
        return choices[Byte() % N];
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Remembers the live stand-in objects and the module's lock count at the
// start of one input and checks both are back when it ends, so a leak of a
// BSTR, array, stream or node is a crash with the input that made it.
class LeakGuard {
public:
    LeakGuard();
    LeakGuard(const LeakGuard&) = delete;
    LeakGuard& operator=(const LeakGuard&) = delete;
    ~LeakGuard();

private:
    long m_liveObjects;
};

}  // namespace qivfuzz
