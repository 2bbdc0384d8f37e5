#pragma once
// How busy destruction is, how many new movers the fracture pass may still make, and the removal
// of loose debris the player is not looking at: every few seconds in single player (aiming at the
// destroyable peak), every frame on a networked host (all but the most important debris movers),
// and on demand when the physics kit runs out of memory.

#include <cstdint>

#include "base/vector.h"

class object;

constexpr float DEBRIS_NEAR_DISTANCE_SQUARED = 225.0f;
constexpr float LOAD_STEP_US = 26250.0f;
constexpr int DEBRIS_TRIM_ACTIVE_KEEP = 10;
constexpr int DEBRIS_TRIM_RESTING_KEEP = 20;
constexpr int DEBRIS_TRIM_LIST = 128;
constexpr int DEBRIS_LIST_CAPACITY = 1024;

enum debris_list : int { DEBRIS_GENERAL_MOVERS = 0, DEBRIS_BUILDING_MOVERS = 1, DEBRIS_OBJECTS = 2 };

struct debris_budget_hooks {
  // The lists of general movers, building movers and debris objects; default: the budget's own
  // lists below.
  int (*list_count)(int list);
  object* (*list_at)(int list, int index);
  void (*destroy_object)(object* obj);
  // A mover's removal after a delay (its fade-out); a debris object's fade after a delay.
  void (*schedule_removal)(object* mover, int32_t delay_ms);
  void (*debris_fade)(object* debris, int32_t delay_ms);
  bool (*box_visible)(const vector3& min, const vector3& max);
  // Render stand-in: destroyable render instances in use.
  int (*render_instances_used)();
  int32_t (*physics_step_us)();
  // A general mover's replication registration and whether it has a render model.
  bool (*replicated)(object* mover);
  bool (*has_render_model)(object* mover);
  bool (*body_active)(object* obj);
};
debris_budget_hooks& debris_budget_hooks_get();
void debris_budget_hooks_reset();

// The budget's own lists: the debris made since the level started, by handle. Where debris is
// made its object joins the list of its kind (once); objects gone from the world drop out when a
// list is counted. False when the list is full or the kind is not a list.
bool debris_list_add(int list, object* obj);
int debris_list_count(int list);
object* debris_list_at(int list, int index);
void debris_lists_clear();

float destruction_activity();
float destruction_recent_dynamic();
float destruction_load();
// The physics layer under memory pressure: 0 off, 1 and 2 on (2 also removes visible objects).
void debris_set_override(int level);
int debris_override();

void destruction_note_dynamic(object* obj);
float destruction_load_update();
void destruction_budget_frame();
bool debris_is_removable(object* obj);
int debris_remove_movers(int max, int list);
int debris_remove_debris_objects(int max);
void debris_cleanup();
void debris_trim_network();
void debris_release_all();
// Whether a building mover is small (largest extent below 1.5, volume below 0.1 or mass below 200).
bool building_is_small(object* building);
// The per-frame gameplay pass before the physics step: the budget step and the debris trails.
void destruction_debris_pass(float frame_time);
// Level start: everything but the peak (the lists are emptied too).
void debris_budget_reset();
