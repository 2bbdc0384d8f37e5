// Projectiles: the pool, the creation block and its round trip, wobble and the cloud-spline path,
// bullets on grenades; the flight pass under a driven clock (bounds, thrust, homing, splitting,
// blade lifetimes, the fixed step); impacts (the line of sight to humans, the grenade's fuse, glass
// and a single detonation, the impact sound that waits for the last one).
#include "weapons/projectile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/match_state.h"
#include "base/clock.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_tables.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "destruction/explosion_requests.h"
#include "effects/explosion_table.h"
#include "multi/multi_shots.h"
#include "physics/contact_record.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "tests/base/test_files.h"
#include "tests/characters/demo_anim_set.h"
#include "tests/weapons/weapon_rows.h"
#include "tests/world/world_fixture.h"
#include "weapons/item_table.h"
#include "weapons/projectile_detonation.h"
#include "weapons/projectile_flight.h"
#include "weapons/projectile_impact.h"
#include "weapons/projectile_stick.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_launch.h"
#include "world/human_actor.h"
#include "world/inventory_items.h"
#include "world/materials.h"
#include "world/object_classes.h"
#include "world/object_stream.h"
#include "world/world_box.h"

namespace {

const explosion_info EXPLOSIONS[] = {{"test_blast"}};

// The cases compute with these numbers: the rocket starts at 20, the missile at 15 with a top
// speed of 30, an acceleration of 10 and a wobble of 2, and the grenade's fuse runs 3000 ms.
// Changing a row means changing the results expected below.
const std::string PROJECTILE_ROWS =
    weapon_record("rocket", 2,
                  "<Ammo_Type>projectile</Ammo_Type><Weapon_Class>launcher</Weapon_Class><Projectile_Info><Model>"
                  "test_item</Model><Start_Speed>20</Start_Speed><Max_Speed>30</Max_Speed><Acceleration>10"
                  "</Acceleration><Gravity>0</Gravity><Projectile_Flags><Flag>rocket flight</Flag><Flag>detonate on "
                  "impact</Flag><Flag>use cloud spline</Flag></Projectile_Flags><Time_Until_Propelled>0"
                  "</Time_Until_Propelled></Projectile_Info>") +
    weapon_record(
        "missile", 3,
        "<Ammo_Type>projectile</Ammo_Type><Weapon_Class>launcher</Weapon_Class><Projectile_Info><Model>"
        "test_item</Model><Start_Speed>15</Start_Speed><Max_Speed>30</Max_Speed><Acceleration>10</Acceleration>"
        "<Gravity>0</Gravity>"
        "<Inaccurate_flight>2.0</Inaccurate_flight></Projectile_Info>") +
    weapon_record("grenade", 4,
                  "<Ammo_Type>thrown</Ammo_Type><Weapon_Class>thrown_grenade</Weapon_Class><Projectile_Info><Model>"
                  "test_item</Model><Max_Speed>30</Max_Speed><Fuse_Time>3000</Fuse_Time><Projectile_Flags><Flag>bounce "
                  "on impact</Flag></Projectile_Flags></Projectile_Info>") +
    weapon_record("blade", 5,
                  "<Ammo_Type>projectile</Ammo_Type><Weapon_Class>grinder</Weapon_Class><Projectile_Info><Model>"
                  "test_item</Model><Max_Speed>40</Max_Speed></Projectile_Info>") +
    weapon_record("shard", 6,
                  "<Flags><Flag>shatter</Flag></Flags><Ammo_Type>projectile</Ammo_Type><Weapon_Class>launcher"
                  "</Weapon_Class><Projectile_Info><Model>test_item</Model><Max_Speed>40</Max_Speed><Gravity>0</"
                  "Gravity></Projectile_Info>") +
    weapon_record("sledge", 7, "<Weapon_Class>melee_sledgehammer</Weapon_Class><Ammo_Type>melee</Ammo_Type>") +
    weapon_record("machete", 8, "<Weapon_Class>melee</Weapon_Class><Ammo_Type>melee</Ammo_Type>") +
    weapon_record("gas_tank", 9, "<Flags><Flag>non-inventory</Flag></Flags>") +
    weapon_record("charge", 10,
                  "<Ammo_Type>thrown</Ammo_Type><Weapon_Class>thrown_charge</Weapon_Class><Projectile_Info><Model>"
                  "test_item</Model><Max_Speed>30</Max_Speed></Projectile_Info>") +
    weapon_record("mine", 11,
                  "<Ammo_Type>thrown</Ammo_Type><Weapon_Class>thrown_mine</Weapon_Class><Projectile_Info><Model>"
                  "test_item</Model><Max_Speed>30</Max_Speed></Projectile_Info>");

// The animation set "test_charge" (states "stand" and "fly", the held state 102) beside the demo
// characters' set, loaded into the animation tables unless it is there already.
bool charge_anim_set_load() {
  // Sets the controller ring up when it has none to give; a ring with free controllers is left as
  // it is.
  if (anim_controllers_free_count() == 0) anim_controllers_init();
  if (anim_set_find("test_charge")) return true;
  // The tables are written under relative names and read back by the loader, so the temporary
  // folder has to remain current until the load has returned.
  scoped_temp_cwd in_folder;
  // Wraps records in the outer elements of a table file. Empty records still give a well-formed
  // table, which is what the transitions and blend trees get.
  const auto table = [](const std::string& name, const std::string& records) {
    write_test_file(name, "<root><Table>" + records + "</Table></root>");
  };
  table("anim_groups.xtbl", "<Anim_Group><Name>Default</Name></Anim_Group>");
  table("anim_transitions.xtbl", "");
  table("anim_blend_trees.xtbl", "");
  table("anim_files.xtbl",
        "<Files><Anim_files><Anim_file><Animation><Filename>demo_stand.anim</Filename></Animation><Triggers/>"
        "</Anim_file><Anim_file><Animation><Filename>charge_fly.anim</Filename></Animation><Triggers/></Anim_file>"
        "</Anim_files></Files>");
  // The sets are found through this list, so the name must match the file written next.
  table("anim_set_filenames.xtbl", "<Anim_Set_Filename><Name>charge_sets.xtbl</Name></Anim_Set_Filename>");
  // Clearing the tables below drops the sets loaded so far, so the demo set is written again next
  // to the new one.
  table("charge_sets.xtbl",
        demo_anim_set_record() +
            "<Skeleton_Set><Name>test_charge</Name><Groups><Group><Group>Default</Group><States><State><ID>stand"
            "</ID><Animation><Filename>demo_stand.anim</Filename></Animation></State><State><ID>fly</ID><Animation>"
            "<Filename>charge_fly.anim</Filename></Animation></State></States><Actions></Actions></Group></Groups>"
            "</Skeleton_Set>");
  anim_set_tables_clear();
  anim_tables_init();
  // The set must also be found by name, since a load that succeeds does not by itself prove that
  // test_charge is among the sets.
  return anim_set_tables_load(-1) && anim_set_find("test_charge");
}

// A world object with a fixed box body: walls, glass panes and the humans' stand-ins.
class box_object : public object {
 public:
  const char* get_class_name() override { return "test_projectile_box"; }
  // Defined further down, because it needs the pool and the pool needs the finished class.
  void release() override;
  // Answers with one material for the whole box, whichever shape or body was struck. The glass
  // case sets it to 1 to turn a pane into glass.
  uint8_t get_hit_material(uint32_t, int, body_handle) override { return material; }
  uint8_t material = 0;
};

// The limit serves both the pool and the registration of the two classes, so walls and panes
// together may not pass 16 at a time.
constexpr int BOXES = 16;
// The pool is built on first use and lives until the program ends, so the creation lambdas and
// release reach the same one.
object_class_pool<box_object, BOXES>& box_pool() {
  static object_class_pool<box_object, BOXES> pool("projectile test boxes");
  return pool;
}
// The box goes back to its pool; it was taken from there and must not be deleted.
void box_object::release() { box_pool().give_back(this); }

// Describes a kind of box. Its instances are template arguments by reference, which requires them
// to have static storage.
struct box_class {
  const char* name;
  uint8_t type;
  uint8_t subtype;
};
constexpr box_class WALL{"test_projectile_wall", 5, 0xff};
// The pane has the mover type, so that it can be put to the mover pass test in the glass case.
constexpr box_class PANE{"test_projectile_pane", OBJECT_TYPE_MOVER, 0};

// Taking the description as a template argument leaves the lambdas without captures, so they can
// be handed over as plain functions. Walls and panes share the same C++ class and pool and differ
// in the name, type and subtype reported here.
template <const box_class& C>
bool register_box_class() {
  // The id is not kept, because box looks the class up by its name.
  uint32_t id = 0;
  return object_type_registry_register(
      &id, C.name, [] { return static_cast<object*>(box_pool().take()); },
      [](uint8_t* type, uint8_t* subtype) {
        *type = C.type;
        *subtype = C.subtype;
      },
      [] { return 0; }, [] { return C.name; }, 0, BOXES);
}

bool box_classes_register() {
  if (!world_classes_register()) return false;
  // A static initializer runs once per process, so the two classes are registered a single time
  // although each SetUp calls this. Later calls return the first result.
  static const bool registered = register_box_class<WALL>() && register_box_class<PANE>();
  return registered;
}

// Entry 0 is an ordinary material and entry 1 shatters; a box's material number is an index into
// this pair.
destruction_material g_materials[2];

// The rocket count service reads this variable, so a case sets the size of a volley by assigning
// to it. SetUp puts it back to 1.
int g_rockets = 1;
int rocket_count() { return g_rockets; }

// Fixture that loads the weapon rows, materials and services for each case and undoes them after
// it. launch makes projectiles, box puts solid bodies in their way, and contact_with builds the
// contact that the impact cases hand over themselves, without waiting for the simulation.
class projectile_test : public world_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }

  void SetUp() override {
    // The box classes must be known before a case creates one by name.
    ASSERT_TRUE(box_classes_register()) << message();
    world_test::SetUp();
    ASSERT_TRUE(weapon_rows_load(PROJECTILE_ROWS)) << message();
    explosion_table_stand_in(EXPLOSIONS, 1);
    // The rows' XML names no explosion, so it is set here, after the load. The charge, the mine
    // and the two melee weapons are left out.
    for (const char* name : {"rocket", "missile", "grenade", "blade", "shard", "gas_tank"})
      row(name)->explosion = &EXPLOSIONS[0];
    // The material table is copied whole and put back in TearDown, because it is about to point
    // into this test's own array.
    saved_materials_ = materials_main();
    g_materials[0] = destruction_material();
    g_materials[1] = destruction_material();
    g_materials[1].flags = MATERIAL_SHATTER;
    materials_main().materials = g_materials;
    materials_main().material_count = 2;
    materials_main().default_material_id = 0;
    zone_ = zone("terr_07_07");
    projectile_services_reset();
    multiplayer_services_reset();
    g_rockets = 1;
    // Set after the reset, which would otherwise take the function out again.
    projectile_services_get().rocket_count = rocket_count;
    // Time carried over from an earlier case would shift the number of steps the first frame gets.
    projectile_steps_reset();
    explosion_discard_requests();
  }

  void TearDown() override {
    // These bodies belong to the fixture. They leave the physics world before their reference is
    // dropped, and before the world is torn down, because each carries a pointer to its box
    // object.
    for (kit_object_id id : bodies_) {
      kit_world_remove_body(physics_world_get(), id);
      kit_object_remove_reference(id);
    }
    bodies_.clear();
    world_test::TearDown();
    physics_entity_remove_flush();
    explosion_discard_requests();
    explosion_table_stand_in(nullptr, 0);
    materials_main() = saved_materials_;
    projectile_services_reset();
    multiplayer_services_reset();
    // The weapon table goes after the world, since projectiles and weapons point at its rows
    // through winfo.
    weapon_table_main_clear();
  }

  // Gives write access to a row of the main table. Changes last for one case: TearDown clears the
  // table and the next SetUp loads it anew.
  static weapon_info* row(const char* name) { return const_cast<weapon_info*>(weapon_info_find(name)); }

  // Creates a projectile in flight from a weapon row. The default target is the origin, which
  // counts as having no target, so a rocket launched without one gets no cloud path.
  projectile* launch(const char* name, vector3 at = {10.0f, 2.0f, 10.0f}, vector3 velocity = {0.0f, 0.0f, 20.0f},
                     vector3 target = {}, object_handle owner = OBJECT_HANDLE_NONE) {
    prop_block block;
    const weapon_info* r = weapon_info_find(name);
    EXPECT_TRUE(
        projectile_make_props(&block, owner, r->projectile_model, r, matrix33(), at, velocity, target, 0xffffffffu))
        << message();
    // Null when creation is refused; the pool case relies on that for its last launch.
    projectile* p =
        projectile_from_object(object_create(w_, class_id("projectile"), &block, zone_, OBJECT_HANDLE_NONE));
    // Streamed in wherever the world's streaming centre lies (an earlier case may have moved it).
    if (p && !p->is_streamed_in()) object_stream_in(p, w_);
    return p;
  }

  // A layer the projectiles' rays and bodies meet.
  static collision_filter_info solid_layer() {
    // Searches for the first layer whose bodies collide with projectiles, so the boxes do not
    // depend on a fixed layer number. Zero means that none was found.
    for (uint32_t layer = 1; layer < 64; ++layer) {
      const collision_filter_info info = collision_filter_make(layer, 0);
      if (collision_pair_enabled(COLLISION_INFO_PROJECTILE, info)) return info;
    }
    return 0;
  }

  // Makes a box object and a fixed body at the same place, with half the side lengths given by
  // half. The object is null if its class pool has none left.
  box_object* box(const box_class& c, vector3 at, vector3 half) {
    prop_block block;
    EXPECT_TRUE(prop_block_make_transform(at, &block, matrix33(), nullptr));
    box_object* b = static_cast<box_object*>(object_create(w_, class_id(c.name), &block, zone_, OBJECT_HANDLE_NONE));
    EXPECT_NE(b, nullptr) << message();
    if (!b) return nullptr;
    kit_body_info body;
    body.shape = kit_shape_create_box({half.x, half.y, half.z}, 0.0f);
    body.position = {at.x, at.y, at.z};
    body.motion_type = KIT_MOTION_FIXED;
    body.filter_info = solid_layer();
    kit_object_id id = kit_body_create(body);
    // The body holds its own reference to the shape, so the one from creating the shape is given
    // up here.
    kit_shape_remove_reference(body.shape);
    // This property leads from a struck body back to its object. The pointer is turned into an
    // object pointer before it becomes a number, so that reading it back as one gives the right
    // address.
    kit_object_set_property(id, PHYSICS_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(static_cast<object*>(b)));
    EXPECT_TRUE(kit_world_add_body(physics_world_get(), id, false)) << kit_last_error();
    // Remembered so that TearDown can remove the body and release it.
    bodies_.push_back(id);
    return b;
  }

  // Builds a contact of a single point with the projectile first and the other object second. The
  // separating speed of -5 is a hard contact; the sound case replaces it.
  static contact_record contact_with(projectile* p, object* other, vector3 point, vector3 normal) {
    contact_record c;
    c.first = p;
    c.second = other;
    c.point_count = 1;
    c.points[0].position = point;
    c.points[0].normal = normal;
    c.points[0].separating_speed = -5.0f;
    return c;
  }

  // The clock takes microseconds, so 10 ms goes in as 10000, and both of its arguments move by the
  // same amount.
  static void advance_ms(int64_t ms) { game_clock_advance(ms * 1000, ms * 1000); }

  world_zone* zone_ = nullptr;
  materials_tables saved_materials_;
  std::vector<kit_object_id> bodies_;
};

