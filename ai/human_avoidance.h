#pragma once
// Local avoidance of a walking human: it bends its move target around the objects and navpoints
// just ahead of it, over navigation's contact groups (ai/navigation/nav_avoidance.h). The human's
// look-ahead query picks the obstacles (humans, movers, vehicles, debris, the projectiles it knows
// of, breach floor navpoints when it routes along navpoints), each gets its shape and radius by
// its kind, the ones it may pass are skipped, and the groups' pushes bend the target; a move
// blocked for long makes the human step back, and idlers in the way are asked aside. Also the
// per-frame navigation update (obstacle pass, group pass and the walls around the local player).

#include <cstdint>

#include "ai/navigation/nav_avoidance.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;

constexpr int NAV_AVOID_PROJECTILE_FACTS = 6;
// The cube of a projectile's obstacle box is its radius times this (2 / sqrt(3)).
constexpr float NAV_PROJECTILE_CUBE = 1.1547005f;
// Posture whose obstacle box lies flat (a human on the ground).
constexpr int32_t NAV_HUMAN_LYING_POSTURE = 2;

// ---- obstacle shapes ----
bool object_obstacle_box(object* obj, obstacle_shape* out);
float object_obstacle_radius(object* obj, const obstacle_shape& shape);
// The radius of a projectile's obstacle by its projectile kind (3: size - 1, 4: the global value,
// 14: other size - 2, others 0).
float item_obstacle_radius_of(int32_t kind, float size, float other_size);
float item_obstacle_radius(object* item);

// ---- filters ----
bool avoid_object_filter(object* obj, int32_t ignored, void* avoiding_human);
// Whether a projectile of this kind counts as an obstacle: kind 3 only while attached to an
// object that is neither a human nor a vehicle (a parent type of -1: none), 4 and 14 always.
bool projectile_kind_is_obstacle(int32_t kind, bool attached, int parent_type);
void npc_obstacles_add_projectiles(human* h);

// ---- contacts ----
bool nav_contact_skip_test(object* obj, human* h, const vector3& target, const vector3& start,
                           const obstacle_shape& shape);
// The contact groups of the handles that pass (each item with its shape and radius), merged.
int nav_obstacle_contacts_build(int handle_count, const object_handle* handles, nav_contact_group* groups, human* h,
                                const vector3& start, const vector3& target);

// ---- the frame update ----
void nav_frame_update();

// ---- the avoidance ----
// Bends the desired target around obstacles; the corrected target and the contacts (at most
// NAV_AVOID_CONTACTS_MAX) with their count.
vector3 human_avoid_obstacles(human* h, const vector3& desired, bool start_on_mesh, int* contact_count,
                              nav_avoid_contact* contacts);
// The path follower's steering hook.
vector3 nav_human_steer(human* h, const vector3& goal, bool replanned);
