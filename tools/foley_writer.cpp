/*
 * Turns XML descriptions of foleys and voice records into little-endian binary images, and turns
 * such images back into plain lists. On the way in, desc_reader parses a description into a tree
 * and checks each field as it copies it into a description struct, and the build functions lay
 * those structs out at fixed offsets. On the way back, the image is checked first and then decoded
 * at the same offsets, which gives CRCs where the description had names. The functions that return
 * bool collect into a local and assign the caller's output as their last step, so a refusal leaves
 * it untouched.
 */
#include "tools/foley_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audiolib/foley_data.h"
#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "platform/audio/audio_bank_files.h"
#include "platform/audio/audio_errors.h"
#include "tools/tool_files.h"

namespace {

// Stores the low 16 bits, low byte first, and drops the rest: 0x12345 is stored as 45 23.
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xffff);
  put16(p + 2, v >> 16);
}

// Goes through memcpy because reading a float through an integer pointer would break the aliasing
// rules. The bit pattern is kept exactly: 1.0f is stored as 00 00 80 3f.
void put_float(uint8_t* p, float f) {
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  put32(p, bits);
}

float get_float(const uint8_t* p) {
  const uint32_t bits = load_le32(p);
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

// An empty name gives 0 without being hashed, so an optional name left out of a description shows
// up as CRC 0 in the listing.
uint32_t crc_of(const std::string& name) { return name.empty() ? 0 : crc_string(name.c_str(), 0); }

// The fields a foley record and a voice-data record share (bytes 0..31).
template <typename record>
void put_common(uint8_t* p, const record& r) {
  // Bytes 4 to 7 are not written here and keep the zero that both builders fill their buffer with.
  // The flags are left to the callers because their place differs: byte 33 in a foley record, byte
  // 32 in a voice-data record.
  put32(p, crc_of(r.name));
  put32(p + 8, crc_of(r.category));
  put32(p + 12, crc_of(r.sound_bank));
  put32(p + 16, crc_of(r.wave_bank));
  put_float(p + 20, r.volume);
  put16(p + 24, r.cue);
  p[26] = r.priority;
  p[27] = r.distance_class;
  p[28] = r.instance_limit;
  p[29] = r.skip_chance;
  p[30] = r.looping ? 1 : 0;
  p[31] = r.group;
}

// The mirror of put_common: an offset changed in one has to change in the other. The names
// themselves cannot be recovered, only their CRCs.
void get_common(const uint8_t* p, foley_list_foley* f) {
  f->name_crc = load_le32(p);
  f->category_crc = load_le32(p + 8);
  f->sound_bank_crc = load_le32(p + 12);
  f->wave_bank_crc = load_le32(p + 16);
  f->volume = get_float(p + 20);
  f->cue = load_le16(p + 24);
  f->priority = p[26];
  f->distance_class = p[27];
  f->instance_limit = p[28];
  f->skip_chance = p[29];
  f->looping = p[30];
  f->group = p[31];
}

// The description's parts.
struct desc_reader {
  // The callers initialise these members by position with {desc_file, {}, {}}, so their order
  // matters. The tree is parsed with this pool, so the reader has to outlive each node taken from
  // it.
  std::string file;
  dynamic_mempool pool;
  std::vector<uint8_t> text;

  const xml_node* open(const char* root_name) {
    if (!tool_read_text(file, &text)) return nullptr;
    // The parser gets a bare char pointer with no length, so the text needs this terminator.
    text.push_back(0);
    // Sixteen bytes of pool per byte of text plus a fixed 64 KiB: 1000 bytes, terminator included,
    // give 16000 + 65536 = 81536.
    if (!pool.create(text.size() * 16 + (1u << 16), "foley description")) {
      msg_set("%s: out of memory", file.c_str());
      return nullptr;
    }
    const xml_node* root = xml_parse_text(reinterpret_cast<const char*>(text.data()), &pool);
    if (!root) {
      msg_set("%s: %s", file.c_str(), thread_scratch_text());
      return nullptr;
    }
    if (!xml_is_named(root, root_name)) {
      msg_set("%s: the root element is <%s>, not <%s>", file.c_str(), root->name, root_name);
      return nullptr;
    }
    return root;
  }

  // Returns false in every case, so a caller can set the message and refuse in one statement. The
  // line reported is the child's when it exists, otherwise its parent's.
  bool fail(const xml_node* node, const char* name, const char* wanted) {
    const xml_node* child = xml_find_child(node, name);
    msg_set("%s (line %d): <%s> \"%s\": %s", file.c_str(), child ? child->line : node->line, name,
            xml_get_text(child, ""), wanted);
    return false;
  }

  // A missing element and an empty one count as the same. Unless the field is required, both
  // succeed and leave *out alone, so the struct's default stands.
  bool text_of(const xml_node* node, const char* name, std::string* out, bool required) {
    const char* t = xml_get_text(xml_find_child(node, name));
    if (t && *t) {
      *out = t;
      return true;
    }
    if (!required) return true;
    msg_set("%s (line %d): <%s> needs a <%s>", file.c_str(), node->line, node->name, name);
    return false;
  }

  // A missing element succeeds and keeps the default, so a foley without <priority> keeps 4. The
  // cast at the end does not check anything, so low and high must lie within what T can hold, as 0
  // to 255 does for a uint8_t.
  template <typename T>
  bool number(const xml_node* node, const char* name, int32_t low, int32_t high, T* out) {
    const xml_node* child = xml_find_child(node, name);
    if (!child) return true;
    int32_t v = 0;
    if (!xml_read_int(child, &v, low, high, false)) {
      char wanted[64];
      snprintf(wanted, sizeof wanted, "a whole number from %d to %d taken", low, high);
      return fail(node, name, wanted);
    }
    *out = static_cast<T>(v);
    return true;
  }

  bool real(const xml_node* node, const char* name, float* out) {
    const xml_node* child = xml_find_child(node, name);
    if (!child) return true;
    if (!xml_read_float(child, out)) return fail(node, name, "a number taken");
    return true;
  }

  bool boolean(const xml_node* node, const char* name, bool* out) {
    const xml_node* child = xml_find_child(node, name);
    if (!child) return true;
    if (!xtbl_parse_bool(xml_get_text(child, ""), out)) return fail(node, name, "true or false taken");
    return true;
  }

  // <flag> children by name.
  bool flags(const xml_node* node, uint8_t* out) {
    // The two arrays run in parallel: the index of the matching name picks the bit. A new flag has
    // to be added to both at the same position, and to the count 6 and the message below.
    static const char* const names[] = {"always_audible", "always_2d",     "voice_bit2",
                                        "voice_bit3",     "pitch_control", "streaming"};
    static const uint8_t bits[] = {FOLEY_FILE_ALWAYS_AUDIBLE, FOLEY_FILE_ALWAYS_2D,     FOLEY_FILE_VOICE_BIT2,
                                   FOLEY_FILE_VOICE_BIT3,     FOLEY_FILE_PITCH_CONTROL, FOLEY_FILE_STREAMING};
    // Bits are ORed in, so several <flag> elements add up and a repeated one changes nothing.
    for (const xml_node* f = xml_find_child(node, "flag"); f; f = xml_find_next(node, f, "flag")) {
      const char* t = xml_get_text(f, "");
      size_t i = 0;
      while (i < 6 && strcmp(names[i], t) != 0) ++i;
      if (i == 6) {
        msg_set(
            "%s (line %d): <flag> \"%s\": one of always_audible, always_2d, voice_bit2, voice_bit3, "
            "pitch_control, streaming taken",
            file.c_str(), f->line, t);
        return false;
      }
      *out |= bits[i];
    }
    return true;
  }

  // The fields of a foley or a voice-data record.
  template <typename record>
  bool common(const xml_node* n, record* r) {
    // The chain stops at the first refusal, so the message left behind is about the first bad
    // field. The record may then be half filled, which does no harm because the callers drop their
    // local description. Each range matches the width of its field except group, which stops at
    // 15.
    return text_of(n, "name", &r->name, true) && text_of(n, "category", &r->category, false) &&
           text_of(n, "sound_bank", &r->sound_bank, false) && text_of(n, "wave_bank", &r->wave_bank, false) &&
           real(n, "volume", &r->volume) && number(n, "cue", 0, 0xffff, &r->cue) &&
           number(n, "priority", 0, 255, &r->priority) && number(n, "distance_class", 0, 255, &r->distance_class) &&
           number(n, "instance_limit", 0, 255, &r->instance_limit) &&
           number(n, "skip_chance", 0, 255, &r->skip_chance) && boolean(n, "looping", &r->looping) &&
           number(n, "group", 0, 15, &r->group) && flags(n, &r->flags);
  }

  bool category(const xml_node* n, foley_desc_category* c) {
    // Here <flags> is one number holding two bits, so 3 sets both, unlike the named <flag>
    // elements of a foley.
    return text_of(n, "name", &c->name, true) && real(n, "cone_angle", &c->cone_angle) &&
           real(n, "cone_volume", &c->cone_volume) && number(n, "instance_limit", 0, 255, &c->instance_limit) &&
           number(n, "kind", 0, 255, &c->kind) && number(n, "user_category", 0, 255, &c->user_category) &&
           number(n, "flags", 0, 3, &c->flags);
  }

  // Reads whole numbers separated by white space. For "120 80", strtoul takes 120 and stops at the
  // space, then the next round skips the space and takes 80. A missing or empty element succeeds
  // with no lengths, which lets foley_desc_read look them up in the banks.
  bool lengths(const xml_node* n, std::vector<uint32_t>* out) {
    const xml_node* child = xml_find_child(n, "lengths");
    if (!child) return true;
    for (const char* t = xml_get_text(child, ""); *t;) {
      while (*t == ' ' || *t == '\t' || *t == '\n') ++t;
      // White space after the last number ends the list here. Without this test strtoul would find
      // no digits and the description would be refused.
      if (!*t) break;
      char* end = nullptr;
      const unsigned long v = strtoul(t, &end, 10);
      // An end equal to t means no digit was found: "12x" adds 12 and is then refused at the x. A
      // list that is too long is refused here too, not cut short.
      if (end == t || v > 0xffffffffu || out->size() >= AUDIOLIB_FOLEY_RECORD_VARIATIONS)
        return fail(n, "lengths", "at most 8 lengths in ms taken");
      out->push_back(static_cast<uint32_t>(v));
      t = end;
    }
    return true;
  }
};

bool bank_file(const std::string& path, std::vector<uint8_t>* bytes) {
  if (read_whole_file(path.c_str(), *bytes)) return true;
  msg_set("%s: %s", path.c_str(), thread_scratch_text());
  return false;
}

}  // namespace

