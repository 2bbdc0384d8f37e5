/*
 * Supplies eight goals with which NPCs confront, threaten, beat or taunt someone, or stop to stare
 * at something. Each goal is a set of three functions: the evaluation returns a priority or -1,
 * the before step searches again and fills the goal context or refuses, and the found step writes
 * the result to the NPC. What must outlast one plan goes into the NPC's goal memory, where the
 * next evaluation reads it back. The taunt timers are not kept per NPC, so one NPC's taunt holds
 * back others. Nothing takes effect until the install function at the end has put the functions
 * into the goal table.
 */
#include "ai/goals/confrontation_goals.h"

#include "ai/ai_confrontations.h"
#include "ai/civilian/threaten_actions.h"
#include "ai/civilian_selection.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/goal_table.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_queries.h"
#include "characters/human_services.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "physics/vehicle_contact.h"
#include "render/scene/render_world.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr uint32_t UNFRIENDLY_NOTICED = 0x10;
// The values count relative to each other and to the combat goals. Oppressing, confronting,
// watching and threatening rank in that order from 930 to 900, above the other taunts and gawking,
// while the enemy taunt's 3300 lies above killing an enemy (2500) and below dodging (3400).
constexpr int PRIORITY_OPPRESS = 930;
constexpr int PRIORITY_CONFRONT = 920;
constexpr int PRIORITY_THREATEN_WATCH = 910;
constexpr int PRIORITY_THREATEN = 900;
constexpr int PRIORITY_TAUNT_PLAYER = 720;
constexpr int PRIORITY_TAUNT_CIVILIAN = 710;
constexpr int PRIORITY_TAUNT_ENEMY = 3300;
constexpr int PRIORITY_GAWK = 150;
// The held weapon's animation groups that draw an oppression level above 1.
constexpr int32_t ANIM_GROUP_AK = 1;
constexpr int32_t ANIM_GROUP_REVOLVER = 4;
constexpr int32_t ANIM_GROUP_ENFORCER = 25;

// Null for a handle that yields no human as well as for a dead one, so callers need a single test.
human* living_human(object_handle handle) {
  human* h = human_from_handle(handle);
  return h && !h->is_dead() ? h : nullptr;
}

bool goal_is(const npc* n, const char* class_name) { return ai_npc_current_goal_is(n, class_name); }

// The goal ran before this replan: it is the current goal, or the plan has ended on it.
bool goal_was(const npc* n, const char* class_name) {
  const npc_ai_info* info = ai_npc_info(n);
  const ai_goal* g = ai_goal_of_class(class_name);
  if (!info || !g) return false;
  // The previous goal counts only while no goal is current. Once another goal has taken over, the
  // answer is false even if previous_goal still names this one.
  return info->planner.current_goal == g || (!info->planner.current_goal && info->planner.previous_goal == g);
}

bool rides(const npc* n) { return n->vehicle_handle != OBJECT_HANDLE_NONE; }
bool operates_turret(const npc* n) { return human_get_operated_turret(n) != nullptr; }
bool vururedo(const npc* n) { return n->team == TEAM_VURUREDO; }

// ---- confront civilian ----

int confront_evaluate(npc* n, const ai_world_state&) {
  if (ai_threaten_actions_disabled() || !ai_npc_is_viz_side(n)) return -1;
  if (!human_has_ranged_weapon(n) || ai_npc_flag_get(n, AI_NF_ACTIVITY_TRACKED)) return -1;
  return ai_civilian_to_confront(n) ? PRIORITY_CONFRONT : -1;
}

bool confront_before(ai_goal_context& c, npc* n) {
  human* civilian = ai_civilian_to_confront(n);
  npc_ai_info* info = ai_npc_info(n);
  if (!civilian || !info) return false;
  // Joining happens here because the context needs the confrontation's id and role. The remembered
  // id is passed in, so that an NPC already in a confrontation is matched against it.
  c.confrontation = ai_confrontation_join(info->goal_memory.confrontation, n, civilian);
  if (c.confrontation == AI_CONFRONTATION_ID_NONE) return false;  // both pools are full
  c.confrontation_kind = ai_confrontation_member_role(c.confrontation);
  c.target = civilian;
  c.look_state = -1;
  return true;
}

