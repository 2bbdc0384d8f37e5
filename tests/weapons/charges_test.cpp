// Sticking projectiles, remote charges, mines, the singularity bomb's pull and the exotic rounds
// (blades, harpoons, slugs and reconstructor charges), under a driven clock.
#include "weapons/charges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/vehicle_services.h"
#include "destruction/explosion_requests.h"
#include "effects/explosion_table.h"
#include "game/charges_wiring.h"
#include "physics/contact_record.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "render/assets/mesh_libraries.h"
#include "services/multiplayer_services.h"
#include "tests/weapons/weapon_rows.h"
#include "tests/world/world_fixture.h"
#include "tools/asset_file_writer.h"
#include "tools/mesh_writer.h"
#include "weapons/exotic_rounds.h"
#include "weapons/hit_processing.h"
#include "weapons/item_table.h"
#include "weapons/projectile.h"
#include "weapons/projectile_flight.h"
#include "weapons/projectile_impact.h"
#include "weapons/projectile_stick.h"
#include "weapons/turret.h"
#include "weapons/turret_table.h"
#include "weapons/utility_weapons.h"
#include "weapons/weapon.h"
#include "weapons/weapon_launch.h"
#include "weapons/weapon_tweaks.h"
#include "world/constraint_object.h"
#include "world/human_actor.h"
#include "world/inventory_items.h"
#include "world/object_attach.h"
#include "world/object_classes.h"
#include "world/object_hierarchy.h"
#include "world/object_stream.h"

namespace {

// Rows and the explosion table point straight at this array, so it has static lifetime.
const explosion_info CHARGE_EXPLOSIONS[] = {{"test_blast"}};

// The weapon class selects how the round behaves on impact, and the flags are raw xml elements. An
// empty string gives a round with no projectile flags, as for the harpoon, blade, slug and repair
// rows.
std::string thrown_row(const char* name, int id, const char* weapon_class, const char* flags) {
  return weapon_record(
      name, id,
      std::string("<Ammo_Type>thrown</Ammo_Type><Weapon_Class>") + weapon_class +
          "</Weapon_Class><Projectile_Info><Model>test_item</Model><Max_Speed>80</Max_Speed><Projectile_Flags>" +
          flags + "</Projectile_Flags></Projectile_Info>");
}

// The "turret_gun" row has no projectile; it exists so that the turret record of a later test can
// name a weapon.
const std::string CHARGE_ROWS = thrown_row("charge", 2, "thrown_charge", "<Flag>attach on impact</Flag>") +
                                thrown_row("mine", 3, "thrown_mine", "<Flag>attach to ground</Flag>") +
                                thrown_row("bomb", 4, "singularity_bomb", "<Flag>attach on impact</Flag>") +
                                thrown_row("harpoon", 5, "harpoon", "") + thrown_row("blade", 8, "grinder", "") +
                                thrown_row("slug", 6, "mass_driver", "") + thrown_row("repair", 7, "repair", "") +
                                weapon_record("turret_gun", 9) +
                                thrown_row("thermo", 10, "launcher", "<Flag>allow mid air detonation</Flag>");

// A walker without parts of its own: its origin carries what sticks to it.
class walker_object : public object {
 public:
  const char* get_class_name() override { return "test_walker"; }
  void release() override;
};
// A function-local static, so the pool is built on first use. release() is defined after it,
// because it needs the pool and the pool needs the complete class.
object_class_pool<walker_object, 2>& walker_pool() {
  static object_class_pool<walker_object, 2> pool("test walkers");
  return pool;
}
void walker_object::release() { walker_pool().give_back(this); }

bool walker_class_register() {
  // SetUp runs for each test, but a type may be registered only once per process. The static keeps
  // the first result, so a failed registration is reported by later tests as well.
  static const bool registered = [] {
    uint32_t id = 0;
    return object_type_registry_register(
        &id, "test_walker", [] { return static_cast<object*>(walker_pool().take()); },
        [](uint8_t* type, uint8_t* subtype) {
          *type = 3;
          *subtype = 6;
        },
        [] { return 0; }, [] { return "test_walker"; }, 0, 2);
  }();
  return registered;
}

// The service hook is a plain function without a context argument, so the local player's handle
// has to be global. SetUp clears it, and a test sets it when it needs a local player.
object_handle g_local = OBJECT_HANDLE_NONE;
object_handle local_player_stand_in() { return g_local; }
int four_charges() { return 4; }
// Gives null for an object that is not a weapon.
const weapon_info* row_of_weapon(object* o) {
  const weapon* w = weapon_from_object(o);
  return w ? w->winfo : nullptr;
}
// Together with four_charges this makes a limit of 4 * 1.5 = 6 charges.
float backpack_and_a_half(object*) { return 1.5f; }

// A typical test makes a round with launch(), a target with create() and a contact with touch(),
// then calls the stick or impact function directly. No test steps the physics world: bodies move
// only when a test sets their velocity or transform, and timers run only when advance_ms() moves
// the clock.
class charges_test : public world_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }

  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    ASSERT_TRUE(walker_class_register()) << message();
    ASSERT_TRUE(charges_wiring_install());
    world_test::SetUp();
    ASSERT_TRUE(weapon_rows_load(CHARGE_ROWS)) << message();
    explosion_table_stand_in(CHARGE_EXPLOSIONS, 1);
    // The row texts name no explosion, so the pointer is set by hand. This has to follow the
    // loading of the rows, which fills them from the text.
    for (const char* name : {"charge", "mine", "bomb", "thermo"}) row(name)->explosion = &CHARGE_EXPLOSIONS[0];
    zone_ = zone("terr_07_07");
    projectile_services_reset();
    charge_services_reset();
    multiplayer_services_reset();
    // The grace after a detonation is kept outside the fixture; left over from an earlier test, it
    // could allow a throw that this test expects to be refused.
    charge_grace_reset();
    projectile_steps_reset();
    explosion_discard_requests();
    saved_tweaks_ = g_weapon_tweaks;
    // The tables are copied before local_player is replaced below, so TearDown puts back the hook
    // that was there before the test.
    saved_services_ = weapon_services_table_get();
    saved_equipment_ = equipment_services_get();
    g_local = OBJECT_HANDLE_NONE;
    weapon_services_table_get().local_player = local_player_stand_in;
  }

  void TearDown() override {
    g_weapon_tweaks = saved_tweaks_;
    weapon_services_table_get() = saved_services_;
    // These are the bodies from give_body(), which keeps the reference from their creation. Each
    // is taken out of the physics world first and released second.
    for (kit_object_id id : bodies_) {
      kit_world_remove_body(physics_world_get(), id);
      kit_object_remove_reference(id);
    }
    bodies_.clear();
    world_test::TearDown();
    physics_entity_remove_flush();
    explosion_discard_requests();
    explosion_table_stand_in(nullptr, 0);
    charge_services_reset();
    multiplayer_services_reset();
    equipment_services_get() = saved_equipment_;
    // The rows go after the world, because projectiles and weapons point at their row through
    // winfo for as long as they live.
    weapon_table_main_clear();
  }

  // Gives write access to the live table row. A change lasts until TearDown clears the table, so
  // it does not reach the next test. An unknown name gives null.
  static weapon_info* row(const char* name) { return const_cast<weapon_info*>(weapon_info_find(name)); }

  // Returns null when the object could not be created or is not a projectile. The velocity is the
  // launch velocity; tests that depend on the body's speed at impact set that separately.
  projectile* launch(const char* name, vector3 at, vector3 velocity = {0, 0, 5},
                     object_handle owner = OBJECT_HANDLE_NONE) {
    prop_block block;
    const weapon_info* r = weapon_info_find(name);
    EXPECT_TRUE(projectile_make_props(&block, owner, r->projectile_model, r, matrix33(), at, velocity, {}, 0xffffffffu))
        << message();
    projectile* p =
        projectile_from_object(object_create(w_, class_id("projectile"), &block, zone_, OBJECT_HANDLE_NONE));
    // A projectile that was not streamed in by its creation is streamed in here, since the tests
    // need its body and the tag looked up at that point.
    if (p && !p->is_streamed_in()) object_stream_in(p, w_);
    return p;
  }

  // Builds a contact with one point and moves neither object. The normal points from the surface
  // to the projectile, so the velocity runs against it: a normal of {0, 0, -1} and a speed of 5
  // give {0, 0, 5}. The speed here describes the contact only and does not change the body.
  static contact_record touch(projectile* p, object* other, vector3 point, vector3 normal, float speed = 5.0f) {
    contact_record c;
    c.first = p;
    c.second = other;
    c.point_count = 1;
    c.points[0].position = point;
    c.points[0].normal = normal;
    c.points[0].first_velocity = normal * -speed;
    c.points[0].separating_speed = -speed;
    return c;
  }

  // A charge stuck to a probe on the ground below it.
  projectile* stuck(const char* name, vector3 at, object_handle owner = OBJECT_HANDLE_NONE) {
    // The contact point is the given position, with the probe 1 m below and the normal straight
    // up, so even a mine accepts the surface. A refused stick fails the test but still returns the
    // projectile; null means that the launch failed.
    projectile* p = launch(name, at, {0, -5, 0}, owner);
    if (!p) return nullptr;
    object* ground = create("test_probe", at - vector3{0, 1, 0}, zone_);
    EXPECT_TRUE(projectile_stick(p, touch(p, ground, at, {0, 1, 0}), ground, 0.0f, nullptr));
    return p;
  }

  // The clock takes microseconds: 250 ms is passed as 250000.
  static void advance_ms(int64_t ms) { game_clock_advance(ms * 1000, ms * 1000); }

  // A thrown-charge weapon in the human's hand (an inventory entry of the fixture's own).
  weapon* hand_charge(object* o) {
    prop_block block;
    EXPECT_TRUE(weapon_create_props_init(&block, o->position, matrix33(), weapon_info_find("charge"))) << message();
    weapon* w = weapon_from_object(object_create(w_, class_id("weapon"), &block, zone_, OBJECT_HANDLE_NONE));
    if (!w) return nullptr;
    w->magazine_rounds = 1;
    // There is one entry per fixture, so a second call points it at the newer weapon. It is set as
    // the equipped entry but not linked into the human's inventory list.
    entry_.held = w->handle;
    human_of(o)->equipped_entry = &entry_;
    return w;
  }

  // A dynamic box body on the object, moving at the velocity.
  void give_body(object* o, vector3 velocity) {
    kit_body_info body;
    body.shape = kit_shape_create_box({1, 1, 1}, 0.0f);
    body.position = {o->position.x, o->position.y, o->position.z};
    // The pull tests choose their falloff values around this mass of 1000 kg.
    body.mass = 1000.0f;
    kit_object_id id = kit_body_create(body);
    // The body holds the shape from here on, so the reference from its creation is given back.
    kit_shape_remove_reference(body.shape);
    // Remembered so that TearDown can remove the body from the physics world and release it.
    bodies_.push_back(id);
    o->body = id;
    physkit_body_set_linear_velocity(id, velocity);
  }

  world_zone* zone_ = nullptr;
  weapon_tweak_values saved_tweaks_;
  weapon_services_table saved_services_;
  equipment_services saved_equipment_;
  inventory_entry entry_;
  std::vector<kit_object_id> bodies_;
};

