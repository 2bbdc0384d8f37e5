#pragma once
// The world's start-up: the "objects" step of the second start-up step with the world's and the
// level's passes, and the world's tables (the model's set-up is world/world_module.h).

// What the start-up asks of the interface: the front end's start (game state 0) registered with
// the world's start of the last level (or of the demo scene) to call when it is entered.
struct world_startup_hooks {
  // The interface's front end; by default state 0 keeps the shell's
  // placeholder and nothing starts a level (true).
  bool (*front_end_register)(bool (*start_level)());
};
world_startup_hooks& world_startup_hooks_get();
void world_startup_hooks_reset();

// The "objects" start-up step: world_module_init, the "Zones" stream type, the world update's
// level start, the saved world and the level flow.
bool world_startup_step();
// Puts world_startup_step in place of the "objects" start-up hook, the world's table readers in
// place of theirs and the foliage's step in place of "foliage"; call after the start-up steps are
// registered.
bool world_startup_register();
