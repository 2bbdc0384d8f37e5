// Firing: pellets and even spread, the auto-aim snap, fly-bys, the bullet-strike stimulus window,
// the rocket launch, and shots traced through a physics scene (hit order, terrain blockers,
// building pieces, the 50-hit list and shoot-through), the tracers' kinds and curves, and what a
// player's round tells the game.
#include "weapons/weapon_fire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/perception/npc_notices.h"
#include "base/random.h"
#include "destruction/destroyable_base.h"
#include "destruction/destroyable_shape.h"
#include "destruction/zvk_mover.h"
#include "physics/casts.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "tests/weapons/weapon_rows.h"
#include "tests/world/world_fixture.h"
#include "weapons/hit_processing.h"
#include "weapons/projectile.h"
#include "weapons/utility_weapons.h"
#include "weapons/weapon.h"
#include "weapons/weapon_tweaks.h"
#include "world/object_classes.h"

namespace {

// Finer than the factor in the turret table test; the angles here are compared with a tolerance,
// so it need not match the one the weapon table uses.
constexpr float DEG = 0.017453293f;

// Each row carries the one trait its test needs. A tracer frequency of 1 gives a tracer for each
// shot, and the tests read the direction of a shot from its tracer.
const std::string ROWS =
    weapon_record("rifle", 2, "<Visuals><Tracer_Frequency>1</Tracer_Frequency></Visuals>") +
    weapon_record("piercer", 3,
                  "<Flags><Flag>penetrating bullets</Flag></Flags><Visuals><Tracer_Frequency>1</Tracer_Frequency>"
                  "</Visuals>") +
    weapon_record("shotgun", 4,
                  "<Flags><Flag>use even spread</Flag></Flags><Shots_Per_Round>8</Shots_Per_Round>"
                  "<Fire_Cone_Angle>10</Fire_Cone_Angle><Even_Spread_Accuracy_Angle>0</Even_Spread_Accuracy_Angle>"
                  "<Visuals><Tracer_Frequency>1</Tracer_Frequency></Visuals>") +
    weapon_record(
        "launcher", 5,
        "<Ammo_Type>projectile</Ammo_Type><Weapon_Class>launcher</Weapon_Class><Projectile_Info><Model>"
        "test_item</Model><Start_Speed>10</Start_Speed><Max_Speed>40</Max_Speed><Mass>3</Mass></Projectile_Info>") +
    weapon_record("curver", 6,
                  "<Flags><Flag>auto-aim curved trail</Flag></Flags><Visuals><Tracer_Frequency>1</Tracer_Frequency>"
                  "</Visuals>") +
    weapon_record("sniper", 7,
                  "<Flags><Flag>can scope</Flag></Flags><Animation_Group>Sniper</Animation_Group>"
                  "<Visuals><Tracer_Frequency>1</Tracer_Frequency></Visuals>") +
    weapon_record("rail_driver", 8,
                  "<Flags><Flag>penetrating bullets</Flag></Flags><Visuals><Tracer_Frequency>1</Tracer_Frequency>"
                  "</Visuals>") +
    weapon_record("repair_tool", 9, "<Ammo_Type>repair</Ammo_Type><Weapon_Class>repair</Weapon_Class>") +
    weapon_record("widening", 10,
                  "<Spread_Min>2</Spread_Min><Spread_Max>10</Spread_Max><To_Spread_Max>4</To_Spread_Max>") +
    weapon_record_without_ammo_type("untyped", 11, "<Visuals><Tracer_Frequency>1</Tracer_Frequency></Visuals>");

// A world object with a box: the scene's characters, terrain, building pieces and crates.
class shot_target : public object {
 public:
  const char* get_class_name() override { return "test_shot_target"; }
  // Defined after the pool, which itself needs the complete class.
  void release() override;
  bool is_dead() override { return dead; }
  // The box ignores orientation, which suits targets that are created unrotated.
  void get_world_bbox(vector3* min, vector3* max) override {
    *min = position - half;
    *max = position + half;
  }
  vector3 half{0.3f, 0.9f, 0.3f};
  bool dead = false;
  bool window = false;  // a building piece that lets bullets through
};

// Shared by the four target classes. The fullest scene here takes 60 crates, so raise this before
// adding larger ones.
constexpr int TARGETS = 96;
// One pool serves the four classes; a target's type comes from its registration and not from its
// C++ class. The static inside the function is built on first use.
object_class_pool<shot_target, TARGETS>& target_pool() {
  static object_class_pool<shot_target, TARGETS> pool("shot targets");
  return pool;
}
void shot_target::release() { target_pool().give_back(this); }

// Describes a kind of target. Its constants are constexpr at namespace scope so that they can be
// template arguments.
struct target_class {
  const char* name;
  uint8_t type;
  uint8_t subtype;
};
constexpr target_class HUMAN{"test_soldier", OBJECT_TYPE_HUMAN, OBJECT_SUBTYPE_NPC};
// A shot knows terrain by the zone type, so this target is what ends a penetrating shot.
constexpr target_class TERRAIN{"test_shot_terrain", OBJECT_TYPE_ZONE, 0xff};
constexpr target_class BUILDING{"test_shot_building", OBJECT_TYPE_MOVER, 1};
constexpr target_class CRATE{"test_shot_crate", 5, 0xff};

// The description is a template argument so that the lambdas can use it without capturing anything
// and can still turn into plain function pointers.
template <const target_class& C>
bool register_target_class() {
  // The id is not kept: targets look their class up again by name.
  uint32_t id = 0;
  return object_type_registry_register(
      &id, C.name, [] { return static_cast<object*>(target_pool().take()); },
      [](uint8_t* type, uint8_t* subtype) {
        *type = C.type;
        *subtype = C.subtype;
      },
      [] { return 0; }, [] { return C.name; }, 0, TARGETS);
}

// After the world's own classes, whose registry slots come first.
bool target_classes_register() {
  if (!world_classes_register()) return false;
  // SetUp runs before each test, but the static makes the registration happen once in the process.
  // The chain stops at the first class that fails, and later calls return the same result.
  static const bool registered = register_target_class<HUMAN>() && register_target_class<TERRAIN>() &&
                                 register_target_class<BUILDING>() && register_target_class<CRATE>();
  return registered;
}

// What the shots hand on.
std::vector<tracer_kind> g_tracer_kinds;
// Filled together with the kinds, so the same index means the same tracer.
std::vector<vector3> g_tracer_ends;
std::vector<vector3> g_strikes;
void record_tracer(int, const vector3&, const vector3& end, object_handle, int kind) {
  g_tracer_ends.push_back(end);
  g_tracer_kinds.push_back(static_cast<tracer_kind>(kind));
}
void record_strike(object_handle, const weapon_info*, const vector3& point) { g_strikes.push_back(point); }
std::vector<vector3> g_tracer_starts;
// The two inner control points of each curved tracer.
std::vector<std::pair<vector3, vector3>> g_curves;
// Used where the start matters; it hands the rest to record_tracer so that the lists stay in step.
void record_tracer_from(int effect, const vector3& start, const vector3& end, object_handle owner, int kind) {
  g_tracer_starts.push_back(start);
  record_tracer(effect, start, end, owner, kind);
}
// Files a curve among the straight tracers as well, so one set of checks on kind and start covers
// both.
void record_curve(int, const vector3& start, const vector3& first, const vector3& second, const vector3& end,
                  object_handle, int kind) {
  g_curves.emplace_back(first, second);
  g_tracer_starts.push_back(start);
  record_tracer(-1, start, end, OBJECT_HANDLE_NONE, kind);
}

// The player side of a round: who counts as a player, the scope, and what the round told.
object_handle g_player = OBJECT_HANDLE_NONE;
bool g_scoped = false;
// Accepts null, which stands for a weapon with no owner object.
bool is_test_player(object* obj) { return obj && obj->handle == g_player; }
bool test_scoped(object*) { return g_scoped; }
// Script events are shifted by 100 to keep them apart from the weapon event kinds: 159 is script
// event 59.
std::vector<int> g_round_calls;  // weapon uses (-1), weapon events (their kind) and script events (100 + event)
void record_use(object*, weapon*) { g_round_calls.push_back(-1); }
void record_event(const weapon_info*, int kind, object*) { g_round_calls.push_back(kind); }
void record_script(int event, uint32_t, uint32_t) { g_round_calls.push_back(100 + event); }

// The game's test of a piece that lets bullets through, over the scene's targets.
bool window_piece(object* mover, int32_t, const vector3& from, const vector3& to, vector3* exit_point) {
  // The cast holds because every mover in these scenes is a shot_target.
  const shot_target* t = static_cast<const shot_target*>(mover);
  // The box is given in the piece's own frame, from -half to +half, and is placed by its position
  // and orientation.
  return t->window &&
         weapon_shot_box_exit(from, to, vector3{} - t->half, t->half, t->position, t->orientation, exit_point);
}

// SetUp registers the target classes, loads the rows and puts recorders into the service tables. A
// test then places targets with bodies, makes a weapon and fires it, and reads the outcome from
// the recorders and from the list of processed hits.
class weapon_fire_test : public world_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }

  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    // The target classes must be registered before a test asks for them by name.
    ASSERT_TRUE(target_classes_register()) << message();
    world_test::SetUp();
    ASSERT_TRUE(weapon_rows_load(ROWS)) << message();
    zone_ = zone("terr_07_07");
    // The service tables are global. They are reset before the recorders go in, since a reset
    // afterwards would drop them.
    weapon_services_table_reset();
    multiplayer_services_reset();
    weapon_fire_services_reset();
    weapon_fire_services_get().tracer_start = record_tracer;
    weapon_fire_services_get().strike_stimulus = record_strike;
    // The real notice function and no recorder: the fly-by test reads the counters of the notices
    // themselves.
    weapon_fire_services_get().flyby_notice = npc_notice_round_flyby;
    g_tracer_ends.clear();
    g_tracer_kinds.clear();
    g_strikes.clear();
    g_tracer_starts.clear();
    g_curves.clear();
    g_round_calls.clear();
    g_player = OBJECT_HANDLE_NONE;
    g_scoped = false;
    weapon_hits_clear();
    npc_notices_clear();
    // A fixed seed gives the same spread on each run.
    random_seed(1234);
    body_info_ = shot_layer();
  }
  void TearDown() override {
    // A body carries a pointer to its target, so the bodies leave the physics world before the
    // world's own teardown.
    for (kit_object_id id : bodies_) {
      kit_world_remove_body(physics_world_get(), id);
      // Gives up the reference held since kit_body_create; the world's part ended with the removal
      // above.
      kit_object_remove_reference(id);
    }
    bodies_.clear();
    weapon_services_table_reset();
    multiplayer_services_reset();
    weapon_fire_services_reset();
    world_test::TearDown();
    physics_entity_remove_flush();
    // Last, because weapons point at their rows until the world is gone.
    weapon_table_main_clear();
  }

  // A body layer that both shot layers meet.
  static collision_filter_info shot_layer() {
    // Plain and penetrating shots cast with different filters, so a layer counts only if both meet
    // it. The result is 0 when no layer does.
    for (uint32_t layer = 1; layer < 64; ++layer) {
      const collision_filter_info info = collision_filter_make(layer, 0);
      if (collision_pair_enabled(SHOT_RAY_INFO, info) && collision_pair_enabled(SHOT_RAY_PENETRATING_INFO, info))
        return info;
    }
    return 0;
  }

  // A weapon without a body, as one in a hand: its rounds start where it is.
  weapon* make(const char* row, vector3 at = {0.0f, 1.0f, 0.0f}) {
    // Gives null when the weapon cannot be created, so callers assert on it before use.
    prop_block block;
    EXPECT_TRUE(weapon_create_props_init(&block, at, matrix33(), weapon_info_find(row))) << message();
    weapon* w = weapon_from_object(object_create(w_, class_id("weapon"), &block, zone_, OBJECT_HANDLE_NONE));
    // Each item comes with a body of its own, which is dropped here, provided the weapon was made
    // at all.
    if (w) item_remove_physics_body(w);
    return w;
  }

  // A target of the class with a fixed box body of its size.
  shot_target* target(const target_class& c, vector3 at, vector3 half = {0.3f, 0.9f, 0.3f}) {
    prop_block block;
    EXPECT_TRUE(prop_block_make_transform(at, &block, matrix33(), nullptr));
    shot_target* t = static_cast<shot_target*>(object_create(w_, class_id(c.name), &block, zone_, OBJECT_HANDLE_NONE));
    EXPECT_NE(t, nullptr) << message();
    if (!t) return nullptr;
    // The box size is set on the object as well as on the body, so that bounding box tests and ray
    // casts see the same target.
    t->half = half;
    kit_body_info body;
    // The front face lies at z - half.z: a terrain slab at 11 with a half depth of 0.2 is struck
    // at 10.8. Several expected hit points below come from this.
    body.shape = kit_shape_create_box({half.x, half.y, half.z}, 0.0f);
    body.position = {at.x, at.y, at.z};
    body.motion_type = KIT_MOTION_FIXED;
    body.filter_info = body_info_;
    kit_object_id id = kit_body_create(body);
    // The body holds the shape from here on, so the creator's reference is given back.
    kit_shape_remove_reference(body.shape);
    EXPECT_NE(id, KIT_NO_OBJECT) << kit_last_error();
    // The pointer is turned into an object* before it becomes a number, because the owner is read
    // back as an object*.
    kit_object_set_property(id, PHYSICS_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(static_cast<object*>(t)));
    EXPECT_TRUE(kit_world_add_body(physics_world_get(), id, false)) << kit_last_error();
    // Remembered so that TearDown can take the body out again.
    bodies_.push_back(id);
    return t;
  }

  // Handles in the order the hits were processed, which the order tests compare directly.
  std::vector<object_handle> hit_objects() {
    std::vector<object_handle> out;
    for (int i = 0; i < weapon_hits_processed(); ++i) out.push_back(weapon_hit_processed(i)->hit_object);
    return out;
  }

  world_zone* zone_ = nullptr;
  collision_filter_info body_info_ = 0;
  std::vector<kit_object_id> bodies_;
};

