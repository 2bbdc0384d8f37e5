/*
 * Passes achievement queries and awards for the active user to the online service, and separately
 * turns criteria counts into menu text and a fraction.
 */
#include "app/profile_achievements.h"

#include <cstdio>

#include "app/profile.h"
#include "base/message.h"
#include "platform/online.h"

bool achievements_active = false;

bool achievement_earned(int id) { return online_achievement_earned(profile_user_index(), id); }

bool achievement_award(int id) {
  if (!achievements_active) {
    msg_set("Achievements are not active");
    return false;
  }
  if (id < 0 || id >= ONLINE_ACHIEVEMENT_COUNT) {
    msg_set("Unknown achievement %d", id);
    return false;
  }
  // An achievement already earned counts as success, so repeated awards do not write again.
  if (achievement_earned(id)) return true;
  if (online_achievement_award(profile_user_index(), id) != ONLINE_OK) {
    msg_set("Failed to store achievement %d", id);
    return false;
  }
  return true;
}

float achievement_progress_text(const achievement_criteria& c, char* out, size_t size) {
  // A total of 0 or less becomes 1, which keeps the division defined. With met clamped, 7 of 5
  // gives 1.0.
  int total = c.total > 0 ? c.total : 1;
  int met = c.met < 0 ? 0 : c.met > total ? total : c.met;
  if (met == total) {
    snprintf(out, size, "MENU_ACHIEVEMENT_COMPLETE");
  } else if (total == 1) {
    snprintf(out, size, "MENU_ACHIEVEMENT_INCOMPLETE");
  } else {
    snprintf(out, size, "%i/%i", met, total);
  }
  return static_cast<float>(met) / static_cast<float>(total);
}
