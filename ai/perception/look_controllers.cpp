/*
 * Turns a character's look state into a point for it to look at, or clears its look. The
 * dispatcher at the end picks a controller by state: two follow a single fact or object, while the
 * alert, sweep and watch controllers decide anew as their timers run out. For alert and sweep,
 * ai_find_look_candidate ranks what deserves a look, and ai_choose_look remembers the pick and
 * reports when it changes. Timers, side flags, phases and the remembered pick live in the
 * awareness's look record, so a controller resumes where the previous call stopped. Turning away
 * from a corpse stands outside the dispatcher and clears the state first.
 */
#include "ai/perception/look_controllers.h"

#include <cmath>

#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/district_levels.h"
#include "ai/perception/look_state.h"
#include "ai/perception/los_table.h"
#include "ai/perception/perception.h"
#include "ai/records/npc_ai_fields.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_look.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "physics/vehicle_contact.h"
#include "services/audio_services.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int32_t RECENT_FACT_MS = 3000;
constexpr int32_t LEADER_SOUND_MS = 300;
constexpr float FACT_RAISE = 1.33f;
constexpr float SIDE_REACH = 2.0f;
constexpr float PROBE_LENGTH = 3.0f;
// Shares one byte with the two open bits: this bit says which side is probed next, the others what
// the last probe of each side found.
constexpr uint8_t SIDE_NEXT_PLUS = 0x1;
constexpr uint8_t PLUS_OPEN = 0x2;
constexpr uint8_t MINUS_OPEN = 0x4;
// The two side phases double as answers of pick_direction, which uses -1 for ahead and -2 for no
// direction, so no phase may take those values.
constexpr int PHASE_MINUS = 0;
constexpr int PHASE_PLUS = 1;
constexpr int PHASE_CHOSEN = 2;
constexpr int PHASE_AHEAD = 3;
constexpr uint32_t LOCATION_LINE_CLEAR = 0x4000;  // a clear line to the believed location was found

void set_hold(human* h, float seconds) { h->ai_marks.look_hold_time = seconds; }

void look_point(ai_awareness* a, const vector3& point, bool aim, float hold) {
  human_set_look_target(point, a->npc, aim, 0.0f);
  set_hold(a->npc, hold);
}

void look_nothing(ai_awareness* a) {
  human_clear_look_target(a->npc);
  set_hold(a->npc, -1.0f);
}

bool timer_passed(const timestamp& t) { return !timestamp_valid(t) || timestamp_elapsed(t); }

// An unset time counts as infinitely long ago. A direction never looked at thus wins in
// pick_direction, and a fact without a time fails the tests for recent ones.
int32_t since(const timestamp& t) { return timestamp_valid(t) ? timestamp_time_since(t) : INT32_MAX; }

human* human_of_object(object* o) { return o && o->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(o) : nullptr; }

vector3 head_point(human* h) {
  vector3 p;
  matrix33 m;
  human_get_head_transform(h, &p, &m);
  return p;
}

// Takes the vector by value, so the caller's facing stays as it was.
vector3 rotated(vector3 v, float angle) {
  vector3_rotate_y(v, angle);
  return v;
}

bool recent(const ai_awareness* a, object_handle handle) {
  for (int i = 0; i < a->look.recent_count && i < 2; ++i)
    if (a->look.recent_looks[i] == handle) return true;
  return false;
}

bool moving_vehicle_worth_a_look(ai_awareness* a, object* v) {
  const character_vehicle_services& vs = character_vehicle_services_get();
  if (!v || v->type != OBJECT_TYPE_VEHICLE || v->is_dead() || !vs.vehicle_is_active(v)) return false;
  // missing: the vehicles' word on a driver who is leaving; any driver counts.
  if (!vs.vehicle_get_driver(v)) return false;
  const vector3 velocity = vs.vehicle_velocity(v);
  // Compares squares: anything slower than 5 m/s is ignored.
  if (vector3_length_squared(velocity) < 25.0f) return false;
  const float d2 = object_box_distance_squared(a->npc->position, v);
  // Within 5 m of the vehicle's box its direction doesn't matter. Up to 15 m it must be coming
  // closer, which is so when its velocity and the line from it to the character point the same
  // way.
  if (d2 <= 25.0f) return true;
  return d2 <= 225.0f && vector3_dot(velocity, a->npc->position - v->position) > 0.0f;
}