// The cone angle of 10 is the full opening, so the ring lies 5 degrees off the axis, with its
// seven pellets 360 / 7 = 51.4 degrees apart.
TEST_F(weapon_fire_test, a_shotgun_with_even_spread_fires_a_centre_pellet_and_seven_on_a_ring) {
  weapon* w = make("shotgun");
  ASSERT_NE(w, nullptr) << message();
  ASSERT_GE(body_info_, 0u);
  weapon_fire_round(w, vector3{});
  ASSERT_EQ(g_tracer_ends.size(), 8u);
  const vector3 axis{0.0f, 0.0f, 1.0f};
  const vector3 start = w->position;
  std::vector<vector3> ring;
  for (const vector3& end : g_tracer_ends) {
    // The direction of a pellet is recovered from the end of its tracer.
    vector3 d = end - start;
    vector3_normalize(d);
    ring.push_back(d);
  }
  EXPECT_NEAR(vector3_dot(ring[0], axis), 1.0f, 1e-5f) << "the centre pellet";
  std::vector<float> angles;
  for (size_t i = 1; i < ring.size(); ++i) {
    // Rounding can push the dot product just above 1, where acos gives no number, hence the min.
    EXPECT_NEAR(std::acos(std::min(1.0f, vector3_dot(ring[i], axis))), 5.0f * DEG, 1e-3f) << i;
    angles.push_back(std::atan2(ring[i].y, ring[i].x));
  }
  for (size_t i = 1; i < angles.size(); ++i) {
    // atan2 jumps from 180 to -180 degrees, so a step across the jump comes out negative: 170 to
    // -138.6 is -308.6, and a full turn added gives 51.4. The pellets must follow each other round
    // the ring in rising angle for this to hold.
    float step = angles[i] - angles[i - 1];
    while (step < 0.0f) step += 6.2831853f;
    EXPECT_NEAR(step, 6.2831853f / 7.0f, 1e-3f) << i;
  }
}