// The image is the header, then the category records, then the foley records, with no gaps. The
// buffer gets its full size at once and is zeroed, so bytes that no line below writes are 0 in the
// file.
std::vector<uint8_t> foley_image_build(const foley_desc& desc) {
  const size_t categories = desc.categories.size();
  const size_t foleys = desc.foleys.size();
  const size_t category_offset = FOLEY_FILE_HEADER_SIZE;
  const size_t foley_offset = category_offset + categories * FOLEY_CATEGORY_RECORD_SIZE;
  const size_t size = foley_offset + foleys * FOLEY_FILE_RECORD_SIZE;
  std::vector<uint8_t> out(size, 0);
  uint32_t total = 0, single = 0;
  for (size_t i = 0; i < categories; ++i) {
    const foley_desc_category& c = desc.categories[i];
    uint8_t* p = out.data() + category_offset + i * FOLEY_CATEGORY_RECORD_SIZE;
    // A category's name CRC sits at byte 4, not at byte 0 as in a foley record; bytes 0 to 3 stay
    // zero.
    put32(p + 4, crc_of(c.name));
    put_float(p + 8, c.cone_angle);
    put_float(p + 12, c.cone_volume);
    p[16] = c.instance_limit;
    p[17] = c.kind;
    p[18] = c.user_category;
    p[19] = c.flags;
  }
  for (size_t i = 0; i < foleys; ++i) {
    const foley_desc_foley& f = desc.foleys[i];
    uint8_t* p = out.data() + foley_offset + i * FOLEY_FILE_RECORD_SIZE;
    put_common(p, f);
    // The count byte, the entry loop and the totals all use this clipped count, so they agree with
    // each other even when the list is longer.
    const size_t count = f.variation_lengths.size() < AUDIOLIB_FOLEY_RECORD_VARIATIONS ? f.variation_lengths.size() : 8;
    p[32] = static_cast<uint8_t>(count);
    p[33] = f.flags;
    for (size_t v = 0; v < count; ++v)
      put32(p + FOLEY_VARIATIONS_OFFSET + v * FOLEY_VARIATION_ENTRY_SIZE, f.variation_lengths[v]);
    // Foleys with 1, 3 and 0 variations give a total of 4 and a single of 1, since single counts
    // just the foleys with exactly one.
    total += static_cast<uint32_t>(count);
    single += count == 1 ? 1 : 0;
  }
  uint8_t* h = out.data();
  // The header is filled in last because total and single are known only after the foley loop.
  put32(h, FOLEY_FILE_MAGIC);
  put32(h + 4, FOLEY_FILE_PLATFORM);
  put16(h + 12, desc.version);
  put16(h + 16, static_cast<uint32_t>(categories));
  put32(h + 20, static_cast<uint32_t>(category_offset));
  put32(h + 24, static_cast<uint32_t>(categories * FOLEY_CATEGORY_RECORD_SIZE));
  put16(h + 28, static_cast<uint32_t>(foleys));
  put16(h + 30, total);
  put16(h + 32, single);
  put32(h + 36, static_cast<uint32_t>(foley_offset));
  // The file size is stored twice, here and at byte 52; foley_image_read reports the one at 52.
  put32(h + 44, static_cast<uint32_t>(size));
  put32(h + 52, static_cast<uint32_t>(size));
  return out;
}

