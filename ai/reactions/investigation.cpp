/*
 * Gives NPCs their reactions to disturbances, dead bodies and mines. Goal hooks decide whether a
 * goal applies, choose its destination and target, and copy what the actions need into the NPC's
 * reaction state; the actions then look, walk, examine or follow step by step through enter,
 * update and exit. The disturbance is not stored between steps: it is looked up again in the
 * awareness list, so marking its entry handled is what ends the work on it. Claims on bodies sit
 * in one table shared by all NPCs and last only while they are renewed.
 */
#include "ai/reactions/investigation.h"

#include <cmath>

#include "ai/behaviour_hooks.h"
#include "ai/campaign/alert_level.h"
#include "ai/follow_groups.h"
#include "ai/goals/duty_services.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_route_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/alert_shouts.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/ai_questions.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/population/navpoint_regions.h"
#include "ai/records/duty_state.h"
#include "ai/squads/follow_groups.h"
#include "ai/vehicle_use_rules.h"
#include "app/gameflow.h"
#include "base/random.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_queries.h"
#include "characters/human_services.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "physics/queries.h"
#include "services/multiplayer_services.h"
#include "weapons/projectile.h"
#include "world/level_objects/navpoint.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int32_t LOOK_BUSY_MIN_MS = 1000, LOOK_BUSY_MAX_MS = 1500;
constexpr int32_t LOOK_MIN_MS = 1500, LOOK_MAX_MS = 2500;
constexpr int32_t FIND_MIN_MS = 800, FIND_MAX_MS = 1000;
// Step costs for the planner. An action whose aim is already met reports 0 instead, and one with
// nothing to work on reports -1.
constexpr int32_t LOOK_COST = 100;
constexpr int32_t FIND_COST = 1000;
constexpr int32_t CORPSE_COST = 200;
constexpr int32_t MINE_COST = 200;
constexpr float ARRIVED_SQ = 1.0f;
constexpr float HEADING_SQ = 0.0625f;  // 0.25 m
constexpr float HEADING_HEIGHT = 1.0f;
// Squared distances, like the other _SQ values. From 15 m outward (225) the examiner approaches
// with movement mode 2, between 10 m and 15 m with mode 1, and inside 10 m (100) he stops and
// examines.
constexpr float EXAMINE_RANGE_SQ = 100.0f;
constexpr float EXAMINE_WALK_SQ = 225.0f;
constexpr float CORPSE_AT_SQ = 4.0f;
constexpr float CORPSE_AT_HEIGHT = 1.0f;
constexpr float CORPSE_SLOW_SQ = 400.0f;
constexpr float CANDIDATE_TOO_HIGH = 25.0f;
constexpr float NAVPOINT_LEVEL = 1.5f;
constexpr float STEP_FAR = 2.0f, STEP_NEAR = 1.0f;
constexpr float EXAMINE_FADE_FRAMES = 5.0f;  // 1/6 s
constexpr uint32_t EXAMINE_FLAGS = 0x10;
constexpr const char* EXAMINE_ANIM = "look around";
constexpr int ROW_INVESTIGATE = 70;
constexpr int HUMAN_SEATED_STATE = 9;
constexpr uint16_t PROJECTILE_ALERT_FORGOTTEN = PROJECTILE_F_ALERT_FORGOTTEN;

// One NPC's hold on one body. Nothing clears an entry when the work ends; it simply stops counting
// once its timer runs out, and its slot can then be taken for another body.
struct corpse_claim_entry {
  object_handle examiner = OBJECT_HANDLE_NONE;
  object_handle corpse = OBJECT_HANDLE_NONE;
  timestamp timer;
};
corpse_claim_entry g_claims[CORPSE_CLAIMS];
// Started counts each investigation goal taken up, finished only those whose examination ran to
// its end, so abandoned ones leave the two apart.
int32_t g_started = 0, g_finished = 0;

npc_ai_info* info_of(npc* n) { return n ? n->ai_info : nullptr; }
// This and state_of dereference ai_info without a test, so the hooks and actions check info_of
// first.
ai_awareness* awareness_of(npc* n) { return &n->ai_info->awareness; }
ai_reaction_state& state_of(npc* n) { return n->ai_info->reactions; }
bool rides(const npc* n) { return n->vehicle_handle != OBJECT_HANDLE_NONE; }
// An action can be entered again with itself as the previous one. Timers, look targets and
// animations are set up only on a fresh start, or each re-entry would begin the wait anew.
bool new_step(const ai_action* self, const ai_action* previous) { return previous != self; }
bool list_empty(npc* n, int kind) { return ai_awareness_head(awareness_of(n), kind) == nullptr; }
float horizontal_sq(const vector3& a, const vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}
bool claim_live(const corpse_claim_entry& e) { return timestamp_valid(e.timer) && !timestamp_elapsed(e.timer); }

