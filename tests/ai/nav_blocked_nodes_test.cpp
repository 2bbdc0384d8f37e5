// What a detour group does to the level's nodes standing inside it: a group of characters leaves
// navpoints and action nodes alone, a parked vehicle's group marks the navpoint, sends the action
// node's user away and takes its prop down; when the vehicle leaves the node is usable again and
// its prop comes back.

#include <gtest/gtest.h>

#include <vector>

#include "ai/navigation/nav_blocked_links.h"
#include "ai/navigation/nav_detour_footprints.h"
#include "ai/navigation/nav_detour_groups.h"
#include "base/random.h"
#include "physics/physics_world.h"
#include "tests/ai/detour_square.h"
#include "tests/ai/nav_fixture.h"
#include "tests/world/level_objects/road_fixture.h"
#include "tests/world/node_types_fixture.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/level_node_hooks.h"

namespace {

constexpr object_handle USER = 0x7001;
object_handle g_user = OBJECT_HANDLE_NONE;
std::vector<object_handle> g_released;

object_handle node_user(object_handle) { return g_user; }
void release(object_handle human, object_handle) {
  g_released.push_back(human);
  g_user = OBJECT_HANDLE_NONE;
}
class blocked_nodes_test : public road_world {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    road_world::SetUp();
    random_seed(3);
    nav_detour_footprints_reset();
    nav_detour_groups_reset();
    action_node_types_clear();
    level_node_hooks& hooks = level_node_hooks_get();
    hooks.action_node_user = node_user;
    hooks.human_release_action_node = release;
    hooks.ambient_prop_create = make_prop;
    g_user = USER;
    g_released.clear();
    current = this;
    mesh_ = std::make_unique<nav_test_zone>(nav_grid{0.0f, 0.0f, 20.0f, 20.0f, 2.0f, 0.0f});
    ASSERT_EQ(node_types_load(node_type_record("crate", "allow_viz reusable", node_anim_state(1, 2),
                                               "<ambinet_prop_info><ambient_prop_type>crate</ambient_prop_type>"
                                               "<prop_creation_time>Before Entry Anim</prop_creation_time>"
                                               "</ambinet_prop_info>")),
              1);
  }
  void TearDown() override {
    nav_detour_groups_reset();
    nav_detour_footprints_reset();
    mesh_.reset();
    action_node_types_clear();
    level_node_hooks_reset();
    road_world::TearDown();
  }

  action_node* node_with_prop(const vector3& at) {
    prop_block block;
    prop_block_set_transform(&block, pk_op, at, matrix33());
    prop_block_add_string("crate", &block, pk_animation_type);
    action_node* n = action_node_from_object(object_create(w_, class_id("object_action_node"), &block, zone_, 0));
    prop_block_free(&block);
    EXPECT_NE(n, nullptr) << message();
    if (!n) return nullptr;
    n->flags_b |= OBJECT_B_STREAMED_IN;
    n->stream_in_out(true);
    n->prop = make_prop("crate", at + vector3{0.5f, 0.0f, 0.0f}, matrix33());
    return n;
  }

  // A footprint from (x0, z0) to (x1, z1), 2 m high, with the given detour flags.
  static void footprint(float x0, float z0, float x1, float z1, uint8_t flags) {
    nav_test_square_detour(x0, z0, x1, z1, 0.0f, 2.0f, flags);
  }
  // The footprints grouped, and the group's cells and nodes blocked.
  static nav_detour_group* group() {
    bool formed = false;
    nav_detour_group* g = nav_detour_cluster(nullptr, &formed);
    if (g) nav_detour_group_block_cells(g);
    return g;
  }

  // The props the nodes show: items of the test row.
  static object_handle make_prop(const char*, const vector3& at, const matrix33&) {
    object* o = current->create("item", at, current->zone_);
    return o ? o->handle : OBJECT_HANDLE_NONE;
  }

  static inline blocked_nodes_test* current = nullptr;
  std::unique_ptr<nav_test_zone> mesh_;
};

TEST_F(blocked_nodes_test, soldiers_leave_the_nodes_alone_and_a_parked_truck_blocks_them_until_it_leaves) {
  navpoint* point = this->point({9.0f, 0.0f, 10.0f}, NAVPOINT_PATH);
  action_node* node = node_with_prop({11.0f, 0.0f, 10.0f});
  ASSERT_TRUE(point && node);
  const object_handle first_prop = node->prop;
  ASSERT_NE(action_node_get_prop(node), nullptr);

  // Two soldiers standing side by side over both nodes: one group that blocks cells only.
  footprint(8.5f, 9.5f, 10.1f, 10.5f, 0);
  footprint(10.0f, 9.5f, 11.6f, 10.5f, 0);
  nav_detour_group* soldiers = group();
  ASSERT_NE(soldiers, nullptr);
  EXPECT_EQ(nav_detour_groups_in_use(), 1);
  EXPECT_FALSE(soldiers->flags & NAV_GROUP_OBJECT_BITS);
  EXPECT_GT(nav_detour_cell_links_in_use(), 0);
  EXPECT_EQ(nav_detour_navpoint_links_in_use(), 0);
  EXPECT_EQ(nav_detour_action_node_links_in_use(), 0);
  EXPECT_FALSE(point->blocked & NAVPOINT_DETOUR_BLOCKED);
  EXPECT_EQ(node->disabled, 0u);
  EXPECT_TRUE(g_released.empty());
  EXPECT_EQ(node->prop, first_prop);
  nav_detour_group_free(soldiers, nullptr);
  nav_detour_footprints_reset();

  // The truck parks over both: the navpoint is marked, the node's user sent away, its prop gone.
  footprint(8.0f, 9.0f, 12.0f, 11.0f, NAV_DETOUR_VEHICLE);
  nav_detour_group* truck = group();
  ASSERT_NE(truck, nullptr);
  EXPECT_TRUE(truck->flags & NAV_GROUP_VEHICLE);
  EXPECT_EQ(nav_detour_navpoint_links_in_use(), 1);
  EXPECT_EQ(nav_detour_action_node_links_in_use(), 1);
  EXPECT_TRUE(point->blocked & NAVPOINT_DETOUR_BLOCKED);
  EXPECT_NE(node->disabled, 0u);
  ASSERT_EQ(g_released.size(), 1u);
  EXPECT_EQ(g_released[0], USER);
  EXPECT_EQ(node->prop, OBJECT_HANDLE_NONE);
  const object* old_prop = object_from_handle(first_prop);
  EXPECT_TRUE(!old_prop || old_prop->is_being_destroyed());

  // The truck drives off: the marks go and the prop is made again at the node.
  nav_detour_group_free(truck, nullptr);
  EXPECT_EQ(nav_detour_navpoint_links_in_use(), 0);
  EXPECT_EQ(nav_detour_action_node_links_in_use(), 0);
  EXPECT_FALSE(point->blocked & NAVPOINT_DETOUR_BLOCKED);
  EXPECT_EQ(node->disabled, 0u);
  EXPECT_NE(node->prop, OBJECT_HANDLE_NONE);
  EXPECT_NE(action_node_get_prop(node), nullptr);
  EXPECT_EQ(g_released.size(), 1u);
}

}  // namespace
