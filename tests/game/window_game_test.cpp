// The window shot in the running demo, as "-script demo_window.txt -input demo_window_input.txt"
// at 30 frames a second: the player's rifle fired at the demo house's west window breaks its pane
// into flying shards, and the pane is gone again once its shards have flown their 5 seconds.
#include <algorithm>

#include "effects/glass.h"
#include "tests/game/demo_game.h"
#include "weapons/weapon_counts.h"

namespace {

// The round at frame 33 (the input's frame 30 and the player's draw); 5 s of shards after it.
constexpr uint32_t FRAMES = 260;

constexpr int NOTE_FIRE_FRAME = 0, NOTE_BROKEN_FRAME = 1, NOTE_MOST_SHARDS = 2, NOTE_MOST_PANES = 3, NOTE_PANES_END = 4,
              NOTE_SHARDS_END = 5, NOTE_GONE_FRAME = 6, NOTE_HITS = 7, NOTE_PENDING = 8;

uint32_t g_frame = 0;

void observe(float) {
  int32_t* n = g_demo.notes;
  ++g_frame;
  demo_fix_random_at(g_frame, 30);
  if (n[NOTE_FIRE_FRAME] == 0 && weapon_counts_get().rounds_fired > 0) n[NOTE_FIRE_FRAME] = int32_t(g_frame);
  const int shards = glass_shards_used(), panes = glass_panes_used();
  if (n[NOTE_BROKEN_FRAME] == 0 && shards > 0) n[NOTE_BROKEN_FRAME] = int32_t(g_frame);
  if (n[NOTE_BROKEN_FRAME] != 0 && n[NOTE_GONE_FRAME] == 0 && panes == 0) n[NOTE_GONE_FRAME] = int32_t(g_frame);
  n[NOTE_HITS] = weapon_counts_get().projectiles_created;
  n[NOTE_PENDING] = std::max(n[NOTE_PENDING], int32_t(glass_pending_count() + 100 * glass_broken_count()));
  n[NOTE_MOST_SHARDS] = std::max(n[NOTE_MOST_SHARDS], int32_t(shards));
  n[NOTE_MOST_PANES] = std::max(n[NOTE_MOST_PANES], int32_t(panes));
  n[NOTE_PANES_END] = panes;
  n[NOTE_SHARDS_END] = shards;
}

class window_game : public demo_game {};

TEST_F(window_game, the_rifle_breaks_the_window_into_shards_that_are_gone_after_five_seconds) {
  frame_time_us_ = 33333;
  input_ = "demo_window_input.txt";
  const demo_result r = run("demo_window.txt", FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[NOTE_FIRE_FRAME], 0) << "the rifle fired";
  ASSERT_GT(n[NOTE_BROKEN_FRAME], 0) << "a pane broke into shards (requests " << r.counts.requests_handled
                                     << ", pieces removed " << r.counts.pieces_removed << ", projectiles "
                                     << n[NOTE_HITS] << ", panes " << n[NOTE_MOST_PANES] << ", pending "
                                     << n[NOTE_PENDING] << ")";
  EXPECT_LE(n[NOTE_BROKEN_FRAME] - n[NOTE_FIRE_FRAME], 3) << "within a few frames of the round";
  EXPECT_GT(n[NOTE_MOST_SHARDS], 10);
  EXPECT_LE(n[NOTE_MOST_SHARDS], GLASS_PANE_SHARDS_MAX * n[NOTE_MOST_PANES]);
  ASSERT_GT(n[NOTE_GONE_FRAME], 0) << "the panes were released";
  const float flown = float(n[NOTE_GONE_FRAME] - n[NOTE_BROKEN_FRAME]) / 30.0f;
  EXPECT_GE(flown, 4.9f);
  EXPECT_LE(flown, 5.5f);
  EXPECT_EQ(n[NOTE_PANES_END], 0);
  EXPECT_EQ(n[NOTE_SHARDS_END], 0);
}

}  // namespace
