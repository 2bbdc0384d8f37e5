// Turret firing: the automatic aim's reach, simultaneous fire and shared heat through the weapons'
// hooks, vehicle doors in front of a gun, the ground a stationary gun needs, a vehicle gun kept on
// its mount, muzzle cycling and the autofire console command.
#include "weapons/turret_fire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/clock.h"
#include "base/console.h"
#include "characters/human.h"
#include "characters/teams.h"
#include "tests/weapons/turret_fixture.h"
#include "weapons/projectile.h"
#include "weapons/turret_aim.h"
#include "weapons/vehicle_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_tweaks.h"
#include "world/object_hierarchy.h"

namespace {

// The "carried" row names the components "gun_mount" and "gun_head", which must match the part
// names the test vehicle reports. It is also the row with the door, muzzle cycling and stability
// flags that the vehicle tests depend on.
const std::string ROWS =
    turret_row("mg", "<HFovPos>180</HFovPos><HFovNeg>-180</HFovNeg><VFovPos>20</VFovPos><VFovNeg>-20</VFovNeg>") +
    turret_row("twin", "<SecondaryWeapon>cannon</SecondaryWeapon>") +
    turret_row("linked", "<SecondaryWeapon>cannon</SecondaryWeapon><Flags><Flag>Link Overheats</Flag></Flags>") +
    "<Turret><Name>carried</Name><Weapon>gun</Weapon><HFovPos>90</HFovPos><HFovNeg>-90</HFovNeg>"
    "<Flags><Flag>Primary Weapon Local Door</Flag><Flag>Cycle Primary Weapon</Flag>"
    "<Flag>Maintain Constraint Stability</Flag></Flags><TurretBase/>"
    "<TurretMiddle><Component>gun_mount</Component></TurretMiddle>"
    "<TurretTop><Component>gun_head</Component></TurretTop></Turret>";

// The test vehicle: part 0 the hull, 1 the gun mount, 2 the gun head with two doors and two
// numbered head tags on parts 2 and 1. A tag handle is part x 100 + its number.
struct test_vehicle {
  object* obj = nullptr;
  body_handle bodies[3] = {BODY_NONE, BODY_NONE, BODY_NONE};
  turret_vehicle_door doors[2];
  int wrecks = 0;
};
// The service callbacks are plain functions with no state of their own, so they share this one
// vehicle. SetUp resets it for each test, which also clears the body handles that TearDown goes
// by.
test_vehicle g_vehicle;

int parts(object*) { return 3; }
bool part_info(object*, int part, turret_vehicle_part* out) {
  const char* const names[] = {"hull", "gun_mount", "gun_head"};
  // The range is checked before the part is used as an index into the names. The last field links
  // the parts in a chain: -1 for the hull, 0 for the mount, 1 for the head.
  if (part < 0 || part > 2) return false;
  *out = turret_vehicle_part{part == 0 ? 0 : TURRET_VEHICLE_PART_TURRET, names[part], part - 1};
  return true;
}
body_handle part_body(object*, int part) { return part >= 0 && part < 3 ? g_vehicle.bodies[part] : BODY_NONE; }
// Reads the vehicle's position from the shared state, so the object must be stored there first.
// The heights of 1.0, 1.5 and 2.0 m match those in tag_transform, so each body starts where its
// tag is. The hull is fixed while the mount and head can move.
body_handle make_part_body(object*, int part) {
  physkit_body_create_info ci;
  physkit_body_init_defaults(&ci);
  ci.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  ci.box_size = vector3{0.5f, 0.5f, 0.5f};
  ci.position = g_vehicle.obj->position + vector3{0.0f, 1.0f + 0.5f * static_cast<float>(part), 0.0f};
  ci.motion_type = part == 0 ? KIT_MOTION_FIXED : KIT_MOTION_DYNAMIC;
  g_vehicle.bodies[part] = physkit_rigid_body_create(ci);
  return g_vehicle.bodies[part];
}
body_handle hull_body(object*) { return g_vehicle.bodies[0]; }
// A tag is found only on the part that carries it; any other pairing gives -1. The two head tags,
// 201 and 202, are what muzzle cycling steps through.
int find_tag(object*, int part, const char* name) {
  if (part == 1 && std::strcmp(name, "turret_body") == 0) return 100;
  if (part == 2 && std::strcmp(name, "turret_head1") == 0) return 201;
  if (part == 2 && std::strcmp(name, "turret_head2") == 0) return 202;
  return -1;
}
int tag_part(object*, int tag) { return tag >= 0 ? tag / 100 : -1; }
bool tag_transform(object* v, int tag, vector3* position, matrix33* orientation) {
  const int part = tag_part(v, tag);
  *orientation = v->orientation;
  *position = v->position + vector3{0.0f, 1.0f + 0.5f * static_cast<float>(part < 0 ? 0 : part), 0.0f};
  return true;
}
int door_count(object*, int part) { return part == 2 ? 2 : 0; }
turret_vehicle_door* door(object*, int part, int index) { return part == 2 ? &g_vehicle.doors[index] : nullptr; }
// Only counts the call and leaves the vehicle whole, so a test can go on using it after a wreck.
void wreck(object*) { ++g_vehicle.wrecks; }

class turret_fire_test : public turret_world_test {
 protected:
  void SetUp() override {
    turret_world_test::SetUp();
    load_rows(ROWS);
    game_clock_reset();
    g_vehicle = test_vehicle{};
  }
  void TearDown() override {
    // The bodies belong to this test, so they are released here, before the base class takes down
    // the world. Parts that never got a body are skipped.
    for (body_handle& b : g_vehicle.bodies)
      if (b != BODY_NONE) physkit_rigid_body_release(b);
    turret_world_test::TearDown();
  }