void lock_plan(npc* n) {
  if (n->ai_info->planner.plan) ai_planner_set_lock(&n->ai_info->planner, true);
}
// A rider gets the refresh unconditionally; on foot it is given only while the human's action
// timer is running.
void alert_guard(npc* n) {
  if (rides(n))
    human_refresh_alert_timer(n, -1, false);
  else if (human_action_timer_running(n))
    human_refresh_alert_timer(n, 1500, true);
}
// The flag sits on the entry itself, so the next lookup passes over it and moves on to the
// following disturbance in this NPC's list. Null is accepted.
void mark_handled(ai_awareness_entry* e) {
  if (e) e->flags |= DISTURBANCE_HANDLED;
}
// True when the current move already ends within 0.25 m horizontally and 1 m in height of the
// point. The updates ask this first so that they don't request the same move again each time.
bool heading_to(npc* n, const vector3& p) {
  return ai_move_destination_near(n->ai_info, p, HEADING_SQ, HEADING_HEIGHT);
}
// Matches the goal by name, so the name must stay the same as the table row used at installation.
// NPCs on the accompany goal have a different goal name and don't count as investigators.
bool investigating(const npc* n) { return ai_npc_current_goal_is(n, "investigate_disturbance_goal"); }

// The awareness's current entry when it is the disturbance being worked on.
ai_awareness_entry* worked_entry(npc* n) {
  ai_awareness_entry* d = ai_disturbance_current(awareness_of(n));
  return d;
}

// ---- goals ----

bool squad_target_allows(npc*, const vector3&) {
  // missing: the squads' target keep-out radius for investigations; every point is allowed.
  return true;
}

// Asked by both the evaluation and the later precondition hook, because the NPC may have boarded a
// tank, sat down or learned of an enemy in between. A vehicle handle that no longer resolves
// doesn't rule him out.
bool may_investigate(npc* n) {
  if (!info_of(n) || n->team == TEAM_CIVILIAN || n->team == TEAM_VURUREDO) return false;
  if (human_get_operated_turret(n) || n->movement_state == HUMAN_SEATED_STATE) return false;
  object* v = object_from_handle(n->vehicle_handle);
  if (v && v->type == OBJECT_TYPE_VEHICLE && ai_vehicle_is_tank(v)) return false;
  return list_empty(n, AI_AW_ENEMY_EXISTS);
}

int investigate_evaluate(npc* n, const ai_world_state&) {
  if (!may_investigate(n)) return -1;
  const ai_awareness_entry* d = ai_disturbance_current(awareness_of(n));
  if (!d || !squad_target_allows(n, d->position)) return -1;
  return INVESTIGATE_PRIORITY;
}

// The destination is a point an NPC can walk to, not the source of the disturbance itself. The
// context is written only after every test has passed, so a refusal leaves it untouched. The
// target is null when the disturbance has no source object.
bool investigate_before(ai_goal_context& c, npc* n) {
  if (!may_investigate(n)) return false;
  ai_awareness_entry* d = ai_disturbance_current(awareness_of(n));
  vector3 point;
  if (!d || !investigation_point_choose(d->position, &point)) return false;
  c.destination = point;
  c.awareness_kind = d->kind;
  c.awareness_key = d->object_type;
  c.target = object_from_handle(d->handle);
  c.flags |= 0x1 | 0x2;
  return true;
}

// Copies the destination into the reaction state, which is where the actions read it and where a
// companion's goal picks it up.
void investigate_found(npc* n, const ai_goal_context& c) {
  if (!info_of(n)) return;
  state_of(n).investigation_point = c.destination;
  ++g_started;
  ai_apply_goal_target(n, c);
}

// Accompanying needs the NPC's own current disturbance, and one caused by a human; an NPC whose
// handle is already found among the follow groups is refused. The out parameter is written only on
// success.
bool may_accompany(npc* n, ai_awareness_entry** out) {
  if (!info_of(n) || n->team == TEAM_CIVILIAN || n->team == TEAM_VURUREDO) return false;
  if (!list_empty(n, AI_AW_ENEMY_EXISTS)) return false;
  ai_awareness_entry* d = ai_disturbance_current(awareness_of(n));
  if (!d || !human_from_handle(d->handle) || follow_group_find(n->handle) != -1) return false;
  if (!squad_target_allows(n, d->position)) return false;
  *out = d;
  return true;
}

// The cheap tests come first, since the partner search may walk through every human in the world.
int accompany_evaluate(npc* n, const ai_world_state&) {
  ai_awareness_entry* d = nullptr;
  return may_accompany(n, &d) && investigation_partner(n) ? ACCOMPANY_INVESTIGATION_PRIORITY : -1;
}

bool accompany_before(ai_goal_context& c, npc* n) {
  ai_awareness_entry* d = nullptr;
  if (!may_accompany(n, &d)) return false;
  // The partner is searched for again instead of being kept from the evaluation. Its ai_info can
  // be read directly below because the search returns only NPCs that have one.
  npc* partner = investigation_partner(n);
  if (!partner) return false;
  c.second_object = partner;
  c.destination = partner->ai_info->reactions.investigation_point;
  c.awareness_kind = d->kind;
  c.awareness_key = d->object_type;
  c.target = object_from_handle(d->handle);
  c.flags |= 0x2;
  return true;
}

// Keeps the investigator as a handle, so that the action can notice when he has gone by the time
// it starts.
void accompany_found(npc* n, const ai_goal_context& c) {
  if (!info_of(n)) return;
  state_of(n).investigator = c.second_object ? c.second_object->handle : OBJECT_HANDLE_NONE;
  state_of(n).investigation_point = c.destination;
  ai_apply_goal_target(n, c);
}

