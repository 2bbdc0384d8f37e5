/*
 * Checks how bodies and phantoms enter and leave the physics world, and what goes on around a
 * step: deferred calls, load warnings, island merges, moving owners and handing over to workers.
 * Additions and removals can wait in pending lists until a flush, and a step flushes the
 * additions. The world, the hook tables and the timing globals are shared by the whole test
 * program, so tests save, restore or compare against a starting value. Where memory or island
 * figures must be exact, recording_kit supplies them until the fixture's tear-down uninstalls it.
 */
#include "physics/physics_world.h"

#include <atomic>

#include "app/game_state.h"
#include "app/gameplay.h"
#include "app/level_flow.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "base/job_scheduler.h"
#include "game/frame_passes.h"
#include "game/physics_wiring.h"
#include "physics/physics_hooks.h"
#include "physics/physics_workers.h"
#include "platform/physics/kit_phantom.h"
#include "tests/physics/physics_fixture.h"
#include "world/world_hooks.h"

namespace {

// Parallel to g_activate_in_step: entry i of one goes with entry i of the other. They are globals
// because the hook is a plain function without arguments.
std::vector<kit_object_id> g_made_in_step;
std::vector<bool> g_activate_in_step;

void add_from_inside_the_step() {
  for (size_t i = 0; i < g_made_in_step.size(); ++i) {
    EXPECT_TRUE(physics_world_in_step());
    physics_entity_add(g_made_in_step[i], g_activate_in_step[i], true);
  }
  // Emptied so that another call of the hook would not queue the same bodies twice.
  g_made_in_step.clear();
}

}  // namespace

TEST_F(physics_test, a_body_removed_while_pending_never_reaches_the_world) {
  kit_object_id a = ball({0, 10, 0}), b = ball({5, 10, 0}), c = ball({10, 10, 0});
  physics_entity_add(a, false, true);
  physics_entity_add(b, false, true);
  physics_entity_add(c, false, true);
  // b was appended second, so it stands at index 1; the repeated call no longer finds it and gives
  // -1.
  EXPECT_EQ(physics_entity_list_remove(b), 1);
  EXPECT_EQ(physics_entity_list_remove(b), -1);
  physics_entity_remove(c, true);  // only taken out of the add list
  // Three were queued and two withdrawn, which leaves a. Since c had not reached the world, taking
  // it back must not queue a removal either.
  EXPECT_EQ(physics_pending_entity_add_count(), 1);
  EXPECT_EQ(physics_pending_entity_remove_count(), 0);
  physics_entity_add_flush();
  EXPECT_TRUE(in_world(a));
  EXPECT_FALSE(in_world(b));
  EXPECT_FALSE(in_world(c));
  // A deferred remove waits for its flush.
  physics_entity_remove(a, true);
  EXPECT_TRUE(in_world(a));
  physics_entity_remove_flush();
  EXPECT_FALSE(in_world(a));
}

TEST_F(physics_test, the_world_models_flush_takes_removed_bodies_out_and_leaves_adds_to_the_step) {
  kit_object_id gone = ball({0, 10, 0}), waiting = ball({5, 10, 0});
  // The last argument chooses between acting now (false) and waiting for a flush (true). So this
  // body is in the world before its removal is queued, while the other is still pending when the
  // hook runs.
  physics_entity_add(gone, false, false);
  physics_entity_remove(gone, true);
  physics_entity_add(waiting, false, true);
  world_hooks_reset();
  world_hooks_get().physics_flush();  // what destroying objects and unloading zones run
  EXPECT_FALSE(in_world(gone));
  EXPECT_EQ(physics_pending_entity_remove_count(), 0);
  EXPECT_FALSE(in_world(waiting));
  EXPECT_EQ(physics_pending_entity_add_count(), 1);
}

TEST_F(physics_test, a_body_made_during_the_step_enters_at_the_next_step_with_the_batch_activation) {
  kit_object_id resting = ball({0, 50, 0}), woken = ball({5, 50, 0});
  g_made_in_step = {resting, woken};
  g_activate_in_step = {false, true};
  physics_world_hooks hooks{};
  // The hook runs while the world is stepping, which is when additions have to wait. It is removed
  // before the second step, so that step shows nothing but the flush of what the first one left.
  hooks.contacts_process = add_from_inside_the_step;
  physics_world_hooks_install(&hooks);
  physics_world_step();
  physics_world_hooks_remove(&hooks);
  EXPECT_FALSE(in_world(resting));
  EXPECT_EQ(physics_pending_entity_add_count(), 2);
  // Activation is one flag for the whole pending batch: false from the first body and true from
  // the second give true. The flush clears it again, so the next batch starts without it.
  EXPECT_TRUE(physics_pending_entity_activate());
  physics_world_step();
  EXPECT_TRUE(in_world(resting));
  EXPECT_TRUE(in_world(woken));
  EXPECT_TRUE(kit_body_is_active(resting));  // the batch took the activation one of them asked for
  EXPECT_FALSE(physics_pending_entity_activate());
}