void confront_found(npc* n, const ai_goal_context& c) {
  ai_apply_goal_target(n, c);
  // Kept for the next confront_before, which hands it to the join again.
  if (npc_ai_info* info = ai_npc_info(n)) info->goal_memory.confrontation = c.confrontation;
}

// ---- threaten watch ----

int watch_evaluate(npc* n, const ai_world_state&) {
  if (!ai_npc_is_viz_side(n) || rides(n) || operates_turret(n) || ai_npc_flag_get(n, AI_NF_ACTIVITY_TRACKED)) return -1;
  // The finder needs somewhere to put the civilian, but the rating depends on the partner alone.
  // watch_before insists on both.
  human* civilian = nullptr;
  return threaten_watch_find_partner(n, &civilian) ? PRIORITY_THREATEN_WATCH : -1;
}

bool watch_before(ai_goal_context& c, npc* n) {
  human* civilian = nullptr;
  npc* mate = threaten_watch_find_partner(n, &civilian);
  if (!mate || !civilian) return false;
  c.target = civilian;
  c.second_object = mate;
  c.look_state = AI_LOOK_OBJECT;
  return true;
}

void watch_found(npc* n, const ai_goal_context& c) {
  if (npc_ai_info* info = ai_npc_info(n)) {
    info->goal_memory.follow = c.second_object ? c.second_object->handle : OBJECT_HANDLE_NONE;
    info->goal_memory.watched_npc = info->goal_memory.follow;
    // oppress_found writes this slot too. oppress_before reads it back only if oppressing was the
    // goal that ran before, so a civilian stored here is not taken for a beating victim.
    info->goal_memory.confronted = c.target ? c.target->handle : OBJECT_HANDLE_NONE;
  }
  ai_apply_goal_target(n, c);
}

// ---- threaten civilian ----

int threaten_evaluate(npc* n, const ai_world_state&) {
  if (ai_threaten_actions_disabled() || !ai_npc_is_viz_side(n) || rides(n)) return -1;
  if (ai_npc_flag_get(n, AI_NF_ACTIVITY_TRACKED)) return -1;
  return threaten_find_target(n) ? PRIORITY_THREATEN : -1;
}

bool threaten_before(ai_goal_context& c, npc* n) {
  human* civilian = threaten_find_target(n);
  if (!civilian) return false;
  c.target = civilian;
  c.look_state = AI_LOOK_OBJECT;
  return true;
}

void threaten_found(npc* n, const ai_goal_context& c) {
  if (c.target) ai_apply_goal_target(n, c);
}

// ---- oppress civilian ----

bool oppress_was_previous(const npc* n) { return goal_was(n, "oppress_civilian_goal"); }

// There are two ways in. A beatdown entry decides alone: 930 if its human lives, otherwise -1.
// Without an entry the goal can only carry on, which takes a nonzero stage from its last run and a
// living current target. Levels above 1 depend on this second way, because oppress_before removes
// their entry.
int oppress_evaluate(npc* n, const ai_world_state&) {
  if (ai_threaten_actions_disabled() || !n || n->team != TEAM_VIZ) return -1;
  npc_ai_info* info = ai_npc_info(n);
  if (!info) return -1;
  if (const ai_awareness_entry* fact = ai_awareness_head(&info->awareness, AI_AW_BEATDOWN_TARGET))
    return living_human(fact->handle) ? PRIORITY_OPPRESS : -1;
  if (!oppress_was_previous(n) || info->goal_memory.confrontation_stage == 0) return -1;
  object* current = ai_awareness_current_target(&info->awareness);
  return current && !current->is_dead() ? PRIORITY_OPPRESS : -1;
}

// The oppression level an oppressor's held weapon draws against a character.
int32_t oppression_level(npc* n) {
  const weapon_info* w = human_get_weapon_info(n);
  // Without weapon info the group is -1, which matches none of the groups below and gives level 1.
  const int32_t group = w ? w->anim_group : -1;
  if (group == ANIM_GROUP_AK || group == ANIM_GROUP_ENFORCER) return random_int_range(1, 3);
  if (group == ANIM_GROUP_REVOLVER) return random_int_range(1, 2);
  return 1;
}

