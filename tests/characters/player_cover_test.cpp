// The player's cover against kit walls: entry by walking into a wall, high and low cover, the
// presence check when the wall goes, the shot request that slides to a near edge, a slide along a
// short wall that stops at its edge and steps out past it, and blind fire over low cover that
// shatters a glass pane on top of it.
#include "characters/player_cover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "characters/character_tweaks.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/player.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "tests/characters/equipment_fixture.h"
#include "world/body_handle.h"
#include "world/materials.h"
#include "world/object_body_hooks.h"

namespace {

constexpr int ROW_RIFLE = 1;
constexpr float WALL_Z = 0.6f;  // the wall's face lies 0.5 m in front of the player

vector3 g_camera_forward{0.0f, 0.0f, 1.0f};

class player_cover : public equipment_test {
 protected:
  static void SetUpTestSuite() {
    if (!physics_world_get()) physics_world_init();
  }
  void SetUp() override {
    equipment_test::SetUp();
    if (!physics_world_get()) GTEST_SKIP() << "no physics world in this process";
    player_hooks_get().camera_forward = [] { return g_camera_forward; };
    player_cover_hooks_reset();
    interface_services_reset();
    g_camera_forward = {0.0f, 0.0f, 1.0f};
    g_character_tweaks.mp_player_cover_use_button = false;
    p_ = make_player();
    p_->is_local_player = true;
    p_->position = {0.0f, 0.0f, 0.0f};
    define_row(ROW_RIFLE, "rifle", 0, 0, 30);
    human_set_equipped_entry(p_, give(p_, ROW_RIFLE, 10));
  }
  void TearDown() override {
    for (kit_object_id id : walls_) remove(id);
    player_hooks_reset();
    activity_services_reset();
    interface_services_reset();
    player_cover_hooks_reset();
    equipment_test::TearDown();
  }
  // A wall of the given width and height whose face is at WALL_Z, centred at x (turned about the
  // vertical by `yaw`).
  kit_object_id wall(float width, float height, float x = 0.0f, float yaw = 0.0f, float bottom = 0.0f) {
    kit_body_info body;
    body.shape = kit_shape_create_box({width * 0.5f, height * 0.5f, 0.1f}, 0.0f);
    body.position = {x, bottom + height * 0.5f, WALL_Z};
    body.rotation = {0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)};
    body.motion_type = KIT_MOTION_FIXED;
    body.filter_info = collision_filter_make(0, 0);
    kit_object_id id = kit_body_create(body);
    kit_shape_remove_reference(body.shape);
    EXPECT_TRUE(kit_world_add_body(physics_world_get(), id, false));
    walls_.push_back(id);
    return id;
  }
  // A strip of glass from `bottom` up to `top` along the wall's face, owned by a general mover
  // whose hit material shatters.
  object* glass(float width, float bottom, float top) {
    object* pane = make_object("general_mover", {0.0f, bottom, WALL_Z});
    EXPECT_NE(pane, nullptr) << thread_scratch_text();
    const kit_object_id id = wall(width, top - bottom, 0.0f, 0.0f, bottom);
    kit_object_set_property(id, PHYSICS_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(pane));
    kit_object_set_property(id, BODY_PROPERTY_HIT_MATERIAL, 1);
    return pane;
  }
  void remove(kit_object_id id) {
    kit_world_remove_body(physics_world_get(), id);
    kit_object_remove_reference(id);
  }
  // The controller's report of walking into the wall.
  void walk_into_wall() {
    p_->flags |= HUMAN_FLAG_WALL;
    p_->wall_normal = {0.0f, 0.0f, -1.0f};
    p_->move_direction = {0.0f, 0.0f, 1.0f};
  }
  void detect(int n = 1) {
    for (int i = 0; i < n; ++i) {
      frame();
      player_update_cover_detection(p_);
    }
  }
  // One frame of the cover controls; the body moves by the velocity they set.
  void control(float strafe, float move) {
    frame();
    player_update_cover_control(p_, strafe, move);
    p_->position.x += p_->velocity.x * frame_time_step();
    p_->position.z += p_->velocity.z * frame_time_step();
  }

  player* p_ = nullptr;
  std::vector<kit_object_id> walls_;
};