  // Builds the vehicle and then a "carried" turret as its child, or returns null if the turret
  // can't be created. The services must be filled in after the base SetUp, which resets them, and
  // before the turret streams in, when its rig looks up parts, bodies and tags through them.
  turret* make_on_vehicle() {
    weapons_vehicle_services& v = weapons_vehicle_services_get();
    v.part_count = parts;
    v.part_info = part_info;
    v.part_body = part_body;
    v.create_part_body = make_part_body;
    v.vehicle_body = hull_body;
    v.find_part_tag = find_tag;
    v.tag_part = tag_part;
    v.tag_transform = tag_transform;
    v.door_count = door_count;
    v.door = door;
    v.wreck = wreck;
    g_vehicle.obj = create("test_probe", {20.0f, 0.0f, 20.0f}, zone_);
    g_vehicle.obj->type = OBJECT_TYPE_VEHICLE;
    // The hull body comes first so that the vehicle has something to attach to by the time the
    // turret's rig is built.
    make_part_body(g_vehicle.obj, 0);
    object_stream_in(g_vehicle.obj, w_);
    prop_block block;
    EXPECT_TRUE(turret_create_props_init(&block, turret_info_find("carried"), g_vehicle.obj->position, matrix33(), 7));
    turret* t = turret_from_object(object_create(w_, class_id("turret"), &block, zone_, g_vehicle.obj->handle));
    if (!t) return nullptr;
    object_stream_in(t, w_);
    return t;
  }
  // The hooks take the turret's handle packed into the pointer value, not a pointer to the turret.
  // They can then look it up and cope with a turret that no longer exists.
  static void* argument(const turret* t) { return reinterpret_cast<void*>(static_cast<uintptr_t>(t->handle)); }
};

}  // namespace

