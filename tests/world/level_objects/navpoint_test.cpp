// Navigation points: network numbers, which links are made, reading and writing their data,
// placing them on a small mesh (cell chains, the generated transition partner) and the graph
// search with its heap of 512.
#include <algorithm>

#include "ai/navigation/nav_blocked_navpoints.h"
#include "ai/navigation/navpoint_search.h"
#include "base/say_once.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/object_attach.h"

namespace {

// Both the mesh hooks and the installed grid are process-wide state, so a test that sets them must
// put them back. The hooks are copied once when the fixture is built and again in install_grid,
// which means TearDown has a valid set to restore even in a test that never installs a grid.
class navpoint_test : public road_world {
 protected:
  void TearDown() override {
    // The grid is uninstalled and the hooks restored before the base fixture tears down. Left in
    // place, they would send the next test's navpoints to the grid functions instead of the usual
    // ones.
    nav_cell_grid_install(nullptr);
    nav_hooks_get() = saved_hooks_;
    road_world::TearDown();
  }
  // A 4 x 4 grid of 2 m cells at the origin standing in for the mesh; cells in the last column are
  // blocked.
  void install_grid() {
    saved_hooks_ = nav_hooks_get();
    nav_hooks& nav = nav_hooks_get();
    nav.find_nearest_cell = nav_grid_find_nearest_cell;
    nav.find_nearest_border_point = nav_grid_find_nearest_border_point;
    nav.cell_clamp_point = nav_grid_cell_clamp_point;
    nav.cell_chain_head = nav_grid_cell_chain_head;
    nav.cell_set_chain_head = nav_grid_cell_set_chain_head;
    // Cells are numbered row by row, so i % 4 is the column. Cells 3, 7, 11 and 15 are blocked,
    // which covers x from 6 to 8.
    for (int i = 0; i < 16; ++i) walkable_[i] = (i % 4) != 3;
    nav_cell_grid grid;
    grid.origin = {0, 0, 0};
    grid.cell_size = 2.0f;
    grid.columns = grid.rows = 4;
    // The walkable bytes are a fixture member rather than a local array, so they outlive this
    // function and last until TearDown has uninstalled the grid.
    grid.walkable = walkable_;
    ASSERT_TRUE(nav_cell_grid_install(&grid));
  }
  uint8_t walkable_[16] = {};
  nav_hooks saved_hooks_ = nav_hooks_get();
};

TEST_F(navpoint_test, separate_chains_join_under_the_smaller_number) {
  navpoint* a1 = point({0, 0, 0}, NAVPOINT_PATROL);
  navpoint* a2 = point({2, 0, 0}, NAVPOINT_PATROL, {a1->handle});
  navpoint* b1 = point({0, 0, 9}, NAVPOINT_PATROL);
  navpoint* b2 = point({2, 0, 9}, NAVPOINT_PATROL, {b1->handle});
  ASSERT_TRUE(a1 && a2 && b1 && b2);
  EXPECT_EQ(a1->network_id, a2->network_id);
  EXPECT_EQ(b1->network_id, b2->network_id);
  ASSERT_NE(a1->network_id, b1->network_id);
  const uint16_t smaller = std::min(a1->network_id, b1->network_id);
  // The new point names b2 before a2, so the number it ends up with cannot simply be that of its
  // first link. The join also has to reach a1 and b1, which joint does not name itself.
  navpoint* joint = point({2, 0, 4}, NAVPOINT_PATROL, {b2->handle, a2->handle});
  ASSERT_NE(joint, nullptr);
  for (const navpoint* n : {a1, a2, b1, b2, joint}) EXPECT_EQ(n->network_id, smaller);
  EXPECT_FALSE(joint->navpoint_flags & NAVPOINT_END);
  // a2 carries the end flag although joint has named it as a link, while joint, made with two
  // links, does not. The flag is therefore no live count of a navpoint's links.
  EXPECT_TRUE(a2->navpoint_flags & NAVPOINT_END);
}

// Whether a link is made depends on the type of the point that lists it. The patrol point's
// request leaves both sides empty, while the ground point's request for the same pair of types
// fills both.
TEST_F(navpoint_test, a_patrol_point_does_not_link_a_ground_point_but_the_reverse_links_both) {
  navpoint* ground = point({0, 0, 0}, NAVPOINT_GROUND);
  navpoint* patrol = point({2, 0, 0}, NAVPOINT_PATROL, {ground->handle});
  ASSERT_TRUE(ground && patrol);
  EXPECT_EQ(patrol->link_count, 0);
  EXPECT_EQ(ground->link_count, 0);
  navpoint* ground2 = point({4, 0, 0}, NAVPOINT_GROUND, {patrol->handle});
  ASSERT_NE(ground2, nullptr);
  EXPECT_TRUE(navpoint_linked(ground2, patrol));
  EXPECT_TRUE(navpoint_linked(patrol, ground2));
  EXPECT_FALSE(patrol->changed);  // links read from a block mark nothing
}

TEST_F(navpoint_test, the_network_counter_skips_zero) {
  // The counter holds the last number handed out. From 65534 the next is 65535, and one more step
  // in 16 bits would give 0, so 1 comes instead.
  navpoint_network_counter() = 65534;
  EXPECT_EQ(navpoint_new_network_id(), 65535);
  EXPECT_EQ(navpoint_new_network_id(), 1);
}

TEST_F(navpoint_test, a_path_door_reads_back_as_a_path_with_the_door_flag_and_writes_version_3) {
  prop_block block;
  place(&block, {1, 2, 3});
  prop_block_add_string("Path Door", &block, pk_navpoint_type);
  navpoint* n = navpoint_from_object(make("navpoint", &block));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->navpoint_type, NAVPOINT_PATH);
  // The door is no type of its own after reading: it becomes the path type plus a flag, and the
  // path type is what gets written back below.
  EXPECT_TRUE(n->navpoint_flags & NAVPOINT_DOOR);
  prop_block out;
  ASSERT_TRUE(n->serialize_prop_block(&out, false));
  const uint8_t* data = nullptr;
  ASSERT_EQ(prop_block_get_buffer_view(pk_navpoint_data, &out, &data), NAVPOINT_DATA_BYTES);
  EXPECT_EQ(load_le32(data), 3u);
  EXPECT_EQ(load_le32(data + 4), static_cast<uint32_t>(NAVPOINT_PATH));
}