// A simpler layout than the foley image: the records start right after the header, so the header
// needs only their count and the file size, and no offsets.
std::vector<uint8_t> voice_data_build(const std::vector<voice_desc_record>& records) {
  const size_t size = VOICE_DATA_HEADER_SIZE + records.size() * VOICE_DATA_RECORD_SIZE;
  std::vector<uint8_t> out(size, 0);
  put16(out.data() + 10, static_cast<uint32_t>(records.size()));
  put32(out.data() + 12, static_cast<uint32_t>(size));
  for (size_t i = 0; i < records.size(); ++i) {
    const voice_desc_record& r = records[i];
    uint8_t* p = out.data() + VOICE_DATA_HEADER_SIZE + i * VOICE_DATA_RECORD_SIZE;
    put_common(p, r);
    // There is no count byte ahead of the flags here, because a voice record has exactly one
    // length, kept in 16 bits at byte 44.
    p[32] = r.flags;
    put16(p + 44, r.length_ms);
  }
  return out;
}

// Follows the cue to its run of variations in the sound bank, then each variation's wave index to
// a wave in the wave bank. A cue with first_variation 10 and variation_count 3 uses variations 10,
// 11 and 12, and their lengths come out in that order.
bool foley_variation_lengths(const std::string& folder, const std::string& sound_bank, const std::string& wave_bank,
                             uint16_t cue, std::vector<uint32_t>* out) {
  const std::string sound_path = folder + "/" + sound_bank + ".xsb_pc";
  std::vector<uint8_t> bytes;
  audio_sound_bank_image sounds;
  if (!bank_file(sound_path, &bytes)) return false;
  if (!audio_sound_bank_parse(sound_path.c_str(), bytes.data(), bytes.size(), &sounds)) {
    msg_set("%s", audio_last_error());
    return false;
  }
  // Cues are numbered from 0, so a bank of 5 cues takes 0 to 4.
  if (cue >= sounds.cues.size()) {
    msg_set("%s: no cue %u (%zu cues)", sound_path.c_str(), cue, sounds.cues.size());
    return false;
  }
  const audio_cue_record& c = sounds.cues[cue];
  const std::string wave_path = folder + "/" + wave_bank + ".xwb_pc";
  std::vector<uint8_t> wave_bytes;
  audio_wave_bank_image waves;
  if (!bank_file(wave_path, &wave_bytes)) return false;
  if (!audio_wave_bank_parse(wave_path.c_str(), wave_bytes.data(), wave_bytes.size(), wave_bytes.size(), &waves)) {
    msg_set("%s", audio_last_error());
    return false;
  }
  std::vector<uint32_t> lengths;
  // Stops once the record's limit is reached, so variations past it are neither checked nor
  // measured.
  for (uint32_t v = 0; v < c.variation_count && lengths.size() < AUDIOLIB_FOLEY_RECORD_VARIATIONS; ++v) {
    const audio_variation_record& variation = sounds.variations[c.first_variation + v];
    // The sound bank knows its wave bank only by CRC, so the name is hashed for the comparison. A
    // wave index means something only within its own bank; with another bank loaded it would pick
    // an unrelated wave's length.
    if (variation.wave_bank_crc != crc_of(wave_bank)) {
      msg_set("%s: cue %u, variation %u: its wave bank (CRC 0x%08x) is not \"%s\"", sound_path.c_str(), cue, v,
              variation.wave_bank_crc, wave_bank.c_str());
      return false;
    }
    if (variation.wave_index >= waves.waves.size()) {
      msg_set("%s: cue %u, variation %u: %s holds no wave %u", sound_path.c_str(), cue, v, wave_path.c_str(),
              variation.wave_index);
      return false;
    }
    lengths.push_back(audio_wave_length_ms(waves.waves[variation.wave_index]));
  }
  *out = std::move(lengths);
  return true;
}

