/*
 * Offers the player's walker a mount onto the vehicle he aims at, and performs it through the
 * callback that the offer carries.
 */
#include "game/walker_wiring.h"

#include "app/startup.h"
#include "camera/vehicle_services.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "characters/player.h"
#include "characters/player_interaction.h"
#include "characters/vehicle_services.h"
#include "vehicles/walker/walker.h"
#include "vehicles/walker/walker_controls.h"

namespace {

constexpr int32_t PROMPT_VEHICLE = 4;

// Tests the interaction's target afresh; with execute false it only answers whether the mount can
// go ahead, without calling walker_mount.
bool player_mount_walker(player* p, bool execute) {
  walker* w = walker_free_to_mount(p);
  vehicle* v = walker_mountable(w, p->interaction.target);
  if (!v) return false;
  return !execute || walker_mount(w, v);
}

}  // namespace

bool walker_mount_candidate(player* p, interaction_candidate* out) {
  // Cleared first, so a false return leaves an empty slot.
  interaction_slot_clear(out);
  walker* w = walker_free_to_mount(p);
  vehicle* v = walker_mountable(w, p->aim_target);
  if (!v) return false;
  *out = {v->handle,
          INTERACTION_KIND_ANY,
          PROMPT_VEHICLE,
          1.0f,
          vector3_distance_squared(v->position, w->position),
          player_mount_walker};
  return true;
}

bool walker_wiring_install() { return startup_hook_add(STARTUP_SECOND_INIT, "walker effects", walker_load_effects); }
