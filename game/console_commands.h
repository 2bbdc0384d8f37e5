#pragma once
// Every folder's console commands, registered from one list (game/console_commands.cpp): one row
// a folder or unit, each naming the function in that folder's *_console.cpp (or the unit's own
// file) that registers its commands. game_wiring_install calls it before the other installers, so
// the game and the tests and benchmarks that run it find every command before a script runs.

// Registers the commands of every row; false, naming the row, when the console refused one. A
// second call registers nothing again.
bool console_commands_register();
