/*
 * Opens an OpenAL Soft output, either the system's default device or a loopback that mixes only
 * when asked, and owns its device, context, block and capture file. Opening runs in steps (device,
 * context, capture), and a failure at any of them goes through audio_output_close, which accepts a
 * half-built output. On a loopback, each rendered block passes to the tap and then to the capture.
 * A separate test switch, shared by all outputs and guarded by a mutex, makes the device look
 * lost.
 */
#include "platform/audio/audio_output.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/audio/audio_errors.h"

// Made by audio_output_open and owned by the caller until audio_output_close. The block always
// holds the latest rendered mix, overwritten by the next one.
struct audio_output {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  bool discard = false;  // a fallback loopback: rendered when asked, heard by no one
  int channels = 2;
  int rate = AUDIO_MIX_RATE;
  uint64_t frames = 0;
  std::vector<float> block;
  audio_mix_tap_fn tap = nullptr;
  void* tap_context = nullptr;
  // The capture: an open file that the blocks go to, the frames written and whether the bound was hit.
  FILE* capture = nullptr;
  char capture_path[AUDIO_OUTPUT_PATH_SIZE] = {};
  uint64_t capture_frames = 0;
  // In frames, not bytes: seconds times the rate.
  uint64_t capture_limit = 0;
  bool capture_full = false;
  // Loaded by open_loopback; stays null on a system device, where rendering is refused before it
  // is used.
  LPALCRENDERSAMPLESSOFT render = nullptr;
};

