/*
 * Turns what a character hears, feels or sees into awareness facts, and decides when a fact
 * deserves a reaction request or a replan. Outside code enters through the slots that
 * ai_reaction_listeners_fill sets; small adapters there look up the listener's ai_awareness and
 * drop the event when there is none. The handlers then score the event, write the fact and, by
 * team attitude, see, suspect or engage its source. The awareness record is the shared state:
 * facts and flags left by one handler steer later ones. Handlers therefore read what was known
 * before they write, because the write itself would change the answer.
 */
#include "ai/reactions/stimulus_reactions.h"

#include "ai/civilian/threat_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/alert_shouts.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/perception.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/records/npc_ai_fields.h"
#include "ai/search/search_groups.h"
#include "base/random.h"
#include "characters/ai_services.h"
#include "characters/human.h"
#include "characters/human_voice.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/alert_notes.h"
#include "world/explosion_info.h"
#include "world/level_objects/restricted_area.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// Border value for a near fact: gunfire and unfriendly facts at or below it get AI_AW_F_NEAR, and
// so do building-stress facts strictly below it. Changing it also moves the tests for a close
// known enemy and for calling out an explosion.
constexpr float NEAR_VALUE = 10.0f;
constexpr float STRIKE_NEAR = 6.0f;
constexpr float STRIKE_FAR = 12.0f;
constexpr float PAIN_NEAR = 7.5f;
constexpr float PAIN_FAR = 15.0f;
constexpr float REPORT_CLOSE = 1.0f;
constexpr float REPORT_SUSPECT = 15.0f;
constexpr float REPORT_PAIN = 20.0f;
constexpr int32_t TAUNT_MS = 1000;
constexpr int32_t COLLAPSE_MS = 5000;
constexpr int32_t SENSE_DELAY_MS = 2000;
constexpr int32_t SEEN_BY_ENEMY_MS = 2000;
constexpr int32_t LOOK_SWEEP_MS = 100;
constexpr int32_t PROJECTILE_SCAN_MIN_MS = 120;
constexpr int32_t PROJECTILE_SCAN_MAX_MS = 160;
constexpr float COMBAT_EXTEND_SECONDS = 3.0f;
constexpr float GUNFIRE_NEAR_MAX = 15.0f;
// Compared with squared distances, so 225 stands for 15 m; BEATDOWN_RANGE_SQ below is 10 m in the
// same way.
constexpr float ALLY_PLAYER_SHOT_SQ = 225.0f;
constexpr float SLOW_PROJECTILE = 50.0f;
constexpr float BEATDOWN_RANGE_SQ = 100.0f;
constexpr float STRESS_BAND = 25.0f;
constexpr float COLLAPSE_CHANCE = 0.2f;
constexpr float VEHICLE_NEAR = 10.0f;
constexpr float VEHICLE_FAR = 50.0f;
constexpr float VEHICLE_DAMAGED = 0.5f;
constexpr int ACTION_STATE_SEATED = 9;
constexpr int WEAPON_CLASS_PLAYER_LINES = WEAPON_CLASS_GRINDER;
// Flags taken off a fact copied from another character's shout. AI_AW_F_NEAR is among them because
// it was judged from the speaker's position, not the listener's.
constexpr uint32_t DISTURBANCE_CLEARED = 0x2 | 0x4 | AI_AW_F_NEAR;

// ---- the listener ----

npc* self(const ai_awareness* a) { return a ? a->npc : nullptr; }
npc_ai_info* info(const ai_awareness* a) { return a ? a->owner : nullptr; }

// The owner may be null and the request is then dropped, but a itself must be valid; the handlers
// check self(a) before they get here.
void replan(ai_awareness* a) {
  if (a->owner) ai_planner_request_replan(&a->owner->planner);
}

float dist(const vector3& p, const vector3& q) { return vector3_length(p - q); }
float dist_sq(const vector3& p, const vector3& q) { return vector3_length_squared(p - q); }

bool has(const ai_awareness* a, int kind) { return ai_awareness_count(a, kind) > 0; }
// A null object counts as unknown, so an event without a source never matches an earlier fact.
bool has_about(const ai_awareness* a, const object* o, int kind) {
  return o && ai_awareness_find_entry(a, o->handle, kind) != nullptr;
}

// Callers must ask this before writing their own sound, impact or damage fact. Asked afterwards it
// would be true at once, and a civilian's first danger would no longer trigger the replan.
bool has_danger(const ai_awareness* a) {
  return has(a, AI_AW_EXPLOSION) || has(a, AI_AW_COMBAT_SOUND) || has(a, AI_AW_BULLET_IMPACT) ||
         has(a, AI_AW_DAMAGE_TAKEN);
}

int alert_level() { return character_world_state_services_get().alert_level_get(); }

human* as_human(object* o) { return o && o->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(o) : nullptr; }

bool is_npc(const object* o) { return o && o->type == OBJECT_TYPE_HUMAN && o->subtype == OBJECT_SUBTYPE_NPC; }

bool is_local_player(const object* o) {
  const player* p = local_player_get();
  return o && p && o->handle == p->handle;
}

// The attitude of the listener's team to the other object's team (2 without both).
int attitude(const ai_awareness* a, const object* o) {
  // Callers compare the result with < and > as well as ==, so they rely on the order of the
  // attitude constants, with hostile at the low end. An object without a team (-1) gives
  // ATTITUDE_NONE, so it is handled as neither enemy nor friend.
  const int team = o ? object_get_team(o) : -1;
  return self(a) && team >= 0 ? team_get_attitude(self(a)->team, team) : ATTITUDE_NONE;
}

vector3 raised(const object* o) { return o->position + vector3{0.0f, AI_HEAD_RAISE, 0.0f}; }

bool ranged(const weapon_info* w) { return weapon_info_is_ranged(w); }

// Writes a "should engage enemy" fact about h (value: the squared distance) and, when made,
// considers h as target.
ai_awareness_entry* engage(ai_awareness* a, human* h, bool consider) {
  // Returns null when there is no human or the fact was not written; callers use that result to
  // decide whether to go on. With consider false the caller postpones or skips the choice of h as
  // target.
  if (!h) return nullptr;
  ai_awareness_entry* e = ai_awareness_note_object(a, h, AI_AW_SHOULD_ENGAGE_ENEMY,
                                                   dist_sq(self(a)->position, h->position), 0, AI_AW_WRITE);
  if (e && consider) ai_consider_target(a, h);
  return e;
}

// Names the fact by handle and kind instead of holding its pointer. A null fact is ignored, so the
// result of a refused write can be passed straight in.
void react_to_fact(ai_awareness* a, const ai_awareness_entry* e, uint32_t reasons) {
  if (e) ai_request_reaction_to_entry(e->handle, e->kind, -1, info(a), reasons);
}

