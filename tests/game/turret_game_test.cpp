// A stationary machine gun in the running demo: placed in front of the settled player, it is
// offered by the player's interaction search and mounted by the posted context key; the player
// takes the operating state beside the gun and the camera enters the turret mode; the posted
// mouse turns the gun on its rig and the posted button fires it; the context key leaves it: the
// camera returns to the on-foot mode and the gun, still standing, starts back to rest.
#include <algorithm>
#include <cmath>

#include "base/keyboard.h"
#include "base/mouse.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_interaction.h"
#include "physics/rigid_body.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "tests/script_event_watch.h"
#include "weapons/hit_processing.h"
#include "weapons/turret.h"
#include "weapons/turret_life.h"
#include "weapons/turret_operator.h"
#include "weapons/turret_rig.h"
#include "weapons/turret_table.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/object_stream.h"
#include "world/object_type_registry.h"
#include "world/world.h"

namespace {

constexpr int KEY_E = 0x12;
constexpr int SETTLE_FRAMES = 30;
constexpr int OFFER_AT = 40;  // frames after the placement
constexpr int MOUNT_AT = 42;
constexpr int SETTLED_AT = 90;
constexpr int TURN_FRAMES = 120;  // the mouse turns the gun past the rig's resync of its set point
constexpr int FIRE_AT = 220;
constexpr int FIRE_FRAMES = 10;
constexpr int FIRED_AT = 250;
constexpr int LEAVE_AT = 260;
constexpr int STANDING_AT = LEAVE_AT + 40;  // the gun still stands this long after the leave

enum note : int {
  NOTE_PLACED,
  NOTE_RIG,
  NOTE_OFFERED,
  NOTE_MOUNTED,
  NOTE_OPERATING_STATE,
  NOTE_CAMERA_TURRET,
  NOTE_LEFT,
  NOTE_CAMERA_ON_FOOT,
  NOTE_RETURNING,
  NOTE_OPERATOR_MM,  // the operator's distance from its turret while mounted
  NOTE_DONE,
  NOTE_FRAMES,
  NOTE_LAST_SEEN,
  NOTE_FOUND,  // the turret search finds the gun
  NOTE_MOUNTED_AT_ONCE,
  NOTE_EXECUTED,  // the interaction's answer
  NOTE_GUN_STATE,
  NOTE_HEIGHT_MM,    // the player's height above the gun's position
  NOTE_TURNED_MRAD,  // the gun's heading change under the posted mouse
  NOTE_RIG_YAW_MRAD,
  NOTE_ROUNDS_SPENT,
  NOTE_HITS,            // rounds traced while the button was held
  NOTE_FROM_MUZZLE_MM,  // the first traced round's start from the gun's muzzle
  NOTE_STANDING,        // the gun lives on its rig long after the leave
};

int g_frame = 0, g_start = -1, g_hits = 0, g_rounds = 0;
object_handle g_turret = OBJECT_HANDLE_NONE;
vector3 g_gun_forward;

weapon* gun_of(turret* t) { return weapon_from_handle(t->primary_weapon); }
int32_t rounds_of(turret* t) {
  const weapon* w = gun_of(t);
  return w ? w->magazine_rounds + w->reserve_rounds : -1;
}

turret* make_turret(const vector3& at, const matrix33& facing) {
  const turret_info* row = turret_info_find("turret_mg_stationary");
  prop_block block;
  if (!row || !turret_create_props_init(&block, row, at, facing, -1)) return nullptr;
  world& w = world_main();
  turret* t = turret_from_object(
      object_create(&w, object_type_id("turret"), &block, zone_from_position(&w, at), OBJECT_HANDLE_NONE));
  if (!t) return nullptr;
  if (!t->is_streamed_in()) object_stream_in(t, &w);
  for (object_handle h : {t->primary_weapon, t->secondary_weapon})
    if (object* gun = h == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(h))
      if (!gun->is_streamed_in()) object_stream_in(gun, &w);
  return t;
}

// The gun ahead of the player, facing the player's way, with the player on its mounting point: a
// first gun shows where the mounting point lies from the gun, the second stands there.
turret* place_turret(player* p) {
  matrix33 facing;
  matrix33_from_forward(facing, vector3_normalized_xz_safe(p->orientation.forward));
  turret* probe = make_turret(p->position + facing.forward * 4.0f, facing);
  if (!probe) return nullptr;
  vector3 spot;
  turret_get_operator_position(probe, &spot);
  vector3 back = probe->position - spot;
  back.y = 0.0f;
  object_destroy(probe, &world_main(), false);
  return make_turret(p->position + back, facing);
}

void drive(float) {
  player* p = local_player_get();
  if (!p) return;
  int32_t* n = g_demo.notes;
  n[NOTE_FRAMES] = ++g_frame;
  if (g_start < 0) {
    if (g_frame < SETTLE_FRAMES || !human_on_ground(p)) return;
    g_start = g_frame;
    turret* t = place_turret(p);
    g_turret = t ? t->handle : OBJECT_HANDLE_NONE;
    n[NOTE_PLACED] = t != nullptr;
    n[NOTE_RIG] = t && t->rig;
    return;
  }
  turret* t = turret_from_handle(g_turret);
  if (t) n[NOTE_GUN_STATE] = (t->is_dead() ? 1 : 0) | (t->rig ? 2 : 0) | (turret_get_primary_weapon(t) ? 4 : 0);
  const int at = g_frame - g_start;
  if (!t || !t->rig) return;
  n[NOTE_LAST_SEEN] = at;
  if (at == OFFER_AT) {
    n[NOTE_OFFERED] = p->interaction.target == g_turret;
    n[NOTE_FOUND] = turret_find_for_player(p) == g_turret;
    keyboard_post(KEY_E, true, 0);
  }
  if (at == MOUNT_AT) keyboard_post(KEY_E, false, 0);
  if (at == MOUNT_AT + 1) {
    n[NOTE_EXECUTED] = human_get_operated_turret(p) == t;
    n[NOTE_MOUNTED_AT_ONCE] = human_get_operated_turret(p) == t;
    n[NOTE_HEIGHT_MM] = static_cast<int32_t>(std::lround((p->position.y - t->position.y) * 1000.0f));
  }
  if (at == SETTLED_AT) {
    n[NOTE_MOUNTED] = human_get_operated_turret(p) == t;
    n[NOTE_OPERATING_STATE] = p->movement_state;
    n[NOTE_CAMERA_TURRET] = camera_record().mode == CAMERA_MODE_TURRET;
    vector3 off = p->position - t->position;
    off.y = 0.0f;
    n[NOTE_OPERATOR_MM] = static_cast<int32_t>(std::lround(vector3_length(off) * 1000.0f));
    if (weapon* gun = gun_of(t)) g_gun_forward = vector3_normalized_xz_safe(gun->orientation.forward);
  }
  if (at > SETTLED_AT && at <= SETTLED_AT + TURN_FRAMES) mouse_post_move(0, 0, 12, 0);
  if (at == FIRE_AT) {
    if (weapon* gun = gun_of(t)) {
      const vector3 now = vector3_normalized_xz_safe(gun->orientation.forward);
      const float c = std::clamp(vector3_dot(now, g_gun_forward), -1.0f, 1.0f);
      n[NOTE_TURNED_MRAD] = static_cast<int32_t>(std::lround(std::acos(c) * 1000.0f));
    }
    if (t->rig) n[NOTE_RIG_YAW_MRAD] = static_cast<int32_t>(std::lround(t->rig->yaw * 1000.0f));
    g_rounds = rounds_of(t);
    g_hits = weapon_hits_processed();
    mouse_post_button(0, true);
  }
  if (at == FIRE_AT + FIRE_FRAMES) {
    // The first round leaves the muzzle.
    n[NOTE_FROM_MUZZLE_MM] = -1;
    if (weapon* gun = gun_of(t)) {
      vector3 muzzle;
      matrix33 m;
      const shot_record* shot = weapon_hit_processed(g_hits);
      if (shot && weapon_get_muzzle_transform(gun, &muzzle, &m))
        n[NOTE_FROM_MUZZLE_MM] = static_cast<int32_t>(std::lround(vector3_length(shot->start - muzzle) * 1000.0f));
    }
  }
  if (at == FIRE_AT + FIRE_FRAMES) mouse_post_button(0, false);
  if (at == FIRED_AT) {
    n[NOTE_ROUNDS_SPENT] = g_rounds - rounds_of(t);
    n[NOTE_HITS] = weapon_hits_processed() - g_hits;
  }
  if (at == LEAVE_AT) keyboard_post(KEY_E, true, 0);
  if (at == LEAVE_AT + 2) {
    keyboard_post(KEY_E, false, 0);
    n[NOTE_LEFT] = p->status.turret == OBJECT_HANDLE_NONE && t->operator_handle == OBJECT_HANDLE_NONE;
    n[NOTE_CAMERA_ON_FOOT] = camera_record().mode != CAMERA_MODE_TURRET;
    n[NOTE_RETURNING] = timestamp_valid(t->return_timer);
  }
  if (at == STANDING_AT) {
    n[NOTE_STANDING] = !t->is_dead() && t->rig != nullptr;
    n[NOTE_DONE] = 1;
  }
}

class turret_game : public demo_game {};

TEST_F(turret_game, the_player_mounts_turns_fires_and_leaves_the_demo_machine_gun) {
  g_frame = 0;
  g_start = -1;
  g_turret = OBJECT_HANDLE_NONE;
  const demo_result r = run(nullptr, 600, drive);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_PLACED], 1);
  ASSERT_EQ(n[NOTE_RIG], 1) << "the gun stands on its rig";
  ASSERT_EQ(n[NOTE_DONE], 1) << n[NOTE_FRAMES] << " frames; the gun was last seen " << n[NOTE_LAST_SEEN]
                             << " frames after its placement; state " << n[NOTE_GUN_STATE];
  EXPECT_EQ(n[NOTE_FOUND], 1) << "the search finds the gun";
  EXPECT_EQ(n[NOTE_OFFERED], 1) << "the interaction offers the gun";
  EXPECT_EQ(n[NOTE_EXECUTED], 1) << "the context key mounts the gun";
  EXPECT_EQ(n[NOTE_MOUNTED_AT_ONCE], 1) << n[NOTE_HEIGHT_MM] << " mm above the gun";
  EXPECT_EQ(n[NOTE_MOUNTED], 1);
  EXPECT_EQ(n[NOTE_OPERATING_STATE], HUMAN_ACTION_TURRET);
  EXPECT_EQ(n[NOTE_CAMERA_TURRET], 1);
  EXPECT_LE(n[NOTE_OPERATOR_MM], 1000) << "the operator stands at the gun";
  EXPECT_EQ(n[NOTE_LEFT], 1);
  EXPECT_EQ(n[NOTE_CAMERA_ON_FOOT], 1);
  EXPECT_EQ(n[NOTE_RETURNING], 1) << "the gun returns to rest";
  EXPECT_GT(n[NOTE_TURNED_MRAD], 200) << "the mouse turns the gun";
  EXPECT_NEAR(n[NOTE_RIG_YAW_MRAD], -n[NOTE_TURNED_MRAD], 200) << "the rig's yaw follows the gun";
  EXPECT_GT(n[NOTE_ROUNDS_SPENT], 0) << "the button fires the gun";
  EXPECT_GT(n[NOTE_HITS], 0) << "its rounds are traced";
  EXPECT_GE(n[NOTE_FROM_MUZZLE_MM], 0) << "a traced round";
  EXPECT_LT(n[NOTE_FROM_MUZZLE_MM], 500) << "from the gun's muzzle";
  EXPECT_EQ(n[NOTE_STANDING], 1) << "the gun still stands after the leave";
}

