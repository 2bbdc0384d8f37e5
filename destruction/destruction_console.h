#pragma once
// Debug console commands that break buildings on purpose: an explosion request aimed at a named
// building or at a point (the building nearest to it).

class zvk_mover;

// The loaded building (not a broken-off part, not being removed) whose chunk or chunk instance has
// that name (any case); null when none.
zvk_mover* destruction_building_named(const char* name);

// Registers "explode" and "explode_at". False when the console table refused one.
bool destruction_console_register();