void react_to_object(ai_awareness* a, const object* o, uint32_t reasons, int32_t ms = -1) {
  if (o) ai_request_reaction(o->handle, ms, info(a), reasons);
}

// The target of an allied shooter becomes an enemy of the listener.
ai_awareness_entry* adopt_target(ai_awareness* a, human* shooter) {
  // Gives null when the shooter has no living target or when that target's side is at truce with
  // the listener. Otherwise the listener gets a close sighting report of the target without having
  // seen it itself.
  human* t = shooter ? human_from_handle(shooter->status.target) : nullptr;
  if (!t || t->is_dead() || ai_teams_at_truce(t, self(a))) return nullptr;
  return ai_see_enemy(a, t, REPORT_CLOSE, true);
}

// The whole friendly-fire threshold added to the listener's tally.
void ff_add_full(ai_awareness* a, human* victim, human* shooter) { ai_awareness_ff_add(a, victim, shooter, -1.0f); }

bool rides(const human* h, const object* vehicle) { return vehicle && h->vehicle_handle == vehicle->handle; }

// The share of its hit points a vehicle has lost (0 for anything else).
float vehicle_damage_fraction(object* v) { return vehicle_get_damage_fraction(vehicle_from_object(v)); }

// The shooter's last launched round while it lasts (the projectile code releases it as it ends).
object* projectile_in_flight(const human* s) {
  object* q = object_from_handle(s->last_projectile);
  return projectile_from_object(q) ? q : nullptr;
}

void say_disturbance_to_ally(ai_awareness* a) {
  if (has(a, AI_AW_CLOSEST_ALLY)) ai_say(a, "amb_rep_disturbance");
}

}  // namespace

// ---- what the goals answer ----

namespace {

// Compares goal pointers: the row name is looked up in the goal table and that row must be the
// very goal passed in. An unknown name, a row beyond count or a null goal gives false.
bool goal_is_row(const ai_goal* goal, const char* row) {
  const int k = ai_goal_row_find(row);
  return goal && k >= 0 && k < ai_goals().count && ai_goals().goals[k] == goal;
}

}  // namespace

// True once one of the two threatening goals has been current for more than min_ms; the limit
// itself does not count, so at 500 an age of exactly 500 is still false.
bool ai_threatening_civilian_for(const ai_awareness* a, int32_t min_ms) {
  const npc_ai_info* i = info(a);
  if (!i) return false;
  const ai_goal* goal = i->planner.current_goal;
  if (!goal_is_row(goal, "threaten_civilian_goal") && !goal_is_row(goal, "threaten_watch_goal")) return false;
  return ai_goal_age(&i->planner) > min_ms;
}

// The player never has one pending; for a character it is any oppression state other than
// OPPRESS_NONE. note_beatdown_target uses this to avoid picking somebody who is already involved
// in one.
bool ai_beatdown_pending(const human* h) {
  const npc* n = h && !h->is_player ? ai_npc_of(const_cast<human*>(h)) : nullptr;
  return n && oppression_state(n) != OPPRESS_NONE;
}

// Asks what the current goal wants to achieve, not what the character is doing. react_to_explosion
// uses it so that a blast does not interrupt a dodge with a new reaction.
bool ai_goal_desires_evasion(const ai_awareness* a) {
  const npc_ai_info* i = info(a);
  return i && ai_current_goal_intersects(&i->planner, ai_world_state_of({WS_PROJECTILE_EVADED, WS_PROJECTILE_DODGED}));
}

bool ai_goal_desires_melee_safe(const human* h) {
  const npc* n = is_npc(h) ? static_cast<const npc*>(h) : nullptr;
  return n && n->ai_info && ai_current_goal_intersects(&n->ai_info->planner, ai_world_state_of({WS_MELEE_SAFE}));
}

// ---- explosions, pain, sounds ----

void react_to_explosion(ai_awareness* a, const explosion_info* x, const vector3& p, object* s) {
  // Beyond the explosion's AI sound radius nothing is recorded. Inside it the fact is written
  // first, and then a hostile source leads to combat while any other source can lead to a plain
  // blast reaction.
  if (!self(a) || !x) return;
  const float d = dist(self(a)->position, p);
  if (d > x->ai_sound_radius) return;
  const float value = ai_score_linear(d, x->flinch_radius, x->ai_sound_radius);
  // These three answers must be taken before the fact below is written, since writing an explosion
  // fact about s would make the explosion look already known. With no source, known stays false,
  // so such a blast counts as new each time.
  const bool had_location = has(a, AI_AW_ENEMY_LOCATION);
  const bool had_explosion = has(a, AI_AW_EXPLOSION);
  const bool known = has_about(a, s, AI_AW_ENEMY_EXISTS) || has_about(a, s, AI_AW_EXPLOSION);
  if (value > NEAR_VALUE && !known) say_disturbance_to_ally(a);
  ai_awareness_entry* fact = ai_awareness_note_object_at(a, s, p, AI_AW_EXPLOSION, value, 0, AI_AW_WRITE);
  human* source = as_human(s);
  if (value < REPORT_PAIN) engage(a, source, true);
  if (fact) {
    // Civilians replan for any blast valued under 15, even a repeated one from the same source;
    // everyone else replans only when the source was not known yet.
    if (self(a)->team == TEAM_CIVILIAN ? value < PAIN_FAR : !known) replan(a);
  }
  // A hostile source ends the handling here: the listener gets a suspicion at the blast position
  // rather than the outside-blast reaction. If no enemy location was known, the next sensing pass
  // is also put off by 2000 ms.
  if (source && attitude(a, source) == ATTITUDE_HOSTILE) {
    ai_combat_timer_extend(COMBAT_EXTEND_SECONDS, info(a));
    ai_suspect_enemy(a, source, p, REPORT_SUSPECT, false);
    if (!had_location) timestamp_set(a->next_sense_time, SENSE_DELAY_MS);
    return;
  }
  // Reached when the source is absent, not human or not hostile. Only the first blast counts, and
  // only while no enemy is located and no evasion is wanted, so a series of explosions does not
  // restart the reaction.
  if (!had_location && !had_explosion && fact && !ai_goal_desires_evasion(a)) {
    react_to_fact(a, fact, AI_REACT_OUTSIDE_BLAST);
    replan(a);
  }
}