object* flyer_in_sight(ai_awareness* a) {
  const character_vehicle_services& vs = character_vehicle_services_get();
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  for (int i = 0; w.objects && i < list.count; ++i) {
    object* v = w.objects[list.items[i]];
    if (!v || v->subtype != VEHICLE_SUBTYPE_FLYER) continue;
    if (v->is_dead() || !vs.vehicle_is_active(v) || !vs.vehicle_get_driver(v)) continue;
    // Takes the first flyer within 100 m in list order, not the nearest, and tests no line of
    // sight.
    if (vector3_distance_squared(v->position, a->npc->position) <= 10000.0f) return v;
  }
  return nullptr;
}

// The first object of the kind's facts in the cone that is not a recent look.
object* first_in_cone(ai_awareness* a, int kind, const vector3& facing) {
  for (ai_awareness_entry* e = ai_awareness_head(a, kind); e; e = ai_awareness_next_entry(a, e)) {
    object* o = object_from_handle(e->handle);
    if (o && !recent(a, o->handle) && ai_look_in_cone(a, o, facing)) return o;
  }
  return nullptr;
}

object* ahead_candidate(ai_awareness* a, const vector3& facing) {
  npc_ai_info* info = a->owner;
  // missing: the leader followed in formation (the formation slots); none is.
  if (info && ai_squad_kind_is(info, 1)) {
    // missing: the squads' owning player; only a kind-1 target that is a player counts.
    human* h = human_of_object(ai_squad_target(info));
    // The squad's player target is the one candidate here that needs no cone test; it is looked at
    // even when it stands behind the character.
    if (h && h->is_player && !recent(a, h->handle)) return h;
  }
  if (object* o = first_in_cone(a, AI_AW_UNFRIENDLY, facing)) return o;
  object* speaker = audio_services_get().pa_loudspeaker();
  if (speaker && !recent(a, speaker->handle) && ai_look_in_cone(a, speaker, facing)) return speaker;
  // Tried in this order, so an ally in the cone hides a friendly or a vehicle, however near those
  // are.
  for (int kind : {AI_AW_CLOSEST_ALLY, AI_AW_CLOSEST_FRIENDLY, AI_AW_VEHICLE})
    if (object* o = first_in_cone(a, kind, facing)) return o;
  return nullptr;
}

// The entry of the current choice: the kind's first when no handle is kept.
ai_awareness_entry* choice_entry(ai_awareness* a) {
  // The look record keeps a handle and a kind, not a pointer, so a fact removed in the meantime
  // comes back as null here and not as a stale entry.
  const ai_look_record& l = a->look;
  if (l.idle_look_kind < 0) return nullptr;
  if (l.idle_look_handle == OBJECT_HANDLE_NONE) return ai_awareness_head(a, l.idle_look_kind);
  return ai_awareness_find_entry(a, l.idle_look_handle, l.idle_look_kind);
}

// Probes the side the flag picks and records whether it is open; then the other side goes next.
void probe_side(ai_awareness* a, const vector3& f) {
  // Casts one ray per call and alternates sides, so one of the two open bits always dates from an
  // earlier call.
  ai_look_record& l = a->look;
  const bool plus = (l.look_flags & SIDE_NEXT_PLUS) != 0;
  const bool open = ai_side_is_open(a->npc, rotated(f, plus ? l.sweep_angle : -l.sweep_angle));
  const uint8_t bit = plus ? PLUS_OPEN : MINUS_OPEN;
  l.look_flags = static_cast<uint8_t>(open ? (l.look_flags | bit) : (l.look_flags & ~bit));
  l.look_flags ^= SIDE_NEXT_PLUS;
}

