#pragma once
// The weapons' console commands: "fire_at X Y Z TX TY TZ [WEAPON [ROUNDS]]" places a weapon of
// the row (the first bullet weapon without one) at the point, aims it at the target and fires its
// rounds (one by default; a weapon draws a tracer every "Tracer_Frequency" rounds), then reports
// the hits and removes the weapon. "give_weapon WEAPON [ROUNDS]" puts the weapon of the row into
// the local player's inventory (or tops up the one it holds) and selects it, with the rounds given
// or the weapon's own.

// Registers the commands once; false when the console refuses one.
bool weapon_console_register();
