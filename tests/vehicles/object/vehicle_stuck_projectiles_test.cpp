// Projectiles stuck to a vehicle by their constraint objects: glass that shatters lets its charges
// fall, a part that breaks off carries its charges away on the debris piece, and at speed the
// charges on the wheels' collision layer shake loose and go. Charges elsewhere stay put.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "game/charges_wiring.h"
#include "game/level_object_services_wiring.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_constraint.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "tests/weapons/weapon_rows.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_part_damage.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_tweaks.h"
#include "weapons/projectile.h"
#include "weapons/projectile_stick.h"
#include "world/level_objects/constraint.h"
#include "world/level_objects/debris.h"
#include "world/object_classes.h"

namespace {

const std::string CHARGE_ROW =
    weapon_record("test_charge", 10,
                  "<Ammo_Type>thrown</Ammo_Type><Weapon_Class>thrown_charge</Weapon_Class><Projectile_Info><Model>"
                  "test_item</Model><Max_Speed>30</Max_Speed></Projectile_Info>");

class vehicle_stuck_projectiles : public vehicle_interaction_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    vehicle_interaction_test::SetUp();
    ASSERT_TRUE(weapon_rows_load(CHARGE_ROW)) << message();
    game_clock_reset();
    // As the game wires them: debris pieces get bodies, a released charge comes loose.
    ASSERT_TRUE(level_object_services_wiring_install());
    ASSERT_TRUE(charges_wiring_install());
  }
  void TearDown() override {
    projectiles_destroy_all();
    debris_destroy_all();
    world_run_pending(w_, PENDING_DELETE);
    weapon_table_main_clear();
    debris_hooks_reset();
    constraint_object_hooks_reset();
    vehicle_interaction_test::TearDown();
  }

  // The centre of the part's box in the world.
  static vector3 part_centre(const vehicle* v, const vehicle_part* p) {
    vector3 min, max;
    vehicle_part_get_local_bbox(v, p, &min, &max);
    return p->world_position + vector3_rotated((min + max) * 0.5f, p->world_orientation);
  }
  // A charge stuck to the vehicle's chassis body at the point, as a thrown charge sticks.
  projectile* stick_at(vehicle* v, const vector3& at) {
    const weapon_info* row = weapon_info_find("test_charge");
    EXPECT_NE(row, nullptr);
    projectile* p = projectile_create(OBJECT_HANDLE_NONE, row, matrix33(), at + vector3{0.0f, 1.0f, 0.0f}, vector3{},
                                      at, 0xffffffffu, zone_);
    EXPECT_NE(p, nullptr) << message();
    if (!p) return nullptr;
    EXPECT_TRUE(projectile_attach_constraint(p, v, at, vector3{0.0f, 1.0f, 0.0f}, -1, 0, 0.0f, nullptr));
    EXPECT_NE(constraint_object_from_handle(p->constraint), nullptr) << message();
    return p;
  }
  // Where the charge's constraint hangs now; no handle once it is gone.
  static object_handle held_by(const projectile* p) {
    const constraint_object* c = constraint_object_from_handle(p->constraint);
    return c && !c->is_being_destroyed() ? c->host : OBJECT_HANDLE_NONE;
  }
};

TEST_F(vehicle_stuck_projectiles, shattered_glass_drops_its_charge_and_a_broken_part_takes_its_own_off_the_vehicle) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_part* glass = part(v, "Door_L_Glass");
  vehicle_part* hood = part(v, "Hood");
  vehicle_part* bumper = part(v, "Rear_Bumper");
  projectile* on_glass = stick_at(v, part_centre(v, glass));
  projectile* on_hood = stick_at(v, part_centre(v, hood));
  projectile* on_bumper = stick_at(v, part_centre(v, bumper));
  ASSERT_TRUE(on_glass && on_hood && on_bumper);
  bool host_side = false;
  EXPECT_EQ(vehicle_constraint_part(v, constraint_object_from_handle(on_glass->constraint), &host_side),
            vehicle_part_index(v, glass))
      << "the pane, not the door whose box holds it";
  EXPECT_TRUE(host_side);

  vehicle_part_shatter(glass, v, nullptr);
  EXPECT_EQ(held_by(on_glass), OBJECT_HANDLE_NONE);
  EXPECT_FALSE(projectile_is_stuck(on_glass)) << "the charge falls with the pane";

  const vector3 impulse{0.0f, 0.0f, 0.0f};
  ASSERT_TRUE(vehicle_part_apply_damage(hood, &impulse, v, nullptr, hood->hit_points, VEHICLE_DAMAGE_BULLET,
                                        &hood->world_position, nullptr, nullptr));
  ASSERT_NE(hood->flags & VEHICLE_PART_DETACHED, 0u);
  ASSERT_NE(hood->debris, OBJECT_HANDLE_NONE);
  // The piece's body is made after the break here, so the hand-over finds none and the joint goes;
  // either way the charge no longer hangs from the vehicle.
  EXPECT_NE(held_by(on_hood), v->handle) << "the charge leaves with the hood";
  EXPECT_EQ(held_by(on_bumper), v->handle) << "a charge on a part that stays on stays";
  EXPECT_TRUE(projectile_is_stuck(on_bumper));
}