// Picks among ahead, the + side and the - side the one looked at longest ago (ties keep the
// earlier); -1 ahead, else the phase of the side.
int pick_direction(ai_awareness* a, bool ahead_ok) {
  const ai_look_record& l = a->look;
  // Stays -2 when no direction is allowed; callers then keep their phase. Looked ahead 4 s ago, to
  // the + side 2.5 s ago and never to the - side, all allowed: the - side wins.
  int best = -2;
  int32_t best_age = -1;
  auto consider = [&](bool allowed, int choice, const timestamp& t) {
    const int32_t age = since(t);
    if (allowed && age > best_age) {
      best = choice;
      best_age = age;
    }
  };
  consider(ahead_ok, -1, l.sweep_time_ahead);
  consider((l.look_flags & PLUS_OPEN) != 0, PHASE_PLUS, l.sweep_time_plus);
  consider((l.look_flags & MINUS_OPEN) != 0, PHASE_MINUS, l.sweep_time_minus);
  return best;
}

void side_look(ai_awareness* a, const vector3& base, float angle, bool aim) {
  // The point lies 2 m from the head and so only sets a direction. The short hold suits a look
  // that is renewed on each call while its phase lasts.
  look_point(a, head_point(a->npc) + rotated(base, angle) * SIDE_REACH, aim, 0.15f);
}

}  // namespace

void ai_look_push_recent(ai_awareness* a, int32_t handle) {
  ai_look_record& l = a->look;
  int slot;
  // Keeps the last two looks. A goes to slot 0 and B to slot 1; then C takes slot 1 - 1 = 0 and
  // replaces A, the older one.
  if (l.recent_count < 2)
    slot = l.recent_count++;
  else
    slot = 1 - l.recent_index;
  l.recent_looks[slot] = handle;
  l.recent_index = slot;
}

void ai_look_fact(ai_awareness* a) {
  const ai_awareness_entry* e = ai_awareness_current_entry(a);
  if (!e) {
    // Going to AI_LOOK_NOTHING along with clearing the look makes later runs do nothing until
    // another state is set.
    look_nothing(a);
    a->look.look_state = AI_LOOK_NOTHING;
    return;
  }
  const float raise = e->object_type == OBJECT_TYPE_HUMAN ? FACT_RAISE : 0.0f;
  look_point(a, e->position + vector3{0.0f, raise, 0.0f}, a->look.look_state == AI_LOOK_FACT_AIMING, 0.5f);
}

void ai_look_object(ai_awareness* a) {
  const int state = a->look.look_state;
  object* o = object_from_handle(a->look.target_handle);
  if (!o) {
    // When the object is gone, the character falls back to its current fact and keeps aiming if it
    // was aiming. If that state is refused, it looks at nothing.
    const int fallback = state == AI_LOOK_OBJECT_AIMING ? AI_LOOK_FACT_AIMING : AI_LOOK_FACT;
    if (!ai_set_look_state(a, fallback, a->look.aim_mode, -1)) {
      look_nothing(a);
      a->look.look_state = AI_LOOK_NOTHING;
    }
    return;
  }
  ai_look_at_object(a, o, state == AI_LOOK_OBJECT_AIMING, 0.0f, false);
}

vector3 ai_look_facing(ai_awareness* a) {
  human* n = a->npc;
  // A nonzero facing mode puts the alternate facing in place of the body's. The height is dropped
  // before normalising, so the side angles turn in the horizontal plane.
  vector3 f = n->ai_marks.facing_mode != 0 ? n->ai_marks.alternate_facing : n->orientation.forward;
  f.y = 0.0f;
  vector3_normalize_xz_safe(f);
  return f;
}

bool ai_look_in_cone(ai_awareness* a, object* o, const vector3& facing) {
  if (!a || !a->npc || !o) return false;
  // This direction keeps its height while the facing is flat, so an object far above or below can
  // fall outside the cone even when it is straight ahead.
  const vector3 d = vector3_normalized_safe(o->position - a->npc->position);
  // The limit is a cosine: a larger value means a narrower cone.
  const float limit = human_action_timer_running(a->npc) ? a->look.look_cos_busy : a->look.look_cos;
  return vector3_dot(facing, d) >= limit;
}

