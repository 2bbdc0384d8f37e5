/*
 * Runs material effect requests against real effect objects: add() offers a request and returns
 * whether it was taken, frame() turns pending requests into effect objects and deletes ended ones,
 * and the cases read back the request, object and budget counts. The fixture empties the requests
 * and effect records before a case, loads a table of six rows, and puts the saved hooks back
 * afterwards. Effects age by the game clock, so a case must call advance_ms() and then frame() to
 * see one end.
 */
#include "destruction/material_effect_requests.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/geometry.h"
#include "destruction/effect_record_hooks.h"
#include "effects/effect_records.h"
#include "game/effects_wiring.h"
#include "physics/contact_record.h"
#include "render/scene/render_world.h"
#include "tests/effects/effect_fixture.h"
#include "world/camera_position.h"
#include "world/object.h"

namespace {

// Both the effect id of the requests and the inclusive loop bound in effect_rows(), so raising it
// also lengthens the table; SetUp checks that "row_5" really has this index.
constexpr int32_t ROW = 5;

// Six effect rows of one visual; the requests play row ROW.
std::string effect_rows() {
  std::string rows;
  for (int i = 0; i <= ROW; ++i) rows += effect_row("row_" + std::to_string(i), "<visual>plain</visual>");
  return rows;
}

// The requests run over real effect objects in the effects' test world; positions are given from
// the camera, which stands at the zone's point.
class material_effect_test : public effect_world_test {
 protected:
  void SetUp() override {
    effect_world_test::SetUp();
    saved_ = effect_record_hooks_get();
    material_effect_hooks_reset();
    material_effect_clear();
    effect_records_clear();
    install_effect_records();
    ASSERT_TRUE(tables("", visual("plain"), effect_rows())) << thread_scratch_text();
    ASSERT_EQ(effect_find_index("row_5"), ROW);
  }
  void TearDown() override {
    material_effect_clear();
    effect_records_clear();
    effect_record_hooks_install(saved_);
    effect_world_test::TearDown();
  }
  // The effect objects behind destruction's effect record hooks, as the game has them.
  static void install_effect_records() {
    ASSERT_TRUE(effects_wiring_install_hooks()) << thread_scratch_text();
    // The current hooks are copied, two entries replaced and the whole written back, so the other
    // entries keep what the wiring installed.
    effect_record_hooks e = effect_record_hooks_get();
    e.material_effect_add = material_effect_add;
    e.material_effect_remove = material_effect_remove;
    effect_record_hooks_install(e);
  }
  // One frame: the requests, then the effect pass and the world's deletions.
  void frame() {
    material_effect_frame();
    object_effect_pass(0.0f);
    world_run_pending(w_, PENDING_DELETE);
  }
  static vector3 from_camera(const vector3& offset) { return ZONE_POINT + offset; }
  static bool add(const vector3& at, float scale = 1.0f, bool forced = false, int size = 0) {
    material_effect_params p;
    p.kind = MATERIAL_EFFECT_IMPACT;
    p.effect_id = ROW;
    p.size_class = size;
    p.position = from_camera(at);
    p.strength_scale = scale;
    p.forced = forced;
    return material_effect_request_add(p);
  }
  static void advance_ms(int ms) { game_clock_advance(int64_t{ms} * 1000, int64_t{ms} * 1000); }

