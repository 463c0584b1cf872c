// Runs one body on many threads at once: every thread waits at a start line
// until all have been made, so the bodies overlap as much as they can.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "object/module_state.h"
#include "object/qiv_xml.h"
#include "platform/com_ptr.h"
#include "server/module_exports.h"

namespace qiv::test {

constexpr int kTeamSize = 16;

inline void RunTeam(int threads, const std::function<void(int)>& body)
{
    std::atomic<int> waiting{threads};
    std::vector<std::thread> team;
    team.reserve(static_cast<size_t>(threads));
    for (int index = 0; index < threads; ++index) {
        team.emplace_back([&, index] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            body(index);
        });
    }
    for (std::thread& thread : team) thread.join();
}

// A helper object through the class factory, as a host gets one; null when
// creation fails.
inline ComPtr<IQivXml2> CreateThroughFactory()
{
    ComPtr<IClassFactory> factory;
    if (FAILED(DllGetClassObject(CLSID_CQivXml, IID_IClassFactory, factory.PutVoid()))) return {};
    ComPtr<IQivXml2> object;
    if (FAILED(factory->CreateInstance(nullptr, IidOf<IQivXml2>(), object.PutVoid()))) return {};
    return object;
}

}  // namespace qiv::test