bool ai_side_is_open(human* n, const vector3& direction) {
  if (!n) return false;
  vector3 eye;
  human_get_eye_point(n, &eye);
  ai_los_ray_context context;
  context.sides[0] = ai_los_ignore_set(n);
  return ai_los_cast_line(eye, eye + direction * PROBE_LENGTH, &context);
}

// Walks a fixed ranking and stops at the first match: a fresh combat sound, a fresh location of an
// enemy that may be engaged, any other sound, a moving vehicle, a flyer, the player for one team,
// and last something ahead. The ahead flag is set only in that last case, even if nothing is
// found. The entry can come without an object, and the object without an entry.
void ai_find_look_candidate(ai_awareness* a, bool* ahead, ai_awareness_entry** entry, object** obj,
                            const vector3* facing) {
  *ahead = false;
  *entry = nullptr;
  *obj = nullptr;
  if (ai_awareness_entry* e = ai_awareness_find_latest(a, AI_AW_COMBAT_SOUND)) {
    if (since(e->time) <= RECENT_FACT_MS) {
      *entry = e;
      *obj = object_from_handle(e->handle);
      return;
    }
  }
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_ENEMY_LOCATION); e; e = ai_awareness_next_entry(a, e)) {
    object* o = object_from_handle(e->handle);
    if (!o || since(e->time) > RECENT_FACT_MS) continue;
    if (ai_engage_block_reason(a, human_of_object(o)) != 0) continue;
    *entry = e;
    *obj = o;
    return;
  }
  // Has no age limit, unlike the two kinds above: such a sound holds the look for as long as its
  // fact exists, unless one of them outranks it.
  if (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_MISC_SOUND)) {
    *entry = e;
    *obj = object_from_handle(e->handle);
    return;
  }
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_VEHICLE); e; e = ai_awareness_next_entry(a, e)) {
    object* v = object_from_handle(e->handle);
    if (moving_vehicle_worth_a_look(a, v)) {
      *entry = e;
      *obj = v;
      return;
    }
  }
  if (object* flyer = flyer_in_sight(a)) {
    *obj = flyer;
    return;
  }
  const player* p = local_player_get();
  if (a->npc->team == TEAM_VURUREDO && p && vector3_distance_squared(p->position, a->npc->position) <= 400.0f) {
    *obj = object_from_handle(p->handle);
    return;
  }
  *ahead = true;
  *obj = ahead_candidate(a, facing ? *facing : ai_look_facing(a));
}

bool ai_choose_look(ai_awareness* a, ai_awareness_entry** entry, object** obj, const vector3* facing) {
  ai_look_record& l = a->look;
  // Both former values must be read before the new choice overwrites the handle and kind they are
  // found by.
  ai_awareness_entry* before_entry = choice_entry(a);
  object* before_obj = object_from_handle(l.idle_look_handle);
  // True when something was remembered but both its object and its fact are gone. Without this,
  // finding nothing now would compare equal to the vanished choice, and the look would never be
  // cleared.
  const bool lost =
      !before_obj && (l.idle_look_handle != OBJECT_HANDLE_NONE || l.idle_look_kind != -1) && !before_entry;
  bool ahead = false;
  ai_find_look_candidate(a, &ahead, entry, obj, facing);
  if (lost || *entry != before_entry || *obj != before_obj) {
    // Only picks from ahead wear off, after 2 to 5 seconds. Sounds, enemies and vehicles stay
    // until they vanish or something outranks them.
    if (ahead)
      timestamp_set(l.idle_look_timer, random_int_range(2000, 5000));
    else
      l.idle_look_timer = timestamp{};
    l.idle_look_handle = *obj ? (*obj)->handle : OBJECT_HANDLE_NONE;
    l.idle_look_kind = *entry ? (*entry)->kind : -1;
    return true;
  }
  // Expiry doesn't change the look yet. It marks the pick as recent, so the next search passes
  // over it and reports the change then.
  if (ahead && timestamp_valid(l.idle_look_timer) && timestamp_elapsed(l.idle_look_timer)) {
    ai_look_push_recent(a, *obj ? (*obj)->handle : OBJECT_HANDLE_NONE);
    timestamp_set(l.idle_look_timer, random_int_range(2000, 5000));
  }
  return false;
}

