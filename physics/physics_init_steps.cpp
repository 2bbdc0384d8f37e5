#include "physics/physics_init_steps.h"

// MINIMAL: the query phantoms are not built; their set-up succeeds and does nothing. (The shape
// registry, the broad-phase border and the character shapes live in their own modules.)
bool physics_query_phantoms_create() { return true; }
void physics_query_phantoms_release() {}
