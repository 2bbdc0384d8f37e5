/*
 * Warns living characters of heavy moving bodies and thrown items, and files what their own shots
 * struck. In a frame's update the heavy pass and then the thrown pass collect a few records from a
 * slice of a world list, starting at a cursor kept in g_pass, and test them against the living
 * characters. A record's path yields a danger from 0 to 2, which becomes the urgency of a hazard
 * fact. The shot half shares none of that state: ai_shot_check admits a target, ai_shot_update
 * gathers evidence about the line of fire, and ai_shot_record_result turns a result code into
 * facts. Its timers sit in the character's awareness and look records.
 */
#include "ai/perception/danger_passes.h"

#include <algorithm>
#include <cmath>

#include "ai/perception/ai_budgets.h"
#include "ai/perception/aim_checks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/perception.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/world_state.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "weapons/item.h"
#include "weapons/shot_record.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/world.h"

namespace {

struct heavy_record {
  object* obj = nullptr;
  ai_danger_path path;
  bool large = false;
};
struct thrown_record {
  object* obj = nullptr;
  ai_danger_path path;
  object_handle thrower = OBJECT_HANDLE_NONE;
};

// A reset assigns a fresh pass_state, so a new field needs a default that suits the start of a
// level.
struct pass_state {
  int heavy_cursor = 0;
  int thrown_cursor = 0;
  // Unset until the first full walk of the items, and an unset rest holds nothing back.
  timestamp thrown_rest;
  ai_danger_pass_stats stats;
};
pass_state g_pass;

// Added to the object's danger radius, not used in its place: a radius of 3 m warns out to 23 m.
constexpr float LARGE_WARNING_RANGE = 20.0f;
constexpr float THROWN_VIEW_RANGE = 12.0f;
constexpr int32_t ENGAGE_REFIRE_MS = 5000;

// The closest approach of a point to a segment, as the fraction along it (0..1).
float closest_fraction(const vector3& a, const vector3& b, const vector3& p) {
  const vector3 ab = b - a;
  const float len2 = vector3_length_squared(ab);
  // Two equal points, as for an object at rest, would divide by zero below; the start of the
  // segment stands for the whole of it.
  if (len2 <= 0.0f) return 0.0f;
  return std::clamp(vector3_dot(p - a, ab) / len2, 0.0f, 1.0f);
}

// Filters any world object down to a character that can be warned. The type and subtype tests must
// come before the cast, and a null object, a dead character or one without an AI record all give
// null.
ai_awareness* living_npc_awareness(object* o) {
  if (!o || o->type != OBJECT_TYPE_HUMAN || o->subtype != OBJECT_SUBTYPE_NPC) return nullptr;
  human* h = static_cast<human*>(o);
  return h->is_dead() ? nullptr : ai_awareness_of(h);
}

// Every living NPC with an AI record.
template <typename F>
void for_each_npc(F visit) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; w.objects && i < list.count; ++i)
    if (ai_awareness* a = living_npc_awareness(w.objects[list.items[i]])) visit(a);
}

// Walks the world's physical objects, those holding a body: navpoints, nodes and other inert
// objects never move the slice or its phase.
int collect_heavy(heavy_record* out) {
  world& w = world_main();
  const world_object_list& list = w.physical;
  // With 300 physical objects the slice is 300 / 15 + 50 = 70, so a full walk takes five frames if
  // the records don't fill up first. With 40 objects 40 / 15 + 50 = 52 is capped to 40.
  const int total = list.count;
  if (total <= 0 || !w.objects) return 0;
  // A list shorter than the slice is walked once, never twice in a frame (each object makes one
  // record at most).
  const int slice = std::min(total / AI_PASS_SLICES + AI_HEAVY_SLICE_EXTRA, total);
  int count = 0;
  // A full record array ends the walk early. The cursor then stands just after the last object
  // examined, so the next frame goes on from there and skips nothing.
  for (int step = 0; step < slice && count < AI_HEAVY_RECORDS_MAX; ++step) {
    // The wrap is tested before the read, because the list may have shrunk since the last frame
    // and left the cursor past its end.
    if (g_pass.heavy_cursor >= total) {
      g_pass.heavy_cursor = 0;
      ++g_pass.stats.heavy_rounds;
    }
    object* o = w.objects[list.items[g_pass.heavy_cursor++]];
    ai_heavy_threat t;
    // An empty slot or a harmless object still uses up a step, which keeps the cost of a frame
    // bounded.
    if (!o || !ai_heavy_threat_init(&t, o)) continue;
    out[count].obj = o;
    out[count].path = {{t.now, t.after_1s, t.after_2s}, t.radius};
    out[count].large = t.large;
    ++count;
  }
  return count;
}

