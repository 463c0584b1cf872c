// Plays another process at one of the stand-in's steps (see
// standin/diagnostics.h) for the owner's lifetime: the action runs each
// time the step is reached, on the thread that reached it.
#pragma once

#include <standin/diagnostics.h>

#include <functional>
#include <string>

namespace qiv::test {

class StepHook {
public:
    using Action = std::function<void(const std::string& path)>;

    StepHook(StandinStep step, Action action);
    StepHook(const StepHook&) = delete;
    StepHook& operator=(const StepHook&) = delete;
    ~StepHook();

    // Times the step was reached.
    int Reached() const noexcept { return m_reached; }

private:
    static void Call(int step, const char* path, void* context);

    StandinStep m_step;
    Action m_action;
    int m_reached = 0;
};

}  // namespace qiv::test
