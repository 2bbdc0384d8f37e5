// A human's creation properties from zone files, spawns and saved games: a property-block view
// over the bytes (a u16 little-endian record count, then the records), read by a non-player
// character with a character row as the world reads it: the object's and the human's part, then
// the character instance's. Whatever the bytes, the read ends with the human's record given back
// or kept, never with a crash.
#include <cstring>

#include "base/message.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_instance.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

void run(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const uint32_t count = data[0] | (static_cast<uint32_t>(data[1]) << 8);
  prop_block block;
  if (!prop_block_view(&block, data + 2, size - 2, count)) return;
  static character_info info;
  info.name = "guard";
  info.anim_set = "human";
  info.max_hit_points = 100;
  {
    npc h;
    if (h.serialize_prop_block(&block, true)) {
      if (!h.info) h.info = &info;
      human_instance_serialize(&h, &block, true);
    }
    human_detach_all(&h);
  }
  prop_block_free(&block);
  human_instances_clear();
}

// One record as blocks store it: u16 type, u16 size, u32 key, the value, zeros to 4 bytes.
void put_record(fuzz_input& out, uint16_t type, uint32_t key, const void* value, uint16_t size) {
  const uint8_t header[8] = {static_cast<uint8_t>(type),      static_cast<uint8_t>(type >> 8),
                             static_cast<uint8_t>(size),      static_cast<uint8_t>(size >> 8),
                             static_cast<uint8_t>(key),       static_cast<uint8_t>(key >> 8),
                             static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 24)};
  out.insert(out.end(), header, header + 8);
  const uint8_t* bytes = static_cast<const uint8_t*>(value);
  out.insert(out.end(), bytes, bytes + size);
  out.resize((out.size() + 3) & ~size_t{3}, 0);
}

void seeds(fuzz_seed_list& out) {
  const float transform[12] = {30, 11, -27, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const char type[] = "zvk_npc";
  const uint32_t flags[4] = {0x2, 0, 0, 0};
  const uint32_t nav_cell[2] = {3, 4};
  const int32_t importance = 2;
  fuzz_input block = {5, 0};
  put_record(block, PROP_TYPE_VALUE, pk_op.hash, transform, sizeof transform);
  put_record(block, PROP_TYPE_TEXT, pk_npc_type.hash, type, sizeof type);
  put_record(block, PROP_TYPE_VALUE, pk_human_flags.hash, flags, sizeof flags);
  put_record(block, PROP_TYPE_VALUE, pk_nav_cell.hash, nav_cell, sizeof nav_cell);
  put_record(block, PROP_TYPE_VALUE, pk_importance.hash, &importance, sizeof importance);
  out.push_back(block);
  // "human_flags" of the wrong size.
  fuzz_input damaged = {2, 0};
  put_record(damaged, PROP_TYPE_VALUE, pk_op.hash, transform, sizeof transform);
  put_record(damaged, PROP_TYPE_VALUE, pk_human_flags.hash, flags, 12);
  out.push_back(damaged);
  out.push_back({0, 0});
}

}  // namespace

ZVK_FUZZ_TARGET(human_properties, seeds, run, nullptr);
