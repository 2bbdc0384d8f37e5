#include "audio/audiolib/audiolib_foley_table.h"

#include "base/hash.h"
#include "base/message.h"
#include "base/sync.h"

namespace {

struct foley_table {
  audiolib_foley_record records[AUDIOLIB_FOLEY_CAPACITY];
  uint16_t generations[AUDIOLIB_FOLEY_CAPACITY] = {};
  int count = 0;
  audiolib_category categories[AUDIOLIB_CATEGORY_CAPACITY];
  int category_count = 0;
  audiolib_bank banks[AUDIOLIB_BANK_CAPACITY];
  audiolib_foley_settings settings;
};

foley_table g_table;

critical_section* category_lock() { return critical_section_of<struct audiolib_category_lock>(); }

}  // namespace

void audiolib_foley_table_reset() {
  for (int i = 0; i < AUDIOLIB_FOLEY_CAPACITY; ++i) g_table.records[i] = audiolib_foley_record();
  g_table.count = 0;
  for (audiolib_category& c : g_table.categories) c = audiolib_category();
  g_table.category_count = 0;
  for (audiolib_bank& b : g_table.banks) b = audiolib_bank();
  g_table.settings = audiolib_foley_settings();
}

audiolib_foley_settings& audiolib_foley_settings_get() { return g_table.settings; }

foley_id audiolib_foley_add(const audiolib_foley_record& record) {
  if (g_table.count >= AUDIOLIB_FOLEY_CAPACITY) {
    msg_set("audiolib: the foley table is full (%d records)", AUDIOLIB_FOLEY_CAPACITY);
    return -1;
  }
  const int index = g_table.count++;
  uint16_t& generation = g_table.generations[index];
  generation = static_cast<uint16_t>(generation == 0xffff ? 1 : generation + 1);
  audiolib_foley_record& r = g_table.records[index];
  r = record;
  r.tag = generation;
  r.flags2 |= FOLEY_IN_USE;
  r.live_count = 0;
  if (r.volume_percent == 0) r.volume_percent = 80;
  return static_cast<foley_id>(static_cast<uint32_t>(index) | static_cast<uint32_t>(generation) << 16);
}

audiolib_foley_record* audiolib_foley_get(foley_id id) {
  const uint32_t bits = static_cast<uint32_t>(id);
  const uint32_t index = bits & 0xffff;
  if (id == 0 || id == -1 || index >= static_cast<uint32_t>(g_table.count)) return nullptr;
  audiolib_foley_record& r = g_table.records[index];
  if (!(r.flags2 & FOLEY_IN_USE) || r.tag != (bits >> 16)) return nullptr;
  return &r;
}

foley_id audiolib_foley_find_crc(uint32_t name_crc) {
  for (int i = 0; i < g_table.count; ++i) {
    const audiolib_foley_record& r = g_table.records[i];
    if ((r.flags2 & FOLEY_IN_USE) && r.name_crc == name_crc)
      return static_cast<foley_id>(static_cast<uint32_t>(i) | static_cast<uint32_t>(r.tag) << 16);
  }
  return -1;
}

int audiolib_category_add(const char* name, const audiolib_category& category) {
  if (!name || g_table.category_count >= AUDIOLIB_CATEGORY_CAPACITY) {
    msg_set("audiolib: the category table is full (%d)", AUDIOLIB_CATEGORY_CAPACITY);
    return -1;
  }
  const int index = g_table.category_count++;
  audiolib_category& c = g_table.categories[index];
  c = category;
  c.name_crc = crc_string(name, 0);
  c.live_count = 0;
  return index;
}

audiolib_category* audiolib_category_at(int index) {
  return index >= 0 && index < g_table.category_count ? &g_table.categories[index] : nullptr;
}

int audiolib_category_count() { return g_table.category_count; }

int audiolib_category_find_crc(uint32_t name_crc) {
  for (int i = 0; i < g_table.category_count; ++i)
    if (g_table.categories[i].name_crc == name_crc) return i;
  return -1;
}

bool audiolib_category_count_inc(int index) {
  critical_section_guard guard(category_lock());
  audiolib_category* c = audiolib_category_at(index);
  if (!c) return true;  // a foley without a category is not counted
  if (c->max_instances != 0 && c->live_count >= c->max_instances) return false;
  ++c->live_count;
  return true;
}

bool audiolib_category_count_dec(int index) {
  critical_section_guard guard(category_lock());
  audiolib_category* c = audiolib_category_at(index);
  if (!c || c->live_count == 0) return false;
  --c->live_count;
  return true;
}

int audiolib_bank_add(int engine_bank, audiolib_bank_state state) {
  for (int i = 0; i < AUDIOLIB_BANK_CAPACITY; ++i) {
    audiolib_bank& b = g_table.banks[i];
    if (b.used) continue;
    b.used = true;
    b.generation = static_cast<uint8_t>(b.generation == 0x7f ? 1 : b.generation + 1);
    b.state = state;
    b.engine_bank = engine_bank;
    return i | b.generation << 8;
  }
  msg_set("audiolib: the bank table is full (%d)", AUDIOLIB_BANK_CAPACITY);
  return -1;
}

audiolib_bank* audiolib_bank_get(int bank_id) {
  if (bank_id < 0) return nullptr;
  const int index = bank_id & 0xff;
  if (index >= AUDIOLIB_BANK_CAPACITY) return nullptr;
  audiolib_bank& b = g_table.banks[index];
  return b.used && b.generation == ((bank_id >> 8) & 0x7f) ? &b : nullptr;
}

void audiolib_bank_set_state(int bank_id, audiolib_bank_state state) {
  if (audiolib_bank* b = audiolib_bank_get(bank_id)) b->state = state;
}