TEST_F(weapon_fire_test, a_row_without_an_ammo_type_fires_bullets) {
  weapon* w = make("untyped");
  ASSERT_NE(w, nullptr) << message();
  // A missing ammo type must read as bullets; otherwise the round would take one of the other
  // firing ways and leave no tracer.
  ASSERT_EQ(w->winfo->ammo_type, AMMO_BULLET);
  const int rounds = w->magazine_rounds;
  weapon_fire_round(w, vector3{});
  EXPECT_EQ(g_tracer_ends.size(), 1u) << "one traced shot";
  EXPECT_EQ(w->magazine_rounds, rounds - 1);
}

TEST_F(weapon_fire_test, an_auto_aim_direction_within_five_degrees_replaces_the_spread_direction) {
  const struct {
    float off_degrees;
    bool snapped;
  } cases[] = {{4.0f, true}, {6.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.off_degrees);
    weapon* w = make("rifle");
    ASSERT_NE(w, nullptr) << message();
    // Narrower than either auto-aim angle, so the random spread alone can never land on the 4
    // degree direction.
    w->spread = 2.0f * DEG;
    // The weapon faces +z; this turns that direction sideways by the angle of the case.
    const vector3 autoaim{std::sin(c.off_degrees * DEG), 0.0f, std::cos(c.off_degrees * DEG)};
    g_tracer_ends.clear();
    weapon_fire_round(w, autoaim);
    ASSERT_EQ(g_tracer_ends.size(), 1u);
    vector3 d = g_tracer_ends[0] - w->position;
    vector3_normalize(d);
    if (c.snapped) {
      // Snapped means the exact auto-aim direction, with no spread left on top.
      EXPECT_NEAR(vector3_dot(d, autoaim), 1.0f, 1e-6f);
    } else {
      // Not snapped, the shot stays within 2 degrees of the weapon's forward, so the auto-aim at 6
      // degrees had no pull on it.
      EXPECT_LE(std::acos(std::min(1.0f, d.z)), 2.0f * DEG + 1e-4f) << "inside the spread cone";
    }
  }
}

