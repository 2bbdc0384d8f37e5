/*
 * Turns hits, falling parts and stress on buildings into stimuli passed on through a replaceable
 * table of hooks. Damage goes through a shared table of timers keyed by building handle, which
 * limits how often one building is heard. Collapses are limited by a flag on the part instead, and
 * stress is forwarded as it comes.
 */
#include "destruction/building_stimuli.h"

#include "base/hook_table.h"
#include "base/timestamp.h"
#include "destruction/request_handlers.h"
#include "destruction/zvk_mover.h"
#include "world/materials.h"

namespace {

object_handle no_driver(object*) { return OBJECT_HANDLE_NONE; }
// The limits are exclusive: 25 gives class 0, 30 and 100 give 1, and 150 gives 2.
int area_class(float area) { return area > 100.0f ? 2 : area > 25.0f ? 1 : 0; }
bool no_damage_raise(object_handle, object_handle, const vector3&, float) { return false; }
bool no_collapse_raise(object_handle) { return false; }
bool no_stress_raise(object_handle, float) { return false; }
void none_raised() {}
const building_stimuli_hooks DEFAULT_HOOKS{no_driver,         area_class,      no_damage_raise,
                                           no_collapse_raise, no_stress_raise, none_raised};
building_stimuli_hooks g_hooks = DEFAULT_HOOKS;

constexpr int COLLAPSE_EVENT = 6;

// When each building may raise its next damage stimulus (the building keeps no timer of its own).
struct damage_timer {
  object_handle building = OBJECT_HANDLE_NONE;
  timestamp next;
};
damage_timer g_timers[DAMAGE_STIMULUS_TIMERS];

damage_timer* timer_of(object_handle building, bool claim) {
  damage_timer* free_slot = nullptr;
  for (damage_timer& t : g_timers) {
    if (t.building == building) return &t;
    // The first free or run-out slot is only remembered, because the building's own timer may
    // still follow further on. With claim set, the result is null when all timers are running for
    // other buildings.
    if (!free_slot && (t.building == OBJECT_HANDLE_NONE || timestamp_elapsed(t.next))) free_slot = &t;
  }
  if (claim && free_slot) *free_slot = damage_timer{building, timestamp{}};
  return claim ? free_slot : nullptr;
}

}  // namespace

HOOK_TABLE_DEFINE(building_stimuli_hooks, g_hooks, DEFAULT_HOOKS);

building_stimuli_hooks& building_stimuli_hooks_get() { return g_hooks; }
void building_stimuli_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

void building_stimuli_reset() {
  for (damage_timer& t : g_timers) t = damage_timer{};
}

void building_damage_stimulus(zvk_mover* building, object* attacker, const vector3& position, float damage) {
  if (!building || !attacker || (building->zvk_flags & ZVK_NO_STIMULI)) return;
  damage_timer* existing = timer_of(building->handle, false);
  if (existing && timestamp_valid(existing->next) && !timestamp_elapsed(existing->next)) return;
  // Written as a negated comparison so that a NaN damage is turned away as well.
  if (!(damage >= DAMAGE_STIMULUS_MIN)) return;
  object_handle source = OBJECT_HANDLE_NONE;
  if (attacker->type == 0)
    source = attacker->handle;
  else if (attacker->type == 3)
    source = g_hooks.vehicle_driver(attacker);
  if (source == OBJECT_HANDLE_NONE) return;
  g_hooks.damage_raise(building->handle, source, position, damage);
  // The timer starts only for a hit that got this far, so weak hits or an empty vehicle do not
  // silence the next one. It starts whether or not the hook queued the stimulus.
  damage_timer* t = existing ? existing : timer_of(building->handle, true);
  if (t) timestamp_set(t->next, DAMAGE_STIMULUS_MS);
}

void building_collapse_stimulus(zvk_mover* building, zvk_mover* part) {
  if (!building || !part || building->mtype != 0 || (part->zvk_flags & ZVK_PART_SOUNDED)) return;
  // Set before the size and effect tests, so a part gets a single try even when no sound comes of
  // it.
  part->zvk_flags |= ZVK_PART_SOUNDED;
  vector3 min, max;
  part->get_world_bbox(&min, &max);
  // The footprint is the box's extent in x and z: a part 6 by 5 covers 30, which is class 1 under
  // the default hook.
  const float area = (max.x - min.x) * (max.z - min.z);
  const int size_class = g_hooks.collapse_size_class(area);
  if (size_class < 0) return;
  // The sound is centred over the part but placed at the building's own height.
  const vector3 centre{(min.x + max.x) * 0.5f, building->position.y, (min.z + max.z) * 0.5f};
  const uint8_t concrete = material_id_from_name("Concrete");
  if (!destruction_handler_hooks_get().material_effect_play(concrete, COLLAPSE_EVENT, size_class, centre)) return;
  g_hooks.collapse_raise(building->handle);
}

void building_stress_stimulus(object_handle building, float value) { g_hooks.stress_raise(building, value); }
