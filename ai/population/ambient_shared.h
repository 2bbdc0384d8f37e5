#pragma once
// What the ambient passes (pedestrians, traffic, culling) share: the marks that make a character or
// a car a member of the ambient population, the passes' own generator (reseeded at world load so
// that their timers and choices repeat from run to run), and the few answers they need from the
// population manager and from the layers above (the activities and the mission scripts).

#include <cstdint>

#include "base/random.h"
#include "world/object_handle.h"

class npc;
class vehicle;
struct character_info;

constexpr int AMBIENT_CURRENT_TYPES_MAX = 16;
constexpr uint32_t AMBIENT_RANDOM_SEED = 0x2d1a9u;

// ---- membership ----
// The character joins the ambient population: its pedestrian marks are set and its visibility is
// tracked for the off-screen tests.
void ambient_npc_mark(npc* n);
// Also used when a dead member leaves the population.
void ambient_npc_unmark(npc* n);
bool ambient_npc_is_member(const npc* n);
// The car joins the ambient traffic; false (nothing marked) when the AI's vehicle table is full.
bool ambient_car_mark(vehicle* v);
bool ambient_car_is_member(const vehicle* v);

// The car the local player sits in and the last one he used (none when none).
object_handle ambient_player_car();
object_handle ambient_player_last_car();

// The automobiles in the world (counted on the vehicle list: the world's subtype list is sized by
// the first class of that subtype alone).
int ambient_automobile_count();

// ---- the passes' generator ----
mt_random_generator& ambient_random();
void ambient_random_seed(uint32_t seed);
int32_t ambient_random_range(int32_t min, int32_t max);

// ---- what the passes ask of others ----
struct ambient_population_hooks {
  // The manager's switch that the mission scripts' "disable ambient vehicles" sets.
  bool (*vehicles_disabled)();
  // The manager's current character types for pedestrians and drivers (at most `capacity`); the count.
  int (*current_character_types)(const character_info** out, int capacity);
};
ambient_population_hooks& ambient_population_hooks_get();
void ambient_population_hooks_reset();