namespace {

// The test switch: the system's device is gone while `g_lost`; the codes of the losses wait for
// audio_output_take_loss_code.
std::mutex g_switch_lock;
// The flag and the queued codes are independent: returning the device clears the flag but leaves
// codes nobody has taken yet.
bool g_lost = false;
int g_loss_codes[8];
int g_loss_count = 0;

bool device_lost() {
  std::lock_guard<std::mutex> hold(g_switch_lock);
  return g_lost;
}

ALCenum channel_layout(int channels) {
  // The 0 for other counts doubles as the validity test in audio_output_open.
  switch (channels) {
    case 2: return ALC_STEREO_SOFT;
    case 6: return ALC_5POINT1_SOFT;
    case 8: return ALC_7POINT1_SOFT;
    default: return 0;
  }
}

void put_u16(uint8_t* p, uint32_t v) {
  // Low byte first, as WAV wants on any host: 0x1234 is stored as 34 12.
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A WAV header of IEEE float samples (format 3) for `frames` frames.
void wav_float_header(uint8_t* h, int channels, int rate, uint64_t frames) {
  // Four bytes per sample: 10 stereo frames give 10 * 2 * 4 = 80 bytes of data.
  const uint32_t data_size = static_cast<uint32_t>(frames * static_cast<uint64_t>(channels) * 4);
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36: with 80
  // bytes of data this field reads 116.
  put_u32(h + 4, 36 + data_size);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_u32(h + 16, 16);
  put_u16(h + 20, 3);
  put_u16(h + 22, static_cast<uint32_t>(channels));
  put_u32(h + 24, static_cast<uint32_t>(rate));
  put_u32(h + 28, static_cast<uint32_t>(rate * channels * 4));
  put_u16(h + 32, static_cast<uint32_t>(channels * 4));
  put_u16(h + 34, 32);
  std::memcpy(h + 36, "data", 4);
  put_u32(h + 40, data_size);
}

bool open_capture(audio_output* out, const char* path, int seconds) {
  // No path means no capture was asked for, which is a success.
  if (!path[0]) return true;
  if (seconds < 1 || seconds > AUDIO_CAPTURE_SECONDS_MAX)
    return audio_fail("audio: a capture of %d s (1 to %d taken)", seconds, AUDIO_CAPTURE_SECONDS_MAX);
  out->capture_limit = static_cast<uint64_t>(seconds) * static_cast<uint64_t>(out->rate);
  out->capture = fopen(path, "wb");
  if (!out->capture) return audio_fail("ZVK_AUDIO_CAPTURE: %s: cannot be written", path);
  snprintf(out->capture_path, sizeof out->capture_path, "%s", path);
  uint8_t header[44];
  // A header for zero frames holds the place, so the samples start at byte 44; close_capture
  // writes the real length over it once that is known.
  wav_float_header(header, out->channels, out->rate, 0);
  fwrite(header, 1, sizeof header, out->capture);
  return true;
}

void capture_block(audio_output* out) {
  if (!out->capture || out->capture_full) return;
  const uint64_t limit = out->capture_limit;
  uint64_t frames = AUDIO_BLOCK_FRAMES;
  // Cuts the last block to what still fits: with a limit of 1000 frames and 900 written, only the
  // next 100 are taken. The file thus ends exactly on the limit.
  if (out->capture_frames + frames > limit) frames = limit - out->capture_frames;
  fwrite(out->block.data(), sizeof(float) * static_cast<size_t>(out->channels), static_cast<size_t>(frames),
         out->capture);
  out->capture_frames += frames;
  if (out->capture_frames >= limit) {
    // Stops all later writes and keeps the message to one per capture; the mix itself goes on
    // rendering.
    out->capture_full = true;
    fprintf(stderr, "audio: %s holds the mix's first %llu s, its most; what follows is not recorded\n",
            out->capture_path, static_cast<unsigned long long>(limit / static_cast<uint64_t>(out->rate)));
  }
}

void close_capture(audio_output* out) {
  if (!out->capture) return;
  uint8_t header[44];
  // Goes back to the start with the frame count reached. Until this runs, the file's header says
  // it is empty.
  wav_float_header(header, out->channels, out->rate, out->capture_frames);
  fseek(out->capture, 0, SEEK_SET);
  fwrite(header, 1, sizeof header, out->capture);
  // Buffered samples may reach the disk only here, so a full disk can first show up as a failed
  // close.
  if (fclose(out->capture) != 0) fprintf(stderr, "audio: %s: the capture was not written whole\n", out->capture_path);
  out->capture = nullptr;
}

// The context attributes the mix depends on, ended by 0.
void mix_attributes(const audio_output* out, ALCint* attributes) {
  // Six pairs, two more for a loopback and the closing 0 make at most 17 values; the caller's
  // array of 32 has to stay large enough if pairs are added.
  int n = 0;
  attributes[n++] = ALC_FREQUENCY;
  attributes[n++] = out->rate;
  // HRTF would filter the mix for headphones and the limiter would change its level, so both are
  // off.
  attributes[n++] = ALC_HRTF_SOFT;
  attributes[n++] = ALC_FALSE;
  attributes[n++] = ALC_OUTPUT_LIMITER_SOFT;
  attributes[n++] = ALC_FALSE;
  attributes[n++] = ALC_MONO_SOURCES;
  attributes[n++] = 1000;
  attributes[n++] = ALC_STEREO_SOURCES;
  attributes[n++] = 24;
  // One send per source is enough, as the cues share a single reverb slot.
  attributes[n++] = ALC_MAX_AUXILIARY_SENDS;
  attributes[n++] = 1;
  // A loopback has no hardware to take a format from, so its context must be told the channels and
  // sample type.
  if (out->loopback) {
    attributes[n++] = ALC_FORMAT_CHANNELS_SOFT;
    attributes[n++] = channel_layout(out->channels);
    attributes[n++] = ALC_FORMAT_TYPE_SOFT;
    attributes[n++] = ALC_FLOAT_SOFT;
  }
  attributes[n] = 0;
}

bool open_loopback(audio_output* out) {
  // The loopback is an extension: its presence is asked and its functions fetched without a
  // device, since none is open yet.
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
    return audio_fail("audio: OpenAL has no loopback device (ALC_SOFT_loopback)");
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto supported =
      reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  out->render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !supported || !out->render) return audio_fail("audio: OpenAL's loopback functions are missing");
  out->device = open(nullptr);
  if (!out->device) return audio_fail("audio: the loopback device did not open");
  out->loopback = true;
  // A refusal here leaves the device open in the record; the caller's audio_output_close releases
  // it.
  if (!supported(out->device, out->rate, channel_layout(out->channels), ALC_FLOAT_SOFT))
    return audio_fail("audio: the loopback device does not mix %d channels of float at %d Hz", out->channels,
                      out->rate);
  return true;
}

bool open_system_device(audio_output* out, char* why, size_t why_size) {
  out->device = alcOpenDevice(nullptr);
  if (!out->device) {
    // The reason goes back as text and not through audio_fail, because the caller falls back to a
    // loopback instead of refusing.
    snprintf(why, why_size, "no default output device");
    return false;
  }
  return true;
}

bool create_context(audio_output* out) {
  ALCint attributes[32];
  mix_attributes(out, attributes);
  out->context = alcCreateContext(out->device, attributes);
  if (!out->context)
    return audio_fail("audio: the mix context was not made (ALC error 0x%x)", alcGetError(out->device));
  if (!alcMakeContextCurrent(out->context)) return audio_fail("audio: the mix context cannot be made current");
  // A system device chooses its own layout, so the requested count is replaced by the real one: 6
  // for 5.1, 8 for 7.1 and 2 for anything else. The channels stay 0 if the query is not supported,
  // which also gives 2.
  if (!out->loopback) {
    ALCint channels = 0;
    alcGetIntegerv(out->device, ALC_FORMAT_CHANNELS_SOFT, 1, &channels);
    out->channels = channels == ALC_5POINT1_SOFT ? 6 : channels == ALC_7POINT1_SOFT ? 8 : 2;
    // Drops the error an unsupported query would leave behind.
    alcGetError(out->device);
  }
  return true;
}

}  // namespace

