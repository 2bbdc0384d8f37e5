#pragma once
// Installs what the spawn nodes ask of the layers above the world (vehicles, the vehicle and
// turret tables, turrets, the player's last vehicle), the pass's reset and the respawn vehicle's
// choice at world load, and the level objects' section of the saved world: the road breaks, then
// the player's respawn vehicle.

#include "base/cfile.h"

bool spawn_node_wiring_install();
// The hook table alone (tests over a world without the start-up).
void spawn_node_wiring_install_hooks();

// The level objects' saved-world section (installed by the road network's start-up step).
bool level_objects_section_save(cfile* file);
bool level_objects_section_load(cfile* file);