TEST_F(turret_fire_test, the_automatic_aim_takes_humans_within_its_distance) {
  turret* t = make("mg");
  ASSERT_TRUE(t && t->rig) << thread_scratch_text();
  human* owner = human_from_handle(create("npc", {0.0f, 0.0f, -3.0f}, zone_)->handle);
  ASSERT_NE(owner, nullptr);
  owner->team = 0;
  item_set_owner(weapon_from_handle(t->primary_weapon), owner->handle, false);
  // Without this attitude the targets on team 1 would not count as enemies of team 0, the team of
  // the weapon's owner.
  team_set_attitude(0, ATTITUDE_HOSTILE, 1);
  const float saved[2] = {g_weapon_tweaks.turret_autoaim_max_distance, g_weapon_tweaks.turret_autoaim_min_dp};
  g_weapon_tweaks.turret_autoaim_max_distance = 100.0f;
  g_weapon_tweaks.turret_autoaim_min_dp = 0.5f;
  // The first target is under 100 m along each axis but about 106 m away in a straight line, so it
  // must be refused. Its direction has a dot product of about 0.75 with straight ahead, above the
  // 0.5 set here, which leaves distance as the only reason.
  struct {
    vector3 at;
    bool taken;
  } const cases[] = {{{70.0f, 0.0f, 80.0f}, false}, {{0.0f, 0.0f, 99.0f}, true}};
  for (const auto& c : cases) {
    object* target = create("npc", c.at, zone_);
    human* h = human_from_handle(target->handle);
    h->team = 1;
    turret_autoaim_update(t);
    EXPECT_EQ((t->state_flags & TURRET_S_TARGET) != 0, c.taken) << c.at.x;
    if (c.taken) {
      EXPECT_EQ(t->autoaim_target, h->handle);
    }
    // The target has to be gone before the next case, or the search could still find it. The
    // destruction is finished by the pending pass.
    object_destroy(target, w_, false);
    world_run_pending(w_, 1);
  }
  g_weapon_tweaks.turret_autoaim_max_distance = saved[0];
  g_weapon_tweaks.turret_autoaim_min_dp = saved[1];
  team_attitudes_reset();
}

TEST_F(turret_fire_test, one_held_trigger_vetoes_the_other_weapon_and_linked_heat_is_shared) {
  turret* t = make("twin");
  ASSERT_TRUE(t && t->rig);
  weapon* primary = weapon_from_handle(t->primary_weapon);
  weapon* secondary = weapon_from_handle(t->secondary_weapon);
  ASSERT_TRUE(primary && secondary);
  // Shows that the hooks were installed on the weapon when it streamed in, through the service the
  // fixture sets. The calls below go straight to the hook functions.
  EXPECT_EQ(primary->hooks[WEAPON_HOOK_REFIRE_VETO].fn, turret_hook_refire_veto);
  // Both directions are tried, since the veto must not depend on which weapon is the primary. The
  // held weapon is never blocked by its own trigger, and releasing it frees the other at once.
  struct {
    weapon* held;
    weapon* other;
  } const cases[] = {{primary, secondary}, {secondary, primary}};
  for (const auto& c : cases) {
    EXPECT_FALSE(turret_hook_refire_veto(WEAPON_HOOK_REFIRE_VETO, c.other, argument(t)));
    turret_hook_trigger_pulled(WEAPON_HOOK_TRIGGER_PULLED, c.held, argument(t));
    EXPECT_TRUE(turret_hook_refire_veto(WEAPON_HOOK_REFIRE_VETO, c.other, argument(t)));
    EXPECT_FALSE(turret_hook_refire_veto(WEAPON_HOOK_REFIRE_VETO, c.held, argument(t)));
    turret_hook_trigger_released(WEAPON_HOOK_TRIGGER_RELEASED, c.held, argument(t));
    EXPECT_FALSE(turret_hook_refire_veto(WEAPON_HOOK_REFIRE_VETO, c.other, argument(t)));
  }
  // A turret that is gone allows firing.
  EXPECT_FALSE(turret_hook_refire_veto(WEAPON_HOOK_REFIRE_VETO, primary, reinterpret_cast<void*>(uintptr_t{0x7777})));

  turret* linked = make("linked", {5.0f, 0.0f, 0.0f});
  ASSERT_TRUE(linked && linked->rig);
  weapon* a = weapon_from_handle(linked->primary_weapon);
  weapon* b = weapon_from_handle(linked->secondary_weapon);
  // The hotter weapon sets the shared value: 0.4 and 0.9 both become 0.9, not an average. The
  // secondary is the hot one here, so the heat has to pass to the primary.
  weapon_set_heat(a, 0.4f);
  weapon_set_heat(b, 0.9f);
  turret_pre_update(linked);
  EXPECT_FLOAT_EQ(a->heat, 0.9f);
  EXPECT_FLOAT_EQ(b->heat, 0.9f);
}