// ---- the class ----

TEST_F(projectile_test, the_pool_holds_128_projectiles_and_refuses_the_129th) {
  std::vector<projectile*> made;
  for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i) {
    // A grid 16 wide keeps the projectiles a metre apart instead of stacking them in one place.
    projectile* p = launch("grenade", {10.0f + static_cast<float>(i % 16), 2.0f, 10.0f + static_cast<float>(i / 16)});
    ASSERT_NE(p, nullptr) << "projectile " << i << ": " << message();
    made.push_back(p);
  }
  EXPECT_EQ(projectiles_free(), 0);
  EXPECT_EQ(launch("grenade"), nullptr);
}

// The block comes from the item's own builder, so it has what an item needs and lacks the weapon
// row. The message has to name that missing property.
TEST_F(projectile_test, a_block_without_a_weapon_row_creates_nothing) {
  prop_block block;
  ASSERT_TRUE(item_create_props_init(&block, {1, 2, 3}, matrix33(), item_info_find(TEST_ITEM_ROW), 0,
                                     COLLISION_INFO_PROJECTILE, -1.0f));
  EXPECT_EQ(object_create(w_, class_id("projectile"), &block, zone_, OBJECT_HANDLE_NONE), nullptr);
  EXPECT_NE(message().find("prj_w_info"), std::string::npos) << message();
}