bool foley_desc_read(const std::string& desc_file, foley_desc* out) {
  desc_reader r{desc_file, {}, {}};
  const xml_node* root = r.open("foley_data");
  if (!root) return false;
  foley_desc desc;
  std::string banks;
  if (!r.number(root, "version", 0, 0xffff, &desc.version) || !r.text_of(root, "banks", &banks, false)) return false;
  for (const xml_node* c = xml_find_child(root, "category"); c; c = xml_find_next(root, c, "category")) {
    desc.categories.emplace_back();
    if (!r.category(c, &desc.categories.back())) return false;
  }
  for (const xml_node* f = xml_find_child(root, "foley"); f; f = xml_find_next(root, f, "foley")) {
    desc.foleys.emplace_back();
    // The reference stays valid for this round because nothing is appended to desc.foleys before
    // the next one.
    foley_desc_foley& foley = desc.foleys.back();
    if (!r.common(f, &foley) || !r.lengths(f, &foley.variation_lengths)) return false;
    // The lookup is skipped when there is no bank folder, when the foley lists its own lengths, or
    // when it names no sound bank. In the first and last case the foley may end up with no
    // variations, which is accepted. The test needs common and lengths to have run already.
    if (banks.empty() || !foley.variation_lengths.empty() || foley.sound_bank.empty()) continue;
    // Each lookup reads both bank files anew, even when several foleys share them.
    if (!foley_variation_lengths(tool_file_beside(desc_file, banks), foley.sound_bank, foley.wave_bank, foley.cue,
                                 &foley.variation_lengths))
      return false;
  }
  *out = std::move(desc);
  return true;
}

