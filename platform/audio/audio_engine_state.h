#pragma once
// Inside the audio engine: the records that the operations fill and the regular work carries to
// OpenAL. Only the engine's own sources include this header.

#include <AL/al.h>
#include <AL/efx.h>

#include <cstdint>
#include <vector>

#include "platform/audio/audio_bank_files.h"
#include "platform/audio/audio_banks.h"
#include "platform/audio/audio_cues.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_vorbis.h"

constexpr int AUDIO_NAME_SIZE = 128;
constexpr int AUDIO_STREAM_BUFFERS_MAX = 8;
constexpr int AUDIO_STREAM_BUFFER_FRAMES = 4096;

enum audio_slot_use : uint8_t { AUDIO_SLOT_FREE, AUDIO_SLOT_USED, AUDIO_SLOT_DYING };

struct audio_sound_bank {
  audio_slot_use use = AUDIO_SLOT_FREE;
  char name[AUDIO_NAME_SIZE] = {};
  audio_sound_bank_image image;
  int users = 0;  // cues prepared from it
};

struct audio_wave_bank {
  audio_slot_use use = AUDIO_SLOT_FREE;
  char name[AUDIO_NAME_SIZE] = {};
  audio_wave_bank_image image;
  bool streaming = false;
  bool prepared = false;
  std::vector<audio_pcm> decoded;  // in memory: the waves until the work puts them in buffers
  std::vector<ALuint> buffers;     // in memory: one per wave
  int fd = -1;                     // streaming: the open file
  uint64_t file_size = 0;
  int users = 0;  // cues prepared from it
};

// A wave's bytes in a streaming bank's file.
struct audio_file_region {
  int fd = -1;
  uint64_t base = 0;
};

// A streaming cue's decoder and ring of buffers.
struct audio_stream {
  audio_vorbis_reader* vorbis = nullptr;
  audio_file_region region;
  const audio_wave_record* wave = nullptr;
  uint64_t position = 0;      // the next frame to decode
  uint64_t queued_start = 0;  // the frame the oldest queued buffer starts at
  bool ended = false;         // no more data (a cue that does not loop)
  int buffer_count = 0;
  ALuint buffers[AUDIO_STREAM_BUFFERS_MAX] = {};
  uint32_t buffer_frames[AUDIO_STREAM_BUFFERS_MAX] = {};  // frames in each queued buffer, oldest first
  int queued = 0;
  std::vector<int16_t> scratch;
};

// What a source was last given, so that the work sends OpenAL only what changed.
struct audio_source_applied {
  bool valid = false;
  bool placed = false;  // 3D
  float gain = 0.0f;
  float pitch = 0.0f;
  bool looping = false;
  bool send = false;  // to the shared reverb
  audio_emitter emitter;
};

// What a call asked of a cue, applied by the next work.
enum audio_cue_request : uint32_t {
  AUDIO_REQUEST_PLAY = 1,
  AUDIO_REQUEST_PAUSE = 2,
  AUDIO_REQUEST_RESUME = 4,
  AUDIO_REQUEST_STOP = 8,
  AUDIO_REQUEST_DESTROY = 16,
  AUDIO_REQUEST_PARAMETERS = 32,  // gain, pitch, filter, emitters
};

struct audio_cue {
  audio_slot_use use = AUDIO_SLOT_FREE;
  uint16_t generation = 0;
  int sound_bank = -1;
  int cue_index = -1;
  int variation = -1;
  int wave_bank = -1;
  const audio_wave_record* wave = nullptr;
  uint16_t flags = 0;
  float volume = 1.0f;
  audio_cue_state state = AUDIO_CUE_PREPARING;
  uint32_t requests = 0;
  uint32_t start_offset_ms = 0;
  float gain = 1.0f;
  float pitch = 1.0f;
  float filter_amount = 0.0f;
  float filter_volume = 1.0f;
  bool filter_dirty = true;  // the filter's values or its sources changed since the work set them
  int emitter_count = 0;     // 0: 2D
  audio_emitter emitters[AUDIO_CUE_EMITTER_MAX];
  int source_count = 0;
  ALuint sources[AUDIO_CUE_EMITTER_MAX] = {};
  audio_source_applied applied[AUDIO_CUE_EMITTER_MAX];
  ALuint filter = 0;
  audio_stream* stream = nullptr;
  int64_t sample_position = 0;
};

struct audio_engine_state {
  bool created = false;
  bool failed = false;
  bool error_reported = false;
  audio_output* output = nullptr;
  int look_ahead_ms = 250;
  bool clock_started = false;
  int64_t clock_zero_us = 0;
  uint64_t blocks = 0;
  audio_critical_error_fn critical_error = nullptr;
  void* critical_error_context = nullptr;
  audio_settings_image settings;
  float speed_of_sound = AUDIO_DEFAULT_SPEED_OF_SOUND;
  float master_volume = 1.0f;
  float environment = 0.0f;
  bool reverb_changed = false;  // the environment went from silent to heard or back: the sends follow
  bool globals_dirty = true;
  audio_listener listener;
  bool listener_dirty = true;
  bool efx = false;
  ALuint reverb_effect = 0;
  ALuint reverb_slot = 0;
  uint32_t random = 0x9e3779b9u;
  audio_sound_bank sound_banks[AUDIO_SOUND_BANK_CAPACITY];
  audio_wave_bank wave_banks[AUDIO_WAVE_BANK_CAPACITY];
  audio_cue cues[AUDIO_CUE_CAPACITY];
};

extern audio_engine_state g_audio;

// EFX entry points, loaded at create.
struct audio_efx_functions {
  LPALGENFILTERS gen_filters = nullptr;
  LPALDELETEFILTERS delete_filters = nullptr;
  LPALFILTERI filteri = nullptr;
  LPALFILTERF filterf = nullptr;
  LPALGENEFFECTS gen_effects = nullptr;
  LPALDELETEEFFECTS delete_effects = nullptr;
  LPALEFFECTI effecti = nullptr;
  LPALGENAUXILIARYEFFECTSLOTS gen_slots = nullptr;
  LPALDELETEAUXILIARYEFFECTSLOTS delete_slots = nullptr;
  LPALAUXILIARYEFFECTSLOTI sloti = nullptr;
  LPALAUXILIARYEFFECTSLOTF slotf = nullptr;
};
extern audio_efx_functions g_efx;

// The work's parts, in the order it runs them (audio_banks.cpp, audio_cues.cpp).
void audio_cues_release_destroyed();
void audio_banks_release_destroyed();
void audio_banks_upload();
void audio_cues_apply();
void audio_cues_refill_streams();
// The cues' states and positions (`streams_only`: of the streaming cues, whose rings may have run
// dry, between the blocks of one work).
void audio_cues_collect(bool streams_only);
// Shutdown: every cue and bank goes, with their OpenAL objects.
void audio_cues_release_all();
void audio_banks_release_all();

// The game's axes (left-handed: +x east, +y up, +z north) in OpenAL's (right-handed, -z ahead): the
// one place they are turned.
inline void audio_al_vector(const audio_vec3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

// A notification to the registered callback.
void audio_engine_notify(audio_notification_kind kind, int id);
// A wave bank that is loaded and not dying, or null.
audio_wave_bank* audio_wave_bank_at(int bank);
audio_sound_bank* audio_sound_bank_at(int bank);
// Reads of a file region (an audio_file_region) for the Vorbis reader.
int64_t audio_stream_file_read(void* context, void* buffer, size_t count, uint64_t offset);
