#pragma once
// The reinforcements' script switches as console commands: "disable_reinforcements" and
// "enable_reinforcements" stop and let go the VIZ reinforcement waves, and
// "disable_korrid_reinforcement [bool]" keeps the allied fighters away (true) or lets them come.

// Registers the commands (a second call does nothing).
bool reinforcement_console_register();
