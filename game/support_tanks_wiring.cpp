/*
 * Formats the campaign support's and tank attacks' counters into one line, as they stand when it
 * is called.
 */
#include "game/support_tanks_wiring.h"

#include <cstdio>

#include "ai/campaign/continuous_support.h"
#include "ai/campaign/tank_attacks.h"

void support_tanks_exit_text(char* out, size_t size) {
  const tank_attack_counts& t = tank_attack_counts_get();
  // snprintf cuts the text to fit size; the arguments must keep the order of the seven
  // placeholders.
  snprintf(out, size,
           "continuous support %d records in use at exit, %d squads spawned, %d records dropped; tanks %d squads "
           "sent, %d unlisted, %d orders freed, %d listed at exit",
           support_records_used(), support_squads_spawned(), support_records_dropped(), t.spawned, t.unlisted, t.freed,
           tank_orders_count());
}
