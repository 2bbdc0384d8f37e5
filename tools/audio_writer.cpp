/*
 * Builds wave banks, sound banks and global settings in memory, reads the XML descriptions they
 * are made from, and reads and writes WAV data. A description is first read into an input
 * structure, which the matching write function checks and lays out as bytes. Wave banks come
 * first: reading a sound bank's description opens the finished wave bank files to turn wave names
 * into table indices. Failures return false, with the reason left through msg_set where it is
 * found here.
 */
#include "tools/audio_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "base/xml.h"
#include "platform/audio/audio_errors.h"
#include "tools/tool_files.h"

namespace {

// Carries the audio layer's error over to the message text; returning false lets callers fail in
// one statement.
bool fail_audio() {
  msg_set("%s", audio_last_error());
  return false;
}

// A wave's stored bytes and table entry (all but the data offset).
bool wave_data(const std::string& bank, const audio_wave_input& in, audio_wave_record* w, std::vector<uint8_t>* data) {
  // The name itself is not stored; sound bank descriptions find the wave again by this CRC.
  w->name_crc = crc_string(in.name.c_str());
  w->loop_start = in.loop_start;
  w->loop_length = in.loop_length;
  // There are three sources: samples to encode, a ready Vorbis stream to store as it is, or
  // samples to store as PCM. A request to encode wins over a stream that is also present.
  if (!in.vorbis.empty() || in.encode_vorbis) {
    audio_pcm decoded;
    if (in.encode_vorbis && !audio_vorbis_encode(in.pcm, in.quality, data)) return fail_audio();
    if (!in.encode_vorbis) *data = in.vorbis;
    const std::string name = bank + ": " + in.name;
    // Decoding proves that the stream can be read and gives its channels, rate and true frame
    // count, which the loop check below depends on. The decoded samples are then dropped.
    if (!audio_vorbis_decode(name.c_str(), data->data(), data->size(), &decoded)) return fail_audio();
    w->encoding = AUDIO_WAVE_VORBIS;
    w->channels = static_cast<uint16_t>(decoded.channels);
    w->rate = static_cast<uint32_t>(decoded.rate);
    w->length = static_cast<uint32_t>(decoded.frames());
  } else {
    if (in.pcm.channels < 1 || in.pcm.channels > 2 || in.pcm.samples.empty()) {
      msg_set("%s: wave \"%s\": %d channels, %zu samples (1 or 2 channels and samples needed)", bank.c_str(),
              in.name.c_str(), in.pcm.channels, in.pcm.samples.size());
      return false;
    }
    w->encoding = AUDIO_WAVE_PCM16;
    w->channels = static_cast<uint16_t>(in.pcm.channels);
    w->rate = static_cast<uint32_t>(in.pcm.rate);
    w->length = static_cast<uint32_t>(in.pcm.frames());
    data->resize(in.pcm.samples.size() * 2);
    for (size_t i = 0; i < in.pcm.samples.size(); ++i) {
      // Going through the unsigned type gives the two's complement bits, stored low byte first on
      // any machine: -2 becomes FE FF.
      const uint16_t v = static_cast<uint16_t>(in.pcm.samples[i]);
      (*data)[2 * i] = static_cast<uint8_t>(v);
      (*data)[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
  }
  if (w->rate < AUDIO_RATE_MIN || w->rate > AUDIO_RATE_MAX) {
    msg_set("%s: wave \"%s\": rate %u (%u to %u taken)", bank.c_str(), in.name.c_str(), w->rate, AUDIO_RATE_MIN,
            AUDIO_RATE_MAX);
    return false;
  }
  // The sum is taken in 64 bits so that it cannot wrap. In a wave of 48000 frames, a loop from
  // 40000 may have 8000 frames but not 8001. The second test also refuses a wave without frames,
  // and a start at the very end with a length of 0.
  if (static_cast<uint64_t>(w->loop_start) + w->loop_length > w->length || w->loop_start >= w->length) {
    msg_set("%s: wave \"%s\": loop %u + %u outside its %u frames", bank.c_str(), in.name.c_str(), w->loop_start,
            w->loop_length, w->length);
    return false;
  }
  return true;
}

// The description's root element of the expected name, parsed into `pool`.
const xml_node* read_desc(const std::string& desc_file, const char* root_name, dynamic_mempool* pool,
                          std::vector<uint8_t>* text) {
  if (!tool_read_text(desc_file, text)) return nullptr;
  // The parser gets a bare pointer without a size, so the text needs a terminating zero.
  text->push_back(0);
  // The pool is sized from the text, 16 bytes for each of its bytes plus 64 KB: a text of 1000
  // bytes gets 81536.
  if (!pool->create(text->size() * 16 + (1u << 16), "audio description")) {
    msg_set("%s: out of memory", desc_file.c_str());
    return nullptr;
  }
  const xml_node* root = xml_parse_text(reinterpret_cast<const char*>(text->data()), pool);
  if (!root) {
    // The parser leaves its reason in the thread's scratch text, so it is used at once, before
    // other code can write there.
    msg_set("%s: %s", desc_file.c_str(), thread_scratch_text());
    return nullptr;
  }
  if (!xml_is_named(root, root_name)) {
    msg_set("%s: the root element is <%s>, not <%s>", desc_file.c_str(), root->name, root_name);
    return nullptr;
  }
  return root;
}

// A child's text (required): false with a reason naming the element and its line.
bool child_text(const std::string& file, const xml_node* node, const char* name, std::string* out) {
  // A missing child and an empty one are treated alike.
  const char* text = xml_get_text(xml_find_child(node, name));
  if (!text || !*text) {
    msg_set("%s (line %d): <%s> needs a <%s>", file.c_str(), node->line, node->name, name);
    return false;
  }
  *out = text;
  return true;
}

// An optional number. The fallback is stored without a range check, while a value that is present
// must parse and lie within the limits, both included. On failure `out` is left alone.
bool child_number(const std::string& file, const xml_node* node, const char* name, float low, float high,
                  float fallback, float* out) {
  const xml_node* child = xml_find_child(node, name);
  if (!child) {
    *out = fallback;
    return true;
  }
  float v = 0.0f;
  if (!xml_read_float(child, &v) || v < low || v > high) {
    msg_set("%s (line %d): <%s> \"%s\": a number from %g to %g taken", file.c_str(), child->line, name,
            xml_get_text(child, ""), static_cast<double>(low), static_cast<double>(high));
    return false;
  }
  *out = v;
  return true;
}

// An optional frame count. Without the child `out` keeps its value, so the default is whatever the
// caller's structure already holds.
bool child_frames(const std::string& file, const xml_node* node, const char* name, uint32_t* out) {
  const xml_node* child = xml_find_child(node, name);
  if (!child) return true;
  int32_t v = 0;
  if (!xml_read_int(child, &v, 0, 0x7fffffff, false)) {
    msg_set("%s (line %d): <%s> \"%s\": a frame count taken", file.c_str(), child->line, name, xml_get_text(child, ""));
    return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

// Compares without regard to case, but lowers just the text: `end` must be given in lower case.
// "A.OGG" ends with ".ogg".
bool ends_with(const std::string& text, const char* end) {
  const size_t n = strlen(end);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (tolower(static_cast<unsigned char>(text[text.size() - n + i])) != end[i]) return false;
  return true;
}

// Fills in one wave from its element and loads its sound file, found relative to the description.
// Encoding does not happen here: wave_data does it when the bank is written.
bool read_wave(const std::string& desc_file, const xml_node* node, audio_wave_input* w) {
  std::string file, encoding = "pcm";
  if (!child_text(desc_file, node, "name", &w->name) || !child_text(desc_file, node, "file", &file)) return false;
  if (const char* e = xml_get_text(xml_find_child(node, "encoding"))) encoding = e;
  if (encoding != "pcm" && encoding != "vorbis") {
    msg_set("%s (line %d): <encoding> \"%s\": \"pcm\" or \"vorbis\" taken", desc_file.c_str(), node->line,
            encoding.c_str());
    return false;
  }
  if (!child_number(desc_file, node, "quality", -0.1f, 1.0f, 0.4f, &w->quality) ||
      !child_frames(desc_file, node, "loop_start", &w->loop_start) ||
      !child_frames(desc_file, node, "loop_length", &w->loop_length))
    return false;
  const std::string path = tool_file_beside(desc_file, file);
  std::vector<uint8_t> bytes;
  if (!read_whole_file(path.c_str(), bytes)) return false;
  // The file's extension decides, not <encoding>: an Ogg file is kept as it is even under "pcm",
  // and its <quality> has no effect.
  if (ends_with(file, ".ogg")) {
    w->vorbis = std::move(bytes);
    return true;
  }
  if (!audio_wav_read(path.c_str(), bytes.data(), bytes.size(), &w->pcm)) return false;
  w->encode_vorbis = encoding == "vorbis";
  return true;
}

// The wave names of a wave bank file, by their CRCs, in table order.
bool wave_bank_table(const std::string& path, audio_wave_bank_image* out) {
  std::vector<uint8_t> bytes;
  if (!read_whole_file(path.c_str(), bytes)) return false;
  if (!audio_wave_bank_parse(path.c_str(), bytes.data(), bytes.size(), bytes.size(), out)) return fail_audio();
  return true;
}

// A wave bank named by a sound bank description, kept just while that description is read, to look
// up its waves.
struct named_wave_bank {
  std::string name;
  audio_wave_bank_image image;
};

// Turns a wave's name into its index in the bank's table: with waves "step" and "gun", "gun" gives
// 1. The index is the one stored, so a sound bank has to be built again when the order of waves in
// its wave bank changes.
bool read_variation(const std::string& desc_file, const xml_node* node, const std::vector<named_wave_bank>& banks,
                    audio_variation_input* v) {
  std::string wave;
  if (!child_text(desc_file, node, "wave_bank", &v->wave_bank) || !child_text(desc_file, node, "wave", &wave) ||
      !child_number(desc_file, node, "weight", 1e-3f, 1e6f, 1.0f, &v->weight))
    return false;
  for (const named_wave_bank& bank : banks) {
    // The first bank of the name is the one searched; the loop never goes on to a second one with
    // the same name.
    if (bank.name != v->wave_bank) continue;
    // The lookup goes by CRC, as the table records are matched on name_crc. If two waves had the
    // same CRC, the first would be taken.
    const uint32_t crc = crc_string(wave.c_str());
    for (size_t i = 0; i < bank.image.waves.size(); ++i) {
      if (bank.image.waves[i].name_crc != crc) continue;
      v->wave_index = static_cast<uint32_t>(i);
      return true;
    }
    msg_set("%s (line %d): wave bank \"%s\" has no wave \"%s\"", desc_file.c_str(), node->line, bank.name.c_str(),
            wave.c_str());
    return false;
  }
  msg_set("%s (line %d): no <wave_bank> \"%s\" is named by the description", desc_file.c_str(), node->line,
          v->wave_bank.c_str());
  return false;
}

bool read_cue(const std::string& desc_file, const xml_node* node, const std::vector<named_wave_bank>& banks,
              audio_cue_input* c) {
  if (!child_text(desc_file, node, "name", &c->name) ||
      !child_number(desc_file, node, "volume", 0.0f, AUDIO_CUE_VOLUME_MAX, 1.0f, &c->volume))
    return false;
  c->looping = xml_get_bool(xml_find_child(node, "looping"), false);
  c->pitch_control = xml_get_bool(xml_find_child(node, "pitch_control"), false);
  // A cue without variations passes here and is refused later by audio_sound_bank_write.
  for (const xml_node* v = xml_find_child(node, "variation"); v; v = xml_find_next(node, v, "variation")) {
    c->variations.emplace_back();
    if (!read_variation(desc_file, v, banks, &c->variations.back())) return false;
  }
  return true;
}

// Overwrites four bytes already in the buffer, low byte first; `at` + 4 must not exceed its size.
void put_u32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool audio_wave_bank_write(const audio_wave_bank_input& bank, std::vector<uint8_t>* out) {
  if (bank.waves.size() > AUDIO_BANK_WAVE_MAX) {
    msg_set("%s: %zu waves (at most %u)", bank.name.c_str(), bank.waves.size(), AUDIO_BANK_WAVE_MAX);
    return false;
  }
  std::vector<audio_wave_record> table(bank.waves.size());
  std::vector<std::vector<uint8_t>> data(bank.waves.size());
  // All waves are converted and checked before the first byte is laid out, so a bad one fails with
  // `out` untouched.
  for (size_t i = 0; i < bank.waves.size(); ++i)
    if (!wave_data(bank.name, bank.waves[i], &table[i], &data[i])) return false;
  memory_sink sink;
  byte_writer w(sink);
  w.u32(AUDIO_WAVE_BANK_MAGIC);
  w.u32(AUDIO_BANK_VERSION);
  w.u32(bank.streaming ? AUDIO_WAVE_BANK_STREAMING : 0);
  w.u32(static_cast<uint32_t>(table.size()));
  w.u32(static_cast<uint32_t>(AUDIO_WAVE_BANK_HEADER_SIZE));
  w.u32(crc_string(bank.name.c_str()));
  w.zeros(8);
  const size_t table_at = static_cast<size_t>(w.tell());
  // Reserves the table, which stands before the data although its offsets are known only after the
  // data is placed. The last loop fills it in.
  w.zeros(table.size() * AUDIO_WAVE_RECORD_SIZE);
  for (size_t i = 0; i < table.size(); ++i) {
    w.align(AUDIO_WAVE_ALIGNMENT);
    // The cast could cut an offset past 4 GB, but then the size check below refuses the whole
    // bank.
    table[i].data_offset = static_cast<uint32_t>(w.tell());
    table[i].data_size = static_cast<uint32_t>(data[i].size());
    w.bytes(data[i].data(), data[i].size());
  }
  // The end is padded as well, so the file's size is a multiple of the alignment.
  w.align(AUDIO_WAVE_ALIGNMENT);
  std::vector<uint8_t>& bytes = sink.bytes();
  if (!w.ok || bytes.size() > 0xffffffffu) {
    msg_set("%s: the bank does not fit a 4 GB file", bank.name.c_str());
    return false;
  }
  for (size_t i = 0; i < table.size(); ++i) {
    const audio_wave_record& r = table[i];
    const size_t at = table_at + i * AUDIO_WAVE_RECORD_SIZE;
    put_u32(&bytes, at, r.name_crc);
    // Two 16-bit fields in one word, the encoding in the low half and the channels in the high
    // half: a stereo wave adds 0x20000.
    put_u32(&bytes, at + 4, static_cast<uint32_t>(r.encoding) | (static_cast<uint32_t>(r.channels) << 16));
    put_u32(&bytes, at + 8, r.rate);
    put_u32(&bytes, at + 12, r.length);
    put_u32(&bytes, at + 16, r.loop_start);
    put_u32(&bytes, at + 20, r.loop_length);
    put_u32(&bytes, at + 24, r.data_offset);
    put_u32(&bytes, at + 28, r.data_size);
  }
  *out = std::move(bytes);
  return true;
}

// Stores the header, then a record for each cue, then the variations of all cues in a single
// table. A cue refers to its variations by the index of the first and their count.
bool audio_sound_bank_write(const audio_sound_bank_input& bank, std::vector<uint8_t>* out) {
  size_t variations = 0;
  for (const audio_cue_input& c : bank.cues) {
    if (c.variations.empty() || c.variations.size() > AUDIO_CUE_VARIATION_MAX) {
      msg_set("%s: cue \"%s\": %zu variations (1 to %u taken)", bank.name.c_str(), c.name.c_str(), c.variations.size(),
              AUDIO_CUE_VARIATION_MAX);
      return false;
    }
    variations += c.variations.size();
  }
  // Variation indices are stored in 16 bits, which sets the limit of 65535 for the bank.
  if (bank.cues.size() > AUDIO_BANK_CUE_MAX || variations > 0xffff) {
    msg_set("%s: %zu cues and %zu variations (at most %u and 65535)", bank.name.c_str(), bank.cues.size(), variations,
            AUDIO_BANK_CUE_MAX);
    return false;
  }
  const uint32_t cue_offset = AUDIO_SOUND_BANK_HEADER_SIZE;
  // Computed ahead of the writing, so it holds only while each cue record below takes exactly
  // AUDIO_CUE_RECORD_SIZE bytes. A field added there needs the constant changed too.
  const uint32_t variation_offset = cue_offset + static_cast<uint32_t>(bank.cues.size() * AUDIO_CUE_RECORD_SIZE);
  memory_sink sink;
  byte_writer w(sink);
  w.u32(AUDIO_SOUND_BANK_MAGIC);
  w.u32(AUDIO_BANK_VERSION);
  w.u32(static_cast<uint32_t>(bank.cues.size()));
  w.u32(static_cast<uint32_t>(variations));
  w.u32(cue_offset);
  w.u32(variation_offset);
  w.u32(crc_string(bank.name.c_str()));
  w.u32(0);
  // Running index into the variation table: cues with 3, 1 and 2 variations start at 0, 3 and 4.
  uint32_t first = 0;
  for (const audio_cue_input& c : bank.cues) {
    w.u32(crc_string(c.name.c_str()));
    w.u16(static_cast<uint16_t>((c.looping ? AUDIO_CUE_LOOPING : 0) | (c.pitch_control ? AUDIO_CUE_PITCH_CONTROL : 0)));
    w.u16(0);
    w.f32(c.volume);
    w.u16(static_cast<uint16_t>(first));
    w.u16(static_cast<uint16_t>(c.variations.size()));
    first += static_cast<uint32_t>(c.variations.size());
  }
  // Must visit cues and variations in the order of the loop above, or the stored first indices
  // would point at another cue's variations.
  for (const audio_cue_input& c : bank.cues) {
    for (const audio_variation_input& v : c.variations) {
      w.u32(crc_string(v.wave_bank.c_str()));
      w.u32(v.wave_index);
      w.f32(v.weight);
    }
  }
  *out = std::move(sink.bytes());
  return w.ok;
}

bool audio_settings_write(const std::vector<std::pair<std::string, float>>& variables, std::vector<uint8_t>* out) {
  if (variables.size() > AUDIO_SETTINGS_VARIABLE_MAX) {
    msg_set("global settings: %zu variables (at most %u)", variables.size(), AUDIO_SETTINGS_VARIABLE_MAX);
    return false;
  }
  memory_sink sink;
  byte_writer w(sink);
  w.u32(AUDIO_SETTINGS_MAGIC);
  w.u32(AUDIO_BANK_VERSION);
  w.u32(static_cast<uint32_t>(variables.size()));
  w.u32(static_cast<uint32_t>(AUDIO_SETTINGS_HEADER_SIZE));
  for (const auto& [name, value] : variables) {
    // Names are stored as text in a field of fixed size. A name that fills it is refused, so at
    // least one zero always follows the text.
    if (name.empty() || name.size() >= AUDIO_VARIABLE_NAME_SIZE || !std::isfinite(value)) {
      msg_set("global settings: variable \"%s\" = %g (a name of 1 to %zu bytes and a finite value taken)", name.c_str(),
              static_cast<double>(value), AUDIO_VARIABLE_NAME_SIZE - 1);
      return false;
    }
    char stored[AUDIO_VARIABLE_NAME_SIZE] = {};
    std::memcpy(stored, name.data(), name.size());
    w.bytes(stored, sizeof stored);
    w.f32(value);
  }
  *out = std::move(sink.bytes());
  return w.ok;
}

// Reads into a local bank that is moved out at the end, so a failure halfway leaves `out` as it
// was. The pool and the text live here because the nodes are used until the last wave is read.
bool audio_wave_desc_read(const std::string& desc_file, audio_wave_bank_input* out) {
  dynamic_mempool pool;
  std::vector<uint8_t> text;
  const xml_node* root = read_desc(desc_file, "wave_bank", &pool, &text);
  if (!root) return false;
  audio_wave_bank_input bank;
  if (!child_text(desc_file, root, "name", &bank.name)) return false;
  bank.streaming = xml_get_bool(xml_find_child(root, "streaming"), false);
  for (const xml_node* w = xml_find_child(root, "wave"); w; w = xml_find_next(root, w, "wave")) {
    bank.waves.emplace_back();
    if (!read_wave(desc_file, w, &bank.waves.back())) return false;
  }
  *out = std::move(bank);
  return true;
}

bool audio_sound_desc_read(const std::string& desc_file, audio_sound_bank_input* out) {
  dynamic_mempool pool;
  std::vector<uint8_t> text;
  const xml_node* root = read_desc(desc_file, "sound_bank", &pool, &text);
  if (!root) return false;
  audio_sound_bank_input bank;
  if (!child_text(desc_file, root, "name", &bank.name)) return false;
  std::vector<named_wave_bank> banks;
  // All wave banks are loaded before the first cue is read, so the two kinds of element may be
  // mixed in any order in the description. The wave bank files must already exist.
  for (const xml_node* b = xml_find_child(root, "wave_bank"); b; b = xml_find_next(root, b, "wave_bank")) {
    named_wave_bank named;
    std::string file;
    if (!child_text(desc_file, b, "name", &named.name) || !child_text(desc_file, b, "file", &file) ||
        !wave_bank_table(tool_file_beside(desc_file, file), &named.image))
      return false;
    banks.push_back(std::move(named));
  }
  for (const xml_node* c = xml_find_child(root, "cue"); c; c = xml_find_next(root, c, "cue")) {
    bank.cues.emplace_back();
    if (!read_cue(desc_file, c, banks, &bank.cues.back())) return false;
  }
  *out = std::move(bank);
  return true;
}

bool audio_settings_desc_read(const std::string& desc_file, std::vector<std::pair<std::string, float>>* out) {
  dynamic_mempool pool;
  std::vector<uint8_t> text;
  const xml_node* root = read_desc(desc_file, "global_settings", &pool, &text);
  if (!root) return false;
  std::vector<std::pair<std::string, float>> variables;
  for (const xml_node* v = xml_find_child(root, "variable"); v; v = xml_find_next(root, v, "variable")) {
    std::string name;
    float value = 0.0f;
    // A variable without a <value> is taken as 0.
    if (!child_text(desc_file, v, "name", &name) || !child_number(desc_file, v, "value", -1e30f, 1e30f, 0.0f, &value))
      return false;
    variables.emplace_back(name, value);
  }
  *out = std::move(variables);
  return true;
}

// Walks the chunks after the 12-byte RIFF header until it meets "data", skipping those it does not
// know. The size in the RIFF header is not looked at; `size` alone sets the limit.
bool audio_wav_read(const char* name, const uint8_t* data, size_t size, audio_pcm* out) {
  if (size < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0) {
    msg_set("%s: not a WAV file", name);
    return false;
  }
  int channels = 0, rate = 0, bits = 0, format = 0;
  for (size_t at = 12; at + 8 <= size;) {
    const uint32_t chunk = load_le32(data + at + 4);
    const uint8_t* body = data + at + 8;
    // The loop condition keeps the subtraction from going below zero. A chunk that claims more
    // bytes than are left ends the walk and leads to the error at the bottom.
    if (chunk > size - at - 8) break;
    if (memcmp(data + at, "fmt ", 4) == 0 && chunk >= 16) {
      format = load_le16(body);
      channels = load_le16(body + 2);
      rate = static_cast<int>(load_le32(body + 4));
      bits = load_le16(body + 14);
    } else if (memcmp(data + at, "data", 4) == 0) {
      // Until a "fmt " chunk is read the format is 0, so data that comes before it is refused here
      // too.
      if (format != 1 || bits != 16 || channels < 1 || channels > 2) {
        msg_set("%s: format %d, %d bits, %d channels (16-bit PCM of 1 or 2 channels taken)", name, format, bits,
                channels);
        return false;
      }
      audio_pcm pcm;
      pcm.channels = channels;
      pcm.rate = rate;
      // Dividing and multiplying by the channels drops an incomplete last frame: 10 bytes of
      // stereo are 5 samples, of which 4 are kept.
      pcm.samples.resize(chunk / 2 / static_cast<size_t>(channels) * static_cast<size_t>(channels));
      for (size_t i = 0; i < pcm.samples.size(); ++i) pcm.samples[i] = static_cast<int16_t>(load_le16(body + 2 * i));
      *out = std::move(pcm);
      return true;
    }
    // RIFF chunks are padded to an even size and the padding is not counted: a chunk of 5 bytes
    // moves on by 14.
    at += 8 + chunk + (chunk & 1);
  }
  msg_set("%s: no format and data chunks", name);
  return false;
}

// Writes the plain 44-byte header and the samples, in the one format that audio_wav_read takes.
std::vector<uint8_t> audio_wav_write(const audio_pcm& pcm) {
  memory_sink sink;
  byte_writer w(sink);
  const uint32_t data_size = static_cast<uint32_t>(pcm.samples.size() * 2);
  w.bytes("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36. One second of mono at 48000 Hz
  // has 96000 bytes of data and stores 96036.
  w.u32(36 + data_size);
  w.bytes("WAVEfmt ", 8);
  w.u32(16);
  w.u16(1);
  w.u16(static_cast<uint16_t>(pcm.channels));
  w.u32(static_cast<uint32_t>(pcm.rate));
  // Bytes a second, then bytes a frame: stereo at 48000 Hz gives 192000 and 4.
  w.u32(static_cast<uint32_t>(pcm.rate * pcm.channels * 2));
  w.u16(static_cast<uint16_t>(pcm.channels * 2));
  w.u16(16);
  w.bytes("data", 4);
  w.u32(data_size);
  for (int16_t s : pcm.samples) w.i16(s);
  return std::move(sink.bytes());
}

// A test tone with the same value in every channel. An amplitude of 1 peaks at 32767, the top of
// the 16-bit range, and nothing clamps beyond it, so callers must stay within 1.
audio_pcm audio_pcm_sine(double frequency, double seconds, double amplitude, int channels, int rate) {
  audio_pcm pcm;
  pcm.channels = channels;
  pcm.rate = rate;
  // A partial last frame is cut off; half a second at 48000 Hz gives 24000 frames.
  const size_t frames = static_cast<size_t>(seconds * rate);
  for (size_t i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2.0 * 3.14159265358979323846 * frequency * static_cast<double>(i) / rate);
    for (int c = 0; c < channels; ++c) pcm.samples.push_back(static_cast<int16_t>(std::lround(v * 32767.0)));
  }
  return pcm;
}
