// The combat and civilians scene, as "-script demo_combat_setup.txt -input demo_combat.txt" runs it at
// 30 frames a second: the house's three riflemen, a fourth soldier beside the stationary gun, four
// civilians strolling on the pedestrian ring west of the house and a second car with a civilian at
// its wheel on the west road south of the gun. The player walks east into the riflemen's view, stands while they react
// to him, take cover and fire, then sprints back west away from them: one throws a grenade after him. The car cruises
// along the road until its driver hears the fight, then flees on along it. Every checkpoint's frame is fixed by the
// table below and each is also held to its bound; a second run gives the same positions and frames bit for bit. Each
// rifleman's bursts keep to the firing pattern: no burst longer than it allows at the distance fired from, and no pause
// between two bursts of one plan step shorter than its shortest pause there. No rifleman opens fire while the ally
// beside it (within 15 m, its closest-ally fact) has just opened fire itself.
//
// Re-taking the frames after a change of behaviour: run the case, and copy the frames its failures
// name ("... found N") into CHECKPOINTS; nothing else holds a frame.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "ai/combat/combat_fire.h"
#include "ai/combat/cover_search.h"
#include "ai/combat/grenade_solver.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "tests/game/scene_record.h"
#include "vehicles/vehicle.h"
#include "weapons/firing_patterns.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/level_objects/path_road.h"
#include "world/object_names.h"

