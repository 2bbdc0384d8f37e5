/*
 * Answers foley names with ids made from their checksums, and keeps the listener position for
 * whoever asks. Names marked unknown are held in a small fixed list that each lookup searches
 * first.
 */
#include "audio/audiolib.h"

#include <cstdint>

#include "base/hash.h"

namespace {

vector3 g_listener;

}  // namespace

// MINIMAL: the audio subsystem: the foley playback; no sound is played.
void audio_standin_foley_play_3d(int, const vector3&) {}

vector3 audio_listener_position() { return g_listener; }
void audio_listener_set_position(const vector3& position) { g_listener = position; }

void audio_standin_sound_stop(int) {}

namespace {

constexpr int FOLEY_UNKNOWN_MAX = 16;
constexpr int FOLEY_ERROR_NULL_NAME = -100;
constexpr int FOLEY_ERROR_UNKNOWN = -109;

struct foley_unknown_list {
  uint32_t names[FOLEY_UNKNOWN_MAX] = {};
  int count = 0;
};

foley_unknown_list g_unknown;

bool foley_is_unknown(uint32_t sum) {
  for (int i = 0; i < g_unknown.count; ++i)
    if (g_unknown.names[i] == sum) return true;
  return false;
}

}  // namespace

int audio_standin_foley_get_id(const char* name, int* id) {
  if (!name) return FOLEY_ERROR_NULL_NAME;
  uint32_t sum = name_crc(name);
  if (foley_is_unknown(sum)) {
    if (id) *id = -1;
    return FOLEY_ERROR_UNKNOWN;
  }
  // Dropping the top bit keeps the id from being negative, so -1 can stand for unknown: checksum
  // 0x80000001 gives id 1.
  if (id) *id = static_cast<int>(sum & 0x7fffffffu);
  return 0;
}

// A name marked twice takes two places, and once the 16 places are used further names are ignored.
void audio_standin_foley_mark_unknown(const char* name) {
  if (name && g_unknown.count < FOLEY_UNKNOWN_MAX) g_unknown.names[g_unknown.count++] = name_crc(name);
}

void audiolib_foley_unknown_clear() { g_unknown.count = 0; }

int audio_standin_foley_find(const char* name) {
  if (!name || !name[0]) return -1;
  int id = -1;
  return audio_standin_foley_get_id(name, &id) == 0 ? id : -1;
}