bool audio_output_config_from_environment(bool headless, audio_output_config* out) {
  // Filled on the side and copied out at the end, so a refused variable leaves the caller's config
  // untouched. Unset and empty variables both keep the defaults.
  audio_output_config config;
  config.mode = headless ? AUDIO_OUTPUT_LOOPBACK : AUDIO_OUTPUT_DEVICE;
  // Overrides the choice made from `headless`, in either direction.
  const char* mode = getenv("ZVK_AUDIO");
  if (mode && *mode) {
    if (strcmp(mode, "device") == 0) {
      config.mode = AUDIO_OUTPUT_DEVICE;
    } else if (strcmp(mode, "loopback") == 0) {
      config.mode = AUDIO_OUTPUT_LOOPBACK;
    } else if (strcmp(mode, "off") == 0) {
      config.mode = AUDIO_OUTPUT_OFF;
    } else {
      return audio_fail("ZVK_AUDIO=\"%s\": \"device\", \"loopback\" or \"off\" taken", mode);
    }
  }
  const char* channels = getenv("ZVK_AUDIO_CHANNELS");
  if (channels && *channels) {
    // Compares whole strings, so "06" or "2ch" is refused and atoi only sees one of three known
    // digits.
    if (strcmp(channels, "2") == 0 || strcmp(channels, "6") == 0 || strcmp(channels, "8") == 0) {
      config.channels = atoi(channels);
    } else {
      return audio_fail("ZVK_AUDIO_CHANNELS=\"%s\": 2, 6 or 8 taken", channels);
    }
  }
  const char* capture = getenv("ZVK_AUDIO_CAPTURE");
  if (capture && *capture) {
    // Refuses a long path instead of letting snprintf cut it, which would write the capture to
    // another name.
    if (strlen(capture) >= sizeof config.capture_path)
      return audio_fail("ZVK_AUDIO_CAPTURE: a path of at most %zu bytes taken", sizeof config.capture_path - 1);
    snprintf(config.capture_path, sizeof config.capture_path, "%s", capture);
  }
  *out = config;
  return true;
}

audio_output* audio_output_open(const audio_output_config& config) {
  // The comma drops audio_fail's false and returns a null pointer in one statement.
  if (config.mode == AUDIO_OUTPUT_OFF) return audio_fail("audio: the output is off (ZVK_AUDIO=off)"), nullptr;
  if (!channel_layout(config.channels))
    return audio_fail("audio: %d output channels (2, 6 or 8 taken)", config.channels), nullptr;
  if (device_lost()) return audio_fail("audio: the output device is gone"), nullptr;
  audio_output* out = new (std::nothrow) audio_output;
  if (!out) return audio_fail("audio: out of memory"), nullptr;
  out->channels = config.channels;
  bool opened = false;
  // A missing system device is not an error: the engine runs on with a loopback nobody hears, so
  // the game keeps its timing and cue states.
  if (config.mode == AUDIO_OUTPUT_DEVICE) {
    char why[128];
    opened = open_system_device(out, why, sizeof why);
    if (!opened) {
      fprintf(stderr, "audio: the system's output did not open (%s); the mix goes to a loopback and is discarded\n",
              why);
      out->discard = true;
    }
  }
  if (!opened) opened = open_loopback(out);
  // The order counts: the context needs the open device, and the capture comes last so that no
  // file is created for an output that failed. A discarded fallback gets no capture even when a
  // path is set.
  if (!opened || !create_context(out) ||
      (out->loopback && !out->discard && !open_capture(out, config.capture_path, config.capture_seconds))) {
    audio_output_close(out);
    return nullptr;
  }
  // Sized after create_context, which may have changed the channel count. Zeros make
  // audio_output_last_block read as silence before the first render.
  out->block.assign(static_cast<size_t>(AUDIO_BLOCK_FRAMES) * static_cast<size_t>(out->channels), 0.0f);
  return out;
}

