#pragma once
// Every question the characters ask of the activities (the side missions): what a running activity
// counts, allows or excuses, and how the player starts one. The game installs the activities'
// answers in one place; the defaults are those of a world where no activity runs.

#include <cstdint>

#include "world/object_handle.h"

class human;
class object;
class player;
struct interaction_candidate;

struct character_activity_services {
  // MINIMAL: the running activity is not told of a human's damage or death.
  void (*activity_notify_damage)(human* h, object* by, float damage, int32_t previous_hit_points);
  void (*activity_notify_kill)(human* h, object* by);
  // MINIMAL: no vehicle is the running activity's vehicle, counts for its scoring or for its
  // stance, and no building is its target.
  bool (*vehicle_is_activity_vehicle)(object* vehicle);
  bool (*activity_relevant_object)(object* vehicle);
  bool (*vehicle_counts_for_activity)(const object* vehicle);
  bool (*is_activity_target)(object* building);
  // MINIMAL: no running activity keeps the player's hit timer from expiring, keeps the inventory
  // aside (its snapshot saved instead) or excuses a death (no morale change).
  bool (*activity_vetoes_hit_timer)(const player* p);
  bool (*inventory_aside)();
  bool (*activity_excuses_death)();
  // MINIMAL: no activity of a kind (13, 14, 15, 16, 18) offers a candidate; none starts.
  bool (*activity_candidate)(player* p, int32_t kind, interaction_candidate* out);
  bool (*activity_start)(player* p, int32_t kind, object_handle target, bool execute);
};
character_activity_services& character_activity_services_get();
void character_activity_services_reset();
