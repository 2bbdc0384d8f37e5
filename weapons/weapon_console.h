#pragma once
// The weapons' console commands: "fire_at X Y Z TX TY TZ [WEAPON]" places a weapon of the row
// (the first bullet weapon without one) at the point, aims it at the target and fires one round,
// then reports the hits of the round and removes the weapon.

// Registers the commands once; false when the console refuses one.
bool weapon_console_register();
