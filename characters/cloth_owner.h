#pragma once
// What the cloth asks of the object that wears or carries it: whether it is the player and the
// player's states that hold the cloth still, and an item's flap sound.
//
// MINIMAL: the characters and items are not built. No owner is the player (so every state answer
// is false), and an item's flap sound is whatever was set for the object here.

#include "base/vector.h"

class object;

// The owner is the local player's character.
bool cloth_owner_is_player(const object* owner);
// The player sits in a vehicle (the character states 8 and 9).
bool player_in_vehicle_seat();
// The player operates a turret that the driver does not fire.
bool player_on_own_turret();
// The player's character mode is 1 (one-sided cloth collisions off).
bool player_character_mode_is_one();

constexpr int CLOTH_OWNER_SOUNDS = 8;
// The flap sound of an item owner (-1 when it has none) and where the item is.
int cloth_owner_flap_sound(const object* owner, vector3* position);
// Gives an owner a flap sound at a position (-1 takes it away); false when the table is full.
bool cloth_owner_set_flap_sound(const object* owner, int sound_id, const vector3& position);