int mine_evaluate(npc* n, const ai_world_state&) {
  // The team is range-checked before it is used to ask for an attitude.
  if (!info_of(n) || n->team < 0 || n->team >= TEAM_COUNT) return -1;
  if (game_is_multiplayer() && !multiplayer_services_get().multi_mode_is_team_mode()) return -1;
  if (team_get_attitude(n->team, TEAM_VIZ) <= ATTITUDE_NONE || ai_npc_alerted(awareness_of(n))) return -1;
  // Zero is a valid distance and -1 means no known mine, hence the comparison with >= 0. How far
  // away the mine is plays no part here; the action costs weigh that.
  return nearest_mine_sq(n) >= 0.0f ? INVESTIGATE_MINE_PRIORITY : -1;
}

// ---- corpses ----

// The body the character means to examine; one whose object has gone is forgotten, never
// followed through its stale handle.
human* remembered_corpse(npc* n) {
  ai_duty_state* d = ai_duty_of(n);
  if (!d || d->noticed_corpse == OBJECT_HANDLE_NONE) return nullptr;
  human* c = human_from_handle(d->noticed_corpse);
  if (!c) d->noticed_corpse = OBJECT_HANDLE_NONE;
  return c;
}
void forget_corpse(npc* n) {
  if (ai_duty_state* d = ai_duty_of(n)) d->noticed_corpse = OBJECT_HANDLE_NONE;
}
// Within 2 m horizontally and less than 1 m in height, so a body on another floor isn't reached
// from below. A body 1.5 m away and 1.2 m higher passes the first test (2.25 <= 4) but fails the
// second.
bool at_body(npc* n, const human* corpse) {
  return horizontal_sq(n->position, corpse->position) <= CORPSE_AT_SQ &&
         std::fabs(n->position.y - corpse->position.y) < CORPSE_AT_HEIGHT;
}
// Killed by the player or by one on his side: a live NPC with a squad leader or following him. The
// killer is the one the death recorded (the status word's last attacker is the locomotion's blame,
// which a shot or a blow never sets).
bool killed_by_players_side(const human* corpse) {
  const object_handle killer = corpse->damage_records.killer;
  if (killer == OBJECT_HANDLE_NONE) return false;
  const player* p = local_player_get();
  if (p && killer == p->handle) return true;
  human* h = human_from_handle(killer);
  npc* k = h ? ai_npc_of(h) : nullptr;
  if (!k || k->is_dead() || !k->ai_info) return false;
  return ai_get_squad_leader_or_player(k->ai_info, true) != nullptr;
}

// ---- mines ----

bool clear_of_mines(const vector3& p, object* const* mines, int count) {
  // With no mines the loop doesn't run and the point counts as clear.
  for (int i = 0; i < count; ++i)
    if (vector3_distance_squared(p, mines[i]->position) < MINE_SAFE_SQ) return false;
  return true;
}

}  // namespace

// ---- disturbances ----

ai_awareness_entry* ai_disturbance_current(ai_awareness* a) {
  if (!a) return nullptr;
  // Takes the first usable entry in list order; distance plays no part. Entries that are too old
  // are only skipped, while one whose source object has gone is marked handled for good, so this
  // lookup can change the list. An entry that never had a source handle still qualifies.
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_MISC_SOUND); e; e = ai_awareness_next_entry(a, e)) {
    if (e->flags & DISTURBANCE_HANDLED) continue;
    if (timestamp_time_since(e->time) > DISTURBANCE_MAX_AGE_MS) continue;
    // A source that has gone is never answered through its stale handle.
    if (e->handle != OBJECT_HANDLE_NONE && !object_from_handle(e->handle)) {
      mark_handled(e);
      continue;
    }
    return e;
  }
  return nullptr;
}

// Only disturbances caused by a human qualify, and only until the look action has set its flag on
// the entry.
bool ai_npc_disturbance_to_look_at(npc_ai_info* info) {
  const ai_awareness_entry* d = info ? ai_disturbance_current(&info->awareness) : nullptr;
  return d && !(d->flags & DISTURBANCE_LOOKED_AT) && human_from_handle(d->handle) != nullptr;
}

// Answers 0 for no point, 1 for the candidate and 2 for the navpoint. With both at hand, the
// navpoint wins if the candidate is more than 25 m up or the navpoint is within 1.5 m of the
// disturbance's height. Height 30 gives 2 whatever the navpoint's level; height 3 gives 2 with a
// difference of 1.2 but 1 with a difference of 4.
int investigation_point_pick(bool have_candidate, float candidate_height, bool have_navpoint, float navpoint_dv) {
  if (!have_candidate && !have_navpoint) return 0;
  if (!have_candidate) return 2;
  if (!have_navpoint) return 1;
  return candidate_height > CANDIDATE_TOO_HIGH || navpoint_dv <= NAVPOINT_LEVEL ? 2 : 1;
}

