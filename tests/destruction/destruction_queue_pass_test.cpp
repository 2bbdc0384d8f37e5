// The destruction pass in a networked match (a recording network stand-in) and the active-mover
// queue that feeds the fracture pass.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "app/match_state.h"
#include "destruction/destruction_network.h"
#include "destruction/destruction_queue.h"
#include "destruction/zvk_mover.h"
#include "game/destruction_wiring.h"
#include "game/multiplayer_services_wiring.h"
#include "multi/destruction_frames.h"
#include "services/multiplayer_services.h"
#include "tests/destruction/destroyable_fixture.h"
#include "world/object.h"

namespace {

// State shared between the tests and the hooks. It is static because the hooks are lambdas without
// captures; destruction_pass_test puts every member back in its SetUp.
struct pass_world {
  static inline std::map<object_handle, object*> objects;
  static inline std::vector<int> handled;
  static inline int fractured = 0;
  static inline bool last = false;
  static inline int round = 2;
};

// The smallest object the queue can resolve a handle to. release does nothing because the instance
// is a member of the fixture and not its own allocation.
class building_object : public object {
 public:
  const char* get_class_name() override { return "building"; }
  void release() override {}
};

// Connects the game's wiring first and then lays the test's hooks and handlers over it. The order
// matters: whatever is set last is in force, so round_state and the handlers must follow the
// wiring calls.
void install_queue_hooks() {
  destruction_wiring_install();
  multiplayer_services_wiring_install();  // the network layer's recording stand-in, as the game wires it
  destruction_queue_hooks hooks;
  // Looks up with find, so an unknown handle gives null and adds no entry to the map.
  hooks.resolve = [](object_handle h) {
    auto it = pass_world::objects.find(h);
    return it == pass_world::objects.end() ? nullptr : it->second;
  };
  hooks.piece_count = [](object*) { return 100; };
  hooks.link_count = [](object*) { return 50; };
  hooks.motion_type = [](object*) { return 0; };
  multiplayer_services_get().round_state = [] { return pass_world::round; };
  hooks.last_substep = [] { return pass_world::last; };
  // Stands in for the real fracture pass and counts its calls, so a test can tell whether a pass
  // reached that stage.
  hooks.fracture_pass = [] {
    ++pass_world::fractured;
    return 0;
  };
  destruction_queue_hooks_install(&hooks);
  for (int k = 0; k < DESTRUCTION_KIND_COUNT; ++k) {
    // Every kind gets the same recording handler, so handled shows the order of handling. A test
    // that needs other behaviour replaces the handler of one kind afterwards.
    destruction_handler_set(k, [](destruction_request& r) { pass_world::handled.push_back(r.kind); });
  }
}

// With network_mode 1, host decides between the authority (1) and a client (0). A default
// multi_match_state, as SetUp leaves it, is single player.
void networked(bool host) {
  g_multi_match.network_mode = 1;
  g_multi_match.host = host ? 1 : 0;
}

void clear_queue_hooks() {
  for (int k = 0; k < DESTRUCTION_KIND_COUNT; ++k) destruction_handler_set(k, nullptr);
  destruction_queue_hooks_install(nullptr);
  multiplayer_services_reset();
  // Returns to single player before the queue reset, because that reset picks the keep-fragments
  // setting from the match state.
  g_multi_match = multi_match_state{};
  destruction_queue_reset();
  destruction_frames_reset();
}

class destruction_pass_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_multi_match = multi_match_state{};
    destruction_frames_reset();
    install_queue_hooks();
    destruction_queue_reset();
    // Handle 10 is the one building that resolves in these tests.
    pass_world::objects = {{10, &a_}};
    pass_world::handled.clear();
    pass_world::fractured = 0;
    pass_world::last = false;
    pass_world::round = 2;
    a_.handle = 10;
  }
  void TearDown() override { clear_queue_hooks(); }
  // Lists the kinds of the waiting requests from front to back, so a test can compare the whole
  // remainder at once.
  static std::vector<int> queued_kinds() {
    std::vector<int> kinds;
    for (int i = 0; i < destruction_queue_count(); ++i) kinds.push_back(destruction_queue_at(i)->kind);
    return kinds;
  }
  building_object a_;
};

