#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/random.h"
#include "tests/app/stream2_fixture.h"

using namespace stream2_test;

using stream2_soak = stream2_fixture;

// Random references, releases, priority raises and cancels-by-release over a few hundred containers
// sharing a small slot pool; afterwards every slot, request and reference is back.
TEST_F(stream2_soak, ten_thousand_requests_return_every_slot_and_reference) {
  constexpr int CONTAINERS = 300;
  constexpr int REQUESTS = 10000;
  stream2_slot_allocator slots;
  const stream2_slot_class classes[] = {{1024, 512, 6}, {4096, 2048, 4}};
  ASSERT_TRUE(slots.init(16, 16, nullptr, classes, 2, "soak slots"));
  mt_random_generator random(1234);
  std::vector<stream2_container*> containers;
  for (int i = 0; i < CONTAINERS; ++i) {
    std::vector<prim_sizes> prims;
    int count = 1 + static_cast<int>(random.next() % 3);
    for (int p = 0; p < count; ++p) {
      std::string name = "s" + std::to_string(i) + "_" + std::to_string(p) + ".cchk_pc";
      prims.push_back({name, random.next() % (3500 / count), random.next() % (1800 / count)});
    }
    containers.push_back(make("soak_" + std::to_string(i), prims, &slots));
    ASSERT_NE(containers.back(), nullptr);
  }
  // At most 24 references out at once, so containers keep loading and unloading through the pool.
  std::vector<int> held(CONTAINERS, 0);
  std::vector<int> holders;
  int max_referenced = 0;
  for (int n = 0; n < REQUESTS; ++n) {
    uint32_t action = random.next() % 8;
    if (action == 0) {
      stream2_container_raise_priority(containers[random.next() % CONTAINERS], static_cast<uint8_t>(random.next()));
    } else if (action < 5 && holders.size() < 24) {
      int i = static_cast<int>(random.next() % CONTAINERS);
      ASSERT_TRUE(stream2_container_add_ref(containers[i]));
      holders.push_back(i);
      ++held[i];
    } else if (!holders.empty()) {
      size_t at = random.next() % holders.size();
      int i = holders[at];
      holders[at] = holders.back();
      holders.pop_back();
      stream2_container_release(containers[i]);
      --held[i];
    }
    int referenced = 0;
    for (int h : held) referenced += h > 0;
    max_referenced = std::max(max_referenced, referenced);
    if (n % 4 == 0) stream2_pump();
    if (n % 64 == 0) stream2_devices_wait_any(0);
  }
  EXPECT_GT(max_referenced, slots.slot_count());  // the pool ran full along the way
  for (int i = 0; i < CONTAINERS; ++i) EXPECT_EQ(containers[i]->ref_count, held[i]);
  // Settle what is held so far: each held container ends loaded or still waiting for a slot.
  ASSERT_TRUE(pump_until([] { return stream2_requests_in_flight() == 0; }));
  stream2_pump();
  int loaded = 0;
  for (int i = 0; i < CONTAINERS; ++i) {
    int state = stream2_container_state(containers[i]);
    EXPECT_NE(state, STREAM2_FAILED) << stream2_container_error(containers[i]);
    if (held[i] == 0) {
      EXPECT_EQ(state, STREAM2_NOT_LOADED) << i;
    }
    loaded += state == STREAM2_LOADED;
  }
  EXPECT_EQ(loaded, slots.slots_used());
  for (int i = 0; i < CONTAINERS; ++i) {
    while (held[i]-- > 0) stream2_container_release(containers[i]);
  }
  stream2_pump();
  EXPECT_EQ(stream2_references_held(), 0);
  EXPECT_TRUE(slots.idle());
  EXPECT_EQ(stream2_requests_free(), STREAM2_REQUEST_COUNT);
  EXPECT_FALSE(stream2_busy());
  EXPECT_EQ(g_log.loads, g_log.unloads);
  EXPECT_GT(g_log.loads, 300);
  EXPECT_EQ(g_log.bad_bytes, 0);
  for (stream2_container* c : containers) EXPECT_EQ(stream2_container_state(c), STREAM2_NOT_LOADED);
}