// ---- sticking ----

TEST_F(charges_test, a_mine_sticks_to_ground_flatter_than_the_limit_only) {
  // normal_y is the cosine of the slope: 0.60 is a slope of about 53 degrees and 0.61 one of about
  // 52, so the limit lies between the two.
  const struct {
    float normal_y;
    bool sticks;
  } cases[] = {{0.60f, false}, {0.61f, true}, {1.0f, true}};
  for (const auto& c : cases) {
    projectile* p = launch("mine", {10, 2, 10}, {0, -5, 0});
    ASSERT_NE(p, nullptr) << message();
    object* ground = create("test_probe", {10, 1, 10}, zone_);
    // The x part fills the vector up to unit length: for y = 0.60 it is sqrt(1 - 0.36) = 0.8.
    const vector3 normal = vector3_normalized(vector3{std::sqrt(1.0f - c.normal_y * c.normal_y), c.normal_y, 0});
    EXPECT_EQ(projectile_stick(p, touch(p, ground, {10, 1.9f, 10}, normal), ground, 0.0f, nullptr), c.sticks)
        << c.normal_y;
    EXPECT_EQ(projectile_is_stuck(p), c.sticks) << c.normal_y;
    EXPECT_EQ(p->constraint != OBJECT_HANDLE_NONE, c.sticks) << c.normal_y;
    // A refused mine has no constraint and no resting place, so the checks below apply to the
    // stuck cases only.
    if (!c.sticks) continue;
    // It faces into the surface, rests at the contact point and follows no gravity.
    EXPECT_NEAR(vector3_dot(p->orientation.forward, normal), -1.0f, 1e-5f);
    EXPECT_NEAR(vector3_distance(p->position, {10, 1.9f, 10}), 0.0f, 1e-5f);
    // Gravity is switched off on the projectile itself, so the constraint does not have to hold
    // its weight.
    EXPECT_EQ(vector3_length(p->body_gravity), 0.0f);
    EXPECT_FALSE(p->pflags & PROJECTILE_F_IN_FLIGHT);
  }
}

TEST_F(charges_test, a_charge_whose_host_goes_falls_loose_and_a_singularity_bomb_keeps_hovering) {
  // The two rows stick in the same way and differ in what follows: the charge gets normal gravity
  // back, while the bomb gets none and a different collision filter.
  const struct {
    const char* row;
    float gravity;
    uint32_t filter;
  } cases[] = {{"charge", -9.8f, 0x50010}, {"bomb", 0.0f, 0x60016}};
  for (const auto& c : cases) {
    projectile* p = launch(c.row, {10, 2, 10});
    ASSERT_NE(p, nullptr) << message();
    object* wall = create("test_probe", {10, 2, 11}, zone_);
    ASSERT_TRUE(projectile_stick(p, touch(p, wall, {10, 2, 10.5f}, {0, 0, -1}), wall, 0.0f, nullptr));
    constraint_object* held = constraint_object_from_handle(p->constraint);
    ASSERT_NE(held, nullptr) << c.row << message();
    EXPECT_EQ(held->host, wall->handle);
    EXPECT_NE(held->kit, KIT_NO_CONSTRAINT) << "a kit constraint holds the body";
    // No update runs between this call and the checks, so the destruction of the host itself has
    // to release the charge.
    object_destroy(wall, w_, false);
    EXPECT_FALSE(projectile_is_stuck(p)) << c.row;
    EXPECT_EQ(p->body_gravity.y, c.gravity) << c.row;
    EXPECT_EQ(p->collision_filter, c.filter) << c.row;
    // The filter is kept on the projectile and on its body, and the two have to agree.
    EXPECT_EQ(physkit_body_get_filter_info(p->body), c.filter) << c.row;
  }
}