// Of the 41 requests, the head of five is handled and 18 stay: three removals on top of the limit
// of 15, whose last three places go to the repairs. So 12 of the 30 shardify requests survive and
// 18 are dropped.
TEST_F(destruction_pass_test, the_cut_keeps_removals_behind_the_head_and_moves_trailing_repairs_up) {
  networked(true);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(destruction_queue_add_network_destroy(10, OBJECT_HANDLE_NONE, false));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(destruction_queue_add_shardify(false));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(destruction_queue_add_repair(10, {}, 1.0f, 2, OBJECT_HANDLE_NONE, false));
  destruction_queue_process();
  // Removals sort to the front, so all five places in the head are theirs.
  EXPECT_EQ(pass_world::handled, std::vector<int>(5, DESTRUCTION_NETWORK_DESTROY));
  // Behind the head: the three other removals, then 15 more of which the last three are the repairs.
  std::vector<int> expected(3, DESTRUCTION_NETWORK_DESTROY);
  expected.insert(expected.end(), 12, DESTRUCTION_SHARDIFY);
  expected.insert(expected.end(), 3, DESTRUCTION_REPAIR);
  EXPECT_EQ(queued_kinds(), expected);
}

TEST_F(destruction_pass_test, in_the_last_substep_repairs_are_handled_last_within_the_head) {
  networked(true);
  pass_world::last = true;
  // The repairs are added first but must be handled last, so the order comes from the pass and not
  // from the adding. Four requests fit in the head of five, so the cut plays no part.
  ASSERT_TRUE(destruction_queue_add_repair(10, {}, 1.0f, 2, OBJECT_HANDLE_NONE, false));
  ASSERT_TRUE(destruction_queue_add_repair(10, {}, 1.0f, 2, OBJECT_HANDLE_NONE, false));
  ASSERT_TRUE(destruction_queue_add_network_destroy(10, OBJECT_HANDLE_NONE, false));
  ASSERT_TRUE(destruction_queue_add_shardify(false));
  destruction_queue_process();
  EXPECT_EQ(pass_world::handled, (std::vector<int>{DESTRUCTION_NETWORK_DESTROY, DESTRUCTION_SHARDIFY,
                                                   DESTRUCTION_REPAIR, DESTRUCTION_REPAIR}));
  EXPECT_EQ(destruction_queue_count(), 0);
}

TEST_F(destruction_pass_test, the_authority_reports_into_numbered_frames_and_keeps_the_history) {
  networked(true);
  // REQUEST_DEFERRED, set by the handler, tells the pass to put the request back for next time and
  // leave it out of the report.
  destruction_handler_set(DESTRUCTION_EXPLOSION, [](destruction_request& r) { r.flags |= REQUEST_DEFERRED; });
  ASSERT_TRUE(destruction_queue_add_explosion(10, OBJECT_HANDLE_NONE, 1, 1.0f, {}, {0, 1, 0}, false));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(destruction_queue_add_shardify(false));
  destruction_queue_process();
  // A reference, so the checks after each further pass read the current counters.
  const destruction_frames_state& f = g_destruction_frames;
  EXPECT_EQ(f.frame_number, 1);
  EXPECT_EQ(f.frames_sent, 1);
  EXPECT_EQ(f.records_sent, 2);  // the deferred explosion is not reported
  EXPECT_FALSE(f.frame_open);
  EXPECT_EQ(destruction_history_total(), 2);  // three handled, one kept
  EXPECT_EQ(destruction_queue_count(), 1);
  destruction_queue_process();   // the explosion again, deferred again
  EXPECT_EQ(f.frame_number, 1);  // nothing reported: no frame
  EXPECT_EQ(destruction_history_total(), 2);
  // Without a handler nothing defers the explosion any more. The pass then completes it: it opens
  // frame 2, raises the records from 2 to 3 and leaves the queue empty.
  destruction_handler_set(DESTRUCTION_EXPLOSION, nullptr);
  destruction_queue_process();
  EXPECT_EQ(f.frame_number, 2);
  EXPECT_EQ(f.records_sent, 3);
  EXPECT_EQ(destruction_history_total(), 3);
  EXPECT_EQ(destruction_queue_count(), 0);
}