TEST_F(vehicle_stuck_projectiles, a_broken_off_part_takes_its_charge_on_a_joint_to_the_debris_body) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  // As in the game, the vehicle's container is loaded by now, so a debris piece of the vehicle
  // streams in, with its body, the moment it is made.
  world_hooks hooks = world_hooks_get();
  hooks.container_state = [](const stream2_container* c) -> int {
    return c == container() ? STREAM2_LOADED : STREAM2_FAILED;
  };
  world_hooks_install(hooks);
  vehicle_part* hood = part(v, "Hood");
  projectile* charge = stick_at(v, part_centre(v, hood));
  ASSERT_NE(charge, nullptr);
  const vector3 impulse{0.0f, 0.0f, 0.0f};
  ASSERT_TRUE(vehicle_part_apply_damage(hood, &impulse, v, nullptr, hood->hit_points, VEHICLE_DAMAGE_BULLET,
                                        &hood->world_position, nullptr, nullptr));
  const object_debris* piece = debris_from_object(object_from_handle(hood->debris));
  ASSERT_NE(piece, nullptr);
  ASSERT_NE(piece->body, BODY_NONE) << "the piece has its body when the hood breaks off";
  EXPECT_EQ(held_by(charge), piece->handle) << "the joint's host is the piece now";
  const constraint_object* c = constraint_object_from_handle(charge->constraint);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->kit, KIT_NO_CONSTRAINT) << "the joint was built again";
  kit_object_id a = KIT_NO_OBJECT, b = KIT_NO_OBJECT;
  ASSERT_TRUE(kit_constraint_bodies(c->kit, &a, &b));
  EXPECT_TRUE(a == piece->body || b == piece->body) << "the joint ties the debris body";
  EXPECT_FALSE(a == v->body || b == v->body) << "and no longer the chassis";
  EXPECT_TRUE(projectile_is_stuck(charge));
}

TEST_F(vehicle_stuck_projectiles, charges_on_the_wheel_layer_shake_loose_above_the_detach_speed) {
  struct case_row {
    uint32_t layer;
    float speed;
    bool released;
  } const cases[] = {{47, 6.0f, true}, {47, -6.0f, true}, {47, 4.0f, false}, {12, 6.0f, false}};
  const float saved_speed = g_vehicle_tweaks.automobile_wheel_projectile_detach_speed;
  g_vehicle_tweaks.automobile_wheel_projectile_detach_speed = 5.0f;
  for (const case_row& c : cases) {
    SCOPED_TRACE(testing::Message() << "layer " << c.layer << " speed " << c.speed);
    vehicle* v = car();
    ASSERT_NE(v, nullptr);
    projectile* charge = stick_at(v, part_centre(v, part(v, "Hood")));
    ASSERT_NE(charge, nullptr);
    const object_handle handle = charge->handle;
    collision_filter_info own = physkit_body_get_filter_info(v->body);
    collision_filter_info layered = collision_filter_make(c.layer, collision_filter_group(own));
    physkit_body_swap_filter_info(&layered, v->body, true);
    physkit_body_set_linear_velocity(v->body, v->orientation.forward * c.speed);
    physkit_body_activate(v->body);
    automobile_post_physics(static_cast<automobile*>(v), 1.0f / 30.0f);
    const object* left = object_from_handle(handle);
    EXPECT_EQ(!left || left->is_being_destroyed(), c.released);
    if (!c.released) {
      EXPECT_EQ(held_by(charge), v->handle);
    }
    physkit_body_swap_filter_info(&own, v->body, true);
    world_run_pending(w_, PENDING_DELETE);
    object_destroy(v, w_, false);
  }
  g_vehicle_tweaks.automobile_wheel_projectile_detach_speed = saved_speed;
}

}  // namespace
