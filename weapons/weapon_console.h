#pragma once
// The weapons' console commands: "fire_at X Y Z TX TY TZ [WEAPON [ROUNDS]]" places a weapon of
// the row (the first bullet weapon without one) at the point, aims it at the target and fires its
// rounds (one by default; a weapon draws a tracer every "Tracer_Frequency" rounds), then reports
// the hits and removes the weapon.

// Registers the commands once; false when the console refuses one.
bool weapon_console_register();