void react_to_pain(ai_awareness* a, human* v, human* by, const weapon_info* w) {
  npc* n = self(a);
  if (!n || !v) return;
  // The listener caused the pain itself, so there is nothing to learn from it. The one outcome is
  // a vururedo's taunt over a hostile it has just killed, subject to a random chance and requested
  // for 1000 ms.
  if (by == n) {
    if (v->is_dead() && attitude(a, v) == ATTITUDE_HOSTILE && n->team == TEAM_VURUREDO &&
        random_percent(ai_tweaks_get().vururedo_kill_taunt_chance)) {
      react_to_object(a, v, AI_REACT_KILL_TAUNT, TAUNT_MS);
      replan(a);
    }
    return;
  }
  const player* p = local_player_get();
  // Friendly fire by the player spreads to bystanders here. With the alert level at 0 or below, a
  // listener whose team is better than neutral to both player and victim gets the full threshold
  // at once, provided the victim is dead or has reached its own threshold.
  if (alert_level() <= 0 && p && team_get_attitude(n->team, p->team) > ATTITUDE_NONE &&
      attitude(a, v) > ATTITUDE_NONE && ((is_npc(v) && ai_awareness_ff_reached(ai_awareness_of(v))) || v->is_dead()) &&
      is_local_player(by))
    ff_add_full(a, v, by);
  // The sound is recorded about the victim and at the victim's raised position, because the cry
  // comes from there; the attacker is dealt with separately below.
  const vector3 heard = raised(v);
  ai_awareness_note_object_at(a, v, heard, AI_AW_COMBAT_SOUND,
                              ai_score_linear(dist(n->position, heard), PAIN_NEAR, PAIN_FAR), 0, AI_AW_WRITE);
  const int rel = ai_relation_to(a, v, true);
  const int att = by ? attitude(a, by) : ATTITUDE_NONE;
  // A hurt enemy is reported as seen. Congratulations need a dead victim and an allied attacker;
  // the remark on the player's weapon needs only the player as attacker and a high enough weapon
  // class.
  if (rel == ATTITUDE_HOSTILE) {
    ai_see_enemy(a, v, REPORT_PAIN, true);
    if (v->is_dead() && att == ATTITUDE_ALLIED) ai_say(a, "com_ally_congrat_kill");
    if (w && is_local_player(by) && w->weapon_class >= WEAPON_CLASS_PLAYER_LINES)
      say_player_weapon_use(a, w->weapon_class);
    return;
  }
  if (rel < ATTITUDE_FRIENDLY) return;
  if (by && att <= ATTITUDE_HOSTILE) {
    // The suspected place is the victim's position, not the attacker's: the listener knows where
    // somebody was hurt, not where the shot came from.
    ai_suspect_enemy(a, by, v->position, REPORT_PAIN, false);
    engage(a, by, true);
    const ai_awareness_entry* ally = ai_awareness_head(a, AI_AW_CLOSEST_ALLY);
    // The lines are meant for an ally, so the closest one must be somebody other than the victim.
    if (ally && ally->handle != v->handle) {
      // HUMAN_AI_DEATH_SEEN sits on the victim and is shared by all listeners. The first one with
      // a clear line to the body sets it and announces the death; later ones fall back to the
      // general disturbance line. Without a clear line an unannounced death gets no line at all.
      if (!v->is_dead() || (v->ai_marks.flags & HUMAN_AI_DEATH_SEEN)) {
        ai_say(a, "amb_rep_disturbance");
      } else if (ai_clear_line_to_point(a, human_eye(v), false)) {
        v->ai_marks.flags |= HUMAN_AI_DEATH_SEEN;
        ai_say(a, "com_ally_death_spot");
      }
    }
  }
  if (att == ATTITUDE_ALLIED && objects_are_friendly(v, by) && ranged(w)) ai_say(a, "com_ally_fire_spot");
}

void react_to_misc_sound(ai_awareness* a, const vector3& p, object* o) {
  npc* n = self(a);
  if (!n || o == n) return;
  // The value is the squared distance over ten, so it rises steeply: 5 m gives 2.5, 10 m gives 10
  // and 20 m gives 40. The look timers are then reset so that a wait still running does not hold
  // back the next look.
  ai_awareness_note_object_at(a, o, p, AI_AW_MISC_SOUND, dist_sq(n->position, p) / 10.0f, 0, AI_AW_WRITE);
  timestamp_set(a->look.look_timer, 0);
  timestamp_set(a->look.sweep_timer, 0);
  timestamp_set(a->look.sweep_time_ahead, 0);
  timestamp_set(a->look.sweep_time_minus, LOOK_SWEEP_MS);
  timestamp_set(a->look.sweep_time_plus, LOOK_SWEEP_MS);
}

// ---- gunfire and strikes ----

void react_to_gunfire(ai_awareness* a, human* s, const weapon_info* w) {
  npc* n = self(a);
  if (!n || !s || !w) return;
  // Has to come before the combat-sound fact is written, because that fact alone makes has_danger
  // true.
  if (n->team == TEAM_CIVILIAN && !has_danger(a)) replan(a);
  const vector3 p = raised(s);
  const float r = w->sound_radius;
  // The near bound is half the weapon's sound radius, capped at 15 m. A radius of 20 gives a bound
  // of 10 and a radius of 60 gives 15, so loud weapons do not stretch what counts as near.
  const float value = ai_score_linear(dist(n->position, p), std::min(GUNFIRE_NEAR_MAX, r / 2.0f), r);
  uint32_t flags = value <= NEAR_VALUE ? AI_AW_F_NEAR : 0u;
  if (w->ammo_type == AMMO_PROJECTILE) flags |= AI_AW_F_HAZARD;
  ai_awareness_note_object_at(a, s, p, AI_AW_COMBAT_SOUND, value, flags, AI_AW_WRITE);
  // An ally's shot tells the listener whom to fight. The target is taken over at any distance, but
  // engaging it at once needs the local player as shooter within 15 m, and the replan and reaction
  // follow only if the listener had no engage fact before.
  if (objects_are_allied(s, n)) {
    const bool had_engage = has(a, AI_AW_SHOULD_ENGAGE_ENEMY);
    ai_awareness_entry* adopted = adopt_target(a, s);
    if (adopted && is_local_player(s) && dist_sq(n->position, p) <= ALLY_PLAYER_SHOT_SQ) {
      // An allied shooter is no target; the player's target is the one worth engaging.
      engage(a, human_from_handle(s->status.target), true);
      if (!had_engage) {
        replan(a);
        react_to_fact(a, adopted, AI_REACT_HOSTILE_SEEN);
      }
    }
    return;
  }
  if (attitude(a, s) != ATTITUDE_HOSTILE) return;
  // Evaluated before ai_see_enemy, which adds facts about this very shooter. Afterwards the test
  // could find the shooter himself and suppress the reaction to his first shot.
  const ai_awareness_entry* first = ai_awareness_head(a, AI_AW_ENEMY_EXISTS);
  const bool no_close_enemy = !first || first->value > NEAR_VALUE;
  // A near shot is reported with value 1, a farther one with 10.
  ai_awareness_entry* e = ai_see_enemy(a, s, (flags & AI_AW_F_NEAR) ? REPORT_CLOSE : NEAR_VALUE, true);
  bool projectile_known = false;
  if (w->ammo_type == AMMO_PROJECTILE && w->start_speed <= SLOW_PROJECTILE) {
    // A slow round of the shooter still flying is assessed first; once it is a known projectile,
    // it and not the shot is what the listener reacts to.
    if (object* q = projectile_in_flight(s)) {
      ai_assess_projectile(a, q, nullptr, 0);
      projectile_known = has_about(a, q, AI_AW_PROJECTILE);
    }
  }
  // A listener that already knows a close enemy keeps its current business: the facts are updated,
  // but no new reaction is requested.
  if (e && no_close_enemy && !projectile_known) react_to_fact(a, e, AI_REACT_ENEMY_SHOT);
  if (ranged(w)) note_shot_at(a, w, s);
  if (is_local_player(s)) {
    if (w->weapon_class >= WEAPON_CLASS_PLAYER_LINES) say_player_weapon_use(a, w->weapon_class);
    alert_note_event_position(p);
  }
}

