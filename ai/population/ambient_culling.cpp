#include "ai/population/ambient_culling.h"

// MINIMAL: the ambient culling is not built yet; nothing is removed.
void ambient_culling_update() {}
void ambient_despawn_pass() {}
bool ambient_npc_may_vanish(npc_ai_info*) { return false; }
bool ambient_car_may_vanish(object*, npc_ai_info*) { return false; }
