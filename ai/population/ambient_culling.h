#pragma once
// Culling of the ambient population: which characters and cars may vanish, the removal of those
// carrying the despawn request, and the caps on characters and cars.

struct npc_ai_info;
struct object;

// Every frame, from the population manager.
void ambient_culling_update();
// Removes the npcs that carry the despawn request and may vanish now.
void ambient_despawn_pass();
bool ambient_npc_may_vanish(npc_ai_info* npc);
bool ambient_car_may_vanish(object* car, npc_ai_info* npc);
