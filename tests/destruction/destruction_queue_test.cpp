/*
 * Checks the request queue itself: what the adders accept, merge or refuse, and what a pass
 * handles, keeps and drops. A test adds requests through the adder of each kind, may run
 * destruction_queue_process, and then reads the queue or the lists that the recording hooks
 * filled. Handles, piece counts, round state and sender come from hooks with fixed or
 * test-controlled answers. The match state decides the role: single player by default, the
 * authority or a client once network_mode is set.
 */
#include "destruction/destruction_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/match_state.h"
#include "base/message.h"
#include "services/multiplayer_services.h"
#include "world/object.h"

namespace {

// Gives the queue something to resolve. The instances are fixture members, so release has nothing
// to free.
class building_object : public object {
 public:
  const char* get_class_name() override { return "building"; }
  void release() override {}
};

// Static so that hooks without captures can read and fill it. SetUp restores every member, which
// keeps one test's records and settings out of the next.
struct queue_world {
  static inline std::map<object_handle, object*> objects;
  static inline std::vector<destruction_request> reported;
  static inline std::vector<int> handled_kinds;
  static inline bool sender_host = true;
  static inline int round = 1;
};

class destruction_queue_test : public ::testing::Test {
 protected:
  // Three buildings play different parts: 10 is fixed and loaded, 11 is dynamic, and 12 resolves
  // but has no pieces available. Tests pick a handle to reach a certain refusal.
  void SetUp() override {
    g_multi_match = multi_match_state{};
    destruction_queue_reset();
    queue_world::objects = {{10, &a_}, {11, &b_}, {12, &c_}};
    queue_world::reported.clear();
    queue_world::handled_kinds.clear();
    queue_world::sender_host = true;
    queue_world::round = 1;
    a_.handle = 10;
    b_.handle = 11;
    c_.handle = 12;
    destruction_queue_hooks hooks;
    // Checks with count before indexing, because operator[] would insert a null entry for an
    // unknown handle.
    hooks.resolve = [](object_handle h) { return queue_world::objects.count(h) ? queue_world::objects[h] : nullptr; };
    hooks.piece_count = [](object* o) { return o->handle == 12 ? -1 : 100; };  // 12 is not streamed in
    hooks.motion_type = [](object* o) { return o->handle == 11 ? 1 : 0; };     // 11 is dynamic
    hooks.link_count = [](object*) { return 50; };
    // Keeps a copy of each reported request, so a test can tell what was reported from what was
    // merely handled.
    multiplayer_services_get().report = [](const destruction_request& r) { queue_world::reported.push_back(r); };
    multiplayer_services_get().round_state = [] { return queue_world::round; };
    multiplayer_services_get().sender_is_host = [] { return queue_world::sender_host; };
    destruction_queue_hooks_install(&hooks);
    for (int k = 0; k < DESTRUCTION_KIND_COUNT; ++k) {
      destruction_handler_set(k, [](destruction_request& r) { queue_world::handled_kinds.push_back(r.kind); });
    }
  }
  // Handlers and hooks go before the queue reset, so that reset no longer reaches the test's
  // callbacks.
  void TearDown() override {
    for (int k = 0; k < DESTRUCTION_KIND_COUNT; ++k) destruction_handler_set(k, nullptr);
    destruction_queue_hooks_install(nullptr);
    multiplayer_services_reset();
    destruction_queue_reset();
    g_multi_match = multi_match_state{};
  }
  // One hit of damage 100 on a piece of building 10. The building, cause and damage stay the same,
  // so position, direction and piece alone decide whether two hits merge.
  static bool hit(int piece, vector3 at, vector3 dir) {
    direct_hit_entry e{piece, 100};
    return destruction_queue_add_direct_hit(10, OBJECT_HANDLE_NONE, 1, &e, at, dir, false);
  }
  static void networked_authority() {
    g_multi_match.network_mode = 1;
    g_multi_match.host = 1;
  }
  building_object a_, b_, c_;
};

TEST_F(destruction_queue_test, the_1025th_request_is_refused) {
  // Shardify requests do not merge, so each takes a record of its own and the loop fills the queue
  // exactly.
  for (int i = 0; i < DESTRUCTION_QUEUE_CAPACITY; ++i) ASSERT_TRUE(destruction_queue_add_shardify(false)) << i;
  EXPECT_FALSE(destruction_queue_add_shardify(false));
  EXPECT_EQ(destruction_queue_count(), DESTRUCTION_QUEUE_CAPACITY);
}

TEST_F(destruction_queue_test, close_direct_hits_merge_far_ones_and_an_eighth_piece_make_new_records) {
  // Cosine and sine of 20 degrees, for a direction slightly off the first hit's.
  const float c20 = 0.9396926f, s20 = 0.3420201f;
  ASSERT_TRUE(hit(1, {0, 0, 0}, {1, 0, 0}));
  // 0.4 away and 20 degrees off is still close enough to join the first record.
  ASSERT_TRUE(hit(2, {0.4f, 0, 0}, {c20, s20, 0}));
  EXPECT_EQ(destruction_queue_count(), 1);
  // This is 0.2 from the second hit but 0.6 from the first. It opens a new record, so the distance
  // is not measured from the latest hit that was merged.
  ASSERT_TRUE(hit(3, {0.6f, 0, 0}, {1, 0, 0}));
  EXPECT_EQ(destruction_queue_count(), 2);
  // The second record holds piece 3 and takes 4 to 9, which makes seven. Piece 10 no longer fits
  // and opens the third record.
  for (int p = 4; p <= 10; ++p) ASSERT_TRUE(hit(p, {0.6f, 0, 0}, {1, 0, 0}));
  EXPECT_EQ(destruction_queue_at(1)->entry_count, 7);
  EXPECT_EQ(destruction_queue_count(), 3);       // the eighth distinct piece
  ASSERT_TRUE(hit(3, {0.6f, 0, 0}, {1, 0, 0}));  // already listed: its damage is replaced
  EXPECT_EQ(destruction_queue_count(), 3);
}

TEST_F(destruction_queue_test, damage_keeps_eleven_bits_of_mantissa) {
  // Values up to 2047 fit in eleven bits and come back unchanged. Above that the low bits are cut
  // off, not rounded: 4095 loses one bit and gives 4094, and 1000000 loses nine, giving 1953 * 512
  // = 999936.
  struct {
    uint32_t in, out;
  } cases[] = {{0, 0}, {2047, 2047}, {2048, 2048}, {4095, 4094}, {1000000, 999936}};
  for (auto c : cases) EXPECT_EQ(destruction_damage_decode(destruction_damage_encode(c.in)), c.out) << c.in;
}

TEST_F(destruction_queue_test, priorities_put_removals_before_modes_slices_and_the_rest) {
  std::vector<destruction_request> q(6);
  int kinds[] = {1, 7, 13, 11, 8, 12};
  for (int i = 0; i < 6; ++i) q[i].kind = kinds[i];
  // Cancelling the request of kind 1 lifts it ahead of the removal, kind 8.
  q[0].flags = REQUEST_CANCELLED;
  std::sort(q.begin(), q.end(), [](const destruction_request& a, const destruction_request& b) {
    // The compare function gives a three-way result, while std::sort needs a strict less-than, so
    // a result of 0 has to count as false.
    return destruction_request_compare(a, b) < 0;
  });
  std::vector<int> order;
  for (auto& r : q) order.push_back(r.kind);
  EXPECT_EQ(order, (std::vector<int>{1, 8, 11, 13, 12, 7}));  // cancelled first; repair last outside the last substep
}

TEST_F(destruction_queue_test, single_player_handles_everything_and_ends_empty) {
  ASSERT_TRUE(hit(1, {}, {1, 0, 0}));
  ASSERT_TRUE(destruction_queue_add_network_destroy(11, OBJECT_HANDLE_NONE, false));
  destruction_queue_process();
  // The direct hit comes before the removal, as added: single player does not reorder by priority.
  EXPECT_EQ(queue_world::handled_kinds, (std::vector<int>{1, 8}));
  EXPECT_TRUE(queue_world::reported.empty());
  EXPECT_EQ(destruction_queue_count(), 0);
}

TEST_F(destruction_queue_test, a_networked_authority_keeps_deferred_requests_and_cuts_the_rest) {
  networked_authority();
  // Records 0 instead of the kind and defers the request, so it counts as handled while it stays
  // queued.
  destruction_handler_set(DESTRUCTION_EXPLOSION, [](destruction_request& r) {
    r.flags |= REQUEST_DEFERRED;
    queue_world::handled_kinds.push_back(0);
  });
  ASSERT_TRUE(destruction_queue_add_explosion(10, OBJECT_HANDLE_NONE, 3, 1.0f, {}, {0, 1, 0}, false));
  for (int i = 0; i < 29; ++i) ASSERT_TRUE(destruction_queue_add_shardify(false));
  // Round state 2 keeps 15 behind the head. Of the 30 requests five are handled, 15 stay and 10
  // are dropped; the deferred explosion is then added back, which makes 16.
  queue_world::round = 2;
  destruction_queue_process();
  EXPECT_EQ(queue_world::handled_kinds.size(), 5u);  // at most five per pass
  EXPECT_EQ(queue_world::reported.size(), 4u);       // the deferred one is not reported
  // The deferred explosion and the 15 kept behind the head wait for the next pass.
  ASSERT_EQ(destruction_queue_count(), 16);
  EXPECT_EQ(destruction_queue_at(0)->kind, DESTRUCTION_EXPLOSION);
  // The mark is cleared when the request is kept, so the next pass treats it as a fresh one.
  EXPECT_EQ(destruction_queue_at(0)->flags & REQUEST_DEFERRED, 0);
}

TEST_F(destruction_queue_test, a_networked_authority_keeps_30_in_round_state_1_and_waits_in_round_state_0) {
  networked_authority();
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(destruction_queue_add_shardify(false));
  // In round state 0 the pass neither handles nor drops anything, so all 50 wait.
  queue_world::round = 0;
  destruction_queue_process();
  EXPECT_EQ(destruction_queue_count(), 50);
  EXPECT_TRUE(queue_world::handled_kinds.empty());
  // The same backlog is now cut to 30, twice what round state 2 keeps.
  queue_world::round = 1;
  destruction_queue_process();
  EXPECT_EQ(destruction_queue_count(), 30);
}

TEST_F(destruction_queue_test, hostile_replayed_requests_are_refused_with_a_message) {
  g_multi_match.network_mode = 1;  // a client replaying what it received
  queue_world::sender_host = false;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The piece_count hook answers 100, so this index is far out of range.
  direct_hit_entry far_piece{60000, 5};
  // The cases are plain function pointers, so their lambdas cannot capture. That is why the shared
  // entry and the NaN are passed in as arguments.
  struct {
    const char* what;
    bool (*add)(const direct_hit_entry&, float);
  } cases[] = {
      {"NaN position",
       [](const direct_hit_entry&, float n) {
         return destruction_queue_add_explosion(10, OBJECT_HANDLE_NONE, 1, 1.0f, {n, 0, 0}, {0, 1, 0}, true);
       }},
      {"radius -1", [](const direct_hit_entry&,
                       float) { return destruction_queue_add_repair(10, {}, -1.0f, 1, OBJECT_HANDLE_NONE, true); }},
      {"piece index 60000",
       [](const direct_hit_entry& e, float) {
         return destruction_queue_add_direct_hit(10, OBJECT_HANDLE_NONE, 1, &e, {}, {1, 0, 0}, true);
       }},
      {"unknown handle", [](const direct_hit_entry&,
                            float) { return destruction_queue_add_network_destroy(999, OBJECT_HANDLE_NONE, true); }},
      {"kind 8 from a client",
       [](const direct_hit_entry&, float) {
         // Building 10 exists and the request is well formed. The refusal comes from the sender,
         // which sender_is_host reports as not being the host.
         return destruction_queue_add_network_destroy(10, OBJECT_HANDLE_NONE, true);
       }},
      {"kind 11 from a client",
       [](const direct_hit_entry&, float) {
         int32_t handles[] = {10};
         return destruction_queue_add_destruction_mode(handles, 1, true);
       }},
      {"cut radius NaN", [](const direct_hit_entry&,
                            float n) { return destruction_queue_add_cut(10, n, {}, OBJECT_HANDLE_NONE, 1, true); }},
      {"slice axis 5",
       [](const direct_hit_entry&, float) { return destruction_queue_add_slice(10, {}, 5, 0.0f, 0.0f, true); }},
      {"slice angle NaN",
       [](const direct_hit_entry&, float n) { return destruction_queue_add_slice(10, {}, 1, n, 0.0f, true); }},
      {"vehicle box extent -1",
       [](const direct_hit_entry&, float) {
         return destruction_queue_add_vehicle_box(10, OBJECT_HANDLE_NONE, 5, {}, {}, {1, -1, 1}, true);
       }},
      {"link 60000",
       [](const direct_hit_entry&, float) {
         // The first link is valid and the second is beyond the 50 that link_count reports. One
         // bad entry refuses the whole request, as the empty queue at the end confirms.
         int32_t links[] = {3, 60000};
         return destruction_queue_add_link_broken(10, links, 2, 0, true);
       }},
      {"a link request naming the piece with index 60000",
       [](const direct_hit_entry&, float) {
         // With REQUEST_PIECE_ENTRIES the numbers name pieces instead of links, and they are
         // checked in this form too.
         int32_t pieces[] = {60000};
         return destruction_queue_add_link_broken(10, pieces, 1, REQUEST_PIECE_ENTRIES, true);
       }},
      {"a shatter of the piece with index 60000",
       [](const direct_hit_entry&, float) {
         return destruction_queue_add_shatter(10, OBJECT_HANDLE_NONE, 60000, 5, {}, {}, true);
       }},
      {"collision with an unknown second building",
       [](const direct_hit_entry&, float) {
         vector3 at[2] = {}, dir[2] = {};
         int32_t pieces[2] = {1, 1};
         return destruction_queue_add_collision(10, 999, 5, at, dir, pieces, false, true);
       }},
      {"collision with an infinite direction",
       [](const direct_hit_entry&, float) {
         // One bad component in the first direction is enough; the second side is unused here,
         // with piece -1 and no second building.
         vector3 at[2] = {}, dir[2] = {{std::numeric_limits<float>::infinity(), 0, 0}, {}};
         int32_t pieces[2] = {1, -1};
         return destruction_queue_add_collision(10, OBJECT_HANDLE_NONE, 5, at, dir, pieces, false, true);
       }},
  };
  for (auto& c : cases) {
    // Cleared before each case, so a message left by the previous one cannot satisfy the check
    // below.
    msg_clear();
    EXPECT_FALSE(c.add(far_piece, nan)) << c.what;
    EXPECT_STRNE(thread_scratch_text(), "") << c.what;
  }
  EXPECT_EQ(destruction_queue_count(), 0);
  // Not replayed: a client makes no requests of its own.
  EXPECT_FALSE(destruction_queue_add_shardify(false));
  EXPECT_TRUE(destruction_queue_add_shardify(true));
}

TEST_F(destruction_queue_test, a_sub_piece_already_listed_adds_nothing) {
  // Piece 4 appears twice in the same call, so three inputs leave two entries.
  int32_t pieces[] = {4, 5, 4};
  ASSERT_TRUE(destruction_queue_add_sub_pieces(10, pieces, 3, false));
  ASSERT_EQ(destruction_queue_count(), 1);
  EXPECT_EQ(destruction_queue_at(0)->entry_count, 2);
}

TEST_F(destruction_queue_test, kind_adders_fill_the_fields_of_their_kind) {
  vector3 at[2] = {{1, 2, 3}, {4, 5, 6}}, dir[2] = {{0, 1, 0}, {1, 0, 0}};
  int32_t pieces[2] = {3, 4};
  ASSERT_TRUE(destruction_queue_add_collision(10, 11, 500, at, dir, pieces, true, false));
  // Merging adds the damage, 500 + 250 = 750, and keeps the strong flag of the first call although
  // this one passes false.
  ASSERT_TRUE(destruction_queue_add_collision(10, 11, 250, at, dir, pieces, false, false));  // same pieces: merged
  // Without a second building the request becomes a plain collision. Its second side is blanked:
  // piece 4 and the position at x = 4 are passed in but stored as -1 and 0.
  ASSERT_TRUE(destruction_queue_add_collision(10, OBJECT_HANDLE_NONE, 7, at, dir, pieces, false, false));
  ASSERT_TRUE(destruction_queue_add_shatter(10, 11, 5, 900, at[0], dir[0], false));
  ASSERT_TRUE(destruction_queue_add_cut(10, 2.5f, at[0], 11, 12, false));
  ASSERT_TRUE(destruction_queue_add_vehicle_box(10, 11, 1000, at[0], dir[0], {1, 2, 3}, false));
  ASSERT_TRUE(destruction_queue_add_slice(10, at[0], 2, 0.5f, -0.25f, false));
  // Seven calls give six records because the second collision merged.
  ASSERT_EQ(destruction_queue_count(), 6);
  const destruction_request& pair = *destruction_queue_at(0);
  EXPECT_EQ(pair.kind, DESTRUCTION_COLLISION_PAIR);
  EXPECT_EQ(pair.amount.damage, 750u);
  EXPECT_EQ(pair.flags, REQUEST_STRONG);
  EXPECT_EQ(pair.piece_b, 4);
  EXPECT_EQ(pair.target_b, 11u);
  EXPECT_FLOAT_EQ(pair.position_b.x, 4.0f);
  EXPECT_FLOAT_EQ(pair.direction_b.x, 1.0f);
  const destruction_request& simple = *destruction_queue_at(1);
  EXPECT_EQ(simple.kind, DESTRUCTION_COLLISION);
  EXPECT_EQ(simple.piece_b, -1);
  EXPECT_EQ(simple.target_b, OBJECT_HANDLE_NONE);
  EXPECT_FLOAT_EQ(simple.position_b.x, 0.0f);
  const destruction_request& shatter = *destruction_queue_at(2);
  EXPECT_EQ(shatter.piece, 5);
  EXPECT_EQ(shatter.amount.damage, 900u);
  EXPECT_EQ(shatter.cause, 11u);
  const destruction_request& cut = *destruction_queue_at(3);
  EXPECT_FLOAT_EQ(cut.amount.radius, 2.5f);
  EXPECT_EQ(cut.info, 12);
  EXPECT_FLOAT_EQ(cut.position.z, 3.0f);
  const destruction_request& box = *destruction_queue_at(4);
  EXPECT_EQ(box.kind, DESTRUCTION_VEHICLE_BOX);
  // For a vehicle box, position_b carries the extent {1, 2, 3} rather than a position.
  EXPECT_FLOAT_EQ(box.position_b.y, 2.0f);
  const destruction_request& slice = *destruction_queue_at(5);
  EXPECT_EQ(slice.entries.axis, 2);
  // A slice stores its two angles in position_b.x and position_b.y, and its axis in entries.
  EXPECT_FLOAT_EQ(slice.position_b.x, 0.5f);
  EXPECT_FLOAT_EQ(slice.position_b.y, -0.25f);
}

TEST_F(destruction_queue_test, link_requests_merge_by_entry_kind_and_continue_in_a_new_record_when_full) {
  int32_t links[] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(destruction_queue_add_link_broken(10, links, 5, 0, false));
  // Links 6 and 7 fill the first record to seven, and link 8 continues in a new one, so a single
  // call can span two records.
  ASSERT_TRUE(destruction_queue_add_link_broken(10, links + 5, 3, 0, false));
  ASSERT_EQ(destruction_queue_count(), 2);  // seven, then the eighth
  EXPECT_EQ(destruction_queue_at(0)->entry_count, 7);
  EXPECT_EQ(destruction_queue_at(1)->entries.links[0], 8);
  // Link 1 is already listed, but as a piece index it means something else, so it needs its own
  // record.
  ASSERT_TRUE(destruction_queue_add_link_broken(10, links, 1, REQUEST_PIECE_ENTRIES, false));
  ASSERT_EQ(destruction_queue_count(), 3);  // piece entries never join a record of links
  EXPECT_EQ(destruction_queue_at(2)->flags, REQUEST_PIECE_ENTRIES);
}

TEST_F(destruction_queue_test, cuts_need_a_streamed_in_building_and_repairs_a_fixed_one) {
  msg_clear();
  // Handle 12 resolves, but its piece count is -1, so the cut is refused with this exact message.
  EXPECT_FALSE(destruction_queue_add_cut(12, 1.0f, {}, OBJECT_HANDLE_NONE, 1, false));
  EXPECT_STREQ(thread_scratch_text(), "uh... trying to cut a zvk_mover that isn't streamed in: 12");
  // Building 11 has motion type 1, so the repair is refused, while the same repair on the fixed
  // building 10 goes through.
  EXPECT_FALSE(destruction_queue_add_repair(11, {}, 2.0f, 3, OBJECT_HANDLE_NONE, false));
  EXPECT_TRUE(destruction_queue_add_repair(10, {}, 2.0f, 3, OBJECT_HANDLE_NONE, false));
  EXPECT_EQ(destruction_queue_count(), 1);
}

TEST_F(destruction_queue_test, the_reset_empties_the_queue_and_resets_stamps_gate_rubble_and_stress) {
  static int rubble, stress;
  rubble = stress = 0;
  // Replaces two of the hooks installed by SetUp and leaves the others in place. Each counter must
  // read 1 after a single reset.
  destruction_queue_hooks_get().rubble_release_all = [] { ++rubble; };
  destruction_queue_hooks_get().stress_reset = [] { ++stress; };
  ASSERT_TRUE(destruction_queue_add_shardify(false));
  // Moves the stamp and the gate away from their reset values, so the checks below show that the
  // reset changed them.
  destruction_stamps_get().slice = 40;
  destruction_set_keep_fragments(false);
  destruction_queue_reset();
  EXPECT_EQ(destruction_queue_count(), 0);
  EXPECT_EQ(destruction_stamps_get().slice, -1);
  EXPECT_TRUE(destruction_keep_fragments());  // single player keeps fragments
  EXPECT_EQ(rubble, 1);
  EXPECT_EQ(stress, 1);
  // The reset depends on the match: for a networked authority it turns the gate off instead of on.
  networked_authority();
  destruction_queue_reset();
  EXPECT_FALSE(destruction_keep_fragments());
  // The first handled destruction-mode request turns the gate on.
  int32_t handles[] = {10};
  ASSERT_TRUE(destruction_queue_add_destruction_mode(handles, 1, false));
  // The gate opens when the request is handled, so the check comes after the pass and not right
  // after the adding.
  destruction_queue_process();
  EXPECT_TRUE(destruction_keep_fragments());
}

}  // namespace