// A machine gun placed on the demo ground about 20 m from the player's start streams in on its
// rig with its gun and stands (its ground found) with the row's hit points; a lethal hit kills it
// once.
enum demo_note : int {
  DEMO_FOUND,
  DEMO_RIG,
  DEMO_GUN,
  DEMO_FROM_START_M,
  DEMO_STANDING,
  DEMO_POINTS_BEFORE,
  DEMO_DEAD,
  DEMO_DEATH_EVENTS,
  DEMO_DONE,
};
constexpr int DEMO_PLACE_FRAME = 10;
constexpr int DEMO_STAND_FRAMES = 120;

void watch_demo_turret(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++g_frame;
  if (frame == DEMO_PLACE_FRAME) {
    matrix33 facing;
    matrix33_from_forward(facing, vector3{0.0f, 0.0f, -1.0f});
    const turret* placed = make_turret(vector3{42.0f, 10.0f, -46.0f}, facing);
    g_turret = placed ? placed->handle : OBJECT_HANDLE_NONE;
  }
  turret* t = turret_from_handle(g_turret);
  if (!t || frame < DEMO_STAND_FRAMES) return;
  if (frame == DEMO_STAND_FRAMES) {
    n[DEMO_FOUND] = 1;
    n[DEMO_RIG] = t->rig != nullptr;
    n[DEMO_GUN] = turret_get_primary_weapon(t) != nullptr;
    n[DEMO_STANDING] = !t->is_dead();
    if (const player* p = local_player_get())
      n[DEMO_FROM_START_M] = static_cast<int32_t>(std::lround(vector3_length(t->position - p->position)));
    n[DEMO_POINTS_BEFORE] = static_cast<int32_t>(t->hit_points);
    script_events_clear();
    turret_apply_damage(t, t->hit_points + 100, nullptr, nullptr);
    turret_apply_damage(t, 100, nullptr, nullptr);
    n[DEMO_DEAD] = t->is_dead();
    n[DEMO_DEATH_EVENTS] = script_event_count();
    n[DEMO_DONE] = 1;
  }
}

