#pragma once
// What a non-player character looks and aims at: the look-state sub-record of its awareness, its
// current target (a handle and the awareness kind whose entry stands for it), and the operations
// that set the target, the look state (0 to 9) and the aim mode and make the human look at an
// object. The per-frame behaviour in each look state is not built here.

#include <cstdint>

#include "base/timestamp.h"
#include "world/object_handle.h"

class object;
struct ai_awareness;
struct ai_awareness_entry;

// The look states.
enum ai_look_state : int32_t {
  AI_LOOK_NOTHING = 0,
  AI_LOOK_FACT = 1,
  AI_LOOK_OBJECT = 2,
  AI_LOOK_READY = 3,
  AI_LOOK_FACT_AIMING = 4,
  AI_LOOK_OBJECT_AIMING = 5,
  AI_LOOK_ALERT = 6,
  AI_LOOK_SWEEP_45 = 7,
  AI_LOOK_SWEEP_90 = 8,
  AI_LOOK_WATCH_TARGET = 9,
};
constexpr int AI_LOOK_STATE_COUNT = 10;
constexpr int32_t AI_AIM_AUTOMATIC = 0;
constexpr int32_t AI_AIM_LOOK = 1;
constexpr int32_t AI_AIM_WEAPON = 2;
constexpr uint8_t AI_LOOK_FLAG_ON_TARGET = 0x8;  // the last shot check found the aim on the target
constexpr float AI_LOOK_COS_45 = 0.7071068f;

struct ai_look_record {
  int32_t look_state = AI_LOOK_NOTHING;
  int32_t aim_mode = AI_AIM_LOOK;
  int32_t vision_mode = 0;  // 0 normal, 1 impaired, 2 blind
  uint8_t look_flags = 0;
  object_handle target_handle = OBJECT_HANDLE_NONE;
  int32_t target_kind = -1;
  object_handle recent_looks[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  int32_t recent_count = 0;
  int32_t recent_index = 0;
  object_handle idle_look_handle = OBJECT_HANDLE_NONE;
  int32_t idle_look_kind = -1;
  timestamp idle_look_timer;
  timestamp look_timer;
  timestamp sweep_timer;
  float look_cos = 0.0f;
  float look_cos_busy = 0.0f;
  float sweep_angle = 0.0f;
  timestamp sweep_time_minus;
  timestamp sweep_time_plus;
  timestamp sweep_time_ahead;
  int32_t sweep_phase = 3;
  int32_t shot_check_ticks = 0;
  timestamp shot_check_time;
};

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