bool investigation_point_choose(const vector3& p, vector3* out) {
  if (!out) return false;
  float ground = 0.0f;
  // Height of the disturbance above the terrain, never negative, and 0 where the terrain gives no
  // answer. A point at 40 over ground at 12 gives 28, which later favours the navpoint.
  float h = terrain_height_at(p.x, p.z, false, &ground, nullptr) ? std::max(0.0f, p.y - ground) : 0.0f;
  vector3 candidate = p;
  bool have_candidate = false;
  nav_handle cell = NAV_HANDLE_NONE;
  vector3 inside;
  // When a cell is found, the disturbance's own position stays the candidate; the inside point
  // isn't used.
  if (nav_find_nearest_cell(p, NAV_MESH_FOOT, &cell, false, NAV_AVOID_BLOCKED, &inside)) {
    have_candidate = true;
  } else {
    vector3 border;
    nav_cell* border_cell = nullptr;
    if (nav_find_nearest_border_point(p, NAV_MESH_FOOT, &border, &border_cell) &&
        vector3_distance_squared(p, border) <= INVESTIGATION_NEAR * INVESTIGATION_NEAR) {
      have_candidate = true;
      // The height is now measured from the mesh border instead of the terrain, since that is the
      // level the NPC would stand on.
      h = std::max(0.0f, p.y - border.y);
      // The direction runs from the disturbance to the border and on past it, so a step along it
      // leads onto the mesh and not back off it. Height is left out to keep the step level.
      const vector3 away = vector3_normalized_safe(vector3{border.x - p.x, 0.0f, border.z - p.z});
      candidate = border;
      // Tries the farther step first so that the NPC ends up well inside the edge. With the
      // disturbance at x = 0 and the border at x = 3, it tries x = 5, then x = 4, and stays with
      // the border at 3 if neither lies on a cell.
      for (const float step : {STEP_FAR, STEP_NEAR}) {
        const vector3 tried = border + away * step;
        if (nav_find_nearest_cell(tried, NAV_MESH_FOOT, &cell, false, NAV_AVOID_BLOCKED, &inside)) {
          candidate = tried;
          break;
        }
      }
    }
  }
  const navpoint* np = navpoint_nearest_free(p, INVESTIGATION_NEAR);
  const float dv = np ? std::fabs(np->position.y - p.y) : 0.0f;
  // The precision factor the point choice once computed was multiplied by zero in the comparison
  // and never changed the point: it is left out.
  switch (investigation_point_pick(have_candidate, h, np != nullptr, dv)) {
    case 1: *out = candidate; return true;
    case 2: *out = np->position; return true;
    default: return false;
  }
}

npc* investigation_partner(npc* n) {
  if (!info_of(n)) return nullptr;
  // The NPC's own follow leader comes before anyone else and isn't held to the range limit.
  if (npc* leader = ai_follow_group_leader(n))
    if (leader->ai_info && investigating(leader)) return leader;
  npc* best = nullptr;
  bool best_squad = false;
  float best_d = 0.0f;
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; w.objects && i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    npc* other = o && o != n && o->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(o) : nullptr;
    if (!other || other->is_dead() || !other->ai_info || !objects_are_allied(n, other)) continue;
    const float d = vector3_distance_squared(n->position, other->position);
    // Someone who follows another NPC isn't offered as a partner, so companions attach to an
    // investigator who leads himself.
    if (d >= ACCOMPANY_RANGE_SQ || !investigating(other) || ai_follow_group_leader(other)) continue;
    // Two NPCs without a squad share the same empty handle, so that case must be ruled out before
    // the handles are compared.
    const bool squad = n->ai_info->squad != OBJECT_HANDLE_NONE && n->ai_info->squad == other->ai_info->squad;
    // Squad mates come before other allies, and distance decides only within the same group. A
    // squad mate at 400 replaces an ally at 25 (both squared and in range), and only a squad mate
    // nearer than 400 can then replace him.
    if (best && (best_squad && !squad)) continue;
    if (best && best_squad == squad && d >= best_d) continue;
    best = other;
    best_squad = squad;
    best_d = d;
  }
  return best;
}

// ---- corpse claims ----

bool corpse_may_examine(npc* n, const human* corpse) {
  if (!n || !corpse) return false;
  // Only another NPC's live claim can stand in the way, and it lapses early if the claimant is
  // dead or gone. A claimant close by keeps the body. Farther off, the asker may take over if he
  // is nearer to the body than to the claimant: 6 m from the body and 30 m from the claimant
  // compares 36 with 900 and allows it.
  for (const corpse_claim_entry& e : g_claims) {
    if (e.corpse != corpse->handle || !claim_live(e) || e.examiner == n->handle) continue;
    human* examiner = human_from_handle(e.examiner);
    if (!examiner || examiner->is_dead() || examiner->subtype != OBJECT_SUBTYPE_NPC) return true;
    const float to_examiner = vector3_distance_squared(n->position, examiner->position);
    if (to_examiner <= CORPSE_EXAMINER_NEAR_SQ) return false;
    return vector3_distance_squared(n->position, corpse->position) < to_examiner;
  }
  return true;
}