TEST_F(turret_game, a_machine_gun_on_the_demo_ground_stands_on_its_rig_and_dies_once) {
  g_frame = 0;
  g_turret = OBJECT_HANDLE_NONE;
  const demo_result r = run(nullptr, DEMO_STAND_FRAMES + 10, watch_demo_turret);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[DEMO_DONE], 1) << "the gun is found " << n[DEMO_FOUND];
  EXPECT_EQ(n[DEMO_RIG], 1);
  EXPECT_EQ(n[DEMO_GUN], 1);
  EXPECT_EQ(n[DEMO_STANDING], 1) << "it stands on the ground it found";
  EXPECT_NEAR(n[DEMO_FROM_START_M], 89, 3) << "about 89 m from the player start";
  EXPECT_EQ(n[DEMO_POINTS_BEFORE], 300);
  EXPECT_EQ(n[DEMO_DEAD], 1);
  EXPECT_EQ(n[DEMO_DEATH_EVENTS], 1) << "one death event for two lethal hits";
}

// The zone's machine gun, placed in the demo zone file about 20 m behind the player's start:
// streamed in on its rig with its gun, it takes a quarter of each of the player's rifle rounds
// (traced from the player's head to the gun's middle part, whatever stands behind it) and dies
// once when its hit points run out.
enum zone_note : int {
  ZONE_FOUND,
  ZONE_RIG,
  ZONE_GUN,
  ZONE_FROM_START_M,
  ZONE_POINTS_BEFORE,
  ZONE_ROUNDS_ON_TURRET,  // rounds whose ray met the turret
  ZONE_QUARTERS_KEPT,     // rounds that took exactly a quarter of their damage
  ZONE_ROUNDS,
  ZONE_DEAD,
  ZONE_DEATH_EVENTS,
  ZONE_DONE,
};
constexpr int ZONE_LOOK_FRAME = 60;
constexpr int ZONE_MAX_ROUNDS = 400;

