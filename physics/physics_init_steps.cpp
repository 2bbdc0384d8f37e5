#include "physics/physics_init_steps.h"

// MINIMAL: the query phantoms, the shape registry, the character shapes and the broad-phase border
// are not built; their set-up succeeds and does nothing.
bool physics_query_phantoms_create() { return true; }
void physics_query_phantoms_release() {}
bool shape_registry_init() { return true; }
void shape_registry_shutdown() {}
bool character_shapes_init() { return true; }
void character_shapes_release() {}
void game_broad_phase_border_create(kit_world*) {}
void game_broad_phase_border_remove(kit_world*) {}
