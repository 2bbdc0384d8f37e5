#pragma once
// Set-up steps of the physics world that other modules own: the query phantoms, the shape
// registry and the character controller's shared shapes, with their shut-down counterparts.

bool physics_query_phantoms_create();
void physics_query_phantoms_release();
bool shape_registry_init();
void shape_registry_shutdown();
bool character_shapes_init();
void character_shapes_release();
