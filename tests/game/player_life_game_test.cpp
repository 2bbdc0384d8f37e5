// The local player's life in the running demo, each step seen after it happened: it picks up a
// rifle lying at its feet, grabs a loose health pack in the zoomed camera, walks with it held in
// front of it (the physics step pulls it along), throws it with the attack, dies to a scripted
// blow, and once the death sequence has run is reset at the player start, whole again, with its
// default inventory, and walks on.
#include <cmath>

#include "base/frame_timer.h"
#include "base/keyboard.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/human_locomotion.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "characters/player_aim.h"
#include "characters/player_hold.h"
#include "characters/player_life.h"
#include "physics/rigid_body.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace {

constexpr int64_t FRAME_US = 33333;  // 30 frames a second
constexpr uint32_t FRAMES = 420;
constexpr int KEY_W = 0x11;
constexpr float MM = 1000.0f;

// The script's frames.
constexpr uint32_t RIFLE_FRAME = 40;
constexpr uint32_t LAMP_FRAME = 70;
constexpr uint32_t WALK_FRAME = 80;   // walk forward holding the lamp
constexpr uint32_t STOP_FRAME = 105;  // stop walking and come to rest
constexpr uint32_t THROW_FRAME = 125;
constexpr uint32_t KILL_FRAME = 150;
constexpr uint32_t RESPAWN_FRAME = 290;  // past the 4000 ms death sequence
constexpr uint32_t WALK_AGAIN_FRAME = 330;

enum note : int {
  NOTE_PLAYER,
  NOTE_RIFLE_CARRIED,  // the rifle's entry in the inventory after the action key
  NOTE_RIFLE_BEFORE,
  NOTE_ENTRIES_AT_START,
  NOTE_RIFLE_LEFT_WORLD,  // the lying rifle is no longer a loose object
  NOTE_CAMERA_MODE,       // at the grab
  NOTE_HELD,              // the lamp is held and its action lives in the physics world
  NOTE_WALKED_MM,         // how far the player walked while holding
  NOTE_HOLD_OFF_MAX_MM,   // farthest the lamp got from the hold point while walking
  NOTE_THROWN,            // let go with the attack
  NOTE_THROW_SPEED_MM,    // the lamp's speed just after the throw
  NOTE_THROW_AWAY_MM,     // how far the lamp moved away from the player soon after
  NOTE_FIRE_LOCKED,
  NOTE_DEAD,
  NOTE_DEATH_TIMER,
  NOTE_DEATH_RAN_OUT,  // the sequence ran out and the game flow reset the player
  NOTE_WHOLE,          // full hit points and alive after the reset
  NOTE_AT_START_MM,    // distance from the player start after the reset
  NOTE_RIFLE_AFTER,    // the picked weapon after the reset (the default inventory has none)
  NOTE_ENTRIES_AFTER,  // the inventory entries after the reset
  NOTE_ZOOM_AFTER,
  NOTE_WALKED_AGAIN_MM,
  NOTE_DEAD_BEFORE_RESPAWN,  // still dead with the sequence running shortly before it ends
};

object_handle g_lamp = OBJECT_HANDLE_NONE, g_rifle = OBJECT_HANDLE_NONE;
vector3 g_start, g_walk_from, g_thrown_from;
bool g_hold_press = false, g_attack_press = false;

bool hold_pressed() { return g_hold_press; }
bool attack_pressed() { return g_attack_press; }
float attack_value() { return 1.0f; }

object* live(object_handle handle) {
  object* o = object_from_handle(handle);
  return o && !o->is_being_destroyed() ? o : nullptr;
}

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * MM)); }

// The weapon picked up: one the player's character inventory does not start with.
constexpr const char* PICKED_WEAPON = "shotgun";

object_handle spawn_rifle(const vector3& at) {
  prop_block block;
  if (!weapon_create_props_init(&block, at, matrix33(), weapon_info_find(PICKED_WEAPON))) return OBJECT_HANDLE_NONE;
  world& wm = world_main();
  object* o = object_create(&wm, object_type_id("weapon"), &block, zone_from_position(&wm, at), OBJECT_HANDLE_NONE);
  return o ? o->handle : OBJECT_HANDLE_NONE;
}

