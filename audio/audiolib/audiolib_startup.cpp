/*
 * Brings the audio library up and down and rebuilds its engine after a lost device. audiolib_init
 * copies the caller's settings into g_startup, starts the engine over the chosen output, registers
 * jobs and loads banks and foleys; once it has begun, a failing step goes through init_fail, which
 * runs audiolib_shutdown over what was set up. g_startup keeps what must outlive one engine, while
 * library_state holds the running library's shared values. audiolib_engine_update has to be called
 * repeatedly, since one call tears down a lost engine and later calls try to create the next.
 */
#include "audio/audiolib/audiolib_startup.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/entry.h"
#include "audio/audiolib/alr_sounds.h"
#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_foley_table.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_state.h"
#include "audio/audiolib/bank_tables.h"
#include "audio/audiolib/engine_sounds.h"
#include "audio/audiolib/music_system_hooks.h"
#include "audio/audiolib/voice_layer.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/random.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_errors.h"

namespace {

// The default values here only matter before audiolib_settings_apply has run. The output, the
// settings image and the tap stay in place when an engine is lost, so engine_create can run again
// without asking the caller for anything.
struct startup_state {
  char root[AUDIOLIB_PATH_SIZE] = {};
  char tables[AUDIOLIB_PATH_SIZE] = "tables\\";
  char audio[AUDIOLIB_PATH_SIZE] = "audio\\pc\\";
  mempool_base* pool = nullptr;
  audiolib_stream_request_fn stream_request = nullptr;
  audiolib_stream_state_fn stream_state = nullptr;
  bool flat_names = false;
  float max_audible_distance = 500.0f;
  bool run_thread = true;
  // The platform's output, the engine's global settings image (loaded once and kept) and its name.
  bool platform_created = false;
  bool output_given = false;  // the settings named the output: the environment is not read
  audio_output_config output;
  uint8_t* global_settings = nullptr;
  size_t global_settings_size = 0;
  char global_settings_name[AUDIOLIB_PATH_SIZE] = {};
  audio_mix_format mix_format;
  // Separate from library_state's initialised flag: it leaves LIBRARY_NOT_STARTED as soon as init
  // begins, which lets a half-finished start be shut down.
  audiolib_life life = LIBRARY_NOT_STARTED;
  // The mix tap, given again to every engine the recovery creates.
  audio_mix_tap_fn tap = nullptr;
  void* tap_context = nullptr;
  bool exit_registered = false;
};

startup_state g_startup;
// The first critical error the engine reported since it was (re)created; 0 when none.
std::atomic<int> g_critical_error{0};

// Only a null text takes the fallback; an empty string is kept as an empty folder. Longer text is
// cut to the buffer.
void copy_folder(char* out, const char* text, const char* fallback) {
  snprintf(out, AUDIOLIB_PATH_SIZE, "%s", text ? text : fallback);
}

// Nothing is inserted between the parts, so root and folder must bring their own separators: root
// "x\", folder "tables\" and file "a" give "x\tables\a". The length n leaves out the terminator,
// hence the strict comparisons; on false, out may hold cut text.
bool join(char* out, size_t size, const char* folder, const char* file) {
  const int n = snprintf(out, size, "%s%s%s", g_startup.root, folder, file ? file : "");
  return n >= 0 && static_cast<size_t>(n) < size && static_cast<size_t>(n) < AUDIOLIB_PATH_SIZE;
}

// The engine's critical-error callback: the first error wins until the recovery reads it.
void on_critical_error(int code, void*) {
  int expected = 0;
  // The exchange succeeds only while the slot is 0, so after -5 a following -9 is dropped. Being
  // atomic, it needs no lock in the callback.
  g_critical_error.compare_exchange_strong(expected, code);
}

// Groups channel counts into three layouts: 6 channels give 1, 8 give 2, and 1, 3 or 4 fall back
// to 0, the same as stereo.
int layout_of(int channels) {
  if (channels == 2) return 0;
  if (channels >= 7) return 2;
  if (channels == 5 || channels == 6) return 1;
  return 0;
}

// Creates the engine over the platform's output with the kept global settings; -300 on failure.
int engine_create() {
  audio_engine_params params;
  params.output = g_startup.output;
  params.look_ahead_ms = 250;
  params.settings = g_startup.global_settings;
  params.settings_size = g_startup.global_settings_size;
  params.settings_name = g_startup.global_settings_name;
  params.critical_error = on_critical_error;
  // Cleared before the new engine exists, so an error left by the previous one cannot condemn it,
  // while an error raised during creation is still kept.
  g_critical_error = 0;
  voice_lock();
  bool ok = audio_engine_create(params);
  if (ok) {
    audio_engine_set_master_volume(1.0f);
    // A new engine knows nothing of the tap, so it is handed over on each creation, inside the
    // same lock as the creation.
    if (g_startup.tap) audio_engine_set_mix_tap(g_startup.tap, g_startup.tap_context);
    g_startup.mix_format = audio_engine_mix_format();
    ok = audio_engine_set_global("SpeedOfSound", audiolib_foley_settings_get().speed_of_sound);
    // An engine that refuses the global value is shut down again, so a failure return leaves none
    // behind.
    if (!ok) audio_engine_shutdown();
  }
  voice_unlock();
  if (!ok) {
    msg_set("audiolib: the engine did not start: %s", audio_last_error());
    return AUDIOLIB_ENGINE_FAILED;
  }
  // Replaces the provisional layout set by audiolib_init with the one for the engine's real
  // channel count.
  audiolib_state().speaker_layout = layout_of(audio_engine_channel_count());
  return 0;
}

void engine_destroy() {
  voice_lock();
  audio_engine_shutdown();
  voice_unlock();
}

// Loads the engine's global settings once and keeps them.
int global_settings_load() {
  // Having no settings name is not an error: the engine is then created with a null image of size
  // 0.
  if (g_startup.global_settings || !g_startup.global_settings_name[0]) return 0;
  uint8_t* data = nullptr;
  size_t size = 0;
  const int code =
      audiolib_bank_read_file(g_startup.global_settings_name, BANK_TYPE_SETTINGS, g_startup.pool, &data, &size);
  if (code != 0) return code;
  g_startup.global_settings = data;
  g_startup.global_settings_size = size;
  return 0;
}

// Starting the engine: the global settings, the platform, then the engine itself.
int engine_start() {
  if (global_settings_load() != 0) {
    msg_set("audiolib: the global settings \"%s\" did not load", g_startup.global_settings_name);
    return AUDIOLIB_ENGINE_FAILED;
  }
  if (audiolib_platform_init() != 0) return AUDIOLIB_ENGINE_FAILED;
  if (engine_create() != 0) {
    // Clears the platform mark so that a later start goes through the output choice again.
    audiolib_platform_release();
    return AUDIOLIB_ENGINE_FAILED;
  }
  audiolib_state().engine_running = true;
  return 0;
}

// The listener's start: forward along x; the second axis is forward turned a quarter back about z,
// the third a quarter back about y.
void listener_defaults(library_state& s) {
  s.listener_position = vector3{};
  s.listener_velocity = vector3{};
  s.listener_forward = vector3{1.0f, 0.0f, 0.0f};
  s.listener_up = s.listener_forward;
  // 1.57 is slightly short of a quarter turn, so about 0.0008 of the forward axis remains in the
  // result; normalising corrects the length, not the angle.
  vector3_rotate_z(s.listener_up, -1.57f);
  vector3_normalize(s.listener_up);
  s.listener_right = s.listener_forward;
  vector3_rotate_y(s.listener_right, -1.57f);
  vector3_normalize(s.listener_right);
}

int category_index(const char* name) { return audiolib_category_find_crc(crc_string(name, 0)); }

// MINIMAL: the audio subsystem: the stream layer, its deferred events and its thread, the playlists,
// the markers and the 3D settings: their set-up steps succeed and do nothing, their jobs are not
// registered.
bool minimal_step() { return true; }

// The set-up steps and jobs of the other audio services, in their order.
bool services_setup() {
  if (!minimal_step()) return false;  // the stream set-up
  if (!minimal_step()) return false;  // the deferred stream events' job
  if (!voice_setup()) return false;
  if (!minimal_step()) return false;  // the voice layer's engine hooks
  // Registration answers 0 on success. voice_setup has already succeeded by this point, and a
  // false return makes audiolib_init undo the start.
  if (audiolib_job_register(audiolib_soundbank_process, "audiolib_soundbank_process", nullptr) != 0) return false;
  if (!minimal_step()) return false;  // the playlists' job
  if (audiolib_job_register(audiolib_foley_cat_process, "audiolib_foley_cat_process", nullptr) != 0) return false;
  if (!minimal_step()) return false;  // the markers' table and job
  return minimal_step();              // the 3D settings
}

int init_fail(int code) {
  audiolib_shutdown();
  return code;
}

void shutdown_at_exit() { audiolib_shutdown(); }

}  // namespace