// A round at an aim point: the direction from the muzzle (a weapon without one: its place) to the
// point is the round's aim, and a weapon that no rig poses turns to face it; a posed weapon keeps
// its pose; a zero point fires along the weapon.
TEST_F(weapon_fire_test, a_round_at_an_aim_point_aims_from_the_muzzle_and_turns_only_an_unposed_weapon) {
  const vector3 ahead{0.0f, 0.0f, 1.0f};
  // atan(0.05) is 2.9 degrees, inside the 5 degree snap, so even a weapon that does not turn can
  // send its round there.
  const vector3 slightly_aside = vector3_normalized_safe({0.05f, 0.0f, 1.0f});  // within the auto-aim snap
  const struct {
    const char* name;
    // (3, 0, 4) has length 5, which makes the direction (0.6, 0, 0.8).
    vector3 offset;  // the aim point from the weapon; zero: no aim point
    bool posed;
    vector3 facing;  // the weapon's forward after the round
    vector3 shot;    // the round's direction
  } cases[] = {
      {"aside, not posed", {3.0f, 0.0f, 4.0f}, false, {0.6f, 0.0f, 0.8f}, {0.6f, 0.0f, 0.8f}},
      {"slightly aside, posed by a rig", slightly_aside * 5.0f, true, ahead, slightly_aside},
      {"no aim point", {}, false, ahead, ahead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    weapon* w = make("rifle");
    ASSERT_NE(w, nullptr) << message();
    w->spread = 0.0f;
    // The flag makes the weapon count as posed by a rig without a rig being there.
    w->render_created = c.posed;
    g_tracer_ends.clear();
    // A zero vector means no aim point, so the zero offset is passed as zero and not as the
    // weapon's own position.
    weapon_fire_round_at(w, vector3_is_zero(c.offset) ? vector3{} : w->position + c.offset);
    ASSERT_EQ(g_tracer_ends.size(), 1u);
    // The facing and the shot are checked apart: the posed weapon keeps facing ahead while its
    // round goes aside.
    EXPECT_NEAR(vector3_dot(w->orientation.forward, c.facing), 1.0f, 1e-5f);
    vector3 d = g_tracer_ends[0] - w->position;
    vector3_normalize(d);
    EXPECT_NEAR(vector3_dot(d, c.shot), 1.0f, 1e-5f);
    w->render_created = false;  // it has no drawing to release
  }
}

TEST_F(weapon_fire_test, a_round_passing_a_character_is_noticed_but_never_on_a_shot_of_three_metres_or_less) {
  shot_target* soldier = target(HUMAN, {0.5f, -1.2f, 1.5f});
  ASSERT_NE(soldier, nullptr);
  // Exactly 3 m is still too short, although the soldier stands beside the path.
  weapon_flyby_check({0, 0, 0}, {0, 0, 3}, nullptr);
  EXPECT_EQ(npc_flyby_notices(), 0);
  // Moved further along, beside a shot that is now 10 m long.
  soldier->position = {0.5f, -1.2f, 3.5f};
  weapon_flyby_check({0, 0, 0}, {0, 0, 10}, nullptr);
  EXPECT_EQ(npc_flyby_notices(), 1);
  EXPECT_EQ(npc_flyby_last_notified(), soldier->handle);
  // The same shot, with the soldier passed as the shooter: the count must not move.
  weapon_flyby_check({0, 0, 0}, {0, 0, 10}, soldier);
  EXPECT_EQ(npc_flyby_notices(), 1) << "not the shooter";
}

TEST_F(weapon_fire_test, two_rounds_within_333_ms_raise_one_bullet_strike_stimulus) {
  weapon* w = make("rifle");
  ASSERT_NE(w, nullptr) << message();
  // The two rounds follow at once, well inside the window.
  weapon_fire_round(w, vector3{});
  weapon_fire_round(w, vector3{});
  EXPECT_EQ(g_strikes.size(), 1u);
  // Puts the timer in the past, so the test need not wait 333 ms. The window belongs to the
  // weapon.
  timestamp_set(w->strike_timer, -1);
  weapon_fire_round(w, vector3{});
  EXPECT_EQ(g_strikes.size(), 2u) << "once the window has passed";
}

TEST_F(weapon_fire_test, a_rocket_launcher_launches_from_the_muzzle_at_the_aim_point_instead_of_tracing) {
  // Placed off the origin, so a launch from the origin by mistake would show.
  weapon* w = make("launcher", {3.0f, 1.0f, 4.0f});
  ASSERT_NE(w, nullptr) << message();
  const int rounds = w->magazine_rounds;
  // Compared with the count from before, so projectiles already live do not matter.
  const int before = projectiles_used();
  weapon_fire_round(w, vector3{});
  ASSERT_EQ(projectiles_used(), before + 1) << message();
  const projectile* launched = nullptr;
  // Slots may be empty, and the launched projectile is told from others by its row.
  for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i)
    if (projectiles_live()[i] && projectiles_live()[i]->winfo == w->winfo) launched = projectiles_live()[i];
  ASSERT_NE(launched, nullptr);
  EXPECT_NEAR(vector3_distance(launched->start_position, {3.0f, 1.0f, 4.0f}), 0.0f, 1e-6f);
  // No aim point was given, so the target lies SHOT_LENGTH straight ahead of the weapon.
  EXPECT_NEAR(vector3_distance(launched->target_position, {3.0f, 1.0f, 4.0f + SHOT_LENGTH}), 0.0f, 1e-3f);
  // A launch must not trace as well: no hits and no tracer, yet one round is spent.
  EXPECT_EQ(weapon_hits_processed(), 0);
  EXPECT_TRUE(g_tracer_ends.empty());
  EXPECT_EQ(w->magazine_rounds, rounds - 1);
}

