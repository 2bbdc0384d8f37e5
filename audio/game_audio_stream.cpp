/*
 * Links the streaming system and the audio library in both directions. Requests open a set holding
 * one file and return its container with a reference taken, while the callbacks registered for
 * each stream type pass loaded bytes on to a wave bank or to a persona's voice data. Banks and
 * personas are matched by file name, cut at the first dot. The container type gives the library no
 * data itself and only tells the owner's two callbacks, kept in one pair of globals.
 */
#include "audio/game_audio_stream.h"

#include <cstdio>
#include <cstring>

#include "app/stream2.h"
#include "audio/audiolib/audiolib_banks.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/foley_data.h"
#include "base/message.h"
#include "base/say_once.h"

namespace {

// The owner's callbacks of the last requested container.
game_audio_stream_loaded_fn g_loaded = nullptr;
// There is one pair for all containers, so a later container request replaces both, and an earlier
// container that unloads after that reaches the new owner's callback.
game_audio_stream_unloaded_fn g_unloaded = nullptr;

// The name up to its first ".".
void base_name(char* out, size_t size, const char* name) {
  // "city.xwb_pc" gives a precision of 4 and so "city"; a null name gives the empty string, and
  // snprintf cuts a name that does not fit.
  snprintf(out, size, "%.*s", static_cast<int>(strcspn(name ? name : "", ".")), name ? name : "");
}

stream2_container* set_of(const char* name, stream2_allocator* allocator, const char* file, int type) {
  if (!stream2_set_begin(name, allocator ? allocator : stream2_system_allocator_get(), GAME_AUDIO_STREAM_CATEGORY, 0))
    return nullptr;
  // A failed add is only tested after stream2_set_end, so that the set begun above is ended on
  // that path too.
  const bool added = stream2_set_add(file, type, 0);
  stream2_container* c = stream2_set_end();
  if (!added || !c || !stream2_container_add_ref(c)) return nullptr;
  return c;
}

int wavebank_of(const char* name) {
  char bank[STREAM2_NAME_SIZE];
  base_name(bank, sizeof bank, name);
  return audiolib_wavebank_find(bank, BANK_TYPE_WAVE_MEMORY);
}

}  // namespace

bool game_audio_stream_types_register() {
  const stream2_ext_pair wave_banks[] = {{".xwb_pc", nullptr}};
  const stream2_ext_pair voices[] = {{".qfdvp_pc", nullptr}};
  // The types register in this order and the first failure skips the rest.
  return stream_type_register(GAME_AUDIO_WAVEBANK_STREAM_TYPE, "Wavebank", 0x800, 0x800, game_audio_wavebank_load,
                              game_audio_wavebank_unload, wave_banks, 1) &&
         stream_type_register(GAME_AUDIO_CONTAINER_STREAM_TYPE, "audio", 0x800, 0x800, game_audio_container_load,
                              game_audio_container_unload, nullptr, 0) &&
         stream_type_register(GAME_AUDIO_VOICE_STREAM_TYPE, "audio", 4, 4, game_audio_voice_load,
                              game_audio_voice_unload, voices, 1);
}

stream2_container* game_audio_stream_request_container(const char* name, stream2_allocator* allocator,
                                                       game_audio_stream_loaded_fn loaded,
                                                       game_audio_stream_unloaded_fn unloaded) {
  if (!name) return nullptr;
  // Both callbacks are stored before the set is opened, so they are in place whenever the load
  // callback runs.
  g_loaded = loaded;
  g_unloaded = unloaded;
  return set_of(name, allocator, name, GAME_AUDIO_CONTAINER_STREAM_TYPE);
}

void* game_audio_stream_request(const char* bank_name) {
  if (!bank_name) return nullptr;
  // The 8 extra bytes hold the 7 characters of ".xwb_pc" and the terminator.
  char file[STREAM2_NAME_SIZE + 8];
  snprintf(file, sizeof file, "%s.xwb_pc", bank_name);
  return set_of(bank_name, nullptr, file, GAME_AUDIO_WAVEBANK_STREAM_TYPE);
}

int game_audio_stream_state(void* container) {
  switch (stream2_container_state(static_cast<stream2_container*>(container))) {
    case STREAM2_NOT_LOADED: return AUDIOLIB_STREAM_NOT_LOADED;
    case STREAM2_LOADING: return AUDIOLIB_STREAM_LOADING;
    case STREAM2_LOADED: return AUDIOLIB_STREAM_LOADED;
    case STREAM2_FAILED: return AUDIOLIB_STREAM_FAILED;
    default: return 0;
  }
}

// A wave bank's data goes to the in-memory bank of its name. Without such a bank the load fails and
// the container is named once (the data would be taken and never heard).
bool game_audio_wavebank_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void*,
                              uint32_t) {
  const int bank = wavebank_of(name);
  // Data counts as taken only if a bank of that name exists and the library returns 0.
  if (bank >= 0 && audiolib_bank_set_data(bank, static_cast<uint8_t*>(cpu), cpu_size) == 0) return true;
  const char* owner = container ? container->name : "";
  char cause[STREAM2_NAME_SIZE * 2 + 32];
  snprintf(cause, sizeof cause, "audio: wave bank container: %s", owner);
  say_once(cause, "audio: the container \"%s\" holds the wave bank \"%s\" that no bank takes\n", owner,
           name ? name : "");
  return false;
}

void game_audio_wavebank_unload(const char* name, stream2_container*) {
  const int bank = wavebank_of(name);
  if (bank >= 0) audiolib_bank_unload(bank, false, true);
}

bool game_audio_container_load(const char*, stream2_container* container, void*, uint32_t, void*, uint32_t) {
  if (g_loaded) {
    g_loaded(container);
    // Gives back the reference set_of took, after the owner has been told and had its chance to
    // take one of its own.
    stream2_container_release(container);
  }
  return true;
}

void game_audio_container_unload(const char*, stream2_container* container) {
  if (g_unloaded) g_unloaded(container);
}

bool game_audio_voice_load(const char* name, stream2_container*, void* cpu, uint32_t cpu_size, void*, uint32_t) {
  char persona[STREAM2_NAME_SIZE];
  base_name(persona, sizeof persona, name);
  return audiolib_voice_data_load(persona, static_cast<const uint8_t*>(cpu), cpu_size) == 0;
}

void game_audio_voice_unload(const char* name, stream2_container*) {
  // The name is cut just as in the load, because the persona's name is the only link between the
  // two calls.
  char persona[STREAM2_NAME_SIZE];
  base_name(persona, sizeof persona, name);
  audiolib_voice_data_unload(persona);
}
