/*
 * Builds and prints one summary line of what the activities did, from the running totals and the
 * peak of the relevant-object set. The current modal type has to be taken earlier, by
 * activity_exit_take, and is held here until the line is written; the counts are read when the
 * text is made.
 */
#include "activities/activity_exit_line.h"

#include <cstdio>

#include "activities/activity_manager.h"
#include "activities/activity_relevance.h"

namespace {

int g_current_at_exit = ACTIVITY_NONE;

// "N" or "N (t:n t:n)" of one count by type.
int by_type(char* out, size_t size, const char* what, const int (&counts)[ACTIVITY_TYPE_COUNT]) {
  // Type 4 started once gives "started 1 (4:1)"; a total of 0 gives "started 0" with no brackets.
  // Each append first checks that n is below size, because snprintf returns the length it wanted
  // and size - n would wrap round after a cut.
  int total = 0;
  for (int c : counts) total += c;
  int n = std::snprintf(out, size, "%s %d", what, total);
  if (total == 0 || n < 0 || static_cast<size_t>(n) >= size) return n;
  const char* open = " (";
  for (int type = 1; type < ACTIVITY_TYPE_COUNT && static_cast<size_t>(n) < size; ++type) {
    if (!counts[type]) continue;
    n += std::snprintf(out + n, size - n, "%s%d:%d", open, type, counts[type]);
    open = " ";
  }
  if (static_cast<size_t>(n) < size) n += std::snprintf(out + n, size - n, ")");
  return n;
}

}  // namespace

void activity_exit_take() { g_current_at_exit = activity_manager().current_modal; }

void activity_exit_line_text(char* out, size_t size) {
  const activity_totals& t = activity_totals_get();
  char started[128], succeeded[128], failed[128], cancelled[128], offered[128];
  by_type(started, sizeof started, "started", t.started);
  by_type(succeeded, sizeof succeeded, "succeeded", t.succeeded);
  by_type(failed, sizeof failed, "failed", t.failed);
  by_type(cancelled, sizeof cancelled, "cancelled", t.cancelled);
  by_type(offered, sizeof offered, "offered", t.offered);
  std::snprintf(
      out, size,
      "zvk: activities: %s, %s, %s, %s, %s, current modal at exit %d, critical area warnings %d, failures %d, "
      "rewards paid %d, relevant peak %d",
      started, succeeded, failed, cancelled, offered, g_current_at_exit, t.critical_area_warnings,
      t.critical_area_failures, t.rewards_paid, activity_relevant_peak());
}

void activity_exit_line() {
  char line[640];
  activity_exit_line_text(line, sizeof line);
  std::printf("%s\n", line);
}
