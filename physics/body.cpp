/*
 * Defines the one shared material byte, which starts at 0.
 */
#include "physics/body.h"

uint8_t physics_default_hit_material = 0;
