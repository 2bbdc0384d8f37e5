/*
 * Turns the bytes of sound banks, wave banks and settings files into records, and one wave's data
 * into 16-bit samples. Each parser checks the header, then that its tables fit, then reads and
 * checks record by record into a local image. The caller's image is written only after the last
 * check, so a refused file leaves it as it was. audio_wave_decode makes no offset checks of its
 * own and needs a record that audio_wave_bank_parse accepted for the same file. The bool functions
 * return audio_fail's result as their own false.
 */
#include "platform/audio/audio_bank_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/audio/audio_errors.h"
#include "platform/audio/audio_vorbis.h"

namespace {

// Joined low byte first, so neither the host's byte order nor the alignment of p matters: bytes 34
// 12 give 0x1234.
uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t read_u32(const uint8_t* p) {
  // Each byte is widened before its shift, because p[3] << 24 in int could run into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The bits are taken as they are, so NaN and infinity can come out; the parsers test each float
// with isfinite.
float read_f32(const uint8_t* p) {
  uint32_t bits = read_u32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The magic and version of a header of `header_size` bytes.
bool check_header(const char* name, const char* kind, const uint8_t* data, size_t size, size_t header_size,
                  uint32_t magic) {
  // Comes first, because the magic and version reads below need the first eight bytes.
  if (size < header_size)
    return audio_fail("%s: short header (%zu bytes, a %s header takes %zu)", name, size, kind, header_size);
  if (read_u32(data) != magic) return audio_fail("%s: not a %s (magic 0x%08x)", name, kind, read_u32(data));
  if (read_u32(data + 4) != AUDIO_BANK_VERSION)
    return audio_fail("%s: %s version %u (this engine reads version %u)", name, kind, read_u32(data + 4),
                      AUDIO_BANK_VERSION);
  return true;
}

// A table of `count` records of `record_size` bytes at `offset` lies inside `size` bytes.
bool check_table(const char* name, const char* what, uint32_t count, uint32_t max, uint32_t offset, size_t record_size,
                 uint64_t size) {
  // The cap also bounds what the parsers allocate, as they size their vectors from this count
  // afterwards.
  if (count > max) return audio_fail("%s: %u %s (at most %u)", name, count, what, max);
  // Summed in 64 bits so that it cannot wrap: one 32-byte record at offset 0xFFFFFFF0 ends at
  // 0x100000010, where 32 bits would give 0x10 and seem to fit.
  const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * record_size;
  // A table ending exactly at the end of the file is taken, and so is an empty one whose offset is
  // not past it.
  if (end > size)
    return audio_fail("%s: %u %s at offset %u run past the end (%llu bytes)", name, count, what, offset,
                      static_cast<unsigned long long>(size));
  return true;
}

bool check_cue(const char* name, uint32_t index, const audio_cue_record& cue, uint32_t variation_total) {
  if (cue.flags & ~AUDIO_CUE_KNOWN_FLAGS) return audio_fail("%s: cue %u: unknown flags 0x%x", name, index, cue.flags);
  // isfinite is needed beside the range: NaN compares false with both limits and would pass them.
  if (!std::isfinite(cue.volume) || cue.volume < 0.0f || cue.volume > AUDIO_CUE_VOLUME_MAX)
    return audio_fail("%s: cue %u: volume %g (0 to %g taken)", name, index, static_cast<double>(cue.volume),
                      static_cast<double>(AUDIO_CUE_VOLUME_MAX));
  // Refusing 0 also keeps the "- 1" in the next message from wrapping.
  if (cue.variation_count == 0 || cue.variation_count > AUDIO_CUE_VARIATION_MAX)
    return audio_fail("%s: cue %u: %u variations (1 to %u taken)", name, index, cue.variation_count,
                      AUDIO_CUE_VARIATION_MAX);
  // A cue with first_variation 10 and 3 variations uses entries 10 to 12, so the bank must hold at
  // least 13.
  if (static_cast<uint64_t>(cue.first_variation) + cue.variation_count > variation_total)
    return audio_fail("%s: cue %u: variations %u to %u past the bank's %u", name, index, cue.first_variation,
                      cue.first_variation + cue.variation_count - 1, variation_total);
  return true;
}

bool check_wave(const char* name, uint32_t index, const audio_wave_record& w, uint64_t file_size) {
  if (w.encoding != AUDIO_WAVE_PCM16 && w.encoding != AUDIO_WAVE_VORBIS)
    return audio_fail("%s: wave %u: unknown encoding %u", name, index, w.encoding);
  if (w.channels != 1 && w.channels != 2)
    return audio_fail("%s: wave %u: %u channels (1 or 2 taken)", name, index, w.channels);
  if (w.rate < AUDIO_RATE_MIN || w.rate > AUDIO_RATE_MAX)
    return audio_fail("%s: wave %u: rate %u (%u to %u taken)", name, index, w.rate, AUDIO_RATE_MIN, AUDIO_RATE_MAX);
  if (w.length == 0) return audio_fail("%s: wave %u: no samples", name, index);
  if (w.data_offset % AUDIO_WAVE_ALIGNMENT != 0)
    return audio_fail("%s: wave %u: data offset %u is not a multiple of %u", name, index, w.data_offset,
                      AUDIO_WAVE_ALIGNMENT);
  // Compared with the file's size and not the buffer's, since the wave data need not have been
  // read yet.
  if (static_cast<uint64_t>(w.data_offset) + w.data_size > file_size)
    return audio_fail("%s: wave %u: data at offset %u, %u bytes, lies outside the file (%llu bytes)", name, index,
                      w.data_offset, w.data_size, static_cast<unsigned long long>(file_size));
  // The length counts frames, so 1000 stereo frames take exactly 1000 * 2 * 2 = 4000 bytes.
  // audio_wave_decode reads PCM by length and never looks at data_size, so this equality is what
  // keeps its reads inside the range checked above.
  if (w.encoding == AUDIO_WAVE_PCM16 && static_cast<uint64_t>(w.length) * w.channels * 2 != w.data_size)
    return audio_fail("%s: wave %u: %u bytes of 16-bit PCM for %u frames of %u channels", name, index, w.data_size,
                      w.length, w.channels);
  // The size of a Vorbis stream does not follow from its length, so only an empty one is refused
  // here; audio_wave_decode compares the frame count once it is known.
  if (w.encoding == AUDIO_WAVE_VORBIS && w.data_size == 0)
    return audio_fail("%s: wave %u: an empty Vorbis stream", name, index);
  // With 1000 frames, a loop of 400 + 600 ends exactly at the end and is taken, while 400 + 601 is
  // refused. The second test stops a loop_length of 0 from passing with a start at the very end.
  if (static_cast<uint64_t>(w.loop_start) + w.loop_length > w.length || w.loop_start >= w.length)
    return audio_fail("%s: wave %u: loop %u + %u outside its %u frames", name, index, w.loop_start, w.loop_length,
                      w.length);
  return true;
}

}  // namespace

bool audio_sound_bank_parse(const char* name, const uint8_t* data, size_t size, audio_sound_bank_image* out) {
  if (!check_header(name, "sound bank", data, size, AUDIO_SOUND_BANK_HEADER_SIZE, AUDIO_SOUND_BANK_MAGIC)) return false;
  const uint32_t cue_count = read_u32(data + 8);
  const uint32_t variation_count = read_u32(data + 12);
  const uint32_t cue_offset = read_u32(data + 16);
  const uint32_t variation_offset = read_u32(data + 20);
  // Both tables are checked before the first record is read, so the loops below need no bounds
  // checks.
  if (!check_table(name, "cues", cue_count, AUDIO_BANK_CUE_MAX, cue_offset, AUDIO_CUE_RECORD_SIZE, size) ||
      !check_table(name, "variations", variation_count, AUDIO_BANK_VARIATION_MAX, variation_offset,
                   AUDIO_VARIATION_RECORD_SIZE, size))
    return false;
  audio_sound_bank_image image;
  image.name_crc = read_u32(data + 24);
  image.variations.resize(variation_count);
  for (uint32_t i = 0; i < variation_count; ++i) {
    const uint8_t* p = data + variation_offset + i * AUDIO_VARIATION_RECORD_SIZE;
    audio_variation_record& v = image.variations[i];
    v.wave_bank_crc = read_u32(p);
    v.wave_index = read_u32(p + 4);
    v.weight = read_f32(p + 8);
    // With at most 64 variations to a cue, these limits keep the sum of its weights above 0 and no
    // higher than 64 million.
    if (!std::isfinite(v.weight) || v.weight <= 0.0f || v.weight > 1e6f)
      return audio_fail("%s: variation %u: weight %g (above 0 taken)", name, i, static_cast<double>(v.weight));
    // Only the general limit can be tested here; an index past the named bank's real count still
    // passes.
    if (v.wave_index >= AUDIO_BANK_WAVE_MAX)
      return audio_fail("%s: variation %u: wave %u (a wave bank holds at most %u)", name, i, v.wave_index,
                        AUDIO_BANK_WAVE_MAX);
  }
  image.cues.resize(cue_count);
  for (uint32_t i = 0; i < cue_count; ++i) {
    const uint8_t* p = data + cue_offset + i * AUDIO_CUE_RECORD_SIZE;
    audio_cue_record& c = image.cues[i];
    c.name_crc = read_u32(p);
    c.flags = read_u16(p + 4);
    c.volume = read_f32(p + 8);
    // Stored as 16 bits and widened, so a cue can start no later than variation 65535.
    c.first_variation = read_u16(p + 12);
    c.variation_count = read_u16(p + 14);
    // One bad cue refuses the whole bank.
    if (!check_cue(name, i, c, variation_count)) return false;
  }
  *out = std::move(image);
  return true;
}

// 0 can stand for failure because a good table never ends before byte 32. Ten waves at offset 32
// give 32 + 10 * 32 = 352.
size_t audio_wave_bank_table_end(const char* name, const uint8_t* header, size_t size, uint64_t file_size) {
  if (!check_header(name, "wave bank", header, size, AUDIO_WAVE_BANK_HEADER_SIZE, AUDIO_WAVE_BANK_MAGIC)) return 0;
  const uint32_t count = read_u32(header + 12);
  const uint32_t offset = read_u32(header + 16);
  if (offset < AUDIO_WAVE_BANK_HEADER_SIZE) {
    audio_fail("%s: wave table at offset %u inside the header", name, offset);
    return 0;
  }
  // Measured against the whole file, because the caller may hold no more than the header at this
  // point.
  if (!check_table(name, "waves", count, AUDIO_BANK_WAVE_MAX, offset, AUDIO_WAVE_RECORD_SIZE, file_size)) return 0;
  return offset + static_cast<size_t>(count) * AUDIO_WAVE_RECORD_SIZE;
}

bool audio_wave_bank_parse(const char* name, const uint8_t* data, size_t size, uint64_t file_size,
                           audio_wave_bank_image* out) {
  if (size > file_size)
    return audio_fail("%s: %zu bytes read of a %llu-byte file", name, size, static_cast<unsigned long long>(file_size));
  const size_t table_end = audio_wave_bank_table_end(name, data, size, file_size);
  if (table_end == 0) return false;
  // The table may lie inside the file and still reach past the bytes read; without this test the
  // record loop could leave the buffer.
  if (table_end > size)
    return audio_fail("%s: the wave table ends at %zu, past the %zu bytes read", name, table_end, size);
  audio_wave_bank_image image;
  image.flags = read_u32(data + 8);
  image.name_crc = read_u32(data + 20);
  if (image.flags & ~AUDIO_WAVE_BANK_STREAMING) return audio_fail("%s: unknown flags 0x%x", name, image.flags);
  const uint32_t count = read_u32(data + 12);
  const uint32_t offset = read_u32(data + 16);
  image.waves.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = data + offset + i * AUDIO_WAVE_RECORD_SIZE;
    audio_wave_record& w = image.waves[i];
    w.name_crc = read_u32(p);
    w.encoding = read_u16(p + 4);
    w.channels = read_u16(p + 6);
    w.rate = read_u32(p + 8);
    w.length = read_u32(p + 12);
    w.loop_start = read_u32(p + 16);
    w.loop_length = read_u32(p + 20);
    w.data_offset = read_u32(p + 24);
    w.data_size = read_u32(p + 28);
    if (!check_wave(name, i, w, file_size)) return false;
  }
  *out = std::move(image);
  return true;
}

bool audio_settings_parse(const char* name, const uint8_t* data, size_t size, audio_settings_image* out) {
  if (!check_header(name, "global settings file", data, size, AUDIO_SETTINGS_HEADER_SIZE, AUDIO_SETTINGS_MAGIC))
    return false;
  const uint32_t count = read_u32(data + 8);
  const uint32_t offset = read_u32(data + 12);
  if (!check_table(name, "variables", count, AUDIO_SETTINGS_VARIABLE_MAX, offset, AUDIO_VARIABLE_RECORD_SIZE, size))
    return false;
  audio_settings_image image;
  image.variables.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = data + offset + i * AUDIO_VARIABLE_RECORD_SIZE;
    audio_global_variable& v = image.variables[i];
    std::memcpy(v.name, p, AUDIO_VARIABLE_NAME_SIZE);
    // The name was copied as raw bytes, so its ending zero must be found before the message below
    // prints it as a string. That leaves room for at most 31 characters.
    if (memchr(v.name, 0, AUDIO_VARIABLE_NAME_SIZE) == nullptr || v.name[0] == 0)
      return audio_fail("%s: variable %u: the name is empty or not ended within %zu bytes", name, i,
                        AUDIO_VARIABLE_NAME_SIZE);
    // The value follows the name field directly: 32 + 4 bytes make up the 36-byte record.
    v.value = read_f32(p + AUDIO_VARIABLE_NAME_SIZE);
    if (!std::isfinite(v.value)) return audio_fail("%s: variable \"%s\": value is not finite", name, v.name);
  }
  *out = std::move(image);
  return true;
}