TEST_F(charges_test, a_removed_kit_constraint_takes_its_constraint_object_and_frees_the_charge) {
  projectile* p = stuck("charge", {10, 2, 10});
  ASSERT_NE(p, nullptr) << message();
  constraint_object* held = constraint_object_from_handle(p->constraint);
  ASSERT_NE(held, nullptr);
  // The loss is reported by the kit constraint's id alone. From it the constraint object has to be
  // found and marked for destruction, and the charge it held freed.
  constraint_object_kit_removed(held->kit);
  // The object is marked here and not yet given back, so the pointer can still be read.
  EXPECT_TRUE(held->is_being_destroyed());
  EXPECT_FALSE(projectile_is_stuck(p));
}

// The charge's model has an "attach_point" tag: the charge comes to rest with that tag on the contact
// point, facing into the surface.
TEST_F(charges_test, a_charge_with_an_attach_point_tag_rests_with_the_tag_on_the_contact_point) {
  mesh_file_desc d;
  mesh_geometry g;
  g.add_box({-0.1f, -0.1f, -0.2f}, {0.1f, 0.1f, 0.2f});
  g.store(&d.mesh);
  d.mesh.lods.push_back({{}, {-0.1f, -0.1f, -0.2f}, {0.1f, 0.1f, 0.2f}, {{0, 0, 36, {0, 8}}}});
  matrix43 tag;
  // The tag lies about 0.21 m from the model's origin, mostly along forward. This offset separates
  // a rest on the tag from a rest on the origin, which the last check of the loop relies on.
  tag.position = {0.05f, 0.02f, 0.2f};
  d.tags.push_back({"attach_point", tag});
  std::vector<uint8_t> cpu, gpu;
  ASSERT_TRUE(mesh_file_write(d, &cpu, &gpu));
  ASSERT_TRUE(static_mesh_load("tagged_charge.csmesh_pc", nullptr, cpu.data(), static_cast<uint32_t>(cpu.size()),
                               gpu.data(), static_cast<uint32_t>(gpu.size())))
      << message();
  // The items' table gains the tagged model; the weapons' rows are read again over it.
  item_table_main_clear();
  // "test_item" is listed again because the clear above dropped it and the thrown rows use it as
  // their model.
  xml_node* items = xtbl_open_text(
      "<root><Table><Item><Name>test_item</Name><streaming_category>environmental</streaming_category></Item>"
      "<Item><Name>tagged_charge</Name><streaming_category>environmental</streaming_category><Mesh><Filename>"
      "tagged_charge.smeshx</Filename></Mesh></Item></Table></root>");
  ASSERT_NE(items, nullptr);
  table_problems problems{"item table", "test"};
  ASSERT_TRUE(item_table_read(const_cast<item_table&>(item_table_main()), items, ITEM_LOAD_BASE, problems));
  xtbl_close(items);
  ASSERT_TRUE(weapon_rows_read(weapon_record(
      "tagged", 2,
      "<Ammo_Type>thrown</Ammo_Type><Weapon_Class>thrown_charge</Weapon_Class><Projectile_Info><Model>tagged_charge"
      "</Model><Max_Speed>80</Max_Speed><Projectile_Flags><Flag>attach on impact</Flag></Projectile_Flags>"
      "</Projectile_Info>")))
      << message();
  // A wall, a floor and a 45 degree slope: the tag's offset has to be turned with the charge, so a
  // single direction would not be enough.
  const struct {
    vector3 point, normal;
  } cases[] = {{{10, 2, 10.5f}, {0, 0, -1}}, {{12, 1, 12}, {0, 1, 0}}, {{14, 2, 14}, vector3_normalized({1, 1, 0})}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "normal " << c.normal.x << " " << c.normal.y << " " << c.normal.z);
    // The charge starts 0.5 m out along the normal and flies straight into the surface.
    projectile* p = launch("tagged", c.point + c.normal * 0.5f, c.normal * -5.0f);
    ASSERT_NE(p, nullptr) << message();
    ASSERT_GE(p->attach_point_tag, 0) << "the tag is found as the charge streams in";
    object* surface = create("test_probe", c.point - c.normal, zone_);
    ASSERT_TRUE(projectile_stick(p, touch(p, surface, c.point, c.normal), surface, 0.0f, nullptr));
    vector3 at;
    matrix33 orientation;
    p->get_tag_transform(p->attach_point_tag, &at, &orientation, nullptr, nullptr);
    // The stick has to place the origin at the contact point minus the turned tag offset, so the
    // tag's world position is compared and not the charge's own.
    EXPECT_NEAR(vector3_distance(at, c.point), 0.0f, 1e-4f) << "the tag sits on the contact point";
    EXPECT_NEAR(vector3_dot(p->orientation.forward, c.normal), -1.0f, 1e-5f)
        << "the forward row is the reversed normal";
    EXPECT_GT(vector3_distance(p->position, c.point), 0.1f) << "the charge's origin stands off by the tag's offset";
  }
  // The loaded mesh lives in a library outside the fixture, so it is dropped for later tests.
  mesh_libraries_clear();
}

TEST_F(charges_test, a_charge_on_a_walker_moves_with_it) {
  object* walker = create("test_walker", {20, 1, 20}, zone_);
  ASSERT_NE(walker, nullptr) << message();
  projectile* p = launch("charge", {20, 2, 18}, {0, 0, 5});
  ASSERT_NE(p, nullptr) << message();
  ASSERT_TRUE(projectile_stick(p, touch(p, walker, {20, 2, 19}, {0, 0, -1}), walker, 0.0f, nullptr));
  // The charge becomes a child of the walker, and through this link it follows the walker's
  // transform.
  EXPECT_EQ(p->parent_handle, walker->handle) << message();
  const vector3 before = p->position;
  walker->set_transform(walker->position + vector3{3, 0, 0}, walker->orientation, false);
  // No frame runs in the test, so the attach chain is updated by hand after the walker has moved.
  object_update_attach_chain(p);
  EXPECT_NEAR(vector3_distance(p->position, before + vector3{3, 0, 0}), 0.0f, 1e-4f);
}

TEST_F(charges_test, a_charge_stuck_within_3_m_of_a_turret_keeps_the_ai_off_it) {
  xml_node* parsed = xtbl_open_text(
      "<root><Table><Turret><Name>post</Name><Weapon>turret_gun</Weapon><TurretBase/><TurretMiddle/></Turret>"
      "</Table></root>");
  ASSERT_NE(parsed, nullptr);
  turret_table_read(parsed, "test", -1);
  xtbl_close(parsed);
  // The tweak is in seconds and the timer in milliseconds, so 10 shows up as 10000 below.
  g_weapon_tweaks.ai_reuse_turret_after_nearby_explosive = 10;
  const struct {
    float distance;
    bool avoided;
  } cases[] = {{2.9f, true}, {3.1f, false}};
  // Each case builds a new turret at the same place, but the charge of the first case stays stuck
  // 2.9 m away. The second turret still reads 0, so the timer is set at the moment a charge sticks
  // and not by charges that are already there.
  for (const auto& c : cases) {
    prop_block block;
    ASSERT_TRUE(turret_create_props_init(&block, turret_info_find("post"), {40, 2, 40}, matrix33(), -1));
    turret* t = turret_from_object(object_create(w_, class_id("turret"), &block, zone_, OBJECT_HANDLE_NONE));
    ASSERT_NE(t, nullptr) << message();
    ASSERT_NE(stuck("charge", {40.0f + c.distance, 2, 40}), nullptr) << message();
    // A new turret's timer has just run out; a nearby charge sets it 10 s ahead.
    EXPECT_EQ(timestamp_time_left(t->npc_avoid_timer), c.avoided ? 10000 : 0) << c.distance << " m";
    object_destroy(t, w_, false);
  }
  turret_table_reset();
}

