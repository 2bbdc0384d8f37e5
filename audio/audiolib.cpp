#include "audio/audiolib.h"

namespace {

audiolib_foley_log g_foley;
vector3 g_listener;
int g_stops = 0;
int g_last_stop = -1;

}  // namespace

// MINIMAL: records the call; no sound is played.
void audiolib_foley_play_3d(int sound_id, const vector3& position) {
  ++g_foley.calls;
  g_foley.last_sound = sound_id;
  g_foley.last_position = position;
}

const audiolib_foley_log& audiolib_foley_calls() { return g_foley; }
void audiolib_foley_calls_clear() { g_foley = audiolib_foley_log{}; }

vector3 audio_listener_position() { return g_listener; }
void audio_listener_set_position(const vector3& position) { g_listener = position; }

void audiolib_sound_stop(int sound) {
  ++g_stops;
  g_last_stop = sound;
}

int audiolib_sounds_stopped() { return g_stops; }
int audiolib_last_sound_stopped() { return g_last_stop; }

void audiolib_sounds_stopped_clear() {
  g_stops = 0;
  g_last_stop = -1;
}