bool audio_wave_decode(const char* name, uint32_t index, const audio_wave_record& w, const uint8_t* data,
                       audio_pcm* out) {
  if (w.encoding == AUDIO_WAVE_PCM16) {
    out->channels = w.channels;
    out->rate = static_cast<int>(w.rate);
    // One entry per channel per frame: 1000 stereo frames give 2000 samples, the last of them read
    // at byte 3998 of the wave's data.
    out->samples.resize(static_cast<size_t>(w.length) * w.channels);
    const uint8_t* p = data + w.data_offset;
    for (size_t i = 0; i < out->samples.size(); ++i) out->samples[i] = static_cast<int16_t>(read_u16(p + 2 * i));
    return true;
  }
  char wave_name[160];
  snprintf(wave_name, sizeof wave_name, "%s: wave %u", name, index);
  if (!audio_vorbis_decode(wave_name, data + w.data_offset, w.data_size, out)) return false;
  // From here on a false return leaves the decoded samples in out, so callers must go by the
  // result and not by what out holds.
  if (out->channels != w.channels || out->rate != static_cast<int>(w.rate))
    return audio_fail("%s: the Vorbis stream has %d channels at %d Hz, the table says %u at %u", wave_name,
                      out->channels, out->rate, w.channels, w.rate);
  if (out->frames() != w.length)
    return audio_fail("%s: the Vorbis stream holds %zu frames, the table says %u", wave_name, out->frames(), w.length);
  return true;
}

uint32_t audio_wave_length_ms(const audio_wave_record& wave) {
  // The product is taken in 64 bits, as length * 1000 passes 32 bits after about 89 seconds at
  // 48000 Hz. 72000 frames at that rate give 1500; a rate of 0 gives 0 instead of a division by
  // zero.
  return wave.rate ? static_cast<uint32_t>(static_cast<uint64_t>(wave.length) * 1000 / wave.rate) : 0;
}

// Takes the raw number and not the enum, so a value that check_wave would refuse can still be
// named.
const char* audio_wave_encoding_name(uint16_t encoding) {
  switch (encoding) {
    case AUDIO_WAVE_PCM16: return "pcm16";
    case AUDIO_WAVE_VORBIS: return "vorbis";
    default: return "unknown";
  }
}
