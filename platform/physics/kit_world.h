#pragma once
// The physics world of the kit: its construction values, membership of bodies, the step with the
// hooks that run inside it, the game's collision filter, and the island view after a step.
//
// One call of kit_world_step runs one kit step of the given length (no hidden substeps), in this
// order: collision detection (contact points removed as bodies part are reported as they go),
// contact point added for every new point, post-collide, the solver, integration, post-simulation.
// Nothing enters or leaves the world while it steps: adds and removes made from a hook are refused,
// so the caller keeps them for after the step. The records (the construction values, the filter,
// the contact events and the listener) are kit_world_types.h's.

#include <cstdint>

#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_types.h"

struct kit_world;
struct kit_shape;

// ---- construction ----
// The kit's solver presets 1..9: 2, 4 or 8 iterations, each soft, medium or hard (tau 0.3, 0.6,
// 0.8; damping 0.9, 1.0, 1.1). Preset 5 is 4 iterations, tau 0.6, damping 1.0. False for others.
bool kit_world_info_apply_solver_preset(kit_world_info* info, int preset);

// Null with a reason when the kit is not started, the box is empty or a value is out of range.
kit_world* kit_world_create(const kit_world_info& info);
// Removes every object (dropping the world's references) and frees the world; refused inside a
// step.
bool kit_world_destroy(kit_world* world);

// ---- membership (refused during a step) ----
// A body added without activation rests until something wakes it.
bool kit_world_add_body(kit_world* world, kit_object_id body, bool activate);
// Adds each body in turn; the number added.
int kit_world_add_bodies(kit_world* world, const kit_object_id* bodies, int count, bool activate);
bool kit_world_remove_body(kit_world* world, kit_object_id body);
int kit_world_remove_bodies(kit_world* world, const kit_object_id* bodies, int count);
int kit_world_body_count(const kit_world* world);
// The phantoms and actions the world holds now.
int kit_world_phantom_count(const kit_world* world);
int kit_world_action_count(const kit_world* world);
bool kit_world_is_stepping(const kit_world* world);

// ---- stepping ----
// One kit step of `step_length` seconds (finite, above 0). Refused inside a step.
bool kit_world_step(kit_world* world, float step_length);
kit_vec3 kit_world_gravity(const kit_world* world);
void kit_world_get_broad_phase_box(const kit_world* world, kit_vec3* min, kit_vec3* max);

// ---- the collision filter ----
// (What the filter sees of an object is kit_system.h's kit_object_collidable.)
void kit_world_set_filter(kit_world* world, kit_filter* filter);
kit_filter* kit_world_filter(const kit_world* world);

// Filter refresh after an object's filter info, a property the filter reads, or a list child's
// enabled bit or info changed. Both modes re-check every pair of the object: pairs now refused are
// dropped with their contacts, pairs now allowed are made. (Over Bullet a pair left out is not
// found again until the boxes part and meet again, so a refresh that only drops would lose pairs.)
constexpr int KIT_FILTER_UPDATE_FULL_CHECK = 0;
constexpr int KIT_FILTER_UPDATE_DISABLE_ONLY = 1;
// Collections: leave contacts already made on list children as they are (new contact points are
// filtered in any case), or drop those of disabled or refused children now.
constexpr int KIT_FILTER_COLLECTIONS_IGNORE = 0;
constexpr int KIT_FILTER_COLLECTIONS_CHECK = 1;
// Outside the collision pass of a step this takes effect at once; inside it (from a contact hook)
// it runs when the pass ends.
bool kit_world_update_filter(kit_world* world, kit_object_id object, int mode, int collection_mode);

// ---- hooks ----
// The world borrows the listener; it is called in the order of adding. Listeners are added and
// removed outside the hooks.
bool kit_world_add_listener(kit_world* world, kit_world_listener* listener);
bool kit_world_remove_listener(kit_world* world, kit_world_listener* listener);

// ---- body listeners ----
// Hear one body leave its world (outside the step, as kit_world_remove_body runs or the world is
// destroyed) or be deleted (its id goes stale right after the call). A listener stays on the body
// until it removes itself or the body is deleted; it may remove itself from inside its own call.
class kit_body_listener {
 public:
  virtual ~kit_body_listener() = default;
  virtual void body_removed(kit_world* world, kit_object_id body) {}
  virtual void body_deleted(kit_object_id body) {}
};

constexpr int KIT_BODY_LISTENER_CAPACITY = 1024;  // per body (a floor under many cars); a full list refuses
// Refused for a stale id, a phantom, a null listener or one already on the body.
bool kit_body_add_listener(kit_object_id body, kit_body_listener* listener);
bool kit_body_remove_listener(kit_object_id body, kit_body_listener* listener);
int kit_body_listener_count(kit_object_id body);

// ---- islands after a step ----
// Bullet builds its islands afresh every step from the overlapping pairs, so the view is that of
// the last step: bodies joined by pairs or constraints share an island, and an island is active
// when one of its bodies is.
struct kit_island_info {
  bool active = false;
  int entity_count = 0;
  int constraint_count = 0;    // touching pairs and constraints inside the island
  uint64_t solver_memory = 0;  // bytes the solver's rows and bodies for the island take
};
int kit_world_island_count(kit_world* world, bool active);
bool kit_world_get_island(kit_world* world, bool active, int index, kit_island_info* out);
// Up to `capacity` bodies of the island; returns how many it has.
int kit_world_island_bodies(kit_world* world, bool active, int index, kit_object_id* out, int capacity);
// Islands are rebuilt every step over Bullet, so splitting and merging have nothing to do; both
// return false.
bool kit_world_split_island(kit_world* world, bool active, int index);
bool kit_world_merge_islands(kit_world* world, bool active, int first, int second);
