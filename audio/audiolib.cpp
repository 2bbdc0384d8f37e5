#include "audio/audiolib.h"

#include <strings.h>

#include "base/text.h"

namespace {

audiolib_foley_log g_foley;
vector3 g_listener;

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

namespace {
constexpr int FOLEY_NAMES_MAX = 256;
char g_foley_names[FOLEY_NAMES_MAX][64];
int g_foley_name_count = 0;
}  // namespace

int audiolib_foley_find(const char* name) {
  if (!name || !name[0]) return -1;
  for (int i = 0; i < g_foley_name_count; ++i)
    if (strcasecmp(g_foley_names[i], name) == 0) return i;
  if (g_foley_name_count == FOLEY_NAMES_MAX) return -1;
  str_ncopy(g_foley_names[g_foley_name_count], name, sizeof g_foley_names[0]);
  return g_foley_name_count++;
}
