#include <btBulletDynamicsCommon.h>

#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/physics/kit_local.h"
#include "tests/platform/physics/kit_fixture.h"

namespace {

kit_memory_statistics statistics() {
  kit_memory_statistics s;
  kit_memory_get_statistics(&s);
  return s;
}

struct listener_record {
  int calls = 0;
  uint64_t requested = 0;
};

void note_low_memory(void* data, uint64_t requested) {
  auto* record = static_cast<listener_record*>(data);
  ++record->calls;
  record->requested = requested;
}

int other_allocations = 0, other_frees = 0;
void* other_alloc(size_t size, size_t) {
  ++other_allocations;
  return std::malloc(size);
}
void other_free(void* block) {
  ++other_frees;
  std::free(block);
}

}  // namespace

TEST_F(kit_test, memory_returns_to_its_starting_figure_after_a_world_of_1000_bodies_is_released) {
  kit_memory_statistics start = statistics();
  kit_world* w = kit_world_create(kit_world_info{});
  kit_shape* crate = kit_shape_create_box({0.5f, 0.5f, 0.5f}, KIT_DEFAULT_CONVEX_RADIUS);
  kit_shape* floor = kit_shape_create_box({100.0f, 0.5f, 100.0f}, KIT_DEFAULT_CONVEX_RADIUS);
  kit_body_info ground_info = body_info(floor, {0, -0.55f, 0}, KIT_MOTION_FIXED);
  kit_object_id ground_body = kit_body_create(ground_info);
  ASSERT_TRUE(kit_world_add_body(w, ground_body, true));
  kit_object_remove_reference(ground_body);
  for (int i = 0; i < 1000; ++i) {
    kit_object_id id = kit_body_create(
        body_info(crate, {float(i % 10) * 1.2f, 0.6f + float(i / 100) * 1.1f, float((i / 10) % 10) * 1.2f}));
    ASSERT_TRUE(kit_world_add_body(w, id, true));
    kit_object_remove_reference(id);
  }
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(kit_world_step(w, STEP));
  kit_memory_statistics busy = statistics();
  EXPECT_GT(busy.used, start.used + 1000 * sizeof(btRigidBody));
  EXPECT_EQ(busy.total_free, busy.budget - busy.used);
  ASSERT_TRUE(kit_world_destroy(w));
  kit_shape_remove_reference(crate);
  kit_shape_remove_reference(floor);
  kit_memory_statistics end = statistics();
  EXPECT_EQ(end.used, start.used);
  EXPECT_EQ(end.live_blocks, start.live_blocks);
  EXPECT_GE(end.peak, busy.used);
}

// Bodies come and go in any order, many chunks of them: each keeps its own state while places
// freed by others are taken again, and the memory returns to its starting figure.
TEST_F(kit_test, bodies_made_and_released_in_any_order_keep_their_own_state) {
  kit_shape* ball = sphere(0.5f);
  kit_memory_statistics start = statistics();
  std::vector<std::pair<kit_object_id, float>> live;  // body, its x
  auto make = [&](float x) {
    kit_object_id id = kit_body_create(body_info(ball, {x, 1.0f, 2.0f}));
    ASSERT_NE(id, KIT_NO_OBJECT) << kit_last_error();
    live.emplace_back(id, x);
  };
  for (int i = 0; i < 300; ++i) make(2.0f * float(i));  // apart: nothing touches
  for (int round = 2; round <= 3; ++round) {
    for (size_t i = live.size(); i-- > 0;) {
      if (i % size_t(round) != 0) continue;
      kit_object_remove_reference(live[i].first);
      live.erase(live.begin() + std::ptrdiff_t(i));
    }
    for (int i = 0; i < 100; ++i) make(1000.0f * float(round) + 2.0f * float(i));
  }
  kit_world* w = kit_world_create(weightless());
  for (const auto& [id, x] : live) ASSERT_TRUE(kit_world_add_body(w, id, true)) << kit_last_error();
  run(w, 2);
  for (const auto& [id, x] : live) {
    EXPECT_EQ(kit_body_position(id).x, x);
    ASSERT_TRUE(kit_world_remove_body(w, id));  // the world's reference
    kit_object_remove_reference(id);
  }
  ASSERT_TRUE(kit_world_destroy(w));
  EXPECT_EQ(statistics().used, start.used);
  EXPECT_EQ(statistics().live_blocks, start.live_blocks);
}

