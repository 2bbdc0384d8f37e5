#pragma once
// The world's and destruction's data tables in the program: the start-up steps that read them and
// their per-package reload through the gameplay-table hub.

// Puts the table readers in place of the "level objects", "LOD properties", "gameplay
// properties" and "materials" start-up hooks; call after the start-up steps are registered.
bool world_tables_startup_register();

// The "level objects" step: the materials first (the level objects name them; the "materials"
// step then finds them read), the base level-object table, and the level start's refill of the
// level-object states.
bool world_level_objects_step();
bool world_lod_properties_step();
bool world_gameplay_properties_step();
bool world_materials_step();

// The hub's hooks: the territory table (the base game's and a package's), a package's gameplay and
// level-object tables, and the base game's back when the package goes.
bool world_tables_package_load(int package);
bool world_tables_package_unload(int package);

// Adds the world tables' gameplay hooks: a package's tables and their unload (world's registry).
bool world_tables_hooks_register();
