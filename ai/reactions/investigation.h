#pragma once
// Investigations of calm non-player characters: a noise they cannot explain (a disturbance: turn
// to it, shout to the others once, walk to a reachable point next to it and examine the spot, an
// ally nearby following), a dead body (walk up, stay four seconds, raise the alert when the
// player's side killed) and a mine (back off to 5 m from every known mine, watch it four seconds,
// raise the alert). A table of four claims keeps a second character off a body being examined.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "ai/planner/planner_types.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
struct npc_ai_info;
class object;
struct ai_awareness;
struct ai_awareness_entry;

constexpr int32_t INVESTIGATE_PRIORITY = 1000;
constexpr int32_t ACCOMPANY_INVESTIGATION_PRIORITY = 1010;
constexpr int32_t INVESTIGATE_MINE_PRIORITY = 1170;
constexpr int32_t DISTURBANCE_MAX_AGE_MS = 60000;
constexpr uint32_t DISTURBANCE_LOOKED_AT = 0x2;
constexpr uint32_t DISTURBANCE_HANDLED = 0x4;
constexpr uint32_t AWARENESS_MINE = 0x20000;
constexpr float ACCOMPANY_RANGE_SQ = 144.0f;  // 12 m
constexpr float INVESTIGATION_NEAR = 5.0f;
constexpr int CORPSE_CLAIMS = 4;
constexpr int32_t CORPSE_CLAIM_MS = 3000;
constexpr float CORPSE_EXAMINER_NEAR_SQ = 9.0f;  // 3 m
constexpr int32_t CORPSE_EXAMINE_MS = 4000;
constexpr int32_t MINE_EXAMINE_MS = 4000;
constexpr float MINE_TOO_NEAR_SQ = 16.0f;  // 4 m
constexpr float MINE_SAFE_SQ = 25.0f;      // 5 m
constexpr int MINES_MAX = 8;
constexpr int MINE_ESCAPE_NAVPOINTS = 64;
constexpr int LINE_CHARGE_SPOTTED = 56;  // "amb_rep_charge"

// The current disturbance: the first of the character's disturbances (its misc-sound facts) that
// is not handled and at most 60 s old. One whose object has gone is marked handled on the way and
// never answered. Null when there is none.
ai_awareness_entry* ai_disturbance_current(ai_awareness* a);
// Whether the npc's current disturbance was made by a human and is not looked at yet.
bool ai_npc_disturbance_to_look_at(npc_ai_info* info);

// Where an investigator goes for a noise at `p`: the point itself on a walkable cell, else a point
// stepped off the nearest border within 5 m; or the nearest pedestrian navpoint within 5 m. False
// when there is neither.
bool investigation_point_choose(const vector3& p, vector3* out);
// The choice between a mesh candidate (`have_candidate`, its height above the ground) and a
// navpoint (`have_navpoint`, its height difference to the noise): the navpoint when there is no
// candidate, the candidate stands more than 25 m up, or the navpoint lies within 1.5 m in height.
// 0 none, 1 the candidate, 2 the navpoint.
int investigation_point_pick(bool have_candidate, float candidate_height, bool have_navpoint, float navpoint_dv);

// The investigator an NPC would accompany: the target of its own follow group investigating, else
// the nearest allied NPC within 12 m investigating and following nobody (its squad's first).
npc* investigation_partner(npc* n);

// The corpse claims: whether the NPC may examine the body, and its claim for 3000 ms (false when
// not allowed or the table is full).
bool corpse_may_examine(npc* n, const human* corpse);
bool corpse_claim(npc* n, const human* corpse);
void corpse_claims_reset();
// The claim slots holding a body (a lapsed claim keeps its slot until it is taken again).
int corpse_claims_used();

// The known mines (at most `capacity`): the NPC's projectile and hazard facts marked as mines
// whose object is a live projectile not forgotten by the alert. The count.
int known_mines(npc* n, object** out, int capacity);
// The squared distance to the nearest known mine, -1 without one.
float nearest_mine_sq(npc* n);
// The escape point: of the navpoints listed breadth-first from the NPC's (at most 64), the nearest
// acceptable one at least 5 m from every mine. False when none is.
bool mine_escape_point(npc* n, vector3* out);

// The shared disturbance shout timer unset, the corpse claims freed and the counts zeroed (level
// load).
void investigation_level_reset();
// Installs the three goals' operations; false when the table lacks one.
bool investigation_goals_install();
// The investigations started and finished since the level loaded (the exit line's).
int32_t investigations_started();
int32_t investigations_finished();

class look_at_disturbance_action : public civilian_row_action {
 public:
  look_at_disturbance_action() : civilian_row_action("look_at_disturbance_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class find_disturbance_action : public civilian_row_action {
 public:
  find_disturbance_action() : civilian_row_action("find_disturbance_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class examine_disturbance_action : public civilian_row_action {
 public:
  examine_disturbance_action() : civilian_row_action("examine_disturbance_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class accompany_investigation_action : public civilian_row_action {
 public:
  accompany_investigation_action() : civilian_row_action("accompany_investigation_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class go_to_corpse_action : public civilian_row_action {
 public:
  go_to_corpse_action() : civilian_row_action("go_to_corpse_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class examine_corpse_action : public civilian_row_action {
 public:
  examine_corpse_action() : civilian_row_action("examine_corpse_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class move_away_from_mine_action : public civilian_row_action {
 public:
  move_away_from_mine_action() : civilian_row_action("move_away_from_mine_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class examine_mine_action : public civilian_row_action {
 public:
  examine_mine_action() : civilian_row_action("examine_mine_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};