// The repair tool's beam ends "Repair_range" ahead and reaches the players within "Repair_radius"
// of its end, as the tweak table sets them.
std::vector<std::pair<vector3, float>> g_spheres;
// Reports no players, so nobody is repaired; what counts is the sphere that was asked for.
int record_sphere(const vector3& centre, float radius, object**, int) {
  g_spheres.emplace_back(centre, radius);
  return 0;
}

TEST_F(weapon_fire_test, a_repair_round_reaches_the_tweak_tables_range_and_radius) {
  // The tweak table is global, so its values are put back at the end for the tests that follow.
  const weapon_tweak_values saved = g_weapon_tweaks;
  multiplayer_services_get().players_in_sphere = record_sphere;
  weapon* w = make("repair_tool", {3.0f, 1.0f, 4.0f});
  ASSERT_NE(w, nullptr) << message();
  // One weapon fires with three settings in turn, which shows that the values are read at each
  // round and not kept from the first.
  const struct {
    float range;
    float radius;
  } cases[] = {{3.0f, 1.0f}, {3.5f, 1.25f}, {6.0f, 2.5f}};
  for (const auto& c : cases) {
    g_weapon_tweaks.repair_range = c.range;
    g_weapon_tweaks.repair_radius = c.radius;
    g_spheres.clear();
    weapon_fire_round(w, vector3{});
    ASSERT_EQ(g_spheres.size(), 1u) << c.range;
    // The weapon stands at z = 4, so a range of 3.5 puts the centre at 7.5.
    EXPECT_NEAR(vector3_distance(g_spheres[0].first, {3.0f, 1.0f, 4.0f + c.range}), 0.0f, 1e-4f) << c.range;
    EXPECT_FLOAT_EQ(g_spheres[0].second, c.radius);
  }
  EXPECT_EQ(weapon_hits_processed(), 0) << "a repair round is not traced";
  // TearDown does not reset this table, so the test does it itself.
  utility_weapon_services_reset();
  g_weapon_tweaks = saved;
}

TEST_F(weapon_fire_test, a_penetrating_shot_hits_in_ascending_distance_and_stops_only_at_terrain) {
  weapon* w = make("piercer");
  ASSERT_NE(w, nullptr) << message();
  // The targets are created out of order on purpose: the expected order can then come from
  // distance alone.
  shot_target* far_soldier = target(HUMAN, {0, 1, 15});
  shot_target* near_soldier = target(HUMAN, {0, 1, 5});
  shot_target* piece = target(BUILDING, {0, 1, 12}, {2, 2, 0.2f});
  shot_target* crate = target(CRATE, {0, 1, 8}, {0.5f, 0.5f, 0.5f});
  shot_target* middle_soldier = target(HUMAN, {0, 1, 10});
  weapon_fire_traced(w, 0, nullptr, {0, 1, 0}, {0, 1, 100});
  const std::vector<object_handle> through = {near_soldier->handle, crate->handle, middle_soldier->handle,
                                              piece->handle, far_soldier->handle};
  EXPECT_EQ(hit_objects(), through) << "the building piece does not stop the shot";
  float last = 0.0f;
  for (int i = 0; i < weapon_hits_processed(); ++i) {
    EXPECT_GE(weapon_hit_processed(i)->hit_point.z, last);
    last = weapon_hit_processed(i)->hit_point.z;
  }
  // Hits add up from shot to shot, so the list is emptied before the second one.
  weapon_hits_clear();
  // Placed between the middle soldier at 10 and the building piece at 12, so the piece and the far
  // soldier drop out.
  target(TERRAIN, {0, 1, 11}, {3, 3, 0.2f});
  weapon_fire_traced(w, 0, nullptr, {0, 1, 0}, {0, 1, 100});
  const std::vector<object_handle> blocked = {near_soldier->handle, crate->handle, middle_soldier->handle};
  std::vector<object_handle> got = hit_objects();
  ASSERT_EQ(got.size(), 4u) << "the terrain hit itself is the last";
  // The terrain's handle was not kept, so its entry is taken off before the rest is compared.
  got.pop_back();
  EXPECT_EQ(got, blocked);
  EXPECT_NEAR(w->shot.hit_point.z, 10.8f, 0.01f) << "the shot ends at the terrain";
}

// A shot traced again from where it struck a soldier passes through only when it meets something
// that is not a human on its way on: more soldiers (or nothing) mean it stopped in them.
TEST_F(weapon_fire_test, a_shot_passes_through_a_soldier_only_when_it_meets_something_other_than_humans_behind) {
  // The two cases that do not pass differ in kind: nothing at all on the way on, and something
  // that is human.
  const struct {
    const char* name;
    const target_class* behind;  // null: nothing behind the soldier
    bool passes;
  } cases[] = {
      {"nothing behind", nullptr, false},
      {"a second soldier", &HUMAN, false},
      {"a crate", &CRATE, true},
      {"the terrain", &TERRAIN, true},
  };
  float lane = 0.0f;  // each case on a line of its own, 5 m apart
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(target(HUMAN, {lane, 1, 5}), nullptr);
    if (c.behind) {
      ASSERT_NE(target(*c.behind, {lane, 1, 10}, {1, 1, 0.3f}), nullptr);
    }
    // The start at z = 4.7 is the soldier's front face, 5 - 0.3, where a first trace would have
    // struck.
    EXPECT_EQ(weapon_shot_passes_through({lane, 1, 4.7f}, {lane, 1, 30}, nullptr), c.passes);
    lane += 5.0f;
  }
}

