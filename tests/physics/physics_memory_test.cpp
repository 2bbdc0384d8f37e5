#include "physics/physics_memory.h"

#include <string>
#include <vector>

#include "app/entry.h"
#include "app/match_state.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "base/say_once.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_memory.h"
#include "tests/physics/physics_fixture.h"

namespace {

constexpr uint64_t MB = 1048576;

std::vector<std::string> g_warnings;

int warnings_containing(const char* text) {
  int n = 0;
  for (const std::string& line : g_warnings) n += line.find(text) != std::string::npos;
  return n;
}

// Entities of the given levels in one island, each with its own owner.
struct owned_island {
  std::vector<owner_object> owners;
  owned_island(const std::vector<int>& levels, bool active, kit_object_id first) : owners(levels.size()) {
    recording_kit::island island;
    island.active = active;
    for (size_t i = 0; i < levels.size(); ++i) {
      kit_object_id id = first + kit_object_id(i);
      island.bodies.push_back(id);
      recording_kit::levels[id] = levels[i];
      recording_kit::owners[id] = &owners[i];
    }
    recording_kit::islands.push_back(island);
  }
};

}  // namespace

TEST(physics_memory, the_floor_level_follows_free_memory) {
  struct {
    double free_mb;
    int level;
  } rows[] = {{1.9, 0}, {2.0, 0}, {2.4, 1}, {2.8, 2}, {3.2, 3}, {3.6, 4}, {12.0, 4}};
  for (const auto& r : rows) {
    EXPECT_EQ(physics_watch_dog_floor_level(uint64_t(r.free_mb * MB + 1)), r.level) << r.free_mb;
  }
}

TEST_F(physics_test, the_watch_dog_removes_the_highest_levels_first_and_never_level_zero) {
  recording_kit::install();
  recording_kit::free_bytes = uint64_t(1.9 * MB);
  g_physics_watch_dog = physics_watch_dog_state{};
  owned_island island({2, 0, 6, 0}, false, 1000);
  EXPECT_EQ(physics_watch_dog_free_memory(physics_world_get()), 2);
  ASSERT_EQ(recording_kit::destroyed.size(), 2u);
  EXPECT_EQ(recording_kit::destroyed[0], &island.owners[2]);
  EXPECT_EQ(recording_kit::destroyed[1], &island.owners[0]);
  EXPECT_EQ(physics_load_warning[PHYSICS_WARNING_MEMORY].level, 1);
  EXPECT_GE(g_physics_watch_dog.last_pass_frame, 0);
}

TEST_F(physics_test, the_watch_dog_stops_at_fifty_in_island_order) {
  recording_kit::install();
  recording_kit::free_bytes = MB;
  g_physics_watch_dog = physics_watch_dog_state{};
  owned_island asleep(std::vector<int>(30, 5), false, 2000);
  owned_island awake(std::vector<int>(40, 5), true, 3000);
  EXPECT_EQ(physics_watch_dog_free_memory(physics_world_get()), 50);
  ASSERT_EQ(recording_kit::destroyed.size(), 50u);
  // The inactive island first, last entity first; then the active one.
  EXPECT_EQ(recording_kit::destroyed[0], &asleep.owners[29]);
  EXPECT_EQ(recording_kit::destroyed[29], &asleep.owners[0]);
  EXPECT_EQ(recording_kit::destroyed[30], &awake.owners[39]);
  EXPECT_EQ(recording_kit::destroyed[49], &awake.owners[20]);
}

TEST_F(physics_test, a_fruitless_pass_blocks_the_next_for_half_a_second) {
  recording_kit::install();
  recording_kit::free_bytes = MB;
  g_physics_watch_dog = physics_watch_dog_state{};
  owned_island keep({0, 0}, true, 4000);
  EXPECT_EQ(physics_watch_dog_free_memory(physics_world_get()), 0);
  owned_island later({3}, true, 5000);
  game_clock_advance(499 * 1000, 499 * 1000);
  EXPECT_EQ(physics_watch_dog_free_memory(physics_world_get()), 0);
  game_clock_advance(1000, 1000);
  EXPECT_EQ(physics_watch_dog_free_memory(physics_world_get()), 1);
}

TEST_F(physics_test, nothing_is_removed_in_a_multiplayer_match) {
  recording_kit::install();
  recording_kit::free_bytes = 0;
  g_physics_watch_dog = physics_watch_dog_state{};
  owned_island island({5, 5}, true, 6000);
  g_multi_match.network_mode = 1;
  physics_memory_check();
  EXPECT_EQ(physics_watch_dog_free_memory(physics_world_get()), 0);
  g_multi_match.network_mode = 0;
  EXPECT_TRUE(recording_kit::destroyed.empty());
  // Single player: the check before the step runs the pass.
  physics_memory_check();
  EXPECT_EQ(recording_kit::destroyed.size(), 2u);
}