void ai_look_alert(ai_awareness* a) {
  human* n = a->npc;
  human* leader = human_of_object(ai_get_squad_leader_or_player(a->owner, true));
  const player* p = local_player_get();
  // Without a leader, an allied player within 10 m takes that part.
  if (!leader && p && objects_are_allied(n, p) && vector3_distance_squared(p->position, n->position) <= 100.0f)
    leader = human_from_handle(p->handle);
  // Applies while the leader's weapon use timer is set and still running, that is, shortly after
  // using a ranged weapon.
  if (leader && leader != n && timestamp_valid(leader->status.timers[HUMAN_STATUS_WEAPON_USE_TIMER]) &&
      !timestamp_elapsed(leader->status.timers[HUMAN_STATUS_WEAPON_USE_TIMER]) && human_has_ranged_weapon(leader)) {
    const ai_awareness_entry* heard = ai_awareness_find_entry(a, leader->handle, AI_AW_COMBAT_SOUND);
    // Only a shot heard from the leader less than 300 ms ago turns the head. Otherwise the return
    // leaves the present look untouched and keeps idle choices from replacing it.
    if (!heard || since(heard->time) >= LEADER_SOUND_MS) return;
    const vector3 q = leader->look_point;
    // Tells whether the leader is looking at this very character: its look point lies within 0.5 m
    // sideways and between 0.5 m below and 2.4 m above the position. Copying that point would mean
    // looking into itself, so it looks at the leader's head.
    const float rise = q.y - n->position.y;
    if (vector3_distance_squared_xz(q, n->position) <= 0.25f && rise >= -0.5f && rise <= 2.4f)
      look_point(a, head_point(leader), false, 0.5f);
    else
      look_point(a, q, false, 0.5f);
    return;
  }
  if (n->team == TEAM_CIVILIAN && a->owner && ai_district_morale_level(a->owner) == 0 &&
      !(a->owner->personality & AI_TRAIT_STANDS_UP_TO_ARMY)) {
    const ai_awareness_entry* u = ai_awareness_head(a, AI_AW_UNFRIENDLY);
    human* h = u ? human_from_handle(u->handle) : nullptr;
    // With an unfriendly human within 15 m, a civilian of a low-morale district keeps its eyes in
    // front: 4 m ahead at the height of its own position, not of its head.
    if (h && vector3_distance_squared(h->position, n->position) <= 225.0f) {
      look_point(a, n->position + n->orientation.forward * 4.0f, false, 0.5f);
      return;
    }
  }
  // Fetched before ai_choose_look can replace the remembered choice; it serves the last line,
  // which runs when nothing changed.
  ai_awareness_entry* current = choice_entry(a);
  ai_look_record& l = a->look;
  if (timer_passed(l.look_timer)) {
    timestamp_set(l.look_timer, random_int_range(1000, 1500));
    ai_awareness_entry* e = nullptr;
    object* o = nullptr;
    if (ai_choose_look(a, &e, &o, nullptr)) {
      if (e)
        look_point(a, e->position, false, 0.25f);
      else if (o)
        ai_look_at_object(a, o, false, 0.25f, true);
      else
        look_nothing(a);
      return;
    }
  }
  // Follows a remembered fact as its position is updated. A choice that is an object without a
  // fact is not renewed here.
  if (current) look_point(a, current->position, false, 0.25f);
}