// Serves both to take and to renew a claim: the corpse actions call it on every update, so the
// claim outlives the work by at most CORPSE_CLAIM_MS. It may also overwrite another NPC's claim,
// whose own next call then succeeds only if the same test lets him take the body back.
bool corpse_claim(npc* n, const human* corpse) {
  if (!corpse_may_examine(n, corpse)) return false;
  corpse_claim_entry* slot = nullptr;
  // The body's existing slot is reused first, live or expired, so a body never holds two slots.
  // Only without one is a slot that is no longer live taken, and if every slot is live the claim
  // fails.
  for (corpse_claim_entry& e : g_claims)
    if (e.corpse == corpse->handle) slot = &e;
  for (corpse_claim_entry& e : g_claims)
    if (!slot && !claim_live(e)) slot = &e;
  if (!slot) return false;
  slot->examiner = n->handle;
  slot->corpse = corpse->handle;
  timestamp_set(slot->timer, CORPSE_CLAIM_MS);
  return true;
}

void corpse_claims_reset() {
  for (corpse_claim_entry& e : g_claims) e = corpse_claim_entry{};
}

int corpse_claims_used() {
  int used = 0;
  // Counts expired claims as well, since slots keep their corpse handle until they are reused or
  // reset.
  for (const corpse_claim_entry& e : g_claims) used += e.corpse != OBJECT_HANDLE_NONE;
  return used;
}

// ---- mines ----

int known_mines(npc* n, object** out, int capacity) {
  if (!info_of(n) || !out) return 0;
  int count = 0;
  const ai_awareness* a = awareness_of(n);
  // A mine can be known under both kinds, so each one is checked against those already listed. The
  // result follows list order, not distance, and stops at the capacity.
  for (const int kind : {AI_AW_PROJECTILE, AI_AW_HAZARD}) {
    for (ai_awareness_entry* e = ai_awareness_head(a, kind); e && count < capacity; e = ai_awareness_next_entry(a, e)) {
      if (!(e->flags & AWARENESS_MINE)) continue;
      projectile* p = projectile_from_handle(e->handle);
      if (!p || p->is_being_destroyed() || (p->pflags & PROJECTILE_ALERT_FORGOTTEN)) continue;
      bool listed = false;
      for (int i = 0; i < count; ++i) listed = listed || out[i] == p;
      if (!listed) out[count++] = p;
    }
  }
  return count;
}

float nearest_mine_sq(npc* n) {
  object* mines[MINES_MAX];
  const int count = known_mines(n, mines, MINES_MAX);
  // A negative value marks that nothing has been found, because a mine at the NPC's very position
  // gives 0.
  float best = -1.0f;
  for (int i = 0; i < count; ++i) {
    const float d = vector3_distance_squared(n->position, mines[i]->position);
    if (best < 0.0f || d < best) best = d;
  }
  return best;
}

bool mine_escape_point(npc* n, vector3* out) {
  if (!info_of(n) || !out) return false;
  object* mines[MINES_MAX];
  const int count = known_mines(n, mines, MINES_MAX);
  float start_d = 0.0f;
  navpoint* start = navpoint_find_nearest(n->position, &start_d);
  // missing: the search over navigation cells for a character off the navpoint network; without a
  // navpoint there is no escape point.
  if (!start) return false;
  // Serves as both the queue and the visited set of a breadth-first walk over the navpoint links,
  // and its size limits how far the search reaches.
  navpoint* listed[MINE_ESCAPE_NAVPOINTS];
  int listed_count = 0;
  listed[listed_count++] = start;
  bool found = clear_of_mines(start->position, mines, count);
  // The walk stops once a clear navpoint is listed, but the links of the current navpoint are
  // still added first, so several clear ones may be left to choose from.
  for (int head = 0; head < listed_count && !found; ++head) {
    navpoint* p = listed[head];
    for (int l = 0; l < p->link_count && l < NAVPOINT_LINKS_MAX && listed_count < MINE_ESCAPE_NAVPOINTS; ++l) {
      navpoint* next = p->links[l];
      bool seen = !next;
      for (int i = 0; i < listed_count && !seen; ++i) seen = listed[i] == next;
      if (seen) continue;
      listed[listed_count++] = next;
      found = found || clear_of_mines(next->position, mines, count);
    }
  }
  // Picks the clear navpoint nearest to the NPC in a straight line, not the first one found. If
  // none of those listed is clear, the result is false and the output stays unwritten.
  float best_d = -1.0f;
  for (int i = 0; i < listed_count; ++i) {
    if (!clear_of_mines(listed[i]->position, mines, count)) continue;
    const float d = vector3_distance_squared(n->position, listed[i]->position);
    if (best_d >= 0.0f && d >= best_d) continue;
    best_d = d;
    *out = listed[i]->position;
  }
  return best_d >= 0.0f;
}

// The claims hold object handles and timers of the level being left, so they mustn't carry over
// into the next.
void investigation_level_reset() {
  alert_shout_disturbance_timer_reset();
  corpse_claims_reset();
  g_started = g_finished = 0;
}

bool investigation_goals_install() {
  bool all = ai_goal_hooks_set(ai_goal_row_find("investigate_disturbance_goal"),
                               {investigate_evaluate, investigate_before, investigate_found});
  // The running result is combined after the call, so a failure on one row doesn't keep the
  // remaining hooks from being installed.
  all = ai_goal_hooks_set(ai_goal_row_find("accompany_investigation_goal"),
                          {accompany_evaluate, accompany_before, accompany_found}) &&
        all;
  return ai_goal_hooks_set(ai_goal_row_find("investigate_mine_goal"), {mine_evaluate, nullptr, nullptr}) && all;
}

