/*
 * Moves an NPC between look states by rewriting its awareness look record together with its
 * human's look target, aiming flag and hold time. Setting a target stores the handle and kind
 * first, then tries the state, and falls back to the alert look if that state refuses. The alert
 * look, the sweeps and the watch have entry helpers that write look_state last and do nothing when
 * it is already current. Timers in the record decide whether coming back to a state resumes it or
 * starts it over. The file-local entry helpers rely on their callers for a non-null awareness.
 */
#include "ai/perception/look_state.h"

#include "ai/perception/awareness.h"
#include "ai/perception/target_acquisition.h"
#include "characters/human.h"
#include "characters/human_look.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "physics/vehicle_contact.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int32_t ALERT_LOOK_KEEP_MS = 5000;
constexpr int32_t SWEEP_KEEP_MS = 10000;
constexpr float SWEEP_45 = 0.7853982f;
constexpr float SWEEP_90 = 1.5707964f;
// In radians, about 27 degrees, so the watch uses a narrower angle than either sweep.
constexpr float SWEEP_WATCH = 0.4712389f;
constexpr uint8_t SWEEP_FLAG_BITS = 0x7;

timestamp look_now() {
  timestamp t;
  timestamp_set(t, 0);
  return t;
}

void set_aiming(human* h, bool aiming) {
  if (!h) return;
  if (aiming)
    h->human_flags[1] |= HUMAN_F1_AIMING;
  else
    h->human_flags[1] &= ~HUMAN_F1_AIMING;
}

void set_hold(human* h, float seconds) {
  if (h) h->ai_marks.look_hold_time = seconds;
}

// Set and at most 5000 ms old (a time still ahead counts as younger).
bool alert_look_recent(const ai_look_record& l) {
  return timestamp_valid(l.look_timer) && timestamp_time_since(l.look_timer) <= ALERT_LOOK_KEEP_MS;
}

void reset_alert_look(ai_awareness* a) {
  ai_look_record& l = a->look;
  l.idle_look_timer = timestamp{};
  l.recent_count = l.recent_index = 0;
  l.look_timer = timestamp{};
  l.idle_look_handle = OBJECT_HANDLE_NONE;
  l.idle_look_kind = -1;
  // These are cosines, so a larger value means a narrower cone: 0 allows 90 degrees to either side
  // of the facing, while a civilian starts with the 45 degree limit.
  l.look_cos = a->npc && a->npc->team == TEAM_CIVILIAN ? AI_LOOK_COS_45 : 0.0f;
  l.look_cos_busy = AI_LOOK_COS_45;
  human_clear_look_target(a->npc);
}

void enter_alert_look(ai_awareness* a) {
  if (a->look.look_state == AI_LOOK_ALERT) return;
  set_hold(a->npc, 0.25f);
  // An alert look set within the last 5 seconds keeps its timers, recent looks and look target.
  // With a look_timer 3000 ms old nothing is reset; at 6000 ms, or with the timer unset,
  // everything starts over.
  if (!alert_look_recent(a->look)) reset_alert_look(a);
  a->look.look_state = AI_LOOK_ALERT;
}

void restart_sweep_times(ai_look_record& l) {
  l.sweep_timer = l.sweep_time_minus = l.sweep_time_plus = l.sweep_time_ahead = look_now();
}