bool oppress_before(ai_goal_context& c, npc* n) {
  npc_ai_info* info = ai_npc_info(n);
  if (!info) return false;
  ai_awareness* a = &info->awareness;
  ai_goal_memory& m = info->goal_memory;
  const bool previous = oppress_was_previous(n);
  ai_awareness_entry* fact = ai_awareness_head(a, AI_AW_BEATDOWN_TARGET);
  human* candidate = fact ? human_from_handle(fact->handle) : nullptr;
  // With no entry left, a beating past stage 1 finds its victim again through the goal memory.
  // Stage 1 is left out, as its entry is not removed when the level is set and should still name
  // the victim.
  if (!candidate && previous && m.confrontation_stage != 1) candidate = npc_from_handle(m.confronted);
  if (!candidate) return false;
  // A new beating, or one still at stage 1, needs permission; later stages run on without asking.
  // On refusal the entry is dropped, or the next evaluation would rate the goal 930 for the same
  // candidate again.
  if ((!previous || m.confrontation_stage == 1) && !confront_may_continue(n, candidate)) {
    if (fact) ai_awareness_remove_entry(a, fact);
    return false;
  }
  c.target = candidate;
  c.look_state = AI_LOOK_OBJECT;
  if (previous) {
    // The level is drawn once per beating. A replan at stage 2 stays at 2 instead of drawing anew.
    c.level = m.confrontation_stage;
    return true;
  }
  c.level = 1;
  npc* civilian = ai_npc_of(candidate);
  // Only an NPC who is not operating a turret can draw a higher level; other candidates stay at 1.
  if (civilian && !human_get_operated_turret(civilian)) {
    c.level = oppression_level(n);
    // From here the stage in the goal memory keeps the beating going, not the entry. At level 1
    // the entry stays, since both the evaluation and the candidate search still need it.
    if (c.level != 1) ai_awareness_remove_handle(a, AI_AW_BEATDOWN_TARGET, candidate->handle);
  }
  return true;
}

void oppress_found(npc* n, const ai_goal_context& c) {
  ai_apply_goal_target(n, c);
  npc_ai_info* info = ai_npc_info(n);
  if (!info) return;
  // Comes back as the stage in the next evaluation and before step.
  info->goal_memory.confrontation_stage = c.level;
  info->goal_memory.confronted = c.target ? c.target->handle : OBJECT_HANDLE_NONE;
  human* target = c.target ? human_of(c.target) : nullptr;
  // For a target with an obvious weapon the flag is left as it was.
  if (!target || !human_weapon_is_obvious(target)) ai_npc_goal_flag_set(n, AI_GOAL_F_BEATDOWN_DONE, true);
}

// ---- taunts ----

bool player_within(const npc* n, float distance_sq, bool alive) {
  const player* p = local_player_get();
  if (!p || (alive && const_cast<player*>(p)->is_dead())) return false;
  return vector3_distance_squared(n->position, p->position) <= distance_sq;
}

int taunt_civilian_evaluate(npc* n, const ai_world_state&) {
  if (!n || ai_timer_running(ai_taunt_timers_get().civilian)) return -1;
  if (ai_npc_current_step_is(n, "guard examine vehicle")) return -1;
  if (!player_within(n, 1600.0f, false) || !teams_are_allied(n->team, TEAM_VIZ) || rides(n)) return -1;
  return taunt_civilian_find_target(n) ? PRIORITY_TAUNT_CIVILIAN : -1;
}

bool taunt_civilian_before(ai_goal_context& c, npc* n) {
  // Tested again because the timer is shared: another NPC's taunt may have started it since the
  // evaluation.
  if (ai_timer_running(ai_taunt_timers_get().civilian)) return false;
  if (ai_npc_current_step_is(n, "taunt civilian") || ai_in_restricted_area(n, false)) return false;
  human* civilian = taunt_civilian_find_target(n);
  if (!civilian) return false;
  c.target = civilian;
  c.look_state = AI_LOOK_OBJECT;
  return true;
}

void taunt_civilian_found(npc* n, const ai_goal_context& c) {
  ai_apply_goal_target(n, c);
  // Started only once a plan is found, so a refused attempt costs no waiting time.
  timestamp_set_random(ai_taunt_timers_get().civilian, 30000, 60000);
}