int32_t investigations_started() { return g_started; }
int32_t investigations_finished() { return g_finished; }

// ---- look at disturbance ----

int look_at_disturbance_action::base_cost(npc* n, const ai_goal_context&) {
  const ai_awareness_entry* d = info_of(n) ? ai_disturbance_current(awareness_of(n)) : nullptr;
  if (!d) return -1;
  // Costs nothing once the entry has been looked at, so a new plan doesn't charge for the same
  // look twice.
  return (d->flags & DISTURBANCE_LOOKED_AT) ? 0 : LOOK_COST;
}

int look_at_disturbance_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  ai_awareness_entry* d = worked_entry(n);
  if (!d) return AI_STATUS_FAILED;
  // Done before the test for a fresh start, so a new disturbance that turns up on re-entry is also
  // flagged and shouted about, though the look timer isn't restarted for it.
  if (!(d->flags & DISTURBANCE_LOOKED_AT)) {
    d->flags |= DISTURBANCE_LOOKED_AT;
    // One shout among every character per 5 to 10 s: the poster's shared timer holds the others.
    alert_shout_disturbance_post(n, d);
  }
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  timestamp& t = state_of(n).action_timer;
  // With the human's action timer running he halts and looks for 1 to 1.5 s; otherwise the look
  // lasts 1.5 to 2.5 s and a move in progress isn't stopped.
  if (human_action_timer_running(n)) {
    ai_stop_moving(n->ai_info);
    human_refresh_alert_timer(n, 1500, true);
    timestamp_set_random(t, LOOK_BUSY_MIN_MS, LOOK_BUSY_MAX_MS);
  } else {
    timestamp_set_random(t, LOOK_MIN_MS, LOOK_MAX_MS);
  }
  ai_awareness_set_target(awareness_of(n), d->handle, d->kind, AI_LOOK_FACT, AI_AIM_LOOK, -1);
  return AI_STATUS_DONE;
}

int look_at_disturbance_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  alert_guard(n);
  // Only the timer ends the look; the disturbance isn't consulted again here.
  return timestamp_elapsed(state_of(n).action_timer) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

// ---- find disturbance ----

int find_disturbance_action::base_cost(npc* n, const ai_goal_context&) {
  const ai_awareness_entry* d = info_of(n) ? ai_disturbance_current(awareness_of(n)) : nullptr;
  if (!d) return -1;
  // Both are needed: the point must lie in the field of view and the line to it must be free.
  const bool seen =
      ai_point_in_view(awareness_of(n), d->position) && ai_clear_line_to_point(awareness_of(n), d->position, true);
  return seen ? 0 : FIND_COST;
}

int find_disturbance_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  // Only the timer and the look are set here; the walking is started by the first update.
  timestamp_set_random(state_of(n).action_timer, FIND_MIN_MS, FIND_MAX_MS);
  ai_set_look_state(awareness_of(n), AI_LOOK_FACT, AI_AIM_LOOK, -1);
  return AI_STATUS_DONE;
}

int find_disturbance_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  ai_awareness_entry* d = worked_entry(n);
  if (!d) return AI_STATUS_FAILED;
  ai_reaction_state& s = state_of(n);
  // The sight test is repeated only every 0.8 to 1 s, the first time after the delay set on entry.
  if (timestamp_elapsed(s.action_timer)) {
    if (ai_point_in_view(awareness_of(n), d->position) && ai_clear_line_to_point(awareness_of(n), d->position, true))
      return AI_STATUS_DONE;
    timestamp_set_random(s.action_timer, FIND_MIN_MS, FIND_MAX_MS);
  }
  // Arrival is measured against the disturbance itself with height ignored, while the move below
  // heads for the chosen investigation point.
  if (horizontal_sq(n->position, d->position) < ARRIVED_SQ) return AI_STATUS_DONE;
  if (heading_to(n, s.investigation_point)) return AI_STATUS_RUNNING;
  // Every move result from AI_MOVE_IN_VEHICLE upward is taken as a failure, here and in the other
  // actions, so the order of those values matters.
  if (ai_move_to(n->ai_info, s.investigation_point, 2, -1, 1, nullptr) >= AI_MOVE_IN_VEHICLE) {
    // Unreachable: handled for good, never tried again.
    mark_handled(d);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

// ---- examine disturbance ----

int examine_disturbance_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n) || !worked_entry(n)) return AI_STATUS_FAILED;
  if (new_step(this, previous)) {
    ai_set_look_state(awareness_of(n), AI_LOOK_FACT, AI_AIM_LOOK, -1);
    // Cleared only on a fresh start, so a re-entry doesn't play the animation a second time.
    state_of(n).examine_started = false;
  }
  return AI_STATUS_DONE;
}