void react_to_bullet_strike(ai_awareness* a, human* s, const vector3& p) {
  npc* n = self(a);
  if (!n || !s) return;
  const int att = attitude(a, s);
  // The listener's own shots and those of allies are no threat, so they only pass on the shooter's
  // target.
  if (s == n || att == ATTITUDE_ALLIED) {
    adopt_target(a, s);
    return;
  }
  const float d = dist(n->position, p);
  const float value = ai_score_linear(d, STRIKE_NEAR, STRIKE_FAR);
  // Civilians record the impact for any shooter who is not allied, hostile or not, and never take
  // the shooter as an enemy here. As with gunfire, had_danger is read before the write.
  if (n->team == TEAM_CIVILIAN) {
    const bool had_danger = has_danger(a);
    ai_awareness_note_object_at(a, s, p, AI_AW_BULLET_IMPACT, value, 0, AI_AW_WRITE_LOWER);
    if (!had_danger) replan(a);
    return;
  }
  if (att > ATTITUDE_HOSTILE) return;
  // Written without considering the shooter as target; that follows below only once ai_see_enemy
  // has accepted him as an enemy.
  ai_awareness_entry* should = engage(a, s, false);
  if (d <= STRIKE_NEAR) {
    ai_awareness_note_object_at(a, s, p, AI_AW_BULLET_IMPACT, value, AI_AW_F_NEAR, AI_AW_WRITE_AFTER);
    // Said only while the listener has no damage fact, so a character that has been hit does not
    // call the strike a mere disturbance.
    if (!has(a, AI_AW_DAMAGE_TAKEN)) say_disturbance_to_ally(a);
    // Read before ai_see_enemy, which may itself supply the location; otherwise the first close
    // bullet would never count as a new contact.
    const bool had_location = has(a, AI_AW_ENEMY_LOCATION);
    ai_awareness_entry* e = ai_see_enemy(a, s, REPORT_CLOSE, true);
    if (!e) return;
    if (should) ai_consider_target(a, s);
    if (!had_location) {
      // The mark of a close bullet is what the sight reaction reads as a new contact: it goes on
      // the shooter's "enemy location" fact as well as on the fact the report gave.
      e->flags |= AI_AW_F_CLOSE_BULLET;
      if (ai_awareness_entry* located = ai_awareness_find_entry(a, s->handle, AI_AW_ENEMY_LOCATION))
        located->flags |= AI_AW_F_CLOSE_BULLET;
      react_to_fact(a, e, AI_REACT_ENEMY_SHOT);
      replan(a);
    }
    return;
  }
  ai_awareness_note_object_at(a, s, p, AI_AW_BULLET_IMPACT, value, 0, AI_AW_WRITE_LOWER);
  // A more distant strike gives away only a rough direction. The suspected point lies on the line
  // from the impact to the shooter: under 10 m it is the shooter's own position, at 12 m it is 10
  // m along, at 30 m it is 15 m along. A length of zero uses a zero direction and so avoids
  // dividing by it.
  const float length = dist(p, s->position);
  const float k = length < NEAR_VALUE ? length : std::max(NEAR_VALUE, length / 2.0f);
  const vector3 toward = length > 0.0f ? (s->position - p) * (1.0f / length) : vector3{};
  ai_suspect_enemy(a, s, p + toward * k, REPORT_SUSPECT, false);
}

// ---- damage ----

void react_to_damage_taken(ai_awareness* a, object* by, float x, const weapon_info* w) {
  npc* n = self(a);
  // Written as !(x > 0) so that NaN is refused together with zero and negative damage; x is a
  // divisor further down.
  if (!n || !by || by == n || !(x > 0.0f)) return;
  human* attacker = as_human(by);
  // The player's hits are tallied as friendly fire before the attitude is looked at, with the
  // actual damage as the amount.
  if (is_local_player(by) && w) ai_awareness_ff_add(a, n, attacker, x);
  // missing: the cover nodes' compromise mark (their own hit count only puts a node out of use for
  // a while); a hit in cover does not compromise the node.
  if (n->team == TEAM_CIVILIAN && !has_danger(a)) replan(a);
  if (n->ai_info) timestamp_set(n->ai_info->combat.recently_hit, AI_RECENTLY_HIT_MS);
  // Damage is scaled to the listener's full hit points, with 20 for a loss of all of them: 25 out
  // of 100 gives 5. Without a positive maximum the value is 20, which avoids a division by zero.
  const float value = n->max_hit_points > 0 ? 20.0f * x / static_cast<float>(n->max_hit_points) : REPORT_PAIN;
  ai_awareness_note_object_at(a, by, n->position, AI_AW_LAST_DAMAGE_TAKEN, value, 0, AI_AW_WRITE);
  if (!ai_awareness_note_object(a, by, AI_AW_DAMAGE_TAKEN, value, 0, AI_AW_WRITE)) return;
  const int att = attitude(a, by);
  if (attacker && att == ATTITUDE_HOSTILE) {
    // A weapon that can damage structures, or an unknown one, yields just a suspicion at the
    // attacker's position; any other weapon counts as a close sighting.
    if (!w || weapon_info_can_damage_structures(w))
      ai_suspect_enemy(a, attacker, attacker->position, REPORT_SUSPECT, false);
    else
      ai_see_enemy(a, attacker, REPORT_CLOSE, true);
    engage(a, attacker, true);
  } else if (att == ATTITUDE_ALLIED) {
    // The value falls as the damage grows: 10 points give 5 and 50 points give 1. This is the
    // reverse of the damage facts above, so the two scales must not be compared.
    ai_awareness_note_object(a, by, AI_AW_FRIENDLY_FIRE, 50.0f / x, 0, AI_AW_WRITE_LOWER);
  }
}

