#pragma once
// The data tool's checks of the vehicle tables, read by the game's own parsers: the defaults, the
// groups (with the defaults beside them), the vehicles (with the defaults and groups beside them),
// the cover table and the wheel surface effects, and their "dlcNN_" variants.

// Registers the five checks (vehicles' registry).
bool vehicle_tables_check_register();