namespace demo_combat_game {
namespace {

constexpr uint32_t FRAMES = 1200;  // 40 s at 30 frames a second
constexpr int64_t FRAME_US = 33333;
constexpr uint32_t START_FRAME = 30;   // the player has stood still for the level's first second
constexpr uint32_t SPRINT_FROM = 490;  // "demo_combat.txt": the back and sprint keys go down
constexpr int PLAN_TEXT = 128;
// The console's answers asked in the fight: a rifleman's behaviour, and three refusals.
constexpr uint32_t ASK_FRAME = 490;
const char* const ASKED[] = {"ai_behaviour rifleman_2", "ai_behaviour nobody", "npc_seat driver demo_car 9",
                             "npc_ambient"};
constexpr int ASKS = 4;
constexpr int ANSWER_TEXT = 256;

// The characters by the names "demo_combat_setup.txt" gives them.
enum who : int {
  RIFLEMAN_1,
  RIFLEMAN_2,
  RIFLEMAN_3,
  GUNNER,
  CIVILIAN_1,
  CIVILIAN_2,
  CIVILIAN_3,
  CIVILIAN_4,
  DRIVER,
  WHO
};
const char* const NAMES[WHO] = {"rifleman_1", "rifleman_2", "rifleman_3", "gunner", "civilian_1",
                                "civilian_2", "civilian_3", "civilian_4", "driver"};
constexpr int RIFLEMEN = 3;
constexpr bool is_civilian(int i) { return i >= CIVILIAN_1 && i <= CIVILIAN_4; }

// ---- the checkpoints: the frames the first run gave, each also held to a bound below ----
enum checkpoint : int {
  CP_COVER_PLAN_1,  // the first frame the rifleman's plan was the cover plan
  CP_COVER_PLAN_2,
  CP_COVER_PLAN_3,
  CP_STEPPED_OUT_2,  // the first frame it stood stepped out at its node
  CP_TURRET_PLAN,    // the gunner's plan holds the turret's steps
  CP_MOUNTED,        // it works the gun
  CP_GRENADE_PLAN,   // a rifleman's plan holds a grenade throw
  CP_RELEASED,       // the grenade projectile appeared
  CP_DETONATED,      // it went away
  CP_FLEE_1,         // the first frame the civilian's goal was a flight with "flee!" in the plan
  CP_FLEE_2,
  CP_FLEE_3,
  CP_FLEE_4,
  CP_DRIVER_DANGER,  // the first frame the driver held a danger fact
  CP_CAR_FLEES,      // the first frame the driver's plan was the car's flight
  CHECKPOINTS_COUNT,
};
struct expected_frame {
  const char* what;
  int32_t frame;
};
const expected_frame CHECKPOINTS[CHECKPOINTS_COUNT] = {
    {"rifleman_1 cover plan", 79},
    {"rifleman_2 cover plan", 120},
    {"rifleman_3 cover plan", 0},  // never: see RIFLEMEN_IN_COVER
    {"rifleman_2 stepped out at its node", 328},
    {"gunner turret plan", 90},
    {"gunner on the gun", 135},
    {"grenade plan", 562},
    {"grenade released", 576},
    {"grenade detonated", 712},
    {"civilian_1 flees", 81},
    {"civilian_2 flees", 81},
    {"civilian_3 flees", 81},
    {"civilian_4 flees", 81},
    {"driver hears the danger", 152},
    {"car flees", 152},
};

const char* const COVER_PLAN = "go to cover, transition to cover, cover step out, attack from cover";
// A rifleman first reacts to the player ("react"), then plans the fight within the reaction's
// longest look, 1.6 s (48 frames), and a few frames more when another soldier's call for covering
// fire comes while he reacts: the call asks him to plan again, the planner waits for the locked
// reaction to end, and the new plan takes the finished reaction up once more before the fight
// (the second rifleman: 49 frames of look, 51 to the fight).
constexpr int32_t REACTION_LONGEST_FRAMES = 48 + 6;
// The riflemen whose first fight plan is the cover plan. The third plans after the first has
// chosen its node; its cover search then reaches no node that keeps it from the player, so it
// attacks from where it stands.
constexpr int RIFLEMEN_IN_COVER = 2;
// The plan comes within this many frames of the sprint's start: the soldier's tracked speed of the
// player (the rule wants him running away for 1.5 s) and a replan first.
constexpr int32_t GRENADE_PLAN_WITHIN = 150;
// The detonation lies within half the throw's length of the aim and this much more (the bounce
// comes down at half to three quarters of the way and rolls on; the cone and jitter add the rest).
constexpr float AIM_SPREAD = 2.0f;
constexpr int32_t NO_SECOND_THROW_FRAMES = 300;  // 10 s
constexpr int32_t FLEE_AFTER_BLAST_FRAMES = 60;  // 2 s
constexpr int32_t FLED_FRAMES = 300;             // 10 s
constexpr float FLED_FARTHER = 15.0f;
constexpr int COVER_SEARCHES_PER_FRAME_MOST = 3;
// The car: it cruises at least this far along the road before its driver first holds a danger fact
// (the gun 60 m north of the road opens fire a few seconds into the level), its driver's plan turns
// to the car's flight within the window after it, and the car then keeps moving along the road.
const char* const CAR_DRIVES = "ambient vehicle drive";
const char* const CAR_FLEES = "ambient vehicle flee";
constexpr float CAR_DRIVEN_BEFORE_DANGER = 10.0f;
constexpr int32_t CAR_FLEES_WITHIN = 30;          // 1 s: the next goal rating after the fact
constexpr int32_t CAR_KEEPS_MOVING_FRAMES = 150;  // 5 s of flight
constexpr float CAR_KEEPS_MOVING_LEAST = 30.0f;   // two thirds of the cruise's 9 m/s over them
// The spacing rule is judged between two samples, so an ally counts as beside the soldier only this
// far inside the rule's 15 m at both.
constexpr float SPACING_SLACK = 0.5f;

// What the spacing rule reads of a soldier at the end of a frame: its closest-ally fact, its place
// and its weapon's trigger and rounds in the burst.
struct fire_sample {
  uint32_t ally = 0;
  vector3 position{0.0f, 0.0f, 0.0f};
  int32_t held = 0, shots = 0;
};

struct track {
  uint32_t handle = 0;
  // (a) at the start frame.
  int32_t idle_at_start = 0, facts_at_start = -1, pedestrian_at_start = 0;
  char goal_at_start[32] = "";
  // (b) the reaction on first sight, then the first kill-enemy plan.
  int32_t react_frame = 0, fight_frame = 0;
  char first_plan[PLAN_TEXT] = "";
  int32_t turret_plan_in_order = 0, holster_before_mount = 0;
  // (c) bursts: counted from the weapon's shot count, each with the bound at the distances it was fired.
  int32_t bursts = 0, burst_most = 0, burst_over_bound = 0, worst_over = 0, running = 0, quiet = 0, last_shots = -1;
  int32_t bound_now = 0;
  // (c) the pause between two bursts fired within one plan step (an attack step's entry clears the
  // pause): the shortest the pattern allows at the last burst's distance, and the pauses shorter.
  int32_t last_shot_frame = -1, pause_low_ms = 0, pauses_checked = 0, pauses_short = 0, shortest_short_ms = 0;
  timestamp burst_step;
  // (c) the spacing rule: this frame's and the last frame's samples, the bursts opened beside an
  // ally and those opened while that ally had just opened fire.
  fire_sample now, before;
  int32_t opened_beside_ally = 0, spacing_broken = 0, spacing_broken_frame = 0;
  // (e) the civilian's distance from the blast as it went off and 10 s later.
  float blast_distance = -1.0f, later_distance = -1.0f;
  int32_t flee_plan_has_flee = 0;
  uint32_t position_hash = 2166136261u;
};

// The second car: on a road at every frame its driver sits at the wheel, the distance it drove before
// the driver's first danger fact, and how it went on after the flight began.
struct car_track {
  int32_t samples = 0, off_road = 0, first_off_road = 0;
  float driven = 0.0f, driven_before_danger = -1.0f, last_x = 0.0f, last_z = 0.0f;
  int32_t has_last = 0;
  float flee_x = 0.0f, flee_z = 0.0f, moved_in_flight = -1.0f;
  int32_t flight_samples = 0, flight_not_fleeing = 0;
  char plan_at_start[PLAN_TEXT] = "";
};

struct scene_record {
  track people[WHO];
  car_track car;
  int32_t frames[CHECKPOINTS_COUNT] = {};
  uint32_t frame = 0;
  int32_t found = 0;
  // (a) the driver at the wheel, its car on a road, on the level's first frame.
  int32_t driver_seated = 0, car_on_road = 0;
  // (c) cover searches: the most in one frame.
  int32_t cover_searches_most = 0;
  int64_t cover_searches_last = 0;
  // (d) the grenade.
  int32_t grenade_thrower = -1, grenades_seen = 0, second_throw_within = 0;
  uint32_t grenade = 0;
  float aim_x = 0, aim_z = 0, throw_length = 0, last_x = 0, last_y = 0, last_z = 0, blast_x = 0, blast_z = 0;
  float sound_radius = 0.0f;
  char answers[ASKS][ANSWER_TEXT] = {};
  int32_t pools_after[SCENE_POOLS] = {};
};

scene_record* g_record = nullptr;

int step_of(const ai_planner_state& p, const char* name) {
  for (int i = 0; i < ai_plan_length(&p); ++i) {
    const ai_action* a = ai_plan_action_at(&p, i);
    if (a && a->display_name && std::strcmp(a->display_name, name) == 0) return i;
  }
  return -1;
}

bool is_goal(const ai_goal* goal, const char* name) {
  return goal && goal->display_name && std::strcmp(goal->display_name, name) == 0;
}

void mark(checkpoint c) {
  if (!g_record->frames[c]) g_record->frames[c] = static_cast<int32_t>(g_record->frame);
}

projectile* live_grenade() {
  projectile* const* live = projectiles_live();
  for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i) {
    projectile* q = live[i];
    if (q && q->winfo && q->winfo->name && std::strcmp(q->winfo->name, "grenade") == 0) return q;
  }
  return nullptr;
}

void note_start(track& t, int i, npc* n, const player* p) {
  const ai_planner_state& pl = n->ai_info->planner;
  std::snprintf(t.goal_at_start, sizeof t.goal_at_start, "%s", pl.current_goal ? pl.current_goal->display_name : "");
  t.idle_at_start = is_goal(pl.current_goal, "idle") && scene_plan_text(pl) == "idle";
  t.pedestrian_at_start = is_goal(pl.current_goal, "ped wander") || is_goal(pl.current_goal, "ped action");
  t.facts_at_start = 0;
  for (int kind = 0; kind < AI_AWARENESS_KINDS; ++kind)
    if (ai_awareness_find_entry(&n->ai_info->awareness, p->handle, kind)) ++t.facts_at_start;
}

void note_driver(const npc* n) {
  vehicle* car = vehicle_from_handle(n->vehicle_handle);
  g_record->driver_seated = car && car->driver_handle == n->handle;
  g_record->car_on_road = car && path_road_find_under(car->position) != nullptr;
  std::snprintf(g_record->car.plan_at_start, PLAN_TEXT, "%s", scene_plan_text(n->ai_info->planner).c_str());
}

// The facts the flight to safety answers: a projectile, a blast, damage, a bullet's impact or a shot heard.
bool holds_danger(const npc* n) {
  const ai_awareness* a = &n->ai_info->awareness;
  for (const int kind :
       {AI_AW_PROJECTILE, AI_AW_EXPLOSION, AI_AW_DAMAGE_TAKEN, AI_AW_BULLET_IMPACT, AI_AW_COMBAT_SOUND})
    if (ai_awareness_head(a, kind)) return true;
  return false;
}

// Every frame the driver sits at the wheel: the car on a road, the distance it drove, the first danger
// fact and the flight that follows it.
void note_car(npc* n) {
  scene_record& r = *g_record;
  car_track& c = r.car;
  const vehicle* car = vehicle_from_handle(n->vehicle_handle);
  if (!car || car->driver_handle != n->handle) return;
  const int32_t frame = static_cast<int32_t>(r.frame);
  ++c.samples;
  if (!path_road_find_under(car->position) && !c.off_road++) c.first_off_road = frame;
  if (c.has_last) c.driven += std::hypot(car->position.x - c.last_x, car->position.z - c.last_z);
  c.last_x = car->position.x;
  c.last_z = car->position.z;
  c.has_last = 1;
  if (!r.frames[CP_DRIVER_DANGER] && holds_danger(n)) {
    mark(CP_DRIVER_DANGER);
    c.driven_before_danger = c.driven;
  }
  if (r.frames[CP_DRIVER_DANGER] && scene_plan_text(n->ai_info->planner) == CAR_FLEES && !r.frames[CP_CAR_FLEES]) {
    mark(CP_CAR_FLEES);
    c.flee_x = car->position.x;
    c.flee_z = car->position.z;
  }
  if (!r.frames[CP_CAR_FLEES] || frame > r.frames[CP_CAR_FLEES] + CAR_KEEPS_MOVING_FRAMES) return;
  ++c.flight_samples;
  if (scene_plan_text(n->ai_info->planner) != CAR_FLEES) ++c.flight_not_fleeing;
  if (frame == r.frames[CP_CAR_FLEES] + CAR_KEEPS_MOVING_FRAMES)
    c.moved_in_flight = std::hypot(car->position.x - c.flee_x, car->position.z - c.flee_z);
}

// The largest burst the pattern allows at the soldier's distance to the player now, with the
// pattern's modifiers, the ammunition floor and the difficulty's factor.
int32_t burst_bound(npc* n, object* weapon_object, player* p) {
  const weapon* w = weapon_from_object(weapon_object);
  const firing_pattern* pattern = w ? combat_weapon_pattern(w->winfo) : nullptr;
  if (!pattern) return 1;
  const float distance = vector3_distance(n->position, p->position);
  const float fraction = combat_firing_range_fraction(weapon_object, n, distance, p, pattern, true);
  float low = 0.0f, high = 0.0f;
  firing_pattern_burst_bounds(pattern, fraction, &low, &high);
  return static_cast<int32_t>(std::ceil(high));
}

// The shortest pause the pattern allows after a burst at the soldier's distance to the player now,
// in milliseconds; 0 without a pattern.
int32_t pause_low_ms(npc* n, object* weapon_object, player* p) {
  const weapon* w = weapon_from_object(weapon_object);
  const firing_pattern* pattern = w ? combat_weapon_pattern(w->winfo) : nullptr;
  if (!pattern) return 0;
  const float distance = vector3_distance(n->position, p->position);
  const float fraction = combat_firing_range_fraction(weapon_object, n, distance, p, pattern, true);
  float low = 0.0f, high = 0.0f;
  firing_pattern_interval_bounds(pattern, fraction, &low, &high);
  return static_cast<int32_t>(std::floor(low * 1000.0f));
}

// A burst's first shot: the pause since the last burst of the same plan step, against the pattern's
// shortest (a frame of slack for the decision that ends the burst).
void note_pause(track& t, npc* n) {
  const timestamp step = n->ai_info->planner.step_timer;
  if (t.last_shot_frame < 0 || step.value != t.burst_step.value) return;
  const int32_t frame_ms = static_cast<int32_t>((FRAME_US + 999) / 1000);
  const int32_t pause_ms = static_cast<int32_t>((g_record->frame - t.last_shot_frame) * FRAME_US / 1000);
  ++t.pauses_checked;
  if (pause_ms + frame_ms < t.pause_low_ms) {
    ++t.pauses_short;
    t.shortest_short_ms = t.pauses_short == 1 ? pause_ms : std::min(t.shortest_short_ms, pause_ms);
  }
}

// Bursts: the shot count climbs while the trigger is held and starts again with the next burst; a
// burst ends when the count drops or stays still for a few frames.
void note_bursts(track& t, npc* n, player* p) {
  object* held = human_get_weapon(n);
  const weapon* w = weapon_from_object(held);
  if (!w || human_get_operated_turret(n)) {
    t.last_shots = -1;
    return;
  }
  const int32_t shots = w->shots_fired;
  if (t.last_shots >= 0 && shots > t.last_shots) {
    if (t.running == 0) note_pause(t, n);
    t.running += shots - t.last_shots;
    t.bound_now = std::max(t.bound_now, burst_bound(n, held, p));
    t.quiet = 0;
    t.last_shot_frame = static_cast<int32_t>(g_record->frame);
    t.pause_low_ms = pause_low_ms(n, held, p);
    t.burst_step = n->ai_info->planner.step_timer;
  } else if (t.running > 0 && (shots < t.last_shots || ++t.quiet > 3)) {
    ++t.bursts;
    t.burst_most = std::max(t.burst_most, t.running);
    if (t.running > t.bound_now) {
      ++t.burst_over_bound;
      t.worst_over = std::max(t.worst_over, t.running - t.bound_now);
    }
    t.running = 0;
    t.bound_now = 0;
    t.quiet = 0;
  }
  t.last_shots = shots;
}

void sample_fire(track& t, npc* n) {
  t.before = t.now;
  const ai_awareness_entry* e = ai_awareness_head(&n->ai_info->awareness, AI_AW_CLOSEST_ALLY);
  const weapon* w = weapon_from_object(human_get_weapon(n));
  t.now = fire_sample{e ? e->handle : 0u, n->position, w && (w->state_flags & WEAPON_TRIGGER_HELD) ? 1 : 0,
                      w ? w->shots_fired : 0};
}

// A rifleman that presses the trigger this frame beside the same ally as last frame, while that ally
// held its trigger through both samples with at most 3 rounds fired: the rule should have held it.
// Only such certain cases count; a press in the same frame as the ally's cannot be judged from samples.
void judge_spacing(scene_record& r) {
  const float beside = COMBAT_FRIENDLY_SPACING - SPACING_SLACK;
  for (int i = 0; i < RIFLEMEN; ++i) {
    track& a = r.people[i];
    if (!a.now.held || a.before.held || !a.now.ally || a.now.ally != a.before.ally) continue;
    for (int j = 0; j <= GUNNER; ++j) {
      const track& b = r.people[j];
      if (j == i || b.handle != a.now.ally) continue;
      if (vector3_distance(a.now.position, b.now.position) > beside ||
          vector3_distance(a.before.position, b.before.position) > beside)
        continue;
      ++a.opened_beside_ally;
      if (b.before.held && b.now.held && b.now.shots <= COMBAT_FRIENDLY_ROUNDS) {
        if (!a.spacing_broken++) a.spacing_broken_frame = static_cast<int32_t>(r.frame);
      }
    }
  }
}

void note_soldier(track& t, int i, npc* n, player* p) {
  const ai_planner_state& pl = n->ai_info->planner;
  const int32_t frame = static_cast<int32_t>(g_record->frame);
  if (!t.react_frame && !t.fight_frame && is_goal(pl.current_goal, "react")) t.react_frame = frame;
  if (!t.first_plan[0] && is_goal(pl.current_goal, "kill enemy")) {
    t.fight_frame = frame;
    std::snprintf(t.first_plan, sizeof t.first_plan, "%s", scene_plan_text(pl).c_str());
  }
  if (i < RIFLEMEN) {
    if (scene_plan_text(pl) == COVER_PLAN) mark(static_cast<checkpoint>(CP_COVER_PLAN_1 + i));
    if (i == RIFLEMAN_2 && human_is_in_cover(n) && n->move_kind >= HUMAN_COVER_MOVE_STEP_OUT &&
        n->move_kind <= HUMAN_COVER_MOVE_POP_UP + 1)
      mark(CP_STEPPED_OUT_2);
    if (step_of(pl, "attack grenade direct") >= 0 || step_of(pl, "attack grenade from cover") >= 0) {
      mark(CP_GRENADE_PLAN);
      if (g_record->grenade_thrower < 0) {
        g_record->grenade_thrower = i;
        g_record->aim_x = p->position.x;
        g_record->aim_z = p->position.z;
        g_record->throw_length = vector3_distance_xz(p->position, n->position);
      }
    }
  } else {
    const int go = step_of(pl, "go to turret"), on = step_of(pl, "get on turret");
    const int attack = step_of(pl, "attack turret"), holster = step_of(pl, "holster weapon");
    if (go >= 0 && on > go && attack > on) {
      mark(CP_TURRET_PLAN);
      t.turret_plan_in_order = 1;
      if (holster > go && holster < on) t.holster_before_mount = 1;
    }
    if (human_get_operated_turret(n)) mark(CP_MOUNTED);
  }
  note_bursts(t, n, p);
  sample_fire(t, n);
}

void note_civilian(track& t, int i, npc* n) {
  const ai_planner_state& pl = n->ai_info->planner;
  if (is_goal(pl.current_goal, "flee to safety") && step_of(pl, "flee!") >= 0) {
    mark(static_cast<checkpoint>(CP_FLEE_1 + i - CIVILIAN_1));
    t.flee_plan_has_flee = 1;
  }
  scene_record& r = *g_record;
  const int32_t frame = static_cast<int32_t>(r.frame);
  const vector3 blast{r.blast_x, n->position.y, r.blast_z};
  if (r.frames[CP_DETONATED] && frame == r.frames[CP_DETONATED])
    t.blast_distance = vector3_distance_xz(blast, n->position);
  if (r.frames[CP_DETONATED] && frame == r.frames[CP_DETONATED] + FLED_FRAMES)
    t.later_distance = vector3_distance_xz(blast, n->position);
}

void note_grenade() {
  scene_record& r = *g_record;
  projectile* q = live_grenade();
  if (q && q->handle != r.grenade) {
    ++r.grenades_seen;
    if (!r.grenade) {
      r.grenade = q->handle;
      mark(CP_RELEASED);
      if (const explosion_info* blast = grenade_explosion(q->winfo)) r.sound_radius = blast->ai_sound_radius;
    } else if (static_cast<int32_t>(r.frame) - r.frames[CP_RELEASED] <= NO_SECOND_THROW_FRAMES) {
      r.second_throw_within = 1;
    }
  }
  if (!r.grenade || r.frames[CP_DETONATED]) return;
  if (projectile* live = projectile_from_handle(r.grenade)) {
    r.last_x = live->position.x;
    r.last_y = live->position.y;
    r.last_z = live->position.z;
  } else {
    mark(CP_DETONATED);
    r.blast_x = r.last_x;
    r.blast_z = r.last_z;
  }
}

int who_named(const npc* n) {
  const char* name = object_get_name(n);
  for (int i = 0; i < WHO; ++i)
    if (std::strcmp(name, NAMES[i]) == 0) return i;
  return -1;
}

void observe(float) {
  scene_record& r = *g_record;
  ++r.frame;
  player* p = local_player_get();
  if (!p) return;
  note_grenade();
  for (npc* n = npc_pool_next(nullptr); n; n = npc_pool_next(n)) {
    const int i = who_named(n);
    if (i < 0 || !n->ai_info) continue;
    track& t = r.people[i];
    if (!t.handle) {
      t.handle = n->handle;
      ++r.found;
    }
    t.position_hash =
        scene_hash_mix(scene_hash_mix(scene_hash_mix(t.position_hash, n->position.x), n->position.y), n->position.z);
    if (r.frame == START_FRAME) note_start(t, i, n, p);
    if (r.frame == START_FRAME && i == DRIVER) note_driver(n);
    if (i == DRIVER) note_car(n);
    if (i <= GUNNER) note_soldier(t, i, n, p);
    if (is_civilian(i)) note_civilian(t, i, n);
  }
  judge_spacing(r);
  if (r.frame == ASK_FRAME)
    for (int i = 0; i < ASKS; ++i) {
      console_execute(ASKED[i]);
      std::snprintf(r.answers[i], ANSWER_TEXT, "%s", thread_scratch_text());
    }
  const int64_t searches = ai_cover_search_stats_get().searches;
  r.cover_searches_most = std::max(r.cover_searches_most, static_cast<int32_t>(searches - r.cover_searches_last));
  r.cover_searches_last = searches;
}

class demo_combat_game_test : public scene_record_game<scene_record, &g_record> {
 protected:
  demo_combat_game_test() {
    frame_time_us_ = FRAME_US;
    input_ = "demo_combat.txt";
  }
  scene_record run_scene() {
    *g_record = scene_record{};
    after_run_ = [] { scene_pools_take(g_record->pools_after); };
    const demo_result r = run("demo_combat_setup.txt", FRAMES, observe);
    EXPECT_EQ(r.exit_code, 0);
    return *g_record;
  }
};

void check_frames(const scene_record& r) {
  for (int c = 0; c < CHECKPOINTS_COUNT; ++c)
    EXPECT_EQ(r.frames[c], CHECKPOINTS[c].frame) << CHECKPOINTS[c].what << ": found " << r.frames[c];
}

void check_start(const scene_record& r) {
  for (int i = 0; i <= GUNNER; ++i) {
    EXPECT_EQ(r.people[i].idle_at_start, 1)
        << NAMES[i] << " holds goal \"idle\" and plan [idle] at the start, not \"" << r.people[i].goal_at_start << "\"";
    EXPECT_EQ(r.people[i].facts_at_start, 0) << NAMES[i] << " knows nothing of the player yet";
  }
  for (int i = CIVILIAN_1; i <= CIVILIAN_4; ++i)
    EXPECT_EQ(r.people[i].pedestrian_at_start, 1)
        << NAMES[i] << " strolls (\"ped wander\" or \"ped action\"), not \"" << r.people[i].goal_at_start << "\"";
  EXPECT_EQ(r.driver_seated, 1) << "the driver sits at the wheel of the second car as the level starts";
  EXPECT_EQ(r.car_on_road, 1) << "its car stands on the western road";
  EXPECT_STREQ(r.car.plan_at_start, CAR_DRIVES) << "the driver cruises";
}

void check_car(const scene_record& r) {
  const car_track& c = r.car;
  EXPECT_GT(c.samples, CAR_KEEPS_MOVING_FRAMES) << "the driver stays at the wheel through the flight";
  EXPECT_EQ(c.off_road, 0) << c.off_road << " of " << c.samples << " frames off the road, the first "
                           << c.first_off_road;
  ASSERT_GT(r.frames[CP_DRIVER_DANGER], 0) << "the driver hears the fight";
  EXPECT_GE(c.driven_before_danger, CAR_DRIVEN_BEFORE_DANGER) << "the car cruised before it";
  ASSERT_GT(r.frames[CP_CAR_FLEES], 0) << "the driver flees by car";
  EXPECT_LE(r.frames[CP_CAR_FLEES] - r.frames[CP_DRIVER_DANGER], CAR_FLEES_WITHIN);
  EXPECT_EQ(c.flight_not_fleeing, 0) << c.flight_not_fleeing << " of " << c.flight_samples
                                     << " frames of the flight with another plan";
  EXPECT_GE(c.moved_in_flight, CAR_KEEPS_MOVING_LEAST) << "the car drives on in its flight";
}

void check_fight(const scene_record& r) {
  for (int i = 0; i < RIFLEMEN; ++i) {
    const track& t = r.people[i];
    EXPECT_GT(t.react_frame, 0) << NAMES[i] << " reacts to the player before it plans the fight";
    EXPECT_GT(t.fight_frame, t.react_frame) << NAMES[i];
    EXPECT_LE(t.fight_frame - t.react_frame, REACTION_LONGEST_FRAMES) << NAMES[i] << ": reacted at " << t.react_frame;
  }
  for (int i = 0; i < RIFLEMEN_IN_COVER; ++i) EXPECT_STREQ(r.people[i].first_plan, COVER_PLAN) << NAMES[i];
  EXPECT_GT(r.frames[CP_STEPPED_OUT_2], r.frames[CP_COVER_PLAN_2]) << "stepped out after it planned cover";
  EXPECT_EQ(r.people[GUNNER].turret_plan_in_order, 1) << "go to turret, get on turret, attack turret";
  EXPECT_EQ(r.people[GUNNER].holster_before_mount, 1) << "the rifle is holstered before the mount";
  EXPECT_GT(r.frames[CP_MOUNTED], r.frames[CP_TURRET_PLAN]);
  // (c) bursts within the pattern's bounds, and the cover searches within the frame's limit.
  int bursts = 0;
  for (int i = 0; i < RIFLEMEN; ++i) {
    const track& t = r.people[i];
    bursts += t.bursts;
    EXPECT_EQ(t.burst_over_bound, 0) << NAMES[i] << ": " << t.burst_over_bound << " of " << t.bursts
                                     << " bursts longer than the pattern allows (by up to " << t.worst_over << ")";
  }
  EXPECT_GT(bursts, 3) << "the riflemen fire bursts";
  int pauses = 0;
  for (int i = 0; i < RIFLEMEN; ++i) {
    const track& t = r.people[i];
    pauses += t.pauses_checked;
    EXPECT_EQ(t.pauses_short, 0) << NAMES[i] << ": " << t.pauses_short << " of " << t.pauses_checked
                                 << " pauses between bursts shorter than the pattern allows (the shortest "
                                 << t.shortest_short_ms << " ms)";
  }
  EXPECT_GT(pauses, 0) << "successive bursts within one step";
  int beside = 0;
  for (int i = 0; i < RIFLEMEN; ++i) {
    const track& t = r.people[i];
    beside += t.opened_beside_ally;
    EXPECT_EQ(t.spacing_broken, 0) << NAMES[i] << ": opened fire " << t.spacing_broken
                                   << " times while the ally beside it had just opened fire (first at frame "
                                   << t.spacing_broken_frame << ")";
  }
  EXPECT_GT(beside, 0) << "bursts opened within 15 m of the closest ally put the rule to the test";
  EXPECT_LE(r.cover_searches_most, COVER_SEARCHES_PER_FRAME_MOST);
}

void check_grenade(const scene_record& r) {
  ASSERT_GE(r.grenade_thrower, 0) << "a rifleman plans a grenade throw";
  EXPECT_LE(r.frames[CP_GRENADE_PLAN] - static_cast<int32_t>(SPRINT_FROM), GRENADE_PLAN_WITHIN);
  EXPECT_GT(r.frames[CP_GRENADE_PLAN], static_cast<int32_t>(SPRINT_FROM)) << "after the player started to run";
  EXPECT_GT(r.frames[CP_RELEASED], r.frames[CP_GRENADE_PLAN]) << "released some frames into the throw clip";
  EXPECT_GT(r.frames[CP_DETONATED], r.frames[CP_RELEASED]);
  const float dx = r.blast_x - r.aim_x, dz = r.blast_z - r.aim_z;
  EXPECT_LE(std::sqrt(dx * dx + dz * dz), r.throw_length / 2.0f + AIM_SPREAD)
      << "detonation at " << r.blast_x << " " << r.blast_z << ", aim " << r.aim_x << " " << r.aim_z;
  EXPECT_EQ(r.second_throw_within, 0) << "no other grenade within 10 s of the first";
}

void check_civilians(const scene_record& r) {
  EXPECT_GT(r.sound_radius, 0.0f);
  for (int i = CIVILIAN_1; i <= CIVILIAN_4; ++i) {
    const track& t = r.people[i];
    const int32_t fled = r.frames[CP_FLEE_1 + i - CIVILIAN_1];
    SCOPED_TRACE(std::string(NAMES[i]) + ": " + std::to_string(t.blast_distance) + " m from the blast, " +
                 std::to_string(t.later_distance) + " m 10 s later");
    EXPECT_EQ(t.flee_plan_has_flee, 1) << "it flees on foot";
    if (t.blast_distance >= 0.0f && t.blast_distance <= r.sound_radius) {
      EXPECT_GT(fled, 0);
      EXPECT_LE(fled, r.frames[CP_DETONATED] + FLEE_AFTER_BLAST_FRAMES) << "it runs by 2 s after the blast";
    }
    EXPECT_GE(t.later_distance, t.blast_distance + FLED_FARTHER) << "15 m farther from the blast 10 s after it";
  }
}

void check_answers(const scene_record& r) {
  const std::string behaviour = r.answers[0];
  EXPECT_NE(behaviour.find("goal: kill enemy\nplan: "), std::string::npos) << behaviour;
  EXPECT_NE(behaviour.find("\nstep: "), std::string::npos) << behaviour;
  EXPECT_NE(behaviour.find(", phase "), std::string::npos) << behaviour;
  EXPECT_NE(behaviour.find(" ms ("), std::string::npos) << "the step's age" << behaviour;
  EXPECT_NE(std::string(r.answers[1]).find("ai_behaviour: no non-player character \"nobody\""), std::string::npos)
      << r.answers[1];
  EXPECT_NE(std::string(r.answers[2]).find("Usage: npc_seat NPC VEHICLE SEAT"), std::string::npos)
      << "a seat the car does not have: " << r.answers[2];
  EXPECT_NE(std::string(r.answers[3]).find("Usage: npc_ambient NPC"), std::string::npos) << r.answers[3];
}

TEST_F(demo_combat_game_test,
       soldiers_fight_from_cover_and_the_gun_throw_a_grenade_after_the_runner_and_civilians_flee_alike_twice) {
  const scene_record first = run_scene();
  ASSERT_EQ(first.found, WHO) << "the setup script places every named character";
  check_frames(first);
  check_start(first);
  check_fight(first);
  check_grenade(first);
  check_civilians(first);
  check_car(first);
  check_answers(first);
  for (int i = 0; i < SCENE_POOLS; ++i)
    EXPECT_EQ(first.pools_after[i], SCENE_POOLS_EMPTY[i]) << "pool " << i << " at exit";
  // (g) the same again, bit for bit.
  const scene_record second = run_scene();
  for (int i = 0; i < WHO; ++i)
    EXPECT_EQ(first.people[i].position_hash, second.people[i].position_hash) << NAMES[i] << " moved the same way";
  for (int c = 0; c < CHECKPOINTS_COUNT; ++c) EXPECT_EQ(first.frames[c], second.frames[c]) << CHECKPOINTS[c].what;
  EXPECT_EQ(first.car.driven, second.car.driven) << "the car drove the same way";
  for (int i = 0; i <= GUNNER; ++i) {
    EXPECT_STREQ(first.people[i].first_plan, second.people[i].first_plan);
    EXPECT_EQ(first.people[i].react_frame, second.people[i].react_frame) << NAMES[i];
    EXPECT_EQ(first.people[i].fight_frame, second.people[i].fight_frame) << NAMES[i];
  }
}

}  // namespace
}  // namespace demo_combat_game
