/*
 * Gives a civilian its answers to armed soldiers: leaving a restricted area, running from a
 * threat, standing up to it, cowering, kneeling on order and showing an ID. Both ways of fleeing
 * share one engine, in which a rating function scores a point, zero or less being acceptable, a
 * search over the nav mesh finds such a point and flee_move runs there. Standing up and cowering
 * share their planning: the soldier found while costing the plan becomes the target that update
 * later reads. Most of the actions time themselves with the same line_wait of the civilian's
 * confront state, so each must set it anew on its first enter. The two orders are driven by the
 * oppression state and may be refused by chance.
 */
#include "ai/civilian/threatened_civilians.h"

#include <algorithm>
#include <cmath>

#include "ai/campaign/civilians_join.h"
#include "ai/civilian/danger_reactions.h"
#include "ai/civilian/restricted_confrontation.h"
#include "ai/civilian/threat_state.h"
#include "ai/civilian/threaten_actions.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "world/level_objects/restricted_area.h"
#include "world/nav_mesh_records.h"

namespace {

// Costs count only while an action applies; the cost methods return -1 when it does not. An order
// costs 10 against thousands for the other answers.
constexpr int COST_LEAVE_AREA = 3000;
constexpr int COST_FLEE = 5000;
constexpr int COST_CONFRONT = 4000;
constexpr int COST_COWER = 4010;
constexpr int COST_ORDERED = 10;
constexpr int CHANCE_STEP = 10;
// Compared with squared distances: 1.0 stands for 1 m, and 0.25 below for half a metre.
constexpr float FLEE_POINT_KEEP_SQUARED = 1.0f;
constexpr float PATH_END_NEAR_SQUARED = 0.25f;
constexpr float PATH_END_HEIGHT = 1.0f;
constexpr int GAIT_RUN = 2;
constexpr int MOVE_FAILED_ABOVE = 2;
constexpr int32_t REACTION_MIN_MS = 500;
constexpr int32_t REACTION_MAX_MS = 800;
constexpr int32_t KNEEL_DELAY_MIN_MS = 1000;
constexpr int32_t KNEEL_DELAY_MAX_MS = 1500;
constexpr int32_t ID_DELAY_MIN_MS = 2000;
constexpr int32_t ID_DELAY_MAX_MS = 3000;
constexpr int TAG_ANGRY = 1000;
constexpr int TAG_PAIRED = 1020;
constexpr int ANGRY_STOP_FRAMES = 10;
constexpr int ANGRY_EXIT_FRAMES = 5;
constexpr int PAIRED_STOP_FRAMES = 5;  // 1/6 s at 30 frames a second
constexpr float POSE_BLEND = 0.3f;
constexpr float REFUSED_HIT_POINTS = 100.0f;
constexpr float JOIN_FIGHT_CHANCE = 0.5f;
constexpr float JOIN_FIGHT_RADIUS = 30.0f;

// One set of chances for all civilians, so how one of them answers an order shifts the odds for
// the next one.
civilian_refusal_chances g_chances;

// Accepts null. The helpers below that use n->ai_info directly do not, so a caller has to check
// through here first.
npc_ai_info* info_of(const npc* n) { return n ? n->ai_info : nullptr; }
// True only on a fresh start. When enter runs again for the same action, previous is the action
// itself, and timers and stages must be kept.
bool first_call(const ai_action* self, const ai_action* previous) { return previous != self; }
bool is_civilian(const npc* n) { return n && n->team == TEAM_CIVILIAN; }
// Returns a reference, so an assignment through it changes the civilian's stored state.
int32_t& oppression_of(npc* n) { return oppression_state(n); }

void lock_plan(npc* n) {
  if (n->ai_info->planner.plan) ai_planner_set_lock(&n->ai_info->planner, true);
}
void stop_tag(npc* n, int tag, int frames) {
  if (anim_controller* c = human_anim_controller(n)) anim_stop_action(tag, c, frames);
}
// Switches the aim to looking under the present look state, names the object, and only then
// changes the state to watching an object.
void look_at(npc* n, human* t) {
  ai_awareness* a = &n->ai_info->awareness;
  ai_set_aim_mode(a, a->look.look_state, AI_AIM_LOOK);
  ai_look_at_object(a, t, false, -1.0f, true);
  ai_set_look_state(a, AI_LOOK_OBJECT, -1, -1);
}
void clear_look(npc* n) {
  ai_awareness* a = &n->ai_info->awareness;
  ai_set_aim_mode(a, a->look.look_state, AI_AIM_LOOK);
  ai_set_look_state(a, AI_LOOK_NOTHING, -1, -1);
}
// Sets the cowering flags together with the looping pose; npc_release_cowering is the counterpart
// called when the action is left.
void hold_pose(npc* n, const char* state) {
  n->cowering = true;
  n->cower_release = false;
  n->cower_reference = OBJECT_HANDLE_NONE;
  human_anim_set_base_state(n, state, POSE_BLEND);
}
// The caller passes the chance that belongs to the order, knee or id, and it drops by one step
// here. The caller must not adjust it a second time.
void refuse(npc* n, int32_t& chance) {
  oppression_of(n) = OPPRESS_REFUSED;
  ai_say(n, "voc_panic");
  n->hit_points = REFUSED_HIT_POINTS;
  chance = refusal_chance_after(chance, true);
}
// The ordered state goes back to none unless the civilian refused.
void drop_order(npc* n) {
  int32_t& state = oppression_of(n);
  if (state != OPPRESS_REFUSED) state = OPPRESS_NONE;
}

// Null also when the current target is the player, which makes the updates of standing up and
// cowering fail.
npc* target_npc(npc* n) {
  npc_ai_info* info = info_of(n);
  npc* t = info ? ai_npc_of(ai_awareness_current_target(&info->awareness)) : nullptr;
  return t && !t->is_player ? t : nullptr;
}

// Turns the civilian toward the target; true once it faces it.
bool turn_toward(npc* n, const human* t) {
  ai_stop_moving(n->ai_info);
  const vector3 dir = vector3_normalized_xz_safe(t->position - n->position);
  n->move_direction = dir;
  return npc_faces(n, dir);
}

// The soldier's current goal wants the threat answered or the civilian dealt with, off a turret.
bool threatening_soldier(const npc* soldier) {
  const ai_goal* g = ai_npc_current_goal(soldier);
  if (!g || human_get_operated_turret(soldier)) return false;
  return ai_world_state_has(g->desired, WS_CIVILIAN_THREATENED) ||
         ai_world_state_has(g->desired, WS_CIVILIAN_OPPRESSED);
}

}  // namespace