void announce_grenade_throw(ai_awareness* a) { ai_say(a, "com_wep_grenade_throw_to_ally"); }

void react_to_hazard(ai_awareness* a, object* o) {
  if (!self(a) || !o) return;
  // The value is fixed, whatever the distance, and each call asks for a replan. The fact is taken
  // back by forget_projectile_hazard, or by react_to_charge_placed once the object has become a
  // placed charge.
  ai_awareness_note_object(a, o, AI_AW_HAZARD, 0.1f, AI_AW_F_HAZARD, AI_AW_WRITE);
  replan(a);
}

void react_to_confrontation(ai_awareness* a, human* o) {
  if (!self(a)) return;
  // A null human still causes the replan, but no fact and no reaction.
  if (o) {
    react_to_unfriendly(a, o);
    react_to_object(a, o, AI_REACT_CONFRONTED);
  }
  replan(a);
}

void forget_projectile_hazard(ai_awareness* a, object* q) {
  if (!self(a) || !q) return;
  const projectile* pr = projectile_from_object(q);
  // For a round that can damage structures the next projectile scan is set 120 to 160 ms ahead.
  // The random span keeps listeners of the same round from all scanning in the same frame.
  if (pr && weapon_info_can_damage_structures(pr->winfo))
    timestamp_set_random(a->next_projectile_scan, PROJECTILE_SCAN_MIN_MS, PROJECTILE_SCAN_MAX_MS);
  ai_awareness_remove_handle(a, AI_AW_HAZARD, q->handle);
}

void react_to_charge_placed(ai_awareness* a, object* c) {
  npc* n = self(a);
  const projectile* pr = projectile_from_object(c);
  // The character that placed the charge does not react to it, and neither does anyone to an
  // object without explosion data.
  if (!n || !pr || !pr->winfo || !pr->winfo->explosion || pr->owner == n->handle) return;
  const bool had_projectile = has(a, AI_AW_PROJECTILE);
  // Measured from midway between the character's position and its eyes. The value starts at 10 and
  // reaches 15 at 20 m and 20 at 40 m, so it never drops below 10 even right beside the charge.
  const vector3 centre = n->position + (human_eye(n) - n->position) * 0.5f;
  const float value = (dist(centre, c->position) / 40.0f + 1.0f) * 10.0f;
  ai_awareness_entry* fact =
      ai_awareness_note_object(a, c, AI_AW_PROJECTILE, value, AI_AW_F_PLACED_CHARGE, AI_AW_WRITE);
  // The projectile fact takes the place of the hazard fact, so the same object is not kept as two
  // dangers. A replan follows only if no projectile was known before.
  ai_awareness_remove_handle(a, AI_AW_HAZARD, c->handle);
  if (fact && !had_projectile) replan(a);
}

// ---- buildings and vehicles ----

void react_to_building_stress(ai_awareness* a, object* m) {
  npc* n = self(a);
  // Civilians react to a building that is merely under stress; all others react once it is dead.
  if (!n || !m || (n->team != TEAM_CIVILIAN && !m->is_dead())) return;
  const float d = dist(n->position, m->position);
  // Two straight pieces that meet at 25 m: 10 m gives 4, 25 m gives 10, 50 m gives 20. With the
  // strict test below, exactly 25 m is not near.
  const float value = d <= STRESS_BAND ? 10.0f * d / STRESS_BAND : 10.0f + 10.0f * (d - STRESS_BAND) / STRESS_BAND;
  ai_awareness_note_object(a, m, AI_AW_BUILDING_STRESS, value, value < NEAR_VALUE ? AI_AW_F_NEAR : 0u, AI_AW_WRITE);
  // The unsafe mark goes on a building fact the listener already holds; none is created for it.
  if (ai_awareness_entry* b = ai_awareness_find_entry(a, m->handle, AI_AW_BUILDING))
    b->flags |= AI_AW_F_BUILDING_UNSAFE;
}

void react_to_building_damage(ai_awareness* a, human* by, const vector3& p) {
  npc* n = self(a);
  if (!n || !by) return;
  const float d = dist(p, n->position);
  // The first 10 m count in full and the rest at a quarter, so 30 m gives 15.
  const float value = d <= NEAR_VALUE ? d : NEAR_VALUE + (d - NEAR_VALUE) / 4.0f;
  ai_awareness_note_object_at(a, by, p, AI_AW_COMBAT_SOUND, value, 0, AI_AW_WRITE);
  ai_suspect_enemy(a, by, p, REPORT_SUSPECT, false);
  if (engage(a, by, false)) ai_see_enemy(a, by, REPORT_CLOSE, true);
}

void react_to_building_collapse(ai_awareness* a, object* m) {
  npc* n = self(a);
  if (!n || !m) return;
  // The listener in the mover's frame against the mover's local box.
  const vector3 rel = n->position - m->position;
  // Dot products with the mover's axes turn the world offset into its local frame, so the box test
  // also holds for a rotated building.
  const vector3 local{vector3_dot(rel, m->orientation.right), vector3_dot(rel, m->orientation.up),
                      vector3_dot(rel, m->orientation.forward)};
  vector3 lo, hi;
  m->get_local_bbox(&lo, &hi);
  // Clamping gives the point of the box nearest to the listener. Inside the box that is the
  // listener's own point, the distance is 0 and the reason stays AI_REACT_INSIDE_COLLAPSE.
  const vector3 nearest{std::clamp(local.x, lo.x, hi.x), std::clamp(local.y, lo.y, hi.y),
                        std::clamp(local.z, lo.z, hi.z)};
  uint32_t reason = AI_REACT_INSIDE_COLLAPSE;
  if (dist_sq(local, nearest) > 0.0f) {
    reason = AI_REACT_OUTSIDE_BLAST;
    // Only a listener outside the box who already has an enemy located may ignore the collapse;
    // everyone else reacts for certain.
    if (has(a, AI_AW_ENEMY_LOCATION)) {
      const ai_awareness_entry* b = ai_awareness_find_entry(a, m->handle, AI_AW_BUILDING);
      // The lower the building fact's value, the likelier the reaction: 0 gives 0.8, 10 gives 0.5,
      // 20 gives 0.2. Without such a fact the chance is 0.2.
      const float chance = b ? (REPORT_PAIN - b->value) * 0.6f / REPORT_PAIN + COLLAPSE_CHANCE : COLLAPSE_CHANCE;
      if (random_unit_float() > chance) return;
    }
  }
  react_to_object(a, m, reason, COLLAPSE_MS);
  replan(a);
}

