#pragma once
// Installs the navigation's repair after destruction: the pieces the fracture pass breaks off
// buildings go to the repair queue, a building that is let go of or leaves the world frees the
// volumes inside it, and a game's start and end empty the queue and the volume pool.

bool nav_repair_wiring_install();
// A building mover enters or leaves the world: its navigation host bookkeeping, and on leaving the
// repair's removal pass over its box.
void nav_repair_building_registered(class zvk_mover* mover, bool in);