  effect_record_hooks saved_{};
};

TEST_F(material_effect_test, the_budget_refuses_the_31st_small_effect_unless_forced) {
  // Six columns 3 m apart and five rows 2.5 m apart (i = 29 lands at x 6, z 16), far enough from
  // each other that none is taken for a repeat of its neighbour.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(add({-9.0f + 3.0f * (i % 6), 0.0f, 6.0f + 2.5f * (i / 6)})) << i;
  EXPECT_EQ(material_effect_budget_count(1, 0), 30);
  EXPECT_FALSE(add({0.0f, 5.0f, -8.0f}));
  EXPECT_TRUE(add({0.0f, 5.0f, -8.0f}, 1.0f, true)) << "a forced one evicts a pending one";
  EXPECT_EQ(material_effect_budget_count(1, 0), 30);
  EXPECT_EQ(material_effect_request_count(), 30);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(add({-9.0f + 2.0f * i, 0.0f, -14.0f}, 1.0f, false, 1)) << i;
  EXPECT_FALSE(add({0.0f, 9.0f, -14.0f}, 1.0f, false, 1)) << "the eleventh medium one";
}

TEST_F(material_effect_test, distance_and_view_decide_what_is_shown) {
  view_frustum nothing;
  nothing.plane_count = 1;
  // A point is inside where normal * point + d is negative; here that is y + 1000, which stays
  // positive unless y is below -1000.
  nothing.planes[0].normal = {0.0f, 1.0f, 0.0f};
  nothing.planes[0].d = 1000.0f;  // every point lies outside
  nothing.planes[0].farthest_corner = 7;
  camera_view_clear();
  EXPECT_FALSE(add({80.0f, 0.0f, 0.0f})) << "a small effect 80 m away is never shown";
  camera_view_set(nothing);
  EXPECT_TRUE(add({10.0f, 0.0f, 0.0f})) << "10 m away it is shown off screen";
  EXPECT_FALSE(add({50.0f, 0.0f, 0.0f}, 1.0f, false, 2)) << "a large one between 20 and 75 m needs the view";
  camera_view_clear();
  EXPECT_TRUE(add({50.0f, 0.0f, 0.0f}, 1.0f, false, 2));
}

TEST_F(material_effect_test, a_weaker_repeat_is_rejected_and_a_stronger_one_replaces_the_pending_one) {
  ASSERT_TRUE(add({3.0f, 0.0f, 0.0f}, 1.0f));
  EXPECT_FALSE(add({3.2f, 0.0f, 0.0f}, 0.5f));
  EXPECT_EQ(material_effect_request_count(), 1);
  // 0.2 m away counts as the same place, so strength 2 takes over the pending entry of strength 1
  // and the budget is charged once, not twice.
  EXPECT_TRUE(add({3.2f, 0.0f, 0.0f}, 2.0f));
  ASSERT_EQ(material_effect_request_count(), 1);
  EXPECT_FLOAT_EQ(material_effect_request_at(0)->strength, 2.0f);
  EXPECT_EQ(material_effect_budget_count(1, 0), 1);
}

TEST_F(material_effect_test, effects_start_a_few_a_frame_and_give_their_budget_back_when_they_end) {
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(add({3.0f * i, 0.0f, 2.0f}));
  frame();
  // The second frame must start the rest of the eight, so the case holds for a frame limit from 4
  // to 8.
  EXPECT_EQ(effect_object_count(), MATERIAL_EFFECT_FRAME_WORK);
  frame();
  EXPECT_EQ(effect_object_count(), 8);
  advance_ms(600);  // one-shot effects of strength 1 end after 500 ms
  frame();
  frame();
  EXPECT_EQ(material_effect_request_count(), 0);
  EXPECT_EQ(effect_object_count(), 0);
  EXPECT_EQ(material_effect_budget_count(1, 0), 0);
}

TEST_F(material_effect_test, a_looping_slide_keeps_playing_while_requests_arrive) {
  material_effect_params p;
  p.kind = MATERIAL_EFFECT_SLIDE;
  p.effect_id = ROW;
  p.object = 42;
  p.position = from_camera({1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(material_effect_request_add(p));
  frame();
  ASSERT_EQ(effect_object_count(), 1);
  // The four rounds span 1200 ms, well past the 500 ms of a one-shot effect. A false return means
  // merged here, not lost: the merge keeps the loop alive over gaps of 300 ms, while the 600 ms
  // without a request below end it.
  for (int i = 0; i < 4; ++i) {
    advance_ms(300);
    p.position.x += 0.1f;
    EXPECT_FALSE(material_effect_request_add(p)) << "merged into the running one";
    frame();
    EXPECT_EQ(effect_object_count(), 1) << i;
  }
  advance_ms(600);
  frame();
  EXPECT_EQ(effect_object_count(), 0);
}

}  // namespace

namespace {

class impact_object : public object {
 public:
  explicit impact_object(float m) : mass(m) {}
  const char* get_class_name() override { return "impact_object"; }
  void release() override {}
  float get_mass() override { return mass; }
  float mass;
};

TEST_F(material_effect_test, contacts_between_still_objects_play_nothing_and_unanswered_materials_neither) {
  impact_object a(10.0f), b(10.0f);
  contact_record c;
  c.first = &a;
  c.second = &b;
  c.point_count = 1;
  EXPECT_FALSE(contact_impact_effect(c)) << "both still";
  // One moving side gets the contact past the stillness test, so the second refusal comes from the
  // missing size answer instead.
  c.points[0].first_velocity = {3.0f, 0.0f, 0.0f};
  c.points[0].separating_speed = 3.0f;
  EXPECT_FALSE(contact_impact_effect(c)) << "no material answers the size";
  EXPECT_EQ(material_effect_request_count(), 0);
}

}  // namespace