bool enter_sweep(ai_awareness* a, int32_t state) {
  ai_look_record& l = a->look;
  if (l.look_state == state) return true;
  set_hold(a->npc, 0.15f);
  const int32_t other = state == AI_LOOK_SWEEP_45 ? AI_LOOK_SWEEP_90 : AI_LOOK_SWEEP_45;
  // Must be worked out before restart_sweep_times below, which sets sweep_timer to the present.
  const bool stale = !timestamp_valid(l.sweep_timer) || timestamp_time_since(l.sweep_timer) > SWEEP_KEEP_MS;
  // Coming straight from the other sweep or from the watch restarts the sweep however young its
  // timer is. Coming back from another state, such as the alert look, within 10 seconds keeps the
  // phase and the side times, and only the cones and angle below are set again.
  if (l.look_state == other || l.look_state == AI_LOOK_WATCH_TARGET || stale) {
    l.idle_look_timer = timestamp{};
    l.recent_count = l.recent_index = 0;
    l.look_flags &= static_cast<uint8_t>(~SWEEP_FLAG_BITS);
    l.look_timer = timestamp{};
    l.idle_look_handle = OBJECT_HANDLE_NONE;
    l.idle_look_kind = -1;
    restart_sweep_times(l);
    l.sweep_phase = 3;
    human_clear_look_target(a->npc);
  }
  if (state == AI_LOOK_SWEEP_45) {
    l.look_cos = 0.0f;
    l.look_cos_busy = AI_LOOK_COS_45;
    l.sweep_angle = SWEEP_45;
  } else {
    l.look_cos = l.look_cos_busy = 0.0f;
    l.sweep_angle = SWEEP_90;
  }
  l.look_state = state;
  return true;
}

bool enter_watch(ai_awareness* a) {
  ai_look_record& l = a->look;
  if (l.look_state == AI_LOOK_WATCH_TARGET) return true;
  // The watch replaces whatever target was current with the NPC's own status target. Both fields
  // are written before the lookup, so they keep the new values even when no enemy location entry
  // exists and the state is refused.
  l.target_kind = AI_AW_ENEMY_LOCATION;
  l.target_handle = a->npc->status.target;
  if (!ai_awareness_find_entry(a, l.target_handle, AI_AW_ENEMY_LOCATION)) return false;
  set_hold(a->npc, 0.15f);
  l.look_flags &= static_cast<uint8_t>(~SWEEP_FLAG_BITS);
  l.look_timer = timestamp{};
  restart_sweep_times(l);
  human_clear_look_target(a->npc);
  l.sweep_angle = SWEEP_WATCH;
  l.sweep_phase = 3;
  l.look_state = AI_LOOK_WATCH_TARGET;
  return true;
}

void look_at(human* h, object_handle handle, const vector3& offset, bool aim, float hold) {
  human_set_look_target_object(handle, h, offset, aim, 0.0f);
  set_hold(h, hold);
}

}  // namespace

ai_awareness_entry* ai_awareness_current_entry(ai_awareness* a) {
  if (!a || a->look.target_kind == -1 || a->look.target_handle == OBJECT_HANDLE_NONE) return nullptr;
  return ai_awareness_find_entry(a, a->look.target_handle, a->look.target_kind);
}

object* ai_awareness_current_target(ai_awareness* a) { return a ? object_from_handle(a->look.target_handle) : nullptr; }

void ai_set_aim_mode(ai_awareness* a, int32_t state, int32_t mode) {
  if (!a) return;
  // Automatic mode goes by the state being entered, or by the current one for -1. Entering the 45
  // degree sweep gives the weapon mode, the 90 degree sweep the look mode.
  if (mode == AI_AIM_AUTOMATIC) {
    const int32_t s = state == -1 ? a->look.look_state : state;
    mode = s == AI_LOOK_SWEEP_45 || s == AI_LOOK_WATCH_TARGET ? AI_AIM_WEAPON : AI_AIM_LOOK;
  }
  // Any other value, such as -1, leaves both the stored mode and the human's aiming flag as they
  // were.
  if (mode != AI_AIM_LOOK && mode != AI_AIM_WEAPON) return;
  a->look.aim_mode = mode;
  set_aiming(a->npc, mode == AI_AIM_WEAPON);
}

