// The turret class: its pool, the yaw limits and their marks, the weapons it creates and destroys,
// damage by bullets, blows, collisions and explosions' callers, death once with its script event,
// and the property-block round trip of a zone state.
#include "weapons/turret.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/xtbl.h"
#include "destruction/building_damage.h"
#include "physics/physics_world.h"
#include "services/script_services.h"
#include "tests/weapons/weapon_rows.h"
#include "tests/world/world_fixture.h"
#include "weapons/hit_processing.h"
#include "weapons/shot_record.h"
#include "weapons/turret_life.h"
#include "weapons/turret_table.h"
#include "weapons/weapon.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"

namespace {

// The rows differ in what the tests probe: "mg" has 20 hit points and default limits, "small" and
// "wide" differ in their upper pitch alone (10 against 15), and "broken" names a weapon that is
// not loaded.
const char* const TURRET_ROWS =
    "<root><Table>"
    "<Turret><Name>mg</Name><Weapon>gun</Weapon><Hit_Points>20</Hit_Points><TurretBase/><TurretMiddle/></Turret>"
    "<Turret><Name>twin</Name><Weapon>gun</Weapon><SecondaryWeapon>cannon</SecondaryWeapon><TurretBase/>"
    "<TurretMiddle/></Turret>"
    "<Turret><Name>small</Name><Weapon>gun</Weapon><HFovPos>10</HFovPos><VFovPos>10</VFovPos><VFovNeg>-10</VFovNeg>"
    "<TurretBase/><TurretMiddle/></Turret>"
    "<Turret><Name>wide</Name><Weapon>gun</Weapon><HFovPos>10</HFovPos><VFovPos>15</VFovPos><VFovNeg>-10</VFovNeg>"
    "<TurretBase/><TurretMiddle/></Turret>"
    "<Turret><Name>shield</Name><Weapon>gun</Weapon><Flags><Flag>Invulnerable</Flag></Flags><TurretBase/>"
    "<TurretMiddle/></Turret>"
    "<Turret><Name>broken</Name><Weapon>ray</Weapon><TurretBase/><TurretMiddle/></Turret>"
    "</Table></root>";

// Handles of destroyed turrets, one entry for each event, so a second death would show as a second
// entry.
std::vector<uint32_t> g_events;
void record_event(int event, uint32_t handle, uint32_t) {
  if (event == SCRIPT_EVENT_TURRET_DESTROYED) g_events.push_back(handle);
}

// SetUp loads weapons, then turret rows, then hooks the script event. The tests create turrets
// through property blocks and look at the objects, their handles and g_events.
class turret_test : public world_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }

  void SetUp() override {
    world_test::SetUp();
    ASSERT_TRUE(weapon_rows_load(weapon_record("gun", 2) + weapon_record("cannon", 3))) << message();
    xml_node* parsed = xtbl_open_text(TURRET_ROWS);
    ASSERT_NE(parsed, nullptr);
    // The result is left unchecked because "broken" names an unknown weapon; the row must still be
    // in the table, with a null weapon, for the zone state test.
    turret_table_read(parsed, "test", -1);
    xtbl_close(parsed);
    zone_ = zone("terr_07_07");
    g_events.clear();
    turret_services_reset();
    script_services_get().raise_event = record_event;
  }
  void TearDown() override {
    turret_services_reset();
    // The world goes before the tables, since turrets and weapons point at their rows.
    world_test::TearDown();
    physics_entity_remove_flush();
    turret_table_reset();
    weapon_table_main_clear();
  }

  // A rotation limit, in degrees, must be in the block before the object is created from it.
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  turret* make(const char* row, const float* rotation_limit = nullptr) {
    prop_block block;
    EXPECT_TRUE(turret_create_props_init(&block, turret_info_find(row), {10.0f, 2.0f, 10.0f}, matrix33(), -1));
    if (rotation_limit) prop_block_set_value(&block, pk_rotation_limit.hash, rotation_limit, 4);
    return create_from(&block);
  }
  // Gives null when creation is refused, which the zone state and pool tests count on.
  turret* create_from(prop_block* block) {
    return turret_from_object(object_create(w_, class_id("turret"), block, zone_, OBJECT_HANDLE_NONE));
  }
  // A killed turret stays readable until this runs; afterwards its handle finds nothing.
  void flush() { world_run_pending(w_, 1); }

  world_zone* zone_ = nullptr;
};