void react_to_vehicle_damage(ai_awareness* a, object* v, human* by, const vector3& p, bool f) {
  npc* n = self(a);
  if (!n || !by) return;
  const int att = attitude(a, by);
  if (att == ATTITUDE_HOSTILE) {
    ai_awareness_note_object_at(a, by, p, AI_AW_COMBAT_SOUND,
                                ai_score_linear(dist(n->position, p), VEHICLE_NEAR, VEHICLE_FAR), 0, AI_AW_WRITE);
    // A rider of the damaged vehicle takes the hit as a sighting of the attacker; a bystander only
    // suspects him at p. Either way he is then considered as a target.
    if (v && rides(n, v)) {
      if (ai_see_enemy(a, by, REPORT_CLOSE, true)) engage(a, by, false);
    } else {
      ai_suspect_enemy(a, by, p, REPORT_SUSPECT, false);
    }
    engage(a, by, true);
    if (is_local_player(by)) alert_note_event_position(p);
    return;
  }
  // Hostile has already returned, so this is the range between hostile and neutral. Nothing
  // happens except for the VIZ, who treat the player as an enemy here.
  if (att < ATTITUDE_NONE) {
    if (n->team == TEAM_VIZ && is_local_player(by)) ai_see_enemy(a, by, REPORT_CLOSE, true);
    return;
  }
  // From here on the attacker is neutral or better, and the event matters only to somebody riding
  // in v.
  if (!v || !rides(n, v)) return;
  const bool heavy = human_rides_heavy_vehicle(by);
  if (n->movement_state == ACTION_STATE_SEATED) {
    if (f && !heavy)
      ai_say(a, alert_level() <= 0 && random_percent(50) ? "amb_veh_imp_veh" : "voc_flinch");
    else
      // MINIMAL: the audio subsystem: the persona's optional-line field; the attacked line is
      // always allowed.
      ai_say(a, random_percent(50) ? "amb_veh_attacked" : "voc_flinch");
  }
  // A light bump leaves no combat-sound fact as long as the vehicle has lost at most half its hit
  // points. The same bump at a loss of 0.6 is recorded like an attack.
  const bool light_bump = f && !heavy && vehicle_damage_fraction(v) <= VEHICLE_DAMAGED;
  if (!light_bump) ai_awareness_note_object_at(a, by, p, AI_AW_COMBAT_SOUND, NEAR_VALUE, 0, AI_AW_WRITE);
}

// ---- contact and shouts ----

void react_to_contact(ai_awareness* a, human* h) {
  if (!self(a) || !h) return;
  const int rel = ai_relation_to(a, h, true);
  if (rel == ATTITUDE_HOSTILE) {
    ai_see_enemy(a, h, REPORT_CLOSE, true);
  } else if (rel == ATTITUDE_UNFRIENDLY) {
    react_to_unfriendly(a, h);
    // note_beatdown_target must stay last in this chain because it writes a fact. Placed earlier,
    // it would mark the player even if the listener was not looking at him or had not been
    // threatening for more than 500 ms.
    if (is_local_player(h) && a->look.target_handle == h->handle && ai_threatening_civilian_for(a, 500) &&
        note_beatdown_target(a, h))
      replan(a);
  }
}

void react_to_enemy_shout(ai_awareness* a, npc* s, human* e) {
  npc* n = self(a);
  if (!n || !e) return;
  const ai_awareness* theirs = ai_awareness_of(s);
  // The shouting character's grudge is passed on: if its friendly-fire tally against the player is
  // full, the listener's is filled too, though only for teams friendly to the korid and outside an
  // alert. The range test protects the attitude lookup from characters without a valid team.
  if (alert_level() <= 0 && theirs && ai_awareness_ff_reached(theirs) && n->team >= 0 && n->team < TEAM_COUNT &&
      team_get_attitude(n->team, TEAM_KORID) >= ATTITUDE_FRIENDLY && is_local_player(e))
    ff_add_full(a, nullptr, e);
  const bool had_location = has(a, AI_AW_ENEMY_LOCATION);
  ai_awareness_entry* fact = ai_see_enemy(a, e, REPORT_CLOSE, true);
  // A listener that already had an enemy located still records the report but does not react
  // again.
  if (!had_location && fact) react_to_fact(a, fact, AI_REACT_ENEMY_SHOT);
  n->ai_marks.advance_start = timestamp{};
  n->ai_marks.last_advance = timestamp{};
}

void react_to_unfriendly(ai_awareness* a, human* h) {
  npc* n = self(a);
  if (!n || !h) return;
  const float fov = ai_tweaks_get().ai_fov_length_low;
  // Distance is scaled by the low-alert view length, so the far end of that length gives 10 and
  // half of it 5; anything within it counts as near. A length of zero gives 20 rather than a
  // division by zero.
  const float value = fov > 0.0f ? 10.0f * dist(n->position, h->position) / fov : REPORT_PAIN;
  const uint32_t flags = (value <= NEAR_VALUE ? AI_AW_F_NEAR : 0u) | ai_engaged_flag(a);
  ai_awareness_note_object(a, h, AI_AW_UNFRIENDLY, value, flags, AI_AW_WRITE);
}

void react_to_disturbance_shout(ai_awareness* a, const alert_shout_fact& e) {
  if (!self(a) || e.kind < 0 || e.kind >= AI_AWARENESS_KINDS) return;
  object* o = nullptr;
  // A fact without an object is taken over only if the listener has none of that kind. With an
  // object, the object must still exist and the listener must not already hold the same fact, so a
  // shout never overwrites the listener's own knowledge.
  if (e.handle == OBJECT_HANDLE_NONE) {
    if (has(a, e.kind)) return;
  } else {
    o = object_from_handle(e.handle);
    if (!o || ai_awareness_find_entry(a, e.handle, e.kind)) return;
  }
  switch (e.kind) {
    case AI_AW_ENEMY_EXISTS:
      // Enemies go through ai_suspect_enemy instead of the plain copy below, so the listener forms
      // its own suspicion at the reported place.
      if (human* h = as_human(o)) ai_suspect_enemy(a, h, e.position, e.value, false);
      return;
    case AI_AW_ENEMY_LOCATION:
    case AI_AW_LAST_CONTACT:
    case AI_AW_FIRST_CONTACT: return;
    default: break;
  }
  // Position, time and value stay as the speaker had them and are not rescored for the listener;
  // only the flags are trimmed, after the copy has been added.
  ai_awareness_entry copy;
  copy.handle = e.handle;
  copy.position = e.position;
  copy.flags = e.flags;
  copy.time = e.time;
  copy.value = e.value;
  copy.kind = e.kind;
  copy.object_type = e.object_type;
  if (ai_awareness_entry* added = ai_awareness_copy_entry(a, &copy)) added->flags &= ~DISTURBANCE_CLEARED;
}

