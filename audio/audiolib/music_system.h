#pragma once
// The music system: the scores of ".mtbl" music tables (music_tables.h) as music instances, and the
// one that plays. The game asks for a state code of the playing table; the job
// "audiolib_music_process" on the main audio thread starts and stops the tables and keeps the clips
// at the music volume. A table id is its instance's handle: slot (0..19) | generation << 16, the
// generation wrapping below 0x8000 so that ids stay positive; a freed slot's id is refused.
//
// Every operation answers -1 (false, 0) while the system is not running; the other codes are those
// of audiolib_types.h and music_tables.h (-13 every instance used, -99 a table without its score, -100 a
// bad argument or a table that is not playing, -102 the clip's bank is not ready, -104 its foley did not play, -107 a
// bad table id or a state without clips).
//
// MINIMAL: the audio subsystem: the music's scores play one clip a state: a state plays its first
// clip as a looping foley and a change of state cross-fades to the new state's first clip over
// 2000 ms; the transitions by clip, lulls, loops, weights, exit tracks, the hand-overs at markers and
// bar lines and the stream thread's events are not played yet.

#include <cstdint>

#include "audio/audiolib/music_system_hooks.h"

constexpr int MUSIC_INSTANCES = 20;
constexpr uint16_t MUSIC_GENERATION_MAX = 0x7fff;
constexpr int32_t MUSIC_CROSSFADE_MS = 2000;
constexpr int32_t MUSIC_STOP_FADE_MS = 500;
constexpr int MUSIC_ALL_USED = -13;
constexpr int MUSIC_NO_SCORE = -99;
constexpr int MUSIC_BAD_TABLE = -107;

bool music_system_running();

// The table of that file name (any case) if one is open; else the ".mtbl" file of the tables folder
// read into a new instance (a refused file takes none and leaves its reason in the message buffer).
int music_system_load_table(const char* file, int* out_table);
// Plays the table at the state (its first state for 0 or a state it lacks): the table playing
// before stops with the default fade, a volume above 0 becomes the music volume, and the state's
// first clip starts with the job's next pass (silence plays nothing).
int music_system_start(int table, int state_id, float volume);
// The playing table moves to the state at the volume (below 0: kept): the state's first clip comes
// in and the one heard fades out over 2000 ms; a state that plays the same clip only changes the
// state. `forced` and `unused` are kept for the hand-over rules.
int music_system_transition(bool forced, int table, int state_id, float volume, int unused);
// Stops the playing table with the job's next pass, fading over `fade_ms` (0: 500 ms); -100 when the
// table is not the one playing.
int music_system_stop(int table, int fade_ms);
// True while the playing table's cross-fade runs.
bool music_system_busy(int table);
// True: the scores have no end sections yet.
bool music_system_can_leave();
// The playing table's id, -1 when none.
int music_system_current_table();
// The playing table's state code; 0 for another table.
int music_system_state_id(int table);
void music_system_set_limited(bool limited);
bool music_system_limited();
// Raised when the playing table's clip stopped on its own (a dropped bank, a lost device): the game
// starts its music again.
bool music_system_forced();
void music_system_clear_forced();

// The job (registered by audiolib_music_process).
bool audiolib_music_job(void* user, int64_t now_ms, int64_t elapsed_ms);