TEST_F(destruction_pass_test, requests_added_by_handlers_wait_for_the_next_pass_and_never_merge_into_handled_ones) {
  networked(true);
  destruction_handler_set(DESTRUCTION_DIRECT_HIT, [](destruction_request& r) {
    pass_world::handled.push_back(r.kind);
    // Stops at the second call. Otherwise the handler would queue a new request in each pass and
    // the queue would not end empty.
    if (pass_world::handled.size() > 1) return;
    // The same piece, position and direction as the request in progress, which would normally
    // merge. The damage of 5 instead of 100 shows that the waiting request is the new one.
    direct_hit_entry again{r.entries.hits[0].piece, 5};
    ASSERT_TRUE(
        destruction_queue_add_direct_hit(10, OBJECT_HANDLE_NONE, 1, &again, r.raw_position, r.raw_direction, false));
  });
  direct_hit_entry hit{4, 100};
  ASSERT_TRUE(destruction_queue_add_direct_hit(10, OBJECT_HANDLE_NONE, 1, &hit, {}, {1, 0, 0}, false));
  destruction_queue_process();
  EXPECT_EQ(pass_world::handled.size(), 1u);
  ASSERT_EQ(destruction_queue_count(), 1);  // the handler's own request, for the next pass
  EXPECT_EQ(destruction_queue_at(0)->entries.hits[0].damage, 5);
  destruction_queue_process();
  EXPECT_EQ(pass_world::handled.size(), 2u);
  EXPECT_EQ(destruction_queue_count(), 0);
  // In single player what handlers add during the pass is dropped with the rest.
  g_multi_match = multi_match_state{};
  // Rearms the handler: it adds its follow-up while handled holds one entry, so with the old
  // entries left in place this part would prove nothing.
  pass_world::handled.clear();
  ASSERT_TRUE(destruction_queue_add_direct_hit(10, OBJECT_HANDLE_NONE, 1, &hit, {}, {1, 0, 0}, false));
  destruction_queue_process();
  EXPECT_EQ(pass_world::handled.size(), 1u);
  EXPECT_EQ(destruction_queue_count(), 0);
}

TEST_F(destruction_pass_test, a_client_replays_empties_its_queue_and_fractures_only_with_a_frame_due) {
  networked(false);
  EXPECT_FALSE(destruction_queue_add_shardify(false));  // a client makes no requests of its own
  // The last argument marks a request as replayed from the network, which is what lets a client
  // queue it.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(destruction_queue_add_shardify(true));
  destruction_queue_process();
  EXPECT_EQ(pass_world::handled.size(), 3u);
  EXPECT_EQ(destruction_queue_count(), 0);
  // Handling replayed requests does not trigger fracturing on a client; that waits for
  // received_due.
  EXPECT_EQ(pass_world::fractured, 0);
  EXPECT_EQ(g_destruction_frames.frames_sent, 0);
  // Set by hand in place of a frame arriving from the authority. The next pass fractures once and
  // counts the frame as finished, although its queue is empty.
  g_destruction_frames.received_due = true;
  destruction_queue_process();
  EXPECT_EQ(pass_world::fractured, 1);
  EXPECT_EQ(g_destruction_frames.received_finished, 1);
}

TEST_F(destruction_pass_test, single_player_reports_nothing_and_runs_the_fracture_pass_every_time) {
  ASSERT_TRUE(destruction_queue_add_shardify(false));
  destruction_queue_process();
  // The second pass has no requests left, yet it fractures too, since in single player the step
  // does not depend on them.
  destruction_queue_process();
  EXPECT_EQ(pass_world::fractured, 2);
  EXPECT_EQ(g_destruction_frames.frame_number, 0);
  EXPECT_EQ(destruction_history_total(), 0);
}

