#pragma once
// The output device the audio engine mixes into. ZVK_AUDIO chooses it: "device" opens the system's
// default output, "loopback" opens OpenAL Soft's loopback device (48 kHz float, 2, 6 or 8 channels
// from ZVK_AUDIO_CHANNELS), which mixes only when asked and never touches a sound card, and "off"
// opens nothing. A system device that does not open falls back to a loopback whose mix is
// discarded, with one line saying why. The mix's context is made with every attribute the mix
// depends on (rate, layout, no HRTF, no output limiter), so that a user's OpenAL configuration
// cannot change it. ZVK_AUDIO_CAPTURE=FILE.wav records a loopback's mix (at most ten minutes) and
// writes it when the output closes.

#include <cstdint>

constexpr int AUDIO_MIX_RATE = 48000;
constexpr int AUDIO_BLOCK_FRAMES = 480;  // a 10 ms block, the unit the loopback renders in
constexpr int AUDIO_CAPTURE_SECONDS_MAX = 600;
constexpr int AUDIO_OUTPUT_PATH_SIZE = 1024;

enum audio_output_mode { AUDIO_OUTPUT_OFF, AUDIO_OUTPUT_DEVICE, AUDIO_OUTPUT_LOOPBACK };

struct audio_output_config {
  audio_output_mode mode = AUDIO_OUTPUT_LOOPBACK;
  int channels = 2;                                 // a loopback's: 2, 6 (5.1) or 8 (7.1)
  char capture_path[AUDIO_OUTPUT_PATH_SIZE] = {};   // "" records nothing
  int capture_seconds = AUDIO_CAPTURE_SECONDS_MAX;  // the most the capture holds
};

// The configuration from ZVK_AUDIO ("device", "loopback" or "off"; the default is "loopback" when
// `headless`, else "device"), ZVK_AUDIO_CHANNELS and ZVK_AUDIO_CAPTURE. False with a reason for a
// value it does not take.
bool audio_output_config_from_environment(bool headless, audio_output_config* out);

// Called with every block a loopback renders: `frames` frames of `channels` interleaved floats.
using audio_mix_tap_fn = void (*)(const float* samples, int frames, int channels, void* context);

struct audio_output;

// Opens the device and makes its mix context current; null with a reason ("off" is refused).
audio_output* audio_output_open(const audio_output_config& config);
// Writes the capture file (when one was asked for) and closes the device.
void audio_output_close(audio_output* output);

// Makes the output's context the current one (another context of the process may have been).
void audio_output_make_current(audio_output* output);
bool audio_output_is_loopback(const audio_output* output);
// The mix's channel count: 2, 6 or 8 (the speaker layout).
int audio_output_channels(const audio_output* output);
int audio_output_rate(const audio_output* output);

// A loopback mixes the next block (AUDIO_BLOCK_FRAMES frames) into its buffer, hands it to the tap
// and the capture; false for a system device.
bool audio_output_render_block(audio_output* output);
// The loopback's last rendered block (AUDIO_BLOCK_FRAMES * channels floats).
const float* audio_output_last_block(const audio_output* output);
uint64_t audio_output_frames_rendered(const audio_output* output);
void audio_output_set_tap(audio_output* output, audio_mix_tap_fn tap, void* context);

// False once the device is gone (OpenAL Soft's disconnect query, or the test switch below).
bool audio_output_is_connected(audio_output* output);

// The test switch: the system's output goes away (every output then reads as disconnected and new
// loopbacks do not open) with the error `code`, and comes back. Each loss is reported with its code
// by audio_output_take_loss_code.
void audio_output_test_lose_device(int code);
void audio_output_test_return_device();
// The code of a loss injected by the test switch since the last call, 0 when none.
int audio_output_take_loss_code();
