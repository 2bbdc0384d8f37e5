#pragma once
// What the world asks of navigation: rebuilding the detours around a mover, preparing a terrain's
// navigation mesh.

#include <cstddef>
#include <cstdint>

class object;

// MINIMAL: the navigation mesh is not built; rebuilding does nothing.
void object_mover_nav_detours_rebuild(object* mover);

// MINIMAL: the navigation mesh is not built; preparing the mesh at that offset of a terrain's CPU
// image does nothing.
void nav_mesh_prepare(const uint8_t* image, size_t image_size, uint32_t offset);

// MINIMAL: the navigation mesh is not built: the movement-time and stuck bookkeeping over all
// non-player characters at the start of their think pass does nothing.
void nav_npc_housekeeping();
