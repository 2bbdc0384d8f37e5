#pragma once
// The "cheat" console command: switches one of the menu's cheats by its menu name, so that a
// console script can set up a run (a scene whose player has to last takes "MENU_SUPER_TOUGHNESS").

// Registers the command (true when it already is).
bool cheat_console_register();