// The missile row allows 2 and the grenade row says nothing, so one wobble lies within 2 and the
// other is exactly zero. Twenty launches are made because a single value within the bound would
// prove little.
TEST_F(projectile_test, the_wobble_is_zero_without_inaccurate_flight_and_horizontal_within_its_length) {
  for (int i = 0; i < 20; ++i) {
    projectile* steady = launch("grenade");
    ASSERT_NE(steady, nullptr) << message();
    EXPECT_EQ(vector3_length(steady->wobble), 0.0f);
    projectile* wobbly = launch("missile");
    ASSERT_NE(wobbly, nullptr) << message();
    EXPECT_EQ(wobbly->wobble.y, 0.0f);
    // The margin allows for rounding in the length; the vertical part just above has to be exactly
    // zero.
    EXPECT_LE(vector3_length(wobbly->wobble), 2.0f + 1e-5f);
    object_destroy(steady, w_, false);
    object_destroy(wobbly, w_, false);
  }
}

// A target about 0.09 m from the origin is treated as none. The second target lies 50 m ahead of
// the launch, so its path must be longer than 40 m.
TEST_F(projectile_test, a_target_near_the_origin_builds_no_cloud_path_and_a_far_one_does) {
  projectile* near_origin = launch("rocket", {10, 2, 10}, {0, 0, 20}, {0.05f, 0.05f, 0.05f});
  ASSERT_NE(near_origin, nullptr) << message();
  EXPECT_FALSE(near_origin->pflags & PROJECTILE_F_ON_PATH);
  EXPECT_EQ(near_origin->path_length, 0.0f);
  projectile* far_off = launch("rocket", {10, 2, 10}, {0, 0, 20}, {10, 2, 60});
  ASSERT_NE(far_off, nullptr) << message();
  EXPECT_TRUE(far_off->pflags & PROJECTILE_F_ON_PATH);
  EXPECT_GT(far_off->path_length, 40.0f);
}

TEST_F(projectile_test, bullets_set_off_a_grenade_lying_still_but_not_one_in_flight) {
  projectile* flying = launch("grenade");
  ASSERT_NE(flying, nullptr) << message();
  flying->take_bullet_hit(10.0f, flying->position, {}, OBJECT_HANDLE_NONE);
  EXPECT_FALSE(flying->is_being_destroyed());
  EXPECT_EQ(explosion_requests_waiting(), 0);
  // Clears the flag by hand, as if the grenade had come to rest. The cast is needed because the
  // complement is computed as an int, while the flags are 16 bits wide.
  flying->pflags &= static_cast<uint16_t>(~PROJECTILE_F_IN_FLIGHT);
  flying->take_bullet_hit(10.0f, flying->position, {}, OBJECT_HANDLE_NONE);
  EXPECT_TRUE(flying->is_being_destroyed());
  EXPECT_EQ(explosion_requests_waiting(), 1);
}

// A melee strike's kind is the striking weapon's class: a sledgehammer sets off a projectile lying
// still (the strike does not count) and a carried explosive; a machete or a bare hand does neither.
TEST_F(projectile_test, a_sledgehammer_strike_sets_off_a_grenade_and_a_carried_explosive_and_other_strikes_do_not) {
  const struct {
    const char* striker;  // null: bare-handed
    bool detonates;
  } cases[] = {{"sledge", true}, {"machete", false}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.striker ? c.striker : "bare hands");
    const weapon_info* striker = c.striker ? weapon_info_find(c.striker) : nullptr;
    explosion_discard_requests();
    projectile* grenade = launch("grenade");
    ASSERT_NE(grenade, nullptr) << message();
    grenade->pflags &= static_cast<uint16_t>(~PROJECTILE_F_IN_FLIGHT);
    // The strike reports true when it counted as a hit on the projectile, so the result is the
    // opposite of detonating.
    EXPECT_EQ(grenade->take_melee_hit(20.0f, grenade->position, {1, 0, 0}, OBJECT_HANDLE_NONE, striker), !c.detonates);
    EXPECT_EQ(grenade->is_being_destroyed(), c.detonates);
    EXPECT_EQ(explosion_requests_waiting(), c.detonates ? 1 : 0);
    prop_block block;
    // The second target is a weapon and not a projectile, so the same strike is tried on another
    // class. It stands 4 m away from the grenade.
    ASSERT_TRUE(weapon_create_props_init(&block, {14, 1, 10}, matrix33(), weapon_info_find("gas_tank"))) << message();
    weapon* tank = weapon_from_object(object_create(w_, class_id("weapon"), &block, zone_, OBJECT_HANDLE_NONE));
    ASSERT_NE(tank, nullptr) << message();
    tank->take_melee_hit(20.0f, tank->position, {1, 0, 0}, OBJECT_HANDLE_NONE, striker);
    EXPECT_EQ(tank->is_being_destroyed(), c.detonates);
    // The count includes the grenade's request from above, so a sledgehammer ends with 2 and the
    // other strikes with 0.
    EXPECT_EQ(explosion_requests_waiting(), c.detonates ? 2 : 0);
    // Whatever the strike did not set off is destroyed here, so the next striker starts with a new
    // grenade and tank.
    if (!grenade->is_being_destroyed()) object_destroy(grenade, w_, false);
    if (!tank->is_being_destroyed()) object_destroy(tank, w_, false);
    explosion_discard_requests();
  }
}