TEST_F(physics_test, a_batch_flush_with_almost_no_free_memory_still_adds_every_body) {
  recording_kit::install();
  recording_kit::used = PHYSICS_ARENA_SIZE;
  recording_kit::free_bytes = 1000;  // 1000 / 3072 bodies per batch would be 0
  std::vector<kit_object_id> made;
  for (int i = 0; i < 12; ++i) {
    made.push_back(ball({float(i) * 3.0f, 20, 30}));
    physics_entity_add(made.back(), false, true);
  }
  // A batch size of 0 would never empty the list, so a batch has to take at least one body however
  // little memory is reported.
  physics_entity_add_flush();
  EXPECT_EQ(physics_pending_entity_add_count(), 0);
  for (kit_object_id id : made) EXPECT_TRUE(in_world(id));
}

TEST_F(physics_test, a_full_pending_list_is_flushed_before_the_next_append) {
  std::vector<kit_object_id> made;
  // One more than the list holds: the last append finds it full, the earlier phantoms are flushed
  // into the world, and one is left pending.
  for (int i = 0; i < PHYSICS_PENDING_PHANTOM_ADD_CAPACITY + 1; ++i) {
    made.push_back(kit_phantom_create_aabb({float(i), 0, 0}, {float(i) + 0.5f, 1, 1}, 0, false));
    physics_phantom_add(made.back());
  }
  EXPECT_EQ(physics_pending_phantom_add_count(), 1);
  physics_phantom_add_flush();
  for (kit_object_id id : made) {
    EXPECT_EQ(kit_object_world(id), physics_world_get());
    // Removals are deferred and fill their own list in the same way. A flush forced in mid-loop
    // takes out phantoms already checked, so the world check still holds for those to come.
    physics_phantom_remove(id, true);
  }
  EXPECT_EQ(physics_pending_phantom_remove_count(), 1);
  physics_phantom_remove_flush();
  for (kit_object_id id : made) {
    EXPECT_EQ(kit_object_world(id), nullptr);
    // The fixture tracks only what ball() makes, so the test drops its own reference to these
    // phantoms, after they have left the world.
    kit_object_remove_reference(id);
  }
}

TEST_F(physics_test, slow_steps_raise_the_step_warning_for_their_time) {
  int32_t saved = physics_step_duration_us;
  // Durations are in microseconds and the time left in milliseconds: 20000 gives level 1 for 5000
  // ms, and 35000 gives level 2 for 10000 ms.
  physics_step_duration_us = 20000;
  physics_load_monitor();
  EXPECT_EQ(physics_load_warning[PHYSICS_WARNING_STEP].level, 1);
  EXPECT_EQ(timestamp_time_left(physics_load_warning[PHYSICS_WARNING_STEP].expiry), 5000);
  physics_step_duration_us = 35000;
  physics_load_monitor();
  EXPECT_EQ(physics_load_warning[PHYSICS_WARNING_STEP].level, 2);
  EXPECT_EQ(timestamp_time_left(physics_load_warning[PHYSICS_WARNING_STEP].expiry), 10000);
  // A milder step later does not lower it before it expires.
  game_clock_advance(6000 * 1000, 6000 * 1000);
  physics_step_duration_us = 20000;
  physics_load_monitor();
  EXPECT_EQ(physics_load_warning[PHYSICS_WARNING_STEP].level, 2);
  // 6000 + 4000 ms reaches the 10000 ms set by the 35000 step. The milder step in between must not
  // have extended that time, or the level would still be 2 below.
  game_clock_advance(4000 * 1000, 4000 * 1000);
  physics_step_duration_us = 1000;
  physics_load_monitor();
  EXPECT_EQ(physics_load_warning[PHYSICS_WARNING_STEP].level, 0);
  EXPECT_EQ(physics_load_warning[PHYSICS_WARNING_MEMORY].level, 0);
  physics_step_duration_us = saved;
}

