#pragma once
// A weapon's sounds made ready when a character takes it into use (its draw) or mounts a turret.

class weapon;

// Prepares the fire, secondary, reload, no-ammo, special and upgrade sounds of the weapon's row
// (each one it has); the number prepared.
int weapon_prepare_sounds(const weapon* w);

// What the weapon's sounds ask of the audio library above the weapons. The game installs it.
struct weapon_sound_hooks {
  // Prepares a foley sound for play.
  void (*prepare)(int sound_id);
};
weapon_sound_hooks& weapon_sound_hooks_get();
void weapon_sound_hooks_reset();
