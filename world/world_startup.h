#pragma once
// The world's start-up: the "objects" step of the second start-up step and the world's passes.

// Registers the object classes, empties the name table and sets up the world's tables.
bool world_module_init();
// The "objects" start-up step: world_module_init, the "Zones" stream type, then the attach pass
// and the moved-objects pass.
bool world_startup_step();
// Puts world_startup_step in place of the "objects" start-up hook and the world's table readers in
// place of theirs; call after the start-up steps are registered.
bool world_startup_register();
