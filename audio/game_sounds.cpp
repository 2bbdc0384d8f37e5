/*
 * Gives gameplay code one kind of sound handle over two library systems, single foleys and
 * attack-loop-release sounds. The latter carry GAME_SOUND_ALR_TAG in the handle, and each call
 * that takes a handle tests the tag first, then removes it for the library or declines. Starting
 * calls return a positive handle or -1, and the others do nothing or return a neutral value for
 * -1, so callers may keep and pass on a failed handle.
 */
#include "audio/game_sounds.h"

#include <algorithm>
#include <cstring>

#include "audio/audiolib/alr_sounds.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/foley_data.h"
#include "audio/audiolib/voice_layer.h"
#include "audio/game_audio.h"
#include "services/audio_services.h"

namespace {

// The sign test has to come with the tag test: -1 has all its bits set and would otherwise pass as
// tagged.
bool is_alr(int32_t handle) { return handle > 0 && (handle & GAME_SOUND_ALR_TAG) != 0; }
int32_t alr_handle(int32_t handle) { return handle & ~GAME_SOUND_ALR_TAG; }

int32_t handle_or_none(foley_instance_handle handle) { return handle > 0 ? handle : -1; }

// The foley's own volume (1 for an unknown id), read from its record: the plays with a volume ask
// it every time, so no info copy is made.
float foley_volume(foley_id id) {
  // The volume is stored in percent, so a record of 80 gives 0.8.
  const audiolib_foley_record* r = audiolib_is_started() ? audiolib_foley_get(id) : nullptr;
  return r ? r->volume_percent / 100.0f : 1.0f;
}

// Sets every started layer of an attack-loop-release instance to `volume` times its foley's own.
void alr_set_volume(int32_t handle, float volume) {
  alr_instance a;
  // An instance the library no longer knows is left alone.
  if (!audiolib_alr_instance_get(handle, &a)) return;
  for (int i = 0; i < ALR_LAYERS; ++i)
    if (a.voices[i] > 0) audiolib_foley_set_volume_now(a.voices[i], foley_volume(a.layers[i]) * volume);
}

}  // namespace

foley_id game_sounds_foley_find(const char* name) {
  foley_id id = -1;
  if (!name || !name[0] || audiolib_foley_get_id(name, &id) != 0) return -1;
  return id;
}

foley_id game_sounds_alr_find(const char* name) {
  foley_id id = -1;
  if (!name || !name[0] || audiolib_alr_get_id(name, &id) != 0) return -1;
  return id;
}

// Any answer other than 1 counts as not looping.
bool game_sounds_looping(foley_id id) { return audiolib_foley_is_looping(id) == 1; }

int32_t game_sounds_length_ms(foley_id id) {
  foley_info info;
  if (audiolib_foley_get_info(id, &info) != 0) return -1;
  // The variation is not known before the play, so the longest one is the bound: lengths of 900,
  // 1400 and 1100 give 1400.
  uint32_t longest = 0;
  for (uint32_t length : info.variation_lengths) longest = std::max(longest, length);
  return static_cast<int32_t>(longest);
}

int32_t game_sounds_play(foley_id id, const vector3* position, float volume, int32_t delay_ms) {
  // 0 and -1 are the sound table's values for "none" and "unknown", so its entries can be passed
  // in unchecked.
  if (id == 0 || id == -1) return -1;
  sound_play_params p;
  sound_play_params_init(&p);
  if (position) {
    p.flags |= SOUND_PLAY_POSITIONAL;
    p.position = *position;
  }
  // The play's volume replaces the foley's own, so the two are multiplied first: 0.8 at half
  // volume gives 0.4. The floor means that a request for 0 is sent as 0.0001.
  if (volume != 1.0f) p.volume = std::max(foley_volume(id) * volume, 0.0001f);
  // Tested before the cast, as a negative delay would turn into a huge unsigned one.
  if (delay_ms > 0) p.delay_ms = static_cast<uint32_t>(delay_ms);
  return handle_or_none(audiolib_foley_play(id, &p));
}

int32_t game_sounds_play_named(const char* name, const vector3* position) {
  return game_sounds_play(game_sounds_foley_find(name), position);
}

foley_id game_sounds_named_id(const char* name) {
  if (!name || !name[0]) return -1;
  for (int kind = 0; kind < GAME_AUDIO_SOUND_KINDS; ++kind) {
    const char* kind_name = game_audio_kind_name(kind);
    // Kind names come before foley names, and the lowest kind wins: "Zoom_in" gives kind 71, not
    // 76. A match ends the search even when its kind has no sound.
    if (kind_name && strcmp(kind_name, name) == 0) {
      const foley_id id = game_audio_sounds()[kind];
      return id == 0 ? -1 : id;
    }
  }
  return game_sounds_foley_find(name);
}

int32_t game_sounds_play_2d(const char* name, float value) {
  const foley_id id = game_sounds_named_id(name);
  if (id == -1) return -1;
  sound_play_params p;
  sound_play_params_init(&p);
  p.value = value;
  return handle_or_none(audiolib_foley_play(id, &p));
}