int taunt_enemy_evaluate(npc* n, const ai_world_state&) {
  if (!n || !vururedo(n) || !team_taunt_ready(n)) return -1;
  return taunt_enemy_find_target(n) ? PRIORITY_TAUNT_ENEMY : -1;
}

bool taunt_enemy_before(ai_goal_context& c, npc* n) {
  if (!team_taunt_ready(n)) return false;
  human* enemy = taunt_enemy_find_target(n);
  if (!enemy) return false;
  c.target = enemy;
  c.look_state = AI_LOOK_OBJECT;
  return true;
}

void taunt_enemy_found(npc* n, const ai_goal_context& c) {
  ai_apply_goal_target(n, c);
  // The team indexes the timer array, so a team outside it starts no timer. One member's taunt
  // makes the whole team wait.
  if (n && n->team >= 0 && n->team < AI_TAUNT_TEAMS)
    timestamp_set_random(ai_taunt_timers_get().enemy[n->team], 7000, 12000);
}

bool taunt_player_applies(const npc* n) {
  if (!n || !vururedo(n) || rides(n) || !ai_npc_taunter(n)) return false;
  if (!player_within(n, 400.0f, true)) return false;
  return !ai_timer_running(ai_taunt_timers_get().player);
}

int taunt_player_evaluate(npc* n, const ai_world_state&) {
  return taunt_player_applies(n) ? PRIORITY_TAUNT_PLAYER : -1;
}

// Repeats the full evaluation test and adds two checks the evaluation does not make, so a goal
// rated 720 can still be refused here.
bool taunt_player_before(ai_goal_context& c, npc* n) {
  if (!taunt_player_applies(n)) return false;
  player* p = local_player_get();
  vector3 centre;
  human_get_center_point(n, &centre);
  // Only out of the player's view, and only with a clear line to him.
  if (camera_sphere_visible(centre, 1.0f)) return false;
  vector3 eye;
  human_get_eye_point(p, &eye);
  if (!ai_clear_line_to_point(ai_npc_awareness(n), eye, false)) return false;
  c.target = p;
  c.look_state = AI_LOOK_OBJECT_AIMING;
  return true;
}

void taunt_player_found(npc* n, const ai_goal_context& c) {
  timestamp_set_random(ai_taunt_timers_get().player, 10000, 15000);
  ai_apply_goal_target(n, c);
}

// ---- gawk ----

constexpr uint32_t GAWK_OWN = 0x40;
// One of the three bits is enough, as the test is for a nonzero result.
constexpr uint32_t GAWK_RIDERS = 0x80 | 0x100 | 0x200;
constexpr uint32_t GAWK_HEAVY = 0x400;

// Entries matching this are passed over. For example, 0x14A0 has a rider bit and the heavy bit but
// also matches here, so it is skipped, while 0x480 goes on to the vehicle checks.
bool full_gawk_pattern(uint32_t flags) { return (flags & 0x400) && (flags & 0x20) && (flags & (0x1000 | 0x80000)); }

object* thing_to_gawk_at(npc* n) {
  const ai_awareness* a = ai_npc_awareness(n);
  if (!a) return nullptr;
  // Gawking starts within 20 units but continues out to 25. At 22 units (484 squared) a new gawker
  // refuses and a current one stays, which stops the goal flickering at the edge.
  const float reach_sq = goal_is(n, "gawk_goal") ? 625.0f : 400.0f;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_VEHICLE); e; e = ai_awareness_next_entry(a, e)) {
    if (!timestamp_valid(e->time) || timestamp_time_since(e->time) > 600) continue;
    if ((e->flags & GAWK_OWN) || !(e->flags & GAWK_RIDERS) || full_gawk_pattern(e->flags)) continue;
    vehicle* v = vehicle_from_handle(e->handle);
    if (!v || v->is_dead()) continue;
    // A flyer is worth a look without the heavy bit; other vehicles need it.
    if (v->subtype != VEHICLE_SUBTYPE_FLYER && !(e->flags & GAWK_HEAVY)) continue;
    if (vector3_distance_squared(n->position, v->position) > reach_sq) continue;
    return v;
  }
  // Reached only when no vehicle qualifies. Just the head entry is examined, and it counts only if
  // its object is a mover.
  if (const ai_awareness_entry* e = ai_awareness_head(a, AI_AW_LARGE_DESTRUCTION)) {
    object* o = object_from_handle(e->handle);
    if (o && o->type == OBJECT_TYPE_MOVER) return o;
  }
  return nullptr;
}