TEST_F(turret_fire_test, a_gun_behind_a_door_fires_once_the_doors_are_open_and_they_close_after_release) {
  turret* t = make_on_vehicle();
  ASSERT_TRUE(t && t->rig) << thread_scratch_text();
  EXPECT_TRUE(t->rig->parts[1].is_vehicle_part);
  EXPECT_EQ(t->rig->parts[2].tag, 201);
  weapon* gun = weapon_from_handle(t->primary_weapon);
  // This refused shot is also what starts the doors opening, so the veto call has a side effect
  // that the loop below checks.
  EXPECT_TRUE(turret_hook_refire_veto(WEAPON_HOOK_REFIRE_VETO, gun, argument(t)));
  for (const turret_vehicle_door& d : g_vehicle.doors) {
    EXPECT_FLOAT_EQ(d.speed, TURRET_DOOR_OPEN_SPEED);
    EXPECT_EQ(d.state, 1);
  }
  // Nothing moves the doors in this test, so their openness is set by hand. Every door must be
  // beyond 0.97: one at 0.98 and one at exactly 0.97 still block the gun.
  g_vehicle.doors[0].openness = 0.98f;
  g_vehicle.doors[1].openness = 0.97f;  // not beyond
  EXPECT_TRUE(turret_hook_refire_veto(WEAPON_HOOK_REFIRE_VETO, gun, argument(t)));
  g_vehicle.doors[1].openness = 0.98f;
  EXPECT_FALSE(turret_hook_refire_veto(WEAPON_HOOK_REFIRE_VETO, gun, argument(t)));

  // The release starts the door timer. At 4.9 s the doors must still be held open, and at 5.1 s
  // the next update closes them and clears the timer, which puts the delay at about 5 s.
  turret_hook_trigger_released(WEAPON_HOOK_TRIGGER_RELEASED, gun, argument(t));
  game_clock_advance(4900000, 4900000);
  turret_post_update(t);
  EXPECT_FLOAT_EQ(g_vehicle.doors[0].speed, TURRET_DOOR_OPEN_SPEED);
  game_clock_advance(200000, 200000);
  turret_post_update(t);
  for (const turret_vehicle_door& d : g_vehicle.doors) {
    EXPECT_FLOAT_EQ(d.speed, TURRET_DOOR_CLOSE_SPEED);
    EXPECT_EQ(d.state, 4);
  }
  EXPECT_FALSE(timestamp_valid(t->primary_door_timer));

  // Each round moves the gun to the next numbered head tag, wrapping to the first.
  turret_hook_round_fired(WEAPON_HOOK_ROUND_FIRED, gun, argument(t));
  EXPECT_EQ(t->rig->parts[2].tag, 202);
  turret_hook_round_fired(WEAPON_HOOK_ROUND_FIRED, gun, argument(t));
  EXPECT_EQ(t->rig->parts[2].tag, 201);
}

