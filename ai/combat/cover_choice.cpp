/*
 * Chooses cover nodes and poses while a plan is being built, and supplies the geometry and
 * movement helpers that carry the choice out. A chosen node travels in the step's first object
 * slot and its pose in the first word, so a search working back from the goal can reuse the node a
 * later step has recorded. Ordinary cover must protect from the target, while defensive cover must
 * leave the target open and protect from somebody else. Pose and step-out helpers work either from
 * the node's axes and firing flags or from the human's live movement state.
 */
#include "ai/combat/cover_choice.h"

#include <cmath>
#include <string_view>

#include "ai/ai_cover_partners.h"
#include "ai/combat/combat_target.h"
#include "ai/combat/cover_search.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner_types.h"
#include "ai/planner/world_state.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/human_path_state.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/navpoint.h"

namespace {

constexpr int CHOICE_BEYOND_RANGE = 3;
constexpr float COS_60 = 0.5f;
constexpr float COS_80 = 0.1736f;
constexpr float COS_110 = -0.3420f;
constexpr float COS_70 = 0.3420f;
constexpr float PATH_END_SQUARED = 0.25f;
constexpr float PATH_END_HEIGHT = 1.0f;
constexpr float NAVPOINT_NEAR_SQUARED = 0.25f;  // 0.5 m from a building node's navpoint, horizontally
constexpr float DEFENSIVE_TARGET_SLACK = 0.7f;
constexpr int SUB_HIDDEN_RIGHT = 16;
constexpr int SUB_HIDDEN_LEFT = 18;
constexpr int SUB_STEP_RIGHT = 20;
constexpr int SUB_STEP_LEFT = 21;
constexpr int SUB_OVER_RIGHT = 22;
constexpr int SUB_OVER_LEFT = 23;
constexpr int SUB_LAST = 27;
constexpr int TEAM_NEUTRAL = 2;
constexpr float LEAVE_LEFT = 0.6f;
constexpr float LEAVE_RIGHT = 0.45f;

bool low_node(const cover_node* node) { return (node->state_flags & COVER_NODE_LOW) != 0; }
bool node_offers(const cover_node* node, uint8_t option) { return (node->firing_flags & option) != 0; }
bool left_pose(int pose) { return pose == 1 || pose == 3; }
// Poses are numbered 0 right, 1 left, 2 low right and 3 low left. A low node with right false
// gives 2 + 1 = 3. Other code here relies on the pairing when it switches side by adding or
// subtracting one.
int side_pose(const cover_node* node, bool right) { return (low_node(node) ? 2 : 0) + (right ? 0 : 1); }

vector3 threat_eye(human* h) {
  vector3 eye = h->position + vector3{0.0f, 1.6f, 0.0f};
  human_get_eye_point(h, &eye);
  return eye;
}

// The first step nearer the goal (not the defensive attack) that records a cover node.
cover_node* later_step_node(const ai_plan_node* node) {
  // The defensive attack is found by its display name, so renaming that action would stop it from
  // being skipped below. If no action matches, this stays null and no step is skipped.
  const ai_action* defensive = nullptr;
  const ai_action_registry& registry = ai_actions();
  for (int i = 0; i < registry.count; ++i)
    if (registry.actions[i] && std::string_view(registry.actions[i]->display_name) == "attack /w def. cover")
      defensive = registry.actions[i];
  for (const ai_plan_node* p = node; p && p->action; p = p->parent) {
    if (p->action == defensive) continue;
    if (cover_node* c = cover_step_node(p->step)) return c;
  }
  return nullptr;
}

}  // namespace

cover_node* cover_step_node(const ai_step_context& step) { return cover_node_from_handle(step.objects[0]); }
void cover_step_set_node(ai_step_context& step, const cover_node* node) {
  step.objects[0] = node ? node->handle : OBJECT_HANDLE_NONE;
}
// The pose is stored one higher than its value, so a word of zero reads back as -1, no pose, and
// pose 0 is stored as 1.
int cover_step_pose(const ai_step_context& step) { return step.words[0] - 1; }
void cover_step_set_pose(ai_step_context& step, int pose) { step.words[0] = pose + 1; }