TEST_F(navpoint_test, navpoint_data_of_another_size_or_version_counts_as_absent) {
  // Each block carries both the data buffer and a type property set to stairs. A row that expects
  // patrol shows the buffer was used, and a row that expects stairs shows it was passed over in
  // favour of the property. Versions 2 and 3 are accepted, but the same arguments give flags only
  // in version 3.
  const struct {
    const char* what;
    std::vector<uint8_t> data;
    uint8_t type;
    uint8_t flags;
  } cases[] = {
      {"version 3 branch", navpoint_data_bytes(3, NAVPOINT_PATROL, 2), NAVPOINT_PATROL,
       NAVPOINT_BRANCH | NAVPOINT_PREFERRED},
      {"version 2 has no branch", navpoint_data_bytes(2, NAVPOINT_PATROL, 2), NAVPOINT_PATROL, 0},
      {"version 4", navpoint_data_bytes(4, NAVPOINT_PATROL, 1), NAVPOINT_STAIRS, 0},
      {"version 0", navpoint_data_bytes(0, NAVPOINT_PATROL, 1), NAVPOINT_STAIRS, 0},
      {"short", std::vector<uint8_t>(24, 1), NAVPOINT_STAIRS, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prop_block block;
    place(&block, {});
    add_buffer(&block, pk_navpoint_data, c.data);
    const uint8_t stairs = NAVPOINT_STAIRS;
    prop_block_set_value(&block, pk_navpoint_type.hash, &stairs, 1);
    navpoint* n = navpoint_from_object(make("navpoint", &block));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->navpoint_type, c.type);
    // The whole flag byte is compared, so a stray extra bit fails as well as a missing one.
    EXPECT_EQ(n->navpoint_flags, c.flags);
  }
}

