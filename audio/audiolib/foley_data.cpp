/*
 * Turns the binary foley data file into a table of foley records that ids and name CRCs resolve
 * to, and places personas' voice data into reserved slots behind the file's records. A load checks
 * the whole image first, then takes its blocks from the library pool and fills categories before
 * records, because each record looks up its category. File and voice records are both read into
 * one neutral set of fields and pass through the same conversion. The table, its slots and the
 * attached name map are shared state; loading, unloading and the voice data calls change them
 * under the slot lock. Voice data can be placed only while a foley table is loaded.
 */
#include "audio/audiolib/foley_data.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/audiolib/audiolib_banks.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/foley_settings.h"
#include "audio/audiolib/name_map.h"
#include "audio/audiolib/sound_categories.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/sync.h"

namespace {

// General slots come first and the named ones follow. The indices returned by named_slot and the
// sizes picked in lay_out_slots both depend on this order.
constexpr int SLOT_COUNT = FOLEY_GENERAL_SLOTS + FOLEY_NAMED_SLOTS;
// Added to the exact need, so the variation pool has entries even for a file in which no record
// has two or more variations.
constexpr int VARIATION_POOL_SPARE = 21;
constexpr int NAME_NODE_SPARE = 20;
// Indices are 16 bits of a foley id.
constexpr int64_t TABLE_CAPACITY_MAX = 0x10000;

// A run of table entries reserved for one persona's voice records. The position and capacity are
// fixed when the table is laid out; the rest changes as voice data comes and goes. The data
// pointer is the caller's buffer, kept without a copy.
struct foley_slot {
  char name[FOLEY_SLOT_NAME_SIZE] = {};
  const uint8_t* data = nullptr;
  size_t size = 0;
  int first = 0;
  int capacity = 0;
  int count = 0;
  bool in_use = false;
};

// Entries below file_count come from the file; the slots lie above them, up to capacity. The
// variations are one shared pool filled from the front, with variation_used as the next free
// index. The lookups answer "none" while loaded is false.
struct foley_table {
  bool loaded = false;
  audiolib_foley_record* records = nullptr;
  int capacity = 0;
  int file_count = 0;
  uint32_t* variations = nullptr;
  int variation_capacity = 0;
  int variation_used = 0;
  audiolib_category* categories = nullptr;
  int category_count = 0;
  audiolib_name_node* nodes = nullptr;
  int node_capacity = 0;
  foley_slot slots[SLOT_COUNT];
};

foley_table g_table;

critical_section* slot_lock() { return critical_section_of<struct audiolib_foley_slot_lock>(); }

// The header's fields (little-endian at the offsets of docs/formats.md, "Foley data").
struct foley_header {
  // Filled field by field in read_header, so the layout of this struct need not match the file's.
  // Bytes 8..11, 14..15, 34..35 and 40..43 are not read.
  uint32_t magic, platform;
  uint16_t version, category_count;
  uint32_t category_offset, category_size;
  uint16_t foley_count, variation_total, single_count;
  uint32_t foley_offset, further_offset, word48, file_size;
};

foley_header read_header(const uint8_t* p) {
  foley_header h;
  h.magic = load_le32(p);
  h.platform = load_le32(p + 4);
  h.version = load_le16(p + 12);
  h.category_count = load_le16(p + 16);
  h.category_offset = load_le32(p + 20);
  h.category_size = load_le32(p + 24);
  h.foley_count = load_le16(p + 28);
  h.variation_total = load_le16(p + 30);
  h.single_count = load_le16(p + 32);
  h.foley_offset = load_le32(p + 36);
  h.further_offset = load_le32(p + 44);
  h.word48 = load_le32(p + 48);
  h.file_size = load_le32(p + 52);
  return h;
}

// The bits are copied with memcpy because the bytes may be unaligned and reading them through a
// float pointer would break the aliasing rules.
float load_float(const uint8_t* p) {
  const uint32_t bits = load_le32(p);
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

// Sets the message and hands back the code, so a check can report and leave in a single return
// statement.
int damaged(const char* label, const char* what) {
  msg_set("The foley data \"%s\": %s", label, what);
  return FOLEY_LOAD_DAMAGED;
}

// Rounds the file's count down to a whole general slot and adds the reserve. The reserve has to
// cover one more general slot size plus the capacities of all slots, since lay_out_slots starts
// that far up.
int64_t table_capacity(int count) {
  return static_cast<int64_t>(count - count % FOLEY_GENERAL_SLOT_SIZE) + FOLEY_TABLE_RESERVE;
}

// Every field the loader uses, against the header's own figures and the real size; 0 or -4.
int check_header(const foley_header& h, size_t size, int flag, const char* label) {
  char what[160];
  if (h.magic != FOLEY_FILE_MAGIC) return damaged(label, "magic: not a foley data file");
  if (h.platform != FOLEY_FILE_PLATFORM) return damaged(label, "platform: not the PC's");
  if (h.version > FOLEY_FILE_VERSION_MAX) {
    snprintf(what, sizeof what, "version %u: at most %u is read", h.version, FOLEY_FILE_VERSION_MAX);
    return damaged(label, what);
  }
  // Only a caller that passes flag 1 insists on this word being 0; with another flag its value is
  // ignored.
  if (flag == 1 && h.word48 != 0) return damaged(label, "word 48: not 0");
  // A buffer longer than the stated size is accepted; only a shorter one counts as truncated.
  if (h.file_size > size) {
    snprintf(what, sizeof what, "file size %u: only %zu bytes are there (a truncated file)", h.file_size, size);
    return damaged(label, what);
  }
  const uint32_t offsets[3] = {h.category_offset, h.foley_offset, h.further_offset};
  const char* names[3] = {"category table offset", "foley table offset", "further section offset"};
  for (int i = 0; i < 3; ++i) {
    if (offsets[i] <= h.file_size && offsets[i] <= size) continue;
    snprintf(what, sizeof what, "%s %u: past the file's %u bytes (%zu read)", names[i], offsets[i], h.file_size, size);
    return damaged(label, what);
  }
  // Both the count and the byte size are stored, and they have to agree exactly. The product is
  // taken in 64 bits so it cannot wrap.
  if (static_cast<uint64_t>(h.category_count) * FOLEY_CATEGORY_RECORD_SIZE != h.category_size) {
    snprintf(what, sizeof what, "category count %u: the category table holds %u bytes, not %u x %zu", h.category_count,
             h.category_size, h.category_count, FOLEY_CATEGORY_RECORD_SIZE);
    return damaged(label, what);
  }
  if (table_capacity(h.foley_count) > TABLE_CAPACITY_MAX) {
    snprintf(what, sizeof what, "foley count %u: a table of %lld records passes 16-bit indices", h.foley_count,
             static_cast<long long>(table_capacity(h.foley_count)));
    return damaged(label, what);
  }
  // An offset inside the file is not enough, as the table behind it must fit too. The sum is
  // 64-bit: an offset of 0xfffffff0 plus 0x20 would wrap to 0x10 in 32 bits and pass.
  if (static_cast<uint64_t>(h.category_offset) + h.category_size > size) {
    snprintf(what, sizeof what, "category table: %u bytes at %u pass the file's end", h.category_size,
             h.category_offset);
    return damaged(label, what);
  }
  if (static_cast<uint64_t>(h.foley_offset) + static_cast<uint64_t>(h.foley_count) * FOLEY_FILE_RECORD_SIZE > size) {
    snprintf(what, sizeof what, "foley count %u: %u records at %u pass the file's end", h.foley_count, h.foley_count,
             h.foley_offset);
    return damaged(label, what);
  }
  return 0;
}

// The records' variation counts against 8 and the header's totals; 0 or -4.
int check_records(const foley_header& h, const uint8_t* data, const char* label) {
  // Reads each record's count byte without a bounds test, so it may run only after check_header
  // has accepted the foley table's extent.
  char what[160];
  uint32_t total = 0, single = 0;
  for (uint32_t i = 0; i < h.foley_count; ++i) {
    const uint8_t count = data[h.foley_offset + i * FOLEY_FILE_RECORD_SIZE + 32];
    if (count > AUDIOLIB_FOLEY_RECORD_VARIATIONS) {
      snprintf(what, sizeof what, "foley %u: variation count %u (at most %d)", i, count,
               AUDIOLIB_FOLEY_RECORD_VARIATIONS);
      return damaged(label, what);
    }
    total += count;
    single += count == 1 ? 1 : 0;
  }
  // These totals size the variation pool, and fill_record writes to that pool without a limit
  // test. A wrong total let through here would make those writes run past the pool's end.
  if (total != h.variation_total) {
    snprintf(what, sizeof what, "variation total %u: the records hold %u", h.variation_total, total);
    return damaged(label, what);
  }
  if (single != h.single_count) {
    snprintf(what, sizeof what, "single-variation count %u: the records hold %u", h.single_count, single);
    return damaged(label, what);
  }
  return 0;
}

// The tag of a table entry: a foley id's high 16 bits. It is fixed per entry (a reload of the same
// file gives the same ids), never 0 and below 0x8000, so that every id is positive (the game's
// tables read a negative id as none); mixing the index's bits keeps a bare index from passing for
// an id.
uint16_t entry_tag(int index) {
  // The remainder is 0..0x7ffe, so the tag is 1..0x7fff. Index 0 gives tag 1 and id 0x00010000;
  // index 1 mixes to 0x9e3779b1, whose high half 40503 leaves 7736, giving tag 0x1e39 and id
  // 0x1e390001.
  const uint32_t mixed = static_cast<uint32_t>(index) * 2654435761u;
  return static_cast<uint16_t>(1 + (mixed >> 16) % 0x7fff);
}

foley_id id_of(int index) {
  return static_cast<foley_id>(static_cast<uint32_t>(index) | static_cast<uint32_t>(entry_tag(index)) << 16);
}

// Places the slots back to back, starting one general slot size above the rounded-down file count.
// If that size were 100, both 200 and 250 file records would put the first slot at 300; entries
// between the file's last record and 300 belong to no slot. Every slot comes out empty, whatever
// it held before.
void lay_out_slots(int file_count) {
  int first = file_count - file_count % FOLEY_GENERAL_SLOT_SIZE + FOLEY_GENERAL_SLOT_SIZE;
  for (int i = 0; i < SLOT_COUNT; ++i) {
    foley_slot& s = g_table.slots[i];
    s = foley_slot();
    s.first = first;
    s.capacity = i < FOLEY_GENERAL_SLOTS ? FOLEY_GENERAL_SLOT_SIZE : FOLEY_NAMED_SLOT_SIZES[i - FOLEY_GENERAL_SLOTS];
    first += s.capacity;
  }
}

// Returns null for an entry in the gap between the file's records and the first slot, or behind
// the last slot.
const foley_slot* slot_holding(int index) {
  for (const foley_slot& s : g_table.slots)
    if (index >= s.first && index < s.first + s.capacity) return &s;
  return nullptr;
}

// Copies every value out of the file's bytes, so the image may be freed after the load. The name
// map receives the bare category index, not a tagged foley id, which is why a foley lookup by name
// has to verify what it gets.
void add_category(int index, const uint8_t* p) {
  audiolib_category& c = g_table.categories[index];
  c = audiolib_category();
  c.name_crc = load_le32(p + 4);
  c.index = static_cast<int16_t>(index);
  c.cone_angle = load_float(p + 8);
  c.cone_volume = load_float(p + 12);
  c.max_instances = p[16];
  // File kind 1 stays 1 and 3 becomes 2; every other value becomes 0.
  c.attenuation_kind = p[17] == 1 ? 1 : (p[17] == 3 ? 2 : 0);
  // Values above 5 are out of range and fall back to 4.
  c.user_category = p[18] <= 5 ? p[18] : 4;
  c.flags = static_cast<uint8_t>(((p[19] & 1) ? CATEGORY_FLAG_08 : 0) | ((p[19] & 2) ? CATEGORY_FLAG_10 : 0));
  audiolib_name_map_set(c.name_crc, index);
}

// What a file record and a voice-data record share.
struct record_fields {
  uint32_t name_crc = 0, category_crc = 0, sound_crc = 0, wave_crc = 0;
  float volume = 0.0f;
  uint16_t cue = 0;
  uint8_t priority = 0, distance_class = 0, limit = 0, skip = 0, looping = 0, group = 0, flags = 0;
  uint8_t variation_count = 0;
  const uint8_t* variations = nullptr;  // the file's entries (24 bytes each); null: `single_length`
  uint32_t single_length = 0;
};

// Reads the first 32 bytes, which file and voice records lay out alike. From byte 32 on they
// differ: a file record has its variation count there and its flags at 33, a voice record its
// flags at 32.
record_fields common_fields(const uint8_t* p) {
  record_fields f;
  f.name_crc = load_le32(p);
  f.category_crc = load_le32(p + 8);
  f.sound_crc = load_le32(p + 12);
  f.wave_crc = load_le32(p + 16);
  f.volume = load_float(p + 20);
  f.cue = load_le16(p + 24);
  f.priority = p[26];
  f.distance_class = p[27];
  f.limit = p[28];
  f.skip = p[29];
  f.looping = p[30];
  f.group = p[31];
  return f;
}

record_fields file_fields(const uint8_t* p) {
  record_fields f = common_fields(p);
  f.variation_count = p[32];
  f.flags = p[33];
  f.variations = p + FOLEY_VARIATIONS_OFFSET;
  return f;
}

// A voice record has exactly one variation, with its length stored inline. It therefore takes
// nothing from the shared variation pool, and slots can be filled and cleared repeatedly without
// using it up.
record_fields voice_fields(const uint8_t* p) {
  record_fields f = common_fields(p);
  f.flags = p[32];
  f.variation_count = 1;
  f.single_length = load_le16(p + 44);
  return f;
}

bool listed(const uint32_t* list, int count, uint32_t crc) {
  for (int i = 0; i < count; ++i)
    if (list[i] == crc) return true;
  return false;
}

// Truncates to a whole percent and caps at 255; a result of 0 is replaced by 80. So 0.5 gives 50
// and 3.0 gives 255, while 0.0, 0.005, a negative volume and NaN all give 80.
uint8_t volume_percent(float volume) {
  const float percent = volume * 100.0f;
  const int truncated =
      std::isfinite(percent) && percent > 0.0f ? (percent < 255.0f ? static_cast<int>(percent) : 255) : 0;
  return static_cast<uint8_t>(truncated == 0 ? 80 : truncated);
}

// The banks by their names: the wave bank of the type the flags prefer, else of the other type.
void resolve_banks(audiolib_foley_record& r, const record_fields& f) {
  const int preferred = (f.flags & FOLEY_FILE_STREAMING) ? BANK_TYPE_WAVE_STREAMING : BANK_TYPE_WAVE_MEMORY;
  const int other = preferred == BANK_TYPE_WAVE_STREAMING ? BANK_TYPE_WAVE_MEMORY : BANK_TYPE_WAVE_STREAMING;
  int type = preferred;
  int wave = audiolib_bank_find_crc(f.wave_crc, preferred);
  if (wave == -1) {
    type = other;
    wave = audiolib_bank_find_crc(f.wave_crc, other);
  }
  r.wave_bank = wave;
  // The flag follows the type of the bank that was found, not the file's preference: a record that
  // prefers streaming but resolves to a memory bank is not marked as streaming.
  if (wave != -1 && type == BANK_TYPE_WAVE_STREAMING) r.flags |= FOLEY_STREAMING;
  r.sound_bank = audiolib_bank_find_crc(f.sound_crc, BANK_TYPE_SOUND);
  // The reference packs the bank into the low half and the cue into the high half: bank 3 with cue
  // 5 gives 0x00050003. Without a sound bank the field keeps the record's default.
  if (r.sound_bank != -1)
    r.cue_reference =
        static_cast<int32_t>(static_cast<uint32_t>(r.sound_bank & 0xffff) | static_cast<uint32_t>(f.cue) << 16);
}

// Entry `index` from the fields; its name goes into the map (a later record of a name wins).
void fill_record(int index, const record_fields& f, bool voice) {
  // Starts from a fresh record, so nothing of the entry's former content survives. The caller
  // makes sure that the index lies inside the table and that the categories are already attached.
  audiolib_foley_record& r = g_table.records[index];
  r = audiolib_foley_record();
  r.name_crc = f.name_crc;
  r.tag = entry_tag(index);
  r.category = g_table.category_count > 0 ? static_cast<int16_t>(audiolib_category_find_crc(f.category_crc)) : -1;
  r.cue_index = f.cue;
  resolve_banks(r, f);
  // A priority of 12 or more is out of range. A file record then gets 4, while a voice record
  // keeps the default of a new record.
  if (f.priority < 12)
    r.priority = f.priority;
  else if (!voice)
    r.priority = 4;
  r.distance_class = f.distance_class;
  r.volume_percent = volume_percent(f.volume);
  // A limit of 16 or more is stored as 0, not cut down to 15.
  r.max_instances = f.limit < 16 ? f.limit : 0;
  r.skip_chance = f.skip;
  r.group = f.group & 0xf;
  if (f.looping) r.flags |= FOLEY_LOOPING;
  if (f.flags & FOLEY_FILE_ALWAYS_AUDIBLE) r.flags |= FOLEY_ALWAYS_AUDIBLE;
  if (f.flags & FOLEY_FILE_ALWAYS_2D) r.flags |= FOLEY_ALWAYS_2D;
  if (f.flags & FOLEY_FILE_VOICE_BIT2) r.flags |= FOLEY_VOICE_BIT2;
  if (f.flags & FOLEY_FILE_VOICE_BIT3) r.flags |= FOLEY_VOICE_BIT3;
  if (f.flags & FOLEY_FILE_PITCH_CONTROL) r.flags |= FOLEY_PITCH_CONTROL;
  r.variation_count = f.variation_count;
  // The field variation_length has two meanings. With two or more variations it is the index of
  // the first length in the shared pool; with exactly one it is the length itself.
  // audiolib_foley_variation_length makes the same distinction, so both have to change together.
  if (f.variation_count >= 2) {
    r.variation_length = static_cast<uint32_t>(g_table.variation_used);
    for (int v = 0; v < f.variation_count; ++v)
      g_table.variations[g_table.variation_used++] = load_le32(f.variations + v * FOLEY_VARIATION_ENTRY_SIZE);
  } else if (f.variation_count == 1) {
    r.variation_length = f.variations ? load_le32(f.variations) : f.single_length;
  }
  // The settings' name lists are consulted only while a record is being filled, so a list must be
  // in place before the load or the voice placement that it should affect.
  const audiolib_foley_settings& s = audiolib_foley_settings_get();
  if (listed(s.no_duck, s.no_duck_count, f.name_crc)) r.flags2 |= FOLEY_NO_DUCK;
  if (listed(s.satellite, s.satellite_count, f.name_crc)) r.flags2 |= FOLEY_LISTENER_HEIGHT;
  r.flags2 |= FOLEY_IN_USE;
  audiolib_name_map_set(f.name_crc, id_of(index));
}

// The table's blocks from the library pool, or the ones of a loaded table of the same sizes.
int allocate(int categories, int capacity, int variations, int nodes, const char* label) {
  // A loaded table is reused only when all four sizes match; otherwise the load is refused and the
  // present table stays as it is.
  if (g_table.loaded) {
    if (g_table.category_count == categories && g_table.capacity == capacity &&
        g_table.variation_capacity == variations && g_table.node_capacity == nodes)
      return 0;
    msg_set("The foley data \"%s\": a foley table of other sizes is loaded", label);
    return FOLEY_LOAD_NO_MEMORY;
  }
  mempool_base* pool = audiolib_memory_pool();
  if (!pool) {
    msg_set("The foley data \"%s\": the audio library has no memory pool", label);
    return FOLEY_LOAD_NO_MEMORY;
  }
  // The blocks are taken all or none: if one fails, the pool goes back to this mark, and g_table
  // is not written until all four are there.
  const size_t mark = pool->get_mark();
  auto* c = static_cast<audiolib_category*>(pool->allocate(sizeof(audiolib_category) * (categories + 1), 16));
  auto* r = static_cast<audiolib_foley_record*>(pool->allocate(sizeof(audiolib_foley_record) * capacity, 16));
  auto* v = static_cast<uint32_t*>(pool->allocate(sizeof(uint32_t) * variations, 16));
  auto* n = static_cast<audiolib_name_node*>(pool->allocate(sizeof(audiolib_name_node) * nodes, 16));
  if (!c || !r || !v || !n) {
    pool->release_to_mark(mark);
    msg_set("The foley data \"%s\": the pool \"%s\" cannot hold a table of %d records", label, pool->name(), capacity);
    return FOLEY_LOAD_NO_MEMORY;
  }
  g_table.categories = c;
  g_table.records = r;
  g_table.variations = v;
  g_table.nodes = n;
  g_table.category_count = categories;
  g_table.capacity = capacity;
  g_table.variation_capacity = variations;
  g_table.node_capacity = nodes;
  return 0;
}

bool contains(const char* text, const char* part) { return strstr(text, part) != nullptr; }

// The slot a persona's records go to: a named one by the name's tests in order, else -1 for a
// general slot.
int named_slot(const char* persona) {
  // Only the first 256 characters take part in the lower-case tests.
  char lower[257];
  size_t n = 0;
  for (; persona[n] && n < sizeof lower - 1; ++n)
    lower[n] = static_cast<char>(tolower(static_cast<unsigned char>(persona[n])));
  lower[n] = 0;
  // The first match wins, so the order matters: "offcam_safe" goes to the offcam slot and not to
  // the one for "safe". The last two tests look at the original spelling and match upper case
  // only.
  if (contains(lower, "dsam") || contains(lower, "pcm01")) return FOLEY_GENERAL_SLOTS;
  if (contains(lower, "offcam")) return FOLEY_GENERAL_SLOTS + 1;
  if (contains(lower, "zvc")) return FOLEY_GENERAL_SLOTS + 2;
  if (contains(lower, "dvasha") || contains(lower, "safe")) return FOLEY_GENERAL_SLOTS + 3;
  if (contains(persona, "HANDBOOK")) return FOLEY_GENERAL_SLOTS + 4;
  if (contains(persona, "TUTORIAL")) return FOLEY_GENERAL_SLOTS + 5;
  return -1;
}

}  // namespace

int audiolib_voice_data_count(const uint8_t* data, size_t size, const char* persona) {
  if (!data || !persona) return AUDIOLIB_BAD_ARGUMENT;
  if (size < VOICE_DATA_HEADER_SIZE) {
    msg_set("The voice data of \"%s\": %zu bytes, shorter than its %zu-byte header", persona, size,
            VOICE_DATA_HEADER_SIZE);
    return VOICE_DATA_SHORT;
  }
  const uint16_t count = load_le16(data + 10);
  const uint32_t minimum = load_le32(data + 12);
  // The buffer must satisfy both the minimum that the header states and the space its record count
  // needs. A count of 0 passes and is returned as such.
  if (size < minimum || VOICE_DATA_HEADER_SIZE + static_cast<uint64_t>(count) * VOICE_DATA_RECORD_SIZE > size) {
    msg_set("The voice data of \"%s\": %zu bytes; its header asks for %u bytes and %u records of %zu", persona, size,
            minimum, count, VOICE_DATA_RECORD_SIZE);
    return VOICE_DATA_SHORT;
  }
  return count;
}

namespace {

// Takes the slot's records back out of the table and the name map.
void clear_slot(foley_slot& s) {
  // Walks the whole capacity instead of the count, because the count is set only after a full
  // conversion and this also cleans up a conversion that stopped halfway.
  for (int i = s.first; i < s.first + s.capacity; ++i) {
    audiolib_foley_record& r = g_table.records[i];
    // The name is removed only if the map still points at this very entry, so an entry of the same
    // name held elsewhere keeps its mapping.
    if ((r.flags2 & FOLEY_IN_USE) && audiolib_name_map_get(r.name_crc) == id_of(i))
      audiolib_name_map_remove(r.name_crc);
    r = audiolib_foley_record();
  }
  s = foley_slot{{}, nullptr, 0, s.first, s.capacity, 0, false};
}

// The records into the slot; 0, or -99 when a name is taken (the slot is cleared again).
int convert_into(foley_slot& s, const uint8_t* data, int count, const char* persona) {
  for (int i = 0; i < count; ++i) {
    const record_fields f = voice_fields(data + VOICE_DATA_HEADER_SIZE + i * VOICE_DATA_RECORD_SIZE);
    const int index = s.first + i;
    // The map also holds the names of the file's records, of the categories and of the records
    // just converted, so a clash with any of them, or a duplicate within the same voice data,
    // refuses the whole set.
    if ((g_table.records[index].flags2 & FOLEY_IN_USE) || audiolib_name_map_get(f.name_crc) != -1) {
      msg_set("The voice data of \"%s\": record %d's name (CRC 0x%08x) is in use", persona, i, f.name_crc);
      clear_slot(s);
      return VOICE_DATA_NAME_TAKEN;
    }
    fill_record(index, f, true);
  }
  return 0;
}

// A persona that belongs to a named slot gets that slot whether or not it is occupied and without
// comparing the stored name, so callers test in_use themselves. General slots are matched by name
// in any case.
foley_slot* slot_of_persona(const char* persona) {
  const int named = named_slot(persona);
  if (named >= 0) return &g_table.slots[named];
  for (int i = 0; i < FOLEY_GENERAL_SLOTS; ++i) {
    foley_slot& s = g_table.slots[i];
    if (s.in_use && strcasecmp(s.name, persona) == 0) return &s;
  }
  return nullptr;
}

}  // namespace

int audiolib_foley_image_check(const uint8_t* data, size_t size, int flag, const char* label) {
  if (!label) label = "foley.aud_pc";
  if (!data || size < FOLEY_FILE_HEADER_SIZE) {
    char what[96];
    snprintf(what, sizeof what, "header: %zu bytes, shorter than its %zu", data ? size : 0, FOLEY_FILE_HEADER_SIZE);
    return damaged(label, what);
  }
  const foley_header h = read_header(data);
  const int code = check_header(h, size, flag, label);
  return code == 0 ? check_records(h, data, label) : code;
}

int audiolib_foley_load_image(const uint8_t* data, size_t size, int flag, const char* label) {
  if (!label) label = "foley.aud_pc";
  int code = audiolib_foley_image_check(data, size, flag, label);
  if (code != 0) return code;
  const foley_header h = read_header(data);
  // The sizes follow from the totals just checked. For records with 1, 3, 0 and 1 variations the
  // total is 5 and the singles are 2, so the pool needs 3 entries plus the spare 21, making 24.
  const int capacity = static_cast<int>(table_capacity(h.foley_count));
  const int variations = h.variation_total - h.single_count + VARIATION_POOL_SPARE;
  const int nodes = h.category_count + (h.variation_total - h.single_count) + NAME_NODE_SPARE + capacity;
  critical_section_guard guard(slot_lock());
  code = allocate(h.category_count, capacity, variations, nodes, label);
  if (code != 0) return code;
  // From here until the end the id lookups find nothing, and the categories are detached before
  // their memory is rewritten. No step after this point can fail, so a table is not left half
  // loaded.
  g_table.loaded = false;
  audiolib_categories_attach(nullptr, 0);
  // The map must be attached before the first category is added, since add_category and
  // fill_record both enter names into it.
  audiolib_name_map_attach(g_table.nodes, nodes);
  for (int i = 0; i < h.category_count; ++i)
    add_category(i, data + h.category_offset + static_cast<size_t>(i) * FOLEY_CATEGORY_RECORD_SIZE);
  audiolib_categories_attach(g_table.categories, h.category_count);
  // Clears the voice entries as well as the file's. Together with the new slot layout, a reload
  // therefore drops all placed voice data, and the personas have to be placed again.
  for (int i = 0; i < capacity; ++i) g_table.records[i] = audiolib_foley_record();
  g_table.variation_used = 0;
  for (int i = 0; i < h.foley_count; ++i)
    fill_record(i, file_fields(data + h.foley_offset + static_cast<size_t>(i) * FOLEY_FILE_RECORD_SIZE), false);
  lay_out_slots(h.foley_count);
  g_table.file_count = h.foley_count;
  g_table.loaded = true;
  return 0;
}

namespace {

// The whole file at `path` of the file layer; a code of the loader on failure.
int read_file(const char* path, std::unique_ptr<uint8_t[]>* bytes, size_t* size) {
  cfile* file = cf_open(path, "rb");
  if (!file) {
    msg_set("The foley data \"%s\" is missing", path);
    return FOLEY_LOAD_MISSING;
  }
  *size = cf_get_size(file);
  if (*size == 0) {
    cf_close(file);
    msg_set("The foley data \"%s\" is empty", path);
    return FOLEY_LOAD_MISSING;
  }
  // Allocation failure yields null instead of an exception. The file is closed before any of the
  // outcomes is examined, so no return leaves it open.
  bytes->reset(new (std::nothrow) uint8_t[*size]);
  const size_t read = *bytes ? cf_read(bytes->get(), *size, file) : 0;
  cf_close(file);
  if (!*bytes) {
    msg_set("The foley data \"%s\": no memory for its %zu bytes", path, *size);
    return FOLEY_LOAD_NO_MEMORY;
  }
  return read == *size ? 0 : damaged(path, "a short read");
}

}  // namespace

int audiolib_foley_load(int flag) {
  char path[AUDIOLIB_PATH_SIZE];
  if (!audiolib_audio_path(path, sizeof path, "foley.aud_pc")) {
    msg_set("The foley data: its path does not fit %zu characters", AUDIOLIB_PATH_SIZE);
    return FOLEY_LOAD_MISSING;
  }
  // The buffer is freed on return, which works because the loader copies every value it keeps into
  // the pool's blocks.
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  const int code = read_file(path, &bytes, &size);
  return code != 0 ? code : audiolib_foley_load_image(bytes.get(), size, flag, path);
}

bool audiolib_foley_names_read(const char* path, std::vector<uint32_t>* crcs) {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  if (!path || !crcs || read_file(path, &bytes, &size) != 0) return false;
  // Flag 0 leaves word 48 untested. The table in memory is neither needed nor touched; the CRCs
  // are appended to whatever the vector already holds, and nothing is added when the file is
  // refused.
  if (audiolib_foley_image_check(bytes.get(), size, 0, path) != 0) return false;
  const foley_header h = read_header(bytes.get());
  for (int i = 0; i < h.foley_count; ++i)
    crcs->push_back(load_le32(bytes.get() + h.foley_offset + static_cast<size_t>(i) * FOLEY_FILE_RECORD_SIZE));
  return true;
}

// Detaches the categories and the name map before the table forgets their memory. The blocks are
// not handed back to the pool here, so a later load allocates new ones.
void audiolib_foley_unload() {
  critical_section_guard guard(slot_lock());
  audiolib_categories_attach(nullptr, 0);
  audiolib_name_map_attach(nullptr, 0);
  g_table = foley_table();
}

bool audiolib_foley_loaded() { return g_table.loaded; }
int audiolib_foley_capacity() { return g_table.loaded ? g_table.capacity : 0; }
int audiolib_foley_file_count() { return g_table.loaded ? g_table.file_count : 0; }

audiolib_foley_record* audiolib_foley_get(foley_id id) {
  // Both 0 and -1 mean "no foley" and are turned away before the index is taken.
  if (id == 0 || id == -1 || !g_table.loaded) return nullptr;
  const uint32_t bits = static_cast<uint32_t>(id);
  const int index = static_cast<int>(bits & 0xffff);
  if (index >= g_table.capacity) return nullptr;
  // Entries behind the file's records count only while their slot is in use, and in_use is set as
  // the last step of a placement, so a partly converted slot is not visible here.
  if (index >= g_table.file_count) {
    const foley_slot* s = slot_holding(index);
    if (!s || !s->in_use) return nullptr;
  }
  audiolib_foley_record& r = g_table.records[index];
  // The tag comparison rejects bare indices, whose high half is 0, and negative ids, whose high
  // half is at least 0x8000 while tags end at 0x7fff.
  if (!(r.flags2 & FOLEY_IN_USE) || r.tag != (bits >> 16)) return nullptr;
  return &r;
}

foley_id audiolib_foley_find_crc(uint32_t name_crc) {
  if (!g_table.loaded) return -1;
  const foley_id id = audiolib_name_map_get(name_crc);
  // A category of the same name takes the map's entry; the id must name a record of this name.
  const audiolib_foley_record* r = audiolib_foley_get(id);
  return r && r->name_crc == name_crc ? id : -1;
}

foley_id audiolib_foley_lookup(const char* name) { return name ? audiolib_foley_find_crc(crc_string(name, 0)) : -1; }

// Returns 0 for a variation outside the record's count. With a start index of 40 and three
// variations, variation 2 reads pool entry 42.
uint32_t audiolib_foley_variation_length(const audiolib_foley_record& record, int variation) {
  if (variation < 0 || variation >= record.variation_count) return 0;
  if (record.variation_count == 1) return record.variation_length;
  const uint32_t at = record.variation_length + static_cast<uint32_t>(variation);
  return g_table.loaded && at < static_cast<uint32_t>(g_table.variation_used) ? g_table.variations[at] : 0;
}

int audiolib_voice_data_place(const char* persona, const uint8_t* data, size_t size) {
  if (!persona || !data || size == 0) return AUDIOLIB_BAD_ARGUMENT;
  critical_section_guard guard(slot_lock());
  if (!g_table.loaded) return AUDIOLIB_NOT_STARTED;
  const int count = audiolib_voice_data_count(data, size, persona);
  if (count < 0) return count;
  const int named = named_slot(persona);
  foley_slot* slot = nullptr;
  // A named persona has just its one slot: if that is occupied or too small, the placement fails
  // and does not move on to a general slot. Other personas take the first free general slot.
  if (named >= 0) {
    slot = &g_table.slots[named];
    if (slot->in_use || count > slot->capacity) slot = nullptr;
  } else if (count <= FOLEY_GENERAL_SLOT_SIZE) {
    for (int i = 0; i < FOLEY_GENERAL_SLOTS && !slot; ++i)
      if (!g_table.slots[i].in_use) slot = &g_table.slots[i];
  }
  if (!slot) {
    msg_set("The voice data of \"%s\": no free slot takes its %d records", persona, count);
    return VOICE_DATA_NO_SLOT;
  }
  const int converted = convert_into(*slot, data, count, persona);
  if (converted != 0) return converted;
  // The slot is marked only after the conversion has succeeded; on failure convert_into has
  // already emptied it.
  snprintf(slot->name, sizeof slot->name, "%s", persona);
  slot->data = data;
  slot->size = size;
  slot->count = count;
  slot->in_use = true;
  return 0;
}

int audiolib_voice_data_load(const char* persona, const uint8_t* data, size_t size) {
  if (!audiolib_library_live() || !g_table.loaded) return AUDIOLIB_NOT_STARTED;
  if (!persona || !data || size == 0) return AUDIOLIB_BAD_ARGUMENT;
  const int count = audiolib_voice_data_count(data, size, persona);
  if (count < 0) return count;
  // The group's wave bank: the first record's, streamed in with the persona (never loaded at boot).
  const uint32_t wave_crc = count > 0 ? load_le32(data + VOICE_DATA_HEADER_SIZE + 16) : 0;
  int bank = audiolib_bank_find_crc(wave_crc, BANK_TYPE_WAVE_STREAMING);
  if (bank == -1) bank = audiolib_bank_find_crc(wave_crc, BANK_TYPE_WAVE_MEMORY);
  if (bank == -1 || audiolib_bank_loaded_at_boot(bank)) {
    msg_set("The voice data of \"%s\": its wave bank (CRC 0x%08x) is %s", persona, wave_crc,
            bank == -1 ? "unknown" : "loaded at boot");
    return VOICE_DATA_NO_BANK;
  }
  // The placement repeats the table and size checks under the lock, because it can also be called
  // directly.
  return audiolib_voice_data_place(persona, data, size);
}

int audiolib_voice_data_unload(const char* persona) {
  if (!persona) return AUDIOLIB_BAD_ARGUMENT;
  critical_section_guard guard(slot_lock());
  foley_slot* slot = g_table.loaded ? slot_of_persona(persona) : nullptr;
  if (!slot || !slot->in_use) {
    msg_set("The voice data of \"%s\" is not loaded", persona);
    return VOICE_DATA_NO_SLOT;
  }
  clear_slot(*slot);
  return 0;
}

// The result is a plain table index, not a foley id: it lacks the tag, so audiolib_foley_get does
// not accept it.
int audiolib_voice_data_slot_start(const char* persona) {
  if (!persona) return -1;
  critical_section_guard guard(slot_lock());
  const foley_slot* slot = g_table.loaded ? slot_of_persona(persona) : nullptr;
  return slot && slot->in_use ? slot->first : -1;
}
