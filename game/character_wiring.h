#pragma once
// Installs what the characters ask of the subsystems above them (characters/character_services.h)
// and puts the human classes' pools in place of the world's generic ones.

// False, with a reason, when a class pool is refused (the world's classes registered already).
bool character_wiring_install_hooks();
// The hook tables, then the character tables' load at the "characters" start-up step; call after
// the start-up steps are registered. False with a reason.
bool character_wiring_install();
