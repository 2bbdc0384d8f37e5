// The danger measure of a predicted path, its urgency, the passes' slices and the shot check's
// refusals.
#include "ai/perception/danger_passes.h"
#include "ai/combat/combat_target.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/perception/perception.h"
#include "base/message.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/weapons/item_rows.h"
#include "world/level_objects/navpoint.h"
#include "world/world.h"

namespace danger_passes_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

TEST(path_danger, danger_along_the_two_segments_as_a_table) {
  // Falling from 10 m ahead toward the point: now, after 1 s, after 2 s; radius 1.
  const ai_danger_path path{{{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, -2.0f}}, 1.0f};
  struct row {
    const char* name;
    vector3 point;
    float danger;
  };
  const row rows[] = {
      {"inside radius + 1.9 of the object now", {0.0f, 0.0f, 7.2f}, 0.0f},
      {"past the first segment's end", {0.0f, 0.0f, 6.0f - 2.8f}, 1.0f},
      {"halfway along the second segment", {0.0f, 0.0f, 2.0f}, 1.5f},
      {"beside the path within reach", {2.5f, 0.0f, 2.0f}, 1.5f},
      {"beside the path out of reach", {3.0f, 0.0f, 2.0f}, -1.0f},
      {"behind the end", {0.0f, 0.0f, -6.0f}, -1.0f},
  };
  for (const row& r : rows) EXPECT_NEAR(ai_path_danger(path, r.point), r.danger, 1e-4f) << r.name;
}

TEST(path_danger, urgency_maps_zero_to_two_onto_a_tenth_to_ten) {
  EXPECT_FLOAT_EQ(ai_danger_urgency(0.0f), 0.1f);
  EXPECT_FLOAT_EQ(ai_danger_urgency(1.0f), 5.05f);
  EXPECT_FLOAT_EQ(ai_danger_urgency(2.0f), 10.0f);
}

class danger_world_test : public awareness_test {};

TEST_F(danger_world_test, characters_without_bodies_make_no_record_and_are_not_walked) {
  npc* n = thinker();
  for (int i = 0; i < 5; ++i) make_npc({2.0f * i, 0.0f, 5.0f}, "civilian");
  ai_heavy_threat heavy;
  ai_thrown_threat thrown;
  EXPECT_FALSE(ai_heavy_threat_init(&heavy, n));
  EXPECT_FALSE(ai_thrown_threat_init(&thrown, n));
  ai_danger_passes_reset();
  ai_danger_passes_update();
  ai_danger_passes_update();
  const ai_danger_pass_stats& s = ai_danger_pass_stats_get();
  EXPECT_EQ(s.heavy_records, 0);
  // No object holds a body: the heavy pass has no list to walk.
  EXPECT_EQ(s.heavy_rounds, 0);
  EXPECT_EQ(ai_awareness_count(aw(n), AI_AW_HAZARD), 0);
}

TEST_F(danger_world_test, the_shot_check_refuses_without_a_firearm_or_target) {
  npc* n = thinker();
  npc* t = make_npc({0.0f, 0.0f, 10.0f}, "ally");
  EXPECT_FALSE(ai_shot_check(aw(n), nullptr, nullptr));
  EXPECT_FALSE(ai_shot_check(aw(n), t, nullptr)) << "no weapon";
  EXPECT_EQ(npc_get_firearm(n), nullptr);
}

// Items in a physics world: a heavy box body of its own on demand.
class heavy_world_test : public awareness_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_TRUE(item_rows_load({TEST_ITEM_ROW}));
    ai_danger_passes_reset();
  }
  void TearDown() override {
    for (body_handle b : bodies_) physkit_rigid_body_release(b);
    awareness_test::TearDown();
    physics_entity_remove_flush();
    item_table_main_clear();
  }
  object* item(vector3 offset) {
    prop_block block;
    item_block(&block, TEST_ITEM_ROW, origin_ + offset);
    object* o = object_create(w_, object_type_id("item"), &block, zone_, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    EXPECT_NE(o, nullptr) << thread_scratch_text();
    return o;
  }
  // An item given a box body of 2 m and the mass, moving at the velocity.
  object* heavy(vector3 offset, float mass, vector3 velocity) {
    object* o = item(offset);
    if (!o) return nullptr;
    if (o->body != BODY_NONE) physkit_rigid_body_release(o->body);
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = {2.0f, 2.0f, 2.0f};
    info.position = o->position;
    info.mass = mass;
    info.max_linear_velocity = 100.0f;
    info.owner = o;
    object_set_body(o, physkit_rigid_body_create(info));
    EXPECT_NE(o->body, BODY_NONE) << thread_scratch_text();
    bodies_.push_back(o->body);
    o->world_box = {o->position - vector3{1.0f, 1.0f, 1.0f}, o->position + vector3{1.0f, 1.0f, 1.0f}};
    physkit_body_set_linear_velocity(o->body, velocity);
    physkit_body_activate(o->body);
    return o;
  }
  // An item at rest with a light body of its own: walked by the heavy pass, never a record.
  object* resting(vector3 offset) {
    object* o = heavy(offset, 1.0f, {});
    if (o) physkit_body_set_linear_velocity(o->body, {});
    return o;
  }
  void navpoints(int count) {
    for (int i = 0; i < count; ++i) {
      prop_block block;
      ASSERT_TRUE(
          navpoint_creation_block(&block, origin_ + vector3{0.5f * i, 0.0f, -20.0f}, NAVPOINT_PEDESTRIAN, 0.5f));
      EXPECT_NE(object_create(w_, object_type_id("navpoint"), &block, zone_, OBJECT_HANDLE_NONE), nullptr)
          << thread_scratch_text();
      prop_block_free(&block);
    }
  }
  // The first frame (from 1) whose heavy pass records the falling body made after `bodies` resting
  // ones; 0 when none does in 20 frames.
  int frame_noticed(int bodies, int inert_navpoints) {
    navpoints(inert_navpoints);
    for (int i = 0; i < bodies; ++i) resting({0.1f * i, 0.0f, 40.0f});
    heavy({0.0f, 10.0f, 30.0f}, 1000.0f, {0.0f, -5.0f, 0.0f});
    ai_danger_passes_reset();
    for (int frame = 1; frame <= 20; ++frame) {
      ai_danger_passes_update();
      if (ai_danger_pass_stats_get().heavy_records > 0) return frame;
    }
    return 0;
  }
  std::vector<body_handle> bodies_;
};