civilian_refusal_chances& civilian_refusal_chances_get() { return g_chances; }
// Puts both chances back to the defaults of the struct.
void civilian_refusal_chances_reset() { g_chances = civilian_refusal_chances{}; }

// Each refusal makes the next one less likely and each obedience more likely, kept within 0 to
// 100. From 20, a refusal gives 10 and an obedience 30; from 95, an obedience gives 105, which is
// cut to 100.
int32_t refusal_chance_after(int32_t chance, bool refused) {
  const int32_t next = refused ? chance - CHANCE_STEP : chance + CHANCE_STEP;
  if (next < 1) return 0;
  if (next > 99) return 100;
  return next;
}

// ---- the flee point search ----

float restricted_area_rating(const vector3& point, const void*) {
  return restricted_area_find_containing(point, true) ? 1.0f : 0.0f;
}

// Falls linearly with the distance to the nearest threat and is 0 from THREAT_REACH on. With
// threats 12 m and 5 m away the result is THREAT_REACH - 5, or 0 if that is negative. Without
// threats any point is acceptable.
float threat_rating(const vector3& point, const void* context) {
  const threat_positions* threats = static_cast<const threat_positions*>(context);
  if (!threats || threats->count <= 0) return 0.0f;
  // Negative means that no distance has been measured yet.
  float nearest = -1.0f;
  for (int i = 0; i < threats->count && i < THREAT_POSITIONS_MAX; ++i) {
    const float d = vector3_distance(point, threats->points[i]);
    if (nearest < 0.0f || d < nearest) nearest = d;
  }
  return std::max(0.0f, THREAT_REACH - nearest);
}