TEST_F(weapon_fire_test, a_shot_through_more_than_fifty_objects_keeps_the_nearest_fifty) {
  weapon* w = make("piercer");
  ASSERT_NE(w, nullptr) << message();
  std::vector<object_handle> crates;
  // Created from near to far at z = 2, 3 and so on up to 61, so the first entries are also the
  // nearest.
  for (int i = 0; i < 60; ++i) crates.push_back(target(CRATE, {0, 1, 2.0f + float(i)}, {0.2f, 0.2f, 0.2f})->handle);
  weapon_fire_traced(w, 0, nullptr, {0, 1, 0}, {0, 1, 100});
  // Cutting the list to the node count leaves the nearest crates, the ones expected.
  crates.resize(SHOT_HIT_LIST_NODES);
  EXPECT_EQ(hit_objects(), crates);
}

TEST_F(weapon_fire_test, a_shot_into_a_window_piece_goes_on_and_hits_the_object_behind_it) {
  // The hook decides whether a struck piece lets the bullet on; here it answers from the target's
  // window flag.
  weapon_fire_services_get().piece_shoot_through = window_piece;
  shot_target* window = target(BUILDING, {0, 1, 6}, {2, 2, 0.1f});
  shot_target* wall = target(BUILDING, {0, 1, 12}, {2, 2, 0.1f});
  shot_target* crate = target(CRATE, {0, 1, 9}, {0.5f, 0.5f, 0.5f});
  ASSERT_TRUE(window && wall && crate);
  // The rifle does not penetrate, so anything beyond the first hit is owed to the window rule.
  weapon* w = make("rifle");
  ASSERT_NE(w, nullptr) << message();
  weapon_fire_shot({0, 1, 0}, w, {0, 1, 100}, {0, 1, 0});
  EXPECT_EQ(hit_objects(), (std::vector<object_handle>{window->handle})) << "a plain piece stops the shot";
  weapon_hits_clear();
  // Nothing else in the scene changes, so the second result comes from the flag alone.
  window->window = true;
  weapon_fire_shot({0, 1, 0}, w, {0, 1, 100}, {0, 1, 0});
  // The crate stops the bullet in its turn, so the wall at 12 is not in the list.
  EXPECT_EQ(hit_objects(), (std::vector<object_handle>{window->handle, crate->handle}));
  // The front face of the crate: 9 - 0.5.
  EXPECT_NEAR(w->shot.hit_point.z, 8.5f, 0.01f);
  // Two shots were fired. The second one went on past the window and must not draw another tracer
  // for that.
  EXPECT_EQ(g_tracer_ends.size(), 2u) << "one tracer a shot";
}

// Traced shots through a field of crates, building pieces and a terrain slab give the hits of the
// bare all-hits ray over the same segment (from 0.4 m behind the start), in order of distance, up
// to the first terrain hit: nothing added, dropped or changed on the way.
TEST_F(weapon_fire_test, a_traced_shot_lists_the_hits_of_the_bare_ray_up_to_the_terrain) {
  // A private seed keeps the scene the same on each run, whatever else draws random numbers.
  uint32_t seed = 7;
  // The product wraps at 32 bits. The upper 24 bits divided by 2^24 give a value from 0 to below
  // 1, which a float holds exactly. The calls below stand in braced lists, which are evaluated
  // from left to right, so the draws keep their order under any compiler.
  const auto random = [&seed](float range) {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24) * range;
  };
  for (int i = 0; i < 30; ++i)
    ASSERT_NE(target(CRATE, {random(20.0f), 0.5f + random(2.0f), 2.0f + random(24.0f)}, {0.5f, 0.5f, 0.5f}), nullptr);
  for (int i = 0; i < 10; ++i) ASSERT_NE(target(BUILDING, {4.0f + float(i), 1.5f, 14.0f}, {0.5f, 1.0f, 0.1f}), nullptr);
  ASSERT_NE(target(TERRAIN, {10.0f, 1.5f, 30.0f}, {5.0f, 2.0f, 0.2f}), nullptr);
  static shot_hit_list list;
  physics_hit_list bare;
  int traced = 0, blocked = 0;
  for (int shot = 0; shot < 60; ++shot) {
    const vector3 start{random(20.0f), 1.0f + random(2.0f), -2.0f};
    const vector3 end{random(20.0f), 1.0f + random(2.0f), 40.0f};
    shot_record record;
    weapon_shot_record_init(start, end, &record, nullptr);
    // The list is reused, so it is emptied for each shot; true asks for ascending distance.
    shot_hit_list_init(&list, true);
    weapon_trace_shot(&record, &list, nullptr, true);
    physics_ray_request request;
    request.from = start - vector3_normalized_safe(end - start) * 0.4f;
    request.to = end;
    // The same filter as a penetrating trace, so that both rays meet the same bodies.
    request.filter_info = SHOT_RAY_PENETRATING_INFO;
    request.hit_mode = PHYSICS_HIT_ALL;
    physics_ray_cast(&request, &bare);
    // The nodes are linked by index, and a negative index marks the end.
    int n = list.head;
    int listed = 0;
    for (int i = 0; i < bare.count(); ++i, ++listed) {
      // Checked before the node is read, since a trace with too few hits would lead to a negative
      // index.
      ASSERT_GE(n, 0) << "shot " << shot << ": the trace lists " << listed << " of " << bare.count() << " hits";
      const shot_record& got = list.nodes[n].record;
      EXPECT_EQ(got.hit_object, bare[i].object) << "shot " << shot << " hit " << i;
      EXPECT_NEAR(vector3_distance(got.hit_point, bare[i].position), 0.0f, 1e-5f) << "shot " << shot << " hit " << i;
      EXPECT_NEAR(vector3_distance(got.hit_normal, bare[i].normal), 0.0f, 1e-5f) << "shot " << shot << " hit " << i;
      EXPECT_EQ(got.piece_key, int32_t(bare[i].shape_key)) << "shot " << shot << " hit " << i;
      EXPECT_EQ(got.surface_material, bare[i].material_id_a) << "shot " << shot << " hit " << i;
      n = shot_hit_list_next(&list, n);
      // The terrain hit itself belongs to the list. The break skips the loop's own increment, so
      // it is counted here by hand.
      if (object_from_handle(bare[i].object)->type == OBJECT_TYPE_ZONE) {
        ++blocked;
        ++listed;
        break;
      }
    }
    // Catches hits the trace lists beyond those of the bare ray, which the loop above would not
    // see.
    EXPECT_EQ(list.count, listed) << "shot " << shot;
    traced += listed;
  }
  // These two bounds keep the test from passing on a scene the shots mostly miss.
  EXPECT_GT(blocked, 5) << "some shots end at the terrain";
  EXPECT_GT(traced, 120) << "the shots pass several targets";
}