TEST_F(charges_test, a_blade_that_fell_off_a_human_does_not_stick_to_another) {
  object* human = create("npc", {10, 0, 12}, zone_);
  ASSERT_NE(human, nullptr) << message();
  projectile* p = launch("charge", {10, 1, 10});
  ASSERT_NE(p, nullptr) << message();
  // The same pair is accepted first, so each refusal below comes from the one flag that was
  // changed.
  EXPECT_TRUE(projectile_can_stick_to_human(p, human));
  p->pflags |= PROJECTILE_F_OFF_HUMAN;
  EXPECT_FALSE(projectile_can_stick_to_human(p, human));
  row("charge")->projectile_flags |= WEAPON_PROJECTILE_DONT_ATTACH_TO_HUMANS;
  // The projectile's own flag is cleared again, so that the last check tests the row's flag alone.
  p->pflags = static_cast<uint16_t>(p->pflags & ~PROJECTILE_F_OFF_HUMAN);
  EXPECT_FALSE(projectile_can_stick_to_human(p, human));
}

// ---- charges and mines ----

TEST_F(charges_test, stuck_charges_go_off_250_ms_apart_and_a_repeat_restarts_nothing) {
  object* owner = create("npc", {0, 0, 0}, zone_);
  ASSERT_NE(owner, nullptr) << message();
  projectile* charges[3];
  for (int i = 0; i < 3; ++i) {
    charges[i] = stuck("charge", {10.0f + static_cast<float>(i) * 2.0f, 2, 10}, owner->handle);
    ASSERT_NE(charges[i], nullptr) << message();
  }
  int stuck_count = 0;
  // The return value counts all of the owner's charges, and the pointer receives how many of them
  // are stuck.
  EXPECT_EQ(remote_charges_count_owned(owner->handle, &stuck_count), 3);
  EXPECT_EQ(stuck_count, 3);
  EXPECT_TRUE(player_detonate_remote_charges(owner->handle));
  advance_ms(100);
  // The charges are due 0, 250 and 500 ms after the first command. Had this repeat at 100 ms
  // restarted the series, they would be due at 100, 350 and 600 ms, and the checks at 250 and 500
  // ms would fail.
  EXPECT_TRUE(player_detonate_remote_charges(owner->handle));
  const struct {
    int64_t at_ms;  // since the first command
    int gone;
  } steps[] = {{100, 1}, {249, 1}, {250, 2}, {499, 2}, {500, 3}};
  // Starts at 100 because that much time has already passed since the first command.
  int64_t now = 100;
  for (const auto& s : steps) {
    advance_ms(s.at_ms - now);
    now = s.at_ms;
    for (projectile* p : charges)
      if (!p->is_being_destroyed()) projectile_process(p, 0);
    // Counted after the processing pass, because a charge goes off only when it is processed: the
    // first was due at 0 ms but is still there until the step at 100 ms.
    int gone = 0;
    for (projectile* p : charges) gone += p->is_being_destroyed() ? 1 : 0;
    EXPECT_EQ(gone, s.gone) << s.at_ms << " ms";
  }
  // No owner means no charges, and the call reports that it did nothing.
  EXPECT_FALSE(player_detonate_remote_charges(OBJECT_HANDLE_NONE)) << "nobody's charges";
}

TEST_F(charges_test, a_mine_of_radius_3_fires_at_3_m_and_not_at_3_01_m) {
  g_weapon_tweaks.proxy_mine_radius = 3.0f;
  g_weapon_tweaks.proxy_mine_detonation_delay_ms = 400;
  object* owner = create("npc", {0, 0, 0}, zone_);
  ASSERT_NE(owner, nullptr) << message();
  // The owner is at the origin, about 28 m away, so only the second character can set the mine
  // off.
  projectile* mine = stuck("mine", {20, 0, 20}, owner->handle);
  ASSERT_NE(mine, nullptr) << message();
  object* walker = create("npc", {20, 0, 23.01f}, zone_);
  ASSERT_NE(walker, nullptr) << message();
  // The mine is updated by hand before and after the move. Outside the radius the timer must stay
  // unset, so an earlier update cannot shorten the delay checked below.
  proximity_mine_update(mine);
  EXPECT_FALSE(timestamp_valid(mine->detonate_timer)) << "3.01 m";
  // One centimetre closer puts the character exactly on the radius, which counts as inside.
  walker->set_transform({20, 0, 23.0f}, walker->orientation, false);
  proximity_mine_update(mine);
  ASSERT_TRUE(timestamp_valid(mine->detonate_timer)) << "3.0 m";
  EXPECT_EQ(timestamp_time_left(mine->detonate_timer), 400);
  // The blast is credited to the mine's owner and not to the character who walked into it.
  EXPECT_EQ(mine->detonator, owner->handle);
}

TEST_F(charges_test, the_pull_mass_factor_needs_a_falloff_range_and_spares_heavy_objects) {
  // Between the two limits the factor falls linearly: a mass of 550 gives (1000 - 550) / (1000 -
  // 100) = 0.5. When the limits are equal there is no range to divide by, and the factor has to be
  // 0.
  const struct {
    float mass, full, initial, factor;
  } cases[] = {
      {100.0f, 0.0f, 0.0f, 0.0f},      // the tweak values missing: no pull, no division by zero
      {100.0f, 500.0f, 500.0f, 0.0f},  // no range either
      {50.0f, 1000.0f, 100.0f, 1.0f},  // lighter than the initial falloff: the whole pull
      {550.0f, 1000.0f, 100.0f, 0.5f}, {1001.0f, 1000.0f, 100.0f, 0.0f},  // heavier than the full falloff: not moved
  };
  for (const auto& c : cases) {
    const float f = singularity_mass_factor(c.mass, c.full, c.initial);
    EXPECT_FALSE(std::isnan(f));
    EXPECT_FLOAT_EQ(f, c.factor) << c.mass << " kg, " << c.initial << ".." << c.full;
  }
}

TEST_F(charges_test, the_charge_limit_takes_the_backpack_factor_and_the_grace_after_a_detonation) {
  charge_services_get().player_max_charges = four_charges;
  multiplayer_services_get().backpack_charge_factor = backpack_and_a_half;
  equipment_services_get().weapon_row_of = row_of_weapon;
  object* player = create("player", {0, 0, 0}, zone_);
  ASSERT_NE(player, nullptr) << message();
  g_local = player->handle;
  // Five charges are placed against the limit of six, so one more throw is still allowed.
  for (int i = 0; i < 5; ++i)
    ASSERT_NE(stuck("charge", {10.0f + static_cast<float>(i) * 2.0f, 2, 10}, player->handle), nullptr) << message();
  ASSERT_NE(hand_charge(player), nullptr) << message();
  EXPECT_TRUE(human_may_throw_charge(player->handle, false)) << "5 of 6";
  ASSERT_NE(stuck("charge", {30, 2, 10}, player->handle), nullptr) << message();
  // Asking for the grace is not enough: without a detonation before it there is none to give.
  EXPECT_FALSE(human_may_throw_charge(player->handle, true)) << "6 of 6, no detonation yet";
  // The detonation runs with nothing in the hand; the grace then allows one more for 250 ms.
  human_of(player)->equipped_entry = nullptr;
  ASSERT_TRUE(player_detonate_remote_charges(player->handle));
  human_of(player)->equipped_entry = &entry_;
  // No charge is processed in this loop, so all six still exist and only the grace can allow a
  // throw. It holds at 249 ms and has ended at 250 ms, and at 0 ms it does not apply to a caller
  // that does not ask for it.
  const struct {
    int64_t at_ms;
    bool grace, allowed;
  } cases[] = {{0, false, false}, {0, true, true}, {249, true, true}, {250, true, false}};
  int64_t now = 0;
  for (const auto& c : cases) {
    advance_ms(c.at_ms - now);
    now = c.at_ms;
    EXPECT_EQ(human_may_throw_charge(player->handle, c.grace), c.allowed) << c.at_ms << " ms, grace " << c.grace;
  }
}