TEST_F(turret_fire_test, a_stationary_gun_needs_ground_within_ten_metres) {
  turret* floating = make("mg", {0.0f, 50.0f, 0.0f});
  ASSERT_TRUE(floating && floating->rig);
  // The handle is kept because the pointer can't be used once the pending pass has removed the
  // turret. Until then the object still exists and is only marked dead.
  const object_handle floating_handle = floating->handle;
  turret_post_update(floating);
  EXPECT_TRUE(floating->is_dead());
  world_run_pending(w_, 1);
  EXPECT_EQ(turret_from_handle(floating_handle), nullptr);

  object* ground = create("test_probe", {10.0f, -0.5f, 10.0f}, zone_);
  physkit_body_create_info ci;
  physkit_body_init_defaults(&ci);
  ci.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  ci.box_size = vector3{4.0f, 1.0f, 4.0f};
  ci.filter_info = collision_filter_make(2, 1);  // the terrain's
  // The box is 1 m high and centred at -0.5, so its top is at y = 0, exactly where the second
  // turret stands.
  ci.position = ground->position;
  ci.motion_type = KIT_MOTION_FIXED;
  // The owner ties the body to an object; the turret reports that object's handle as its ground.
  ci.owner = ground;
  // Kept in the fixture's member so that its TearDown releases the body.
  ground_ = physkit_rigid_body_create(ci);
  turret* standing = make("mg", {10.0f, 0.0f, 10.0f});
  ASSERT_TRUE(standing && standing->rig);
  turret_post_update(standing);
  EXPECT_FALSE(standing->is_dead());
  EXPECT_EQ(standing->ground_object, ground->handle);
}

TEST_F(turret_fire_test, a_vehicle_gun_slipped_off_its_mount_is_put_back_or_wrecks_the_vehicle) {
  turret* t = make_on_vehicle();
  ASSERT_TRUE(t && t->rig) << thread_scratch_text();
  vector3 mount;
  matrix33 frame;
  // The mount's proper place is read from its tag, 1.5 m above the vehicle, and each case shifts
  // the body sideways from there.
  tag_transform(g_vehicle.obj, t->rig->parts[1].tag, &mount, &frame);
  // A slip of 0.1 m is tolerated, 0.5 m is corrected and 1.2 m wrecks the vehicle. The position is
  // checked only for the middle case, the one where the gun has to be back on its mount.
  struct {
    float slip;
    int wrecks;
  } const cases[] = {{0.1f, 0}, {0.5f, 0}, {1.2f, 1}};
  for (const auto& c : cases) {
    physkit_body_set_transform(t->rig->parts[1].body, mount + vector3{c.slip, 0.0f, 0.0f}, frame);
    // Reset for each case, so the count covers only the one pass that follows.
    g_vehicle.wrecks = 0;
    vehicle_turrets_stability_pass();
    EXPECT_EQ(g_vehicle.wrecks, c.wrecks) << c.slip;
    vector3 now;
    matrix33 o;
    physkit_body_get_transform(t->rig->parts[1].body, &now, &o);
    if (c.slip == 0.5f) {
      EXPECT_NEAR(now.x, mount.x, 1e-4f);
    }
  }
}

TEST_F(turret_fire_test, the_console_starts_and_stops_a_turrets_autofire) {
  ASSERT_TRUE(turret_console_register());
  turret* t = make("mg");
  ASSERT_TRUE(t && t->rig);
  char line[64];
  std::snprintf(line, sizeof line, "turret_start_autofire %u 400", t->handle);
  ASSERT_TRUE(console_execute(line));
  EXPECT_TRUE(t->autofire_on);
  EXPECT_EQ(t->autofire_period, 400);
  // No exact heading is expected, only that the one picked lies within the turret's own limits.
  EXPECT_GE(t->autofire_yaw, t->yaw_min);
  EXPECT_LE(t->autofire_yaw, t->yaw_max);
  std::snprintf(line, sizeof line, "turret_stop_autofire %u", t->handle);
  ASSERT_TRUE(console_execute(line));
  EXPECT_FALSE(t->autofire_on);
}

