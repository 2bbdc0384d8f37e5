#pragma once
// Every installation the executable makes before it runs: the game's registrations (game_register,
// which main has made already), the shell's start-up steps, then each lower folder's hook tables and
// steps filled with the higher folders' code, and last the gameplay frame's list of passes
// (game/frame_passes.h). Tests and benchmarks that run the game call it as
// main does.

// False with a reason when a step could not be registered.
bool game_wiring_install();
