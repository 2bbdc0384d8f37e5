/*
 * Keeps the loaded banks in the fixed tables of g_audio and hands out slot indexes as handles.
 * Creation parses and checks everything in local objects and fills a slot only at the end, so a
 * refused image leaves the tables as they were. Wave banks then need audio_banks_upload, which
 * fills their OpenAL buffers and marks them prepared, and a destroyed one holds its slot until
 * audio_banks_release_destroyed. Sound banks name their wave banks by CRC, looked up at each use.
 * The users counts, raised and lowered by the cues, keep a bank from being destroyed under a cue.
 */
#include "platform/audio/audio_banks.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <cstdio>
#include <cstring>

#include "platform/audio/audio_engine_state.h"
#include "platform/audio/audio_errors.h"
#include "platform/os_file.h"

namespace {

bool engine_started() {
  if (g_audio.created) return true;
  return audio_fail("audio: the engine is not started");
}

// A free slot of the table, or -1 with a reason.
template <class T, int N>
int free_slot(T (&table)[N], const char* what) {
  // A dying wave bank is not free: its slot returns only once its buffers and file are released.
  for (int i = 0; i < N; ++i)
    if (table[i].use == AUDIO_SLOT_FREE) return i;
  audio_fail("audio: all %d %s are in use", N, what);
  return -1;
}

// A longer name is cut to fit AUDIO_NAME_SIZE with its terminator, and a null name becomes "?".
void copy_name(char* out, const char* name) { snprintf(out, AUDIO_NAME_SIZE, "%s", name ? name : "?"); }

bool name_taken(uint32_t name_crc, const char* name) {
  if (audio_wave_bank_find(name_crc) < 0) return false;
  return audio_fail("%s: a wave bank of the same name (CRC 0x%08x) is loaded", name, name_crc);
}

// The first frames of every Vorbis wave of a streaming bank decode, as the table says.
bool check_streams(const audio_wave_bank& bank) {
  for (uint32_t i = 0; i < bank.image.waves.size(); ++i) {
    const audio_wave_record& w = bank.image.waves[i];
    if (w.encoding != AUDIO_WAVE_VORBIS) continue;
    char wave_name[AUDIO_NAME_SIZE + 16];
    snprintf(wave_name, sizeof wave_name, "%s: wave %u", bank.name, i);
    // The reader gets the region's address as its read context, so the region must outlive it;
    // both end within this pass of the loop.
    audio_file_region region = {bank.fd, w.data_offset};
    audio_vorbis_reader* r = audio_vorbis_open(wave_name, audio_stream_file_read, &region, w.data_size);
    if (!r) return false;
    int16_t first[256 * 2];
    const bool same = audio_vorbis_channels(r) == w.channels && audio_vorbis_rate(r) == static_cast<int>(w.rate);
    // Decoding is tried only when the format matches the table. The buffer has room for 256 frames
    // of two channels.
    const int got = same ? audio_vorbis_read(r, first, 256) : 0;
    audio_vorbis_close(r);
    if (!same)
      return audio_fail("%s: the Vorbis stream's channels or rate differ from the table's (%u at %u)", wave_name,
                        w.channels, w.rate);
    if (got <= 0) return got < 0 ? false : audio_fail("%s: Vorbis stream does not decode (no samples)", wave_name);
  }
  return true;
}

void release_bank(audio_wave_bank& bank) {
  // OpenAL refuses to delete a buffer that a source still holds, so the cues' sources must be gone
  // before this runs.
  if (!bank.buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(bank.buffers.size()), bank.buffers.data());
  if (bank.fd >= 0) os_file_close(bank.fd);
  bank = audio_wave_bank();
}

ALenum buffer_format(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

void upload_bank(int index, audio_wave_bank& bank) {
  // A streaming bank has nothing to upload, since each of its cues fills its own ring, and goes
  // straight to prepared.
  if (!bank.streaming) {
    // The buffers run parallel to image.waves; a cue finds its buffer by the index of its wave.
    bank.buffers.assign(bank.decoded.size(), 0);
    if (!bank.buffers.empty()) alGenBuffers(static_cast<ALsizei>(bank.buffers.size()), bank.buffers.data());
    for (size_t i = 0; i < bank.decoded.size(); ++i) {
      const audio_pcm& pcm = bank.decoded[i];
      const audio_wave_record& w = bank.image.waves[i];
      alBufferData(bank.buffers[i], buffer_format(pcm.channels), pcm.samples.data(),
                   static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.rate);
      // Loop points are needed only when the loop is not the whole wave. They are a start and an
      // end in frames: start 1000 and length 2000 give 1000 to 3000, while length 0 in a wave of
      // 5000 frames runs to the end, 1000 to 5000.
      if (w.loop_start != 0 || (w.loop_length != 0 && w.loop_length != w.length)) {
        const ALint points[2] = {
            static_cast<ALint>(w.loop_start),
            static_cast<ALint>(w.loop_start + (w.loop_length ? w.loop_length : w.length - w.loop_start))};
        alBufferiv(bank.buffers[i], AL_LOOP_POINTS_SOFT, points);
      }
    }
    // alBufferData has copied the samples, so the decoded ones are dropped and their memory given
    // back.
    bank.decoded.clear();
    bank.decoded.shrink_to_fit();
  }
  bank.prepared = true;
  audio_engine_notify(AUDIO_NOTIFY_WAVE_BANK_PREPARED, index);
}

}  // namespace

audio_sound_bank* audio_sound_bank_at(int bank) {
  // The range is tested before the table is indexed, so any integer may come in as a handle.
  if (bank < 0 || bank >= AUDIO_SOUND_BANK_CAPACITY || g_audio.sound_banks[bank].use != AUDIO_SLOT_USED) {
    audio_fail("audio: sound bank %d is not loaded", bank);
    return nullptr;
  }
  return &g_audio.sound_banks[bank];
}

audio_wave_bank* audio_wave_bank_at(int bank) {
  if (bank < 0 || bank >= AUDIO_WAVE_BANK_CAPACITY || g_audio.wave_banks[bank].use != AUDIO_SLOT_USED) {
    audio_fail("audio: wave bank %d is not loaded", bank);
    return nullptr;
  }
  return &g_audio.wave_banks[bank];
}

int64_t audio_stream_file_read(void* context, void* buffer, size_t count, uint64_t offset) {
  // Offsets count from the region's base: with a base of 4096, offset 100 reads at byte 4196 of
  // the file.
  const audio_file_region* region = static_cast<const audio_file_region*>(context);
  return os_file_read_at(region->fd, buffer, count, static_cast<int64_t>(region->base + offset));
}

int audio_sound_bank_create(const char* name, const uint8_t* data, size_t size) {
  if (!engine_started()) return -1;
  audio_sound_bank_image image;
  if (!audio_sound_bank_parse(name, data, size, &image)) return -1;
  const int slot = free_slot(g_audio.sound_banks, "sound banks");
  if (slot < 0) return -1;
  audio_sound_bank& bank = g_audio.sound_banks[slot];
  bank.use = AUDIO_SLOT_USED;
  copy_name(bank.name, name);
  bank.image = std::move(image);
  bank.users = 0;
  return slot;
}

bool audio_sound_bank_destroy(int bank) {
  audio_sound_bank* b = audio_sound_bank_at(bank);
  // A sound bank owns no OpenAL objects, so its slot is cleared at once and not left dying as a
  // wave bank's is.
  if (!b) return false;
  if (b->users > 0) return audio_fail("%s: in use by %d cues", b->name, b->users);
  *b = audio_sound_bank();
  return true;
}

int audio_sound_bank_cue_count(int bank) {
  const audio_sound_bank* b = audio_sound_bank_at(bank);
  return b ? static_cast<int>(b->image.cues.size()) : -1;
}

int audio_sound_bank_find_cue(int bank, uint32_t name_crc) {
  const audio_sound_bank* b = audio_sound_bank_at(bank);
  if (!b) return -1;
  for (size_t i = 0; i < b->image.cues.size(); ++i)
    if (b->image.cues[i].name_crc == name_crc) return static_cast<int>(i);
  audio_fail("%s: no cue of CRC 0x%08x", b->name, name_crc);
  return -1;
}

int audio_sound_bank_variation_count(int bank, int cue_index) {
  const audio_sound_bank* b = audio_sound_bank_at(bank);
  if (!b) return -1;
  if (cue_index < 0 || cue_index >= static_cast<int>(b->image.cues.size())) {
    audio_fail("%s: no cue %d", b->name, cue_index);
    return -1;
  }
  return static_cast<int>(b->image.cues[cue_index].variation_count);
}

int audio_sound_bank_variation_length_ms(int bank, int cue_index, int variation) {
  // The count call also checks the bank and the cue index, which is what lets the tables be
  // indexed directly below.
  const int count = audio_sound_bank_variation_count(bank, cue_index);
  if (count < 0) return -1;
  const audio_sound_bank& b = g_audio.sound_banks[bank];
  if (variation < 0 || variation >= count) {
    audio_fail("%s: cue %d has no variation %d", b.name, cue_index, variation);
    return -1;
  }
  // The variations of all cues share one array: with first_variation 4, variation 2 is record 6.
  const audio_variation_record& v = b.image.variations[b.image.cues[cue_index].first_variation + variation];
  const int wave_bank = audio_wave_bank_find(v.wave_bank_crc);
  if (wave_bank < 0) {
    audio_fail("%s: cue %d: its wave bank (CRC 0x%08x) is not loaded", b.name, cue_index, v.wave_bank_crc);
    return -1;
  }
  const audio_wave_bank& w = g_audio.wave_banks[wave_bank];
  // The index comes from the sound bank and the waves from another image, so nothing but this test
  // ties the two together.
  if (v.wave_index >= w.image.waves.size()) {
    audio_fail("%s: cue %d: wave %u past the %zu of %s", b.name, cue_index, v.wave_index, w.image.waves.size(), w.name);
    return -1;
  }
  return static_cast<int>(audio_wave_length_ms(w.image.waves[v.wave_index]));
}

int audio_wave_bank_create(const char* name, const uint8_t* data, size_t size) {
  if (!engine_started()) return -1;
  audio_wave_bank_image image;
  // The size goes in twice, as the bytes at hand and as the size of the whole file; the streaming
  // path passes two different values.
  if (!audio_wave_bank_parse(name, data, size, size, &image) || name_taken(image.name_crc, name)) return -1;
  std::vector<audio_pcm> decoded(image.waves.size());
  for (uint32_t i = 0; i < image.waves.size(); ++i)
    if (!audio_wave_decode(name, i, image.waves[i], data, &decoded[i])) return -1;
  const int slot = free_slot(g_audio.wave_banks, "wave banks");
  if (slot < 0) return -1;
  audio_wave_bank& bank = g_audio.wave_banks[slot];
  bank.use = AUDIO_SLOT_USED;
  copy_name(bank.name, name);
  bank.image = std::move(image);
  bank.decoded = std::move(decoded);
  return slot;
}

int audio_wave_bank_create_streaming(const char* path) {
  if (!engine_started()) return -1;
  // The slot is looked up before the file is opened, so a full table costs no file access.
  const int slot = free_slot(g_audio.wave_banks, "wave banks");
  if (slot < 0) return -1;
  audio_wave_bank bank;
  copy_name(bank.name, path);
  bank.streaming = true;
  bank.fd = os_file_open(path, OS_OPEN_READ);
  if (bank.fd < 0) {
    audio_fail("%s: cannot be opened", path);
    return -1;
  }
  const int64_t file_size = os_file_size(bank.fd);
  uint8_t header[AUDIO_WAVE_BANK_HEADER_SIZE];
  const int64_t got = file_size > 0 ? os_file_read_at(bank.fd, header, sizeof header, 0) : 0;
  // A table end of 0 stands for a refused header. The table then stays empty, read is false, and
  // the shared exit below closes the file.
  const size_t table_end =
      got > 0 ? audio_wave_bank_table_end(path, header, static_cast<size_t>(got), static_cast<uint64_t>(file_size)) : 0;
  if (got <= 0) audio_fail("%s: short header (%lld bytes)", path, static_cast<long long>(got < 0 ? 0 : got));
  std::vector<uint8_t> table(table_end);
  const bool read =
      table_end > 0 && os_file_read_at(bank.fd, table.data(), table_end, 0) == static_cast<int64_t>(table_end);
  if (table_end > 0 && !read) audio_fail("%s: the wave table cannot be read", path);
  // The order matters: parsing fills the image whose waves check_streams then opens through the
  // bank's file.
  if (!read ||
      !audio_wave_bank_parse(path, table.data(), table.size(), static_cast<uint64_t>(file_size), &bank.image) ||
      name_taken(bank.image.name_crc, path) || !check_streams(bank)) {
    os_file_close(bank.fd);
    return -1;
  }
  bank.file_size = static_cast<uint64_t>(file_size);
  bank.use = AUDIO_SLOT_USED;
  // The slot owns the open file from here on; release_bank closes it.
  g_audio.wave_banks[slot] = std::move(bank);
  return slot;
}

// The handle is refused from this call on, though the slot stays taken until the release.
bool audio_wave_bank_destroy(int bank) {
  audio_wave_bank* b = audio_wave_bank_at(bank);
  if (!b) return false;
  if (b->users > 0) return audio_fail("%s: in use by %d cues", b->name, b->users);
  b->use = AUDIO_SLOT_DYING;  // its buffers go in the next work
  return true;
}

bool audio_wave_bank_in_use(int bank) {
  const audio_wave_bank* b = audio_wave_bank_at(bank);
  return b && b->users > 0;
}

audio_wave_bank_state audio_wave_bank_get_state(int bank) {
  const audio_wave_bank* b = audio_wave_bank_at(bank);
  // A handle that is not loaded also reads as preparing, with the reason left by
  // audio_wave_bank_at.
  if (!b || !b->prepared) return AUDIO_WAVE_BANK_PREPARING;
  return b->users > 0 ? AUDIO_WAVE_BANK_IN_USE : AUDIO_WAVE_BANK_PREPARED;
}

int audio_wave_bank_wave_count(int bank) {
  const audio_wave_bank* b = audio_wave_bank_at(bank);
  return b ? static_cast<int>(b->image.waves.size()) : -1;
}

// Only slots in use count, so a dying bank is no longer found by new cues. No match is not
// recorded as an error here; callers add their own.
int audio_wave_bank_find(uint32_t name_crc) {
  for (int i = 0; i < AUDIO_WAVE_BANK_CAPACITY; ++i)
    if (g_audio.wave_banks[i].use == AUDIO_SLOT_USED && g_audio.wave_banks[i].image.name_crc == name_crc) return i;
  return -1;
}

// Must follow audio_cues_release_destroyed: destroying a cue drops its users count at once, so a
// cue and its bank can both be dying while the cue's sources still hold the bank's buffers.
void audio_banks_release_destroyed() {
  for (audio_wave_bank& bank : g_audio.wave_banks)
    if (bank.use == AUDIO_SLOT_DYING) release_bank(bank);
}

void audio_banks_upload() {
  for (int i = 0; i < AUDIO_WAVE_BANK_CAPACITY; ++i) {
    audio_wave_bank& bank = g_audio.wave_banks[i];
    // A bank destroyed before its first upload is dying by now and is skipped.
    if (bank.use == AUDIO_SLOT_USED && !bank.prepared) upload_bank(i, bank);
  }
}

// Run it after audio_cues_release_all, as sources still hold buffers and streams still read the
// banks' files until then. Dying banks are released too.
void audio_banks_release_all() {
  for (audio_wave_bank& bank : g_audio.wave_banks)
    if (bank.use != AUDIO_SLOT_FREE) release_bank(bank);
  for (audio_sound_bank& bank : g_audio.sound_banks) bank = audio_sound_bank();
}
