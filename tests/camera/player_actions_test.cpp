// The action groups: the context action that ends the update, zoom held or toggled, reloading,
// the dash armed at a sprint's start, and the pedals of cars and tanks.
#include "camera/player_actions.h"

#include "app/gameflow.h"
#include "app/upgrades.h"
#include "base/clock.h"
#include "base/keyboard.h"
#include "base/mouse.h"
#include "camera/camera_context.h"
#include "camera/controls/control_presets.h"
#include "camera/vehicle_services.h"
#include "characters/equipment_services.h"
#include "characters/human_cover.h"
#include "characters/human_movement.h"
#include "characters/human_weapons.h"
#include "characters/player_life.h"
#include "characters/player_steering.h"
#include "services/interface_services.h"
#include "tests/camera/dispatch_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/inventory_items.h"

namespace {

constexpr int KEY_E = 0x12;
constexpr int KEY_W = 0x11;
constexpr int KEY_S = 0x1F;
constexpr int KEY_SPACE = 0x39;
constexpr int KEY_LCTRL = 0x1D;
constexpr int MOUSE_RIGHT = 2;
constexpr int KEY_F = 0x21;
constexpr int KEY_C = 0x2E;

using player_actions = dispatch_test;

// A handled context press ends the update: no trigger release, no movement, no look.
TEST_F(player_actions, a_handled_context_press_ends_the_update) {
  seat(DISPATCH_VEHICLE_AUTOMOBILE, false);
  p_->weapons.fire_control_held = true;
  stick_memory[1] = 0.75f;
  key(KEY_E, true);  // veh_action
  step();
  EXPECT_EQ(g_vehicle.leaves, 1) << "the passenger leaves";
  EXPECT_TRUE(p_->weapons.fire_control_held) << "no trigger release";
  EXPECT_FLOAT_EQ(stick_memory[1], 0.75f) << "no movement input";
  key(KEY_E, false);
  step();
  EXPECT_FALSE(p_->weapons.fire_control_held) << "the next frame releases the trigger";
}

// Riding a rail vehicle the press asks first; the accepting button leaves.
TEST_F(player_actions, a_rail_vehicle_asks_before_the_player_leaves) {
  seat(DISPATCH_VEHICLE_AUTOMOBILE, false);
  g_vehicle.seat.rail = true;
  static int s_boxes;
  s_boxes = 0;
  interface_services_get().confirm_box = [](const char* title, const char*, const char* b0, const char* b1,
                                            void (*result)(int)) {
    ++s_boxes;
    EXPECT_STREQ(title, "MENU_WARNING");
    EXPECT_STREQ(b0, "MENU_CANCEL");
    EXPECT_STREQ(b1, "MENU_ACCEPT");
    result(0);
    return true;
  };
  EXPECT_TRUE(context_action_pressed(p_));
  EXPECT_EQ(s_boxes, 1);
  EXPECT_EQ(g_vehicle.leaves, 1);
}

// A sprint starts with a dash: the timer is armed when the sprint begins, not again while it holds.
TEST_F(player_actions, the_start_of_a_sprint_arms_the_dash_timer_once) {
  key(KEY_W, true);
  key(KEY_LSHIFT, true);
  step();
  ASSERT_TRUE(p_->player_flags & PLAYER_CONTROL_SPRINT);
  ASSERT_TRUE(timestamp_valid(p_->dash_timer));
  EXPECT_EQ(timestamp_time_left(p_->dash_timer), PLAYER_DASH_MS);
  game_clock_advance(100000, 100000);
  step();
  ASSERT_TRUE(p_->player_flags & PLAYER_CONTROL_SPRINT);
  EXPECT_EQ(timestamp_time_left(p_->dash_timer), PLAYER_DASH_MS - 100) << "not armed again while sprinting";
}

// The crouch key crouches the player, and the movement that follows carries the crouch to the
// posture the base state and the locomotion flags read; a second press stands it up again.
TEST_F(player_actions, the_crouch_key_reaches_the_posture_of_the_moving_body) {
  const struct { int crouch_state, posture; } presses[] = {{1, 1}, {0, 0}};
  for (const auto& r : presses) {
    key(KEY_C, true);
    step();
    key(KEY_C, false);
    step();
    EXPECT_EQ(p_->crouch_state, r.crouch_state);
    EXPECT_EQ(p_->posture, r.posture);
  }
}

TEST_F(player_actions, zoom_is_held_on_a_shoulder_or_trigger_and_toggled_otherwise) {
  const struct {
    control_binding first;
    bool hold;
  } rows[] = {
      {control_pad(4), true},  {control_pad(5), true},     {control_pad(7), true},    {control_pad(3), false},
      {control_pad(8), false}, {control_key(0x21), false}, {control_mouse(4), false},
  };
  control_bindings* table = control_bindings_get(0);
  for (const auto& r : rows) {
    table->buttons[static_cast<int>(control_button_action::zoom)].binding0 = r.first;
    EXPECT_EQ(zoom_is_hold(), r.hold) << std::hex << r.first;
  }
}

object* const SOME_WEAPON = reinterpret_cast<object*>(&g_vehicle);
human_weapon_view g_view;

TEST_F(player_actions, weapon_needs_reload_by_magazine_reserve_and_class) {
  human_weapon_services& s = human_weapon_services_get();
  const human_weapon_services saved = s;
  s.view = [](object*, human_weapon_view* out) {
    *out = g_view;
    return true;
  };
  const struct {
    const char* what;
    int32_t magazine, size, reserve, weapon_class, ammo;
    bool unlimited, reloading, needs;
  } rows[] = {
      {"half a magazine and reserve", 5, 10, 20, 0, 0, false, false, true},
      {"full", 10, 10, 20, 0, 0, false, false, false},
      {"no reserve", 5, 10, 0, 0, 0, false, false, false},
      {"no reserve but unlimited", 5, 10, 0, 0, 0, true, false, true},
      {"already reloading", 5, 10, 20, 0, 0, false, true, false},
      {"a repair tool", 5, 10, 20, 15, 5, false, false, false},
      {"a melee weapon", 0, 1, 20, 6, 3, false, false, false},
  };
  for (const auto& r : rows) {
    g_view = human_weapon_view{};
    g_view.magazine_rounds = r.magazine;
    g_view.magazine_size = r.size;
    g_view.reserve_rounds = r.reserve;
    g_view.weapon_class = r.weapon_class;
    g_view.ammo_type = r.ammo;
    g_view.unlimited_ammo = r.unlimited;
    g_view.reloading = r.reloading;
    EXPECT_EQ(weapon_needs_reload(SOME_WEAPON), r.needs) << r.what;
  }
  EXPECT_FALSE(weapon_needs_reload(nullptr));
  s = saved;
}

TEST(vehicle_pedals, throttle_squares_and_both_pedals_brake_a_car_or_use_a_tanks_stick) {
  const struct {
    const char* what;
    bool tank;
    float accelerate, brake, stick, forward;
    float throttle;
    bool brake_set;
    float brake_value;
  } rows[] = {
      {"half accelerate", false, 0.5f, 0.0f, 0.0f, 1.0f, 0.25f, false, 0.0f},
      {"full brake reverses", false, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, false, 0.0f},
      {"both on a car moving forward: brake", false, 0.8f, 0.6f, 0.0f, 1.0f, 0.0f, true, 0.6f},
      {"both on a car moving backward: the accelerator brakes", false, 0.8f, 0.6f, 0.0f, -1.0f, 0.0f, true, 0.8f},
      {"both on a tank: the stick", true, 0.8f, 0.6f, -0.5f, 1.0f, -0.25f, false, 0.0f},
      {"neither: the stick", false, 0.0f, 0.0f, 0.5f, 1.0f, 0.25f, false, 0.0f},
      {"below the analog minimum", false, 0.04f, 0.0f, 0.0f, 1.0f, 0.0f, false, 0.0f},
  };
  for (const auto& r : rows) {
    vehicle_pedal_input in;
    in.tank = r.tank;
    in.accelerate = r.accelerate;
    in.brake = r.brake;
    in.accelerate_allowed = in.brake_allowed = true;
    in.stick_throttle = r.stick;
    in.forward_velocity = r.forward;
    in.speed_squared = 100.0f;
    const vehicle_pedal_output out = vehicle_pedals(in);
    EXPECT_FALSE(out.release) << r.what;
    EXPECT_FLOAT_EQ(out.throttle, r.throttle) << r.what;
    EXPECT_EQ(out.brake_set, r.brake_set) << r.what;
    if (r.brake_set) {
      EXPECT_FLOAT_EQ(out.brake, r.brake_value) << r.what;
    }
  }
  vehicle_pedal_input stopped;
  stopped.stopped = true;
  stopped.accelerate = 1.0f;
  stopped.accelerate_allowed = true;
  EXPECT_TRUE(vehicle_pedals(stopped).release) << "a stopped car not reversing lets the throttle go";
}

// Both pedals through the keys and the recording car: brake, no throttle; on a tank the stick.
TEST_F(player_actions, both_pedals_brake_a_car_and_drive_a_tank_by_its_stick) {
  seat(DISPATCH_VEHICLE_AUTOMOBILE, true);
  g_vehicle.seat.orientation = matrix33{};
  g_vehicle.seat.velocity = vector3{0.0f, 0.0f, 3.0f};
  key(KEY_W, true);
  key(KEY_S, true);
  step();
  EXPECT_FLOAT_EQ(g_vehicle.brake, 1.0f);
  EXPECT_FLOAT_EQ(g_vehicle.throttle, 0.0f);
  g_vehicle.seat.special_type = 3;
  g_vehicle.brake = -1.0f;
  step();
  EXPECT_FLOAT_EQ(g_vehicle.brake, -1.0f) << "a tank does not brake";
  EXPECT_FLOAT_EQ(g_vehicle.throttle, 0.0f) << "its released stick gives no throttle";
}

// The walker's moves (and the vehicle's weapons) wait while the game takes vehicle control away.
TEST_F(player_actions, the_vehicle_control_switch_holds_the_walkers_moves) {
  seat(DISPATCH_VEHICLE_WALKER, true);
  static int s_moves;
  s_moves = 0;
  camera_vehicle_services_get().walker_move = [](object*, int) { ++s_moves; };
  camera_vehicle_services_get().walk = [](object*, float, float) {};
  mouse_post_button(MOUSE_RIGHT, true);  // veh_mech_melee1
  vehicle_controls_set_allowed(false);
  step();
  EXPECT_EQ(s_moves, 0) << "no move while vehicle control is taken away";
  vehicle_controls_set_allowed(true);
  step();
  EXPECT_EQ(s_moves, 1);
  mouse_post_button(MOUSE_RIGHT, false);
}

// Holding jump in the air thrusts only with a jump pack: the worn backpack's, or the one owned.
TEST_F(player_actions, jump_thrust_needs_an_owned_jump_pack) {
  p_->movement_state = 2;  // airborne
  // The local player owns no level of the jump pack; the cheat gives it.
  const upgrade_hooks saved = upgrade_hooks_get();
  upgrade_hooks_get().player_level = [](int) { return 0; };
  const struct {
    bool owned;
    float fuel_after;  // without thrust the pack refills at once
  } rows[] = {{false, 1.0f}, {true, 0.5f}};
  for (const auto& r : rows) {
    cheat_set(CHEAT_SUPER_JETPACK, r.owned);
    key(KEY_SPACE, true);
    step();  // the press
    p_->jetpack_fuel = 0.5f;
    step();  // held
    EXPECT_FLOAT_EQ(p_->jetpack_fuel, r.fuel_after) << "owned " << r.owned;
    key(KEY_SPACE, false);
    step();
  }
  upgrade_hooks_get() = saved;
}

// A detonation that set something off marks the player; one that found nothing does not.
TEST_F(player_actions, a_detonation_marks_the_player_only_when_charges_went_off) {
  static bool s_any;
  player_dispatch_hooks_get().detonate_remote_charges = [](player*) { return s_any; };
  for (bool any : {false, true}) {
    s_any = any;
    p_->player_flags &= ~PLAYER_CONTROL_DETONATED;
    key(KEY_LCTRL, true);
    step();
    key(KEY_LCTRL, false);
    step();
    EXPECT_EQ((p_->player_flags & PLAYER_CONTROL_DETONATED) != 0, any);
  }
}

// While a modal screen is open the switch keeps the pad still.
TEST_F(player_actions, a_modal_screen_stops_the_pads_vibration) {
  attach_pad(true);
  control_config_set_preset(CONTROL_SCHEME_PAD_XINPUT);
  gamepad_enable_vibration(true);
  gamepad_set_vibration(0, 1.0f, 1.0f);
  step();
  EXPECT_EQ(s_rumble[0], 65535) << "no modal screen: the pad keeps vibrating";
  const interface_services saved = interface_services_get();
  interface_services_get().modal_screen_count = [] { return 1; };
  step();
  interface_services_get() = saved;
  EXPECT_EQ(s_rumble[0], 0);
  EXPECT_EQ(s_rumble[1], 0);
}

// In cover the zoom button scopes the held rifle only while the player looks past the cover (here
// popping up over it); hidden behind it the press does nothing.
TEST_F(player_actions, in_cover_the_scope_zooms_only_while_the_player_looks_past_the_cover) {
  ASSERT_TRUE(probe_class_register()) << thread_scratch_text();
  ASSERT_TRUE(world_module_init()) << thread_scratch_text();
  world& w = world_main();
  prop_block block;
  ASSERT_TRUE(prop_block_make_transform({}, &block, matrix33(), nullptr));
  object* rifle =
      object_create(&w, class_id("test_probe"), &block, world_zone_add(&w, "terr_07_07"), OBJECT_HANDLE_NONE);
  ASSERT_NE(rifle, nullptr) << thread_scratch_text();
  // A scoped rifle firing bullets, as the weapon rows would describe it.
  static const weapon_info* const rifle_row = reinterpret_cast<const weapon_info*>(&g_vehicle);
  equipment_services& equipment = equipment_services_get();
  const equipment_services saved_equipment = equipment;
  equipment.weapon_row_of = [](object*) { return rifle_row; };
  equipment.weapon_row_view_of = [](const weapon_info*, weapon_row_view* out) {
    *out = weapon_row_view{};
    out->flags = DISPATCH_WEAPON_CAN_SCOPE;
    out->ammo_type = AMMO_BULLET;
    return true;
  };
  equipment.weapon_get_rounds = [](object*) {
    weapon_rounds rounds;
    rounds.loaded = 10;
    rounds.reserve = 20;
    return rounds;
  };
  human_weapon_services& weapons = human_weapon_services_get();
  const human_weapon_services saved_weapons = weapons;
  weapons.view = [](object*, human_weapon_view* out) {
    *out = human_weapon_view{};
    out->ammo_type = AMMO_BULLET;
    out->magazine_rounds = out->magazine_size = 10;
    return true;
  };
  inventory_entry entry;
  entry.held = rifle->handle;
  p_->equipped_entry = &entry;
  control_bindings_get(0)->buttons[static_cast<int>(control_button_action::zoom)].binding0 = control_key(KEY_F);
  const struct {
    const char* what;
    int move_kind;
    int zoom;
  } rows[] = {{"hidden behind the cover", 0, 0}, {"popping up", HUMAN_COVER_MOVE_POP_UP, 3}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    p_->zoom_mode = 0;
    p_->movement_state = HUMAN_ACTION_COVER;
    p_->move_kind = r.move_kind;
    key(KEY_F, true);
    step();
    key(KEY_F, false);
    step();
    EXPECT_NE(p_->control_masks.foot_mask & FOOT_ZOOM, 0u) << "the ranged weapon gives the zoom bit";
    EXPECT_EQ(p_->zoom_mode, r.zoom);
  }
  p_->equipped_entry = nullptr;
  equipment = saved_equipment;
  weapons = saved_weapons;
  world_release(&w);
}

}  // namespace