// Concerns the vehicle the NPC is in, not the one looked at. On foot nothing is forbidden, and a
// vehicle without an info record counts as an ordinary one.
bool gawk_forbidden_vehicle(const npc* n) {
  vehicle* v = vehicle_from_handle(n->vehicle_handle);
  if (!v) return false;
  if (v->subtype == VEHICLE_SUBTYPE_WALKER || v->subtype == VEHICLE_SUBTYPE_FLYER) return true;
  const int32_t special = v->info ? v->info->special_vehicle_type : SPECIAL_VEHICLE_NONE;
  return special == SPECIAL_VEHICLE_TANK || special == SPECIAL_VEHICLE_ARTILLERY_TANK;
}

int gawk_evaluate(npc* n, const ai_world_state&) {
  npc_ai_info* info = ai_npc_info(n);
  if (!info) return -1;
  const ai_goal_memory& m = info->goal_memory;
  // Both timers start together. With a cycle of 40000 and a duration of 10000, the NPC may gawk
  // during the first 10000 and refuses for the remaining 30000. Once the cycle has run out,
  // gawking is allowed again.
  if (ai_timer_running(m.gawk_cycle) && ai_timer_elapsed(m.gawk_duration)) return -1;
  if (gawk_forbidden_vehicle(n)) return -1;
  return thing_to_gawk_at(n) ? PRIORITY_GAWK : -1;
}

bool gawk_before(ai_goal_context& c, npc* n) {
  object* thing = thing_to_gawk_at(n);
  if (!thing) return false;
  c.target = thing;
  c.look_state = AI_LOOK_OBJECT;
  return true;
}

void gawk_found(npc* n, const ai_goal_context& c) {
  ai_apply_goal_target(n, c);
  npc_ai_info* info = ai_npc_info(n);
  if (!info) return;
  ai_goal_memory& m = info->goal_memory;
  // Replans within a running cycle leave both timers alone; otherwise each new plan would prolong
  // the gawking and the duration would never run out.
  if (!timestamp_valid(m.gawk_cycle) || timestamp_elapsed(m.gawk_cycle)) {
    timestamp_set_random(m.gawk_cycle, 30000, 45000);
    timestamp_set_random(m.gawk_duration, 5000, 15000);
  }
}

void install(const char* class_name, const ai_goal_hooks& hooks) {
  ai_goal_hooks_set(ai_goal_row_find(class_name), hooks);
}

}  // namespace

// The player wins wherever he stands in the list; otherwise the first noticed human is taken. With
// two noticed NPCs ahead of a noticed player the result is the player, and without him the first
// NPC.
human* ai_civilian_to_confront(npc* n) {
  const ai_awareness* a = ai_npc_awareness(n);
  if (!a) return nullptr;
  human* first = nullptr;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_UNFRIENDLY); e; e = ai_awareness_next_entry(a, e)) {
    if (!(e->flags & UNFRIENDLY_NOTICED)) continue;
    human* h = human_from_handle(e->handle);
    if (!h) continue;
    if (h->is_player) return h;
    if (!first) first = h;
  }
  return first;
}

// The names must match the goal table's. "oppress_civilian_goal" and "gawk_goal" are also looked
// up by name above, to tell whether the goal was or is running, so a renamed goal has to change in
// both places.
void ai_confrontation_goals_install() {
  install("confront_civilian_goal", {confront_evaluate, confront_before, confront_found});
  install("threaten_watch_goal", {watch_evaluate, watch_before, watch_found});
  install("threaten_civilian_goal", {threaten_evaluate, threaten_before, threaten_found});
  install("oppress_civilian_goal", {oppress_evaluate, oppress_before, oppress_found});
  install("taunt_civilian_goal", {taunt_civilian_evaluate, taunt_civilian_before, taunt_civilian_found});
  install("taunt_enemy_goal", {taunt_enemy_evaluate, taunt_enemy_before, taunt_enemy_found});
  install("taunt_player_goal", {taunt_player_evaluate, taunt_player_before, taunt_player_found});
  install("gawk_goal", {gawk_evaluate, gawk_before, gawk_found});
}
