// Mission scripts in the running game: a fixture territory script (handed to the level's script
// load through the loader's seam, not through the data) shows a 90 s mission timer in the HUD's
// timer record from the second frame drawn, counts it down on the game clock, and a second
// script waiting on the player's fire runs once in the scripted shot; the exit line counts the runs
// and actions, twice alike, and ends with the objectives shown and completed.
#include <cstdio>
#include <cstring>

#include "base/hash.h"
#include "game/exit_lines.h"
#include "script/script_exit_line.h"
#include "script/script_load.h"
#include "script/script_runtime.h"
#include "tests/game/demo_game.h"
#include "tools/script_writer.h"
#include "ui/hud_timer.h"

namespace {

constexpr int64_t FRAME_US = 20000;  // 50 frames a second: two seconds are 100 frames
constexpr uint32_t FRAMES = 400;
constexpr int NOTE_FIRST_SHOWN_FRAME = 0, NOTE_FIRST_SECONDS = 1, NOTE_LATER_SECONDS = 2, NOTE_RUNS = 3,
              NOTE_ACTIONS = 4, NOTE_LINE_DIGEST = 5, NOTE_LINE_SEEN = 6, NOTE_STOPWATCH_SHOWN = 7,
              NOTE_OBJECTIVES_COUNTED = 8;

std::string g_script_text;
uint32_t g_frame = 0;

// The timer script, and with `with_fire` the one that waits on the player's fire.
std::string fixture_text(bool with_fire) {
  script_writer w;
  w.var("countdown");
  w.var("stopwatch");
  w.begin_script(script_writer::arg("flag", "true").c_str());
  w.action("spawn_timer", script_writer::arg("number", "90"), "countdown");
  w.action("display_timer", script_writer::arg("variable_ref", "countdown"));
  w.begin_delay(3, 3);
  w.action("spawn_timer", script_writer::arg("number", "0"), "stopwatch");
  w.end_delay();
  w.end_script();
  if (with_fire) {
    w.begin_script(script_writer::event("player_fires_weapon_or_detonates").c_str());
    w.action("post_message", script_writer::arg("string", "the player fired"));
    w.end_script();
  }
  return w.text();
}

// The seconds a "M:SS" text shows, -1 for another text.
int shown_seconds(const char* text) {
  int minutes = 0, seconds = 0;
  return std::sscanf(text, "%d:%d", &minutes, &seconds) == 2 ? minutes * 60 + seconds : -1;
}

void before_run() { script_load_set_extra(g_script_text.c_str(), "fixture.scriptx"); }

void after_run() {
  int32_t* n = g_demo.notes;
  n[NOTE_RUNS] = script_runtime_totals().scripts_started;
  n[NOTE_ACTIONS] = script_runtime_totals().actions_run;
  char line[512];
  n[NOTE_LINE_SEEN] = script_exit_line_text(line, sizeof line);
  n[NOTE_LINE_DIGEST] = static_cast<int32_t>(name_crc(line));
  // The game's line is the scripts' own with the objectives shown and completed at its end.
  char game_line[1024];
  const char* const objectives = "; objectives 0 shown, 0 completed";
  const size_t length = scripts_exit_line_text(game_line, sizeof game_line) ? std::strlen(game_line) : 0;
  n[NOTE_OBJECTIVES_COUNTED] = length > std::strlen(objectives) && std::strncmp(game_line, "zvk: scripts: ", 14) == 0 &&
                               std::strcmp(game_line + length - std::strlen(objectives), objectives) == 0;
}

void observe(float) {
  ++g_frame;
  int32_t* n = g_demo.notes;
  const hud_timer_record& hud = hud_timer();
  if (hud.visible[0] && n[NOTE_FIRST_SHOWN_FRAME] == 0) {
    n[NOTE_FIRST_SHOWN_FRAME] = static_cast<int32_t>(g_frame);
    n[NOTE_FIRST_SECONDS] = shown_seconds(hud.text);
  }
  if (n[NOTE_FIRST_SHOWN_FRAME] > 0 && g_frame == static_cast<uint32_t>(n[NOTE_FIRST_SHOWN_FRAME]) + 100)
    n[NOTE_LATER_SECONDS] = shown_seconds(hud.text);
  // The stopwatch is kept off the HUD: the countdown stays shown.
  if (g_frame == 300) n[NOTE_STOPWATCH_SHOWN] = shown_seconds(hud.text);
}

class script_runtime_game : public demo_game {
 protected:
  void SetUp() override {
    frame_time_us_ = FRAME_US;
    before_run_ = before_run;
    after_run_ = after_run;
    g_frame = 0;
  }
};

TEST_F(script_runtime_game, a_territory_script_shows_its_mission_timer_on_the_hud_at_once_and_counts_it_down) {
  g_script_text = fixture_text(false);
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  // The script runs in the first frame's script pass; the timers' pass at the start of the second
  // frame's writes the HUD text (before that frame is drawn), and the observer, which runs before the
  // scripts in a frame, reads it in the third.
  EXPECT_EQ(n[NOTE_FIRST_SHOWN_FRAME], 3);
  EXPECT_EQ(n[NOTE_FIRST_SECONDS], 90) << "\"1:30\"";
  EXPECT_EQ(n[NOTE_LATER_SECONDS], 88) << "\"1:28\" two seconds later";
  EXPECT_LT(n[NOTE_STOPWATCH_SHOWN], 88) << "the countdown is still the timer shown";
  EXPECT_GT(n[NOTE_STOPWATCH_SHOWN], 80);
  EXPECT_EQ(n[NOTE_RUNS], 1);
  EXPECT_EQ(n[NOTE_ACTIONS], 3);
  EXPECT_EQ(n[NOTE_LINE_SEEN], 1);
  EXPECT_EQ(n[NOTE_OBJECTIVES_COUNTED], 1) << "the exit line ends with the objectives shown and completed";
}

TEST_F(script_runtime_game, a_script_waiting_on_the_players_fire_runs_once_in_the_scripted_shot_twice_alike) {
  g_script_text = fixture_text(true);
  input_ = "demo_shot_input.txt";
  demo_result runs[2];
  for (demo_result& r : runs) {
    g_frame = 0;
    r = run("demo_shot.txt", FRAMES, observe);
    ASSERT_EQ(r.exit_code, 0);
  }
  const int32_t* n = runs[0].notes;
  EXPECT_EQ(n[NOTE_RUNS], 2) << "the timer script, and the fire script once for both rockets";
  EXPECT_EQ(n[NOTE_ACTIONS], 4);
  EXPECT_EQ(n[NOTE_LINE_DIGEST], runs[1].notes[NOTE_LINE_DIGEST]) << "the exit line is the same in both runs";
}

}  // namespace