// Once the running avoidance has run out, a thrown charge or mine within 3 m of a turret keeps
// characters off it for "Ai_reuse_turret_after_nearby_explosive" seconds; one farther off or a
// projectile of another class does not.
TEST_F(turret_fire_test, charges_and_mines_near_a_turret_keep_characters_off_it) {
  // Builds a thrown weapon's record with a projectile. The weapon class is the part that decides
  // whether a turret is avoided, so the rows differ in little else.
  const auto thrown = [](const char* name, int id, const char* weapon_class) {
    return weapon_record(
        name, id,
        std::string("<Ammo_Type>thrown</Ammo_Type><Weapon_Class>") + weapon_class +
            "</Weapon_Class><Projectile_Info><Model>test_item</Model><Max_Speed>80</Max_Speed></Projectile_Info>");
  };
  // The weapon rows are read again with the projectiles added, and the turret rows name weapons,
  // so the turret table is emptied first and loaded after them. "gun" and "cannon" are repeated
  // because those turret rows still need them.
  turret_table_reset();
  ASSERT_TRUE(weapon_rows_read(weapon_record("gun", 2) + weapon_record("cannon", 3) +
                               thrown("charge", 4, "thrown_charge") + thrown("mine", 5, "thrown_mine") +
                               thrown("slug", 6, "mass_driver")))
      << message();
  load_rows(ROWS);
  physkit_body_create_info ci;
  physkit_body_init_defaults(&ci);
  ci.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  ci.box_size = vector3{20.0f, 1.0f, 20.0f};
  ci.filter_info = collision_filter_make(2, 1);  // the terrain's
  ci.position = vector3{0.0f, -0.5f, 0.0f};
  ci.motion_type = KIT_MOTION_FIXED;
  // Without ground under it the turret would be destroyed by its first post update, and the
  // avoidance could not be observed.
  ground_ = physkit_rigid_body_create(ci);
  turret* t = make("mg");
  ASSERT_TRUE(t && t->rig) << thread_scratch_text();

  // 2.9 m and 3.1 m lie on either side of the 3 m limit. The slug is the nearest of all at 1 m, so
  // only its class can be the reason it is ignored.
  struct {
    const char* row;
    float distance;
    bool avoided;
  } const cases[] = {
      {"charge", 2.0f, true},
      {"mine", 2.9f, true},
      {"charge", 3.1f, false},
      {"slug", 1.0f, false},
  };
  for (const auto& c : cases) {
    prop_block block;
    const weapon_info* row = weapon_info_find(c.row);
    ASSERT_NE(row, nullptr) << c.row;
    ASSERT_TRUE(projectile_make_props(&block, OBJECT_HANDLE_NONE, row->projectile_model, row, matrix33(),
                                      t->position + vector3{c.distance, 0.0f, 0.0f}, {}, {}, 0xffffffffu))
        << message();
    object* p = object_create(w_, class_id("projectile"), &block, zone_, OBJECT_HANDLE_NONE);
    ASSERT_NE(p, nullptr) << message();
    // An avoidance still running would hide whether this projectile started a new one, so the
    // timer is made to expire before the update.
    timestamp_set(t->npc_avoid_timer, 0);  // runs out now
    turret_post_update(t);
    ASSERT_FALSE(t->is_dead()) << c.row;
    EXPECT_EQ(timestamp_valid(t->npc_avoid_timer), c.avoided) << c.row << " at " << c.distance;
    if (c.avoided) {
      // The time left is in milliseconds, so 10000 is a full ten seconds, counted from this
      // update.
      EXPECT_NEAR(timestamp_time_left(t->npc_avoid_timer), 10000, 50) << c.row;
    }
    // Removed before the next case; a charge left lying nearby would make the later, harmless
    // cases look avoided.
    object_destroy(p, w_, false);
    world_run_pending(w_, 1);
  }
}
