#pragma once
// Holding ground instead of charging: raid defenders take cover facing the raid's threat ("prepare
// for raid"); a defender picks a cover node from which it watches and shoots at its target's last
// known position ("guard look from cover"), ducks in it while the target is beyond its weapon's
// range ("guard hide in cover") and walks to the node ("def. go to cover"); an NPC told to hold its
// fire repositions or waits in cover until it may engage ("combat support", "combat support
// cover"). The cover choices score the candidate nodes and take the first usable one in order.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/vector.h"
#include "world/object_handle.h"

class cover_node;
class npc;
class object;
struct combat_target_info;

constexpr int32_t PREPARE_RAID_COST = 4000;
constexpr int32_t GUARD_LOOK_COST = 4000;
constexpr int32_t GUARD_HIDE_COST = 1000;
constexpr int32_t COMBAT_SUPPORT_COST = 5000;
constexpr int32_t COMBAT_SUPPORT_COVER_COST = 1000;
constexpr int32_t DEFENSIVE_GO_TO_COVER_COST = 2000;
constexpr int SCORED_COVER_MAX = 100;
constexpr int COVER_CANDIDATES_MAX = 200;
constexpr int RAID_CANDIDATES_MAX = 20;
constexpr float RAID_CANDIDATE_RADIUS = 20.0f;
constexpr float GUARD_CANDIDATE_RADIUS = 10.0f;
constexpr float GUARD_LOOK_RAISE = 1.5f;
constexpr float GUARD_TEST_REACH = 20.0f;
constexpr float GUARD_SCORE_PLAYER_AIM = 30.0f;
constexpr float GUARD_SCORE_OUTDOORS = 25.0f;
constexpr float GUARD_SCORE_NOT_STANDING = 15.0f;
constexpr float RAID_FACING_COS = 0.34202f;  // 70 degrees
constexpr float DEFENSIVE_KEEP_NODE_SQUARED = 0.64f;
constexpr int32_t COMBAT_KEEP_ACTIVE_MS = 1500;
constexpr int32_t DEFENSIVE_ALERT_PERIOD_MS = 1000;
constexpr float DEFENSIVE_WALK_HEIGHT = 1.2f;
constexpr float DEFENSIVE_WALK_DISTANCE = 4.0f;
constexpr int32_t DEFENSIVE_MOVE_HOLD_MS = 3000;
constexpr int32_t COVER_BLOCK_UNSUITED_MS = 12000;
constexpr int32_t COVER_BLOCK_UNREACHABLE_MS = 20000;
constexpr uint8_t COVER_BLOCK_NO_POSE = 5;
constexpr uint8_t COVER_BLOCK_NO_STEP = 6;
constexpr uint8_t COVER_BLOCK_NO_PATH = 2;

// A candidate node with its score (lower is better) and the vector from the node toward the point
// it is to watch.
struct scored_cover_entry {
  object_handle node = OBJECT_HANDLE_NONE;
  float score = 0.0f;
  vector3 to_point{0.0f, 0.0f, 0.0f};
};

// What the raid candidates are filtered against: the threat point and the raid object's place.
struct raid_cover_record {
  npc* n = nullptr;
  vector3 threat;
  vector3 raid_object;
};

class prepare_raid_action : public ai_action {
 public:
  prepare_raid_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class defensive_combat_cover_action : public ai_action {
 public:
  defensive_combat_cover_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int update(npc* n) override;
};

class defensive_combat_hide_action : public ai_action {
 public:
  defensive_combat_hide_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class combat_support_action : public ai_action {
 public:
  combat_support_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class combat_support_cover_action : public ai_action {
 public:
  combat_support_cover_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class defensive_combat_go_to_cover_action : public ai_action {
 public:
  defensive_combat_go_to_cover_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

// Horizontal distance plus the height difference (with a scoping position: minus the rise, so
// higher nodes score better); 30 more when the walk crosses the allied player's aim, 25 outdoors,
// 15 without the "standing" flag.
float guard_cover_score(const cover_node* node, npc* n, bool needs_scoping);
// The node is free, nobody else uses it, has "standing" when a scoping position is needed and faces
// the look point: the entry gets it, its score and the vector to the point.
bool guard_cover_entry_make(scored_cover_entry* out, const cover_node* node, npc* n, const vector3& look_point,
                            bool needs_scoping);
// The raid variant: scored by the squared distance to the threat point, facing it within 70 degrees.
bool raid_cover_entry_make(scored_cover_entry* out, const cover_node* node, npc* n, const vector3& threat,
                           bool needs_scoping);
// A guard can fire from the entry's node toward a point on the way to its target.
bool guard_cover_entry_usable(const scored_cover_entry& entry);
bool guard_cover_check(const cover_node* node, npc* n, bool needs_scoping, const vector3& look_point);
// Nearer the raid object than the threat is, facing the threat, not at the zero point, inside the
// squad's area.
bool raid_cover_filter(const cover_node* node, const raid_cover_record& raid);
// Sorts by rising score; equal scores keep their order (the same scene picks the same node).
void scored_cover_sort(scored_cover_entry* entries, int count);
bool scored_cover_less_equal(const scored_cover_entry& a, const scored_cover_entry& b);
// The cover nodes among the object's attached children, depth first, that pass the filter (null:
// all); false when the list filled up.
using cover_node_filter = bool (*)(const cover_node* node, void* argument);
bool object_collect_child_cover_nodes(object* obj, cover_node** out, int capacity, int* count, cover_node_filter filter,
                                      void* argument);
// One engagement step of the guard actions, and of the defensive cover walk; the walk's gait
// (1 walk, 2 run).
void guard_engage_step(combat_target_info& info);
bool defensive_cover_engage(npc* n, combat_target_info* info);
int defensive_cover_gait(const combat_target_info& info);