TEST_F(projectile_test, the_property_block_round_trip_keeps_the_row_velocity_target_and_flags) {
  projectile* p = launch("missile", {10, 2, 10}, {1, 2, 3}, {40, 5, 60});
  ASSERT_NE(p, nullptr) << message();
  // Sets a flag that should survive the trip, so that the comparison of flags does not rest on the
  // launch flags alone.
  p->pflags |= PROJECTILE_F_PROPULSION_OVER;
  prop_block block;
  ASSERT_TRUE(p->serialize_prop_block(&block, false)) << message();
  projectile* copy =
      projectile_from_object(object_create(w_, class_id("projectile"), &block, zone_, OBJECT_HANDLE_NONE));
  ASSERT_NE(copy, nullptr) << message();
  EXPECT_EQ(copy->winfo, p->winfo);
  EXPECT_EQ(vector3_distance(copy->launch_velocity, {1, 2, 3}), 0.0f);
  EXPECT_EQ(vector3_distance(copy->target_position, {40, 5, 60}), 0.0f);
  // The propelled bit is masked out on both sides: it may differ between the original and the
  // copy, while the other flags must agree.
  EXPECT_EQ(copy->pflags & ~PROJECTILE_F_PROPELLED, p->pflags & ~PROJECTILE_F_PROPELLED);
}

// ---- flight ----

TEST_F(projectile_test, a_projectile_26_m_below_the_worlds_top_stays_and_one_24_m_below_goes) {
  // The limit lies between 24 and 26 m inside the top of the world box, so a projectile is removed
  // while it is still within the world.
  const float edge = game_world_box().max.y;
  const struct {
    float inside;
    bool destroyed;
  } cases[] = {{26.0f, false}, {24.0f, true}};
  for (const auto& c : cases) {
    projectile* p = launch("grenade", {10.0f, edge - c.inside, 10.0f});
    ASSERT_NE(p, nullptr) << message();
    // Runs the pass over the live projectiles with the time of one fixed step.
    projectiles_update_pass(PROJECTILE_STEP);
    EXPECT_EQ(p->is_being_destroyed(), c.destroyed) << c.inside << " m inside";
  }
}

// The values fit the acceleration times one less the square of the speed's share of the top speed:
// at 15 of 30 that is 10 * (1 - 0.25) = 7.5, where a straight line would give 5. Above the top
// speed the thrust is 0 and not negative.
TEST_F(projectile_test, thrust_falls_from_the_acceleration_to_nothing_at_the_top_speed) {
  const struct {
    float speed;
    float thrust;
  } cases[] = {{0.0f, 10.0f}, {15.0f, 7.5f}, {30.0f, 0.0f}, {40.0f, 0.0f}};
  // Both sides are multiplied by the step, so the comparison is of the speed gained in one step.
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(projectile_thrust(row("missile"), c.speed) * PROJECTILE_STEP, c.thrust * PROJECTILE_STEP)
        << c.speed << " m/s";
}

TEST_F(projectile_test, homing_on_a_target_straight_behind_leaves_no_speed_and_no_nan) {
  object* human = create("npc", {10, 0, 0}, zone_);
  ASSERT_NE(human, nullptr) << message();
  human_actor* h = human_actor_of(human);
  ASSERT_NE(h, nullptr);
  const vector3 eye = human_eye(h);
  // The missile is 10 m in front of the eye and flies further away, so the target lies at exactly
  // 180 degrees. No speed is left there, and a direction taken from a vector of length zero would
  // be NaN.
  projectile* p = launch("missile", eye + vector3{0, 0, 10}, {0, 0, 20});
  ASSERT_NE(p, nullptr) << message();
  p->homing_target = human->handle;
  // Starts with values other than zero, so a result of zero must have been written by the call.
  vector3 velocity{1, 1, 1};
  // False means that the missile did not reach its target and goes on flying.
  EXPECT_FALSE(projectile_steer_homing(p, 20.0f, {0, 0, 1}, &velocity));
  EXPECT_FALSE(std::isnan(velocity.x) || std::isnan(velocity.y) || std::isnan(velocity.z));
  EXPECT_NEAR(vector3_length(velocity), 0.0f, 1e-4f);
  EXPECT_FALSE(std::isnan(p->orientation.forward.x));
  // A quarter turn off halves the speed.
  projectile* side = launch("missile", eye + vector3{10, 0, 0}, {0, 0, 20});
  ASSERT_NE(side, nullptr) << message();
  side->homing_target = human->handle;
  EXPECT_FALSE(projectile_steer_homing(side, 20.0f, {0, 0, 1}, &velocity));
  // The target is now at 90 degrees to the flight, which leaves half of the 20 m/s.
  EXPECT_NEAR(vector3_length(velocity), 10.0f, 1e-3f);
}

// The reach lies between 0.2 m and 0.3 m. Within it the steering itself sets the missile off and
// returns true, so the caller must not go on using the velocity as for a live one.
TEST_F(projectile_test, a_homing_rocket_within_reach_of_the_eye_point_detonates) {
  object* human = create("npc", {10, 0, 0}, zone_);
  ASSERT_NE(human, nullptr) << message();
  const vector3 eye = human_eye(human_actor_of(human));
  const struct {
    float distance;
    bool detonates;
  } cases[] = {{0.2f, true}, {0.3f, false}};
  for (const auto& c : cases) {
    projectile* p = launch("missile", eye + vector3{c.distance, 0, 0}, {0, 0, 20});
    ASSERT_NE(p, nullptr) << message();
    p->homing_target = human->handle;
    vector3 velocity;
    EXPECT_EQ(projectile_steer_homing(p, 20.0f, {0, 0, 1}, &velocity), c.detonates) << c.distance;
    EXPECT_EQ(p->is_being_destroyed(), c.detonates) << c.distance;
  }
}