bool ai_set_look_state(ai_awareness* a, int32_t state, int32_t aim_mode, int32_t vision_mode) {
  if (!a || !a->npc) return false;
  if (state == -1) state = a->look.look_state;
  ai_set_aim_mode(a, state, aim_mode);
  if (vision_mode != -1) a->look.vision_mode = vision_mode;
  if (state < 0 || state >= AI_LOOK_STATE_COUNT) return false;
  ai_look_record& l = a->look;
  switch (state) {
    case AI_LOOK_NOTHING:
    case AI_LOOK_READY: human_clear_look_target(a->npc); break;
    case AI_LOOK_FACT:
    case AI_LOOK_FACT_AIMING:
      // Nothing is looked at here; the state only needs an entry for the current target, so
      // target_handle and target_kind must be set before the call.
      if (l.target_kind == -1 || !ai_awareness_find_entry(a, l.target_handle, l.target_kind)) return false;
      break;
    case AI_LOOK_OBJECT:
    case AI_LOOK_OBJECT_AIMING: {
      object* target = object_from_handle(l.target_handle);
      if (!target) return false;
      // Forced, so the look is issued again even if the human already looks at this object. A hold
      // of 0 selects the default time.
      ai_look_at_object(a, target, state == AI_LOOK_OBJECT_AIMING, 0.0f, true);
      break;
    }
    case AI_LOOK_ALERT: enter_alert_look(a); return true;
    case AI_LOOK_SWEEP_45:
    case AI_LOOK_SWEEP_90: return enter_sweep(a, state);
    // The range check above leaves only the watch state for this branch.
    default: return enter_watch(a);
  }
  l.look_state = state;
  return true;
}

void ai_awareness_set_target(ai_awareness* a, object_handle handle, int32_t kind, int32_t state, int32_t aim_mode,
                             int32_t vision_mode) {
  if (!a || !a->npc) return;
  a->look.target_handle = handle;
  a->look.target_kind = kind;
  // On refusal the modes passed in have already been applied, so the lines below put back
  // look-only aiming and vision mode 0. The new target handle and kind stay in the record.
  if (ai_set_look_state(a, state, aim_mode, vision_mode)) return;
  a->look.aim_mode = AI_AIM_LOOK;
  set_aiming(a->npc, false);
  a->look.vision_mode = 0;
  enter_alert_look(a);
}

void ai_look_at_object(ai_awareness* a, object* obj, bool aim, float hold_seconds, bool force) {
  if (!a || !a->npc || !obj) return;
  human* self = a->npc;
  const float hold = hold_seconds > 0.0f ? hold_seconds : (aim ? 1.0f : 0.5f);
  const vector3 zero{0.0f, 0.0f, 0.0f};
  human* target = human_of(obj);
  if (!target) {
    // Without force, a repeated call for the same object returns before look_at, so it does not
    // restart the hold time.
    if (!force && self->look_target == obj->handle) return;
    look_at(self, obj->handle, zero, aim, hold);
    return;
  }
  const character_vehicle_services& v = character_vehicle_services_get();
  object* vehicle = object_from_handle(target->vehicle_handle);
  const bool riding = vehicle && v.rides_real_seat(target);
  // A rider on the other side, seen by an NPC without a strong weapon, falls through to the last
  // lines and is looked at directly.
  if (riding && (v.human_vehicle_seat_is_left_side(target) || ai_npc_weapon_strong(self))) {
    if (!force && self->look_target == target->vehicle_handle) return;
    if (vehicle->type != OBJECT_TYPE_VEHICLE) return;
    // A walker is looked at one unit along y from its origin, other vehicles at the origin itself.
    const vector3 offset = vehicle->subtype == VEHICLE_SUBTYPE_WALKER ? vector3{0.0f, 1.0f, 0.0f} : zero;
    look_at(self, vehicle->handle, offset, aim, hold);
    return;
  }
  if (!force && self->look_target == target->handle) return;
  look_at(self, target->handle, zero, aim, hold);
}

bool ai_look_aims(const ai_awareness* a) { return a && a->look.aim_mode == AI_AIM_WEAPON; }