TEST_F(physics_test, one_step_a_frame_interpolates_halfway_and_moves_owners) {
  owner_object owner;
  owner.type = 1;
  kit_object_id falling = ball({0, 80, -40});
  // The step finds the object to move through this property, which holds the owner's address as an
  // integer.
  kit_object_set_property(falling, PHYSICS_PROPERTY_OWNER, uint64_t(uintptr_t(&owner)));
  physics_entity_add(falling, true, false);
  physics_world_step();
  EXPECT_FLOAT_EQ(physics_interpolation_fraction, 0.5f);
  EXPECT_EQ(owner.moves, 1);
  EXPECT_LT(owner.position.y, 80.0f);
  // Property 7 keeps the owner where it is; so does a vehicle owner.
  kit_object_set_property(falling, PHYSICS_PROPERTY_NO_TRANSFORM_SYNC, 1);
  physics_world_step();
  // Taken off before the type changes, so that the type alone holds the owner back in the third
  // step. The move count stays at 1 from the first step on.
  kit_object_remove_property(falling, PHYSICS_PROPERTY_NO_TRANSFORM_SYNC);
  owner.type = 3;
  physics_world_step();
  EXPECT_EQ(owner.moves, 1);
  kit_transform between;
  EXPECT_TRUE(physkit_body_get_interpolated_transform(falling, &between));
  // The body is falling, so a transform between its last two positions lies above the current one.
  EXPECT_GT(between.translation.y, kit_body_position(falling).y);
}

namespace {
int g_shape_calls = 0;
void count_shape_call(object*, int) { ++g_shape_calls; }
}  // namespace

TEST_F(physics_test, shape_calls_in_the_step_wait_and_those_beyond_a_hundred_are_not_lost) {
  owner_object owner;
  owner.handle = 0x0102ff01;
  g_shape_calls = 0;
  physics_shape_call(&owner, 3, count_shape_call);
  EXPECT_EQ(g_shape_calls, 1);
  // Set by hand so that calls queue up without a real step; outside a step the call above ran at
  // once.
  physics_in_step = 1;
  for (int i = 0; i < 130; ++i) physics_shape_call(&owner, 3, count_shape_call);
  physics_in_step = 0;
  EXPECT_EQ(physics_deferred_shape_call_count(), 130);
  // The owner is not in the world's handle table: its calls are dropped as it is gone.
  physics_deferred_shape_calls_run();
  EXPECT_EQ(g_shape_calls, 1);
  // One run handles at most 100 calls: 130 - 100 leaves 30 for the next. Dropped calls count
  // towards that limit too, though the counter stays at 1.
  EXPECT_EQ(physics_deferred_shape_call_count(), 30);
  physics_deferred_shape_calls_run();
  EXPECT_EQ(physics_deferred_shape_call_count(), 0);
}

TEST_F(physics_test, islands_merge_only_below_sixty_four_entities) {
  recording_kit::install();
  auto island = [](int entities, int constraints) {
    recording_kit::island i;
    i.constraints = constraints;
    // Just the number of bodies matters here, so the ids are placeholders.
    i.bodies.assign(size_t(entities), KIT_NO_OBJECT);
    return i;
  };
  // The smallest sum is 40 + 30 = 70, already past the limit, so nothing merges.
  recording_kit::islands = {island(40, 0), island(40, 0), island(30, 2)};
  physics_island_maintenance();
  EXPECT_TRUE(recording_kit::merges.empty());
  // 40 + 30 = 70 is too many, but 40 + 10 = 50 and 20 + 30 = 50 fit. The first two would fit
  // together as well, at 60, yet are not paired: both expected merges join an island without
  // constraints to one that has them.
  recording_kit::islands = {island(40, 0), island(20, 0), island(30, 2), island(10, 1)};
  physics_island_maintenance();
  // The 40 fits the island of 10; the 20 then starts at the rotated offset and takes the 30.
  ASSERT_EQ(recording_kit::merges.size(), 2u);
  EXPECT_EQ(recording_kit::merges[0], std::make_pair(0, 3));
  EXPECT_EQ(recording_kit::merges[1], std::make_pair(1, 2));
}

namespace {

// A driven clock whose sleeps move it on, from whichever thread sleeps.
std::atomic<int64_t> g_driven_us{1000};
int64_t driven_now(void*) { return g_driven_us.load(); }
void driven_sleep(void*, int64_t us) { g_driven_us += us; }

}  // namespace