TEST_F(turret_test, a_turret_makes_its_weapons_and_takes_its_limits_from_the_row_or_the_rotation_limit) {
  turret* t = make("twin");
  ASSERT_NE(t, nullptr) << message();
  EXPECT_STREQ(t->get_class_name(), "turret");
  EXPECT_EQ(t->type, OBJECT_TYPE_TURRET);
  // The row sets no hit points, so this is the default.
  EXPECT_EQ(t->hit_points, 500u);
  weapon* primary = weapon_from_object(turret_get_primary_weapon(t));
  weapon* secondary = weapon_from_object(turret_get_secondary_weapon(t));
  ASSERT_NE(primary, nullptr);
  ASSERT_NE(secondary, nullptr);
  EXPECT_EQ(primary->winfo, weapon_info_find("gun"));
  EXPECT_EQ(secondary->winfo, weapon_info_find("cannon"));
  // The weapon refers back to its turret by handle in two fields, and both must be set.
  EXPECT_EQ(primary->turret, t->handle);
  EXPECT_EQ(primary->parent_handle, t->handle);
  EXPECT_TRUE(primary->flags & ITEM_HELD);
  EXPECT_EQ(object_find_parent_turret(primary), t);
  EXPECT_EQ(object_find_parent_turret(t), nullptr);
  EXPECT_EQ(t->get_body(4), BODY_NONE);
  EXPECT_EQ(turret_get_vehicle(t), nullptr);

  // The default yaw of -180 to 180 is a full circle, and a rotation limit of 180 keeps it while
  // 179 does not. "small" covers 20 degrees in yaw and in pitch and counts as a small arc; "wide"
  // covers 25 in pitch and does not.
  const struct {
    const char* row;
    float limit;  // degrees, 0: none
    bool full_circle;
    bool small_arc;
  } cases[] = {{"mg", 180.0f, true, false},
               {"mg", 179.0f, false, false},
               {"mg", 0.0f, true, false},
               {"small", 0.0f, false, true},
               {"wide", 0.0f, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " " + std::to_string(c.limit));
    // With 0 the property is left out of the block altogether, so the limits of the row apply.
    turret* u = make(c.row, c.limit > 0.0f ? &c.limit : nullptr);
    ASSERT_NE(u, nullptr) << message();
    EXPECT_EQ((u->flags & TURRET_F_FULL_CIRCLE) != 0, c.full_circle);
    EXPECT_EQ((u->flags & TURRET_F_SMALL_ARC) != 0, c.small_arc);
  }
}