void audiolib_settings_apply(const audiolib_settings& settings) {
  copy_folder(g_startup.root, settings.root_folder, "");
  copy_folder(g_startup.tables, settings.tables_folder, "tables\\");
  copy_folder(g_startup.audio, settings.audio_folder, "audio\\pc\\");
  g_startup.pool = settings.memory_pool;
  g_startup.stream_request = settings.stream_request;
  g_startup.stream_state = settings.stream_state;
  g_startup.flat_names = settings.flat_names;
  // Zero, negative and NaN distances fail the comparison and become 500.
  g_startup.max_audible_distance = settings.max_audible_distance > 0.0f ? settings.max_audible_distance : 500.0f;
  g_startup.run_thread = settings.run_thread;
  snprintf(g_startup.global_settings_name, sizeof g_startup.global_settings_name, "%s",
           settings.global_settings_name ? settings.global_settings_name : "");
  // With no output given, the old value stays in g_startup.output until audiolib_platform_init
  // replaces it from the environment.
  g_startup.output_given = settings.output != nullptr;
  if (settings.output) g_startup.output = *settings.output;
}

// Settles the output configuration and marks it as chosen; the engine itself is created later.
// Repeated calls return 0 at once until audiolib_platform_release clears the mark.
int audiolib_platform_init() {
  if (g_startup.platform_created) return 0;
  if (!g_startup.output_given && !audio_output_config_from_environment(app_is_headless(), &g_startup.output)) {
    msg_set("audiolib: %s", audio_last_error());
    return AUDIOLIB_ENGINE_FAILED;
  }
  // An output switched off counts as a failed engine start, so audiolib_init fails too instead of
  // running silently.
  if (g_startup.output.mode == AUDIO_OUTPUT_OFF) {
    msg_set("audiolib: the audio output is off (ZVK_AUDIO=off)");
    return AUDIOLIB_ENGINE_FAILED;
  }
  g_startup.platform_created = true;
  return 0;
}

