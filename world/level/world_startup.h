#pragma once
// The world's start-up: the "objects" step of the second start-up step with the world's and the
// level's passes, and the world's tables (the model's set-up is world/world_module.h).

// The "objects" start-up step: world_module_init, the "Zones" stream type, the world update's
// level start, the saved world and the level flow.
bool world_startup_step();
// Puts world_startup_step in place of the "objects" start-up hook, the world's table readers in
// place of theirs and the foliage's step in place of "foliage"; call after the start-up steps are
// registered.
bool world_startup_register();