TEST_F(navpoint_test, links_made_later_mark_the_save_and_unlinking_keeps_the_rest) {
  navpoint* a = point({0, 0, 0}, NAVPOINT_PATH);
  navpoint* b = point({2, 0, 0}, NAVPOINT_PATH);
  navpoint* c = point({4, 0, 0}, NAVPOINT_PATH);
  ASSERT_TRUE(navpoint_link(a, b, true));
  ASSERT_TRUE(navpoint_link(a, c, false));
  // Linking a pair that is already linked returns false and adds no second entry.
  EXPECT_FALSE(navpoint_link(a, c, false));
  EXPECT_TRUE(a->changed && b->changed);
  navpoint_unlink(a, b);
  ASSERT_EQ(a->link_count, 1);
  // b held the first slot. Once it is removed c is found in slot 0, so the list stays packed and
  // can be walked up to link_count.
  EXPECT_EQ(a->links[0], c);
  EXPECT_EQ(b->link_count, 0);
  // Ten links fill a navpoint.
  for (int i = 0; i < 12; ++i) navpoint_link(a, point({0, 0, 2.0f + i}, NAVPOINT_PATH), false);
  EXPECT_EQ(a->link_count, NAVPOINT_LINKS_MAX);
}

TEST_F(navpoint_test, streaming_in_places_navpoints_on_the_mesh) {
  install_grid();
  navpoint* walker = point({1, 0, 1}, NAVPOINT_PEDESTRIAN);
  navpoint* jump = point({3, 0, 3}, NAVPOINT_ROAD_JUMP);
  navpoint* jump2 = point({3.5f, 0, 3.5f}, NAVPOINT_ROAD_JUMP_DEST);
  navpoint* far = point({50, 0, 50}, NAVPOINT_PEDESTRIAN);
  ASSERT_TRUE(walker && jump && jump2 && far);
  // The order matters for the chain check: jump arrives in cell 5 before jump2 and stays the head,
  // so a later arrival goes behind it.
  for (navpoint* n : {walker, jump, jump2, far}) n->stream_in_out(true);
  EXPECT_EQ(walker->nav_cell, 0);
  // At 2 m per cell, (3, 3) is column 1, row 1, and 1 * 4 + 1 = 5. The point (3.5, 3.5) falls in
  // the same cell, while (50, 50) lies outside the grid and gets no cell.
  EXPECT_EQ(jump->nav_cell, 5);
  EXPECT_EQ(nav_grid_cell_chain_head(5), jump->handle);
  EXPECT_EQ(jump->chain_next, jump2->handle);
  EXPECT_EQ(far->nav_cell, NAV_CELL_NONE);
  // Leaving takes it out of its chain.
  object_destroy(jump, w_, false);
  // The chain is looked at after the pending deletes have run. The head must then have moved on to
  // jump2, or the cell would still name a navpoint that is gone.
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(nav_grid_cell_chain_head(5), jump2->handle);
}

TEST_F(navpoint_test, a_transition_off_the_mesh_gets_a_partner_on_its_border) {
  install_grid();
  // Beyond the walkable columns (x 0..6), at the height of the blocked column.
  navpoint* t = point({7.5f, 0, 3}, NAVPOINT_TRANSITION);
  ASSERT_NE(t, nullptr);
  t->stream_in_out(true);
  // The two swap roles: the original changes to the placed type, and the generated partner on the
  // mesh carries the plain transition type.
  EXPECT_EQ(t->navpoint_type, NAVPOINT_TRANSITION_PLACED);
  ASSERT_EQ(t->link_count, 1);
  navpoint* partner = t->links[0];
  EXPECT_EQ(partner->navpoint_type, NAVPOINT_TRANSITION);
  EXPECT_EQ(partner->network_id, t->network_id);
  // The partner was made at run time and not read from a block, so it has to be marked for the
  // save.
  EXPECT_TRUE(partner->changed);
  EXPECT_NE(partner->nav_cell, NAV_CELL_NONE);
  // The test streams in only t, so the partner must have been given its cell and put in that
  // cell's chain while t was being placed.
  EXPECT_EQ(nav_grid_cell_chain_head(partner->nav_cell), partner->handle);
  EXPECT_LT(partner->position.x, 6.0f);
}

