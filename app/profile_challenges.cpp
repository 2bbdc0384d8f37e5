/*
 * Looks up challenges by name and measures them against their watched statistics, skipping rows
 * for which stat_record gives null.
 */
#include "app/profile_challenges.h"

#include <strings.h>

namespace {

// Keeps the loops inside the stats array: a stat_count of 12 gives 8, a negative one 0.
int watched_count(const challenge_record& c) {
  return c.stat_count < 0 ? 0 : c.stat_count > CHALLENGE_MAX_STATS ? CHALLENGE_MAX_STATS : c.stat_count;
}

}  // namespace

challenge_record* challenge_find_by_name(challenge_record* challenges, int count, const char* name) {
  if (!challenges || !name) return nullptr;
  for (int i = 0; i < count; ++i) {
    if (strcasecmp(challenges[i].name, name) == 0) return &challenges[i];
  }
  return nullptr;
}

int challenge_count_reached(const challenge_record& c) {
  int reached = 0;
  for (int i = 0; i < watched_count(c); ++i) {
    const profile_statistic_record* r = stat_record(c.stats[i]);
    // The tolerance absorbs float rounding: with a goal of 10, 9.9995 counts and 9.99 does not.
    if (r && stat_value_as_float(r) >= c.goal - 0.001f) ++reached;
  }
  return reached;
}

const profile_statistic_record* challenge_best_statistic(const challenge_record& c) {
  const profile_statistic_record* best = nullptr;
  for (int i = 0; i < watched_count(c); ++i) {
    const profile_statistic_record* r = stat_record(c.stats[i]);
    if (r && (!best || stat_value_as_float(r) > stat_value_as_float(best))) best = r;
  }
  return best;
}
