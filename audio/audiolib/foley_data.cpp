#include "audio/audiolib/foley_data.h"

#include "base/message.h"

namespace {

struct foley_table {
  audiolib_foley_record records[AUDIOLIB_FOLEY_CAPACITY];
  uint16_t generations[AUDIOLIB_FOLEY_CAPACITY] = {};
  int count = 0;
};

foley_table g_table;

}  // namespace

void audiolib_foley_table_reset() {
  for (int i = 0; i < AUDIOLIB_FOLEY_CAPACITY; ++i) g_table.records[i] = audiolib_foley_record();
  g_table.count = 0;
}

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
