#pragma once
// The music control: which music plays. Every gameplay frame it weighs the player's situation (his
// health, the characters aware of him, searching for him and targeting him, and the alert level)
// into a smoothed intensity and its level, turns the level into one of the six music states under
// the limits that scripts and game events set, and asks the audio library's music system to play
// the progression's music table at that state. The progression follows the story (missions
// completed), day and night and the raider zones; the title and multiplayer themes and the match
// music take over in the menus and in matches. Main thread only.

#include <cstddef>
#include <cstdint>

#include "audio/music_tables.h"

constexpr int MUSIC_LIMIT_STACK = 8;
constexpr int MUSIC_PROGRESSIONS = 6;
constexpr int32_t MUSIC_HEAVY_MINIMUM_MS = 22000;
constexpr int32_t MUSIC_RESUME_MS = 5000;
constexpr int32_t MUSIC_RESUME_MODE_ONE_MS = 1000;
constexpr int32_t MUSIC_PROGRESSION_FADE_MS = 5000;
constexpr int32_t MUSIC_OTHER_TABLE_FADE_MS = 500;
constexpr int32_t MUSIC_THEME_FADE_MS = 7000;
constexpr int32_t MUSIC_MATCH_FADE_MS = 5000;
constexpr int MUSIC_MATCH_TRACKS = 5;
constexpr int MUSIC_NONE = -1;  // no music state plays yet

// The theme states.
enum music_theme_state : int {
  MUSIC_THEME_OFF = 0,
  MUSIC_THEME_PROGRESSION = 1,
  MUSIC_THEME_TITLE = 2,
  MUSIC_THEME_MULTIPLAYER = 3,
  MUSIC_THEME_MATCH = 4,
};

struct music_intensity {
  int32_t counters[MUSIC_COUNTERS] = {};
  int32_t awareness = 0, alert = 0, combat = 0;
  float smoothed = 1.0f;
  int32_t percent = 0;
  int level = 0;
};

struct music_limits {
  int minimum = 0;  // 0, 3 or 5
  int limit = 0;    // 0, 1, 3 or 5: the top of the stack
  int stack[MUSIC_LIMIT_STACK] = {};
  int depth = 0;
  // The progression music stays stopped while the hold is set; after a restart it waits for the
  // resume time.
  bool hold = false;
  bool resume_wait = false;
  int64_t resume_at = 0;
  bool mode_one_phase = false;
  int32_t pending_fade = 0;
  // The pushes of limit 1 that the limits update makes and takes back.
  bool safehouse_pushed = false;
  bool absent_pushed = false;  // no player, or a dead one
};

struct music_control {
  bool ready = false;
  bool shut_down = false;
  music_record* records = nullptr;
  int record_count = 0;
  music_variables variables;
  music_intensity intensity;
  music_limits limits;
  // The progression: the name of the music record it plays, the raider flag and a change of day or
  // night waiting to be applied (the index is the saved world's music index).
  char progression[MUSIC_NAME_SIZE] = "MUS_PROGRESSION_01_DAY";
  bool raider = false;
  bool day_night_pending = false;
  // Playback: the record of the progression (-1 until looked up), the state playing and the next.
  int record = -1;
  int state = MUSIC_NONE;
  int next = MUSIC_NONE;
  bool playing = false;
  int64_t minimum_until = 0;
  int64_t frozen_since = -1;
  // Themes and the match music.
  int theme_state = MUSIC_THEME_OFF;
  int32_t title_theme = -1, mp_theme = -1, match_music = -1;
  int last_track = 0;
  // The run's figures.
  int highest_state = MUSIC_NONE;
  int state_changes = 0;
};
music_control& music_control_get();
// The progression names by index (odd ones at night).
const char* music_progression_name(int index);
// The progression index (0..5), kept by the saved world so that a save holds it.
int music_progression_index();
void music_progression_index_set(int index);

// From the game audio's start: resets everything, loads the tables, computes the intensity, pushes
// limit 1 (taken back once a living player is there) and runs one update; true when the music is
// ready (the front-end music bank is prepared).
bool music_init();
// The tables: "zvk_music.xtbl" (a missing file leaves no records) and "zvk_music_variables.xtbl"
// (a missing file leaves the factors 0). False, with the reason, when one is refused.
bool music_tables_load();
// The game audio shut down: nothing more happens.
void music_shutdown();
// Every gameplay frame (flag 0) and at some changes of the game state (another flag).
void music_update(int frame_flag);
// Stops the progression music with the pending fade; false when the music is not ready.
bool music_stop();

// ---- the parts of the update ----
void music_intensity_update();
void music_limits_update(int64_t now_ms);
// 0, or the code of a music table that could not be loaded (tried again next frame).
int music_state_update(int64_t now_ms, int frame_flag);
// True when either changed the progression.
bool music_day_night_update();
bool music_raider_update();

// ---- the progression ----
void music_progression_reset();
void music_progression_switch(const char* name);
// From the mission layer: the music holds for 5 s, then plays the progression afresh.
void music_progression_restart();
void music_mission_complete(const char* mission);
// The active content package's "music_progression.xtbl" ("Name" / "Progression") sets the index.
void music_dlc_progression_load();

// ---- limits ----
// 3 gives 3, 5 gives 5, any other 0.
void music_minimum_level_set(int kind);
// 1, 3 and 5 push a limit (a ninth is ignored); any other pops the latest.
void music_limited_level_set(int kind);
// The local player's death: the music fades out over `fade_ms` and stays off `hold_off_ms`.
void music_stop_for_death(int fade_ms, int hold_off_ms);
// An activity's music: its intensity as the minimum level, and its end (resetting the progression
// for an activity with a score of its own).
void music_activity_start(int intensity);
void music_activity_stop(bool reset_progression);

// ---- themes ----
void music_theme_start(bool multiplayer);
void music_theme_update();
void music_theme_stop(int fade_ms);
void music_theme_fade_out(int fade_ms);
void music_mp_start();
// The match track after `last` (1..5): drawn from the audio library's generator, never `last`.
int music_match_track_next(int last);

// ---- what authors and the exit line read ----
// "intensity P% level L, state S, limit L [stack], minimum M, progression NAME (index I)".
void music_state_text(char* out, size_t size);
// ", music state S, progression NAME, highest state H, state changes N" for the audio exit line.
void music_exit_text(char* out, size_t size);
// The console command "music_state"; true when it is there.
bool music_console_register();