bool report_enemy_if_none_known(ai_awareness* a, object* o, const vector3& p) {
  human* h = as_human(o);
  // Does nothing once any enemy is known, so it cannot redirect a listener that is already busy
  // with one.
  if (!self(a) || !h || has(a, AI_AW_ENEMY_EXISTS) || attitude(a, h) != ATTITUDE_HOSTILE) return false;
  return ai_suspect_enemy(a, h, p, REPORT_SUSPECT, false) != nullptr;
}

bool note_beatdown_target(ai_awareness* a, human* h) {
  npc* n = self(a);
  if (!n || !h) return false;
  // This check applies to characters only; the player can always be picked if close enough.
  if (is_npc(h) && (ai_beatdown_pending(h) || (h->ai_marks.flags & HUMAN_AI_NO_BEATDOWN))) return false;
  const vector3 d = h->position - n->position;
  // Height is ignored, and the border is excluded: offsets of 6 and 8 m add up to exactly 100 and
  // are refused.
  if (d.x * d.x + d.z * d.z >= BEATDOWN_RANGE_SQ) return false;
  return ai_awareness_note_object(a, h, AI_AW_BEATDOWN_TARGET, NEAR_VALUE, 0, AI_AW_WRITE) != nullptr;
}

// ---- sight ----

ai_awareness_entry* react_to_hostile_seen(ai_awareness* a, human* h, bool visible) {
  npc* n = self(a);
  if (!n || !h) return nullptr;
  if (!visible) {
    // Lets a hidden character through as if seen when its current goal wants melee safety and the
    // flag bit is set. Any other hidden enemy loses its first-contact progress.
    const bool seen_anyway = is_npc(h) && ai_goal_desires_melee_safe(h) && (h->human_flags[1] & 0x80);
    if (!seen_anyway) {
      ai_drop_first_contact(a, h);
      return nullptr;
    }
  }
  if (is_local_player(h) && n->team >= 0 && n->team < TEAM_COUNT &&
      team_get_attitude(n->team, TEAM_VIZ) >= ATTITUDE_FRIENDLY) {
    alert_note_player_spotted(true, ai_squad_kind(info(a)), alert_level(), h->position);
    const player* p = local_player_get();
    if (p && (p->jetpack_flags & JETPACK_THRUSTING)) say_player_jetpack_use(a);
  }
  // The mark is kept on the enemy, not on the listener, so code that looks at h can tell that some
  // opponent saw it within the last 2000 ms.
  timestamp_set(h->ai_marks.seen_by_enemy_time, SEEN_BY_ENEMY_MS);
  const ai_awareness_entry* located = ai_awareness_head(a, AI_AW_ENEMY_LOCATION);
  // Must be settled before ai_engage_enemy, which may add the location. A location that came from
  // a close bullet strike still counts as new, so a shooter who was only felt so far gets the
  // reaction when he is finally seen.
  const bool new_contact = !located || (located->flags & AI_AW_F_CLOSE_BULLET);
  ai_awareness_entry* fact = ai_engage_enemy(a, h);
  if (!fact) return nullptr;
  // A pending search is handed over at the first sighting and the slot is then set to -1, so it
  // happens once.
  if (info(a) && info(a)->search_hand_off >= 0) {
    ai_search_hand_off(info(a)->search_hand_off, h);
    info(a)->search_hand_off = -1;
    replan(a);
  }
  // A known hazard suppresses the sighting reaction; the engagement fact is still returned to the
  // caller.
  if (new_contact && ai_engage_block_reason(a, h) == 0 && !has(a, AI_AW_HAZARD)) {
    react_to_fact(a, fact, AI_REACT_HOSTILE_SEEN);
    replan(a);
  }
  return fact;
}

ai_awareness_entry* react_to_unfriendly_seen(ai_awareness* a, human* h, bool visible) {
  npc* n = self(a);
  if (!n || !h) return nullptr;
  const bool allied = team_get_attitude(n->team, TEAM_VIZ) == ATTITUDE_ALLIED;
  // The warning zone counts: an intruder there is the one the confrontation warns (inside the
  // restricted polygon itself it is hostile at once).
  const bool in_area = restricted_area_find_containing(h->position, true) != nullptr;
  if (!visible) {
    // Out of sight, the fact is kept and marked as reported. The restricted mark comes off once
    // the intruder has left the area, for listeners allied with the VIZ.
    if (ai_awareness_entry* u = ai_awareness_find_entry(a, h->handle, AI_AW_UNFRIENDLY)) {
      u->flags |= AI_AW_F_REPORTED;
      if (allied && (u->flags & AI_AW_F_RESTRICTED) && !in_area) u->flags &= ~AI_AW_F_RESTRICTED;
    }
    return nullptr;
  }
  // Taken before react_to_unfriendly adds its fact; it decides on the replan at the end.
  const bool had_either = has(a, AI_AW_ENEMY_EXISTS) || has(a, AI_AW_UNFRIENDLY);
  react_to_unfriendly(a, h);
  ai_awareness_entry* fact = ai_awareness_find_entry(a, h->handle, AI_AW_UNFRIENDLY);
  if (allied && fact) {
    if (in_area) {
      object* vehicle = object_from_handle(h->vehicle_handle);
      // Passing false leaves out the warning zone: with the vehicle inside the polygon itself the
      // driver is promoted to an enemy at once, and the rest of the function is skipped.
      if (vehicle && restricted_area_find_containing(vehicle->position, false)) {
        ai_awareness_entry* enemy = nullptr;
        return ai_promote_unfriendly(a, fact, h, &enemy, nullptr, true);
      }
      fact->flags |= AI_AW_F_RESTRICTED;
    } else {
      fact->flags &= ~AI_AW_F_RESTRICTED;
    }
  }
  // The test for an existing beatdown fact comes before the one that writes it, so the line is
  // spoken once and not again at each sighting while that fact lasts.
  if (is_local_player(h) &&
      dist(n->position, h->position) <= ai_tweaks_get().viz_notice_player_with_obvious_weapon_dist &&
      human_weapon_is_obvious(h) && !ai_awareness_find_entry(a, h->handle, AI_AW_BEATDOWN_TARGET) &&
      note_beatdown_target(a, h)) {
    ai_say(a, "ext_res_spot_intruder1");
    replan(a);
  }
  if (!had_either) replan(a);
  return fact;
}

