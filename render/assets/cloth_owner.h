#pragma once
// What the cloth asks of the object that wears or carries it: whether it is the player and the
// player's states that hold the cloth still, and an item's flap sound. The characters and items
// answer through the installed hooks.

#include "base/vector.h"

class object;

struct cloth_owner_hooks {
  // The owner is the local player's character.
  bool (*is_player)(const object* owner);
  // The player sits in a vehicle (the character states 8 and 9).
  bool (*player_in_vehicle_seat)();
  // The player operates a turret that the driver does not fire.
  bool (*player_on_own_turret)();
  // The player's character mode is 1 (one-sided cloth collisions off).
  bool (*player_character_mode_is_one)();
  // The flap sound of an item owner (-1 when it has none) and where the item is.
  int (*flap_sound)(const object* owner, vector3* position);
};
// Null entries take the default.
void cloth_owner_install(const cloth_owner_hooks& hooks);

// The installed answers.
bool cloth_owner_is_player(const object* owner);
bool player_in_vehicle_seat();
bool player_on_own_turret();
bool player_character_mode_is_one();
int cloth_owner_flap_sound(const object* owner, vector3* position);
