/*
 * Runs short strings of pause operations and checks which stop and start hooks they reach and what
 * counts they leave. The fixture replaces the hooks with lambdas that append marks to g_calls, so
 * the order of the marks is the order of the calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/audio_services.h"
#include "shell_fixture.h"

namespace {

std::string g_calls;

class pause_counters : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_test::reset_shell();
    g_calls.clear();
    pause_hooks& hooks = pause_hooks_get();
    hooks.play_time_suspend = [] { g_calls += "T-"; };
    hooks.play_time_resume = [] { g_calls += "T+"; };
    hooks.game_clock_pause = [] { g_calls += "C-"; };
    hooks.game_clock_resume = [] { g_calls += "C+"; };
    // The music flag shows in the mark, SM for true and S for false.
    audio_services_get().sounds_pause = [](bool music) { g_calls += music ? "SM-" : "S-"; };
    audio_services_get().sounds_resume = [](bool music) { g_calls += music ? "SM+" : "S+"; };
  }
  void TearDown() override {
    shell_test::reset_shell();
    audio_services_reset();
  }
};

// 'g' game_pause(true), 'G' game_pause(false), 'r' game_resume, 'p' render_pause, 'R'
// render_resume, 'u' / 'l' gameplay pause raise / lower; "refused" marks with 'x' the calls
// expected to fail.
TEST_F(pause_counters, first_raise_stops_and_last_lowering_starts) {
  // In "Ggrr" the first raise stops time, clock and sounds without music, the second only adds to
  // the count, the first resume is silent and the last starts everything again, music included.
  // The gameplay pause has a count but reaches none of these hooks.
  struct pause_case {
    const char* ops;
    const char* refused;  // one char per op: 'x' refused, '.' accepted
    const char* calls;
    int game, render, gameplay;
  } cases[] = {
      {"g", ".", "T-C-SM-", 1, 0, 0},
      {"Ggrr", "....", "T-C-S-T+C+SM+", 0, 0, 0},
      {"r", "x", "", 0, 0, 0},
      {"pppRR", ".....", "T-C-S-", 0, 1, 0},
      {"pRR", "..x", "T-C-S-T+C+SM+", 0, 0, 0},
      {"uulll", "....x", "", 0, 0, 0},
      {"uu", "..", "", 0, 0, 2},
  };
  for (const pause_case& c : cases) {
    SCOPED_TRACE(c.ops);
    // The counts carry over from row to row, so they go back to zero before the marks are cleared.
    pause_counters_reset();
    g_calls.clear();
    for (int i = 0; c.ops[i]; ++i) {
      // Raises have no result to check, so their mark in refused has to be '.'.
      bool ok = true;
      switch (c.ops[i]) {
        case 'g': game_pause(true); break;
        case 'G': game_pause(false); break;
        case 'r': ok = game_resume(); break;
        case 'p': render_pause(true); break;
        case 'R': ok = render_resume(); break;
        case 'u': gameplay_pause_raise(); break;
        default: ok = gameplay_pause_lower(); break;
      }
      EXPECT_EQ(ok, c.refused[i] == '.') << i;
    }
    EXPECT_EQ(g_calls, c.calls);
    EXPECT_EQ(game_pause_count(), c.game);
    EXPECT_EQ(render_pause_count(), c.render);
    EXPECT_EQ(gameplay_pause_count(), c.gameplay);
  }
}

}  // namespace