// The parent keeps its own course and the extra rockets take places 8 m/s apart on a row across
// it: -16, -8 and 8, with the parent at 0.
TEST_F(projectile_test, a_split_sends_the_extra_rockets_off_along_the_right_row) {
  g_rockets = 4;
  projectile* p = launch("rocket", {10, 2, 10}, {0, 0, 20});
  ASSERT_NE(p, nullptr) << message();
  p->extra_rockets = 3;
  // The row's time until propulsion is 0, so a few milliseconds are enough for the next update to
  // switch the rocket to propelled and split it.
  advance_ms(10);
  rocket_flight_update(p, 1);
  EXPECT_TRUE(p->pflags & PROJECTILE_F_PROPELLED);
  const vector3 v = physkit_body_get_linear_velocity(p->body);
  // The row is laid along the right vector of the flight direction. It is built here from forward
  // z and up y, so the offsets can be measured with a dot product.
  matrix33 m;
  matrix33_from_forward_up(m, vector3{0, 0, 1}, vector3{0, 1, 0});
  std::vector<float> offsets;
  projectile* const* live = projectiles_live();
  // The extra rockets are told apart from their parent by may_split, which is 0 for them, so they
  // cannot split in turn.
  for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i)
    if (live[i] && live[i] != p && live[i]->may_split == 0)
      offsets.push_back(vector3_dot(live[i]->launch_velocity - v, m.right));
  ASSERT_EQ(offsets.size(), 3u);
  // The order in which the pool lists them does not matter to the test, so the offsets are sorted
  // first.
  std::sort(offsets.begin(), offsets.end());
  EXPECT_NEAR(offsets[0], -16.0f, 1e-3f);
  EXPECT_NEAR(offsets[1], -8.0f, 1e-3f);
  EXPECT_NEAR(offsets[2], 8.0f, 1e-3f);
}

TEST_F(projectile_test, a_grinder_blade_that_hits_nothing_goes_five_seconds_after_launch) {
  projectile* blade = launch("blade");
  ASSERT_NE(blade, nullptr) << message();
  // The checks fall on both sides of the limit: 4990 ms after launch the blade is still there, and
  // at 5010 ms it goes.
  advance_ms(4990);
  projectile_process(blade, 1);
  EXPECT_FALSE(blade->is_being_destroyed());
  advance_ms(20);
  projectile_process(blade, 1);
  EXPECT_TRUE(blade->is_being_destroyed());
}

// A frame's time is turned into whole fixed steps and the remainder is carried over, so at 60
// frames a second some frames get no step and at 20 some get two. The end speed then depends on
// the steps taken and not on the frame rate.
TEST_F(projectile_test, every_frame_rate_gets_thirty_steps_a_second_and_the_same_thrust) {
  vector3 ends[3];
  const int rates[] = {20, 30, 60};
  for (int r = 0; r < 3; ++r) {
    // Drops the time left over from the previous rate, so each run begins with the same empty
    // account.
    projectile_steps_reset();
    projectile* p = launch("missile", {10, 2, 10}, {0, 0, 1});
    ASSERT_NE(p, nullptr) << message();
    // The wobble can differ from launch to launch and would make the three end speeds differ too.
    p->wobble = vector3{};
    int steps = 0;
    for (int frame = 0; frame < rates[r]; ++frame) {
      const int n = projectile_steps_take(1.0f / static_cast<float>(rates[r]));
      steps += n;
      // The count may be 0; the projectile is still processed for that frame.
      projectile_process(p, n);
    }
    EXPECT_EQ(steps, 30) << rates[r] << " frames per second";
    ends[r] = physkit_body_get_linear_velocity(p->body);
    object_destroy(p, w_, false);
  }
  EXPECT_NEAR(vector3_distance(ends[0], ends[1]), 0.0f, 1e-4f);
  EXPECT_NEAR(vector3_distance(ends[2], ends[1]), 0.0f, 1e-4f);
  // The missile was launched at 1 m/s, so this shows that thrust really acted. Three equal speeds
  // without any thrust would pass the two checks before it.
  EXPECT_GT(ends[1].z, 5.0f);
}

// ---- launching ----

TEST_F(projectile_test, a_launch_fires_at_the_start_speed_and_a_rocket_flies_a_little_upwards) {
  // The muzzle and the target are at the same height, so any vertical speed comes from the launch
  // itself. For the rocket it is 20 * sin(0.2), about 3.97 m/s, and for the missile 0.
  const struct {
    const char* row;
    float climb;  // the sine of the launch's upward tilt
  } cases[] = {{"rocket", std::sin(0.2f)}, {"missile", 0.0f}};
  for (const auto& c : cases) {
    prop_block block;
    ASSERT_TRUE(weapon_create_props_init(&block, {10, 2, 10}, matrix33(), weapon_info_find(c.row))) << message();
    weapon* w = weapon_from_object(object_create(w_, class_id("weapon"), &block, zone_, OBJECT_HANDLE_NONE));
    ASSERT_NE(w, nullptr) << message();
    const int before = projectiles_used();
    ASSERT_TRUE(weapon_launch_projectile(w, {10, 2, 11}, {10, 2, 61})) << message();
    ASSERT_EQ(projectiles_used(), before + 1);
    projectile* p = nullptr;
    // The launch reports success and not the projectile, so the new one is picked out of the pool
    // by its weapon row.
    for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i)
      if (projectiles_live()[i] && projectiles_live()[i]->winfo == w->winfo) p = projectiles_live()[i];
    ASSERT_NE(p, nullptr);
    const float speed = row(c.row)->start_speed;
    EXPECT_NEAR(vector3_length(p->launch_velocity), speed, 1e-3f) << c.row;
    EXPECT_NEAR(p->launch_velocity.y, speed * c.climb, 1e-3f) << c.row;
    EXPECT_GT(p->launch_velocity.z, 0.0f) << c.row;
    // The tilt changes the direction of launch but not the target, which is kept as given.
    EXPECT_EQ(vector3_distance(p->target_position, {10, 2, 61}), 0.0f);
    object_destroy(p, w_, false);
  }
}

TEST_F(projectile_test, a_launcher_without_a_projectile_model_launches_nothing) {
  // Takes the model away from the loaded row before the weapon is made. The table is loaded anew
  // for the next case.
  row("missile")->projectile_model = nullptr;
  prop_block block;
  ASSERT_TRUE(weapon_create_props_init(&block, {10, 2, 10}, matrix33(), weapon_info_find("missile"))) << message();
  weapon* w = weapon_from_object(object_create(w_, class_id("weapon"), &block, zone_, OBJECT_HANDLE_NONE));
  ASSERT_NE(w, nullptr) << message();
  const int before = projectiles_used();
  EXPECT_FALSE(weapon_launch_projectile(w, {10, 2, 11}, {10, 2, 61}));
  // The refusal comes without taking a place in the pool.
  EXPECT_EQ(projectiles_used(), before);
}

// Two handles that merely have to differ. The first is what the local player service answers
// below.
constexpr object_handle LOCAL_PLAYER = 0x0101u;
constexpr object_handle OTHER_PLAYER = 0x0202u;

