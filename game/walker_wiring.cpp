#include "game/walker_wiring.h"

#include "app/startup.h"
#include "camera/vehicle_services.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "characters/player.h"
#include "characters/player_interaction.h"
#include "characters/vehicle_services.h"
#include "vehicles/walker/walker.h"
#include "vehicles/walker/walker_console.h"
#include "vehicles/walker/walker_controls.h"

namespace {

constexpr int32_t PROMPT_VEHICLE = 4;
// How far a vehicle may stand for the walker to mount it (the player aims at it; the walker walks
// the rest while it climbs on).
constexpr float MOUNT_REACH = 20.0f;

// The walker the player drives, when it may mount something: not mounting and not riding already.
walker* free_walker_of(player* p) {
  walker* w = walker_from_object(p ? human_get_vehicle(p) : nullptr);
  if (!w || w->driver_handle != p->handle || !w->model_active) return nullptr;
  return (w->walker_flags & WALKER_MOUNTING) || w->parent_handle != OBJECT_HANDLE_NONE ? nullptr : w;
}

// A vehicle the walker may mount: another live vehicle within reach.
vehicle* mountable(walker* w, object_handle target) {
  vehicle* v = vehicle_from_handle(target);
  if (!v || v == w || v->is_dead()) return nullptr;
  return vector3_distance(v->position, w->position) <= MOUNT_REACH ? v : nullptr;
}

bool player_mount_walker(player* p, bool execute) {
  walker* w = free_walker_of(p);
  vehicle* v = w ? mountable(w, p->interaction.target) : nullptr;
  if (!v) return false;
  return !execute || walker_mount(w, v);
}

}  // namespace

bool walker_mount_candidate(player* p, interaction_candidate* out) {
  interaction_slot_clear(out);
  walker* w = free_walker_of(p);
  vehicle* v = w ? mountable(w, p->aim_target) : nullptr;
  if (!v) return false;
  *out = {v->handle,
          INTERACTION_KIND_ANY,
          PROMPT_VEHICLE,
          1.0f,
          vector3_distance_squared(v->position, w->position),
          player_mount_walker};
  return true;
}

bool walker_wiring_install() {
  return walker_console_register() && startup_hook_add(STARTUP_SECOND_INIT, "walker effects", walker_load_effects);
}