void audiolib_platform_release() { g_startup.platform_created = false; }

int audiolib_init(const audiolib_settings* settings) {
  library_state& s = audiolib_state();
  // A second call while running succeeds without looking at the new settings.
  if (s.initialised) return 0;
  if (!settings) return AUDIOLIB_BAD_ARGUMENT;
  if (!settings->memory_pool) return AUDIOLIB_NO_POOL;
  // Must precede the first init_fail, because audiolib_shutdown returns at once while life is
  // LIBRARY_NOT_STARTED.
  g_startup.life = LIBRARY_STARTING;
  // Registered at most once per process, and tried again on the next init if it failed.
  // audiolib_state() was built just above, so the exit handler runs before that object is
  // destroyed.
  if (!g_startup.exit_registered) g_startup.exit_registered = std::atexit(shutdown_at_exit) == 0;
  s = library_state();
  audiolib_random_seed(AUDIOLIB_RANDOM_SEED);
  audiolib_tables_reset();
  audiolib_settings_apply(*settings);
  s.speaker_layout = layout_of(g_startup.output.mode == AUDIO_OUTPUT_LOOPBACK ? g_startup.output.channels : 2);
  listener_defaults(s);
  // The first pass comes before engine_start because engine_create reads speed_of_sound from the
  // foley settings; the second waits until the foleys are loaded.
  if (foley_settings_read("foley_settings.xtbl", 1) != 0) return init_fail(AUDIOLIB_NOT_STARTED);
  audiolib_ducking_reset();
  if (g_startup.run_thread && audiolib_start_main_thread() != 0) return init_fail(AUDIOLIB_THREAD_FAILED);
  if (!g_startup.run_thread) audiolib_jobs_clear();
  if (engine_start() != 0) return init_fail(AUDIOLIB_ENGINE_FAILED);
  if (!services_setup()) return init_fail(AUDIOLIB_NOT_STARTED);
  audiolib_bank_tables_load();
  if (audiolib_foley_load(0) != 0) return init_fail(AUDIOLIB_ENGINE_FAILED);
  if (foley_settings_read("foley_settings.xtbl", 2) != 0) return init_fail(AUDIOLIB_NOT_STARTED);
  // These lookups go by the CRC of the name and come after audiolib_bank_tables_load; the indices
  // are kept so that later code need not search again.
  s.music_category = category_index("Music");
  s.system_category = category_index("SYSTEM");
  s.radio_category = category_index("VOICE_KRD_RADIO");
  s.pc_voice_category = category_index("VOICE_KRD_PC");
  s.bank_count_at_start = audiolib_banks_count();
  voice_lock();
  voice_mix() = voice_mix_settings();
  voice_unlock();
  s.content = -1;
  // From here on a failure also makes audiolib_shutdown stop the playing groups, which it skips
  // for an uninitialised library.
  s.initialised = true;
  g_startup.life = LIBRARY_LIVE;
  if (!audiolib_music_process()) return init_fail(AUDIOLIB_NOT_STARTED);
  audiolib_alr_reset();
  if (!audiolib_alr_process()) return init_fail(AUDIOLIB_NOT_STARTED);
  audiolib_engine_sounds_reset();
  // The engine sounds' table names loop foleys: it is read once the foley data is there. A missing or
  // damaged table leaves no engine sounds and is said once.
  if (audiolib_engine_sound_table_read() != 0) debug_printf("%s\n", thread_scratch_text());
  if (audiolib_job_register(audiolib_veh_engine_process, "audiolib_veh_engine_process", nullptr) != 0)
    return init_fail(AUDIOLIB_NOT_STARTED);
  return 0;
}