// In a match one machine creates a launched projectile: the shooter's own for the classes clients
// create (launcher here, with its client serial), the host for the rest (melee here) and for a
// weapon no character holds; the other machines create nothing.
TEST_F(projectile_test, in_a_match_only_one_machine_creates_a_launched_projectile) {
  weapon_services_table& services = weapon_services_table_get();
  // A copy of the service table, while services refers to the live one. Both it and the match
  // state are global and are put back at the end.
  const weapon_services_table saved_services = services;
  const multi_match_state saved_match = g_multi_match;
  services.local_player = [] { return LOCAL_PLAYER; };
  // Follows the match state, so the loop switches between single player and a match by setting the
  // network mode.
  services.is_multiplayer = [] { return g_multi_match.network_mode != 0; };
  multiplayer_services_get().created_by_client = multi_projectile_created_by_client;
  multiplayer_services_get().next_client_serial = [] { return static_cast<uint32_t>(multi_next_client_serial()); };
  // The serials carry this number in their low byte, which is how the loop recognises one.
  multi_local_client_number_set(3);
  // For a launcher the holder decides: the local player's shot is created here, with a serial on a
  // client and without one on the host. For the machete and for a weapon without a holder the role
  // decides, and the host creates.
  const struct {
    bool match, host;
    const char* row;
    object_handle holder;
    bool created;
    bool serial;  // a client serial (client number 3 in the low byte), else -1
  } cases[] = {
      {false, false, "rocket", OTHER_PLAYER, true, false},
      {true, false, "rocket", LOCAL_PLAYER, true, true},
      {true, false, "rocket", OTHER_PLAYER, false, false},
      {true, true, "rocket", OTHER_PLAYER, false, false},
      {true, true, "rocket", LOCAL_PLAYER, true, false},
      {true, false, "machete", LOCAL_PLAYER, false, false},
      {true, true, "machete", OTHER_PLAYER, true, false},
      {true, true, "rocket", OBJECT_HANDLE_NONE, true, false},
      {true, false, "rocket", OBJECT_HANDLE_NONE, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.match ? (c.host ? "host " : "client ") : "single player ") << c.row << " "
                                    << c.holder);
    g_multi_match.network_mode = c.match ? 1 : 0;
    g_multi_match.host = c.host ? 1 : 0;
    // Starts at 0, which is not the none value, so the call must write the nonce even when it
    // answers false.
    uint32_t nonce = 0;
    EXPECT_EQ(weapon_projectile_created_here(weapon_info_find(c.row), c.holder, &nonce), c.created);
    if (c.serial) {
      EXPECT_EQ(nonce & 0xffu, 3u);
      EXPECT_NE(nonce, PROJECTILE_NONCE_NONE);
    } else {
      EXPECT_EQ(nonce, PROJECTILE_NONCE_NONE);
    }
  }
  // Two serials of one client differ.
  g_multi_match.network_mode = 1;
  g_multi_match.host = 0;
  // The two calls have to give different serials whichever of them is evaluated first.
  EXPECT_NE(multi_next_client_serial(), multi_next_client_serial());
  // A launch on a machine that does not create the projectile leaves the pool as it was.
  prop_block block;
  ASSERT_TRUE(weapon_create_props_init(&block, {10, 2, 10}, matrix33(), weapon_info_find("rocket"))) << message();
  weapon* w = weapon_from_object(object_create(w_, class_id("weapon"), &block, zone_, OBJECT_HANDLE_NONE));
  ASSERT_NE(w, nullptr) << message();
  const int before = projectiles_used();
  // This weapon has no holder, so creating the projectile is the host's task and the client's
  // launch returns false.
  EXPECT_FALSE(weapon_launch_projectile(w, {10, 2, 11}, {10, 2, 61}));
  EXPECT_EQ(projectiles_used(), before);
  // Weapon and shot stay the same and just the role changes, which is enough for the projectile to
  // be created.
  g_multi_match.host = 1;
  EXPECT_TRUE(weapon_launch_projectile(w, {10, 2, 11}, {10, 2, 61})) << message();
  EXPECT_EQ(projectiles_used(), before + 1);
  multi_local_client_number_set(0);
  g_multi_match = saved_match;
  services = saved_services;
}

// ---- animation ----

// A projectile with a character instance: a remote charge takes its armed pose once stuck; other
// held projectiles settle into the held state once their base has blended in fully.
TEST_F(projectile_test, a_stuck_charge_shows_its_armed_pose_and_a_held_mine_its_held_state) {
  ASSERT_TRUE(charge_anim_set_load()) << message();
  const int stand = anim_state_from_name("stand");
  ASSERT_GE(stand, 0);
  // The held state is a number fixed in the code, so the loaded tables must put the state fly at
  // that place; this guards the checks below.
  ASSERT_EQ(std::string(anim_state_name(PROJECTILE_ANIM_STATE_HELD)), "fly");
  // The mine settles if it has an owner and its base weight is 1; taking away either one leaves it
  // in stand. The charge reaches the same state by the other route, when its stuck effects
  // restart, and the held step leaves it alone.
  const struct {
    const char* row;
    bool stuck;       // the stuck effects restart, else the held animation step runs
    bool owned;       // a shooter owns it
    float base;       // the base state's weight
    bool held_state;  // ends in state 102
  } cases[] = {
      {"charge", true, true, 1.0f, true},  {"mine", true, true, 1.0f, false},  {"mine", false, true, 1.0f, true},
      {"mine", false, false, 1.0f, false}, {"mine", false, true, 0.5f, false}, {"charge", false, true, 1.0f, false},
  };
  object* shooter = create("test_probe", {12, 0, 10}, zone_);
  ASSERT_NE(shooter, nullptr) << message();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << (c.stuck ? " stuck" : " held") << " owned " << c.owned << " base "
                                    << c.base);
    projectile* p = launch(c.row, {10, 2, 10}, {}, {}, c.owned ? shooter->handle : OBJECT_HANDLE_NONE);
    ASSERT_NE(p, nullptr) << message();
    // The row's model gives the projectile no controller, so the test attaches one of its own
    // next.
    ASSERT_EQ(p->anim, nullptr);
    p->anim = anim_controller_alloc("test_charge");
    ASSERT_NE(p->anim, nullptr) << message();
    // Begins in stand, so that staying there and moving to the held state can be told apart.
    anim_controller_set_base_state(p->anim, 0.0f, stand, -1, -1, -1);
    ASSERT_NE(p->anim->base_slot, nullptr);
    // Sets the weight directly, as if the blend were half done or complete, without running the
    // animation.
    p->anim->base_slot->weight = c.base;
    if (c.stuck)
      projectile_restart_stuck_effects(p);
    else
      projectile_held_animation(p);
    EXPECT_EQ(anim_controller_base_is(p->anim, PROJECTILE_ANIM_STATE_HELD), c.held_state);
    EXPECT_EQ(anim_controller_base_is(p->anim, stand), !c.held_state);
    object_destroy(p, w_, false);
  }
}

// ---- impacts ----

