#include "physics/body.h"

uint8_t physics_default_hit_material = 0;

void body_set_transform(body_handle, const vector3&, const matrix33&) {}

float body_get_mass(body_handle) { return 0.0f; }

bool body_get_property(body_handle, int, uint32_t*) { return false; }