object_handle spawn_lamp(const vector3& at) {
  prop_block block;
  if (!item_create_props_init(&block, at, matrix33(), item_info_find("health_pack"), 0, 0, -1.0f))
    return OBJECT_HANDLE_NONE;
  world& wm = world_main();
  object* o = object_create(&wm, object_type_id("item"), &block, zone_from_position(&wm, at), OBJECT_HANDLE_NONE);
  return o ? o->handle : OBJECT_HANDLE_NONE;
}

void observe(float) {
  static uint32_t frame = 0;
  ++frame;
  // The VIZ guard beside the start and the patrols that walk by leave the Korid player be.
  demo_guards_at_peace();
  demo_guard_hold_fire(demo_guard());
  player* p = local_player_get();
  if (!p) return;
  int32_t* notes = g_demo.notes;
  if (!notes[NOTE_PLAYER]) {
    notes[NOTE_PLAYER] = 1;
    g_start = p->position;
    player_hold_hooks& hold = player_hold_hooks_get();
    hold.hold_pressed = hold_pressed;
    hold.attack_pressed = attack_pressed;
    hold.attack_value = attack_value;
  }
  const camera_controller& cam = camera_record();
  const vector3 ahead = vector3_normalized_xz(cam.orientation.forward);
  g_hold_press = false;
  g_attack_press = false;
  object* lamp = live(g_lamp);
  switch (frame) {
    case RIFLE_FRAME:
      notes[NOTE_ENTRIES_AT_START] = inventory_count(p);
      notes[NOTE_RIFLE_BEFORE] = inventory_find_by_name(PICKED_WEAPON, p) != nullptr;
      g_rifle = spawn_rifle(p->position + ahead * 0.5f + vector3{0.0f, 0.3f, 0.0f});
      break;
    case RIFLE_FRAME + 20: {
      const inventory_entry* rifle = inventory_find_by_name(PICKED_WEAPON, p);
      notes[NOTE_RIFLE_CARRIED] = rifle != nullptr;
      const weapon* lying = weapon_from_handle(g_rifle);
      notes[NOTE_RIFLE_LEFT_WORLD] = !lying || lying->is_being_destroyed() || lying->is_owned();
      break;
    }
    case LAMP_FRAME: camera_mode_push(CAMERA_MODE_ON_FOOT_ZOOM); break;
    case LAMP_FRAME + 2: g_lamp = spawn_lamp(cam.position + cam.orientation.forward * 2.0f); break;
    case LAMP_FRAME + 3:
    case LAMP_FRAME + 4:
      notes[NOTE_CAMERA_MODE] = cam.mode;
      g_hold_press = p->held_object == OBJECT_HANDLE_NONE;
      break;
    case WALK_FRAME:
      // Only the grab needs the zoomed camera; the held object then follows the player.
      camera_mode_pop(CAMERA_MODE_ON_FOOT_ZOOM);
      notes[NOTE_HELD] = lamp && p->held_object == g_lamp && player_hold_action_get() != nullptr;
      g_walk_from = p->position;
      keyboard_post(KEY_W, true, 0);
      break;
    case STOP_FRAME:
      keyboard_post(KEY_W, false, 0);
      notes[NOTE_WALKED_MM] = mm(vector3_distance_xz(p->position, g_walk_from));
      break;
    case THROW_FRAME:
      g_attack_press = true;
      if (lamp) g_thrown_from = lamp->position;
      break;
    case THROW_FRAME + 2:
      notes[NOTE_THROWN] = p->held_object == OBJECT_HANDLE_NONE && player_hold_action_get() == nullptr;
      notes[NOTE_FIRE_LOCKED] = player_fire_locked_out();
      if (lamp && lamp->body != BODY_NONE)
        notes[NOTE_THROW_SPEED_MM] = mm(vector3_length(physkit_body_get_linear_velocity(lamp->body)));
      break;
    case THROW_FRAME + 10:
      if (lamp) notes[NOTE_THROW_AWAY_MM] = mm(vector3_distance(lamp->position, g_thrown_from));
      break;
    case KILL_FRAME:
      human_apply_damage(p, nullptr, p->max_hit_points * 10.0f, 0, nullptr, nullptr, false, false);
      break;
    case KILL_FRAME + 3:
      notes[NOTE_DEAD] = p->is_dead();
      notes[NOTE_DEATH_TIMER] = timestamp_valid(p->death_timer) && !timestamp_elapsed(p->death_timer);
      break;
    case KILL_FRAME + 110: notes[NOTE_DEAD_BEFORE_RESPAWN] = p->is_dead() && timestamp_valid(p->death_timer); break;
    case RESPAWN_FRAME:
      // The game flow's step after the death sequence has placed the player back at the start.
      notes[NOTE_DEATH_RAN_OUT] = !p->is_dead() && !timestamp_valid(p->death_timer);
      break;
    case RESPAWN_FRAME + 10: {
      notes[NOTE_WHOLE] = !p->is_dead() && p->hit_points == static_cast<float>(p->max_hit_points);
      notes[NOTE_AT_START_MM] = mm(vector3_distance_xz(p->position, g_start));
      notes[NOTE_RIFLE_AFTER] = inventory_find_by_name(PICKED_WEAPON, p) != nullptr;
      notes[NOTE_ENTRIES_AFTER] = inventory_count(p);
      notes[NOTE_ZOOM_AFTER] = p->zoom_mode;
      g_walk_from = p->position;
      keyboard_post(KEY_W, true, 0);
      break;
    }
    case WALK_AGAIN_FRAME:
      keyboard_post(KEY_W, false, 0);
      notes[NOTE_WALKED_AGAIN_MM] = mm(vector3_distance_xz(p->position, g_walk_from));
      break;
    default: break;
  }
  // While walking with the lamp: how far it strays from where it is held.
  if (frame > WALK_FRAME + 10 && frame < STOP_FRAME && lamp && p->held_object == g_lamp)
    notes[NOTE_HOLD_OFF_MAX_MM] =
        std::max(notes[NOTE_HOLD_OFF_MAX_MM], mm(vector3_distance(lamp->position, hold_target_point())));
}