// The permission masks ask the same limit every frame, but never let go of the charge in the hand
// as the throw's own test does at the limit.
TEST_F(charges_test, the_masks_charge_test_keeps_the_held_charge_where_the_throws_test_lets_it_go) {
  charge_services_get().player_max_charges = four_charges;
  multiplayer_services_get().backpack_charge_factor = backpack_and_a_half;
  equipment_services_get().weapon_row_of = row_of_weapon;
  object* player = create("player", {0, 0, 0}, zone_);
  ASSERT_NE(player, nullptr) << message();
  g_local = player->handle;
  weapon* in_hand = hand_charge(player);
  ASSERT_NE(in_hand, nullptr) << message();
  // One charge more is placed in each round, so both tests are asked below the limit and, in the
  // sixth round, at it.
  for (int placed = 1; placed <= 6; ++placed) {
    SCOPED_TRACE(testing::Message() << placed << " of 6 placed");
    ASSERT_NE(stuck("charge", {10.0f + static_cast<float>(placed) * 2.0f, 2, 10}, player->handle), nullptr)
        << message();
    // Set again in each round so that both tests start with the charge held.
    in_hand->set_held(player, true);
    // The masks' test has to be asked first: at six charges the throw's test lets go of the
    // weapon, and the check that it is still held would then say nothing about the masks' test.
    EXPECT_EQ(human_may_place_charge(player->handle), placed < 6);
    EXPECT_TRUE(in_hand->flags & ITEM_HELD) << "the masks' test lets go of nothing";
    EXPECT_EQ(human_may_throw_charge(player->handle, false), placed < 6);
    EXPECT_EQ((in_hand->flags & ITEM_HELD) != 0, placed < 6) << "the throw's test lets go at the limit";
  }
}

// A player's fire sets off its own projectiles of that weapon that are old enough instead of firing.
TEST_F(charges_test, a_players_fire_detonates_its_own_old_enough_projectiles_of_that_weapon_in_mid_air) {
  g_weapon_tweaks.thermo_mid_air_detonation_delay_ms = 300;
  object* player = create("player", {0, 0, 0}, zone_);
  object* other = create("player", {4, 0, 0}, zone_);
  ASSERT_NE(player, nullptr) << message();
  ASSERT_NE(other, nullptr) << message();
  // Each case after the first changes one thing: the age is 1 ms short, the projectile belongs to
  // somebody else, or another weapon is fired.
  const struct {
    object* owner;
    const char* row;  // the weapon fired
    int64_t age_ms;
    bool detonated;
  } cases[] = {{player, "thermo", 300, true},
               {player, "thermo", 299, false},
               {other, "thermo", 300, false},
               {player, "charge", 300, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << " aged " << c.age_ms << (c.owner == player ? " own" : " another's"));
    // Requests are dropped first, so the count below belongs to this case alone.
    explosion_discard_requests();
    projectile* p = launch("thermo", {10, 20, 10}, {0, 0, 5}, c.owner->handle);
    ASSERT_NE(p, nullptr) << message();
    advance_ms(c.age_ms);
    EXPECT_EQ(player_detonate_mid_air(player->handle, weapon_info_find(c.row)), c.detonated);
    EXPECT_EQ(p->is_being_destroyed(), c.detonated);
    EXPECT_EQ(explosion_requests_waiting(), c.detonated ? 1 : 0);
    // A projectile that did not go off is removed; otherwise the one aged 299 ms would be old
    // enough by the next case.
    if (!p->is_being_destroyed()) object_destroy(p, w_, false);
  }
}

TEST_F(charges_test, a_mine_waits_the_vehicle_delay_for_a_fast_vehicle_and_the_standing_delay_for_a_still_one) {
  g_weapon_tweaks.proxy_mine_detonation_delay_ms = 500;
  g_weapon_tweaks.proxy_mine_vehicle_detonation_delay_ms = 100;
  g_weapon_tweaks.proxy_mine_vehicle_detonation_vel = 10.0f;
  object* vehicle = create("test_walker", {20, 1, 20}, zone_);
  ASSERT_NE(vehicle, nullptr) << message();
  // The delay shrinks with speed from 500 ms at rest to 100 ms at 10 m/s: 5 m/s gives 500 - 0.5 *
  // 400 = 300. Above that speed it stays at 100, and driving backwards counts by its magnitude, as
  // -14 shows.
  const struct {
    float speed;
    float delay;
  } cases[] = {{0.0f, 500.0f}, {5.0f, 300.0f}, {10.0f, 100.0f}, {-14.0f, 100.0f}};
  give_body(vehicle, {});
  for (const auto& c : cases) {
    physkit_body_set_linear_velocity(vehicle->body, vehicle->orientation.forward * c.speed);
    EXPECT_NEAR(proximity_mine_delay(vehicle), c.delay, 1e-3f) << c.speed << " m/s";
  }
  // Without a vehicle the standing delay applies.
  EXPECT_EQ(proximity_mine_delay(nullptr), 500.0f) << "on foot";
}

TEST_F(charges_test, the_pull_walks_a_character_beyond_5_m_and_knocks_down_a_nearer_one) {
  projectile* bomb = launch("bomb", {20, 1, 20});
  ASSERT_NE(bomb, nullptr) << message();
  bomb->start_position = {20, 1, 20};
  // The pull point lies 1 m above the bomb's start, at the height of both characters, so they are
  // exactly 6 m and 3 m away from it along x.
  const vector3 q = bomb->start_position + vector3{0, 1, 0};
  object* far_one = create("npc", {26, 2, 20}, zone_);
  object* near_one = create("npc", {23, 2, 20}, zone_);
  ASSERT_TRUE(far_one && near_one) << message();
  // The falloff limits are both 0, which gives an object a mass factor of 0. The character is
  // moved all the same, so these limits do not hold back characters.
  singularity_bomb_pull_one(bomb, far_one, q, 1.0f, 0.0f, 0.0f);
  singularity_bomb_pull_one(bomb, near_one, q, 1.0f, 0.0f, 0.0f);
  const human* walked = human_of(far_one);
  EXPECT_TRUE(walked->code_set_velocity);
  EXPECT_EQ(walked->velocity.y, 0.0f);
  // The speed falls with distance: (8.5 - 6) / 8.5 * 2 is about 0.59. It is negative because the
  // character stands on the +x side of the bomb.
  EXPECT_NEAR(walked->velocity.x, -(8.5f - 6.0f) / 8.5f * 2.0f, 1e-4f) << "about 0.59 m/s towards the pull point";
  EXPECT_FALSE(human_of(near_one)->code_set_velocity) << "knocked down, not walked";
}

