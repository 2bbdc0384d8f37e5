/*
 * Keeps a vehicle's mass scale and its active flag in step, so that both calls accept null and a
 * cleared flag reads as 1.
 */
#include "vehicles/vehicle_push_strength.h"

#include <algorithm>

#include "physics/vehicle_contact.h"
#include "vehicles/vehicle.h"

float vehicle_push_strength(const vehicle* v) {
  if (!v || !v->contact.mass_scale_active) return 1.0f;
  return std::max(v->contact.mass_scale, 1.0f);
}

void vehicle_set_push_strength(vehicle* v, float value) {
  if (!v) return;
  v->contact.mass_scale = std::max(value, 1.0f);
  v->contact.mass_scale_active = value > 1.0f ? 1 : 0;
}