bool voice_desc_read(const std::string& desc_file, std::vector<voice_desc_record>* out) {
  desc_reader r{desc_file, {}, {}};
  const xml_node* root = r.open("voice_data");
  if (!root) return false;
  std::vector<voice_desc_record> records;
  for (const xml_node* n = xml_find_child(root, "record"); n; n = xml_find_next(root, n, "record")) {
    records.emplace_back();
    // A record without <length> keeps a length of 0.
    if (!r.common(n, &records.back()) || !r.number(n, "length", 0, 0xffff, &records.back().length_ms)) return false;
  }
  *out = std::move(records);
  return true;
}

bool foley_image_read(const char* name, const uint8_t* data, size_t size, foley_list* out) {
  // Has to come before the first load: the counts and offsets taken from the header below are used
  // without another comparison against size.
  if (audiolib_foley_image_check(data, size, 0, name) != 0) return false;
  foley_list list;
  list.version = load_le16(data + 12);
  list.file_size = load_le32(data + 52);
  const uint32_t categories = load_le16(data + 16), category_offset = load_le32(data + 20);
  const uint32_t foleys = load_le16(data + 28), foley_offset = load_le32(data + 36);
  for (uint32_t i = 0; i < categories; ++i) {
    const uint8_t* p = data + category_offset + i * FOLEY_CATEGORY_RECORD_SIZE;
    // The values go in by position, in the order foley_list_category declares its members.
    // Swapping two of the same type there would still compile and mix them up.
    list.categories.push_back({load_le32(p + 4), get_float(p + 8), get_float(p + 12), p[16], p[17], p[18], p[19]});
  }
  for (uint32_t i = 0; i < foleys; ++i) {
    const uint8_t* p = data + foley_offset + i * FOLEY_FILE_RECORD_SIZE;
    foley_list_foley f;
    get_common(p, &f);
    // Byte 33 holds the flags and byte 32 the number of variation entries, as foley_image_build
    // wrote them.
    f.flags = p[33];
    for (int v = 0; v < p[32]; ++v)
      f.variation_lengths.push_back(load_le32(p + FOLEY_VARIATIONS_OFFSET + v * FOLEY_VARIATION_ENTRY_SIZE));
    list.foleys.push_back(std::move(f));
  }
  *out = std::move(list);
  return true;
}

bool voice_data_read(const char* name, const uint8_t* data, size_t size, std::vector<foley_list_foley>* out) {
  // A negative count means refusal; 0 is a valid file and gives an empty list.
  const int count = audiolib_voice_data_count(data, size, name);
  if (count < 0) return false;
  std::vector<foley_list_foley> records;
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = data + VOICE_DATA_HEADER_SIZE + i * VOICE_DATA_RECORD_SIZE;
    foley_list_foley f;
    get_common(p, &f);
    f.flags = p[32];
    // The single length goes into the list that foleys use, so a voice record has one entry here
    // even when its length is 0.
    f.variation_lengths.push_back(load_le16(p + 44));
    records.push_back(std::move(f));
  }
  *out = std::move(records);
  return true;
}