// Unlike the heavy walk, this one stops at the end of the list and rests before it starts over, so
// a short list is not walked twice in a frame. With 30 items the slice is 30 / 15 + 5 = 7.
int collect_thrown(thrown_record* out) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_ITEM];
  if (list.count <= 0 || !w.objects) return 0;
  // The rest is honoured only at cursor 0, where the wrap below leaves it; a walk already under
  // way is never held up.
  if (g_pass.thrown_cursor == 0 && timestamp_valid(g_pass.thrown_rest) && !timestamp_elapsed(g_pass.thrown_rest))
    return 0;
  const int slice = list.count / AI_PASS_SLICES + AI_THROWN_SLICE_EXTRA;
  int count = 0;
  for (int step = 0; step < slice && count < AI_THROWN_RECORDS_MAX; ++step) {
    if (g_pass.thrown_cursor >= list.count) {
      g_pass.thrown_cursor = 0;
      ++g_pass.stats.thrown_rounds;
      timestamp_set(g_pass.thrown_rest, AI_THROWN_REST_MS);
      break;
    }
    object* o = w.objects[list.items[g_pass.thrown_cursor++]];
    ai_thrown_threat t;
    if (!o || !ai_thrown_threat_init(&t, o)) continue;
    out[count].obj = o;
    out[count].path = {{t.now, t.after_1s, t.after_2s}, t.radius};
    out[count].thrower = t.thrower;
    ++count;
  }
  return count;
}

void heavy_pass() {
  heavy_record records[AI_HEAVY_RECORDS_MAX];
  const int count = collect_heavy(records);
  g_pass.stats.heavy_records = count;
  if (count == 0) return;
  for_each_npc([&](ai_awareness* a) {
    const vector3 at = a->npc->position;
    // The smallest danger is the soonest one. A character gets one hazard fact at most from this
    // pass, for its worst record, and on a tie the earlier record stays. The value -1 means
    // nothing has threatened it yet.
    float best = -1.0f;
    object* worst = nullptr;
    for (int i = 0; i < count; ++i) {
      const heavy_record& r = records[i];
      const float danger = ai_path_danger(r.path, at);
      if (danger >= 0.0f && (best < 0.0f || danger < best)) {
        best = danger;
        worst = r.obj;
      }
      // This warning looks only at where the object is now and is given for each large record in
      // range, whether or not its path endangers the character.
      const float warn = r.path.radius + LARGE_WARNING_RANGE;
      if (r.large && vector3_distance_squared(at, r.path.points[0]) <= warn * warn)
        ai_awareness_note_object(a, r.obj, AI_AW_LARGE_DESTRUCTION, vector3_distance(at, r.path.points[0]), 0u,
                                 AI_AW_WRITE);
    }
    if (worst) ai_note_hazard(a, worst, ai_danger_urgency(best));
  });
}

// The thrower of a record becomes an enemy to engage when it is hostile and may soon throw again.
void engage_thrower(ai_awareness* a, const thrown_record& r) {
  human* thrower = human_from_handle(r.thrower);
  // The thrower may have gone since the record was made, and a throw by someone who is not hostile
  // to this character makes no enemy.
  if (!thrower || !objects_are_hostile(thrower, a->npc)) return;
  if (!ai_see_enemy(a, thrower, 1.0f, true)) return;
  // The fact is scored by squared distance. Only when it was really noted is the thrower put
  // forward as a target.
  const float d2 = vector3_distance_squared(a->npc->position, thrower->position);
  if (ai_awareness_note_object(a, thrower, AI_AW_SHOULD_ENGAGE_ENEMY, d2, 0u, AI_AW_WRITE))
    ai_consider_target(a, thrower);
}

void thrown_pass() {
  thrown_record records[AI_THROWN_RECORDS_MAX];
  const int count = collect_thrown(records);
  g_pass.stats.thrown_records = count;
  if (count == 0) return;
  for_each_npc([&](ai_awareness* a) {
    if (!(a->npc->human_flags[1] & HUMAN_F1_ACTIVE)) return;
    ai_view_frame_record frame;
    // The frame depends on the character alone, so it is built once and reused for all the
    // records.
    ai_view_frame(a, &frame);
    for (int i = 0; i < count; ++i) {
      const thrown_record& r = records[i];
      ai_view_params_record view;
      ai_view_params(a, r.obj, &view);
      // Must follow ai_view_params, which fills in the record; the fixed 12 m then replaces
      // whatever range it gave.
      view.range = THROWN_VIEW_RANGE;
      // The cone is tested against the item's present position, the danger against its whole
      // predicted path. An item heading for the character from behind therefore goes unnoticed.
      if (!ai_in_view_cone(a, r.path.points[0], view, frame)) continue;
      const float danger = ai_path_danger(r.path, a->npc->position);
      if (danger < 0.0f) continue;
      // The thrower's refire time left was checked when the record was made (at most 5999 ms);
      // the fact to engage it needs at most 5000 ms.
      if (ai_note_hazard(a, r.obj, ai_danger_urgency(danger)) && r.thrower != OBJECT_HANDLE_NONE) {
        const int32_t left = ai_weapon_refire_time_left(weapon_from_object(r.obj));
        if (left >= 0 && left <= ENGAGE_REFIRE_MS) engage_thrower(a, r);
      }
    }
  });
}

