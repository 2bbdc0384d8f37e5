#pragma once
// What a holder's requests do to its weapon, as the characters ask them through their weapon
// services: letting go of the trigger, a refire held back by the player's raise, whether a reload
// is wanted, the drop (destroyed, or put back into the world as a loose item) and whether a weapon
// lying loose may be picked up again.

#include <cstdint>

class object;
class weapon;

// A dropped weapon lies this far above its holder's feet, and no one picks it up again for this long.
constexpr float WEAPON_DROP_RAISE = 0.95f;
constexpr int32_t WEAPON_DROP_BLOCK_MS = 2500;

// The holder lets go of a held trigger: an automatic weapon with looping effects that has fired
// stops them first. Nothing for a weapon without a row or a trigger not held.
void weapon_trigger_let_go(weapon* w);
// A shot held back by the player's raise leaves the refire timer cleared: the weapon may fire as
// soon as the raise ends. (A timer started afresh would refuse the pending shot of a weapon whose
// refire delay outlasts the raise, and the shot would be lost.)
void weapon_refire_after_raise(weapon* w);
// A reload is wanted: not reloading, the magazine not full, and rounds in reserve (or none needed).
bool weapon_reload_wanted(const weapon* w);
// The holder drops the weapon: without `keep` it is destroyed; else it leaves the holder as a
// loose item with its body, shown whole, and stays out of reach for WEAPON_DROP_BLOCK_MS; with
// `place` (and a holder) it lies WEAPON_DROP_RAISE above the holder's position.
void weapon_drop_from_holder(weapon* w, const object* holder, bool place, bool keep);
// A loose weapon may be picked up once its drop block has run out.
bool weapon_pickup_allowed(const weapon* w);