// Crossing the soft limit or the budget is only noted where it happens; the listener hears of it
// at the step's safe point.
TEST_F(kit_test, memory_limits_are_reported_at_safe_points) {
  kit_world* w = world();
  kit_memory_statistics start = statistics();
  kit_memory_set_limits(start.used + (4u << 20), start.used + 1024);
  listener_record record;
  kit_memory_set_listener(note_low_memory, &record);
  add(w, body_info(sphere(1.0f), {0, 0, 0}));
  EXPECT_EQ(record.calls, 0);
  EXPECT_FALSE(kit_memory_out_of_memory(nullptr));
  EXPECT_TRUE(kit_memory_can_provide(1u << 20));
  EXPECT_FALSE(kit_memory_can_provide(8u << 20));
  run(w, 1);
  EXPECT_GE(record.calls, 1);
  EXPECT_GT(record.requested, 0u);
  kit_memory_set_limits(start.used + (4u << 20), start.used + (4u << 20));
  int calls = record.calls;
  run(w, 2);
  EXPECT_EQ(record.calls, calls);  // nothing crossed the raised limit

  kit_memory_set_limits(statistics().used, statistics().used);
  void* block = kit_memory_alloc(100, 16);
  uint64_t largest = 0;
  EXPECT_TRUE(kit_memory_out_of_memory(&largest));
  EXPECT_EQ(largest, 100u);
  EXPECT_EQ(statistics().total_free, 0u);
  kit_memory_reset_out_of_memory();
  EXPECT_FALSE(kit_memory_out_of_memory(nullptr));
  kit_memory_free(block);
  kit_memory_set_listener(nullptr, nullptr);
}

// A crossing noted while no step ran is not carried into the next start of the kit: the new run's
// listener hears nothing of the old run's shortage.
TEST_F(kit_test, a_new_start_forgets_crossings_of_the_last_run) {
  kit_memory_set_limits(statistics().used + (4u << 20), statistics().used);
  void* block = kit_memory_alloc(100, 16);
  kit_memory_free(block);
  EXPECT_EQ(kit_system_shutdown(), 0);
  ASSERT_TRUE(kit_system_init(kit_system_info{})) << kit_last_error();
  listener_record record;
  kit_memory_set_listener(note_low_memory, &record);
  kit_world* w = world();
  add(w, body_info(sphere(1.0f), {0, 0, 0}));
  run(w, 1);
  EXPECT_EQ(record.calls, 0);
  EXPECT_FALSE(kit_memory_out_of_memory(nullptr));
  kit_memory_set_listener(nullptr, nullptr);
}

// Each block goes back through the routine that made it, whatever is installed by then.
TEST_F(kit_test, blocks_are_freed_by_the_routine_that_made_them) {
  void* plain = kit_memory_alloc(64, 16);
  kit_memory_set_system_routines(other_alloc, other_free);
  void* other = kit_memory_alloc(64, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(other) % 64, 0u);
  kit_memory_set_system_routines(nullptr, nullptr);
  kit_memory_free(other);
  kit_memory_free(plain);
  EXPECT_EQ(other_allocations, 1);
  EXPECT_EQ(other_frees, 1);
}

#if defined(__SANITIZE_ADDRESS__)
// A record given back to its pool is poisoned while its chunk lives on, so a use of a released
// body is still caught by the address sanitizer; a place taken again is usable.
TEST_F(kit_test, released_pool_records_are_poisoned_until_taken_again) {
  struct record {
    double value = 1.0;
    kit_pool_chunk* pool_chunk = nullptr;
  };
  kit_pool pool{32};
  record* kept = kit_pool_new<record>(&pool);
  record* released = kit_pool_new<record>(&pool);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(released, nullptr);
  EXPECT_EQ(kept->pool_chunk, released->pool_chunk);
  kit_pool_delete(&pool, released);
  EXPECT_TRUE(__asan_address_is_poisoned(released));
  EXPECT_FALSE(__asan_address_is_poisoned(kept));
  record* again = kit_pool_new<record>(&pool);
  ASSERT_EQ(again, released);
  EXPECT_EQ(again->value, 1.0);
  kit_pool_delete(&pool, again);
  kit_pool_delete(&pool, kept);
}
#endif
