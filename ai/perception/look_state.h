#pragma once
// What a non-player character looks and aims at: the look-state sub-record of its awareness, its
// current target (a handle and the awareness kind whose entry stands for it), and the operations
// that set the target, the look state (0 to 9) and the aim mode and make the human look at an
// object. The per-frame behaviour in each look state is not built here.

#include <cstdint>

#include "ai/records/awareness_state.h"
#include "world/object_handle.h"

class object;
struct ai_awareness;
struct ai_awareness_entry;

// The entry of the current target in its kind, or null (also when the handle or kind is -1).
ai_awareness_entry* ai_awareness_current_entry(ai_awareness* a);
// The object of the current target, or null.
object* ai_awareness_current_target(ai_awareness* a);
// Makes a handle the current target in a look state; a state that cannot be entered falls back to
// the alert look with the weapon lowered.
void ai_awareness_set_target(ai_awareness* a, object_handle handle, int32_t kind, int32_t state, int32_t aim_mode,
                             int32_t vision_mode);
// State -1: the current one; vision mode -1: unchanged. The aim and vision modes are applied even
// when the state then proves invalid (false).
bool ai_set_look_state(ai_awareness* a, int32_t state, int32_t aim_mode, int32_t vision_mode);
// Mode 1 look only, 2 aim, 0 chosen by the state (2 in the sweep of 45 degrees and the watch).
void ai_set_aim_mode(ai_awareness* a, int32_t state, int32_t mode);
// The human looks at the object (a target riding a vehicle: its vehicle when the NPC's weapon is
// strong or the target sits on the left); hold 0 or less: 1 s aiming, else 0.5 s.
void ai_look_at_object(ai_awareness* a, object* obj, bool aim, float hold_seconds, bool force);
// Whether the human's awareness has it aiming (aim mode 2), for its base state.
bool ai_look_aims(const ai_awareness* a);