int examine_disturbance_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  ai_awareness_entry* d = worked_entry(n);
  if (!d) return AI_STATUS_FAILED;
  // A known enemy or projectile ends the step without marking the disturbance handled, so it can
  // be taken up again later while it is recent enough.
  if (!list_empty(n, AI_AW_ENEMY_EXISTS) || !list_empty(n, AI_AW_PROJECTILE)) return AI_STATUS_DONE;
  ai_reaction_state& s = state_of(n);
  const float far = vector3_distance_squared(n->position, s.investigation_point);
  if (far >= EXAMINE_RANGE_SQ) {
    if (heading_to(n, s.investigation_point)) return AI_STATUS_RUNNING;
    // At 12 m (144) the mode is 1, at 20 m (400) it is 2.
    if (ai_move_to(n->ai_info, s.investigation_point, far < EXAMINE_WALK_SQ ? 1 : 2, -1, 1, nullptr) >=
        AI_MOVE_IN_VEHICLE) {
      mark_handled(d);
      return AI_STATUS_FAILED;
    }
    return AI_STATUS_RUNNING;
  }
  // The first update within range halts the NPC and starts the animation; later ones wait until it
  // has ended. If it couldn't be started, the next update finds it not playing and finishes at
  // once.
  if (!s.examine_started) {
    ai_stop_moving(n->ai_info);
    lock_plan(n);
    ai_set_look_state(awareness_of(n), AI_LOOK_NOTHING, AI_AIM_LOOK, -1);
    anim_controller* c = human_anim_controller(n);
    const int action = anim_action_from_name(EXAMINE_ANIM);
    if (c && action >= 0) anim_play_action(c, action, 0, EXAMINE_FLAGS, random_float_range(0.8f, 1.25f), 1.0f);
    s.examine_started = true;
    return AI_STATUS_RUNNING;
  }
  if (human_anim_action_is(n, EXAMINE_ANIM)) return AI_STATUS_RUNNING;
  mark_handled(d);
  ++g_finished;
  return AI_STATUS_FAILED;  // ends the plan: the disturbance is done with
}

int examine_disturbance_action::exit(npc* n, const ai_action* next) {
  // When the same action follows itself the animation is left playing; any other successor fades
  // it out.
  if (info_of(n) && next != this && human_anim_action_is(n, EXAMINE_ANIM)) {
    anim_controller* c = human_anim_controller(n);
    const int action = anim_action_from_name(EXAMINE_ANIM);
    if (c && action >= 0) anim_stop_action(action, c, static_cast<int>(EXAMINE_FADE_FRAMES));
  }
  return AI_STATUS_DONE;
}

// ---- accompany investigation ----

int accompany_investigation_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n) || !worked_entry(n)) return AI_STATUS_FAILED;
  // The investigator was stored as a handle when the goal was found, so he may have died or
  // vanished since.
  human* h = human_from_handle(state_of(n).investigator);
  npc* leader = h ? ai_npc_of(h) : nullptr;
  if (!leader || leader->is_dead()) return AI_STATUS_FAILED;
  // Already in his group, the NPC only keeps up; joining is for those who follow someone else or
  // nobody.
  if (ai_follow_group_leader(n) != leader) {
    if (!ai_follow_group_join(n, leader, AI_FOLLOW_MODE_STROLL)) return AI_STATUS_FAILED;
  } else if (!ai_follow_group_keep_up(n)) {
    return AI_STATUS_FAILED;
  }
  if (new_step(this, previous)) ai_set_look_state(awareness_of(n), AI_LOOK_FACT, AI_AIM_LOOK, -1);
  return AI_STATUS_DONE;
}

int accompany_investigation_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  ai_awareness_entry* d = worked_entry(n);
  if (!d) return AI_STATUS_FAILED;
  npc* leader = ai_follow_group_leader(n);
  if (!leader) return AI_STATUS_FAILED;
  if (investigating(leader)) return ai_follow_group_keep_up(n) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
  // The companion holds his own entry for the disturbance. Once the leader has stopped
  // investigating it must be marked here, or the companion could set out to investigate it
  // himself.
  mark_handled(d);
  return AI_STATUS_FAILED;
}

int accompany_investigation_action::exit(npc* n, const ai_action*) {
  // Leaves the group whatever action comes next; entering again joins it anew.
  if (info_of(n)) ai_follow_group_leave(n);
  return AI_STATUS_DONE;
}

// ---- corpses ----

int go_to_corpse_action::base_cost(npc* n, const ai_goal_context& goal) {
  // The type is tested before the target is cast to a human.
  if (!info_of(n) || !goal.target || goal.target->type != OBJECT_TYPE_HUMAN) return -1;
  return at_body(n, static_cast<human*>(goal.target)) ? 0 : CORPSE_COST;
}

int go_to_corpse_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* corpse = remembered_corpse(n);
  if (!corpse || !corpse_claim(n, corpse)) return AI_STATUS_FAILED;
  alert_guard(n);
  if (new_step(this, previous)) {
    ai_awareness_set_target(awareness_of(n), corpse->handle, AI_AW_CORPSE, AI_LOOK_SWEEP_45, AI_AIM_LOOK, -1);
    n->ai_marks.look_hold_time = 0.15f;
  }
  return AI_STATUS_DONE;
}

