// The building scan: buildings near the character become "building" facts, and a character
// standing in two building boxes is inside the one whose attached navpoint is nearer, unless it
// stands on a navigation cell at ground level (outdoors, between the boxes of the buildings around
// it). Building movers of a class of the test's own (a box round their position) in the world of
// the behaviour bed (its walkable foot mesh over a flat ground).
#include <gtest/gtest.h>

#include "ai/navigation/nav_point_queries.h"
#include "ai/perception/ai_budgets.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/perception.h"
#include "base/message.h"
#include "destruction/object_mover.h"
#include "tests/ai/behaviour_bed.h"
#include "world/object_hierarchy.h"
#include "world/object_type_registry.h"

namespace perception_buildings_cases {
namespace {

constexpr int BUILDINGS = 2;

// A whole building mover: a box of 20 x 10 x 20 m round its position.
class box_building : public object_mover {
 public:
  const char* get_class_name() override { return "test_box_building"; }
  void release() override { in_use = false; }
  void get_local_bbox(vector3* min, vector3* max) override {
    *min = {-10.0f, 0.0f, -10.0f};
    *max = {10.0f, 10.0f, 10.0f};
  }
  bool in_use = false;
};

box_building g_buildings[BUILDINGS];

uint32_t building_class() {
  static const uint32_t id = [] {
    uint32_t out = 0;
    const bool ok = object_type_registry_register(
        &out, "test_box_building",
        []() -> object* {
          for (box_building& b : g_buildings)
            if (!b.in_use) {
              b.in_use = true;
              return &b;
            }
          return nullptr;
        },
        [](uint8_t* type, uint8_t* subtype) {
          *type = OBJECT_TYPE_MOVER;
          *subtype = OBJECT_SUBTYPE_BUILDING_MOVER;
        },
        [] { return 0; }, [] { return "test_box_building"; }, 0, BUILDINGS);
    EXPECT_TRUE(ok) << thread_scratch_text();
    return out;
  }();
  return id;
}

// A navpoint attached to a building: only its type and place are read.
class navpoint_stand_in : public object {
 public:
  navpoint_stand_in() { type = OBJECT_TYPE_NAVPOINT; }
  const char* get_class_name() override { return "test_navpoint"; }
  void release() override {}
};

class building_scan_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    ai_budgets_reset();
    n_ = thinker();
  }
  void TearDown() override {
    for (box_building& b : g_buildings) b.first_child = nullptr;
    armed_test::TearDown();
  }
  // A building whose box holds the character, with the navpoint attached.
  object* building(vector3 offset, navpoint_stand_in* nav) {
    prop_block block;
    const vector3 at = n_->position + offset;
    float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    object* b = object_create(w_, building_class(), &block, zone_, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    EXPECT_NE(b, nullptr) << thread_scratch_text();
    if (!b) return nullptr;
    nav->next_sibling = nullptr;
    b->first_child = nav;
    return b;
  }
  npc* n_ = nullptr;
};

TEST_F(building_scan_test, inside_two_boxes_the_one_with_the_nearer_navpoint_comes_first) {
  navpoint_stand_in navs[2];
  object* left = building({-2.0f, 0.0f, 0.0f}, &navs[0]);
  object* right = building({2.0f, 0.0f, 0.0f}, &navs[1]);
  ASSERT_TRUE(left && right);
  // Either building's navpoint the nearer: the navpoint decides, not the list's order.
  struct row {
    float left_nav;
    float right_nav;
    object* first;
  };
  for (const row& r : {row{3.0f, 8.0f, left}, row{8.0f, 3.0f, right}}) {
    navs[0].position = n_->position + vector3{r.left_nav, 0.0f, 0.0f};
    navs[1].position = n_->position + vector3{r.right_nav, 0.0f, 0.0f};
    ai_awareness* a = aw(n_);
    a->building_scan_position = n_->position + vector3{100.0f, 0.0f, 0.0f};  // moved: query the world
    ai_budgets_update();
    ASSERT_TRUE(ai_scan_buildings(a));
    EXPECT_EQ(ai_awareness_count(a, AI_AW_BUILDING), 2);
    const ai_awareness_entry* first = ai_awareness_head(a, AI_AW_BUILDING);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->handle, r.first->handle) << r.left_nav;
    EXPECT_FLOAT_EQ(first->value, 0.1f);
    EXPECT_TRUE(first->flags & AI_PF_OWN);
    EXPECT_TRUE(a->inside_building);
    ai_awareness_clear_kind(a, AI_AW_BUILDING);
    ai_awareness_pool_put_list(&a->pending);
  }
}

// The character's current cell is a foot cell at ground level: it stands outdoors whatever the
// building boxes round it say; lifted 3 m above the ground (an upper floor) it is inside again.
TEST_F(building_scan_test, a_character_on_a_ground_level_cell_is_never_inside_a_building) {
  walkable(8.0f);
  navpoint_stand_in navs[2];
  object* left = building({-2.0f, 0.0f, 0.0f}, &navs[0]);
  object* right = building({2.0f, 0.0f, 0.0f}, &navs[1]);
  ASSERT_TRUE(left && right);
  navs[0].position = n_->position + vector3{3.0f, 0.0f, 0.0f};
  navs[1].position = n_->position + vector3{8.0f, 0.0f, 0.0f};
  nav_handle handle = NAV_HANDLE_NONE;
  ASSERT_NE(nav_find_nearest_cell(n_->position, NAV_MESH_FOOT, &handle, true, NAV_ALLOW_ALL, nullptr), nullptr);
  n_->path.current_cell.words[0] = static_cast<int32_t>(static_cast<uint32_t>(handle));
  n_->path.current_cell.words[1] = static_cast<int32_t>(static_cast<uint32_t>(handle >> 32));
  struct row {
    float height;
    bool on_cell;
    bool inside;
    const char* what;
  };
  const row rows[] = {
      {0.0f, true, false, "on the ground cell"},
      {0.2f, true, false, "within the ground margin"},
      {3.0f, true, true, "an upper floor above the cell"},
      {0.0f, false, true, "no current cell"},
  };
  const vector3 ground = n_->position;
  const nav_cell_handle cell = n_->path.current_cell;
  for (const row& r : rows) {
    n_->position = ground + vector3{0.0f, r.height, 0.0f};
    n_->path.current_cell = r.on_cell ? cell : nav_cell_handle{};
    ai_awareness* a = aw(n_);
    a->building_scan_position = n_->position + vector3{100.0f, 0.0f, 0.0f};  // moved: query the world
    ai_budgets_update();
    ASSERT_TRUE(ai_scan_buildings(a));
    EXPECT_EQ(ai_awareness_count(a, AI_AW_BUILDING), 2) << r.what;
    EXPECT_EQ(a->inside_building, r.inside) << r.what;
    const ai_awareness_entry* first = ai_awareness_head(a, AI_AW_BUILDING);
    ASSERT_NE(first, nullptr);
    if (r.inside) {
      EXPECT_EQ(first->handle, left->handle) << r.what << ": the nearer navpoint's building";
    }
    ai_awareness_clear_kind(a, AI_AW_BUILDING);
    ai_awareness_pool_put_list(&a->pending);
  }
}

}  // namespace
}  // namespace perception_buildings_cases