// The active-mover queue over real shapes of a grid building.
class mover_queue_test : public destroyable_test {
 protected:
  // destruction_queue_install comes after install_queue_hooks and the reset, so nothing in this
  // set-up replaces what it installs.
  void SetUp() override {
    destroyable_test::SetUp();
    g_multi_match = multi_match_state{};
    destruction_frames_reset();
    install_queue_hooks();
    destruction_queue_reset();
    destruction_queue_install();
    pass_world::handled.clear();
    pass_world::fractured = 0;
    // Three pieces in a row, which gives the tests piece indices 0 to 2.
    base_ = load_grid("movers", 3, 1, 1);
    ASSERT_NE(base_, nullptr);
  }
  void TearDown() override {
    // Queue entries point at the movers, so the queue is emptied before buildings_ destroys them.
    // The buildings go in turn before the base fixture, because their shapes were made from its
    // grid.
    mover_queue_entry list[8];
    mover_queue_take(list, 8);  // nothing stays queued past the test
    buildings_.clear();
    clear_queue_hooks();
    destroyable_test::TearDown();
  }
  // Makes a building with its own shape from the shared grid, all pieces attached. The owner must
  // be set on the shape, since the tests queue pieces through the shape and expect the mover to
  // enter the queue. The default uid is the highest value, so it sorts last.
  zvk_mover* building(uint32_t key, object_handle handle, uint32_t uid = 0xffffffffu) {
    auto m = std::make_unique<zvk_mover>();
    m->type = 2;
    m->subtype = 1;
    m->handle = handle;
    m->destruct_uid = uid;
    m->shape = destroyable_shape_create(base_, key);
    destroyable_shape_set_owner_mover(m->shape, m.get());
    attach_all(m->shape);
    buildings_.push_back(std::move(m));
    return buildings_.back().get();
  }
  const destroyable_base* base_ = nullptr;
  // Held by pointer, so the addresses given out by building() stay valid while the vector grows.
  std::vector<std::unique_ptr<zvk_mover>> buildings_;
};

TEST_F(mover_queue_test, queued_pieces_queue_their_building_once_and_removal_fills_the_slot) {
  zvk_mover* a = building(1, 30);
  zvk_mover* b = building(2, 31);
  // Two pieces of one building make one entry, so three queued pieces give a count of 2.
  destroyable_shape_queue_piece(a->shape, 0);
  destroyable_shape_queue_piece(a->shape, 1);
  destroyable_shape_queue_piece(b->shape, 0);
  EXPECT_EQ(mover_queue_count(), 2);
  EXPECT_EQ(a->active_index, 0);
  EXPECT_EQ(b->active_index, 1);
  // The other building moves from slot 1 into the freed slot 0, and its active_index has to follow
  // or a later removal would hit the wrong entry.
  mover_queue_remove(a);
  EXPECT_EQ(a->active_index, -1);
  EXPECT_EQ(b->active_index, 0);
  EXPECT_EQ(mover_queue_count(), 1);
}

TEST_F(mover_queue_test, the_take_lists_buildings_with_work_and_a_match_orders_them_by_uid_then_handle) {
  zvk_mover* idle = building(1, 40, 1);
  zvk_mover* late = building(2, 41, 0xffffffffu);
  zvk_mover* second = building(3, 43, 7);
  zvk_mover* first = building(4, 42, 7);
  destroyable_shape_queue_piece(idle->shape, 0);
  // With its piece taken back, this building must be missing from the list, yet its active_index
  // must still end at -1.
  destroyable_shape_unqueue_piece(idle->shape, 0);  // nothing left to split
  // Queued in the reverse of the expected order. Two share uid 7, so handle 42 goes before 43, and
  // uid 0xffffffff comes last.
  for (zvk_mover* m : {late, second, first}) destroyable_shape_queue_piece(m->shape, 2);
  networked(true);
  mover_queue_entry list[8];
  ASSERT_EQ(mover_queue_take(list, 8), 3);
  EXPECT_EQ(list[0].building, first);
  EXPECT_EQ(list[1].building, second);
  EXPECT_EQ(list[2].building, late);
  EXPECT_EQ(list[0].destruct_uid, 7u);
  EXPECT_EQ(mover_queue_count(), 0);
  for (zvk_mover* m : {idle, late, second, first}) EXPECT_EQ(m->active_index, -1);
}