TEST_F(navpoint_test, the_graph_search_follows_links_and_its_heap_refuses_past_512) {
  navpoint* chain[6];
  chain[0] = point({0, 0, 0}, NAVPOINT_PATH);
  for (int i = 1; i < 6; ++i) chain[i] = point({4.0f * i, 0, 0}, NAVPOINT_PATH, {chain[i - 1]->handle});
  // The shortcut joins both ends in two hops, but each is about 31.6 m, some 63 m in total. The
  // chain's five hops of 4 m come to 20 m, so the search has to pick six navpoints over three:
  // distance counts, not hops.
  navpoint* shortcut = point({10, 0, 30}, NAVPOINT_PATH, {chain[0]->handle, chain[5]->handle});
  ASSERT_NE(shortcut, nullptr);
  navpoint* path[16];
  ASSERT_EQ(navpoint_graph_search(chain[0], chain[5], path, 16), 6);
  EXPECT_EQ(path[0], chain[0]);
  EXPECT_EQ(path[5], chain[5]);
  // A blocked navpoint is passed by unless the switch admits it.
  nav_blocked_navpoint_add(chain[2]);
  ASSERT_EQ(navpoint_graph_search(chain[0], chain[5], path, 16), 3);
  EXPECT_EQ(path[1], shortcut);
  nav_blocked_navpoints_allow(true);
  EXPECT_EQ(navpoint_graph_search(chain[0], chain[5], path, 16), 6);
  // The switch is shared by later searches, so it is turned off again before going on.
  nav_blocked_navpoints_allow(false);
  object_destroy(chain[2], w_, false);
  world_run_pending(w_, PENDING_DELETE);
  // Deleting a blocked navpoint also removes its entry, so the list does not keep naming it.
  EXPECT_EQ(nav_blocked_navpoint_count(), 0);
  // The heap holds 512: the rest is refused and said once.
  navpoint_heap heap;
  heap.search_id = 77;
  navpoint* many[NAVPOINT_HEAP_MAX + 3];
  for (int i = 0; i < NAVPOINT_HEAP_MAX + 3; ++i) {
    many[i] = point({0.01f * i, 1, -5}, NAVPOINT_PATH);
    ASSERT_NE(many[i], nullptr) << i;
    navpoint_relax({}, many[i], &heap, nullptr, 0.0f);
  }
  EXPECT_EQ(heap.count, NAVPOINT_HEAP_MAX);
  EXPECT_TRUE(heap.overflowed);
  // Index 512 is the first one refused. It keeps search id 0 and not the heap's 77, so a refused
  // navpoint does not pass for one this search has already reached.
  EXPECT_EQ(many[NAVPOINT_HEAP_MAX]->search_id, 0u);
  float last = -1.0f;
  // Pop returns null once the heap is empty, which ends the loop. Cost plus heuristic may never
  // fall from one pop to the next, and the start value of -1 lets the first one through.
  for (navpoint* n = navpoint_heap_pop(&heap); n; n = navpoint_heap_pop(&heap)) {
    EXPECT_GE(n->search_cost + n->search_heuristic, last);
    last = n->search_cost + n->search_heuristic;
  }
}

}  // namespace

// The children's ring is circular: destroying the navpoints among an object's children visits each
// child once and ends, leaving the other children alone.
TEST_F(navpoint_test, destroying_the_child_navpoints_walks_the_ring_once) {
  navpoint* parent = point({0, 0, 0}, NAVPOINT_GROUND);
  navpoint* first = point({1, 0, 0}, NAVPOINT_GROUND);
  navpoint* second = point({2, 0, 0}, NAVPOINT_GROUND);
  object_path_road* other = straight(0.0f, 4.0f, 3.0f);
  ASSERT_TRUE(parent && first && second && other);
  // The road is attached between the two navpoints, so the walk has to step over a child it leaves
  // alone and still reach the second one. The casts give the list a single element type.
  for (object* child : {static_cast<object*>(first), static_cast<object*>(other), static_cast<object*>(second)})
    ASSERT_TRUE(object_attach_child(child, parent));
  ASSERT_EQ(object_child_count(parent), 3);
  object_destroy_child_navpoints(parent);
  // No pending delete is run before these checks, so the objects can still be read.
  EXPECT_TRUE(first->is_being_destroyed());
  EXPECT_TRUE(second->is_being_destroyed());
  EXPECT_FALSE(other->is_being_destroyed());
  EXPECT_FALSE(parent->is_being_destroyed());
}
