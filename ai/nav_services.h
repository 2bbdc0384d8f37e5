#pragma once
// What the world asks of navigation: rebuilding the detours around a mover.

class object;

// MINIMAL: the navigation mesh is not built; rebuilding does nothing.
void object_mover_nav_detours_rebuild(object* mover);