void audio_output_close(audio_output* output) {
  if (!output) return;
  // The capture's header needs the channels and rate, so it is finished while the record is whole.
  // Then the context is made not current and destroyed before the device, because OpenAL does not
  // close a device that still has contexts.
  close_capture(output);
  if (output->context) {
    if (alcGetCurrentContext() == output->context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(output->context);
  }
  if (output->device) alcCloseDevice(output->device);
  delete output;
}

void audio_output_make_current(audio_output* output) {
  // Switches only when needed, so the usual call costs one query.
  if (alcGetCurrentContext() != output->context) alcMakeContextCurrent(output->context);
}

bool audio_output_is_loopback(const audio_output* output) { return output->loopback; }
int audio_output_channels(const audio_output* output) { return output->channels; }
int audio_output_rate(const audio_output* output) { return output->rate; }

bool audio_output_render_block(audio_output* output) {
  // A system device is mixed by OpenAL's own thread, so there is nothing to render by hand.
  if (!output->loopback) return false;
  output->render(output->device, output->block.data(), AUDIO_BLOCK_FRAMES);
  output->frames += AUDIO_BLOCK_FRAMES;
  // The tap gets a pointer to the shared block, valid until the next render, and sees it before
  // the capture writes it.
  if (output->tap) output->tap(output->block.data(), AUDIO_BLOCK_FRAMES, output->channels, output->tap_context);
  capture_block(output);
  return true;
}

const float* audio_output_last_block(const audio_output* output) { return output->block.data(); }
uint64_t audio_output_frames_rendered(const audio_output* output) { return output->frames; }

void audio_output_set_tap(audio_output* output, audio_mix_tap_fn tap, void* context) {
  output->tap = tap;
  output->tap_context = context;
}

bool audio_output_is_connected(audio_output* output) {
  // The test switch wins over the real device. Without the disconnect extension a loss cannot be
  // seen, so the device counts as connected.
  if (device_lost()) return false;
  ALCint connected = ALC_TRUE;
  if (alcIsExtensionPresent(output->device, "ALC_EXT_disconnect"))
    alcGetIntegerv(output->device, ALC_CONNECTED, 1, &connected);
  return connected != ALC_FALSE;
}

void audio_output_test_lose_device(int code) {
  std::lock_guard<std::mutex> hold(g_switch_lock);
  g_lost = true;
  // Room for eight waiting codes; a ninth is dropped, though the device still reads as lost.
  if (g_loss_count < static_cast<int>(sizeof g_loss_codes / sizeof g_loss_codes[0]))
    g_loss_codes[g_loss_count++] = code;
}

void audio_output_test_return_device() {
  std::lock_guard<std::mutex> hold(g_switch_lock);
  // Allows opening again. An engine that has already failed does not recover by this; it has to be
  // shut down and created anew.
  g_lost = false;
}

int audio_output_take_loss_code() {
  std::lock_guard<std::mutex> hold(g_switch_lock);
  // 0 means the queue is empty, which is what ends the caller's loop.
  if (g_loss_count == 0) return 0;
  const int code = g_loss_codes[0];
  // Takes the oldest code and moves the rest down: with -2 and -5 waiting, -2 is returned and -5
  // is next.
  for (int i = 1; i < g_loss_count; ++i) g_loss_codes[i - 1] = g_loss_codes[i];
  --g_loss_count;
  return code;
}