TEST_F(physics_test, trimming_takes_the_highest_levels_first) {
  recording_kit::install();
  owned_island island({1, 4, 0, 2, 4}, true, 7000);
  EXPECT_EQ(physics_trim_island(physics_world_get(), 3, {true, 0}), 3);
  ASSERT_EQ(recording_kit::destroyed.size(), 3u);
  EXPECT_EQ(recording_kit::destroyed[0], &island.owners[4]);
  EXPECT_EQ(recording_kit::destroyed[1], &island.owners[1]);
  EXPECT_EQ(recording_kit::destroyed[2], &island.owners[3]);
}

// A shortage reported step after step says its pair of lines once; the summary that ends the run
// says it again with the count of the repeats.
TEST_F(physics_test, running_out_formats_the_statistics_says_them_once_and_raises_the_severe_warning) {
  recording_kit::install();
  recording_kit::used = 19 * MB;
  recording_kit::free_bytes = 1234567;
  say_once_reset();
  g_warnings.clear();
  debug_set_sink([](const char* line) { g_warnings.push_back(line); });
  const int before = physics_memory_shortages();
  for (int step = 0; step < 3; ++step) physics_memory_cannot_allocate(65536);
  EXPECT_EQ(physics_load_warning[PHYSICS_WARNING_MEMORY].level, 2);
  EXPECT_STREQ(physics_memory_last_line(),
               "       After reclaiming memory - used: 19,922,944 free: 1,234,567 largest block: 1,234,567 "
               "(requested size: 65,536)\n");
  EXPECT_EQ(physics_memory_shortages() - before, 3);
  EXPECT_EQ(say_once_count(PHYSICS_LOW_MEMORY_CAUSE), 3);
  EXPECT_EQ(warnings_containing("Physkit is running low on memory - used: 19,922,944"), 1);
  EXPECT_EQ(warnings_containing("After reclaiming memory"), 1);
  EXPECT_EQ(say_once_summary(nullptr), 1);
  EXPECT_EQ(warnings_containing("(and 2 more like it)"), 1);
  debug_set_sink(nullptr);
}

// The kit cannot go on after an allocation that failed for good: the line is formatted and the
// program ends through the fatal path, whose shut-down leaves the kit alone.
TEST_F(physics_test, an_allocation_that_fails_for_good_ends_the_program) {
  EXPECT_EXIT(
      {
        app_set_headless(true);  // the error box is the line on stderr, not a window waiting for a click
        shutdown_hooks_clear();
        shutdown_hook_add("physics world", physics_world_shutdown);
        physics_alloc(64, 24);  // no heap block has that alignment
      },
      ::testing::ExitedWithCode(APP_FATAL_EXIT_CODE),
      "used: [0-9,]+ free: [0-9,]+ largest block: [0-9,]+ requested size: 64");
}

// The kit filled to just above the watch-dog's minimum: the bodies that still fit are made, every
// later one is refused with a reason, one warning tells of the shortage, and the kit's memory stays
// below its budget. Memory given back ends the shortage.
TEST_F(physics_test, bodies_past_the_watch_dogs_minimum_are_refused_with_one_warning) {
  g_warnings.clear();
  debug_set_sink([](const char* line) { g_warnings.push_back(line); });
  kit_memory_statistics stats;
  kit_memory_get_statistics(&stats);
  constexpr uint64_t ROOM = 65536;
  ASSERT_GT(stats.total_free, PHYSICS_WATCH_DOG_MIN_FREE + ROOM);
  void* filler = kit_memory_alloc(stats.total_free - PHYSICS_WATCH_DOG_MIN_FREE - ROOM, 16);
  ASSERT_NE(filler, nullptr);
  auto box_at = [](int i) {
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = {1.0f, 1.0f, 1.0f};
    info.position = {3.0f * float(i), 50.0f, 0.0f};
    return physkit_rigid_body_create(info);
  };
  std::vector<body_handle> made;
  int refused = 0;
  for (int i = 0; i < 2000; ++i) {
    body_handle b = box_at(i);
    if (b != BODY_NONE) {
      made.push_back(b);
      continue;
    }
    ++refused;
    EXPECT_NE(std::string(thread_scratch_text()).find("no new bodies"), std::string::npos) << thread_scratch_text();
  }
  kit_memory_get_statistics(&stats);
  EXPECT_FALSE(made.empty());
  EXPECT_GT(refused, 1000);
  EXPECT_LE(stats.used, stats.budget - PHYSICS_WATCH_DOG_MIN_FREE + ROOM) << "one body past the minimum at most";
  EXPECT_EQ(warnings_containing("Physkit memory is short"), 1);

  kit_memory_free(filler);
  body_handle again = box_at(-1);
  EXPECT_NE(again, BODY_NONE) << thread_scratch_text();
  made.push_back(again);
  for (body_handle b : made) physkit_rigid_body_release(b);
  physics_entity_remove_flush();
  // The filler crossed the soft limit with no step to report it: later tests must not hear of it.
  kit_memory_reset_reports();
  debug_set_sink(nullptr);
}
