#pragma once
// Set-up steps of the physics world that other modules own: the query phantoms, the shape
// registry, the character controller's shared shapes and the broad-phase border, with their
// shut-down counterparts.

struct kit_world;

bool physics_query_phantoms_create();
void physics_query_phantoms_release();
bool shape_registry_init();
void shape_registry_shutdown();
bool character_shapes_init();
void character_shapes_release();
void game_broad_phase_border_create(kit_world* world);
void game_broad_phase_border_remove(kit_world* world);