turret* zone_turret() {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_TURRET];
  for (int i = 0; i < list.count; ++i)
    if (turret* t = turret_from_object(w.objects[list.items[i]]); t && !t->is_being_destroyed()) return t;
  return nullptr;
}

void shoot_zone_turret(float) {
  int32_t* n = g_demo.notes;
  if (++g_frame != ZONE_LOOK_FRAME) return;
  turret* t = zone_turret();
  player* p = local_player_get();
  const weapon_info* rifle = weapon_info_find("rifle");
  if (!t || !p || !rifle) return;
  n[ZONE_FOUND] = 1;
  n[ZONE_RIG] = t->rig != nullptr;
  n[ZONE_GUN] = turret_get_primary_weapon(t) != nullptr;
  n[ZONE_FROM_START_M] = static_cast<int32_t>(std::lround(vector3_length(t->position - vector3{30.0f, 11.0f, -30.0f})));
  n[ZONE_POINTS_BEFORE] = static_cast<int32_t>(t->hit_points);
  if (!t->rig) return;
  script_events_clear();
  const object_handle handle = t->handle;
  const vector3 eye = p->position + vector3{0.0f, 1.6f, 0.0f};
  for (int round = 0; round < ZONE_MAX_ROUNDS; ++round) {
    t = turret_from_handle(handle);
    if (!t || t->is_dead()) break;
    vector3 middle;
    matrix33 frame;
    physkit_body_get_transform(t->rig->parts[1].body, &middle, &frame);
    middle += frame.up * ((t->rig->parts[1].box_min.y + t->rig->parts[1].box_max.y) * 0.5f);
    shot_record shot;
    weapon_shot_record_init(eye, eye + (middle - eye) * 2.0f, &shot, rifle);
    ++n[ZONE_ROUNDS];
    if (!weapon_fire(p, &shot, false, 0.0f) || shot.hit_object != handle) continue;
    ++n[ZONE_ROUNDS_ON_TURRET];
    const float damage = weapon_info_damage_at_range(t, rifle, vector3_distance(shot.hit_point, eye));
    const uint32_t before = t->hit_points;
    weapon_apply_hit(p, shot, damage);
    t = turret_from_handle(handle);
    const uint32_t quarter = std::min(before, static_cast<uint32_t>(damage * 0.25f));
    if (!t || before - t->hit_points == quarter) ++n[ZONE_QUARTERS_KEPT];
  }
  t = turret_from_handle(handle);
  n[ZONE_DEAD] = !t || t->is_dead();
  n[ZONE_DEATH_EVENTS] = script_event_count();
  n[ZONE_DONE] = 1;
}

