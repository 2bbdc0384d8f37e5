#pragma once
// Playback of an animation player: up to ten playing animations a player, kept sorted by layer,
// with their fades, the synchronised group that follows the player's shared phase, and the marker
// bits the updates set. Callers name a playing animation by its play handle (its id x 16, -1 none).
// Every function takes the player handle first; a stale handle does nothing and returns 0, -1 or
// false. Game thread only, except anim_player_update, which an animation job may run for its own
// player.

#include <cstdint>

// Flags of a playing animation.
constexpr uint32_t ANIM_PLAY_SYNC = 0x1;       // time follows the shared phase
constexpr uint32_t ANIM_PLAY_REVERSED = 0x2;   // time runs from the end towards 0
constexpr uint32_t ANIM_PLAY_EXCLUSIVE = 0x4;  // blocks other plays; its end freezes the player
constexpr uint32_t ANIM_PLAY_LAYER1 = 0x10;
constexpr uint32_t ANIM_PLAY_LAYER2 = 0x20;
constexpr uint32_t ANIM_PLAY_LAYER3 = 0x40;
constexpr uint32_t ANIM_PLAY_AT_PHASE = 0x80;  // the phase offset starts at the player's phase
constexpr uint32_t ANIM_PLAY_FINISHED = 0x100;
constexpr uint32_t ANIM_PLAY_NEW_ENTRY = 0x200;  // never reuse an entry of the same animation
constexpr uint32_t ANIM_PLAY_ADDITIVE = 0x2000;
constexpr uint32_t ANIM_PLAY_QUANTISE = 0x8000;    // sample at whole frames at 30 per second
constexpr uint32_t ANIM_PLAY_OWN_SPEED = 0x10000;  // synchronised, but advanced by its own speed
constexpr uint32_t ANIM_PLAY_NO_CYCLE = 0x20000;   // left out of the cycle length

constexpr int32_t ANIM_PLAY_ID_MAX = 0x7FFFFFF;
// Synchronised animations longer than this count in the main cycle sums.
constexpr int32_t ANIM_SYNC_SHORT_TICKS = 900;
// The fade-in of a replacing entry and the fade-out of the replaced one.
constexpr int32_t ANIM_REPLACE_FADE_TICKS = 720;
constexpr float ANIM_REPLACE_FADE_OUT_S = 0.15f;

// Starts (or restarts) `anim`; the play handle, or -1 with a reason while the player is locked,
// an exclusive entry plays, the animation is not bound, or ten entries all weigh 100 or more.
// A negative blend-in takes the animation's default.
int anim_player_play(int handle, int anim, uint32_t flags, float start_s, float weight, float speed, float blend_in_s);
// The synchronised variant: reuses the last entry of `anim`, renews its handle and restarts its
// fade-in; its times follow the shared phase unless ANIM_PLAY_OWN_SPEED.
int anim_player_set_anim(int handle, int anim, float weight, uint32_t flags, float speed, float blend_s);
// Fades the entry out over `blend_out_s` (0 or less: removes it at once); nothing while locked.
void anim_player_stop_anim(int handle, int play, float blend_out_s);
// Starts `anim` in the entry's place with its times, weights and shared markers, fading the old
// entry out; -1 while locked, for a missing entry or one fading out.
int anim_player_replace(int handle, int play, int anim);
// Removes every synchronised entry (remove) or zeroes its weights.
void anim_player_clear(int handle, bool remove);
// Clears the exclusive entry and the frozen flag and removes every entry that is not synchronised.
void anim_player_reset(int handle);
// Advances every entry by dt seconds, then removes the entries whose target weight is 0.
void anim_player_update(int handle, float dt_s);

// ---- per-entry queries ----
float anim_player_get_time_played(int handle, int play);
int anim_player_get_frames_played(int handle, int play);  // at 30 per second
// True when the time left in the playback direction is 0 or the entry or its animation is gone.
bool anim_player_is_anim_done(int handle, int play);
float anim_player_get_weight(int handle, int play);
// A synchronised entry reports the player's phase speed scale.
float anim_player_get_speed(int handle, int play);
bool anim_player_is_synchronised(int handle, int play);
bool anim_player_is_fading_out(int handle, int play);
int anim_player_get_anim(int handle, int play);
int32_t anim_player_get_current_time(int handle, int play);
int32_t anim_player_get_previous_time(int handle, int play);
bool anim_player_has_passed_frame(int handle, int play, int frame30);
bool anim_player_anim_has_marker(int handle, int play, const char* marker_name);

// ---- per-entry setters ----
void anim_player_set_speed(int handle, int play, float speed);
void anim_player_set_time(int handle, int play, float seconds);
void anim_player_set_phase(int handle, int play, float phase);
void anim_player_set_phase_offset(int handle, int play, float offset);
// The play's phase offset; 0 when the play is gone.
float anim_player_get_phase_offset(int handle, int play);
void anim_player_set_phase_speed(int handle, float scale);
float anim_player_get_phase(int handle);

// Up to `max` (0-10) play handles in array order; false for a bad handle or max.
bool anim_player_list(int* out_plays, int* count, int max, int handle);
int anim_player_get_count(int handle);

// Whether a marker of that name fired in the last update (triggered) or since the entry started
// (active): play -1 searches every entry, n -1 accepts any occurrence of the name, else only the
// n-th. The marker's index in its animation through `marker_index` (may be null).
bool anim_player_find_triggered_marker(int handle, const char* marker_name, int play, int n, int* marker_index);
bool anim_player_find_active_marker(int handle, const char* marker_name, int play, int n, int* marker_index);

// A locked player refuses play, set and replace, and ignores stop. Locks nest.
void anim_player_lock(int handle);
void anim_player_unlock(int handle);
bool anim_player_is_locked(int handle);
