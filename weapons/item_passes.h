#pragma once
// The items' per-frame passes: the update pass before the physics step (spinning pick-ups, hidden
// pick-ups coming back, fading, and the clean-up of dropped items when records run short or they
// lie far away and long), the post-update pass after it (last positions, poses), and the
// backpacks' animation pass later in the frame.

#include <cstdint>

class item;

constexpr int32_t ITEM_SPIN_PHASE_MS = 200;
constexpr int CLEANUP_FREE_WEAPONS = 20;
constexpr int CLEANUP_FREE_ITEMS = 15;
constexpr float CLEANUP_FAR_DISTANCE = 150.0f;
constexpr int32_t CLEANUP_FAR_MS = 10000;
constexpr int32_t CLEANUP_FAST_MS = 30000;
constexpr int32_t ITEM_FADE_MS = 1000;
constexpr float ITEM_FADE_SECONDS = 1.0f;
constexpr float ITEM_FADE_BLASTED_SECONDS = 2.1f;

// The turn of a spinning pick-up about its up axis at a game time: each handle unit shifts the
// phase by 200 ms.
float item_spin_angle(uint32_t handle, uint32_t game_ms, int32_t spin_time_ms);

// The single-player clean-up decision for an eligible dropped item, in the order the rules are
// checked: a weapon while fewer than 20 weapon records are free, another item while fewer than 15
// item records are free, a far item (150 m or more) older than 10 s, or a near one of a
// fast_cleanup row older than 30 s.
struct item_cleanup_state {
  bool weapon = false;
  bool fast_cleanup = false;
  int free_weapons = 0;
  int free_items = 0;
  float distance = 0.0f;
  int32_t age_ms = 0;
};
bool item_cleanup_due(const item_cleanup_state& s);

void items_update_pass(float frame_time);
// A character-mesh item held by a pin (flag 11) comes loose when the object it hangs from is gone,
// of subtype 0 or a destroyed mover: the pin goes, the item is detached and its fade timer starts.
// True when it came loose.
bool item_hanging_update(item* it);
void items_post_update_pass(float frame_time);
void backpacks_anim_pass(float frame_time);
// Items the update pass destroyed since the program began (tests).
int items_cleaned_up();
