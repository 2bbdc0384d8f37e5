#pragma once
// Debug console commands that break buildings on purpose: an explosion request aimed at a named
// building or at a point (the building nearest to it).

// Registers "explode" and "explode_at". False when the console table refused one.
bool destruction_console_register();