void ai_look_sweep(ai_awareness* a) {
  ai_look_record& l = a->look;
  const vector3 f = ai_look_facing(a);
  if (timer_passed(l.look_timer)) {
    timestamp_set(l.look_timer, random_int_range(400, 500));
    ai_awareness_entry* e = nullptr;
    object* o = nullptr;
    ai_choose_look(a, &e, &o, &f);
    const bool chosen = e || o;
    probe_side(a, f);
    const bool plus_open = (l.look_flags & PLUS_OPEN) != 0, minus_open = (l.look_flags & MINUS_OPEN) != 0;
    // Looking at nothing ahead is allowed only while a side is blocked. With both sides open and
    // nothing chosen, the look swings between the sides.
    const bool ahead_ok = chosen || !(plus_open && minus_open);
    // A combat sound takes over at once, without waiting for the sweep timer.
    if (e && e->kind == AI_AW_COMBAT_SOUND) {
      look_point(a, e->position, false, 1.0f);
      l.sweep_phase = PHASE_CHOSEN;
    } else {
      bool decide = timer_passed(l.sweep_timer);
      // A phase ends early once its reason is gone: the side looked at has closed, the chosen
      // thing has vanished, or, for an empty look ahead, something was found or both sides have
      // opened.
      switch (l.sweep_phase) {
        case PHASE_MINUS: decide = decide || !minus_open; break;
        case PHASE_PLUS: decide = decide || !plus_open; break;
        case PHASE_CHOSEN: decide = decide || !chosen; break;
        default: decide = decide || !(!chosen && ahead_ok); break;
      }
      if (decide) {
        const int pick = pick_direction(a, ahead_ok);
        if (pick == -1) {
          if (o) {
            ai_look_at_object(a, o, false, 0.25f, true);
            l.sweep_phase = PHASE_CHOSEN;
          } else if (e) {
            look_point(a, e->position, false, 0.25f);
            l.sweep_phase = PHASE_CHOSEN;
          } else {
            look_nothing(a);
            l.sweep_phase = PHASE_AHEAD;
          }
          // A delay of 0 stamps the present moment, from which pick_direction later measures how
          // long ago this direction was looked at.
          timestamp_set(l.sweep_time_ahead, 0);
        } else if (pick == PHASE_PLUS) {
          timestamp_set(l.sweep_time_plus, 0);
          l.sweep_phase = PHASE_PLUS;
        } else if (pick == PHASE_MINUS) {
          timestamp_set(l.sweep_time_minus, 0);
          l.sweep_phase = PHASE_MINUS;
        }
        // A character that faces by its alternate facing changes direction about twice as often.
        const bool turning = a->npc->ai_marks.facing_mode != 0;
        timestamp_set(l.sweep_timer, turning ? random_int_range(1200, 1800) : random_int_range(2500, 3500));
      }
    }
  }
  // Outside the timer block on purpose: the side point moves with the head and the facing, and its
  // 0.15 s hold needs renewing between decisions.
  if (l.sweep_phase == PHASE_MINUS) side_look(a, f, -l.sweep_angle, false);
  if (l.sweep_phase == PHASE_PLUS) side_look(a, f, l.sweep_angle, false);
}

