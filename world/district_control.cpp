#include "world/district_control.h"

#include "world/districts.h"
#include "world/object.h"
#include "world/world.h"

namespace {
constexpr float MORALE_STAND_IN = 0.5f;
}

float district_viz_control_ratio(uint32_t) { return 0.0f; }

float morale_get_fraction() { return MORALE_STAND_IN; }

float district_morale_max(uint32_t district) { return district_is_district(district) ? DISTRICT_MORALE_MAX : 0.0f; }

float district_morale(uint32_t district) { return morale_get_fraction() * district_morale_max(district); }

float district_control_max(uint32_t district) { return district_is_district(district) ? DISTRICT_CONTROL_MAX : 0.0f; }

float district_control(uint32_t district) {
  return district_viz_control_ratio(district) * district_control_max(district);
}

uint32_t player_district() {
  const object* local = object_from_handle(local_player_handle());
  if (!local || district_count() == 0) return DISTRICT_NONE;
  return district_handle_at(local->position);
}