TEST_F(turret_game, the_zone_machine_gun_takes_a_quarter_of_each_rifle_round_and_dies_once) {
  g_frame = 0;
  const demo_result r = run(nullptr, ZONE_LOOK_FRAME + 5, shoot_zone_turret);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[ZONE_FOUND], 1) << "the zone file places a machine gun";
  EXPECT_EQ(n[ZONE_RIG], 1);
  EXPECT_EQ(n[ZONE_GUN], 1);
  EXPECT_NEAR(n[ZONE_FROM_START_M], 20, 3) << "about 20 m from the player's start";
  EXPECT_EQ(n[ZONE_POINTS_BEFORE], 300);
  ASSERT_EQ(n[ZONE_DONE], 1);
  EXPECT_GT(n[ZONE_ROUNDS_ON_TURRET], 0) << "rounds meet the gun, not what stands behind it";
  EXPECT_EQ(n[ZONE_ROUNDS_ON_TURRET], n[ZONE_ROUNDS]) << "every round met the gun";
  EXPECT_EQ(n[ZONE_QUARTERS_KEPT], n[ZONE_ROUNDS_ON_TURRET]) << "each took a quarter of its damage";
  EXPECT_EQ(n[ZONE_DEAD], 1) << n[ZONE_ROUNDS] << " rounds";
  EXPECT_EQ(n[ZONE_DEATH_EVENTS], 1) << "one death event";
}

// A guard told to man a machine gun placed 2.5 m in front of it: the turrets' pass before physics
// walks it towards its seat (the point 0.75 m behind the gun) through the turret entry move, and
// the pass after physics keeps it there, facing the gun, frame after frame. (The demo gun's
// handles reach back over the seat, so the guard's body stops against them short of it.)
enum operator_note : int {
  OPERATOR_PLACED,
  OPERATOR_MOUNTED,
  OPERATOR_START_MM,        // the guard's distance from its seat when it took the gun
  OPERATOR_ENTRY_FRAMES,    // frames the turret entry move played
  OPERATOR_FARTHEST_MM,     // the guard's largest distance from its seat from then on
  OPERATOR_ENTRY_END_MM,    // the distance from the seat when the entry move ended
  OPERATOR_HELD_FRAMES,     // frames watched after the entry
  OPERATOR_HELD_WORST_MM,   // the largest distance from the seat over those frames
  OPERATOR_FACING_MILLI,    // the smallest facing towards the gun over those frames, x1000
  OPERATOR_STATE,           // the guard's action state at the end
  OPERATOR_STILL_OPERATES,  // the gun's operator is still the guard at the end
};
constexpr int OPERATOR_PLACE_FRAME = 10, OPERATOR_MOUNT_FRAME = 40,
              OPERATOR_WATCH_FRAMES = 90;                  // mounted once it stands
const vector3 OPERATOR_GUARD_PLACE{42.0f, 10.1f, -43.5f};  // just above the ground
object_handle g_operator = OBJECT_HANDLE_NONE;
vector3 g_seat;

int32_t flat_mm(const vector3& a, const vector3& b) {
  vector3 off = a - b;
  off.y = 0.0f;
  return static_cast<int32_t>(std::lround(vector3_length(off) * 1000.0f));
}