void ai_look_watch_target(ai_awareness* a) {
  human* n = a->npc;
  ai_awareness_entry* e = ai_awareness_find_entry(a, n->status.target, AI_AW_ENEMY_LOCATION);
  if (!e) {
    // Without a location for the target there is nothing to watch, so the character drops to the
    // alert look and keeps the handle and kind it had.
    ai_awareness_set_target(a, a->look.target_handle, a->look.target_kind, AI_LOOK_ALERT, AI_AIM_LOOK, 0);
    return;
  }
  ai_look_record& l = a->look;
  vector3 d = e->position - n->position;
  d.y = 0.0f;
  vector3_normalize_xz_safe(d);
  if (timer_passed(l.look_timer)) {
    // Once a clear line was found, the flag on the fact saves further rays. The line is tested to
    // 1 m above the believed location.
    if (!(e->flags & LOCATION_LINE_CLEAR) && ai_clear_line_to_point(a, e->position + vector3{0.0f, 1.0f, 0.0f}, false))
      e->flags |= LOCATION_LINE_CLEAR;
    probe_side(a, d);
    const bool plus_open = (l.look_flags & PLUS_OPEN) != 0, minus_open = (l.look_flags & MINUS_OPEN) != 0;
    const bool ahead_ok = !(plus_open && minus_open);
    // As in the sweep, a phase ends before its time when its side closes, or when both sides open
    // during a look ahead. Here, ahead means towards the believed location, not the body's facing.
    bool decide = timer_passed(l.sweep_timer);
    if (l.sweep_phase == PHASE_MINUS) decide = decide || !minus_open;
    if (l.sweep_phase == PHASE_PLUS) decide = decide || !plus_open;
    if (l.sweep_phase == PHASE_AHEAD) decide = decide || (plus_open && minus_open);
    if (decide) {
      const int pick = pick_direction(a, ahead_ok);
      if (pick == -1) {
        l.sweep_phase = PHASE_AHEAD;
        timestamp_set(l.sweep_time_ahead, 0);
      } else if (pick == PHASE_PLUS) {
        l.sweep_phase = PHASE_PLUS;
        timestamp_set(l.sweep_time_plus, 0);
      } else if (pick == PHASE_MINUS) {
        l.sweep_phase = PHASE_MINUS;
        timestamp_set(l.sweep_time_minus, 0);
      }
      timestamp_set(l.sweep_timer, random_int_range(700, 1000));
    }
    timestamp_set(l.look_timer, random_int_range(250, 400));
  }
  // Closer than 7 m the character also aims while it looks.
  const bool aim = vector3_distance_squared(e->position, n->position) < 49.0f;
  if (l.sweep_phase == PHASE_MINUS) side_look(a, d, -l.sweep_angle, aim);
  if (l.sweep_phase == PHASE_PLUS) side_look(a, d, l.sweep_angle, aim);
  if (l.sweep_phase == PHASE_AHEAD) look_point(a, head_point(n) + d * SIDE_REACH, aim, 0.15f);
}

// For civilians only, and only with a corpse within 5 m measured horizontally; otherwise the look
// is left as it is.
void ai_look_away_from_corpse(ai_awareness* a) {
  if (!a || !a->npc || a->npc->team != TEAM_CIVILIAN) return;
  human* n = a->npc;
  const ai_awareness_entry* nearest = nullptr;
  float best = 0.0f;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_CORPSE); e; e = ai_awareness_next_entry(a, e)) {
    const float d2 = vector3_distance_squared_xz(e->position, n->position);
    if (!nearest || d2 < best) {
      nearest = e;
      best = d2;
    }
  }
  if (!nearest || best > 25.0f) return;
  // The old target and state are cleared before the new look is set. A controller still active in
  // ai_look_controllers_run would soon overwrite this point.
  a->look.target_handle = OBJECT_HANDLE_NONE;
  a->look.target_kind = -1;
  a->look.look_state = AI_LOOK_NOTHING;
  ai_set_aim_mode(a, -1, AI_AIM_LOOK);
  a->look.vision_mode = 0;
  look_nothing(a);
  const matrix33& m = n->orientation;
  // The sign tells the side: a corpse to the right gives a positive product, and the look goes to
  // the left.
  const bool corpse_right = vector3_dot(nearest->position - n->position, m.right) > 0.0f;
  const vector3 side = corpse_right ? -m.right : m.right;
  // For an upright character this is 1 m to the side, 1 m ahead and 1.9 - 1 = 0.9 m above its
  // position, so the gaze goes away and down.
  const vector3 point = n->position + side + m.forward - m.up + vector3{0.0f, 1.9f, 0.0f};
  look_point(a, point, false, -1.0f);
}

void ai_look_controllers_run(ai_awareness* a) {
  if (!a || !a->npc) return;
  switch (a->look.look_state) {
    case AI_LOOK_FACT:
    case AI_LOOK_FACT_AIMING: ai_look_fact(a); break;
    case AI_LOOK_OBJECT:
    case AI_LOOK_OBJECT_AIMING: ai_look_object(a); break;
    case AI_LOOK_ALERT: ai_look_alert(a); break;
    case AI_LOOK_SWEEP_45:
    case AI_LOOK_SWEEP_90: ai_look_sweep(a); break;
    case AI_LOOK_WATCH_TARGET: ai_look_watch_target(a); break;
    // States without a controller, AI_LOOK_NOTHING among them, leave the last look in place.
    default: break;
  }
}