// The hand-over waits for the workers without sleeping: on a driven clock a polling wait would
// move the game's time on by however often the workers happened to poll, and the random seed
// taken from the timer after start-up would differ from run to run.
TEST(physics_workers, each_worker_takes_exactly_one_job_and_no_time_passes_on_a_driven_clock) {
  const clock_source driven = {driven_now, driven_sleep, nullptr};
  clock_set_source(&driven);
  // Started after the driven source is set, so the timer counts from that clock. A single sleep in
  // the rounds below would then show as a time other than 0.
  timer_init();
  ASSERT_TRUE(job_scheduler_init(2));
  // The world is made once per program, so this creates it only if no earlier test has started the
  // kit.
  ASSERT_TRUE(kit_system_is_started() || physics_world_init());
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(physics_workers_attach(), 2);
    for (int w = 0; w < 2; ++w) {
      EXPECT_TRUE(physics_worker_memory_get(w).has_kit_memory);
      EXPECT_NE(physics_worker_memory_get(w).stack, nullptr);
    }
    EXPECT_EQ(physics_workers_detach(), 2);
    // With the stacks gone after detaching, the next round's check proves a fresh attach and not a
    // leftover.
    for (int w = 0; w < 2; ++w) EXPECT_EQ(physics_worker_memory_get(w).stack, nullptr);
  }
  EXPECT_EQ(timer_get_time(1000000), 0);
  job_scheduler_shutdown();
  clock_set_source(nullptr);
}

TEST_F(physics_test, the_gameplay_frame_steps_the_world_once_a_frame) {
  world_passes_clear();
  ASSERT_TRUE(game_state_register_all());
  ASSERT_TRUE(game_state_switch(GAME_STATE_GAMEPLAY));
  game_state_process();
  ASSERT_TRUE(physics_world_startup_step());
  const world_pass* step = frame_pass_find("physics step");
  ASSERT_NE(step, nullptr);
  // The physics step is the one pass installed, so the count rises by exactly one per processed
  // frame.
  ASSERT_TRUE(world_passes_install(step, 1));
  // Earlier tests have stepped the same world, so the count is compared with its value here and
  // not with zero.
  uint32_t before = physics_world_step_count();
  for (int frame = 0; frame < 3; ++frame) game_state_process();
  EXPECT_EQ(physics_world_step_count(), before + 3);
  world_passes_clear();
}

TEST(physics_world_registration, takes_the_start_up_and_shut_down_hooks_and_the_level_flow) {
  startup_hooks_clear();
  shutdown_hooks_clear();
  // This must come before the wiring, which needs the "physics world" hook to be there already;
  // the last check shows registration failing once the lists are cleared.
  ASSERT_TRUE(startup_steps_register());
  ASSERT_TRUE(physics_wiring_install()) << thread_scratch_text();  // the game's: the world's hooks and the flow
  EXPECT_EQ(level_world_get().physics_level_start, &physics_level_start);
  EXPECT_EQ(level_world_get().physics_level_end, &physics_level_end);
  startup_hooks_clear();
  shutdown_hooks_clear();
  level_flow_reset();
  EXPECT_FALSE(physics_world_register());  // no "physics world" hook to take
}

namespace {
// These are told apart by address and are not called, so they can be empty.
void ragdolls_first() {}
void partitions_first() {}
void partitions_second() {}
}  // namespace

TEST(physics_world_hooks, installs_add_entries_and_a_removal_takes_back_only_its_own) {
  const physics_world_hooks saved = physics_world_hooks_get();
  physics_world_hooks_reset();
  physics_world_hooks index{};
  index.spatial_partitions_create = partitions_first;
  physics_world_hooks_install(&index);
  physics_world_hooks ragdolls{};
  ragdolls.ragdoll_pool_reset = ragdolls_first;
  // Installing copies over just the entries that are set: the partitions entry from the first
  // install survives, because it is null here.
  physics_world_hooks_install(&ragdolls);
  EXPECT_EQ(physics_world_hooks_get().spatial_partitions_create, partitions_first);
  EXPECT_EQ(physics_world_hooks_get().ragdoll_pool_reset, ragdolls_first);

  physics_world_hooks replacing{};
  replacing.spatial_partitions_create = partitions_second;
  physics_world_hooks_install(&replacing);
  physics_world_hooks_remove(&index);  // no longer its entry: stays
  EXPECT_EQ(physics_world_hooks_get().spatial_partitions_create, partitions_second);
  // This entry still holds the function being removed, so it goes back to null, while the
  // partitions entry, null in the argument, is left alone.
  physics_world_hooks_remove(&ragdolls);
  EXPECT_EQ(physics_world_hooks_get().ragdoll_pool_reset, nullptr);
  EXPECT_EQ(physics_world_hooks_get().spatial_partitions_create, partitions_second);

  // An install does not clear entries that are null in its argument, so without this reset
  // partitions_second could outlive the test wherever the saved table had none.
  physics_world_hooks_reset();
  physics_world_hooks_install(&saved);
}