TEST_F(turret_test, damage_takes_a_quarter_of_a_bullet_and_kills_once) {
  turret* t = make("mg");
  ASSERT_NE(t, nullptr) << message();
  // The handles are copied now because the turret no longer exists when they are looked up at the
  // end.
  const object_handle handle = t->handle;
  const object_handle gun = t->primary_weapon;
  shot_record hit;
  hit.hit_object = handle;
  hit.hit_point = t->position;
  hit.start = t->position + vector3{0.0f, 0.0f, -10.0f};
  EXPECT_TRUE(weapon_apply_hit(nullptr, hit, 7.0f));  // the bullet road: 7 x 0.25 = 1.75
  // The fraction is dropped: 1.75 takes 1 point, 20 - 1 = 19.
  EXPECT_EQ(t->hit_points, 19u);
  turret_take_bullet_hit(t, nullptr, 3.0f, hit);
  // 3 x 0.25 = 0.75 drops to 0, so a weak bullet costs nothing.
  EXPECT_EQ(t->hit_points, 19u);
  turret_apply_collision_damage(t, {1.0f, 0.0f, 0.0f}, 0.1f);
  // The collision value of 0.1 costs 10 points: 19 - 10 = 9.
  EXPECT_EQ(t->hit_points, 9u);
  // A blow is not quartered: 4.5 takes 4, leaving 5. The result tells whether the blow killed.
  EXPECT_FALSE(turret_take_melee_hit(t, 4.5f, {0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(t->hit_points, 5u);
  EXPECT_TRUE(turret_take_melee_hit(t, 50.0f, {0.0f, 0.0f, 1.0f}));
  // 50 against the 5 left ends at 0; the count is unsigned and must not wrap.
  EXPECT_EQ(t->hit_points, 0u);
  // Damage to a turret already dead must not raise the event again.
  turret_apply_damage(t, 10, nullptr, nullptr);
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0], handle);
  flush();
  EXPECT_EQ(object_from_handle(w_, handle), nullptr);
  // The gun is destroyed along with its turret.
  EXPECT_EQ(object_from_handle(w_, gun), nullptr);
}

TEST_F(turret_test, invulnerable_and_vehicle_turrets_keep_their_hit_points) {
  turret* shield = make("shield");
  turret* mounted = make("mg");
  ASSERT_NE(shield, nullptr);
  ASSERT_NE(mounted, nullptr);
  // The flag is set by hand, so no vehicle is needed.
  mounted->flags |= TURRET_F_ON_VEHICLE;
  for (turret* t : {shield, mounted}) {
    const uint32_t before = t->hit_points;
    turret_apply_damage(t, 10000, nullptr, nullptr);
    EXPECT_EQ(t->hit_points, before);
  }
  // Killing directly is refused as well, not just damage.
  turret_kill(shield, nullptr, nullptr);
  EXPECT_EQ(shield->hit_points, 500u);
  EXPECT_TRUE(g_events.empty());
}

TEST_F(turret_test, a_zone_state_reloads_its_row_and_weapons_and_refuses_an_unknown_row) {
  turret* t = make("twin");
  ASSERT_NE(t, nullptr);
  prop_block saved;
  ASSERT_TRUE(t->serialize_prop_block(&saved, false));
  // The first turret still exists, so the copy must create weapons of its own.
  turret* again = create_from(&saved);
  ASSERT_NE(again, nullptr) << message();
  EXPECT_EQ(again->info, turret_info_find("twin"));
  EXPECT_NE(turret_get_primary_weapon(again), nullptr);
  EXPECT_NE(turret_get_secondary_weapon(again), nullptr);

  prop_block unknown;
  // The block stores the row as an index. The table has 6 rows, so 99 lies outside it, and the
  // message must name that number.
  const int32_t index = 99;
  prop_block_set_transform(&unknown, pk_op, {0.0f, 0.0f, 0.0f}, matrix33());
  prop_block_set_value(&unknown, pk_tinfo.hash, &index, 4);
  EXPECT_EQ(create_from(&unknown), nullptr);
  EXPECT_NE(std::string(message()).find("99"), std::string::npos);

  prop_block no_weapon;
  // The row exists, so the block can be filled; creation is what fails, for want of a primary
  // weapon.
  ASSERT_TRUE(turret_create_props_init(&no_weapon, turret_info_find("broken"), {}, matrix33(), -1));
  EXPECT_EQ(create_from(&no_weapon), nullptr);
}

TEST_F(turret_test, the_pool_holds_sixty_six) {
  int made = 0;
  while (made < TURRET_POOL_SIZE + 1 && make("mg")) ++made;
  // The loop asks for one turret more than the pool holds and ends at the first null.
  EXPECT_EQ(made, TURRET_POOL_SIZE);
  EXPECT_EQ(turrets_used(), TURRET_POOL_SIZE);
}

}  // namespace
