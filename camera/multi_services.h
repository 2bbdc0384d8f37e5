#pragma once
// Every question the camera and the player controls ask of the multiplayer game: the match's state,
// stalls and camera lock, the local team, the onlooker's round robin over the teammates, the
// multiplayer shell's full-screen elements and the worn backpack's rules. The game installs the
// multiplayer answers in one place; the defaults are those of a single-player game.

#include "world/object_handle.h"

class player;

struct camera_multi_services {
  // ---- the match ----
  // The match flow's state; 2 (the match runs) by default.
  int (*match_state)();
  // Whether the match stalls (the match layer's; by default none does). MINIMAL: no match locks the
  // camera or puts the local player in team 3.
  bool (*match_stalled)();
  bool (*multi_camera_locked)();
  bool (*multi_local_team3)();
  // ---- the onlooker ----
  // A living player of the local player's team (any living player without a local player).
  bool (*watchable)(object_handle handle);
  // The match's round robin over the living players of the local player's team; with none, the
  // remembered player or the local player (the local player by default).
  object_handle (*next_teammate)();
  object_handle (*prev_teammate)();
  // ---- the multiplayer shell ----
  // MINIMAL: no full-screen element takes the input.
  bool (*hud_modal_active)();
  // ---- backpacks ----
  // MINIMAL: no backpack is worn: none locks the controls or the look, forces the run or allows a
  // thrust, and an activation does nothing.
  bool (*backpack_locks_controls)(const player* p);
  bool (*backpack_locks_look)(const player* p);
  bool (*backpack_forces_run)(const player* p);
  bool (*backpack_allows_thrust)(const player* p);
  void (*backpack_activate)(player* p);
};
camera_multi_services& camera_multi_services_get();
void camera_multi_services_reset();