// Takes the living in list order until the array is full. Dead humans and handles that no longer
// resolve use up no slot, and without AI info the result is an empty set.
void collect_unfriendly_positions(npc* civilian, threat_positions* out) {
  out->count = 0;
  const npc_ai_info* info = info_of(civilian);
  if (!info) return;
  const ai_awareness* a = &info->awareness;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_UNFRIENDLY); e && out->count < THREAT_POSITIONS_MAX;
       e = ai_awareness_next_entry(a, e)) {
    human* h = human_from_handle(e->handle);
    if (h && !h->is_dead()) out->points[out->count++] = h->position;
  }
}

// Explores cell by cell from the start and takes the first popped cell whose centre rates 0 or
// less. Returns false and leaves out untouched when the reachable cells hold none.
bool nav_search_acceptable_point(nav_cell* start, flee_rating rating, const void* context, vector3* out) {
  if (!start || !rating || !out) return false;
  // Begin and end bracket the shared search scratch. Leave the loops by break, not by return, so
  // that nav_search_end runs on each path.
  nav_search_begin();
  bool found = false;
  const vector3 origin = nav_cell_center(start);
  if (nav_search_push(start, origin, 0.0f, rating(origin, context), -1)) {
    while (nav_cell* c = nav_search_pop()) {
      // A copy, so cost and entry point stay as they were at the pop while neighbours are pushed
      // below.
      const nav_search_node node = *nav_search_node_of(c);
      // The start cell is never the answer, even if its centre rates 0: a civilian just inside an
      // area can stand in a cell whose centre lies outside it.
      if (c != start && node.heuristic <= 0.0f) {
        *out = node.entry_point;
        found = true;
        break;
      }
      for (int i = 0; i < 3; ++i) {
        if (i == node.entry_edge) continue;
        nav_cell* next = c->neighbours[i];
        if (!next || (next->flags & NAV_CELL_BLOCKED)) continue;
        const vector3 centre = nav_cell_center(next);
        const float cost = node.cost + vector3_distance(node.entry_point, centre);
        // Finds the neighbour's edge that leads back here, so that its own expansion can skip the
        // cell it was reached from.
        int back_edge = -1;
        for (int e = 0; e < 3; ++e)
          if (next->neighbours[e] == c) back_edge = e;
        if (nav_search_node* seen = nav_search_node_of(next)) {
          // Closed cells are final, and an open one changes only for a shorter way. Its rating
          // stays, as that depends on the cell's centre alone; the lower cost can only move it up
          // the heap.
          if (!seen->open || cost >= seen->cost) continue;
          seen->cost = cost;
          seen->entry_edge = static_cast<int8_t>(back_edge);
          nav_search_sift_up(seen->heap_index);
          continue;
        }
        // Leaves just the neighbour loop; cells already queued are still popped and may yet give a
        // point.
        if (!nav_search_push(next, centre, cost, rating(centre, context), back_edge)) break;
      }
    }
  }
  nav_search_end();
  return found;
}

// Starts from the nearest unblocked cell of the foot mesh, so it also works for a civilian
// standing slightly off the mesh. False when there is no such cell.
bool find_acceptable_point_near(npc* civilian, flee_rating rating, const void* context, vector3* out) {
  if (!civilian) return false;
  nav_cell* cell = nav_find_nearest_cell(civilian->position, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, nullptr);
  return cell && nav_search_acceptable_point(cell, rating, context, out);
}