// An unset timer counts as elapsed.
bool timer_due(const timestamp& t) { return !timestamp_valid(t) || timestamp_elapsed(t); }

// Accepts null and objects that are not weapons, answering false, so callers may pass an unchecked
// conversion.
bool firearm_weapon(object* o) {
  weapon* w = weapon_from_object(o);
  return w && w->winfo && ai_category_is_firearm(w->winfo->ammo_type);
}

}  // namespace

// The points lie a second apart, so the result reads roughly as seconds until the danger arrives.
// Take radius 1 (reach 2.9 m), a path along x through 0, 10 and 20, and a point at x 15, 2 m to
// the side. The first segment comes no nearer than about 5.4 m; the second passes at 2 m, halfway
// along, which gives 1.5.
float ai_path_danger(const ai_danger_path& path, const vector3& point) {
  const float reach = path.radius + AI_DANGER_MARGIN;
  const float reach_sq = reach * reach;
  // Tested before the segments, since a point already in reach but somewhat ahead of the object
  // would otherwise get a fraction above 0.
  if (vector3_distance_squared(point, path.points[0]) <= reach_sq) return 0.0f;
  for (int segment = 0; segment < 2; ++segment) {
    const vector3& a = path.points[segment];
    const vector3& b = path.points[segment + 1];
    const float f = closest_fraction(a, b, point);
    if (vector3_distance_squared(point, vector3_lerp(a, b, f)) <= reach_sq) return static_cast<float>(segment) + f;
  }
  return -1.0f;
}

// Danger 0 gives 0.1, 1 gives 5.05 and 2 gives 10, so a lower number is the nearer danger. Callers
// drop the -1 of ai_path_danger first, as it would come out negative here.
float ai_danger_urgency(float danger) { return 0.1f + danger * (10.0f - 0.1f) / 2.0f; }

void ai_danger_passes_update() {
  heavy_pass();
  thrown_pass();
  g_pass.stats.heavy_cursor = g_pass.heavy_cursor;
  g_pass.stats.thrown_cursor = g_pass.thrown_cursor;
}

void ai_danger_passes_reset() { g_pass = pass_state{}; }

// Refers to the live statistics, which the next update or reset changes; copy them to compare
// frames.
const ai_danger_pass_stats& ai_danger_pass_stats_get() { return g_pass.stats; }

// ---- the shot check ----

bool ai_shot_check(ai_awareness* a, object* target, object* weapon_object) {
  if (!a || !a->npc) return false;
  if (!weapon_object) weapon_object = ai_npc_fired_weapon(a->npc);
  weapon* w = weapon_from_object(weapon_object);
  if (!firearm_weapon(w) || !target) return false;
  if (target->type == OBJECT_TYPE_HUMAN) {
    // A human target must appear in at least one fact of some kind; other objects need no such
    // knowledge.
    bool known = false;
    for (int kind = 0; kind < AI_AWARENESS_KINDS && !known; ++kind)
      known = ai_awareness_find_entry(a, target->handle, kind) != nullptr;
    if (!known) return false;
  }
  const int state = a->look.look_state;
  bool passes = state == AI_LOOK_FACT_AIMING || state == AI_LOOK_OBJECT_AIMING;
  // A turret's weapon is also accepted when its user sits in a vehicle or merely looks at an
  // object without aiming.
  if (!passes && w->turret != OBJECT_HANDLE_NONE)
    passes = a->npc->vehicle_handle != OBJECT_HANDLE_NONE || state == AI_LOOK_OBJECT;
  if (!passes) return false;
  // missing: the weapons' shot record of the frame for the AI; only the eye-line and test shots are
  // judged.
  ai_shot_update(a, w, nullptr);
  // True whatever the update found out. Its finding reaches the caller through the facts, not
  // through this answer.
  return true;
}

