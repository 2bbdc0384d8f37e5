#pragma once
// The world model's set-up: the object classes, the name table and the main world's tables.

// Registers the object classes, empties the name table and sets up the world's tables.
bool world_module_init();
