#include "ai/nav_services.h"

void object_mover_nav_detours_rebuild(object*) {}

void nav_mesh_prepare(const uint8_t*, size_t, uint32_t) {}
void nav_npc_housekeeping() {}