TEST_F(weapon_fire_test, the_hit_list_keeps_order_and_gives_its_farthest_node_to_a_nearer_hit) {
  static shot_hit_list list;
  shot_hit_list_init(&list, true);
  std::vector<float> inserted;
  for (int i = 0; i < 70; ++i) {
    // 37 and 70 share no factor, so the distances are 0 to 69, each once, in a scattered order.
    const float d = float((i * 37) % 70);
    shot_record r;
    r.bone = i;
    shot_hit_list_insert(&list, r, d);
    inserted.push_back(d);
  }
  // 70 inserts go into 50 nodes. Once the list is full, a nearer hit takes over the farthest node,
  // which leaves the distances 0 to 49.
  ASSERT_EQ(list.count, SHOT_HIT_LIST_NODES);
  std::vector<float> kept;
  for (int n = list.head; n >= 0; n = shot_hit_list_next(&list, n)) kept.push_back(list.nodes[n].distance);
  std::sort(inserted.begin(), inserted.end());
  inserted.resize(SHOT_HIT_LIST_NODES);
  EXPECT_EQ(kept, inserted);
  shot_record r;
  EXPECT_FALSE(shot_hit_list_insert(&list, r, 1000.0f)) << "farther than every node of a full list";
  // Starting again without the flag turns the order round: farthest first.
  shot_hit_list_init(&list, false);
  for (float d : {3.0f, 1.0f, 2.0f}) shot_hit_list_insert(&list, r, d);
  kept.clear();
  for (int n = list.head; n >= 0; n = shot_hit_list_next(&list, n)) kept.push_back(list.nodes[n].distance);
  EXPECT_EQ(kept, (std::vector<float>{3.0f, 2.0f, 1.0f})) << "descending without the order flag";
}

TEST_F(weapon_fire_test, tracers_curve_for_curved_trails_drop_below_the_scope_and_mark_the_rail_driver) {
  // Replaces the recorder of SetUp, because this test also needs the starts.
  weapon_fire_services_get().tracer_start = record_tracer_from;
  weapon_fire_services_get().tracer_start_curved = record_curve;
  weapon_fire_services_get().player_in_scope = test_scoped;
  weapon_services_table_get().is_player = is_test_player;
  // Stands 20 m to the side, out of the line of fire, and serves only as the owner.
  shot_target* shooter = target(HUMAN, {-20.0f, 1.0f, 0.0f});
  ASSERT_NE(shooter, nullptr);
  // The drop needs a player looking through the scope and a weapon that has it: the sniper loses
  // it without the scope, and the rifle has none even with it. The kind of the sniper tracer does
  // not depend on the scope.
  const struct {
    const char* row;
    bool player, scoped;
    tracer_kind kind;
    float drop;
    bool curved;
  } cases[] = {{"curver", false, false, TRACER_CURVED, 0.0f, true},
               {"sniper", true, true, TRACER_SNIPER, SCOPE_TRACER_DROP, false},
               {"sniper", true, false, TRACER_SNIPER, 0.0f, false},
               {"rifle", true, true, TRACER_PLAIN, 0.0f, false},
               {"rail_driver", true, true, TRACER_RAIL, SCOPE_TRACER_DROP, false},
               {"piercer", false, false, TRACER_PLAIN, 0.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << (c.scoped ? " scoped" : ""));
    g_player = c.player ? shooter->handle : OBJECT_HANDLE_NONE;
    g_scoped = c.scoped;
    weapon* w = make(c.row);
    ASSERT_NE(w, nullptr) << message();
    // The round finds its shooter through this handle, which is what makes it a player's round or
    // not.
    w->owner = shooter->handle;
    g_tracer_kinds.clear();
    g_tracer_starts.clear();
    g_curves.clear();
    weapon_fire_round(w, vector3{});
    ASSERT_EQ(g_tracer_kinds.size(), 1u);
    EXPECT_EQ(g_tracer_kinds[0], c.kind);
    // The weapon has no muzzle, so the start is its own position, lowered by the drop.
    EXPECT_NEAR(g_tracer_starts[0].y, w->position.y - c.drop, 1e-5f);
    ASSERT_EQ(g_curves.size(), c.curved ? 1u : 0u);
    object_destroy(w, w_, false);
  }
  // The inner points of a curve of 100 m: along at 25..35 and 65..80 m, 30..50 and 20..50 m aside.
  for (int i = 0; i < 20; ++i) {
    vector3 first, second;
    // The points are random, so 20 draws are checked against their ranges and not against values.
    weapon_curved_tracer_points({0, 0, 0}, {0, 0, 100}, &first, &second);
    EXPECT_GE(first.z, 25.0f - 1e-3f);
    EXPECT_LE(first.z, 35.0f + 1e-3f);
    EXPECT_GE(second.z, 65.0f - 1e-3f);
    EXPECT_LE(second.z, 80.0f + 1e-3f);
    EXPECT_GE(std::fabs(first.x), 30.0f - 1e-3f);
    EXPECT_LE(std::fabs(first.x), 50.0f + 1e-3f);
    EXPECT_GE(std::fabs(second.x), 20.0f - 1e-3f);
    EXPECT_LE(std::fabs(second.x), 50.0f + 1e-3f);
    // The product is positive only when both points lie on the same side of the line.
    EXPECT_GT(first.x * second.x, 0.0f) << "both on one side";
  }
}

