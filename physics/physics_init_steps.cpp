#include "physics/physics_init_steps.h"

// MINIMAL: the character shapes are not built; their set-up succeeds and does nothing. (The query
// phantoms, the shape registry and the broad-phase border live in their own modules.)
bool character_shapes_init() { return true; }
void character_shapes_release() {}
