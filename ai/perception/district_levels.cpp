/*
 * Ranks the morale or control of a character's district as low, middle or high by its share of the
 * district's maximum.
 */
#include "ai/perception/district_levels.h"

#include <cstdint>

#include "ai/records/npc_ai_record.h"
#include "characters/npc.h"
#include "world/district_control.h"
#include "world/districts.h"

namespace {

uint32_t district_of(const npc_ai_info* info) {
  const npc* n = info ? info->owner : nullptr;
  if (!n) return DISTRICT_NONE;
  const uint32_t d = district_handle_at(n->position);
  return d != DISTRICT_NONE ? d : district_default_handle();
}

int level_of(float value, float maximum, float low, float high) {
  if (maximum <= 0.0f) return -1;
  const float ratio = value / maximum;
  // The bounds belong to the outer levels: with 0.2 and 0.5, a ratio of 0.2 gives 0, 0.4 gives 1
  // and 0.5 gives 2.
  if (ratio <= low) return 0;
  return ratio < high ? 1 : 2;
}

}  // namespace

int ai_district_morale_level(const npc_ai_info* info) {
  const uint32_t d = district_of(info);
  return level_of(district_morale(d), district_morale_max(d), AI_MORALE_LOW, AI_MORALE_HIGH);
}

int ai_district_control_level(const npc_ai_info* info) {
  const uint32_t d = district_of(info);
  return level_of(district_control(d), district_control_max(d), 1.0f / 3.0f, 2.0f / 3.0f);
}