TEST_F(player_cover, walking_into_a_wall_enters_cover_and_its_height_decides_high_or_low) {
  struct wall_case {
    float height;
    bool low;
  } cases[] = {{2.0f, false}, {1.0f, true}};
  for (const wall_case& c : cases) {
    SCOPED_TRACE(c.height);
    const kit_object_id id = wall(3.0f, c.height);
    walk_into_wall();
    detect();
    ASSERT_EQ(p_->movement_state, HUMAN_ACTION_COVER);
    EXPECT_TRUE(p_->move_kind == COVER_MOVE_WALL_A || p_->move_kind == COVER_MOVE_WALL_B);
    EXPECT_NEAR(p_->cover.normal.z, -1.0f, 1e-3f);
    detect();  // the height check of the phase after entry
    EXPECT_EQ((p_->cover.flags & COVER_F_LOW) != 0, c.low);
    human_end_cover(p_, 0);
    EXPECT_EQ(p_->movement_state, HUMAN_ACTION_ON_FOOT);
    EXPECT_EQ(p_->move_kind, 0);
    remove(id);
    walls_.pop_back();
    detect(12);  // the re-entry timer runs out
  }
}

TEST_F(player_cover, no_entry_without_a_wall_facing_the_camera_or_with_too_few_probe_hits) {
  wall(0.1f, 2.0f, 0.3f);  // a thin post: most probes pass beside it
  walk_into_wall();
  detect();
  EXPECT_NE(p_->movement_state, HUMAN_ACTION_COVER);
  wall(3.0f, 2.0f);
  walk_into_wall();
  g_camera_forward = {1.0f, 0.0f, 0.0f};  // the camera looks along the wall
  detect();
  EXPECT_NE(p_->movement_state, HUMAN_ACTION_COVER);
}

// The probes' normals decide the wall's normal only when enough neighbours agree: a flat wall
// straightens a slanted contact normal; a ribbed wall whose strips turn by turns keeps the
// normal the contact gave before the probes.
TEST_F(player_cover, probes_whose_normals_disagree_keep_the_normal_from_before_the_probes) {
  const float slant = 0.1f;
  const vector3 contact{std::sin(slant), 0.0f, -std::cos(slant)};
  const struct {
    bool ribbed;
    vector3 normal;
  } cases[] = {{false, {0.0f, 0.0f, -1.0f}}, {true, contact}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ribbed ? "ribbed" : "flat");
    const size_t first = walls_.size();
    if (c.ribbed) {
      for (int i = -3; i <= 3; ++i) wall(0.1f, 2.0f, 0.1f * i, (i % 2 == 0) ? 0.3f : -0.3f);
    } else {
      wall(3.0f, 2.0f);
    }
    walk_into_wall();
    p_->wall_normal = contact;
    detect();
    ASSERT_EQ(p_->movement_state, HUMAN_ACTION_COVER);
    EXPECT_NEAR(p_->cover.normal.x, c.normal.x, 1e-3f);
    EXPECT_NEAR(p_->cover.normal.z, c.normal.z, 1e-3f);
    human_end_cover(p_, 0);
    while (walls_.size() > first) {
      remove(walls_.back());
      walls_.pop_back();
    }
    detect(12);  // the re-entry timer runs out
  }
}

TEST_F(player_cover, the_presence_check_ends_cover_when_the_wall_is_gone) {
  const kit_object_id id = wall(3.0f, 2.0f);
  walk_into_wall();
  detect(2);
  ASSERT_EQ(p_->movement_state, HUMAN_ACTION_COVER);
  remove(id);
  walls_.clear();
  detect(2);
  EXPECT_EQ(p_->movement_state, HUMAN_ACTION_ON_FOOT);
}