// Returns 1 with a usable flee point stored and 0 when none was found; the enter methods pass this
// on as their status. A failed search leaves the old point in place.
int flee_point_update(npc* civilian, bool force, flee_rating rating, const void* context) {
  vector3& point = ai_threat_state_of(civilian).flee_point;
  // The stored point is kept while it still rates acceptable and is at least 1 m away. A nearer
  // one is replaced, since a civilian already standing on it would have nowhere to run. The rating
  // is repeated because threats move.
  if (!force && vector3_distance_squared(point, civilian->position) >= FLEE_POINT_KEEP_SQUARED &&
      rating(point, context) <= 0.0f)
    return 1;
  vector3 found;
  if (!find_acceptable_point_near(civilian, rating, context, &found)) return 0;
  point = found;
  return 1;
}

// Needs a flee point set by flee_point_update. It ends as soon as the civilian's own position is
// acceptable, which may be well before the point is reached.
int flee_move(npc* civilian, flee_rating rating, const void* context) {
  if (rating(civilian->position, context) <= 0.0f) return AI_STATUS_DONE;
  npc_ai_info* info = civilian->ai_info;
  const vector3& point = ai_threat_state_of(civilian).flee_point;
  // A path already leading to within half a metre of the point is kept, and only the run gait is
  // renewed while path points remain. Otherwise a new move is requested, so a changed flee point
  // takes effect on the next update.
  if (ai_move_destination_near(info, point, PATH_END_NEAR_SQUARED, PATH_END_HEIGHT)) {
    if (civilian->path.first < civilian->path.count) civilian->move_mode = GAIT_RUN;
  } else if (ai_move_to(info, point, GAIT_RUN, -1, 1, nullptr) > MOVE_FAILED_ABOVE) {
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

// Walks the unfriendly NPCs without keeping state: null starts at the head, and any other value
// resumes behind that NPC. The list is searched again from the head on each call, and if after has
// left the list the walk ends with null.
npc* npc_iter_next(npc* civilian, npc* after) {
  const npc_ai_info* info = info_of(civilian);
  if (!info) return nullptr;
  const ai_awareness* a = &info->awareness;
  bool passed = after == nullptr;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_UNFRIENDLY); e; e = ai_awareness_next_entry(a, e)) {
    npc* n = npc_from_handle(e->handle);
    if (!n || n->is_player) continue;
    if (passed) return n;
    if (n == after) passed = true;
  }
  return nullptr;
}

// ---- leaving a restricted area ----

int flee_restricted_region_action::base_cost(npc* n, const ai_goal_context&) {
  return n && restricted_area_find_containing(n->position, true) ? COST_LEAVE_AREA : -1;
}

int flee_restricted_region_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  // The first enter forces a new search, because the stored point may stem from an earlier flight,
  // perhaps from soldiers.
  const bool first = first_call(this, previous);
  if (first && n->voice.persona) ai_say(n, "amb_pat_civ_req_move_res_civ_sub");
  return flee_point_update(n, first, restricted_area_rating, nullptr);
}

int flee_restricted_region_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  return flee_move(n, restricted_area_rating, nullptr);
}

// ---- running from the soldiers ----

int flee_threatening_npc_action::base_cost(npc* n, const ai_goal_context&) {
  if (!info_of(n)) return -1;
  threat_positions threats;
  collect_unfriendly_positions(n, &threats);
  // Applies only within THREAT_REACH of the nearest living unfriendly human, the same rating that
  // later ends the run.
  return threat_rating(n->position, &threats) > 0.0f ? COST_FLEE : -1;
}