int32_t game_sounds_play_at_object(foley_id id, object_handle object, const vector3& fallback, float volume) {
  if (id == 0 || id == -1) return -1;
  const int32_t handle = object == OBJECT_HANDLE_NONE ? -1 : handle_or_none(game_audio_play_at_object(object, id));
  // Covers both a missing object and a play at the object that gave no instance.
  if (handle < 0) return game_sounds_play(id, &fallback, volume);
  // game_audio_play_at_object takes no volume, so it is set once the sound has started.
  if (volume != 1.0f) audiolib_foley_set_volume_now(handle, foley_volume(id) * volume);
  return handle;
}

int32_t game_sounds_alr_play(foley_id id, const vector3* position, float volume) {
  if (id == 0 || id == -1) return -1;
  int32_t handle = -1;
  if (audiolib_alr_play(id, &handle, false, position, nullptr) != 0 || handle <= 0) return -1;
  // Done before the tag is added, because alr_set_volume expects the library's bare handle.
  if (volume != 1.0f) alr_set_volume(handle, volume);
  return handle | GAME_SOUND_ALR_TAG;
}

void game_sounds_set_position(int32_t handle, const vector3& position) {
  if (is_alr(handle))
    audiolib_alr_set_position(alr_handle(handle), &position, nullptr);
  else if (handle > 0)
    audiolib_foley_set_position(handle, &position);
}

void game_sounds_stop(int32_t handle, int32_t fade_ms) {
  // An attack-loop-release sound is always released, even with a fade of 0; only a single foley
  // has the hard stop.
  if (is_alr(handle))
    audiolib_alr_release(alr_handle(handle), fade_ms);
  else if (handle > 0 && fade_ms > 0)
    audiolib_foley_stop_fade(handle, fade_ms);
  else if (handle > 0)
    audiolib_foley_stop(handle);
}

// The library's public states as the game's callers read them (audio_sound_state): created and
// waiting count as preparing, prepared (held for its start or a resume) and paused as paused, and
// fading out or stopped as stopping until the slot is free again.
int game_sounds_state(int32_t handle) {
  if (is_alr(handle)) {
    alr_instance a;
    // There are no finer states here: the sound counts as playing for as long as the library still
    // finds the instance, its release included.
    return audiolib_alr_instance_get(alr_handle(handle), &a) ? AUDIO_STATE_PLAYING : AUDIO_STATE_INVALID;
  }
  int state = 0;
  if (handle <= 0 || audiolib_foley_get_state(handle, &state) != 0) return AUDIO_STATE_INVALID;
  // Indexed by the library's state number, 0 to 6, so the order matters: 3 (prepared) and 5
  // (paused) both give paused.
  static constexpr int STATES[] = {AUDIO_STATE_IDLE,    AUDIO_STATE_PREPARING, AUDIO_STATE_PREPARING,
                                   AUDIO_STATE_PAUSED,  AUDIO_STATE_PLAYING,   AUDIO_STATE_PAUSED,
                                   AUDIO_STATE_STOPPING};
  return state >= 0 && state <= 6 ? STATES[state] : AUDIO_STATE_INVALID;
}

// Waiting for its bank or its delay, playing or paused; not once it fades out.
bool game_sounds_playing(int32_t handle) {
  const int state = game_sounds_state(handle);
  return state == AUDIO_STATE_PREPARING || state == AUDIO_STATE_PAUSED || state == AUDIO_STATE_PLAYING;
}

void game_sounds_set_volume(int32_t handle, float volume, int32_t ramp_ms) {
  // The ramp applies to single foleys only; the layers here change at once.
  if (is_alr(handle))
    alr_set_volume(alr_handle(handle), volume);
  else if (handle > 0)
    audiolib_foley_set_volume(handle, volume, ramp_ms);
}

void game_sounds_resume(int32_t handle) {
  if (handle > 0 && !is_alr(handle)) audiolib_foley_pause(handle, false);
}

int32_t game_sounds_instance_length_ms(int32_t handle) {
  if (handle <= 0 || is_alr(handle)) return -1;
  // The instance pointer is used only under the lock, and the length is copied out before
  // unlocking.
  voice_lock();
  const voice_instance* v = voice_instance_get(handle);
  const int length = v && v->cue >= 0 ? audio_cue_length_ms(v->cue) : -1;
  voice_unlock();
  return length > 0 ? length : -1;
}

float game_sounds_audible_distance(int32_t handle) {
  float max_distance = 0.0f;
  if (handle <= 0 || is_alr(handle) || audiolib_foley_get_distances(handle, nullptr, &max_distance) != 0) return 0.0f;
  return max_distance;
}

void game_sounds_release(int32_t handle, const vector3& position) {
  if (is_alr(handle)) return game_sounds_stop(handle, GAME_SOUNDS_RELEASE_FADE_MS);
  if (handle <= 0) return;
  // The sound is left at its last place: a loop fades out there, while a one-shot plays on to its
  // end.
  audiolib_foley_set_position(handle, &position);
  voice_lock();
  const voice_instance* v = voice_instance_get(handle);
  const bool looping = v && (v->foley.flags & FOLEY_LOOPING);
  voice_unlock();
  if (looping) audiolib_foley_stop_fade(handle, GAME_SOUNDS_RELEASE_FADE_MS);
}

bool game_sounds_listener(vector3* out) {
  // The library call fills these two as well; they are dropped.
  vector3 forward, velocity;
  return out && audiolib_get_listener(out, &forward, &velocity) == 0;
}