TEST_F(heavy_world_test, only_heavy_bodies_at_2_m_s_or_faster_make_records) {
  struct row {
    const char* name;
    float mass;
    vector3 velocity;
    bool record;
  };
  const row rows[] = {
      {"at rest", 1000.0f, {}, false},
      {"falling at 1.9 m/s", 1000.0f, {0.0f, -1.9f, 0.0f}, false},
      {"falling at 2.1 m/s", 1000.0f, {0.0f, -2.1f, 0.0f}, true},
      {"light, falling at 5 m/s", 400.0f, {0.0f, -5.0f, 0.0f}, false},
  };
  for (const row& r : rows) {
    object* o = heavy({0.0f, 10.0f, 30.0f}, r.mass, r.velocity);
    ASSERT_NE(o, nullptr) << r.name;
    ai_heavy_threat t;
    EXPECT_EQ(ai_heavy_threat_init(&t, o), r.record) << r.name;
  }
}

TEST_F(heavy_world_test, a_character_inside_the_radius_and_margin_is_warned_with_the_least_urgency) {
  npc* near = thinker();
  npc* far = thinker({30.0f, 0.0f, 0.0f});
  // A box whose centre is 1.8 m above the near character: within the margin whatever its radius.
  object* o = heavy({0.0f, 1.8f, 0.0f}, 1000.0f, {0.0f, -3.0f, 0.0f});
  ASSERT_NE(o, nullptr);
  ai_danger_passes_update();
  EXPECT_EQ(ai_danger_pass_stats_get().heavy_records, 1);
  const ai_awareness_entry* e = ai_awareness_find_entry(aw(near), o->handle, AI_AW_HAZARD);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->value, 0.1f);
  EXPECT_EQ(ai_awareness_count(aw(far), AI_AW_HAZARD), 0);
}

// The pass walks the bodies, 1/15 of them plus 50 a frame: 150 resting bodies ahead of the falling
// one give slices of 60, so the third frame reaches it, however many inert objects the world holds.
TEST_F(heavy_world_test, the_frame_a_heavy_body_is_noticed_depends_on_the_bodies_only) {
  thinker();
  EXPECT_EQ(frame_noticed(150, 0), 3);
}

TEST_F(heavy_world_test, navpoints_added_leave_the_frame_a_heavy_body_is_noticed) {
  thinker();
  EXPECT_EQ(frame_noticed(150, 600), 3) << "600 navpoints";
  EXPECT_EQ(w_->physical.count, 151);
}

TEST_F(heavy_world_test, a_body_given_and_taken_back_keeps_the_physical_list) {
  object* a = resting({});
  object* b = resting({1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(w_->physical.count, 2);
  const body_handle kept = b->body;
  object_set_body(b, BODY_NONE);
  EXPECT_EQ(w_->physical.count, 1);
  EXPECT_EQ(w_->objects[w_->physical.items[0]], a);
  object_set_body(b, kept);
  object_set_body(b, kept);
  EXPECT_EQ(w_->physical.count, 2) << "listed once";
  // Deleting the first moves the last object of the table into its place: the list follows.
  object_delete_now(w_, a);
  ASSERT_EQ(w_->physical.count, 1);
  EXPECT_EQ(w_->objects[w_->physical.items[0]], b);
}

TEST_F(heavy_world_test, a_round_of_the_thrown_item_pass_takes_at_least_15_frames) {
  thinker();
  for (int i = 0; i < 40; ++i) item({static_cast<float>(i), 0.0f, 5.0f});
  std::vector<int> round_ends;
  int rounds = 0;
  for (int frame = 0; frame < 90; ++frame) {
    ai_danger_passes_update();
    if (ai_danger_pass_stats_get().thrown_rounds != rounds) {
      rounds = ai_danger_pass_stats_get().thrown_rounds;
      round_ends.push_back(frame);
    }
    advance_ms(33);
  }
  ASSERT_GE(round_ends.size(), 2u);
  for (size_t i = 1; i < round_ends.size(); ++i) EXPECT_GE(round_ends[i] - round_ends[i - 1], 15) << i;
}

}  // namespace
}  // namespace danger_passes_cases