int flee_threatening_npc_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  ai_confront_state& s = ai_confront_state_of(n);
  if (first_call(this, previous)) {
    timestamp_set_random(s.line_wait, REACTION_MIN_MS, REACTION_MAX_MS);
    s.warned = 0;
  }
  bool force = false;
  // The start is held back by a random 500 to 800 ms. Until then warned stays 0 and enter reports
  // that it is still running; afterwards the line is spoken once and the first flee point is
  // forced.
  if (s.warned == 0) {
    if (!timestamp_elapsed(s.line_wait)) return AI_STATUS_RUNNING;
    if (const ai_awareness_entry* e = ai_awareness_head(&info->awareness, AI_AW_UNFRIENDLY))
      ai_awareness_set_target(&info->awareness, e->handle, AI_AW_UNFRIENDLY, AI_LOOK_OBJECT, AI_AIM_WEAPON, -1);
    const bool flees_army = civilian_disposition(n) == DISPOSITION_FLEES;
    ai_say(n, flees_army ? "amb_enemy_spot_and_turn_viz" : "amb_pat_civ_req_move_res_civ_sub");
    s.warned = 1;
    force = true;
  }
  // Collected anew in enter, update and the cost, so the positions are current and the array need
  // not outlive the call.
  threat_positions threats;
  collect_unfriendly_positions(n, &threats);
  return flee_point_update(n, force, threat_rating, &threats);
}

int flee_threatening_npc_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  threat_positions threats;
  collect_unfriendly_positions(n, &threats);
  return flee_move(n, threat_rating, &threats);
}

// ---- standing up to the soldier or cowering ----

int threatened_answer_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                        const ai_plan_node*) {
  // The disposition given to the constructor decides which of the two answers a civilian can plan.
  // From the kneel order upwards in the oppression states neither is available.
  if (!info_of(n) || civilian_disposition(n) != disposition_ || oppression_of(n) >= OPPRESS_ORDERED_KNEEL) return -1;
  for (npc* soldier = npc_iter_next(n, nullptr); soldier; soldier = npc_iter_next(n, soldier)) {
    if (!threatening_soldier(soldier)) continue;
    // Stored in the plan step, not in the civilian, because this plan may never be adopted;
    // on_plan_adopted turns it into the target.
    step.objects[0] = soldier->handle;
    return cost_;
  }
  return -1;
}

void threatened_answer_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (info_of(n))
    ai_awareness_set_target(&n->ai_info->awareness, step.objects[0], AI_AW_UNFRIENDLY, AI_LOOK_OBJECT, -1, -1);
}

int threatened_answer_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (first_call(this, previous)) {
    ai_confront_state& s = ai_confront_state_of(n);
    timestamp_set_random(s.line_wait, REACTION_MIN_MS, REACTION_MAX_MS);
    s.warned = 0;
  }
  // Finishes at once. The reaction delay set above is waited out in update.
  return AI_STATUS_DONE;
}

confront_threatening_npc_action::confront_threatening_npc_action()
    : threatened_answer_action("confront_threatening_npc_action", DISPOSITION_STANDS_UP, COST_CONFRONT) {}

// Runs through the stages in warned: 0 waits and turns, 1 starts gesture and line, 2 waits for
// both to end, 3 just stands. It never reports done, so the action lasts until the target is lost
// or the plan changes.
int confront_threatening_npc_action::update(npc* n) {
  npc* t = target_npc(n);
  // A target also proves that n and its ai_info exist, so no further check is needed here.
  if (!t) return AI_STATUS_FAILED;
  ai_confront_state& s = ai_confront_state_of(n);
  switch (s.warned) {
    case 0:
      if (timestamp_elapsed(s.line_wait) && turn_toward(n, t)) s.warned = 1;
      break;
    case 1:
      look_at(n, t);
      human_anim_play_action(n, random_int_range(0, 99) <= 50 ? "react angry b" : "react angry c", TAG_ANGRY);
      n->move_direction = vector3_normalized_xz_safe(t->position - n->position);
      ai_say(n, "amb_pat_civ_req_move_res_civ_def");
      s.warned = 2;
      break;
    case 2:
      // The gesture lasts as long as the speech: it is stopped once the line is over, and only
      // when it has faded out does the aim become automatic again.
      if (!human_is_speaking(n)) stop_tag(n, TAG_ANGRY, ANGRY_STOP_FRAMES);
      if (human_anim_action_running(n, TAG_ANGRY)) break;
      ai_set_look_state(&n->ai_info->awareness, n->ai_info->awareness.look.look_state, AI_AIM_AUTOMATIC, -1);
      s.warned = 3;
      break;
    default: break;
  }
  return AI_STATUS_RUNNING;
}

