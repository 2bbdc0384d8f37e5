#include "physics/physics_init_steps.h"

// MINIMAL: the query phantoms and the character shapes are not built; their set-up succeeds and
// does nothing. (The shape registry and the broad-phase border live in their own modules.)
bool physics_query_phantoms_create() { return true; }
void physics_query_phantoms_release() {}
bool character_shapes_init() { return true; }
void character_shapes_release() {}