TEST_F(mover_queue_test, preparation_drops_dead_dynamic_links_and_settles_a_fixed_building) {
  static int settled;
  settled = 0;
  // Link 9 is the dead one; any other number counts as live.
  destruction_queue_hooks_get().dynamic_link_live = [](object*, int link) { return link != 9; };
  destruction_queue_hooks_get().links_settled = [](object*) { ++settled; };
  zvk_mover* m = building(1, 50);
  m->mtype = 0;
  m->mover_flags = MOVER_DYNAMIC_LINKS;
  m->zvk_flags = ZVK_UNTOUCHED;
  destroyable_piece_state& live = m->shape->state->pieces[0];
  destroyable_piece_state& dead = m->shape->state->pieces[1];
  live.flags |= PIECE_STATE_DYNAMIC_LINK;
  live.dynamic_link = 3;
  dead.flags |= PIECE_STATE_DYNAMIC_LINK;
  dead.dynamic_link = 9;
  // Set by hand so that the preparation looks at the links again. It is set once more before the
  // second call, and the last check shows that the preparation clears it.
  m->shape->flags |= SHAPE_CHANGED;
  EXPECT_TRUE(mover_prepare_fracture(m));  // the dead link's piece is now in the work ring
  EXPECT_FALSE(dead.flags & PIECE_STATE_DYNAMIC_LINK);
  EXPECT_TRUE(dead.flags & PIECE_STATE_QUEUED);
  EXPECT_EQ(m->mover_flags, MOVER_DYNAMIC_LINKS);  // a live link remains
  EXPECT_EQ(settled, 0);
  // Now the last live link is dead too. With none left the mover loses MOVER_DYNAMIC_LINKS, is
  // told to collect anchors, stops being untouched and reports settled once.
  live.dynamic_link = 9;
  m->shape->flags |= SHAPE_CHANGED;
  mover_prepare_fracture(m);
  EXPECT_EQ(m->mover_flags, MOVER_COLLECT_ANCHORS);
  EXPECT_EQ(m->zvk_flags & ZVK_UNTOUCHED, 0u);
  EXPECT_EQ(settled, 1);
  EXPECT_FALSE(m->shape->flags & SHAPE_CHANGED);
}

TEST_F(mover_queue_test, the_fracture_step_walks_the_taken_buildings_and_marks_a_silent_frame) {
  static std::vector<object_handle> fractured;
  fractured.clear();
  // Records the handle of each building the fracture step visits, in the order of the visits.
  destruction_queue_hooks_get().fracture_building = [](const mover_queue_entry& e) {
    fractured.push_back(e.handle);
    return true;
  };
  zvk_mover* m = building(1, 60);
  destroyable_shape_queue_piece(m->shape, 1);
  networked(true);
  destruction_queue_process();
  EXPECT_EQ(fractured, std::vector<object_handle>{60});
  // No request was handled, so an empty marker told the others of the fracture.
  EXPECT_EQ(g_destruction_frames.records_sent, 1);
  EXPECT_EQ(g_destruction_frames.appended_kinds[0], DESTRUCTION_SHARDIFY);
  destruction_queue_process();
  EXPECT_EQ(fractured.size(), 1u);  // taken once
}

TEST_F(mover_queue_test, the_queue_holds_4000_buildings) {
  // Plain movers without shapes, one more than fits. The vector gets its full size at once, so the
  // queued addresses do not move.
  std::vector<zvk_mover> many(MOVER_QUEUE_CAPACITY + 1);
  for (zvk_mover& m : many) mover_queue_add(&m);
  EXPECT_EQ(mover_queue_count(), MOVER_QUEUE_CAPACITY);
  // The refused mover must keep -1, or it would claim a slot it does not hold.
  EXPECT_EQ(many.back().active_index, -1);
  mover_queue_entry none[1];
  // A list of one is enough, since movers without shapes are not listed, but the take still
  // empties the whole queue. That matters here: the vector is destroyed before TearDown runs, and
  // no entry may point into it by then.
  EXPECT_EQ(mover_queue_take(none, 1), 0);  // no shapes: nothing to split
  EXPECT_EQ(many[0].active_index, -1);
}

}  // namespace