TEST_F(player_cover, a_shot_against_high_cover_slides_to_a_near_edge_or_is_dropped) {
  struct shot_case {
    float width;
    bool slides;
  } cases[] = {{6.0f, false}, {1.6f, true}};
  for (const shot_case& c : cases) {
    SCOPED_TRACE(c.width);
    const kit_object_id id = wall(c.width, 2.0f);
    walk_into_wall();
    detect(3);
    ASSERT_EQ(p_->movement_state, HUMAN_ACTION_COVER);
    EXPECT_FALSE(player_cover_allows_fire(p_));
    EXPECT_TRUE(p_->cover.bits & COVER_P_SHOT_REQUEST);
    control(0.0f, 0.0f);
    EXPECT_EQ((p_->cover.bits & COVER_P_SHOT_REQUEST) != 0, c.slides);
    EXPECT_EQ(p_->current_speed > 0.0f, c.slides);
    human_end_cover(p_, 0);
    remove(id);
    walls_.pop_back();
    p_->position = {};
    detect(12);
  }
}

TEST_F(player_cover, a_slide_stops_at_the_edge_and_a_second_push_steps_out_when_there_is_room) {
  wall(2.0f, 2.0f);
  walk_into_wall();
  detect(3);
  ASSERT_EQ(p_->movement_state, HUMAN_ACTION_COVER);
  const float side = p_->cover.lateral.x;  // +R along world x
  for (int i = 0; i < 60 && p_->move_kind != COVER_MOVE_EDGE_POS; ++i) control(side, 0.0f);
  ASSERT_EQ(p_->move_kind, COVER_MOVE_EDGE_POS);
  EXPECT_LT(p_->position.x * side, 1.0f);  // stopped before the wall ends
  EXPECT_GT(p_->position.x * side, 0.3f);
  for (int i = 0; i < 10 && p_->move_kind == COVER_MOVE_EDGE_POS; ++i) control(side, 0.0f);
  EXPECT_EQ(p_->move_kind, COVER_MOVE_STEP_OUT_POS);

  // A second wall standing in the way past the edge keeps the player at the edge.
  player_cover_end_aim(p_, COVER_MOVE_EDGE_POS);
  wall(1.0f, 2.0f, side * 1.9f);
  for (int i = 0; i < 15; ++i) control(side, 0.0f);
  EXPECT_EQ(p_->move_kind, COVER_MOVE_EDGE_POS);
  control(0.0f, -1.0f);  // pulling away leaves
  EXPECT_EQ(p_->movement_state, HUMAN_ACTION_ON_FOOT);
}

TEST_F(player_cover, with_the_cover_button_setting_walking_in_does_not_enter) {
  g_character_tweaks.mp_player_cover_use_button = true;
  wall(3.0f, 2.0f);
  walk_into_wall();
  detect();
  EXPECT_NE(p_->movement_state, HUMAN_ACTION_COVER);
  player_cover_hooks_get().cover_pressed = [](const player*) { return true; };
  detect();
  EXPECT_EQ(p_->movement_state, HUMAN_ACTION_COVER);
  g_character_tweaks.mp_player_cover_use_button = false;
}

// A player's cover shields it while it stays behind the wall: its cover's normal in the wall moves
// and at the edges and while blind firing, none while it steps out or pops up to aim, nor outside
// cover, nor for a cover without a normal.
TEST_F(player_cover, the_cover_shields_only_a_player_staying_behind_the_wall) {
  p_->movement_state = HUMAN_ACTION_COVER;
  p_->cover.normal = {0.0f, 0.0f, -1.0f};
  const struct {
    int move;
    bool shields;
  } moves[] = {{COVER_MOVE_WALL_A, true},         {COVER_MOVE_EDGE_NEG, true},   {COVER_MOVE_STEP_OUT_POS, false},
               {COVER_MOVE_STEP_OUT_NEG, false},  {COVER_MOVE_POP_UP_A, false},  {COVER_MOVE_POP_UP_B, false},
               {COVER_MOVE_BLIND_EDGE_POS, true}, {COVER_MOVE_BLIND_TOP_B, true}};
  for (const auto& c : moves) {
    SCOPED_TRACE(c.move);
    p_->move_kind = c.move;
    vector3 normal{};
    EXPECT_EQ(player_cover_shield_normal(p_, &normal), c.shields);
    if (c.shields) {
      EXPECT_EQ(normal.z, -1.0f);
    }
  }
  vector3 normal{};
  p_->move_kind = COVER_MOVE_WALL_A;
  p_->cover.normal = {};
  EXPECT_FALSE(player_cover_shield_normal(p_, &normal)) << "a cover without a normal";
  p_->cover.normal = {0.0f, 0.0f, -1.0f};
  p_->movement_state = HUMAN_ACTION_ON_FOOT;
  EXPECT_FALSE(player_cover_shield_normal(p_, &normal)) << "not in cover";
  EXPECT_FALSE(player_cover_shield_normal(nullptr, &normal));
  p_->movement_state = HUMAN_ACTION_COVER;
  p_->subtype = 0;
  EXPECT_FALSE(player_cover_shield_normal(p_, &normal)) << "no player";
  p_->subtype = OBJECT_SUBTYPE_PLAYER;
  p_->movement_state = HUMAN_ACTION_ON_FOOT;
  p_->move_kind = 0;
}

}  // namespace