TEST_F(projectile_test, a_rocket_touching_a_human_behind_a_wall_does_not_explode_on_the_human) {
  object* human = create("npc", {10, 0, 14}, zone_);
  ASSERT_NE(human, nullptr) << message();
  const struct {
    bool wall;
    bool detonated;
  } cases[] = {{true, false}, {false, true}};
  for (const auto& c : cases) {
    projectile* p = launch("rocket", {10, 1, 10}, {0, 0, 20});
    ASSERT_NE(p, nullptr) << message();
    // The wall stands at z = 12, halfway between the rocket at 10 and the human at 14, and is
    // large enough to block the line between them.
    box_object* wall = c.wall ? box(WALL, {10, 1, 12}, {2, 2, 0.05f}) : nullptr;
    // The contact with the human is the same in both cases, so the line of sight alone decides
    // whether the rocket goes off.
    const contact_record contact = contact_with(p, human, {10, 1, 14}, {0, 0, 1});
    projectile_handle_impact(p, &contact, human);
    EXPECT_EQ(p->is_being_destroyed(), c.detonated) << (c.wall ? "behind a wall" : "in the open");
    EXPECT_EQ(explosion_requests_waiting(), c.detonated ? 1 : 0);
    // A rocket that did not explode loses its body, so it is not in the way when the next one
    // starts from the same place.
    if (!p->is_being_destroyed()) item_remove_physics_body(p);
    // The wall's body must be gone before the open case, or its line of sight would be blocked as
    // well.
    if (wall) {
      kit_world_remove_body(physics_world_get(), bodies_.back());
      kit_object_remove_reference(bodies_.back());
      // Dropped from the list too, since TearDown would otherwise release the same body a second
      // time.
      bodies_.pop_back();
    }
    explosion_discard_requests();
  }
}

// The fuse counts from the bounce and not from the throw. The bounce comes at 1000 ms and the fuse
// is 3000 ms, so the grenade is still there at 3999 ms and explodes at 4000 ms.
TEST_F(projectile_test, a_grenade_explodes_three_seconds_after_its_first_bounce) {
  projectile* p = launch("grenade");
  ASSERT_NE(p, nullptr) << message();
  advance_ms(1000);
  object* floor = create("test_probe", {10, 0, 10}, zone_);
  // The floor is a probe below the grenade. The normal points up, as it would for something
  // landing on the ground.
  const contact_record contact = contact_with(p, floor, {10, 1.9f, 10}, {0, 1, 0});
  projectile_handle_impact(p, &contact, floor);
  EXPECT_FALSE(p->pflags & PROJECTILE_F_IN_FLIGHT);
  advance_ms(2999);
  projectile_process(p, 1);
  EXPECT_FALSE(p->is_being_destroyed()) << "4 s after the throw, 3 s less 1 ms after the bounce";
  EXPECT_EQ(explosion_requests_waiting(), 0);
  advance_ms(1);
  projectile_process(p, 1);
  EXPECT_TRUE(p->is_being_destroyed());
  EXPECT_EQ(explosion_requests_waiting(), 1);
}

struct impact_sounds {
  std::vector<int> plays;
  bool last_plays = false;  // what the library says of the last instance
};
impact_sounds g_impacts;

// A bouncing grenade keeps its last impact sound: a hard contact starts a new one only once that one
// no longer plays; a soft one never does.
TEST_F(projectile_test, an_impact_sound_starts_only_when_the_last_one_has_ended) {
  const audio_services saved = audio_services_get();
  g_impacts = {};
  // Records the sound and returns the number of plays so far as the instance, so the first sound
  // is instance 1 and the second is 2.
  audio_services_get().weapon_sound_play = [](int sound, const vector3&, float) {
    g_impacts.plays.push_back(sound);
    return static_cast<int>(g_impacts.plays.size());
  };
  // A negative instance counts as not playing; for the others the case decides through last_plays.
  audio_services_get().weapon_sound_playing = [](int instance) { return instance >= 0 && g_impacts.last_plays; };
  projectile* p = launch("grenade");
  ASSERT_NE(p, nullptr) << message();
  // This is the item row behind the projectile's model. It is changed in place and its sound put
  // back at the end, because the row is shared with other items.
  item_info* model = const_cast<item_info*>(p->info);
  ASSERT_NE(model, nullptr);
  const int32_t saved_sound = model->collision_sound;
  model->collision_sound = 17;
  object* floor = create("test_probe", {10, 0, 10}, zone_);
  // The contacts follow one another on the same grenade, so plays is a running total. A speed of
  // -0.4 is too soft to start a sound even when none is playing, while -5 and 6 are both hard
  // enough, so the size counts and not the sign.
  const struct {
    bool last_plays;
    float separating_speed;
    size_t plays;
  } contacts[] = {{false, -5.0f, 1}, {true, -5.0f, 1}, {false, -5.0f, 2},
                  {false, -0.4f, 2}, {true, 6.0f, 2},  {false, 6.0f, 3}};
  for (const auto& c : contacts) {
    SCOPED_TRACE(testing::Message() << c.last_plays << " " << c.separating_speed);
    g_impacts.last_plays = c.last_plays;
    contact_record contact = contact_with(p, floor, {10, 1.9f, 10}, {0, 1, 0});
    contact.points[0].separating_speed = c.separating_speed;
    projectile_handle_impact(p, &contact, floor);
    ASSERT_EQ(g_impacts.plays.size(), c.plays);
    // Contacts that start no sound must leave the stored instance as it was, so it equals the
    // number of plays throughout.
    EXPECT_EQ(p->spare[0], static_cast<int32_t>(c.plays)) << "the projectile keeps the last instance";
  }
  EXPECT_EQ(g_impacts.plays.back(), 17);
  model->collision_sound = saved_sound;
  audio_services_get() = saved;
}

TEST_F(projectile_test, a_shatter_projectile_stops_on_glass_below_four_and_a_half_metres_a_second) {
  box_object* pane = box(PANE, {10, 2, 12}, {1, 1, 0.02f});
  ASSERT_NE(pane, nullptr);
  // Entry 1 of the test's materials has the shatter flag, which makes this pane glass.
  pane->material = 1;
  // The limit of 4.5 m/s lies between the two speeds.
  const struct {
    float speed;
    bool stops;
  } cases[] = {{4.4f, true}, {4.6f, false}};
  for (const auto& c : cases) {
    projectile* p = launch("shard", {10, 2, 10}, {0, 0, c.speed});
    ASSERT_NE(p, nullptr) << message();
    // The speed is set on the body itself, so the test does not depend on what launching did to
    // it.
    physkit_body_set_linear_velocity(p->body, {0, 0, c.speed});
    // Both start as true, so a false result must have been written by the call.
    bool glass = true, piece = true;
    // The return value is true when the projectile is stopped. The glass result goes the other
    // way: it is set when the projectile breaks through, here at 4.6 m/s.
    EXPECT_EQ(projectile_passes_through_glass(p, pane, CONTACT_KEY_NONE, &glass, &piece), c.stops) << c.speed;
    EXPECT_EQ(glass, !c.stops);
    EXPECT_FALSE(piece);
    // The mover test must come to the same decision: a projectile that passes leaves a mark, and
    // one that is held back stops without one.
    const projectile_pass pass = projectile_mover_pass_test(p, pane, CONTACT_KEY_NONE);
    EXPECT_EQ(pass.stop, c.stops);
    EXPECT_EQ(pass.mark, !c.stops);
  }
  // With the ordinary material even 10 m/s does not get through, so speed alone is not enough.
  pane->material = 0;
  projectile* fast = launch("shard", {10, 2, 10}, {0, 0, 10});
  ASSERT_NE(fast, nullptr) << message();
  bool glass = false, piece = false;
  EXPECT_TRUE(projectile_passes_through_glass(fast, pane, CONTACT_KEY_NONE, &glass, &piece)) << "not glass";
}