ai_awareness_entry* react_to_human_seen(ai_awareness* a, human* h, bool visible) {
  // Neutral or better gives null, which the sight code receives as false through human_seen.
  switch (ai_relation_to(a, h, true)) {
    case ATTITUDE_HOSTILE: return react_to_hostile_seen(a, h, visible);
    case ATTITUDE_UNFRIENDLY: return react_to_unfriendly_seen(a, h, visible);
    default: return nullptr;
  }
}

// ---- the listeners' slots ----

namespace {

constexpr float BOMB_VALUE = 3.0f;

// May return null; the adapters below test for it and let the event pass.
ai_awareness* of(npc* n) { return ai_awareness_of(n); }

void hear_pain(npc* n, human* victim, human* attacker, const weapon_info* w) {
  if (ai_awareness* a = of(n)) react_to_pain(a, victim, attacker, w);
}
void hear_disturbance(npc* n, const vector3& p, human* by) {
  if (ai_awareness* a = of(n)) react_to_misc_sound(a, p, by);
}
// The footsteps of a hostile player: seen as an enemy by default.
void notice_object(npc* n, object* o, float, uint32_t) {
  ai_awareness* a = of(n);
  if (a && o && o->type == OBJECT_TYPE_HUMAN) ai_see_enemy_default(a, static_cast<human*>(o), true);
}
void hear_footsteps(npc* n, human* walker) {
  if (ai_awareness* a = of(n)) react_to_unfriendly(a, walker);
}
// Gives -1 when either side is missing, unlike attitude() above, which answers ATTITUDE_NONE.
int attitude_to(npc* n, object* o) { return n && o ? human_get_attitude_to_team(n, object_get_team(o)) : -1; }
void hear_gunfire(npc* n, human* s, const weapon_info* w) {
  if (ai_awareness* a = of(n)) react_to_gunfire(a, s, w);
}
void hear_bullet_impact(npc* n, human* s, const vector3& p) {
  if (ai_awareness* a = of(n)) react_to_bullet_strike(a, s, p);
}
void hear_building_damage(npc* n, human* by, const vector3& p) {
  if (ai_awareness* a = of(n)) react_to_building_damage(a, by, p);
}
void hear_building_collapse(npc* n, object* m) {
  if (ai_awareness* a = of(n)) react_to_building_collapse(a, m);
}
void hear_building_stress(npc* n, object* m) {
  if (ai_awareness* a = of(n)) react_to_building_stress(a, m);
}
void hear_vehicle_damage(npc* n, object* v, human* by, const vector3& p, bool hit_kind) {
  if (ai_awareness* a = of(n)) react_to_vehicle_damage(a, v, by, p, hit_kind);
}
// The bomb being set: a "projectile" fact of value 3 about the charge, a reaction request and a replan.
void note_object(npc* n, object* o, int kind, float) {
  // The value passed by the caller is ignored in favour of BOMB_VALUE. This slot writes the fact
  // and nothing more; the reaction and the replan come from the next two slots, which the caller
  // has to use as well.
  if (ai_awareness* a = of(n)) ai_awareness_note_object(a, o, kind, BOMB_VALUE, 0, AI_AW_WRITE);
}
void set_danger_object(npc* n, object* o) {
  if (n && o && n->ai_info) ai_request_reaction_to_bomb(o->handle, n->ai_info);
}
void request_replan(npc* n) {
  if (n && n->ai_info) ai_planner_request_replan(&n->ai_info->planner);
}
void hear_charge_placed(npc* n, object* charge) {
  if (ai_awareness* a = of(n)) react_to_charge_placed(a, charge);
}
void on_damaged(npc* n, object* attacker, float amount, const weapon_info* w) {
  if (ai_awareness* a = of(n)) react_to_damage_taken(a, attacker, amount, w);
}
void hear_bump(human* listener, human* other) {
  if (ai_awareness* a = ai_awareness_of(listener)) react_to_contact(a, other);
}
bool mover_in_reach(npc* n, object* mover, float reach) {
  const ai_awareness* a = of(n);
  object* target = nullptr;
  // A mover being in reach is not enough: it must be the one asked about, so another one found
  // first gives false.
  return a && ai_target_mover_in_reach(n, a, reach, AI_GROUND_TOLERANCE, &target) && target == mover;
}
// Forgetting a position: the character moved off by the game forgets its combat facts.
void forget_position(human* h) {
  if (ai_awareness* a = ai_awareness_of(h)) ai_awareness_forget_combat(a);
}

bool hostile_seen(ai_awareness* a, human* h, bool visible) { return react_to_hostile_seen(a, h, visible) != nullptr; }
bool unfriendly_seen(ai_awareness* a, human* h, bool visible) {
  return react_to_unfriendly_seen(a, h, visible) != nullptr;
}
bool human_seen(ai_awareness* a, human* h, bool clear) { return react_to_human_seen(a, h, clear) != nullptr; }

}  // namespace

void ai_reaction_listeners_fill(character_ai_services* ai) {
  // Both tables are filled by position. The three sight functions share one signature, so swapping
  // two of them would still compile and would send sightings to the wrong handler.
  ai_sight_reactions_install({hostile_seen, unfriendly_seen, human_seen});
  ai_shout_reactions_install({react_to_disturbance_shout, react_to_unfriendly, react_to_enemy_shout});
  // The sight and shout handlers are installed even without a service table; only the slots below
  // need one.
  if (!ai) return;
  ai->hear_pain = hear_pain;
  ai->hear_disturbance = hear_disturbance;
  ai->notice_object = notice_object;
  ai->hear_footsteps = hear_footsteps;
  ai->attitude_to = attitude_to;
  ai->hear_gunfire = hear_gunfire;
  ai->hear_bullet_impact = hear_bullet_impact;
  ai->hear_building_damage = hear_building_damage;
  ai->hear_building_collapse = hear_building_collapse;
  ai->hear_building_stress = hear_building_stress;
  ai->hear_vehicle_damage = hear_vehicle_damage;
  ai->note_object = note_object;
  ai->set_danger_object = set_danger_object;
  ai->request_replan = request_replan;
  ai->hear_charge_placed = hear_charge_placed;
  ai->npc_ai_on_damaged = on_damaged;
  ai->npc_ai_hear_bump = hear_bump;
  ai->target_mover_in_reach = mover_in_reach;
  ai->ai_forget_position = forget_position;
}
