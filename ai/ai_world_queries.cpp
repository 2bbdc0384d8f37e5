/*
 * Answers single questions about an npc, its target, its vehicle or the missions, working each one
 * out afresh from the live planner, awareness and world state and caching nothing. Handles and raw
 * objects are resolved and their type checked before a typed pointer goes out. The usual answer to
 * a missing input or a failed check is false or null, so callers can chain these tests.
 */
#include "ai/ai_world_queries.h"

#include <strings.h>

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "app/mission_flow.h"
#include "base/geometry.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "destruction/zvk_mover.h"
#include "world/level_objects/navpoint.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int TEAM_CIVILIAN = 2;
// Matched by goal class name against the planner's current goal, so a new flee goal counts as
// fleeing only once its name is listed here.
constexpr const char* FLEE_GOALS[] = {
    "flee_debris_goal",          "flee_enemies_goal",   "flee_from_vehicle_goal",    "flee_heavy_vehicle_goal",
    "flee_restricted_area_goal", "flee_to_safety_goal", "flee_unsafe_building_goal", "pedestrian_panicked_goal"};

bool goal_is(const ai_goal* goal, const char* row) { return ai_goal_of_class(goal, row); }

}  // namespace

bool ai_missions_completed_enough() {
  int done = 0;
  for (int i = 0; i < mission_count(); ++i)
    if (const mission_record* m = mission_at(i); m && (m->flags & MISSION_FLAG_DONE)) ++done;
  return done >= ai_tweaks_get().ai_fame_num_missions_completed;
}

bool ai_mission_is_sniper_hunter() {
  const mission_record* m = mission_at(mission_flow.running_mission);
  return m && strcasecmp(m->name, "sniper hunter") == 0;
}

bool ai_is_fleeing(const npc_ai_info* info) {
  if (!info) return false;
  for (const char* row : FLEE_GOALS)
    if (goal_is(info->planner.current_goal, row)) return true;
  // A freed captive running off flees too.
  const ai_action* step = ai_plan_action_at(&info->planner, 0);
  // Only step 0 of the plan is looked at, and it is recognised by its display name, ignoring case;
  // rewording that label changes this answer.
  return step && step->display_name && strcasecmp(step->display_name, "custom: rescued") == 0;
}

bool ai_vehicle_far_from_player(const npc_ai_info* info, const object* vehicle, bool near) {
  const npc* n = info ? info->owner : nullptr;
  const player* p = local_player_get();
  if (!n || !vehicle || !p) return false;
  if ((n->npc_flags[0] & AI_NPC_F0_KEEPS_VEHICLE) || goal_is(info->planner.current_goal, "man_flyer_goal"))
    return false;
  // The npc's own distance is tested first: within 60 m of the player the answer is false however
  // far the vehicle is.
  if (vector3_distance_squared(n->position, p->position) <= AI_VEHICLE_NPC_NEAR_SQUARED) return false;
  const float d = vector3_distance_squared(vehicle->position, p->position);
  // Both sides are squared, which saves a root. A vehicle 30 m away gives 900: far enough with
  // `near` set (400), not without it (3600).
  return d >= (near ? AI_VEHICLE_NEAR_SQUARED : AI_VEHICLE_FAR_SQUARED);
}

navpoint* ai_safe_building_navpoint(npc_ai_info* info) {
  navpoint* point = info ? navpoint_from_handle(info->safe_building_navpoint) : nullptr;
  object* parent = point ? object_from_handle(point->parent_handle) : nullptr;
  if (!parent || parent->type != OBJECT_TYPE_MOVER || parent->subtype != OBJECT_SUBTYPE_BUILDING_MOVER) return nullptr;
  return ai_building_fact_matches(parent, &info->awareness, false) ? point : nullptr;
}

human* ai_target_human(ai_awareness* a) { return object_as_human(ai_awareness_current_target(a)); }

human* ai_target_living_human(npc_ai_info* info) {
  human* h = info ? ai_target_human(&info->awareness) : nullptr;
  return h && !h->is_dead() ? h : nullptr;
}

zvk_mover* ai_target_zvk_mover(ai_awareness* a) {
  object* o = ai_awareness_current_target(a);
  if (!o || o->type != OBJECT_TYPE_MOVER || o->subtype != OBJECT_SUBTYPE_BUILDING_MOVER) return nullptr;
  // The type and subtype test above is what makes this downcast valid.
  return static_cast<zvk_mover*>(o);
}

bool ai_path_segment_near(const vector3* points, int count, const vector3& point) {
  if (!points || count < 2) return false;
  vector3 on;
  // Later points of the path are ignored, and the closest point written to `on` is dropped.
  return segment_point_test(on, points[0], points[1], point, AI_PATH_SEGMENT_LIMIT);
}

bool team_is_not_combatant(int team) { return team < 0 || team == TEAM_CIVILIAN || team > 3; }

human* object_as_human(object* obj) {
  return obj && obj->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(obj) : nullptr;
}

void int_clamp_in_place(int* value, int low, int high) {
  if (!value) return;
  if (*value < low) *value = low;
  // Runs after the low test, so with crossed limits the high one wins: 5 with low 10 and high 3
  // becomes 10, then 3.
  if (*value > high) *value = high;
}
