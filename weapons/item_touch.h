#pragma once
// Pick-ups: whether a character can touch an item now, and the touch itself, which runs the item
// row's touch script (cash, salvage, health, a weapon or its ammunition, a fuel cell, ...) and then
// hides a respawning item until its delay has passed or destroys a spent one. The characters'
// pick-up scan (characters/player_pickups.h) calls both for the items within reach each frame.

#include <cstdint>

class item;
class object;

constexpr float TOUCH_REACH_MAX = 0.7f;
constexpr float TOUCH_EXTRA_PLAIN = 1.2f;
constexpr float TOUCH_EXTRA_FUEL_CELL = 0.5f;
constexpr float TOUCH_EXTRA_SALVAGE = 2.0f;
constexpr float TOUCH_LEVEL_HEIGHT = 1.9f;
constexpr float TOUCH_WEAPON_NEAR = 0.5f;
constexpr float TOUCH_RAY_RAISE = 0.1f;
constexpr float TOUCH_MESSAGE_SECONDS = 4.0f;
constexpr int32_t TOUCH_CASH_TIMER_MS = 25000;
constexpr int32_t SALVAGE_CAP = 30000;
constexpr int32_t FUEL_CELL_MESSAGE_MAX = 75;
constexpr int32_t FUEL_CELL_TOUCH_DELAY_MS = 1000;
constexpr uint8_t ITEM_SUBTYPE_BACKPACK = 10;

// Whether the character reaches the item from an offset (item minus character) for a render
// radius and the extra reach of the item's kind; an item above by up to 1.9 m counts as level.
bool item_touch_in_reach(float offset_x, float offset_up, float offset_z, float render_radius, float extra);
bool item_touch_test(object* character, item* it);
// Runs the touch script; true when the script asks for the pick-up prompt.
bool item_touch(object* character, item* it);
// Whether an item object is one the characters' pick-up scan tests: shown, not being destroyed
// and not owned.
bool item_touch_candidate(object* obj);
// The scan's failed test: the item's touched mark goes.
void item_touch_clear(object* obj);

// What pick-ups ask of the subsystems above them. Every entry has a default.
struct item_touch_services {
  // A character's cash. No character record keeps cash, so the default keeps the local player's
  // here and no one else's.
  void (*add_cash)(object* character, float amount);
};
item_touch_services& item_touch_services_get();
void item_touch_services_reset();
// The local player's cash the default keeps.
float item_touch_local_cash();
// Scripts run (tests): how many touch scripts ran and items the touch destroyed.
int item_touch_destroyed_count();