void audiolib_shutdown() {
  library_state& s = audiolib_state();
  // Makes the call harmless when nothing was started, as when the exit handler follows an explicit
  // shutdown.
  if (g_startup.life == LIBRARY_NOT_STARTED) return;
  g_startup.life = LIBRARY_STOPPING;
  if (s.initialised) {
    voice_stop_groups(true, true);
    s.game_paused = false;
    s.music_paused = false;
  }
  // The thread is stopped before the voices, banks and engine are released, since the jobs work on
  // them. The engine goes after the voices and banks that hold its objects.
  audiolib_stop_main_thread();
  s.enabled = false;
  s.initialised = false;
  engine_sound_shutdown();
  audiolib_engine_sounds_reset();
  audiolib_alr_shutdown();
  audiolib_alr_reset();
  music_system_shutdown();
  audiolib_job_unregister(audiolib_foley_cat_process);
  audiolib_job_unregister(audiolib_soundbank_process);
  voice_shutdown();
  audiolib_banks_shutdown();
  audiolib_foley_unload();
  engine_destroy();
  s.engine_running = false;
  s.engine_lost = false;
  audiolib_platform_release();
  g_startup.global_settings = nullptr;
  g_startup.global_settings_size = 0;
  // The tap does not survive a shutdown; a caller who wants it after the next init must set it
  // again.
  g_startup.tap = nullptr;
  g_startup.tap_context = nullptr;
  g_startup.life = LIBRARY_NOT_STARTED;
}