int confront_threatening_npc_action::exit(npc* n, const ai_action* next) {
  // When the same action follows itself nothing is torn down, which matches enter keeping its
  // stage in that case.
  if (!info_of(n) || next == this) return AI_STATUS_DONE;
  stop_tag(n, TAG_ANGRY, ANGRY_EXIT_FRAMES);
  const ai_awareness_entry* e = ai_awareness_head(&n->ai_info->awareness, AI_AW_UNFRIENDLY);
  npc* soldier = e ? npc_from_handle(e->handle) : nullptr;
  // A civilian who joined against the soldier may bring the civilians around it along.
  if (soldier && korrid_join_try(n, soldier, JOIN_FIGHT_CHANCE))
    korrid_conversion_on_killing(soldier, n->position, JOIN_FIGHT_RADIUS, JOIN_FIGHT_CHANCE);
  return AI_STATUS_DONE;
}

cower_from_threatening_npc_action::cower_from_threatening_npc_action()
    : threatened_answer_action("cower_from_threatening_npc_action", DISPOSITION_COWERS, COST_COWER) {}

// Has the same delay and turn as standing up, then takes the pose once and holds it. Like there,
// no stage reports done.
int cower_from_threatening_npc_action::update(npc* n) {
  npc* t = target_npc(n);
  if (!t) return AI_STATUS_FAILED;
  ai_confront_state& s = ai_confront_state_of(n);
  if (!timestamp_elapsed(s.line_wait)) return AI_STATUS_RUNNING;
  if (s.warned == 0) {
    if (turn_toward(n, t)) s.warned = 1;
  } else if (s.warned == 1) {
    look_at(n, t);
    ai_stop_moving(n->ai_info);
    hold_pose(n, "ambient cower stand");
    s.warned = 2;
    ai_say(n, "amb_enemy_cower_viz");
  }
  return AI_STATUS_RUNNING;
}

int cower_from_threatening_npc_action::exit(npc* n, const ai_action* next) {
  if (!n || next == this) return AI_STATUS_DONE;
  // If kneeling comes next the cowering pose is left on, so the civilian does not straighten up in
  // between. If the kneeling action is not registered the pose is released.
  const int k = ai_action_row_find("get_on_knees_action");
  if (k >= 0 && next == ai_actions().actions[k]) return AI_STATUS_DONE;
  npc_release_cowering(n, next);
  return AI_STATUS_DONE;
}

// ---- kneeling when ordered ----

int get_on_knees_action::base_cost(npc* n, const ai_goal_context&) {
  return is_civilian(n) && oppression_of(n) == OPPRESS_ORDERED_KNEEL ? COST_ORDERED : -1;
}

int get_on_knees_action::enter(npc* n, const ai_action* previous) {
  if (!is_civilian(n) || !info_of(n)) return AI_STATUS_FAILED;
  if (first_call(this, previous)) {
    ai_threat_state_of(n).oppress_stage = 0;
    // This stamp serves twice in update: first as the delay before the civilian answers, then as
    // the start for measuring how long it kneels. Do not set it again in between.
    timestamp_set_random(ai_confront_state_of(n).line_wait, KNEEL_DELAY_MIN_MS, KNEEL_DELAY_MAX_MS);
    ai_stop_moving(n->ai_info);
    n->posture = 0;
    lock_plan(n);
  }
  return AI_STATUS_DONE;
}

