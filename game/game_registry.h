#pragma once
// The game's registrations, listed in one place: every folder's hook tables, tweak variables,
// table checks, gameplay tables and hooks and game switches (each folder's X_register), then the
// game's own gameplay hooks and help section. Called first thing by main (`zvk --help` lists the
// controls section) and by game_wiring_install, so tests and benchmarks that run the game get the
// same; a second call registers nothing again.

// False with a reason when a registration was refused.
bool game_register();