// Works in two states told apart by engine_lost: while clear it looks for a critical error, while
// set it tries once per call to create a new engine.
void audiolib_engine_update() {
  library_state& s = audiolib_state();
  if (!s.initialised) return;
  if (!s.engine_lost) {
    if (!s.engine_running) return;
    // Reading also empties the slot, so one error is handled once. Only a negative code means a
    // lost device; 0 or a positive code is dropped.
    const int error = g_critical_error.exchange(0);
    if (error >= 0) return;
    msg_set("audiolib: the audio device was lost (%d); sound comes back when it returns", error);
    s.saved_enabled = s.enabled;
    s.enabled = false;
    voice_lock();
    if (audio_engine_is_created()) audio_engine_set_master_volume(0.0f);
    voice_unlock();
    s.engine_lost = true;
    s.engine_running = false;
    // Voices, cues and the banks' engine objects are let go before engine_destroy, because they
    // belong to the engine about to disappear. The kept settings image is not released.
    voice_stop_groups(true, true);
    voice_release_cues();
    audiolib_banks_release_engine_objects();
    engine_destroy();
    return;
  }
  // A failed attempt leaves engine_lost set, so the next call tries again.
  if (engine_create() != 0) return;
  s.engine_running = true;
  // Banks are reloaded while engine_lost is still set, so audiolib_engine_recovering stays true
  // until they have been through the reload.
  audiolib_banks_reload();
  s.engine_lost = false;
  s.enabled = s.saved_enabled;
  voice_lock();
  // engine_create has set the master volume to 1, so the mute must be applied again: an enabled
  // library with focus_mute set goes back to 0.
  audio_engine_set_master_volume(s.enabled && !s.focus_mute ? 1.0f : 0.0f);
  voice_unlock();
}

bool audiolib_tables_path(char* out, size_t size, const char* file) { return join(out, size, g_startup.tables, file); }
bool audiolib_audio_path(char* out, size_t size, const char* file) { return join(out, size, g_startup.audio, file); }
mempool_base* audiolib_memory_pool() { return g_startup.pool; }
audiolib_stream_request_fn audiolib_stream_request() { return g_startup.stream_request; }
audiolib_stream_state_fn audiolib_stream_state() { return g_startup.stream_state; }
bool audiolib_flat_names() { return g_startup.flat_names; }
float audiolib_max_audible_distance() { return g_startup.max_audible_distance; }
bool audiolib_engine_ready() { return audiolib_state().engine_running && audio_engine_is_created(); }
bool audiolib_engine_recovering() { return audiolib_state().engine_lost; }
// Also true while starting and stopping, unlike the initialised flag.
bool audiolib_library_live() { return g_startup.life != LIBRARY_NOT_STARTED; }
audio_mix_format audiolib_final_mix_format() { return g_startup.mix_format; }

void audiolib_set_mix_tap(audio_mix_tap_fn tap, void* context) {
  voice_lock();
  g_startup.tap = tap;
  g_startup.tap_context = context;
  // Without an engine the tap is only stored, and engine_create passes it on later.
  if (audio_engine_is_created()) audio_engine_set_mix_tap(tap, context);
  voice_unlock();
}

// Built on first use, which the language makes safe across threads; access to the fields
// afterwards is not locked here.
library_state& audiolib_state() {
  static library_state state;
  return state;
}

namespace {

// Each draw changes the generator's state, so drawing and seeding share one lock.
struct audiolib_rng {
  std::mutex lock;
  mt_random_generator generator{AUDIOLIB_RANDOM_SEED};
};

audiolib_rng& rng() {
  static audiolib_rng r;
  return r;
}

}  // namespace

uint32_t audiolib_random_uint() {
  std::lock_guard<std::mutex> guard(rng().lock);
  return rng().generator.next();
}

// Restarts the sequence; audiolib_init does this with AUDIOLIB_RANDOM_SEED, so each start begins
// from the same state.
void audiolib_random_seed(uint32_t seed) {
  std::lock_guard<std::mutex> guard(rng().lock);
  rng().generator.seed_with(seed);
}