TEST_F(charges_test, an_object_heavier_than_the_full_falloff_is_not_moved_and_missing_values_move_nothing) {
  projectile* bomb = launch("bomb", {20, 1, 20});
  ASSERT_NE(bomb, nullptr) << message();
  bomb->start_position = {20, 1, 20};
  object* crate = create("test_probe", {24, 1, 20}, zone_);
  ASSERT_NE(crate, nullptr) << message();
  give_body(crate, {});
  // The crate weighs 1000 kg. A full falloff of 500 is below that and gives no pull; 2000 with an
  // initial 100 gives (2000 - 1000) / 1900, about 0.53 of the pull.
  const struct {
    float full, initial;
    bool moved;
  } cases[] = {{500.0f, 100.0f, false}, {2000.0f, 100.0f, true}, {0.0f, 0.0f, false}};
  for (const auto& c : cases) {
    // The velocity is set anew in each case, so a pull from the case before is not counted.
    physkit_body_set_linear_velocity(crate->body, {0, 1e-3f, 0});
    singularity_bomb_pull_one(bomb, crate, bomb->start_position, 1.0f, c.full, c.initial);
    const vector3 v = physkit_body_get_linear_velocity(crate->body);
    EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
    // The crate is 4 m from the bomb on the +x side, so a pull shows as a negative x velocity.
    EXPECT_EQ(v.x < -1e-3f, c.moved) << c.initial << ".." << c.full << " kg against 1000 kg";
  }
}

TEST_F(charges_test, a_vehicle_that_explosions_do_not_push_is_not_pulled) {
  projectile* bomb = launch("bomb", {20, 1, 20});
  ASSERT_NE(bomb, nullptr) << message();
  bomb->start_position = {20, 1, 20};
  object* car = create("test_probe", {24, 1, 20}, zone_);
  ASSERT_NE(car, nullptr) << message();
  give_body(car, {});
  const uint8_t kept = car->type;
  // Only the type is changed, so that the pull asks the vehicle hook; the object is still a probe,
  // and its own type is put back at the end.
  car->type = OBJECT_TYPE_VEHICLE;
  for (const bool no_push : {false, true}) {
    character_vehicle_services_get().vehicle_no_push =
        no_push ? [](object*) { return true; } : [](object*) { return false; };
    physkit_body_set_linear_velocity(car->body, {0, 1e-3f, 0});
    // With these limits a body of 1000 kg is pulled, as the test above shows, so only the no-push
    // flag can make the difference.
    singularity_bomb_pull_one(bomb, car, bomb->start_position, 1.0f, 2000.0f, 100.0f);
    EXPECT_EQ(physkit_body_get_linear_velocity(car->body).x < -1e-3f, !no_push) << "no-push flag " << no_push;
  }
  character_vehicle_services_reset();
  car->type = kept;
}

// ---- exotic rounds ----

TEST_F(charges_test, a_harpoon_square_on_a_wall_sticks_above_15_m_s_and_is_discarded_below) {
  row("harpoon")->near_damage.threshold = 25.0f;
  const struct {
    float speed;
    bool sticks;
  } cases[] = {{14.0f, false}, {16.0f, true}};
  // The cases differ in speed alone and lie on both sides of 15 m/s. The harpoon ends either stuck
  // or destroyed, so the two checks are opposites.
  for (const auto& c : cases) {
    projectile* p = launch("harpoon", {10, 2, 10}, {0, 0, c.speed});
    ASSERT_NE(p, nullptr) << message();
    // The speed is set on the body as well as in the contact, since no physics step carries the
    // launch velocity over.
    physkit_body_set_linear_velocity(p->body, {0, 0, c.speed});
    object* wall = create("test_probe", {10, 2, 11}, zone_);
    const contact_record contact = touch(p, wall, {10, 2, 10.5f}, {0, 0, -1}, c.speed);
    projectile_handle_impact(p, &contact, wall);
    EXPECT_EQ(projectile_is_stuck(p), c.sticks) << c.speed;
    EXPECT_EQ(p->is_being_destroyed(), !c.sticks) << c.speed;
  }
}

TEST_F(charges_test, a_grinder_blade_on_a_floor_lies_loose) {
  row("blade")->near_damage.threshold = 25.0f;
  projectile* p = launch("blade", {10, 2, 10}, {0, -40, 0});
  ASSERT_NE(p, nullptr) << message();
  physkit_body_set_linear_velocity(p->body, {0, -40, 0});
  object* floor = create("test_probe", {10, 1, 10}, zone_);
  const contact_record contact = touch(p, floor, {10, 1.9f, 10}, {0, 1, 0}, 40.0f);
  projectile_handle_impact(p, &contact, floor);
  // A blade on level ground takes neither of the harpoon's two ends: it is not stuck and it is not
  // destroyed.
  EXPECT_FALSE(projectile_is_stuck(p)) << "c_up 1.0";
  EXPECT_FALSE(p->is_being_destroyed());
}

TEST_F(charges_test, a_harpoon_in_the_head_takes_the_headshot_multiplier_and_in_the_leg_does_not) {
  weapon_info* harpoon = row("harpoon");
  harpoon->near_damage.threshold = 25.0f;
  harpoon->far_damage.threshold = 2500.0f;
  // Near and far damage are equal, so the distance to the target cannot change the expected
  // numbers.
  harpoon->near_damage.npc = harpoon->far_damage.npc = 10.0f;
  harpoon->headshot_multiplier = 4.0f;
  // Bone 5 takes the headshot multiplier, 10 * 4 = 40, while bone 6 takes the plain 10.
  const struct {
    int bone;
    float damage;
  } cases[] = {{5, 40.0f}, {6, 10.0f}};
  for (const auto& c : cases) {
    object* o = create("npc", {10, 0, 12}, zone_);
    ASSERT_NE(o, nullptr) << message();
    human* h = human_of(o);
    h->hit_points = 1000.0f;
    projectile* p = launch("harpoon", {10, 1, 10}, {0, 0, 20});
    ASSERT_NE(p, nullptr) << message();
    physkit_body_set_linear_velocity(p->body, {0, 0, 20});
    const contact_record contact = touch(p, o, {10, 1, 11.8f}, {0, 0, -1}, 20.0f);
    // Called directly and not through the general impact handler, so that the test can choose the
    // bone.
    blade_impact(p, &contact, o, contact.points[0].position, c.bone);
    EXPECT_NEAR(1000.0f - h->hit_points, c.damage, 1e-3f) << "bone " << c.bone;
  }
}

TEST_F(charges_test, a_blade_head_on_into_a_shield_leaves_with_four_tenths_of_its_speed) {
  object* shield = create("item", {10, 2, 12}, zone_);
  ASSERT_NE(shield, nullptr) << message();
  projectile* p = launch("harpoon", {10, 2, 11.5f}, {0, 0, 10});
  ASSERT_NE(p, nullptr) << message();
  // The shield faces the blade: its forward row is -z, so v . a = -10.
  matrix33 facing_back;
  matrix33_from_direction(facing_back, {0, 0, -1});
  shield->orientation = facing_back;
  physkit_body_set_linear_velocity(p->body, {0, 0, 10});
  blade_deflect(shield, touch(p, shield, {10, 2, 12}, {0, 0, 1}), p);
  // The blade comes in at 10 m/s against the shield's forward row and leaves along it at 10 * 0.4
  // = 4, so its direction is reversed as well.
  EXPECT_NEAR(vector3_dot(physkit_body_get_linear_velocity(p->body), facing_back.forward), 4.0f, 1e-4f);
  // The blade lay behind the shield's plane: it is mirrored in front.
  EXPECT_NEAR(p->position.z, 11.5f, 1e-4f);
}

TEST_F(charges_test, a_slug_through_a_character_keeps_its_launch_velocity) {
  row("slug")->near_damage.threshold = 1.0f;
  object* human = create("npc", {10, 0, 14}, zone_);
  ASSERT_NE(human, nullptr) << message();
  projectile* p = launch("slug", {10, 1, 10}, {0, 0, 60});
  ASSERT_NE(p, nullptr) << message();
  // The body is slowed to 20 on purpose, so the 60 checked below can only come from the launch
  // velocity.
  physkit_body_set_linear_velocity(p->body, {0, 0, 20});
  mass_driver_impact(p, human, nullptr);
  EXPECT_NEAR(vector3_distance(physkit_body_get_linear_velocity(p->body), {0, 0, 60}), 0.0f, 1e-4f);
}