// Returns true with a node recorded in the step, or false when this cover step can't be used.
// accept_partial drops the weapon range test, lets a node that only protects count, and selects
// the dodge and reload search distance instead of the combat one.
bool cover_choose_for_plan(npc* n, ai_step_context& step, ai_world_state& needed, const ai_plan_node* node,
                           const ai_world_state& extra, bool accept_partial, human* threat) {
  if (!n || !n->ai_info) return false;
  if (!threat) threat = human_get_target(n);
  if (combat_structure_threat(n) != 0) return false;
  if (human_get_vehicle(n) || human_get_operated_turret(n)) return false;
  weapon* w = weapon_from_object(npc_get_firearm(n));
  if (!threat || !w || threat->team == TEAM_NEUTRAL) return false;
  if (!accept_partial && weapon_range_band(w, vector3_distance(n->position, threat->position)) >= CHOICE_BEYOND_RANGE)
    return false;
  cover_node* current = cover_node_from_object(human_get_cover_node(n));
  cover_node* avoid = nullptr;
  cover_node* later = later_step_node(node);
  // A node recorded by a later step takes precedence over the one the NPC holds, because both
  // steps must use the same cover.
  if (cover_node* c = later ? later : current) {
    const int rate = cover_node_rate_against_threat(threat_eye(threat), c, n->handle, !human_in_cover_state(n));
    // Rating 2 means the node protects and can fire, 1 that it only protects.
    if (rate == 2 || (rate == 1 && accept_partial)) {
      cover_step_set_node(step, c);
      return true;
    }
    // A later step's node can't be exchanged here, so a poor rating ends the attempt. The NPC's
    // own node can be replaced: it is excluded from the search and the cover bits plus the
    // caller's extra state are added to the needed state. Those additions remain even if the
    // search then finds nothing.
    if (c != current) return false;
    ai_world_state_set(needed, WS_AT_COVER);
    ai_world_state_set(needed, WS_IN_COVER);
    needed = ai_world_state_union(needed, extra);
    avoid = current;
  }
  const ai_tweaks& tweaks = ai_tweaks_get();
  ai_cover_search_request request;
  ai_cover_search_request_init_for_object(
      &request, n, threat, avoid, accept_partial ? tweaks.ai_cover_dist_dodge_reload : tweaks.ai_cover_dist_combat);
  cover_node* found = ai_cover_search_run(&request);
  if (!found) return false;
  cover_step_set_node(step, found);
  return true;
}

// Looks for a node that shields the NPC from hostile humans other than its target while the target
// stays outside the protected arc. The current node is tried first and kept if it qualifies,
// without the distance tests applied to the others.
cover_node* defensive_cover_find(npc* n, human* target) {
  if (!n || !n->ai_info || !target) return nullptr;
  bounded_sorted_list<human*, DEFENSIVE_THREATS_MAX> threats;
  const ai_awareness* a = &n->ai_info->awareness;
  for (int kind : {AI_AW_FIRST_CONTACT, AI_AW_BULLET_IMPACT, AI_AW_DAMAGE_TAKEN}) {
    for (ai_awareness_entry* e = ai_awareness_head(a, kind); e; e = ai_awareness_next_entry(a, e)) {
      human* h = human_from_handle(e->handle);
      if (!h || h == target || h->is_dead() || !human_team_attitude_is_hostile(h, n->team)) continue;
      // One human can appear in more than one of the three awareness lists, so duplicates are
      // dropped before they use up the bounded list.
      bool known = false;
      for (int i = 0; i < threats.count; ++i) known = known || threats.items[i] == h;
      if (!known) threats.add(h, vector3_distance_squared(h->position, n->position));
    }
  }
  // With nobody but the target to hide from, defensive cover has no purpose.
  if (threats.count == 0) return nullptr;
  cover_node* current = cover_node_from_object(human_get_cover_node(n));
  if (current && defensive_cover_protects(target, current, n, threats.items, threats.count)) return current;
  object_handle found[COVER_SEARCH_QUERY_MAX];
  const int count = ai_collect_cover_nodes_near(n->position, DEFENSIVE_REACH, found, DEFENSIVE_NODES_MAX);
  const float target_distance = vector3_distance(n->position, target->position);
  bounded_sorted_list<cover_node*, DEFENSIVE_NODES_MAX> nodes;
  for (int i = 0; i < count; ++i) {
    cover_node* c = cover_node_from_handle(found[i]);
    // A node may bring the NPC at most 0.7 closer to its target. With the target 10 away, a node
    // 9.4 from it passes and one 9.2 from it is skipped.
    if (!c || vector3_distance(c->position, target->position) < target_distance - DEFENSIVE_TARGET_SLACK) continue;
    const float d2 = vector3_distance_squared(c->position, n->position);
    if (d2 <= DEFENSIVE_REACH * DEFENSIVE_REACH) nodes.add(c, d2);
  }
  // Candidates are keyed by squared distance from the NPC, and the first one that protects is
  // taken.
  for (int i = 0; i < nodes.count; ++i)
    if (defensive_cover_protects(target, nodes.items[i], n, threats.items, threats.count)) return nodes.items[i];
  return nullptr;
}

