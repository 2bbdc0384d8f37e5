/*
 * Runs the campaign's world-level bookkeeping from one table of named steps: eight reset rows,
 * eight update rows and a test for pending tank orders. world_state_reset and world_state_update
 * walk that table, which starts as a copy of DEFAULT_STEPS and can be edited through
 * world_state_steps_get or have its update rows replaced by the install function. Rows are tied to
 * the enums in the header by position alone, so the order of the table is both the run order and
 * the meaning of each index.
 */
#include "ai/campaign/world_state.h"

#include "ai/campaign/alert_events.h"
#include "ai/campaign/continuous_support.h"
#include "ai/campaign/morale_control.h"
#include "ai/campaign/orders_upkeep.h"
#include "ai/campaign/tank_attacks.h"
#include "ai/population/squad_upkeep.h"
#include "app/gameflow.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "world/level_objects/orders.h"
#include "world/team_refresh.h"

namespace {

world_state_default_calls g_calls;

// The step index is a template argument, so each counter is a plain function that fits the
// captureless run pointer.
template <int N>
void reset_recorded() {
  ++g_calls.reset[N];
}
template <int N>
void update_recorded() {
  ++g_calls.update[N];
}

// MINIMAL: the activities subsystem: the activities' squad watch; its step counts its calls.
constexpr world_state_steps DEFAULT_STEPS = {
    {
        {"squad upkeep", [] { squad_upkeep_reset(); }},
        {"orders",
         [] {
           orders_world_reset();
           orders_upkeep_reset();
         }},
        {"alert buildings", alert_structures_clear},
        {"reinforcements", reset_recorded<WORLD_STATE_RESET_REINFORCEMENTS>},
        {"continuous support", support_free_all},
        {"tank orders", tank_orders_reset},
        {"activity squad watch", reset_recorded<WORLD_STATE_RESET_ACTIVITY_SQUAD_WATCH>},
        {"morale", morale_world_reset},
    },
    {
        {"alert buildings", alert_structure_pass},
        {"reinforcements", update_recorded<WORLD_STATE_UPDATE_REINFORCEMENTS>},
        {"reinforcement markers", update_recorded<WORLD_STATE_UPDATE_REINFORCEMENT_MARKERS>},
        {"continuous support", support_update},
        {"orders", orders_update},
        {"activity squad watch", update_recorded<WORLD_STATE_UPDATE_ACTIVITY_SQUAD_WATCH>},
        {"squad upkeep", [] { squad_upkeep_update(); }},
        {"tank orders", tank_orders_update},
    },
    tank_orders_pending,
};

world_state_steps g_steps = DEFAULT_STEPS;

}  // namespace

world_state_steps& world_state_steps_get() { return g_steps; }

void world_state_steps_reset() {
  g_steps = DEFAULT_STEPS;
  g_calls = world_state_default_calls{};
}

bool world_state_update_steps_install(const world_state_step* steps, int count) {
  if (count != WORLD_STATE_STEPS || !steps) {
    msg_set("The world state's update takes %d steps, not %d", WORLD_STATE_STEPS, count);
    return false;
  }
  // All rows are checked before the first is copied, so a refused list cannot leave the table half
  // replaced.
  for (int i = 0; i < count; ++i) {
    if (!steps[i].run) {
      msg_set("The world state's update step \"%s\" has no function", steps[i].name ? steps[i].name : "");
      return false;
    }
  }
  for (int i = 0; i < count; ++i) g_steps.update[i] = steps[i];
  return true;
}

const world_state_default_calls& world_state_default_calls_get() { return g_calls; }

void world_state_reset() {
  const profile_zone zone("world_state_reset");
  for (const world_state_step& s : g_steps.reset)
    if (s.run) s.run();
  // The AI's next pre-pass has every character look at its enemies again.
  team_refresh_request();
}

void world_state_update() {
  const profile_zone zone("world_state_update");
  if (game_is_multiplayer() || world_frozen()) return;
  for (int i = 0; i < WORLD_STATE_STEPS; ++i) {
    // The row is matched by index, so an installed step in last place is gated too, and a null
    // test counts as nothing pending. The test runs after the seven other rows, so an order they
    // add is seen in the same frame.
    if (i == WORLD_STATE_UPDATE_TANK_ORDERS && !(g_steps.tank_orders_pending && g_steps.tank_orders_pending()))
      continue;
    if (g_steps.update[i].run) g_steps.update[i].run();
  }
}
