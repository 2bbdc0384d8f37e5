#pragma once
// Choosing cover while a plan is built (the node of a later step, the NPC's current node rated
// against the threat, or the cover node search), defensive cover beside the NPC, the geometry of
// cover poses and step-outs, and moving to and settling at a node. Poses: 0 standing right,
// 1 standing left, 2 crouched right, 3 crouched left, -1 none; step modes: 0 sideways, 1 stand
// over the cover, -1 none.

#include <cstdint>

#include "ai/planner/world_state.h"
#include "base/vector.h"

class cover_node;
class human;
class npc;
struct ai_plan_node;
struct ai_step_context;
struct npc_ai_info;

constexpr float COVER_REACHED_SQUARED = 0.64f;  // 0.8 m
constexpr int DEFENSIVE_THREATS_MAX = 3;
constexpr int DEFENSIVE_NODES_MAX = 10;
constexpr float DEFENSIVE_REACH = 1.5f;
constexpr float COVERING_FIRE_NEAR = 5.0f;

// The cover node and pose a plan step records (the pose as pose + 1, so 0 is none).
cover_node* cover_step_node(const ai_step_context& step);
void cover_step_set_node(ai_step_context& step, const cover_node* node);
int cover_step_pose(const ai_step_context& step);
void cover_step_set_pose(ai_step_context& step, int pose);

bool cover_choose_for_plan(npc* n, ai_step_context& step, ai_world_state& needed, const ai_plan_node* node,
                           const ai_world_state& extra, bool accept_partial, human* threat);

cover_node* defensive_cover_find(npc* n, human* target);
bool defensive_cover_protects(const human* target, const cover_node* node, const npc* n, human* const* threats,
                              int threat_count);
bool defensive_cover_plan(ai_step_context& step, ai_world_state& needed, npc* n);

int cover_pose_toward_point(const vector3& point, const cover_node* node);
int cover_step_mode_for(const cover_node* node, int pose, const vector3& point);
vector3 cover_step_direction(const cover_node* node, int pose, int mode);
int cover_pose_adjust_for_target(const human* h, const cover_node* node, const vector3& point);
int human_cover_pose_from_state(const human* h);
// The cover pose of the hidden and shooting sub-states only (16, 18, 20..23), -1 otherwise.
int human_get_cover_pose(const human* h);
// 0 stepped out sideways (20, 21), 1 standing over (22, 23), else -1.
int human_cover_step_mode(const human* h);

// Where leaving the node from a pose walks to: 0.6 m back-left from a left pose, 0.45 m back-right
// from a right pose; false for a node with the stand-over option or no pose.
bool cover_leave_point(const cover_node* node, int pose, vector3* out);
// The human holds a riot shield (an off-hand item).
bool cover_holds_riot_shield(const human* h);
// The human is in the cover action state.
bool human_in_cover_state(const human* h);

bool cover_node_reached(const cover_node* node, const human* h);
// 0 failed, 1 arrived, 2 moving.
// Where a move to the node heads now: a building node's own navpoint until the NPC stands within
// 0.5 m of it (horizontally), then the node; any other node itself.
vector3 cover_node_move_point(const npc* n, const cover_node* node);
int cover_move_to_node(npc* n, const cover_node* node, int speed_mode);
void cover_settle_at_node(const cover_node* node, npc* n, bool keep_state);

bool covering_fire_wanted(const human* threat, const npc* n, const cover_node* node);
npc* ai_covered_by(const npc_ai_info* info);

// Ascending by key; when full, a smaller key replaces the largest entry.
template <typename T, int N>
struct bounded_sorted_list {
  T items[N];
  float keys[N];
  int count = 0;
  void add(const T& item, float key) {
    int at = count;
    if (count == N) {
      if (!(key < keys[N - 1])) return;
      at = N - 1;
    } else {
      ++count;
    }
    while (at > 0 && key < keys[at - 1]) {
      items[at] = items[at - 1];
      keys[at] = keys[at - 1];
      --at;
    }
    items[at] = item;
    keys[at] = key;
  }
};
