// The operated turret's secondary weapon through the player controls: a gunner whose seat has the
// turret pulls its second trigger with the secondary fire action and lets it go on release; the
// players' weapon pass keeps it pulled meanwhile, and the primary weapon is left alone.
#include <gtest/gtest.h>

#include "app/gameflow.h"
#include "base/clock.h"
#include "base/input_clock.h"
#include "base/keyboard.h"
#include "base/mouse.h"
#include "camera/controls/control_actions.h"
#include "camera/player_controls.h"
#include "camera/player_dispatch_hooks.h"
#include "camera/vehicle_services.h"
#include "characters/equipment_services.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "game/look_wiring.h"
#include "tests/weapons/turret_fixture.h"
#include "weapons/turret_aim.h"
#include "weapons/turret_operator.h"
#include "weapons/weapon.h"

namespace {

constexpr int MOUSE_RIGHT = 2;  // veh_tank_fire_sec
uint32_t g_now = 1000;
uint32_t now() { return g_now; }
int g_seat_object = 0;

// A gunner's seat whose turret has a gunner weapon.
bool gunner_seat(const player*, dispatch_vehicle_view* out) {
  *out = dispatch_vehicle_view{};
  out->vehicle = reinterpret_cast<object*>(&g_seat_object);
  out->kind = DISPATCH_VEHICLE_AUTOMOBILE;
  out->seat_turret = out->turret_gunner_weapon = true;
  return true;
}

// What the game's dispatch wiring installs for turrets.
bool has_secondary(object* o) {
  turret* t = turret_from_object(o);
  return t && turret_get_secondary_weapon(t);
}
object* secondary_of(object_handle handle) {
  turret* t = turret_from_handle(handle);
  return t ? turret_get_secondary_weapon(t) : nullptr;
}

// The operator's weapon is the turret's gun, as the game answers: the fire button passes a press on
// only for a ranged weapon in use.
object* primary_of(object_handle handle) {
  turret* t = turret_from_handle(handle);
  return t ? turret_get_primary_weapon(t) : nullptr;
}

class turret_secondary_fire : public turret_world_test {
 protected:
  void SetUp() override {
    turret_world_test::SetUp();
    load_rows(turret_row("twin", "<SecondaryWeapon>cannon</SecondaryWeapon>"));
    game_clock_reset();
    g_now = 1000;
    input_set_clock(now);
    keyboard_reset();
    mouse_reset();
    control_state_clear(0);
    ASSERT_TRUE(controls_init());
    gameflow_reset();
    player_dispatch_reset();
    saved_hooks_ = player_dispatch_hooks_get();
    saved_vehicles_ = camera_vehicle_services_get();
    saved_equipment_ = equipment_services_get();
    saved_weapon_services_ = human_weapon_services_get();
    saved_weapon_table_ = weapon_services_table_get();
    ASSERT_TRUE(look_wiring_install());  // the human's weapon operations
    camera_vehicle_services_get().vehicle_view = gunner_seat;
    player_dispatch_hooks_get().turret_has_secondary = has_secondary;
    equipment_services_get().turret_secondary_weapon = secondary_of;
    equipment_services_get().turret_weapon = primary_of;
    human_turret_hooks_get().view = turret_view_for_humans;  // the operator's turret, as the game reads it
  }
  void TearDown() override {
    player_dispatch_hooks_get() = saved_hooks_;
    camera_vehicle_services_get() = saved_vehicles_;
    equipment_services_get() = saved_equipment_;
    human_weapon_services_get() = saved_weapon_services_;
    weapon_services_table_get() = saved_weapon_table_;
    human_turret_hooks_reset();
    player_set_local(nullptr);
    player_dispatch_reset();
    mouse_reset();
    input_set_clock(nullptr);
    turret_world_test::TearDown();
  }

  // One frame: the devices, the controls, then the players' weapon pass.
  void frame() {
    g_now += 33;
    game_clock_advance(33000, 33000);
    controls_update();
    control_context_requested = CONTROL_CONTEXT_PLAYER;
    control_context_switch();
    players_weapon_pass(0.033f);
  }

  player_dispatch_hooks saved_hooks_;
  camera_vehicle_services saved_vehicles_;
  equipment_services saved_equipment_;
  human_weapon_services saved_weapon_services_;
  weapon_services_table saved_weapon_table_;
};

TEST_F(turret_secondary_fire, the_secondary_action_pulls_and_lets_go_of_the_second_trigger) {
  turret* t = make("twin");
  ASSERT_TRUE(t && t->rig) << thread_scratch_text();
  object* made = create("player", {2.0f, 0.0f, 0.0f}, zone_);
  ASSERT_NE(made, nullptr) << thread_scratch_text();
  player* p = player_from_handle(made->handle);
  ASSERT_NE(p, nullptr);
  player_set_local(p);
  p->status.turret = t->handle;
  turret_attach_operator(t, p);
  p->movement_state = 9;  // in the seat
  weapon* primary = weapon_from_handle(t->primary_weapon);
  weapon* secondary = weapon_from_handle(t->secondary_weapon);
  ASSERT_TRUE(primary && secondary);
  mouse_post_button(MOUSE_RIGHT, true);
  frame();

  EXPECT_TRUE(secondary->state_flags & WEAPON_TRIGGER_HELD) << "the second trigger is pulled";
  EXPECT_FALSE(primary->state_flags & WEAPON_TRIGGER_HELD);
  frame();
  EXPECT_TRUE(secondary->state_flags & WEAPON_TRIGGER_HELD) << "held while the action is";
  mouse_post_button(MOUSE_RIGHT, false);
  frame();
  EXPECT_FALSE(secondary->state_flags & WEAPON_TRIGGER_HELD) << "the release lets it go";
  turret_detach_operator(t);
}

}  // namespace