// One threat inside the defensive arc is enough; the node needn't cover them all. Null entries are
// skipped, and an empty list gives false.
bool defensive_cover_protects(const human* target, const cover_node* node, const npc* n, human* const* threats,
                              int threat_count) {
  if (!node || !target || !n) return false;
  const bool usable = cover_node_available(node);
  auto toward = [node](const vector3& p) { return vector3_normalized_safe(p - node->position); };
  if (usable && cover_node_in_defensive_arc(toward(target->position), node)) return false;  // it would hide the target
  if (cover_node_find_other_user(node, n->handle) != OBJECT_HANDLE_NONE) return false;
  if (!usable) return false;
  for (int i = 0; i < threat_count; ++i)
    if (threats[i] && cover_node_in_defensive_arc(toward(threats[i]->position), node)) return true;
  return false;
}

// Fills in the step and the needed state for an attack from defensive cover. It fails for an NPC
// with an off-hand item, without a target, or when no node qualifies.
bool defensive_cover_plan(ai_step_context& step, ai_world_state& needed, npc* n) {
  if (!n || cover_holds_riot_shield(n)) return false;
  human* target = human_get_target(n);
  if (!target) return false;
  cover_node* chosen = defensive_cover_find(n, target);
  if (!chosen) return false;
  cover_node* current = cover_node_from_object(human_get_cover_node(n));
  if (current && current != chosen) ai_world_state_set(needed, WS_AT_COVER);
  // This runs after the bit may have been set above, so standing within reach of the chosen node
  // overrides having a different current node. WS_BEHIND_COVER is added only while the human is
  // stepped out, at the side or over the top.
  if (cover_node_reached(chosen, n)) {
    ai_world_state_clear_bit(needed, WS_AT_COVER);
    if (human_cover_step_mode(n) >= 0) ai_world_state_set(needed, WS_BEHIND_COVER);
  }
  cover_step_set_node(step, chosen);
  return true;
}

// The side comes from the point's direction along the node's right axis, with exactly straight
// ahead counting as left. Firing options come first: a node that fires only to the left gives pose
// 1, or 3 when low, even if the point lies to the right.
int cover_pose_toward_point(const vector3& point, const cover_node* node) {
  if (!node) return -1;
  const float d = vector3_dot(node->orientation.right, vector3_normalized_safe(point - node->position));
  const bool right = d > 0.0f;
  if (!node_offers(node, COVER_FIRE_ANY)) return side_pose(node, right);
  // With only the right side on offer the first operand is true and right is forced; with both
  // sides the point decides.
  if (node_offers(node, COVER_FIRE_RIGHT)) return side_pose(node, !node_offers(node, COVER_FIRE_LEFT) || right);
  if (node_offers(node, COVER_FIRE_LEFT)) return side_pose(node, false);
  // Neither side is offered here, so firing goes over the top, and that takes a low pose whatever
  // the node's own low flag says.
  return right ? 2 : 3;
}

// Mode 0 steps out sideways, 1 rises over the top, and -1 means no step is possible. Poses 0 and 1
// can only step sideways.
int cover_step_mode_for(const cover_node* node, int pose, const vector3& point) {
  if (!node || pose < 0) return -1;
  const bool over = node_offers(node, COVER_FIRE_STANDING);
  if (!node_offers(node, COVER_FIRE_LEFT) && !node_offers(node, COVER_FIRE_RIGHT) && !over) return -1;
  if (pose == 0 || pose == 1 || !over) return 0;
  if (!node_offers(node, COVER_FIRE_LEFT) && !node_offers(node, COVER_FIRE_RIGHT)) return 1;
  // With both kinds of step available, a low pose goes sideways only when the point is more than
  // 20 degrees off straight ahead on its own side. For a level point 45 degrees to the left, x is
  // about -0.71: pose 3 gives mode 0, while pose 2 gives mode 1.
  const float x = vector3_dot(vector3_normalized_safe(point - node->position), node->orientation.right);
  if (pose == 3) return x < COS_110 ? 0 : 1;
  return x > COS_70 ? 0 : 1;
}

