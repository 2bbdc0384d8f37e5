#pragma once
// Throwing, placing and carried items: a throw is an action of group 987 whose animation shows the
// item in the hand at "impact end" and lets it go at "impact start" (or earlier, when the player's
// path from the hand is blocked); placeable items are set down at a tenth of the speed when a
// surface lies within 2 m. An interrupted throw drops its live item at the feet; a carried object
// is let go when the human is hit. The launched projectile itself belongs to the weapons.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

class human;
class object;
struct weapon_info;

constexpr int HUMAN_GROUP_UPPER_BODY = 5;
constexpr int HUMAN_GROUP_UPPER_BODY_TURN = 6;
// The thrown item's ammunition type and the throw's use kind for the game mode.
constexpr int32_t WEAPON_ROW_AMMO_THROWN = 2;
constexpr int32_t WEAPON_ROW_CLASS_SINGULARITY_BOMB = 14;
constexpr int THROW_USE_KIND = 2;
// Projectile flags of the weapon row read here.
constexpr uint32_t WEAPON_ROW_PROJECTILE_PLACEABLE = 0x80;
constexpr uint32_t WEAPON_ROW_PROJECTILE_TOSSABLE = 0x100;
// The throw's pitch (12 degrees), the place ray, the player's share of its own speed.
constexpr float THROW_PITCH = 0.20943952f;
constexpr float THROW_PLACE_DISTANCE = 2.0f;
constexpr float THROW_PLACE_SCALE = 0.1f;
constexpr float THROW_PLAYER_SCALE = 0.7f;
constexpr float THROW_BODY_VELOCITY_SHARE = 0.8f;
constexpr float THROW_ORIGIN_HEIGHT = 1.2666667f;
constexpr float THROW_DROP_SPEED_MAX = 3.0f;

// What throwing asks of the subsystems above the characters. The game installs each entry.
struct throw_services {
  // Creates and arms the thrown weapon's projectile at the transform with the velocity; its
  // handle, OBJECT_HANDLE_NONE when none was made. By default (without the
  // projectiles) no projectile is made.
  object_handle (*launch)(human* thrower, object* weapon, const vector3& position, const matrix33& orientation,
                          const vector3& velocity);
  // The local camera's orientation and position; false without a camera (the human's own frame
  // is used then).
  bool (*camera_frame)(matrix33* orientation, vector3* position);
  // The row's throw speed (metres per second).
  float (*throw_speed)(const weapon_info* row);
  // The row's projectile flags (WEAPON_ROW_PROJECTILE_* bits).
  uint32_t (*projectile_flags)(const weapon_info* row);
  // Plays the row's throw sound (release false) or release sound at the human. The weapon rows
  // carry no throw or release sound, so none plays.
  void (*play_sound)(const human* h, const weapon_info* row, bool release);
  // The game's weapon-use bookkeeping for a player's throw (nothing by default).
  void (*weapon_used)(human* h, object* weapon);
  // The weapon's reload timer: whether it runs, clearing it, and completing the reload (the
  // magazine refilled from the reserve). By default (without the weapons' reload) no
  // reload runs.
  bool (*reload_running)(object* weapon);
  void (*reload_clear)(object* weapon);
  void (*reload_finish)(object* weapon);
  // The row's kind value (21: a launcher loaded with charges), -1 none. The weapon rows carry no
  // kind value, so every row answers -1.
  int32_t (*row_kind)(const weapon_info* row);
  // Whether an item attached to a weapon is a loaded charge (no item is marked as one: false).
  bool (*item_is_loaded_charge)(object* item);
};
throw_services& throw_services_get();
void throw_services_reset();

bool human_start_throw(human* h, object* weapon, const vector3* velocity, bool roll);
// Starts the human's use move of a thrown weapon (action tag 987): a grenade is thrown along the
// vector, a bomb placed with the zero vector; `roll` rolls the grenade along the ground. A player
// throws along its own aim, whatever the vector.
bool human_try_melee_attack(human* h, object* weapon, const vector3& vector, bool roll);
int human_choose_throw_action(human* h, const weapon_info* row);
void human_update_throw(human* h);
void human_update_held_items(human* h);
bool human_get_throw_hand_transform(human* h, vector3* out_position, matrix33* out_orientation, object* weapon);
bool human_throw_point_is_ahead(const human* h, const vector3& point);
void human_attach_thrown_item(object* item, human* h, bool attach);
void human_attach_thrown_item_right(object* item, human* h, bool attach);
void human_throw_origin(const human* h, vector3* out);
bool human_drop_thrown_item(human* h);
void human_drop_carried_object(human* h);
void raise_bomb_set_stimulus(object_handle projectile, object_handle thrower);
