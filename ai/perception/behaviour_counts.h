#pragma once
// The run's counts of the combat and civilian behaviours, for the game's exit line and its tests:
// bursts the non-player characters started, civilians that began to flee on foot (with who they
// are, so their distance from the last blast can be told at exit), the alert shouts posted and
// heard, the ambient cars that set off cruising and the distance their drivers drove them, and the
// ambient vehicle director's scenes and the army events started. Reset with the level's AI state.

#include <cstdint>

#include "world/object_handle.h"

constexpr int AI_FLED_CIVILIANS_MAX = 64;
constexpr int AI_AMBIENT_CARS_MAX = 32;

struct ai_behaviour_counts {
  int32_t bursts_started = 0;
  int32_t civilians_fled = 0;  // distinct civilians, as many as the list holds
  object_handle fled[AI_FLED_CIVILIANS_MAX] = {};
  int32_t fled_listed = 0;
  int32_t shouts_posted = 0;
  int32_t shouts_heard = 0;
  int32_t ambient_cars = 0;  // distinct cars that set off on an ambient cruise, as many as the list holds
  object_handle cars[AI_AMBIENT_CARS_MAX] = {};
  int32_t cars_listed = 0;
  float ambient_distance = 0.0f;  // metres, summed over the cruise steps
  int32_t director_scenes = 0;
  int32_t army_events = 0;
};

// A copy taken under the counts' lock.
ai_behaviour_counts ai_behaviour_counts_get();
void ai_behaviour_counts_reset();
void ai_behaviour_count_burst();
// A civilian began to flee (again: counted once).
void ai_behaviour_count_flight(object_handle civilian);
void ai_behaviour_count_shout_posted();
void ai_behaviour_count_shout_heard();
// An ambient driver's car moved this far in one cruise step (the car is counted once; the distance
// of a car the full list refuses is still summed).
void ai_behaviour_count_ambient_drive(object_handle car, float metres);
void ai_behaviour_count_director_scene();
void ai_behaviour_count_army_event();
