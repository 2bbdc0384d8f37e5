#pragma once
// Stream-time placement of spawned objects: whether an object streaming in must move off the spot
// it was saved at (something else stands there), and the moves that find it a free spot. The
// population's relocation answers through the hook table; the game installs it.

class object;

struct spawn_placement_hooks {
  bool (*move_needed)(object* obj);
  bool (*move_flyer_to_free_spot)(object* obj);
  bool (*move_to_road_spot)(object* obj);
  bool (*move_to_free_spot)(object* obj);
  // Sweeps what may be swept out of the object's own place.
  void (*settle_in_place)(object* obj);
};
// Defaults: no object ever needs to move, no spot is found, nothing is swept.
spawn_placement_hooks& spawn_placement_hooks_get();
void spawn_placement_hooks_reset();

bool spawn_stream_move_needed(object* obj);
bool spawn_move_flyer_to_free_spot(object* obj);
bool spawn_move_to_road_spot(object* obj);
bool spawn_move_to_free_spot(object* obj);
void spawn_settle_in_place(object* obj);