class player_life_game : public demo_game {};

TEST_F(player_life_game, the_player_picks_up_holds_throws_dies_and_comes_back_whole) {
  frame_time_us_ = FRAME_US;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_PLAYER], 1);
  // The pick-up.
  EXPECT_EQ(n[NOTE_RIFLE_BEFORE], 0);
  EXPECT_EQ(n[NOTE_RIFLE_CARRIED], 1) << "the rifle at the player's feet is picked up";
  EXPECT_EQ(n[NOTE_RIFLE_LEFT_WORLD], 1);
  // The hold: grabbed in the zoomed camera, carried in front of it while walking, thrown.
  EXPECT_EQ(n[NOTE_CAMERA_MODE], CAMERA_MODE_ON_FOOT_ZOOM);
  EXPECT_EQ(n[NOTE_HELD], 1);
  EXPECT_GT(n[NOTE_WALKED_MM], 1000) << "the player walks while holding";
  EXPECT_LT(n[NOTE_HOLD_OFF_MAX_MM], 600) << "the lamp keeps up with the hold point";
  EXPECT_EQ(n[NOTE_THROWN], 1);
  EXPECT_EQ(n[NOTE_FIRE_LOCKED], 1) << "a throw locks the fire for 500 ms";
  EXPECT_GT(n[NOTE_THROW_SPEED_MM], 3000);
  EXPECT_LE(n[NOTE_THROW_SPEED_MM], 20500) << "a throw leaves at most 20 m/s (and a frame's fall)";
  EXPECT_GT(n[NOTE_THROW_AWAY_MM], 1000) << "the lamp flies off";
  // Death and the reset.
  EXPECT_EQ(n[NOTE_DEAD], 1);
  EXPECT_EQ(n[NOTE_DEATH_TIMER], 1) << "the death sequence runs";
  EXPECT_EQ(n[NOTE_DEAD_BEFORE_RESPAWN], 1) << "not before the 4000 ms sequence has run";
  EXPECT_EQ(n[NOTE_DEATH_RAN_OUT], 1) << "the game flow brings the player back";
  EXPECT_EQ(n[NOTE_WHOLE], 1);
  EXPECT_LT(n[NOTE_AT_START_MM], 1000) << "placed back at the start";
  EXPECT_EQ(n[NOTE_RIFLE_AFTER], 0) << "the inventory is the character's default again";
  EXPECT_EQ(n[NOTE_ENTRIES_AFTER], n[NOTE_ENTRIES_AT_START]);
  EXPECT_EQ(n[NOTE_ZOOM_AFTER], 0);
  EXPECT_GT(n[NOTE_WALKED_AGAIN_MM], 1000) << "the player walks again after the reset";
}

}  // namespace
