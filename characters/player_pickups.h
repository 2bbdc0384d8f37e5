#pragma once
// The characters' pick-up scan, run in each player's update: every shown item of the world that is
// neither owned nor being destroyed is tested for a touch; an item out of reach loses its touched
// mark, an item in reach is touched (its row's touch script runs), and the nearest item whose
// script asked for the pick-up button becomes the player's prompted pick-up. The items themselves
// are the weapons subsystem's: the scan reaches them through the hooks below.

#include "world/object_handle.h"

class object;
class player;

constexpr int PLAYER_PICKUP_SCAN_MAX = 512;
// Players whose prompted pick-up is kept (the local one and a match's others).
constexpr int PLAYER_PICKUP_PROMPTS_MAX = 16;

struct player_pickup_hooks {
  // Whether a world object of type 1 is a pick-up candidate: shown, not being destroyed, not owned.
  bool (*candidate)(object* item);
  // The item's touch test for the character, and the touch itself (true: the script asks for the
  // pick-up button).
  bool (*touch_test)(object* character, object* item);
  bool (*touch)(object* character, object* item);
  // A failed test clears the item's touched mark.
  void (*untouched)(object* item);
};
player_pickup_hooks& player_pickup_hooks_get();
void player_pickup_hooks_reset();

// The scan for one player; the number of items touched.
int player_pickup_scan(player* p);
// The nearest item whose touch asked for the pick-up button in the player's last scan; none when
// no item asked (or the player was never scanned).
object_handle player_pickup_prompt(const player* p);
