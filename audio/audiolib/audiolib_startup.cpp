#include "audio/audiolib/audiolib_startup.h"

#include <cstdio>

#include "audio/audiolib/audiolib_interface.h"
#include "platform/audio/audio_engine.h"

namespace {

struct startup_state {
  char root[AUDIOLIB_PATH_SIZE] = {};
  char tables[AUDIOLIB_PATH_SIZE] = "tables\\";
  char audio[AUDIOLIB_PATH_SIZE] = "audio\\pc\\";
  mempool_base* pool = nullptr;
  audiolib_stream_request_fn stream_request = nullptr;
  audiolib_stream_state_fn stream_state = nullptr;
  bool flat_names = false;
  float max_audible_distance = 500.0f;
};

startup_state g_startup;

void copy_folder(char* out, const char* text, const char* fallback) {
  snprintf(out, AUDIOLIB_PATH_SIZE, "%s", text ? text : fallback);
}

bool join(char* out, size_t size, const char* folder, const char* file) {
  const int n = snprintf(out, size, "%s%s%s", g_startup.root, folder, file ? file : "");
  return n >= 0 && static_cast<size_t>(n) < size && static_cast<size_t>(n) < AUDIOLIB_PATH_SIZE;
}

}  // namespace

void audiolib_settings_apply(const audiolib_settings& settings) {
  copy_folder(g_startup.root, settings.root_folder, "");
  copy_folder(g_startup.tables, settings.tables_folder, "tables\\");
  copy_folder(g_startup.audio, settings.audio_folder, "audio\\pc\\");
  g_startup.pool = settings.memory_pool;
  g_startup.stream_request = settings.stream_request;
  g_startup.stream_state = settings.stream_state;
  g_startup.flat_names = settings.flat_names;
  g_startup.max_audible_distance = settings.max_audible_distance > 0.0f ? settings.max_audible_distance : 500.0f;
}

bool audiolib_tables_path(char* out, size_t size, const char* file) { return join(out, size, g_startup.tables, file); }
bool audiolib_audio_path(char* out, size_t size, const char* file) { return join(out, size, g_startup.audio, file); }
mempool_base* audiolib_memory_pool() { return g_startup.pool; }
audiolib_stream_request_fn audiolib_stream_request() { return g_startup.stream_request; }
audiolib_stream_state_fn audiolib_stream_state() { return g_startup.stream_state; }
bool audiolib_flat_names() { return g_startup.flat_names; }
float audiolib_max_audible_distance() { return g_startup.max_audible_distance; }

// MINIMAL: the audio subsystem: the library's start-up: the engine's state is the test start's.
bool audiolib_engine_ready() { return audio_engine_is_created(); }
bool audiolib_engine_recovering() { return false; }
bool audiolib_library_live() { return audiolib_is_started(); }