TEST_F(weapon_fire_test, a_players_round_restarts_its_weapon_use_and_tells_the_game_and_the_scripts) {
  weapon_services_table& services = weapon_services_table_get();
  services.is_player = is_test_player;
  services.player_weapon_used = record_use;
  multiplayer_services_get().weapon_event = record_event;
  script_services_get().raise_event = record_script;
  shot_target* shooter = target(HUMAN, {-20.0f, 1.0f, 0.0f});
  ASSERT_NE(shooter, nullptr);
  // The calls are compared in order: weapon use, then the weapon event of kind 3, then the script
  // event. The launcher leaves out the weapon event, and a round by someone who is no player tells
  // nothing.
  const struct {
    const char* row;
    bool player;
    std::vector<int> calls;
  } cases[] = {{"rifle", true, {-1, 3, 159}}, {"launcher", true, {-1, 159}}, {"rifle", false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << (c.player ? " of a player" : ""));
    g_player = c.player ? shooter->handle : OBJECT_HANDLE_NONE;
    weapon* w = make(c.row);
    ASSERT_NE(w, nullptr) << message();
    w->owner = shooter->handle;
    g_round_calls.clear();
    weapon_fire_round(w, vector3{});
    EXPECT_EQ(g_round_calls, c.calls);
    object_destroy(w, w_, false);
  }
}

float g_spread_factor = 1.0f;
// The hook takes no context, so the factor of the case reaches it through the global.
float test_spread_factor(object*) { return g_spread_factor; }

TEST_F(weapon_fire_test, a_round_widens_the_spread_and_the_difficulty_widens_it_more_for_the_players_foes) {
  weapon_services_table_get().hostile_spread_factor = test_spread_factor;
  shot_target* shooter = target(HUMAN, {-20.0f, 1.0f, 0.0f});
  ASSERT_NE(shooter, nullptr);
  const float factors[] = {1.0f, 1.5f};
  for (const float factor : factors) {
    SCOPED_TRACE(factor);
    g_spread_factor = factor;
    weapon* w = make("widening");
    ASSERT_NE(w, nullptr) << message();
    // Taken from the loaded row and not from the text, so the check does not depend on the unit
    // the table stores.
    const float minimum = w->winfo->spread_min, maximum = w->winfo->spread_max;
    // With an empty range the step would be 0 and the check below would prove nothing about it.
    ASSERT_GT(maximum, minimum);
    w->owner = shooter->handle;
    w->spread = minimum;
    weapon_fire_round(w, vector3{});
    // One step of a quarter of the range (To_Spread_Max 4), then the holder's factor.
    EXPECT_FLOAT_EQ(w->spread, (minimum + (maximum - minimum) / 4.0f) * factor);
    object_destroy(w, w_, false);
  }
}

}  // namespace

namespace {

// A building piece marked to shatter (glass) lets a shot through from where the shot leaves its
// box (in the building's frame); a piece without the mark, a piece the building lacks, a building
// without a shape and anything that is no building stop it.
TEST(weapon_shot_through, only_a_shattering_piece_of_a_building_lets_a_shot_through) {
  // Plain objects on the stack are enough: the function works from the piece's box, with no world
  // or physics body.
  destroyable_piece pieces[2];
  pieces[0].box_min = {-1.0f, -1.0f, -1.0f};
  pieces[0].box_max = {1.0f, 1.0f, 1.0f};
  pieces[0].flags = PIECE_SHATTERS;
  // A copy of the first piece, so the flag is the only difference between them.
  pieces[1] = pieces[0];
  pieces[1].flags = 0;
  destroyable_base base;
  base.piece_count = 2;
  base.pieces = pieces;
  zvk_destroyable_shape shape;
  shape.base = &base;
  zvk_mover building;
  building.shape = &shape;
  // Puts the box at x = 9 to 11 in the world. An exit at 11 and not at 1 shows that the result has
  // been turned back from the building's frame.
  building.position = {10.0f, 0.0f, 0.0f};

  vector3 exit{};
  ASSERT_TRUE(weapon_shot_through_building_piece(&building, 0, {5.0f, 0.5f, 0.0f}, {15.0f, 0.5f, 0.0f}, &exit));
  EXPECT_NEAR(exit.x, 11.0f, 1e-4f) << "the far face of the piece's box";
  EXPECT_NEAR(exit.y, 0.5f, 1e-4f);
  // The building has 2 pieces, so 2 is the first index past the end, and -1 stands for a hit
  // without a piece.
  const struct {
    const char* name;
    int32_t piece;
  } stopped[] = {{"a piece without the mark", 1}, {"a piece the building lacks", 2}, {"no piece", -1}};
  for (const auto& c : stopped) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(
        weapon_shot_through_building_piece(&building, c.piece, {5.0f, 0.5f, 0.0f}, {15.0f, 0.5f, 0.0f}, &exit));
  }
  // The box reaches up to y = 1, so a line at y = 5 has no exit point even though the piece
  // shatters.
  EXPECT_FALSE(weapon_shot_through_building_piece(&building, 0, {5.0f, 5.0f, 0.0f}, {15.0f, 5.0f, 0.0f}, &exit))
      << "a line past the box";
  building.shape = nullptr;
  EXPECT_FALSE(weapon_shot_through_building_piece(&building, 0, {5.0f, 0.5f, 0.0f}, {15.0f, 0.5f, 0.0f}, &exit))
      << "a building without its shape";
  // Not a building at all: the type has to be checked before the object is read as one.
  shot_target other;
  EXPECT_FALSE(weapon_shot_through_building_piece(&other, 0, {5.0f, 0.5f, 0.0f}, {15.0f, 0.5f, 0.0f}, &exit));
}

}  // namespace