// Any mode other than 1 is treated as a sideways step, -1 included, so callers should check the
// mode first.
vector3 cover_step_direction(const cover_node* node, int pose, int mode) {
  if (!node) return {};
  if (mode == 1) return node->orientation.forward;
  return left_pose(pose) ? node->orientation.right * -1.0f : node->orientation.right;
}

// Returns the pose the human should hold for this point, changing side only if the node can fire
// from both sides or solely over the top. A node with a single firing side keeps the current pose.
int cover_pose_adjust_for_target(const human* h, const cover_node* node, const vector3& point) {
  const int pose = human_get_cover_pose(h);
  if (!node || pose < 0) return pose;
  const bool both = node_offers(node, COVER_FIRE_LEFT) && node_offers(node, COVER_FIRE_RIGHT);
  const bool only_over = node_offers(node, COVER_FIRE_STANDING) && !node_offers(node, COVER_FIRE_LEFT) &&
                         !node_offers(node, COVER_FIRE_RIGHT);
  if (!both && !only_over) return pose;
  const float c = vector3_dot(node->orientation.right, vector3_normalized_safe(point - node->position));
  const bool over = h->move_kind == SUB_OVER_RIGHT || h->move_kind == SUB_OVER_LEFT;
  // The limits leave a dead band around straight ahead so the pose doesn't flip back and forth: 10
  // degrees past centre normally, 30 when firing over the top. In pose 1 while hidden, a level
  // point 20 degrees to the right gives c of about 0.34, above 0.1736, and the result is pose 0.
  const float limit = over ? COS_60 : COS_80;
  if (left_pose(pose) && c > limit) return pose - 1;
  if (!left_pose(pose) && c < -limit) return pose + 1;
  return pose;
}

// Accepts the whole range of cover sub-states from 16 to 27, where human_get_cover_pose knows just
// six of them. Sub-state 24 with crouch state 1 gives pose 2 here but -1 there. Crouch state 2 has
// no pose.
int human_cover_pose_from_state(const human* h) {
  if (!human_in_cover_state(h) || h->move_kind < SUB_HIDDEN_RIGHT || h->move_kind > SUB_LAST || h->crouch_state == 2)
    return -1;
  const int m = h->move_kind;
  const bool right = m == 16 || m == 17 || m == 20 || m == 22 || m == 24 || m == 26;
  return (right ? 0 : 1) + (h->crouch_state == 1 ? 2 : 0);
}

// Gives -1 for the sub-states outside the hidden, side-step and over-the-top pairs, so a caller
// must be ready for no pose even while the human is in cover.
int human_get_cover_pose(const human* h) {
  if (!human_in_cover_state(h)) return -1;
  const int m = h->move_kind;
  const bool right = m == SUB_HIDDEN_RIGHT || m == SUB_STEP_RIGHT || m == SUB_OVER_RIGHT;
  const bool left = m == SUB_HIDDEN_LEFT || m == SUB_STEP_LEFT || m == SUB_OVER_LEFT;
  if (!right && !left) return -1;
  return (right ? 0 : 1) + (h->crouch_state == 1 ? 2 : 0);
}

// Reports the step-out in progress with the same numbers as cover_step_mode_for; a hidden human
// gives -1.
int human_cover_step_mode(const human* h) {
  if (!human_in_cover_state(h)) return -1;
  if (h->move_kind == SUB_STEP_RIGHT || h->move_kind == SUB_STEP_LEFT) return 0;
  if (h->move_kind == SUB_OVER_RIGHT || h->move_kind == SUB_OVER_LEFT) return 1;
  return -1;
}

// Gives a point diagonally behind the node on the pose's side. A node that allows standing fire
// has none, and out is then left untouched.
bool cover_leave_point(const cover_node* node, int pose, vector3* out) {
  if (!node || !out || pose < 0 || node_offers(node, COVER_FIRE_STANDING)) return false;
  const vector3& side = node->orientation.right;
  const vector3& forward = node->orientation.forward;
  if (left_pose(pose))
    *out = node->position + (side * -1.0f - forward) * LEAVE_LEFT;
  else
    *out = node->position + (side - forward) * LEAVE_RIGHT;
  return true;
}

// Whatever the off hand holds counts; the kind of item isn't checked.
bool cover_holds_riot_shield(const human* h) { return h && h->off_hand_item_handle != OBJECT_HANDLE_NONE; }

bool human_in_cover_state(const human* h) { return h && h->movement_state == HUMAN_ACTION_COVER; }