namespace {

struct shatter_call {
  object_handle mover = OBJECT_HANDLE_NONE;
  vector3 from, to;
};
std::vector<shatter_call> g_shattered;

// A shot fired from low cover runs the blind fire: it looks over the cover from the wall's side
// the player faces; glass on top of the cover is shattered (the request names the pane's mover and
// the ray), plain air above it marks the top free.
TEST_F(player_cover, blind_fire_over_low_cover_shatters_a_glass_pane_on_top_of_it) {
  destruction_material rows[2];
  rows[1].flags = MATERIAL_SHATTER;
  const materials_tables saved = materials_main();
  materials_main().materials = rows;
  materials_main().material_count = 2;
  materials_main().default_material_id = 0;
  // The pane's body names its material as the physics layer's bodies do.
  const object_body_hooks saved_bodies = object_body_hooks_get();
  object_body_hooks bodies = saved_bodies;
  bodies.material = [](body_handle body, int key) -> uint8_t {
    uint64_t value = 0;
    return kit_object_find_property(body, static_cast<uint32_t>(key), &value) ? static_cast<uint8_t>(value) : 0;
  };
  object_body_hooks_install(bodies);
  const struct { bool pane; } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pane ? "glass on the cover" : "nothing on the cover");
    g_shattered.clear();
    player_cover_hooks_get().shatter = [](object* mover, const vector3& from, const vector3& to) {
      g_shattered.push_back({mover ? mover->handle : OBJECT_HANDLE_NONE, from, to});
    };
    wall(3.0f, 1.0f);
    object* pane = c.pane ? glass(3.0f, 1.0f, 1.25f) : nullptr;
    walk_into_wall();
    detect(3);
    ASSERT_EQ(p_->movement_state, HUMAN_ACTION_COVER);
    ASSERT_TRUE(p_->cover.flags & COVER_F_LOW) << "the glass ends below the height checks";
    const int side = p_->move_kind;
    ASSERT_TRUE(side == COVER_MOVE_WALL_A || side == COVER_MOVE_WALL_B);
    EXPECT_TRUE(player_cover_allows_fire(p_)) << "low cover never holds a shot back";
    control(0.0f, 0.0f);
    EXPECT_EQ(p_->move_kind, side == COVER_MOVE_WALL_A ? COVER_MOVE_BLIND_TOP_A : COVER_MOVE_BLIND_TOP_B);
    if (c.pane) {
      ASSERT_EQ(g_shattered.size(), 1u);
      EXPECT_EQ(g_shattered[0].mover, pane->handle);
      EXPECT_NEAR(g_shattered[0].from.y, 1.2f, 1e-4f) << "the look over the cover at 1.2 m";
      EXPECT_NEAR(g_shattered[0].to.z - g_shattered[0].from.z, 1.0f, 1e-4f) << "1 m into the wall";
      EXPECT_FALSE(p_->cover.flags & (COVER_F_TOP_FREE | COVER_F_TOP_BLOCKED));
    } else {
      EXPECT_TRUE(g_shattered.empty());
      EXPECT_TRUE(p_->cover.flags & COVER_F_TOP_FREE);
    }
    human_end_cover(p_, 0);
    for (kit_object_id id : walls_) remove(id);
    walls_.clear();
    p_->position = {};
    detect(12);
  }
  materials_main() = saved;
  object_body_hooks_install(saved_bodies);
}

}  // namespace