int go_to_corpse_action::update(npc* n) {
  // Any alert level other than 0 ends the interest in bodies, here and while examining.
  if (!info_of(n) || alert_level_get() != 0) return AI_STATUS_FAILED;
  human* corpse = remembered_corpse(n);
  // Renews the claim on each update and fails as soon as another NPC has a better right to the
  // body.
  if (!corpse || !corpse_claim(n, corpse)) return AI_STATUS_FAILED;
  human_refresh_alert_timer(n, 1500, true);
  if (at_body(n, corpse)) return AI_STATUS_DONE;
  // Within 20 m (400) he changes from movement mode 2 to mode 1.
  const bool near = vector3_distance_squared(n->position, corpse->position) <= CORPSE_SLOW_SQ;
  if (heading_to(n, corpse->position)) return AI_STATUS_RUNNING;
  if (ai_move_to(n->ai_info, corpse->position, near ? 1 : 2, -1, 1, nullptr) >= AI_MOVE_IN_VEHICLE) {
    // An unreachable body is dropped from this NPC's memory but isn't marked examined, so others
    // may still go to it.
    forget_corpse(n);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

int examine_corpse_action::base_cost(npc* n, const ai_goal_context& goal) {
  if (!info_of(n) || !goal.target || goal.target->type != OBJECT_TYPE_HUMAN) return -1;
  return corpse_may_examine(n, static_cast<human*>(goal.target)) ? CORPSE_COST : -1;
}

int examine_corpse_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* corpse = remembered_corpse(n);
  if (!corpse || !corpse_claim(n, corpse)) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  timestamp_set(state_of(n).action_timer, CORPSE_EXAMINE_MS);
  // He crouches only if the body lies less than 1 m above or below him.
  human_set_crouch_request(n, std::fabs(corpse->position.y - n->position.y) < CORPSE_AT_HEIGHT);
  human_refresh_alert_timer(n, -1, false);
  ai_awareness_set_target(awareness_of(n), corpse->handle, AI_AW_CORPSE, AI_LOOK_OBJECT, AI_AIM_LOOK, -1);
  ai_stop_moving(n->ai_info);
  return AI_STATUS_DONE;
}

int examine_corpse_action::update(npc* n) {
  if (!info_of(n) || alert_level_get() != 0) return AI_STATUS_FAILED;
  human* corpse = remembered_corpse(n);
  if (!corpse || !corpse_claim(n, corpse)) return AI_STATUS_FAILED;
  if (!timestamp_elapsed(state_of(n).action_timer)) return AI_STATUS_RUNNING;
  // The alert rises only when the recorded killer is the player or on his side; other deaths are
  // examined without consequence.
  if (killed_by_players_side(corpse)) alert_value_set_to_level(1);
  forget_corpse(n);
  // The mark is set on the body, so it is there for every NPC, while forgetting concerns only this
  // one.
  corpse->ai_marks.flags |= HUMAN_AI_CORPSE_EXAMINED;
  return AI_STATUS_DONE;
}

// ---- mines ----

int move_away_from_mine_action::base_cost(npc* n, const ai_goal_context&) {
  const float d = info_of(n) ? nearest_mine_sq(n) : -1.0f;
  if (d < 0.0f) return -1;
  // Already beyond the limit costs nothing; otherwise the plan must include the walk.
  return d > MINE_TOO_NEAR_SQ ? 0 : MINE_COST;
}

int move_away_from_mine_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  // The escape point is chosen once per fresh start and kept in the reaction state, so the NPC
  // doesn't change his goal while walking.
  return mine_escape_point(n, &state_of(n).mine_escape) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int move_away_from_mine_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  const float d = nearest_mine_sq(n);
  // Also done when no mine is known any more, for instance because it is being destroyed.
  if (d < 0.0f || d > MINE_TOO_NEAR_SQ) return AI_STATUS_DONE;
  return ai_move_to(n->ai_info, state_of(n).mine_escape, 2, -1, 1, nullptr) >= AI_MOVE_IN_VEHICLE ? AI_STATUS_FAILED
                                                                                                  : AI_STATUS_RUNNING;
}

int examine_mine_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  object* mines[1];
  // Tested on re-entry too, so the step fails once the mine has gone. With room for one, this
  // yields the first mine in list order, which need not be the nearest.
  if (known_mines(n, mines, 1) == 0) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  ai_awareness_set_target(awareness_of(n), mines[0]->handle, -1, AI_LOOK_OBJECT, AI_AIM_LOOK, -1);
  timestamp_set(state_of(n).action_timer, MINE_EXAMINE_MS);
  ai_stop_moving(n->ai_info);
  if (!list_empty(n, AI_AW_FIRST_CONTACT))
    human_play_voice_line(LINE_CHARGE_SPOTTED, n, nullptr, nullptr, 3, false, false);
  return AI_STATUS_DONE;
}

int examine_mine_action::update(npc* n) {
  // An NPC who becomes alerted meanwhile gives up the examination, and the alert level isn't
  // raised from here.
  if (!info_of(n) || ai_npc_alerted(awareness_of(n))) return AI_STATUS_FAILED;
  if (!timestamp_elapsed(state_of(n).action_timer)) return AI_STATUS_RUNNING;
  alert_value_set_to_level(1);
  return AI_STATUS_DONE;
}
