#include "destruction/destruction_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "base/message.h"
#include "multi/multi_match.h"
#include "world/object.h"

namespace {

class building_object : public object {
 public:
  const char* get_class_name() override { return "building"; }
  void release() override {}
};

struct queue_world {
  static inline std::map<object_handle, object*> objects;
  static inline std::vector<destruction_request> reported;
  static inline std::vector<int> handled_kinds;
  static inline bool sender_host = true;
  static inline int round = 1;
};

class destruction_queue_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_multi_match = multi_match_state{};
    destruction_queue_reset();
    queue_world::objects = {{10, &a_}, {11, &b_}};
    queue_world::reported.clear();
    queue_world::handled_kinds.clear();
    queue_world::sender_host = true;
    queue_world::round = 1;
    a_.handle = 10;
    b_.handle = 11;
    destruction_queue_hooks hooks;
    hooks.resolve = [](object_handle h) { return queue_world::objects.count(h) ? queue_world::objects[h] : nullptr; };
    hooks.piece_count = [](object*) { return 100; };
    hooks.link_count = [](object*) { return 50; };
    hooks.report = [](const destruction_request& r) { queue_world::reported.push_back(r); };
    hooks.round_state = [] { return queue_world::round; };
    hooks.sender_is_host = [] { return queue_world::sender_host; };
    destruction_queue_hooks_install(&hooks);
    for (int k = 0; k < DESTRUCTION_KIND_COUNT; ++k) {
      destruction_handler_set(k, [](destruction_request& r) { queue_world::handled_kinds.push_back(r.kind); });
    }
  }
  void TearDown() override {
    for (int k = 0; k < DESTRUCTION_KIND_COUNT; ++k) destruction_handler_set(k, nullptr);
    destruction_queue_hooks_install(nullptr);
    destruction_queue_reset();
    g_multi_match = multi_match_state{};
  }
  static bool hit(int piece, vector3 at, vector3 dir) {
    direct_hit_entry e{piece, 100};
    return destruction_queue_add_direct_hit(10, OBJECT_HANDLE_NONE, 1, &e, at, dir, false);
  }
  static void networked_authority() {
    g_multi_match.network_mode = 1;
    g_multi_match.host = 1;
  }
  building_object a_, b_;
};

TEST_F(destruction_queue_test, the_1025th_request_is_refused) {
  for (int i = 0; i < DESTRUCTION_QUEUE_CAPACITY; ++i) ASSERT_TRUE(destruction_queue_add_shardify(false)) << i;
  EXPECT_FALSE(destruction_queue_add_shardify(false));
  EXPECT_EQ(destruction_queue_count(), DESTRUCTION_QUEUE_CAPACITY);
}

TEST_F(destruction_queue_test, close_direct_hits_merge_far_ones_and_an_eighth_piece_make_new_records) {
  const float c20 = 0.9396926f, s20 = 0.3420201f;
  ASSERT_TRUE(hit(1, {0, 0, 0}, {1, 0, 0}));
  ASSERT_TRUE(hit(2, {0.4f, 0, 0}, {c20, s20, 0}));
  EXPECT_EQ(destruction_queue_count(), 1);
  ASSERT_TRUE(hit(3, {0.6f, 0, 0}, {1, 0, 0}));
  EXPECT_EQ(destruction_queue_count(), 2);
  for (int p = 4; p <= 10; ++p) ASSERT_TRUE(hit(p, {0.6f, 0, 0}, {1, 0, 0}));
  EXPECT_EQ(destruction_queue_at(1)->entry_count, 7);
  EXPECT_EQ(destruction_queue_count(), 3);       // the eighth distinct piece
  ASSERT_TRUE(hit(3, {0.6f, 0, 0}, {1, 0, 0}));  // already listed: its damage is replaced
  EXPECT_EQ(destruction_queue_count(), 3);
}

TEST_F(destruction_queue_test, damage_keeps_eleven_bits_of_mantissa) {
  struct {
    uint32_t in, out;
  } cases[] = {{0, 0}, {2047, 2047}, {2048, 2048}, {4095, 4094}, {1000000, 999936}};
  for (auto c : cases) EXPECT_EQ(destruction_damage_decode(destruction_damage_encode(c.in)), c.out) << c.in;
}

TEST_F(destruction_queue_test, priorities_put_removals_before_modes_slices_and_the_rest) {
  std::vector<destruction_request> q(6);
  int kinds[] = {1, 7, 13, 11, 8, 12};
  for (int i = 0; i < 6; ++i) q[i].kind = kinds[i];
  q[0].flags = REQUEST_CANCELLED;
  std::sort(q.begin(), q.end(), [](const destruction_request& a, const destruction_request& b) {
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
  EXPECT_EQ(queue_world::handled_kinds, (std::vector<int>{1, 8}));
  EXPECT_TRUE(queue_world::reported.empty());
  EXPECT_EQ(destruction_queue_count(), 0);
}

TEST_F(destruction_queue_test, a_networked_authority_keeps_deferred_requests_and_cuts_the_rest) {
  networked_authority();
  destruction_handler_set(DESTRUCTION_EXPLOSION, [](destruction_request& r) {
    r.flags |= REQUEST_DEFERRED;
    queue_world::handled_kinds.push_back(0);
  });
  ASSERT_TRUE(destruction_queue_add_explosion(10, OBJECT_HANDLE_NONE, 3, 1.0f, {}, {0, 1, 0}, false));
  for (int i = 0; i < 29; ++i) ASSERT_TRUE(destruction_queue_add_shardify(false));
  queue_world::round = 2;
  destruction_queue_process();
  EXPECT_EQ(queue_world::handled_kinds.size(), 5u);  // at most five per pass
  EXPECT_EQ(queue_world::reported.size(), 4u);       // the deferred one is not reported
  // The deferred explosion and the 15 kept behind the head wait for the next pass.
  ASSERT_EQ(destruction_queue_count(), 16);
  EXPECT_EQ(destruction_queue_at(0)->kind, DESTRUCTION_EXPLOSION);
  EXPECT_EQ(destruction_queue_at(0)->flags & REQUEST_DEFERRED, 0);
}

TEST_F(destruction_queue_test, a_networked_authority_keeps_30_in_round_state_1_and_waits_in_round_state_0) {
  networked_authority();
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(destruction_queue_add_shardify(false));
  queue_world::round = 0;
  destruction_queue_process();
  EXPECT_EQ(destruction_queue_count(), 50);
  EXPECT_TRUE(queue_world::handled_kinds.empty());
  queue_world::round = 1;
  destruction_queue_process();
  EXPECT_EQ(destruction_queue_count(), 30);
}

TEST_F(destruction_queue_test, hostile_replayed_requests_are_refused_with_a_message) {
  g_multi_match.network_mode = 1;  // a client replaying what it received
  queue_world::sender_host = false;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  direct_hit_entry far_piece{60000, 5};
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
         return destruction_queue_add_network_destroy(10, OBJECT_HANDLE_NONE, true);
       }},
      {"kind 11 from a client",
       [](const direct_hit_entry&, float) {
         int32_t handles[] = {10};
         return destruction_queue_add_destruction_mode(handles, 1, true);
       }},
  };
  for (auto& c : cases) {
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
  int32_t pieces[] = {4, 5, 4};
  ASSERT_TRUE(destruction_queue_add_sub_pieces(10, pieces, 3, false));
  ASSERT_EQ(destruction_queue_count(), 1);
  EXPECT_EQ(destruction_queue_at(0)->entry_count, 2);
}

}  // namespace