TEST_F(projectile_test, a_detonated_projectile_is_not_detonated_again_in_the_same_frame) {
  projectile* p = launch("rocket");
  ASSERT_NE(p, nullptr) << message();
  object* wall = create("test_probe", {10, 2, 11}, zone_);
  const contact_record contact = contact_with(p, wall, {10, 2, 10.5f}, {0, 0, -1});
  projectile_handle_impact(p, &contact, wall);
  EXPECT_TRUE(p->is_being_destroyed());
  // The spent mark is set by the first detonation. The projectile remains in memory until the
  // deletion pass, so further contacts in the same frame can still reach it.
  EXPECT_EQ(p->spent, 1);
  projectile_handle_impact(p, &contact, wall);
  // A direct call is refused as well, and the count of requests stays at 1.
  EXPECT_FALSE(projectile_detonate(p, nullptr, nullptr, nullptr));
  EXPECT_EQ(explosion_requests_waiting(), 1);
}

// ---- sweeps, direct hits and volleys ----

TEST_F(projectile_test, a_sweep_strikes_a_character_at_its_bone_before_the_wall_behind_it) {
  object* human = create("npc", {10, 0, 14}, zone_);
  ASSERT_NE(human, nullptr) << message();
  box_object* wall = box(WALL, {10, 1, 18}, {2, 2, 0.05f});
  ASSERT_NE(wall, nullptr);
  projectile* p = launch("rocket", {10, 1, 10}, {0, 0, 20});
  ASSERT_NE(p, nullptr) << message();
  // At x = 10 the sweep meets the human before the wall. At 11.5 it passes beside the human but
  // still meets the wall, which reaches from 8 to 12, on its near face at z = 18 - 0.05 = 17.95.
  const struct {
    float x;
    object* struck;
    float z_min, z_max;
  } cases[] = {{10.0f, human, 13.0f, 14.0f}, {11.5f, wall, 17.9f, 18.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    contact_record contact;
    object* struck = nullptr;
    // The sweep runs from z = 10 to 22, beyond both obstacles, so which one it reports depends on
    // which it meets first.
    ASSERT_TRUE(projectile_sweep_hit(p, {c.x, 1, 10}, {c.x, 1, 22}, &contact, &struck));
    EXPECT_EQ(struck, c.struck);
    ASSERT_EQ(contact.point_count, 1);
    EXPECT_EQ(contact.second, c.struck);
    EXPECT_GE(contact.points[0].position.z, c.z_min);
    EXPECT_LE(contact.points[0].position.z, c.z_max);
  }
}

TEST_F(projectile_test, a_match_hosts_rocket_kills_the_human_it_strikes_directly_before_exploding) {
  const multi_match_state saved_match = g_multi_match;
  weapon_services_table& services = weapon_services_table_get();
  const weapon_services_table saved_services = services;
  services.is_multiplayer = [] { return true; };
  // Answers that the host owns whatever object is asked about, so the two cases differ in the
  // machine's role alone.
  multiplayer_services_get().host_owned = [](object*) { return true; };
  const struct {
    bool host;
    bool killed;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host ? "host" : "client");
    g_multi_match.host = c.host ? 1 : 0;
    object* human = create("npc", {10, 0, 14}, zone_);
    ASSERT_NE(human, nullptr) << message();
    projectile* p = launch("rocket", {10, 1, 10}, {0, 0, 20});
    ASSERT_NE(p, nullptr) << message();
    const contact_record contact = contact_with(p, human, {10, 1, 14}, {0, 0, -1});
    projectile_handle_impact(p, &contact, human);
    EXPECT_EQ(human->is_dead(), c.killed);
    // On the client the same contact neither kills nor explodes, as both are left to the host.
    EXPECT_EQ(explosion_requests_waiting(), c.host ? 1 : 0) << "the host's explosion follows";
    explosion_discard_requests();
    // The client's rocket is still alive after the contact and is removed here.
    if (!p->is_being_destroyed()) object_destroy(p, w_, false);
  }
  g_multi_match = saved_match;
  services = saved_services;
}

// Names the holder who counts as the player. The service lambda captures nothing, so it compares
// with this global.
object* g_volley_player = nullptr;

TEST_F(projectile_test, a_players_charged_volley_flies_the_rockets_loaded_and_the_magazine_pays_for_them) {
  weapon_services_table& services = weapon_services_table_get();
  const weapon_services_table saved_services = services;
  // The test for null matters while no holder has been set: a null object would otherwise equal
  // the null global and pass as the player.
  services.is_player = [](object* o) { return o && o == g_volley_player; };
  // The holder's weapon in hand is found through its row.
  equipment_services& equipment = equipment_services_get();
  const equipment_services saved_equipment = equipment;
  equipment.weapon_row_of = [](object* o) -> const weapon_info* {
    const weapon* w = weapon_from_object(o);
    return w ? w->winfo : nullptr;
  };
  g_rockets = 3;
  // A volley takes one round for the rocket itself and one for each extra. With 5 loaded and 2
  // charged, 2 extras fly and 5 - 3 = 2 rounds stay; with 2 loaded just 1 extra is possible and
  // nothing stays; without a charge one round goes.
  const struct { int magazine, charged, rockets, left; } cases[] = {{5, 2, 2, 2}, {2, 2, 1, 0}, {5, 0, 0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.magazine << " loaded, " << c.charged << " charged");
    object* holder = create("npc", {10, 0, 10}, zone_);
    ASSERT_NE(holder, nullptr) << message();
    g_volley_player = holder;
    prop_block block;
    ASSERT_TRUE(weapon_create_props_init(&block, {10, 1.5f, 10}, matrix33(), weapon_info_find("rocket")));
    weapon* w = weapon_from_object(object_create(w_, class_id("weapon"), &block, zone_, OBJECT_HANDLE_NONE));
    ASSERT_NE(w, nullptr) << message();
    // The entry lives for one pass of the loop, so the holder's pointer to it is cleared before
    // the pass ends.
    inventory_entry entry;
    entry.held = w->handle;
    human_of(holder)->equipped_entry = &entry;
    // The weapon must name its holder, and the holder's equipped entry must name the weapon; both
    // links are set before firing.
    w->owner = holder->handle;
    w->magazine_rounds = c.magazine;
    w->charge_count = c.charged;
    const int before = projectiles_used();
    weapon_fire_round(w, vector3{});
    // The volley leaves the weapon as a single projectile that carries the number of extras. Those
    // become projectiles of their own later, when the rocket splits.
    ASSERT_EQ(projectiles_used(), before + 1) << message();
    const projectile* rocket = nullptr;
    // Each pass makes a new holder, so the owner is enough to tell this shot from the earlier
    // ones, which are still in the pool.
    for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i)
      if (projectiles_live()[i] && projectiles_live()[i]->owner == holder->handle) rocket = projectiles_live()[i];
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->extra_rockets, c.rockets);
    EXPECT_EQ(w->magazine_rounds, c.left);
    human_of(holder)->equipped_entry = nullptr;
  }
  services = saved_services;
  equipment = saved_equipment;
}

}  // namespace
