#include "ai/campaign/world_state.h"

#include "ai/campaign/alert_events.h"
#include "ai/campaign/morale_control.h"
#include "ai/campaign/orders_upkeep.h"
#include "ai/population/squad_upkeep.h"
#include "app/gameflow.h"
#include "world/level_objects/orders.h"

namespace {

world_state_default_calls g_calls;

template <int N>
void reset_recorded() {
  ++g_calls.reset[N];
}
template <int N>
void update_recorded() {
  ++g_calls.update[N];
}

bool no_tank_orders() { return false; }

// MINIMAL: the continuous support, tank orders and the activities' squad watch are not built:
// their steps count their calls until their folders install them (the game installs the
// reinforcements' steps).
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
        {"continuous support", reset_recorded<WORLD_STATE_RESET_SUPPORT>},
        {"tank orders", reset_recorded<WORLD_STATE_RESET_TANK_ORDERS>},
        {"activity squad watch", reset_recorded<WORLD_STATE_RESET_ACTIVITY_SQUAD_WATCH>},
        {"morale", morale_world_reset},
    },
    {
        {"alert buildings", alert_structure_pass},
        {"reinforcements", update_recorded<WORLD_STATE_UPDATE_REINFORCEMENTS>},
        {"reinforcement markers", update_recorded<WORLD_STATE_UPDATE_REINFORCEMENT_MARKERS>},
        {"continuous support", update_recorded<WORLD_STATE_UPDATE_SUPPORT>},
        {"orders", orders_update},
        {"activity squad watch", update_recorded<WORLD_STATE_UPDATE_ACTIVITY_SQUAD_WATCH>},
        {"squad upkeep", [] { squad_upkeep_update(); }},
        {"tank orders", update_recorded<WORLD_STATE_UPDATE_TANK_ORDERS>},
    },
    no_tank_orders,
};

world_state_steps g_steps = DEFAULT_STEPS;

}  // namespace

world_state_steps& world_state_steps_get() { return g_steps; }

void world_state_steps_reset() {
  g_steps = DEFAULT_STEPS;
  g_calls = world_state_default_calls{};
}

const world_state_default_calls& world_state_default_calls_get() { return g_calls; }

void world_state_reset() {
  for (const world_state_step& s : g_steps.reset)
    if (s.run) s.run();
}

void world_state_update() {
  if (game_is_multiplayer() || world_frozen()) return;
  for (int i = 0; i < WORLD_STATE_STEPS; ++i) {
    if (i == WORLD_STATE_UPDATE_TANK_ORDERS && !(g_steps.tank_orders_pending && g_steps.tank_orders_pending()))
      continue;
    if (g_steps.update[i].run) g_steps.update[i].run();
  }
}