// A shield that faces the round turns it away: a charge does not stick, a harpoon neither hurts
// nor stays, and a carried weapon's blow lets a quarter through. A shield turned away covers nothing.
TEST_F(charges_test, a_shield_facing_the_round_refuses_sticking_rounds_and_blades_and_softens_carried_blows) {
  weapon_info* harpoon = row("harpoon");
  harpoon->near_damage.threshold = 25.0f;
  harpoon->far_damage.threshold = 2500.0f;
  harpoon->near_damage.npc = harpoon->far_damage.npc = 10.0f;
  enum shield_kind { NONE, FACING, TURNED_AWAY };
  enum round_kind { CHARGE, HARPOON, CARRIED };
  // For a charge, "stays" means stuck, and for a harpoon not destroyed; for a carried weapon it is
  // not checked. A facing shield turns the carried blow of 8 into 8 * 0.25 = 2, and one turned
  // away leaves each result as it is without a shield.
  const struct {
    round_kind round;
    shield_kind shield;
    bool stays;
    float damage;
  } cases[] = {{CHARGE, NONE, true, 0.0f},   {CHARGE, FACING, false, 0.0f},  {CHARGE, TURNED_AWAY, true, 0.0f},
               {HARPOON, NONE, true, 10.0f}, {HARPOON, FACING, false, 0.0f}, {HARPOON, TURNED_AWAY, true, 10.0f},
               {CARRIED, NONE, false, 8.0f}, {CARRIED, FACING, false, 2.0f}, {CARRIED, TURNED_AWAY, false, 8.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "round " << c.round << ", shield " << c.shield);
    object* o = create("npc", {10, 0, 12}, zone_);
    ASSERT_NE(o, nullptr) << message();
    human* h = human_of(o);
    h->hit_points = 1000.0f;
    if (c.shield != NONE) {
      // The round comes from -z: a shield whose forward row is -z faces it. Its facing alone counts,
      // so it stands aside, off the round's line of sight.
      object* shield = create("item", {13, 1, 12}, zone_);
      ASSERT_NE(shield, nullptr) << message();
      matrix33_from_direction(shield->orientation, {0, 0, c.shield == FACING ? -1.0f : 1.0f});
      h->shield_handle = shield->handle;
    }
    const vector3 at{10, 1, 10};
    if (c.round == CARRIED) {
      // The blow needs a weapon in somebody's hand, so a second character is created to carry it.
      weapon* w = hand_charge(create("npc", {10, 0, 5}, zone_));
      ASSERT_NE(w, nullptr) << message();
      weapon_carried_impact_damage(w, o, at, {0, 0, -1}, 8.0f);
    } else {
      projectile* p = launch(c.round == CHARGE ? "charge" : "harpoon", at, {0, 0, 20});
      ASSERT_NE(p, nullptr) << message();
      physkit_body_set_linear_velocity(p->body, {0, 0, 20});
      const contact_record contact = touch(p, o, {10, 1, 11.8f}, {0, 0, -1}, 20.0f);
      // The charge goes through the general handler, which decides whether it sticks. The harpoon
      // is sent straight to its own impact with bone 6, which takes no headshot multiplier, so the
      // expected damage is the plain 10.
      if (c.round == CHARGE)
        projectile_handle_impact(p, &contact, o);
      else
        blade_impact(p, &contact, o, contact.points[0].position, 6);
      EXPECT_EQ(c.round == CHARGE ? projectile_is_stuck(p) : !p->is_being_destroyed(), c.stays);
    }
    EXPECT_NEAR(1000.0f - h->hit_points, c.damage, 1e-3f);
    h->shield_handle = OBJECT_HANDLE_NONE;
  }
}

// What a blade, harpoon, slug or nano round leaves where it strikes: an impact effect at the point
// (a harpoon's 0.25 m off the wall), and in a struck character a bullet-hole decal too.
struct recorded_feedback {
  std::vector<vector3> effects;
  int decals = 0;
};
// The hooks are plain functions, so what they record has to be global; it is cleared before each
// case.
recorded_feedback g_feedback;
int32_t record_effect(object*, const shot_record& hit, float) {
  g_feedback.effects.push_back(hit.hit_point);
  return 1;
}
int32_t record_decal(const shot_record&, object*, object*, float) {
  ++g_feedback.decals;
  return 1;
}

TEST_F(charges_test, special_rounds_leave_an_impact_effect_where_they_strike_and_a_decal_in_a_character) {
  hit_processing_hooks& hooks = hit_processing_hooks_get();
  // The hooks are shared by all tests and TearDown does not restore them, so the test keeps a copy
  // and writes it back at its end.
  const hit_processing_hooks saved = hooks;
  hooks.impact_effect = record_effect;
  hooks.bullet_decal = record_decal;
  for (const char* name : {"harpoon", "blade", "slug"}) row(name)->near_damage.threshold = 25.0f;
  enum target_kind { WALL, CHARACTER };
  // The harpoon's effect on the wall is at 10.5 - 0.25 = 10.25. In a character the effect is
  // expected at the round's own position, {10, 1, 10}, and not at the struck point at z = 11.8.
  // The slug leaves an effect in a character but no decal.
  const struct {
    const char* row;
    target_kind target;
    vector3 effect_at;
    int decals;
  } cases[] = {{"harpoon", WALL, {10, 2, 10.25f}, 0},
               {"harpoon", CHARACTER, {10, 1, 10}, 1},
               {"blade", CHARACTER, {10, 1, 10}, 1},
               {"slug", WALL, {10, 2, 10.5f}, 0},
               {"slug", CHARACTER, {10, 1, 10}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << (c.target == WALL ? " on a wall" : " in a character"));
    g_feedback = recorded_feedback{};
    projectile* p = launch(c.row, c.target == WALL ? vector3{10, 2, 10} : vector3{10, 1, 10}, {0, 0, 20});
    ASSERT_NE(p, nullptr) << message();
    physkit_body_set_linear_velocity(p->body, {0, 0, 20});
    if (c.target == WALL) {
      object* wall = create("test_probe", {10, 2, 11}, zone_);
      const contact_record contact = touch(p, wall, {10, 2, 10.5f}, {0, 0, -1}, 20.0f);
      projectile_handle_impact(p, &contact, wall);
    } else {
      object* o = create("npc", {10, 0, 12}, zone_);
      ASSERT_NE(o, nullptr) << message();
      human_of(o)->hit_points = 1000.0f;
      // Slugs and blades have separate impact functions. Both are called here without a contact
      // record, so neither may depend on one.
      if (strcmp(c.row, "slug") == 0)
        mass_driver_impact(p, o, nullptr);
      else
        blade_impact(p, nullptr, o, {10, 1, 11.8f}, 6);
    }
    // Stops the test when the count is wrong, since the next line reads the first element.
    ASSERT_EQ(g_feedback.effects.size(), 1u);
    EXPECT_NEAR(vector3_distance(g_feedback.effects[0], c.effect_at), 0.0f, 1e-4f);
    EXPECT_EQ(g_feedback.decals, c.decals);
  }
  // A nano round's contact plays the effect at the contact point; a blade glancing off a shield too.
  g_feedback = recorded_feedback{};
  projectile* nano = launch("harpoon", {10, 2, 10}, {0, 0, 20});
  ASSERT_NE(nano, nullptr) << message();
  object* wall = create("test_probe", {10, 2, 11}, zone_);
  const contact_record nano_contact = touch(nano, wall, {10, 2, 10.5f}, {0, 0, -1});
  // The round was launched from the harpoon row; calling this function directly is what gives it
  // the nano round's impact.
  nano_rifle_impact(nano, &nano_contact, wall);
  object* shield = create("item", {10, 2, 14}, zone_);
  projectile* blade = launch("blade", {10, 2, 13}, {0, 0, 10});
  ASSERT_NE(blade, nullptr) << message();
  blade_deflect(shield, touch(blade, shield, {10, 2, 13.8f}, {0, 0, -1}), blade);
  // The effects are recorded in the order of the calls: the nano round's first, the deflected
  // blade's second.
  ASSERT_EQ(g_feedback.effects.size(), 2u);
  EXPECT_NEAR(vector3_distance(g_feedback.effects[0], {10, 2, 10.5f}), 0.0f, 1e-4f);
  EXPECT_NEAR(vector3_distance(g_feedback.effects[1], {10, 2, 13.8f}), 0.0f, 1e-4f);
  hooks = saved;
}

