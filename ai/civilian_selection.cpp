/*
 * Holds the single set of taunt timers that all callers share by reference, and passes the
 * confrontation switch through to the mission state.
 */
#include "ai/civilian_selection.h"

#include "app/mission_flow.h"

namespace {

ai_taunt_timers g_taunt_timers;

}  // namespace

ai_taunt_timers& ai_taunt_timers_get() { return g_taunt_timers; }

void ai_threaten_actions_set_disabled(bool disabled) { mission_flow.threaten_actions_disabled = disabled; }
bool ai_threaten_actions_disabled() { return mission_flow.threaten_actions_disabled; }

void ai_taunt_timers_reset() { g_taunt_timers = ai_taunt_timers{}; }