bool cover_node_reached(const cover_node* node, const human* h) {
  return node && h && vector3_distance_squared(node->position, h->position) <= COVER_REACHED_SQUARED;
}

vector3 cover_node_move_point(const npc* n, const cover_node* node) {
  if (!node) return n ? n->position : vector3{};
  if (!n || !(node->firing_flags & COVER_BY_NAVPOINTS)) return node->position;
  // A building node: the first leg ends at the node's own navpoint (a path move that keeps running
  // while the NPC heads there), the second walks from within 0.5 m of it to the node.
  const navpoint* point = cover_node_building_navpoint(node);
  // Only horizontal distance counts, so a height difference can't keep the NPC on the first leg. A
  // node without a navpoint is approached directly.
  if (point && vector3_distance_squared_xz(point->position, n->position) > NAVPOINT_NEAR_SQUARED)
    return point->position;
  return node->position;
}

// Meant to be called repeatedly: for a building node, the second leg is requested only by a call
// made once the NPC is near the navpoint.
int cover_move_to_node(npc* n, const cover_node* node, int speed_mode) {
  if (!n || !n->ai_info || !node) return AI_STATUS_FAILED;
  npc_ai_info* ai = n->ai_info;
  human_set_crouch_request(n, false);
  // Done means that the running path already ends at the node, not that the NPC has arrived;
  // cover_node_reached tests arrival.
  if (n->move_mode == HUMAN_MODE_PATH &&
      ai_move_destination_near(ai, node->position, PATH_END_SQUARED, PATH_END_HEIGHT))
    return AI_STATUS_DONE;
  const vector3 destination = cover_node_move_point(n, node);
  // Declared outside the block because cell_of points at it until the move request is made.
  nav_cell_handle cell;
  const nav_cell_handle* cell_of = nullptr;
  if (!(node->firing_flags & COVER_BY_NAVPOINTS)) {
    // A node outside a building needs a navigation cell, and -1 marks one that has none.
    if (node->nav_cell == -1) return AI_STATUS_FAILED;
    // The 64-bit cell is split into low and high halves: 0x0000000500000007 becomes words 7 and 5.
    cell.words[0] = static_cast<int32_t>(node->nav_cell & 0xffffffff);
    cell.words[1] = static_cast<int32_t>(static_cast<uint64_t>(node->nav_cell) >> 32);
    cell_of = &cell;
  }
  return ai_move_result_to_status(ai_move_to(ai, destination, speed_mode, -1, 1, cell_of));
}

// Halts the NPC and matches its crouch request to the node's height. With keep_state false it is
// also put back on foot and still, which ends any cover pose; pass true to preserve the current
// movement state.
void cover_settle_at_node(const cover_node* node, npc* n, bool keep_state) {
  if (!n || !node) return;
  if (n->ai_info) ai_stop_moving(n->ai_info);
  if (!keep_state) {
    n->movement_state = HUMAN_ACTION_ON_FOOT;
    n->action_sub_state = HUMAN_SUB_STILL;
    n->move_kind = 0;
  }
  n->desired_speed = -1.0f;
  n->move_mode = HUMAN_MODE_STOPPED;
  n->move_direction = vector3{};
  human_set_crouch_request(n, low_node(node));
  human_refresh_alert_timer(n, 0, true);
}

// Covering fire is worth asking for when the run to the node isn't short, the threat faces the
// NPC, its weapon reaches either end of the run, and a partner is free.
bool covering_fire_wanted(const human* threat, const npc* n, const cover_node* node) {
  if (!threat || !n || !n->ai_info || !node) return false;
  if (vector3_distance_squared(node->position, n->position) < COVERING_FIRE_NEAR * COVERING_FIRE_NEAR) return false;
  // Only the sign matters, so the vector needn't be normalised: anything within 90 degrees of the
  // threat's facing passes.
  if (vector3_dot(threat->orientation.forward, n->position - threat->position) < 0.0f) return false;
  const weapon* w = weapon_from_object(human_get_weapon(threat));
  if (!w || !w->winfo) return false;
  const float reach = w->winfo->max_engagement_distance;
  const bool within = vector3_distance_squared(node->position, threat->position) <= reach * reach ||
                      vector3_distance_squared(n->position, threat->position) <= reach * reach;
  return within && ai_cover_partner_free(n->ai_info);
}

npc* ai_covered_by(const npc_ai_info* info) {
  return info ? ai_active_npc_from_entry(info->covering_partner) : nullptr;
}
