/*
 * Tracks named sounds and their plays on the game clock without producing any audio. Names are
 * interned into a table whose index serves as the sound id, and a play takes a slot in a fixed
 * array whose index serves as the instance. No update step exists: whether a slot still plays is
 * worked out from its start time and length whenever it is asked. A finished slot keeps its data
 * until a later start takes it over. The foley_loop functions stand apart from this and only hand
 * out numbers.
 */
#include "audio/foley_loops.h"

#include <cstring>

#include "base/clock.h"

namespace {

int g_loops_started = 0;

}  // namespace

// MINIMAL: the audio subsystem: the loops; a loop is a handle, nothing plays.
int foley_loop_start(const char* /*name*/, const vector3& /*position*/, bool /*positioned*/) {
  // Incremented before it is returned, so the first handle is 1 and 0 is not handed out at the
  // start.
  return ++g_loops_started;
}
void foley_loop_update(int, const vector3&, float) {}
void foley_loop_stop(int) {}
void foley_play(const char*, const vector3&) {}
void audio_sound_play_once(int, uint32_t) {}
void game_audio_play_at_object(int, uint32_t) {}
void radio_line_request_from_character(int, uint32_t, int) {}

namespace {

constexpr char LOOP_SUFFIX[] = "_loop";
constexpr int32_t FOREVER = -1;

struct sound_name {
  char name[48] = {};
  int32_t length_ms = FOLEY_SOUND_DEFAULT_MS;
  bool looping = false;
  float audible_distance = 0.0f;
};

struct sound_play {
  bool used = false;
  int sound = -1;
  int32_t length_ms = FOREVER;  // FOREVER: until stopped
  uint32_t started_ms = 0;
  vector3 position;
};

struct sound_state {
  sound_name names[FOLEY_SOUNDS_MAX];
  int name_count = 0;
  sound_play plays[FOLEY_SOUND_INSTANCES];
};

sound_state& sounds() {
  static sound_state s;
  return s;
}

int sound_intern(const char* name, bool alr) {
  // Names of 48 characters or more are refused, so the strncpy below leaves the last byte of the
  // zeroed buffer as terminator.
  if (!name || !name[0] || strlen(name) >= sizeof(sound_name::name)) return -1;
  sound_state& s = sounds();
  // A name already known keeps the looping flag of its first registration, even if it now comes in
  // through the other id function.
  for (int i = 0; i < s.name_count; ++i)
    if (strcmp(s.names[i].name, name) == 0) return i;
  if (s.name_count >= FOLEY_SOUNDS_MAX) return -1;
  sound_name& n = s.names[s.name_count];
  strncpy(n.name, name, sizeof n.name - 1);
  const size_t length = strlen(name);
  const size_t suffix = sizeof LOOP_SUFFIX - 1;
  // The name must be longer than the suffix: "ladder_loop" loops, "_loop" alone does not.
  n.looping = !alr && length > suffix && strcmp(name + length - suffix, LOOP_SUFFIX) == 0;
  return s.name_count++;
}

int sound_start(int sound, int32_t length_ms, const vector3& position) {
  for (int i = 0; i < FOLEY_SOUND_INSTANCES; ++i) {
    sound_play& p = sounds().plays[i];
    // Slots whose time has run out are taken over here, so an old instance number may later refer
    // to a different sound.
    if (p.used && audio_sound_is_playing(i)) continue;
    p = sound_play{};
    p.used = true;
    p.sound = sound;
    p.started_ms = game_clock_ms();
    p.length_ms = length_ms;
    p.position = position;
    return i;
  }
  return -1;
}

}  // namespace

int audio_foley_id(const char* name) { return sound_intern(name, false); }
int audio_alr_id(const char* name) { return sound_intern(name, true); }

bool audio_foley_looping(int sound) {
  return sound >= 0 && sound < sounds().name_count && sounds().names[sound].looping;
}

// Plays copy the length when they start, so a change affects later plays only.
void audio_sound_set_length(int sound, int32_t length_ms) {
  if (sound >= 0 && sound < sounds().name_count) sounds().names[sound].length_ms = length_ms;
}

int audio_sound_play(int sound, const vector3& position, float) {
  if (sound < 0 || sound >= sounds().name_count) return -1;
  const sound_name& n = sounds().names[sound];
  return sound_start(sound, n.looping ? FOREVER : n.length_ms, position);
}

int audio_alr_play(int sound, const vector3& position, float) {
  if (sound < 0 || sound >= sounds().name_count) return -1;
  return sound_start(sound, FOREVER, position);
}

void audio_sound_set_position(int instance, const vector3& position) {
  if (instance >= 0 && instance < FOLEY_SOUND_INSTANCES) sounds().plays[instance].position = position;
}

void audio_sound_stop(int instance, int fade_ms) {
  if (instance < 0 || instance >= FOLEY_SOUND_INSTANCES || !sounds().plays[instance].used) return;
  sound_play& p = sounds().plays[instance];
  // A stop turns the play into one that begins now and lasts for the fade: stopped at 5000 with a
  // 200 ms fade, it plays until 5200. Length 0 ends it at once.
  p.started_ms = game_clock_ms();
  p.length_ms = fade_ms > 0 ? fade_ms : 0;
}

bool audio_sound_is_playing(int instance) {
  if (instance < 0 || instance >= FOLEY_SOUND_INSTANCES) return false;
  const sound_play& p = sounds().plays[instance];
  if (!p.used) return false;
  // Started at 1000 with length 1000, a sound plays at 1999 and has finished at 2000.
  return p.length_ms == FOREVER || game_clock_ms() - p.started_ms < static_cast<uint32_t>(p.length_ms);
}

int audio_sounds_playing() {
  int count = 0;
  for (int i = 0; i < FOLEY_SOUND_INSTANCES; ++i) count += audio_sound_is_playing(i);
  return count;
}

// The names go too, so ids handed out earlier no longer stand for their sounds.
void audio_sounds_clear() { sounds() = sound_state{}; }

constexpr int STATE_INVALID = -104;
constexpr int STATE_IDLE = 0;
constexpr int STATE_PLAYING = 4;

int audio_standin_foley_get_state(int instance) {
  if (instance < 0 || instance >= FOLEY_SOUND_INSTANCES || !sounds().plays[instance].used) return STATE_INVALID;
  return audio_sound_is_playing(instance) ? STATE_PLAYING : STATE_IDLE;
}

int audio_standin_foley_get_distances(int instance, float* audible) {
  // A finished instance gives -104 here, though its state above is 0.
  if (!audio_sound_is_playing(instance)) return STATE_INVALID;
  const int sound = sounds().plays[instance].sound;
  const float d = sound >= 0 && sound < sounds().name_count ? sounds().names[sound].audible_distance : 0.0f;
  if (audible) *audible = d;
  return 0;
}

void audio_sound_set_audible_distance(int sound, float distance) {
  if (sound >= 0 && sound < sounds().name_count) sounds().names[sound].audible_distance = distance;
}

int audio_standin_sound_length(int sound, int32_t* length_ms) {
  if (sound < 0 || sound >= sounds().name_count) return STATE_INVALID;
  if (length_ms) *length_ms = sounds().names[sound].length_ms;
  return 0;
}

void audio_standin_foley_set_volume(int, float, int32_t) {}

void audio_standin_foley_resume(int) {}