TEST_F(charges_test, the_thrower_keeps_its_last_thrown_or_launched_projectile_and_a_failed_one_changes_nothing) {
  const struct {
    const char* row;
    bool thrown;
    bool fails;  // a throw without a round, a launch without a projectile model
  } cases[] = {{"charge", true, false}, {"harpoon", false, false}, {"charge", true, true}, {"harpoon", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << (c.thrown ? " thrown" : " launched") << (c.fails ? ", failing" : ""));
    object* o = create("npc", {10, 0, 10}, zone_);
    ASSERT_NE(o, nullptr) << message();
    human* h = human_of(o);
    const object_handle before = o->handle;  // any handle that is not a projectile
    // Preset to a handle that no throw can produce, so that "unchanged" can be told apart from
    // "cleared".
    h->last_projectile = before;
    prop_block block;
    ASSERT_TRUE(weapon_create_props_init(&block, o->position, matrix33(), weapon_info_find(c.row))) << message();
    weapon* w = weapon_from_object(object_create(w_, class_id("weapon"), &block, zone_, OBJECT_HANDLE_NONE));
    ASSERT_NE(w, nullptr) << message();
    w->owner = o->handle;
    // With no round in the magazine and none in reserve, the throw has nothing to throw.
    w->magazine_rounds = c.fails ? 0 : 1;
    w->reserve_rounds = 0;
    weapon_info* r = row(c.row);
    const item_info* model = r->projectile_model;
    if (!c.thrown && c.fails) r->projectile_model = nullptr;
    object_handle made = OBJECT_HANDLE_NONE;
    if (c.thrown) {
      made = weapon_throw(w, {10, 2, 10}, matrix33(), {0, 2, 5});
    } else if (weapon_launch_projectile(w, {10, 2, 11}, {10, 2, 61})) {
      // The launch reports only success, so its projectile is searched for among the live ones by
      // its row. Projectiles of earlier cases are destroyed at the end of their case and cannot
      // match.
      for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i)
        if (projectiles_live()[i] && projectiles_live()[i]->winfo == r) made = projectiles_live()[i]->handle;
    }
    // Put back before the checks, since a failing ASSERT leaves the function at once.
    r->projectile_model = model;
    if (c.fails) {
      EXPECT_EQ(made, OBJECT_HANDLE_NONE);
      // A failed attempt must not clear the handle or replace it.
      EXPECT_EQ(h->last_projectile, before);
    } else {
      ASSERT_NE(made, OBJECT_HANDLE_NONE) << message();
      EXPECT_EQ(h->last_projectile, made);
      object_destroy(object_from_handle(made), w_, false);
    }
  }
}

// The local player's camera pushes recorded by the utility weapons' hook.
struct recorded_push {
  vector3 from;
  float damage;
};
std::vector<recorded_push> g_pushes;
void record_push(const vector3& from, float damage) { g_pushes.push_back({from, damage}); }

TEST_F(charges_test, blades_and_slugs_push_the_local_players_camera_from_their_owner_and_nobody_elses) {
  utility_weapon_services& services = utility_weapon_services_get();
  const utility_weapon_services saved = services;
  services.push_camera_by_damage = record_push;
  for (const char* name : {"harpoon", "blade", "slug"}) {
    weapon_info* r = row(name);
    r->near_damage.threshold = 25.0f;
    r->far_damage.threshold = 2500.0f;
    // The target is created as an npc even when it is made the local player, so both damage values
    // are set to the same number and the result does not depend on which one is used.
    r->near_damage.player = r->far_damage.player = r->near_damage.npc = r->far_damage.npc = 12.0f;
  }
  object* shooter = create("npc", {4, 0, 4}, zone_);
  ASSERT_NE(shooter, nullptr) << message();
  const struct {
    const char* row;
    bool local;
  } cases[] = {{"harpoon", true}, {"blade", true}, {"slug", true}, {"harpoon", false}, {"slug", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << (c.local ? " in the local player" : " in another character"));
    g_pushes.clear();
    object* o = create("npc", {10, 0, 12}, zone_);
    ASSERT_NE(o, nullptr) << message();
    human_of(o)->hit_points = 1000.0f;
    // The local player is recognised by its handle alone, so the same kind of object serves in
    // both groups of cases.
    g_local = c.local ? o->handle : OBJECT_HANDLE_NONE;
    projectile* p = launch(c.row, {10, 1, 10}, {0, 0, 20}, shooter->handle);
    ASSERT_NE(p, nullptr) << message();
    physkit_body_set_linear_velocity(p->body, {0, 0, 20});
    if (strcmp(c.row, "slug") == 0)
      mass_driver_impact(p, o, nullptr);
    else
      blade_impact(p, nullptr, o, {10, 1, 11.8f}, 6);
    // The push is compared with the hit points actually lost and not with the 12 of the table, so
    // it has to carry the damage after all factors.
    const float taken = 1000.0f - human_of(o)->hit_points;
    EXPECT_GT(taken, 0.0f);
    if (!c.local) {
      EXPECT_TRUE(g_pushes.empty());
      continue;
    }
    ASSERT_EQ(g_pushes.size(), 1u);
    // The push comes from where the shooter stands and not from the projectile at {10, 1, 10}.
    EXPECT_NEAR(vector3_distance(g_pushes[0].from, shooter->position), 0.0f, 1e-4f);
    EXPECT_NEAR(g_pushes[0].damage, taken, 1e-3f);
  }
  services = saved;
}

TEST_F(charges_test, a_landed_reconstructor_charge_goes_after_its_pulse) {
  projectile* p = launch("repair", {10, 2, 10});
  ASSERT_NE(p, nullptr) << message();
  object* ground = create("test_probe", {10, 1, 10}, zone_);
  // An update during flight must have no effect; the pulse belongs to a charge that has landed.
  repair_charge_update(p);
  EXPECT_FALSE(p->is_being_destroyed()) << "in flight";
  const contact_record contact = touch(p, ground, {10, 1.9f, 10}, {0, 1, 0});
  // The impact ends the flight and changes the collision filter, and the updates that follow treat
  // the charge as landed.
  projectile_handle_impact(p, &contact, ground);
  EXPECT_FALSE(p->pflags & PROJECTILE_F_IN_FLIGHT);
  EXPECT_EQ(p->collision_filter, 0x60016u);
  // A single-player charge does not stay for ever once it landed.
  repair_charge_update(p);
  // The clock does not move between these updates, so the charge's removal depends on being
  // updated and not on elapsed time.
  repair_charge_update(p);
  EXPECT_TRUE(p->is_being_destroyed());
}

}  // namespace
