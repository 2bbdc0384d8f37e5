#pragma once
// The world state's two hooks: the reset at every world load and the per-frame update, each a
// fixed order of named steps. Steps whose subsystems are not built yet keep a default that only
// counts its calls; the game's wiring installs the real reset steps when they land, and the
// update's steps are rows of the game's frame (game/frame_passes.cpp), put in place whole.

#include <cstdint>

constexpr int WORLD_STATE_STEPS = 8;

// Reset steps, in order.
enum world_state_reset_step : int {
  WORLD_STATE_RESET_SQUAD_UPKEEP,
  WORLD_STATE_RESET_ORDERS,
  WORLD_STATE_RESET_ALERT_BUILDINGS,
  WORLD_STATE_RESET_REINFORCEMENTS,
  WORLD_STATE_RESET_SUPPORT,
  WORLD_STATE_RESET_TANK_ORDERS,
  WORLD_STATE_RESET_ACTIVITY_SQUAD_WATCH,
  WORLD_STATE_RESET_MORALE,
};

// Update steps, in order.
enum world_state_update_step : int {
  WORLD_STATE_UPDATE_ALERT_BUILDINGS,
  WORLD_STATE_UPDATE_REINFORCEMENTS,
  WORLD_STATE_UPDATE_REINFORCEMENT_MARKERS,
  WORLD_STATE_UPDATE_SUPPORT,
  WORLD_STATE_UPDATE_ORDERS,
  WORLD_STATE_UPDATE_ACTIVITY_SQUAD_WATCH,
  WORLD_STATE_UPDATE_SQUAD_UPKEEP,
  WORLD_STATE_UPDATE_TANK_ORDERS,
};

struct world_state_step {
  const char* name;
  void (*run)();
};

struct world_state_steps {
  world_state_step reset[WORLD_STATE_STEPS];
  world_state_step update[WORLD_STATE_STEPS];
  // Whether the tank orders' list holds any order; the tank step runs only then.
  bool (*tank_orders_pending)();
};
world_state_steps& world_state_steps_get();
// Every step back to its default.
void world_state_steps_reset();
// Puts the rows in place of the update's steps, in the order of world_state_update_step. False,
// with a reason, unless there is one row with a function for each step (the steps stay as they
// were).
bool world_state_update_steps_install(const world_state_step* steps, int count);

// What the do-nothing defaults counted, per step.
struct world_state_default_calls {
  int reset[WORLD_STATE_STEPS] = {};
  int update[WORLD_STATE_STEPS] = {};
};
const world_state_default_calls& world_state_default_calls_get();

// World load: every reset step in order.
void world_state_reset();
// Per frame: every update step in order; nothing in a multiplayer match or while the world is
// frozen.
void world_state_update();
