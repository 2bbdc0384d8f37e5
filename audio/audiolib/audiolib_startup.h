#pragma once
// The audio library's start and stop: the settings the game gives it, the engine's creation and its
// recovery after the output device is lost, the order in which the tables, banks, foley data and
// jobs come up and go down.

#include <cstddef>
#include <cstdint>

#include "platform/audio/audio_engine.h"

class mempool_base;

// A streamed container's states as the settings' callback reports them.
constexpr int AUDIOLIB_STREAM_LOADING = 100;
constexpr int AUDIOLIB_STREAM_LOADED = 101;
constexpr int AUDIOLIB_STREAM_NOT_LOADED = 102;
constexpr int AUDIOLIB_STREAM_FAILED = -69;

// Asks the streaming system for the named container that holds a bank's data; null when none.
using audiolib_stream_request_fn = void* (*)(const char* name);
// The state of such a container (AUDIOLIB_STREAM_*).
using audiolib_stream_state_fn = int (*)(void* container);

struct audiolib_settings {
  const char* root_folder = nullptr;           // null: the file layer's own root
  const char* tables_folder = nullptr;         // null: "tables\\"
  const char* audio_folder = nullptr;          // null: "audio\\pc\\"
  const char* global_settings_name = nullptr;  // the engine's global settings, without extension
  float max_audible_distance = 0.0f;           // above 0 to be used; else 500
  mempool_base* memory_pool = nullptr;         // every allocation of the library; required
  audiolib_stream_request_fn stream_request = nullptr;
  audiolib_stream_state_fn stream_state = nullptr;
  bool flat_names = false;  // bank directories are not recorded
  // The platform's output (null: from the environment, ZVK_AUDIO) and whether the main audio thread
  // runs (false: its passes run on the caller's thread, audiolib_thread_step).
  const audio_output_config* output = nullptr;
  bool run_thread = true;
};

// Starts the library (0), or: -100 no settings, -101 no memory pool, -7 the main audio thread did
// not start, -300 the engine or the foley data failed, -1 a table or a job failed. A second call
// after success answers 0 at once. Also registers audiolib_shutdown to run at exit.
int audiolib_init(const audiolib_settings* settings);
// Stops every sound, the thread, the jobs, the banks, the foley data and the engine; nothing when
// not started.
void audiolib_shutdown();
// The platform's output (the first start-up step): 0, or -300 when the output is off or its
// settings do not read.
int audiolib_platform_init();
void audiolib_platform_release();
// Once a frame: the recovery after a lost output device (the engine shut down and created again,
// every loaded bank with it).
void audiolib_engine_update();
audio_mix_format audiolib_final_mix_format();
// Every block a loopback renders goes to the tap (null: none), also from the engines the device
// recovery creates again.
void audiolib_set_mix_tap(audio_mix_tap_fn tap, void* context);

constexpr size_t AUDIOLIB_PATH_SIZE = 256;

// The folders, callbacks and distance of the settings (the second step of the start, also used by
// the tests of the library's parts that read files).
void audiolib_settings_apply(const audiolib_settings& settings);
// Root + tables folder + file, and root + audio folder + file, in the file layer's names; false when
// the result does not fit AUDIOLIB_PATH_SIZE.
bool audiolib_tables_path(char* out, size_t size, const char* file);
bool audiolib_audio_path(char* out, size_t size, const char* file);
mempool_base* audiolib_memory_pool();
audiolib_stream_request_fn audiolib_stream_request();
audiolib_stream_state_fn audiolib_stream_state();
bool audiolib_flat_names();
float audiolib_max_audible_distance();

// The engine runs (created and not lost), and the device recovery is re-creating it.
bool audiolib_engine_ready();
bool audiolib_engine_recovering();
// From the start of audiolib_init to the end of audiolib_shutdown.
bool audiolib_library_live();
