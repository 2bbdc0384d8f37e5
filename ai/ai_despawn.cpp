/*
 * Decides whether an npc that asked to leave may vanish now, and starts its removal or that of the
 * vehicle it sits in. ai_try_despawn runs the whole path: a removal under way answers true,
 * otherwise force or ai_despawn_allowed opens the way to ai_despawn. The visibility found on the
 * way also picks the fade time.
 */
#include "ai/ai_despawn.h"

#include "ai/npc_ai_info.h"
#include "base/vector.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_state.h"

namespace {

// Every other npc in the vehicle asked to despawn too, or is one of those who flee anyway.
bool other_riders_leave(const vehicle* v, const npc* self) {
  // Seats that do not resolve to another npc are skipped and so never hold the vehicle back.
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
    const npc* rider = npc_from_handle(v->interaction.occupants[i].human);
    if (!rider || rider == self) continue;
    if (!(rider->npc_flags[2] & NPC_F2_DESPAWN_REQUESTED) && !(rider->npc_flags[1] & NPC_F1_FLEE_PRONE)) return false;
  }
  return true;
}

// The vehicle's flag counts as well, because ai_despawn starts a seated npc's removal on the
// vehicle and not on the npc.
bool removing(const npc* n) {
  if (n->npc_flags[2] & NPC_F2_REMOVAL_STARTED) return true;
  const vehicle* v = vehicle_from_handle(n->vehicle_handle);
  return v && (v->veh_flags & VEH_F_REMOVING);
}

// The vehicle's box (enlarged) or the npc itself lies out of view.
bool out_of_view(npc* n) {
  vehicle* v = vehicle_from_handle(n->vehicle_handle);
  return v ? object_is_off_screen(v) : n->is_off_screen();
}

}  // namespace

bool ai_despawn_allowed(npc_ai_info* info, bool* off_screen) {
  npc* n = info ? info->owner : nullptr;
  if (off_screen) *off_screen = false;
  if (!n || !(n->npc_flags[2] & NPC_F2_DESPAWN_REQUESTED)) return false;
  vehicle* v = vehicle_from_handle(n->vehicle_handle);
  if (v && (n->movement_state != HUMAN_ACTION_SEATED_2 || !other_riders_leave(v, n))) return false;
  const bool hidden = out_of_view(n);
  if (off_screen) *off_screen = hidden;
  const player* p = local_player_get();
  // Without a local player there is no distance to measure, and more than 30000 ms after the
  // deadline distance stops mattering. The seat and rider conditions above still hold.
  if (!p || timestamp_time_since(n->despawn_deadline) > AI_DESPAWN_DEADLINE_GRACE_MS) return true;
  return ai_despawn_far_enough(vector3_distance_squared(n->position, p->position), hidden, v != nullptr);
}

// Squares are compared, which spares a root. At 45 m the square is 2025: enough off screen (400),
// too near on screen on foot (2500) or in a vehicle (10000).
bool ai_despawn_far_enough(float distance_squared, bool off_screen, bool in_vehicle) {
  if (off_screen) return distance_squared > AI_DESPAWN_OFF_SCREEN_SQUARED;
  return distance_squared > (in_vehicle ? AI_DESPAWN_ON_SCREEN_VEHICLE_SQUARED : AI_DESPAWN_ON_SCREEN_FOOT_SQUARED);
}

void ai_despawn(bool off_screen, npc_ai_info* info) {
  npc* n = info ? info->owner : nullptr;
  if (!n) return;
  const int32_t fade = off_screen ? AI_DESPAWN_FADE_OFF_SCREEN_MS : AI_DESPAWN_FADE_ON_SCREEN_MS;
  vehicle* v = vehicle_from_handle(n->vehicle_handle);
  if (v && n->movement_state == HUMAN_ACTION_SEATED_2)
    vehicle_begin_removal(v, fade, false);
  else
    npc_start_removal(n, fade);
}

bool ai_try_despawn(npc_ai_info* info, bool force) {
  npc* n = info ? info->owner : nullptr;
  if (!n) return false;
  if (removing(n)) return true;
  bool off_screen = false;
  // Force skips the request flag, the other riders and the distance, but visibility is still
  // needed for the fade.
  if (force)
    off_screen = out_of_view(n);
  else if (!ai_despawn_allowed(info, &off_screen))
    return false;
  ai_despawn(off_screen, info);
  return true;
}

bool ai_despawn_in_progress(const npc_ai_info* info) { return info && info->owner && removing(info->owner); }
