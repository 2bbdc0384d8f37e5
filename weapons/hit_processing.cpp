#include "weapons/hit_processing.h"

namespace {

struct hit_log {
  shot_record hits[HIT_RECORDS_MAX];
  int count = 0;
};
hit_log g_log;

}  // namespace

// MINIMAL: hit processing (damage, decals, impact and material effects) is not built; a hit is
// recorded so that the shots can be followed.
void weapon_process_hit(object*, const shot_record* hit) {
  if (hit && g_log.count < HIT_RECORDS_MAX) g_log.hits[g_log.count++] = *hit;
}

int weapon_hits_processed() { return g_log.count; }
const shot_record* weapon_hit_processed(int index) {
  return index >= 0 && index < g_log.count ? &g_log.hits[index] : nullptr;
}
void weapon_hits_clear() { g_log.count = 0; }