void ai_shot_record_result(ai_awareness* a, object* target, int code, const vector3& position) {
  // The range test also guards the five-entry flag table indexed at the end.
  if (!a || !a->npc || !target || code < 0 || code > 4) return;
  human* h = target->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(target) : nullptr;
  if (h && objects_are_hostile(h, a->npc)) {
    // A hit renews both the sighting and the last contact with a hostile human; the other codes up
    // to AI_SHOT_NEAR renew the sighting alone.
    if (code == AI_SHOT_HIT_TARGET) {
      if (ai_see_enemy(a, h, 1.0f, false))
        ai_awareness_note_object(a, h, AI_AW_LAST_CONTACT, ai_sight_score(a, h), ai_engaged_flag(a) | AI_AW_F_ENGAGED,
                                 AI_AW_WRITE);
    } else if (code <= AI_SHOT_NEAR) {
      ai_see_enemy(a, h, 1.0f, false);
    }
  }
  // Without a fire line object ai_shot_update takes no eye-line or test shots, so a blocked shot
  // stops them until the object is set again.
  if (code == AI_SHOT_BLOCKED) a->fire_line_object = nullptr;
  if (code <= AI_SHOT_NEAR) timestamp_set(a->shot_timers[1], a->look.shot_check_ticks);
  ai_awareness_set_single(a, AI_AW_SHOT_RESULT, target->handle, target->type, position, 0.0f,
                          AI_SHOT_RESULT_FLAGS[code], AI_AW_WRITE);
}

void ai_shot_update(ai_awareness* a, object* weapon_object, const shot_record* fired) {
  // Works on the character's current target from its status, which need not be the one
  // ai_shot_check was given.
  object* target = a ? object_from_handle(a->npc->status.target) : nullptr;
  weapon* w = weapon_from_object(weapon_object);
  if (!target || !firearm_weapon(w)) return;
  const bool fire_line = a->fire_line_object != nullptr;
  const bool hand_held = w->turret == OBJECT_HANDLE_NONE;
  // A cheap first test on its own timer, at most every 300 to 500 ms. Turret weapons and
  // characters in cover skip it and go on to the later tests.
  if (fire_line && hand_held && !human_is_in_cover(a->npc) && timer_due(a->shot_timers[0])) {
    timestamp_set(a->shot_timers[0], random_int_range(300, 500));
    if (!ai_eye_line_clear(a, target)) {
      ai_shot_record_result(a, target, AI_SHOT_BLOCKED, target->position);
      return;
    }
  }
  if (!timer_due(a->shot_timers[1])) return;
  // A real shot is judged before any test shot is spent. Near shots and misses settle nothing here
  // and fall through to the tests below.
  if (fired && fired->hit_object != OBJECT_HANDLE_NONE) {
    const ai_shot_info shot{fired->start, fired->hit_point, fired->hit_object, fired->piece_key};
    const int code = ai_classify_shot(a, target, shot, 0);
    if (code != AI_SHOT_NEAR && code != AI_SHOT_MISSED) {
      ai_shot_record_result(a, target, code, fired->hit_point);
      return;
    }
  }
  const ai_awareness_entry* last = ai_awareness_head(a, AI_AW_SHOT_RESULT);
  if (last && timestamp_time_since(last->time) < a->look.shot_check_ticks) return;
  if (!fire_line) return;
  // A blocked line is written directly with no flag. Going through ai_shot_record_result could
  // also restart the timer or drop the fire line object.
  if (!ai_clear_line_to_point(a, target->position, true)) {
    ai_awareness_set_single(a, AI_AW_SHOT_RESULT, target->handle, target->type, target->position, 0.0f, 0u,
                            AI_AW_WRITE);
    return;
  }
  ai_query_budget* budget = ai_budget(AI_BUDGET_SHOT_CHECK);
  // The request is counted before the comparison: with a budget of 3 the fourth is refused, and
  // the character tries again on a later call.
  if (!budget || ++budget->used > budget->budget) return;
  // Drawn before the result is recorded, since ai_shot_record_result restarts the shot timer with
  // this very interval.
  a->look.shot_check_ticks = random_int_range(350, 500);
  vector3 muzzle;
  matrix33 orientation;
  if (!weapon_get_muzzle_transform(w, &muzzle, &orientation)) return;
  vector3 end;
  if (!ai_aim_point(a, &end, target, nullptr, nullptr, false)) return;
  shot_record test;
  weapon_shot_record_init(muzzle, end, &test, w->winfo);
  // Starts as a shot that reaches the aim point and strikes nothing; it is kept if the test shot
  // reports no hit.
  ai_shot_info shot{muzzle, end, OBJECT_HANDLE_NONE, -1};
  if (weapon_fire(a->npc, &test, false, 0.0f)) shot = {muzzle, test.hit_point, test.hit_object, test.piece_key};
  // Striking nothing counts as hitting the target, because the shot was aimed at it and nothing
  // stood in the way.
  const int code = shot.struck == OBJECT_HANDLE_NONE ? AI_SHOT_HIT_TARGET : ai_classify_shot(a, target, shot, 1);
  ai_shot_record_result(a, target, code, shot.impact);
}
