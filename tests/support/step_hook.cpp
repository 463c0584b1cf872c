/*
 * Registers a static callback with the object as its context, filters the reported steps down to
 * the chosen one, and counts before running the action.
 */
#include "support/step_hook.h"

#include <utility>

namespace qiv::test {

StepHook::StepHook(StandinStep step, Action action) : m_step(step), m_action(std::move(action))
{
    StandinSetStepHook(&StepHook::Call, this);
}

StepHook::~StepHook() { StandinSetStepHook(nullptr, nullptr); }

void StepHook::Call(int step, const char* path, void* context)
{
    auto* self = static_cast<StepHook*>(context);
    if (step != self->m_step) return;
    ++self->m_reached;
    self->m_action(path ? path : "");
}

}  // namespace qiv::test
