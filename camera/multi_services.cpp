/*
 * Holds one table of function pointers through which multiplayer questions are answered, starting
 * from single-player defaults. The getter hands out the table itself, so entries can be replaced
 * one by one, and the reset restores them all.
 */
#include "camera/multi_services.h"

#include "base/hook_table.h"
#include "characters/player.h"

namespace {

int match_runs() { return 2; }
bool no() { return false; }
// A handle without a player gives false, as does a dead player.
bool living_player(object_handle handle) {
  player* p = player_from_handle(handle);
  return p && !p->is_dead();
}
// Serves as both next and previous teammate, so stepping either way stays on the local player.
object_handle local_player() { return local_player_handle(); }
bool no_backpack(const player*) { return false; }
void no_activation(player*) {}

// Give a new field an entry here: one left out becomes a null pointer.
constexpr camera_multi_services DEFAULTS{.match_state = match_runs,
                                         .match_stalled = no,
                                         .multi_camera_locked = no,
                                         .multi_local_team3 = no,
                                         .watchable = living_player,
                                         .next_teammate = local_player,
                                         .prev_teammate = local_player,
                                         .hud_modal_active = no,
                                         .backpack_locks_controls = no_backpack,
                                         .backpack_locks_look = no_backpack,
                                         .backpack_forces_run = no_backpack,
                                         .backpack_allows_thrust = no_backpack,
                                         .backpack_activate = no_activation};
camera_multi_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(camera_multi_services, g_services, DEFAULTS);

camera_multi_services& camera_multi_services_get() { return g_services; }
void camera_multi_services_reset() { g_services = DEFAULTS; }