int get_on_knees_action::update(npc* n) {
  if (!is_civilian(n) || !info_of(n)) return AI_STATUS_FAILED;
  // The order was withdrawn or changed from outside, so there is nothing left to obey.
  if (oppression_of(n) != OPPRESS_ORDERED_KNEEL) return AI_STATUS_DONE;
  ai_threat_state& st = ai_threat_state_of(n);
  const timestamp& wait = ai_confront_state_of(n).line_wait;
  if (st.oppress_stage == 0) {
    if (!timestamp_elapsed(wait)) return AI_STATUS_RUNNING;
    // A reference into the shared chances, so both outcomes below write back to it.
    int32_t& chance = g_chances.knee;
    if (random_percent(chance)) {
      refuse(n, chance);
      return AI_STATUS_DONE;
    }
    clear_look(n);
    human_set_crouch_request(n, true);
    human_anim_set_base_state(n, "ambient cower crouch", POSE_BLEND);
    human_anim_play_action(n, "ambient cower turn", HUMAN_GROUP_HELD_ACTION);
    chance = refusal_chance_after(chance, false);
    // Marks the decision as made; without it the refusal would be rolled again on each update.
    st.oppress_stage = 1;
    return AI_STATUS_RUNNING;
  }
  return timestamp_time_since(wait) > KNEEL_HOLD_MS ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

int get_on_knees_action::exit(npc* n, const ai_action* next) {
  if (!n || next == this) return AI_STATUS_DONE;
  // Clears the order, so that base_cost does not offer kneeling again at once. A refusal is kept.
  drop_order(n);
  // Releases only the crouch that update set; after a refusal that pose was never taken.
  if (human_anim_base_state_is(n, "ambient cower crouch")) npc_release_cowering(n, next);
  return AI_STATUS_DONE;
}

// ---- showing the ID ----

int civilian_show_id_action::base_cost(npc* n, const ai_goal_context&) {
  return is_civilian(n) && oppression_of(n) == OPPRESS_ORDERED_ID ? COST_ORDERED : -1;
}

int civilian_show_id_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (first_call(this, previous)) {
    ai_stop_moving(n->ai_info);
    n->posture = 0;
    timestamp_set_random(ai_confront_state_of(n).line_wait, ID_DELAY_MIN_MS, ID_DELAY_MAX_MS);
  }
  return AI_STATUS_DONE;
}

// Decides once, 2 to 3 s after the order, whether to refuse. Otherwise it goes on while the order
// stands and then until the paired animation has ended. Agreeing does not clear the order here;
// that has to come from outside.
int civilian_show_id_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  timestamp& wait = ai_confront_state_of(n).line_wait;
  const bool paired = human_anim_action_running(n, TAG_PAIRED);
  // Once the paired animation has started the decision is off.
  if (paired) wait = timestamp{};
  if (timestamp_valid(wait) && timestamp_elapsed(wait)) {
    // An unset stamp means that the decision has been made, so later updates skip this block.
    wait = timestamp{};
    int32_t& chance = g_chances.id;
    if (random_int_range(0, 99) <= chance) {
      refuse(n, chance);
      return AI_STATUS_DONE;
    }
    chance = refusal_chance_after(chance, false);
  }
  // Waiting on the order first covers the time between agreeing and the start of the paired
  // animation, when paired is still false.
  if (oppression_of(n) == OPPRESS_ORDERED_ID) return AI_STATUS_RUNNING;
  return paired ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

int civilian_show_id_action::exit(npc* n, const ai_action* next) {
  if (!n || next == this) return AI_STATUS_DONE;
  drop_order(n);
  // Needed when the action is broken off midway; the animation and whatever is in the off hand
  // would otherwise outlast it.
  stop_tag(n, TAG_PAIRED, PAIRED_STOP_FRAMES);
  drop_offhand_items(n);
  return AI_STATUS_DONE;
}
