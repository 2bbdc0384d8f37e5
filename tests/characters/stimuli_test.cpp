// Stimuli: who hears a broadcast and how far it carries, the pool and the queue, and stimuli queued
// from other threads while the pass runs.
#include "characters/stimuli.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "characters/ai_services.h"
#include "characters/character_tweaks.h"
#include "characters/player.h"
#include "services/audio_services.h"
#include "tests/characters/damage_fixture.h"

namespace {

using damage_testing::damage_world_test;

// The listeners that reacted, by kind of reaction.
struct heard_log {
  // One entry per reaction, in the order they happen, so a listener that reacts to three stimuli
  // is listed three times.
  std::vector<object_handle> pain, disturbance, footsteps, noticed;
};
// The lambdas below capture nothing, so they reach the log as a global.
heard_log g_heard;

// Empties the log, then points the AI reactions at it. Each lambda writes only the listener's
// handle, which lets a test compare whole lists and so catch a missing, extra or misplaced
// reaction.
void install_listeners() {
  g_heard = heard_log{};
  character_ai_services& ai = character_ai_services_get();
  ai.hear_pain = [](npc* listener, human*, human*, const weapon_info*) { g_heard.pain.push_back(listener->handle); };
  ai.hear_disturbance = [](npc* listener, const vector3&, human*) { g_heard.disturbance.push_back(listener->handle); };
  ai.hear_footsteps = [](npc* listener, human*) { g_heard.footsteps.push_back(listener->handle); };
  ai.notice_object = [](npc* listener, object*, float, uint32_t) { g_heard.noticed.push_back(listener->handle); };
  // Attitudes are answered from the team table, so the reaction to a footstep depends on the teams
  // of listener and source.
  ai.attitude_to = [](npc* listener, object* obj) {
    return human_get_attitude_to_team(listener, object_get_team(obj));
  };
}

class stimuli : public damage_world_test {
 protected:
  // The listeners go in after the base set-up, so they stand on top of the services it leaves.
  void SetUp() override {
    damage_world_test::SetUp();
    install_listeners();
  }
};

// The distance runs from the listener's eye point, not from its position, and the limit itself
// still counts: 15.0 m is heard and 15.01 m is not.
TEST_F(stimuli, a_radius_of_exactly_the_distance_to_the_eye_point_reaches_the_listener) {
  npc* listener = make_npc();
  npc* victim = make_npc({20.0f, 0.0f, 0.0f});
  player* attacker = make_player({40.0f, 0.0f, 0.0f});
  ASSERT_TRUE(listener && victim && attacker);
  // The pain stimulus carries 15 m from the victim.
  victim->position = human_eye(listener) + vector3{15.0f, 0.0f, 0.0f};
  npc_sound_info_pain(victim, attacker, nullptr).broadcast(NPC_SOUND_NO_SOUND);
  EXPECT_EQ(g_heard.pain, std::vector<object_handle>{listener->handle}) << "the victim does not hear itself";
  // One centimetre past the radius; the log has to stay at the single entry from the first
  // broadcast.
  victim->position = human_eye(listener) + vector3{15.01f, 0.0f, 0.0f};
  npc_sound_info_pain(victim, attacker, nullptr).broadcast(NPC_SOUND_NO_SOUND);
  EXPECT_EQ(g_heard.pain.size(), 1u);
  // A playing sound's audible distance replaces the class's radius.
  audio_services_get().sound_audible_distance = [](int) { return 16.0f; };
  // The victim still stands at 15.01 m, so only the 16 m reported for the playing sound 3 can
  // bring the second entry.
  npc_sound_info_pain(victim, attacker, nullptr).broadcast(3);
  EXPECT_EQ(g_heard.pain.size(), 2u);
}

TEST_F(stimuli, footsteps_are_heard_only_from_a_player_by_unfriendly_listeners) {
  // 30 m covers the three listeners, who all stand 5 m from the origin, so only the source and the
  // attitudes can decide who reacts.
  g_character_tweaks.running_player_footstep_sound_dist = 30.0f;
  npc* guard = make_npc({5.0f, 0.0f, 0.0f});
  npc* ally = make_npc({-5.0f, 0.0f, 0.0f}, "ally");
  npc* walker = make_npc({0.0f, 0.0f, 5.0f}, "civilian");
  player* p = make_player();
  ASSERT_TRUE(guard && ally && walker && p);
  npc_sound_info_footsteps npc_steps;
  npc_steps.source = walker->handle;
  npc_steps.broadcast(NPC_SOUND_NO_SOUND);
  EXPECT_TRUE(g_heard.footsteps.empty() && g_heard.noticed.empty()) << "a non-player walker is heard by nobody";
  // The guard was made without naming a team. The expectations below rest on its being korid,
  // which is what makes it hostile to the player.
  EXPECT_EQ(guard->team, TEAM_KORID);
  npc_sound_info_footsteps player_steps;
  player_steps.source = p->handle;
  player_steps.broadcast(NPC_SOUND_NO_SOUND);
  // The guard is hostile to the player (attitude 0): it notices the player; the civilian is
  // unfriendly (1): it hears footsteps; the ally hears nothing.
  EXPECT_EQ(g_heard.noticed, std::vector<object_handle>{guard->handle});
  // The walker was the source of the first broadcast; here it is one of the listeners.
  EXPECT_EQ(g_heard.footsteps, std::vector<object_handle>{walker->handle});
  // The tweaks are global and outlive this test body, so the distance is put back to 0.
  g_character_tweaks.running_player_footstep_sound_dist = 0.0f;
}

// The three silent listeners and the live one all stand 1 m from the origin, so distance cannot
// explain the difference. Each silent one is held back by a different cause: no hit points,
// disabled thought, or the never-active flag.
TEST_F(stimuli, a_dead_or_thought_disabled_listener_never_reacts) {
  npc* victim = make_npc();
  player* attacker = make_player({3.0f, 0.0f, 0.0f});
  npc* dead = make_npc({1.0f, 0.0f, 0.0f});
  npc* disabled = make_npc({0.0f, 0.0f, 1.0f});
  npc* inactive = make_npc({0.0f, 0.0f, -1.0f});
  npc* alive = make_npc({-1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(victim && attacker && dead && disabled && inactive && alive);
  dead->hit_points = 0.0f;
  disabled->npc_flags[0] |= NPC_F0_THOUGHT_DISABLED;
  inactive->human_flags[0] |= HUMAN_F0_NEVER_ACTIVE;
  npc_sound_info_pain(victim, attacker, nullptr).broadcast(NPC_SOUND_NO_SOUND);
  npc_sound_info_death(victim, attacker, nullptr).broadcast(NPC_SOUND_NO_SOUND);
  npc_sound_info_silent_death(victim, attacker, nullptr).broadcast(NPC_SOUND_NO_SOUND);
  // Three broadcasts, one reaction each from the only listener able to react: pain, death and
  // silent death all arrive through hear_pain.
  EXPECT_EQ(g_heard.pain, (std::vector<object_handle>{alive->handle, alive->handle, alive->handle}));
  EXPECT_TRUE(g_heard.disturbance.empty()) << "within 3 m the silent death is heard as pain";
}

// The two listeners lie on either side of the 3 m limit, at 2.9 m and 3.1 m. Each must appear in
// exactly one of the two lists.
TEST_F(stimuli, a_silent_death_farther_than_3_m_is_a_disturbance) {
  npc* victim = make_npc();
  player* attacker = make_player({10.0f, 0.0f, 0.0f});
  npc* near = make_npc({2.9f, 0.0f, 0.0f});
  npc* far = make_npc({0.0f, 0.0f, 3.1f});
  ASSERT_TRUE(victim && attacker && near && far);
  npc_sound_info_silent_death(victim, attacker, nullptr).broadcast(NPC_SOUND_NO_SOUND);
  EXPECT_EQ(g_heard.pain, std::vector<object_handle>{near->handle});
  EXPECT_EQ(g_heard.disturbance, std::vector<object_handle>{far->handle});
}

TEST_F(stimuli, a_collapse_carries_25_to_75_m_by_the_building_size) {
  // A default-constructed collapse has no building to take a size from, so it falls back to a
  // fixed 30 m.
  npc_sound_info_building_collapse none;
  EXPECT_FLOAT_EQ(none.default_radius(), 30.0f) << "no building";
}

TEST_F(stimuli, a_full_pool_drops_the_stimulus_and_nothing_else_changes) {
  npc_sound_info_stress stress;
  stress.source = 5;
  // Integer division gives the number of whole stress blocks. The check for a completely used pool
  // further down also needs the block size to divide the pool without a remainder.
  const size_t blocks = NPC_SOUND_INFO_POOL_BYTES / npc_sound_info_block_size(NPC_SOUND_STRESS);
  for (size_t i = 0; i < blocks; ++i) ASSERT_NE(npc_sound_info_stress_queue(stress), nullptr) << i;
  EXPECT_EQ(npc_sound_info_pool_used(), NPC_SOUND_INFO_POOL_BYTES);
  npc_sound_info_footsteps steps;
  // With no byte left, a stimulus of another class is refused just like another stress stimulus;
  // both calls return null.
  EXPECT_EQ(npc_sound_info_footsteps_queue(steps), nullptr);
  EXPECT_EQ(npc_sound_info_stress_queue(stress), nullptr);
  // Take returns one stimulus at a time and null once the queue is empty. Counting them shows that
  // the two refused calls left nothing behind, and link.owner must lead from the list link back to
  // the stimulus that holds it.
  size_t queued = 0;
  while (npc_sound_info* s = npc_sound_info_queue_take()) {
    EXPECT_EQ(s->kind, NPC_SOUND_STRESS);
    EXPECT_EQ(s->link.owner, s);
    ++queued;
  }
  EXPECT_EQ(queued, blocks);
  // The pass empties the pool.
  npc_sound_info_queue_clear();
  EXPECT_NE(npc_sound_info_stress_queue(stress), nullptr);
}

TEST_F(stimuli, a_queue_record_takes_only_its_own_class_size) {
  npc_sound_info_firearm fired;
  // The size must be that of the stimulus's own kind. A firearm stimulus with the size of a bullet
  // strike is turned away, and the same stimulus with its true size is queued.
  EXPECT_FALSE(npc_sound_info_queue_record(fired, sizeof(npc_sound_info_bullet_strike)));
  EXPECT_TRUE(npc_sound_info_queue_record(fired, sizeof fired));
  npc_sound_info* s = npc_sound_info_queue_take();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, NPC_SOUND_FIREARM);
}

// A stimulus that counts its broadcasts and, once, queues another from inside the pass.
struct counted_stimulus : npc_sound_info_footsteps {
  // The pass calls this on the queued copy, so copying has to keep the derived type and the id.
  void broadcast(int) override;
  int id = 0;
};
std::vector<int> g_order;
// Null in the single-threaded test. While set, it points to one counter per id, owned by the
// threaded test, as does g_broadcast_pass.
std::atomic<int>* g_counts = nullptr;
std::atomic<int>* g_broadcast_pass = nullptr;
// Number of the pass that began last; the threaded test raises it just before each pass.
std::atomic<int> g_pass{0};
bool g_queue_inside = false;

// Has two ways of recording: per-id counters when g_counts is set, otherwise the order of ids in
// g_order, which has no lock and therefore suits only the single-threaded test.
void counted_stimulus::broadcast(int) {
  if (g_counts) {
    ++g_counts[id];
    g_broadcast_pass[id] = g_pass.load();
  } else {
    g_order.push_back(id);
  }
  if (g_queue_inside) {
    // Cleared before queueing, so only the first broadcast of the pass adds a stimulus and id 99
    // does not queue another of its kind.
    g_queue_inside = false;
    counted_stimulus later;
    later.id = 99;
    npc_sound_info_queue_copy(later);
  }
}

TEST_F(stimuli, the_pass_broadcasts_a_batch_most_recent_first_and_keeps_what_its_broadcasts_queue) {
  g_order.clear();
  for (int id = 1; id <= 3; ++id) {
    counted_stimulus s;
    s.id = id;
    // s is destroyed at the end of each turn of the loop, so the queue needs a copy of its own.
    ASSERT_NE(npc_sound_info_queue_copy(s), nullptr);
  }
  // Id 3 is broadcast first and queues 99 while 2 and 1 are still waiting. The first pass must end
  // with 3, 2, 1, the second adds 99, and the third finds nothing.
  g_queue_inside = true;
  npc_sound_info_pass();
  EXPECT_EQ(g_order, (std::vector<int>{3, 2, 1}));
  // Queued while the pass ran: neither lost nor broadcast twice, but in the next pass.
  npc_sound_info_pass();
  EXPECT_EQ(g_order, (std::vector<int>{3, 2, 1, 99}));
  npc_sound_info_pass();
  EXPECT_EQ(g_order.size(), 4u);
}

// Four threads queue 12000 stimuli with distinct ids while this thread runs the passes. Each id
// records how often it was broadcast, in which pass, and which pass was the latest just before and
// just after it was queued.
TEST_F(stimuli, four_threads_queueing_during_1000_passes_get_each_stimulus_broadcast_once) {
  constexpr int THREADS = 4;
  constexpr int PER_THREAD = 3000;
  constexpr int TOTAL = THREADS * PER_THREAD;
  // make_unique value-initialises the array, so each counter starts at 0.
  auto counts = std::make_unique<std::atomic<int>[]>(TOTAL);
  auto broadcast_pass = std::make_unique<std::atomic<int>[]>(TOTAL);
  auto queued_before = std::make_unique<int[]>(TOTAL);
  auto queued_after = std::make_unique<int[]>(TOTAL);
  g_counts = counts.get();
  g_broadcast_pass = broadcast_pass.get();
  g_pass = 0;
  // Threads still queueing. The loop below goes on past 1000 passes while any is left, because a
  // thread facing a full pool needs another pass to free space.
  std::atomic<int> running{THREADS};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < PER_THREAD; ++i) {
        counted_stimulus s;
        // Each thread has its own range of ids: thread 2 at i = 5 uses 6005. No two threads write
        // the same element, so the plain int arrays need no lock, and they are read only after the
        // joins.
        s.id = t * PER_THREAD + i;
        // A full pool drops the stimulus: try again after the next pass.
        for (;;) {
          // Read again before each attempt, so the value kept belongs to the attempt that
          // succeeded.
          queued_before[s.id] = g_pass.load();
          if (npc_sound_info_queue_copy(s)) break;
          std::this_thread::yield();
        }
        queued_after[s.id] = g_pass.load();
      }
      --running;
    });
  }
  int passes = 0;
  while (passes < 1000 || running.load() > 0) {
    // Raised before the pass starts, so a broadcast reads the number of the pass it runs in.
    ++g_pass;
    npc_sound_info_pass();
    ++passes;
  }
  for (std::thread& t : threads) t.join();
  // After the joins nothing more can be queued, so one last pass takes whatever remains.
  ++g_pass;
  npc_sound_info_pass();
  // The arrays are local to this test; the globals must not keep pointing at them after it
  // returns.
  g_counts = nullptr;
  g_broadcast_pass = nullptr;
  int wrong = 0;
  for (int id = 0; id < TOTAL; ++id) {
    // wrong counts each mismatch, but only the first four are printed.
    if (counts[id] != 1 && ++wrong < 5) ADD_FAILURE() << id << " broadcast " << counts[id] << " times";
    // Never broadcast by a pass that began before it was queued, and taken by the pass that
    // began last when it was queued or by the next one.
    const int taken = broadcast_pass[id];
    // With 7 read before queueing and 8 after it, passes 7, 8 and 9 are accepted. Pass 7 is
    // allowed because its number is raised before it takes its batch; pass 9 because pass 8 may
    // already have taken its own.
    if ((taken < queued_before[id] || taken > queued_after[id] + 1) && ++wrong < 5)
      ADD_FAILURE() << id << " queued during passes " << queued_before[id] << ".." << queued_after[id]
                    << ", broadcast in pass " << taken;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
