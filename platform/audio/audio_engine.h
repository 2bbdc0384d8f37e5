#pragma once
// The audio engine over OpenAL Soft: one mix on one output device (audio_output.h), with sound
// banks, wave banks (audio_banks.h) and cues (audio_cues.h). Every operation is meant for one
// thread (the game's audio thread); the regular work call is the only one that reaches OpenAL
// after create: the others record what is asked, and the work applies it, refills the streams,
// collects the cues' states and calls the notifications. On a loopback device the work renders
// the mix for the time that passed on the clock it is given, in 10 ms blocks, so that runs on a
// driven clock repeat sample for sample.

#include <cstddef>
#include <cstdint>

#include "platform/audio/audio_output.h"

// The code a lost output device is reported with.
constexpr int AUDIO_ERROR_DEVICE_LOST = -2;
constexpr float AUDIO_DEFAULT_SPEED_OF_SOUND = 343.3f;  // metres per second

// Called once, from the work, with the first critical error (a negative code) since create.
using audio_critical_error_fn = void (*)(int code, void* context);

enum audio_notification_kind { AUDIO_NOTIFY_WAVE_BANK_PREPARED, AUDIO_NOTIFY_CUE_PREPARED };
// Called from the work when a wave bank or a cue becomes prepared (`id` is its handle).
using audio_notification_fn = void (*)(audio_notification_kind kind, int id, void* context);

struct audio_engine_params {
  audio_output_config output;
  int look_ahead_ms = 250;  // how far ahead a stream is decoded (at least two stream buffers)
  // The global settings file image (".xgs_pc"), copied; null for none.
  const uint8_t* settings = nullptr;
  size_t settings_size = 0;
  const char* settings_name = "global settings";
  audio_critical_error_fn critical_error = nullptr;
  void* critical_error_context = nullptr;
};

// The final mix: rate, channels and 32-bit float samples.
struct audio_mix_format {
  int rate = 0;
  int channels = 0;
  int bits = 32;
};

// Opens the output and starts the engine; false with a reason (audio_last_error) when the output
// does not open, the settings do not read or the engine is started already. Create and shutdown
// may be repeated (after a device loss the engine is shut down and created again).
bool audio_engine_create(const audio_engine_params& params);
// Destroys every cue and bank and closes the output; nothing when not started.
void audio_engine_shutdown();
bool audio_engine_is_created();

// The regular work at `clock_us` (microseconds on the caller's clock; the first call sets its
// zero). False when the engine is not started or has failed (a lost device).
bool audio_engine_work(int64_t clock_us);
// The loopback's frames rendered since create.
uint64_t audio_engine_frames_rendered();

audio_mix_format audio_engine_mix_format();
// The output's speaker layout: 2, 6 or 8 channels; 0 when not started.
int audio_engine_channel_count();

// Global variables (from the settings file; "SpeedOfSound" always exists and sets OpenAL's speed of
// sound). False with a reason for a name the settings do not hold or a value out of range.
bool audio_engine_set_global(const char* name, float value);
bool audio_engine_get_global(const char* name, float* value);

// The master volume (0 to 4; 1 leaves the mix as it is).
bool audio_engine_set_master_volume(float volume);
float audio_engine_master_volume();

// The shared reverb's level (0 to 1): how much of the environment the 3D cues' send is heard in.
bool audio_engine_set_environment(float factor);

void audio_engine_set_notification(audio_notification_fn fn, void* context);
// Every loopback block as it is rendered (tests and the capture look at the mix).
void audio_engine_set_mix_tap(audio_mix_tap_fn tap, void* context);