// The gun 2.5 m ahead of the guard standing still on the ground (its landing over), at its height, facing away from it;
// the guard takes it.
void man_the_gun(human* guard, int32_t* n) {
  matrix33 facing;
  matrix33_from_forward(facing, vector3{0.0f, 0.0f, -1.0f});
  const turret* t = make_turret(guard->position + vector3{0.0f, 0.0f, -2.5f}, facing);
  g_turret = t ? t->handle : OBJECT_HANDLE_NONE;
  n[OPERATOR_PLACED] = t != nullptr;
  if (!t) return;
  g_seat = t->position + vector3{0.0f, 0.0f, HUMAN_TURRET_OPERATOR_DISTANCE};
  n[OPERATOR_MOUNTED] = human_mount_turret(guard, const_cast<turret*>(t), false, true);
  n[OPERATOR_START_MM] = n[OPERATOR_FARTHEST_MM] = flat_mm(guard->position, g_seat);
  n[OPERATOR_FACING_MILLI] = 1000;
}

void watch_operator(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++g_frame;
  if (frame == OPERATOR_PLACE_FRAME) g_operator = demo_guard_place(OPERATOR_GUARD_PLACE);
  human* guard = human_from_handle(g_operator);
  if (!guard || frame < OPERATOR_MOUNT_FRAME) return;
  if (npc* as_npc = npc_from_handle(g_operator)) as_npc->script_control = NPC_SCRIPT_CONTROL;  // the scene mans the gun
  if (!n[OPERATOR_PLACED]) {
    if (human_on_ground(guard) && guard->move_mode == HUMAN_MODE_STOPPED) man_the_gun(guard, n);
    return;
  }
  turret* t = turret_from_handle(g_turret);
  if (!t) return;
  const int32_t from_seat = flat_mm(guard->position, g_seat);
  n[OPERATOR_FARTHEST_MM] = std::max(n[OPERATOR_FARTHEST_MM], from_seat);
  const anim_controller* c = human_anim_controller(guard);
  if (c && anim_controller_find_slot(HUMAN_GROUP_TURRET_ENTRY, c) >= 0) {
    ++n[OPERATOR_ENTRY_FRAMES];
    return;
  }
  if (n[OPERATOR_ENTRY_FRAMES] == 0 || n[OPERATOR_HELD_FRAMES] >= OPERATOR_WATCH_FRAMES) return;
  if (n[OPERATOR_HELD_FRAMES]++ == 0) n[OPERATOR_ENTRY_END_MM] = from_seat;
  n[OPERATOR_HELD_WORST_MM] = std::max(n[OPERATOR_HELD_WORST_MM], from_seat);
  const float facing =
      vector3_dot(guard->orientation.forward, vector3_normalized_xz_safe(t->position - guard->position));
  n[OPERATOR_FACING_MILLI] = std::min(n[OPERATOR_FACING_MILLI], static_cast<int32_t>(std::lround(facing * 1000.0f)));
  n[OPERATOR_STATE] = guard->movement_state;
  n[OPERATOR_STILL_OPERATES] = t->operator_handle == guard->handle;
}

TEST_F(turret_game, a_guard_manning_a_machine_gun_walks_to_its_place_and_stays_there) {
  g_frame = 0;
  g_turret = g_operator = OBJECT_HANDLE_NONE;
  const demo_result r = run(nullptr, OPERATOR_MOUNT_FRAME + OPERATOR_WATCH_FRAMES + 240, watch_operator);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[OPERATOR_PLACED], 1);
  ASSERT_EQ(n[OPERATOR_MOUNTED], 1);
  EXPECT_NEAR(n[OPERATOR_START_MM], 1750, 50) << "the guard starts 1.75 m behind its seat";
  EXPECT_GT(n[OPERATOR_ENTRY_FRAMES], 0) << "the turret entry move plays";
  EXPECT_LE(n[OPERATOR_FARTHEST_MM], n[OPERATOR_START_MM] + 20) << "the guard only ever nears its seat";
  EXPECT_LT(n[OPERATOR_ENTRY_END_MM], 400) << "the entry move brings the guard to its seat";
  EXPECT_EQ(n[OPERATOR_HELD_FRAMES], OPERATOR_WATCH_FRAMES) << "the guard keeps the gun";
  EXPECT_LT(n[OPERATOR_HELD_WORST_MM], 400) << "and stays at its seat";
  EXPECT_GE(n[OPERATOR_FACING_MILLI], 990) << "facing the gun";
  EXPECT_EQ(n[OPERATOR_STATE], HUMAN_ACTION_TURRET);
  EXPECT_EQ(n[OPERATOR_STILL_OPERATES], 1);
}

}  // namespace
