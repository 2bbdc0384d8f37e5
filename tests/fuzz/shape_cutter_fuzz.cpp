// A shape cutter's saved properties (a zone state record: u16 record count, then the records) read
// into a cutter against two explosion definitions (ids 7 and 8, the second in pulses), streamed in
// and out and written back.
#include <cstring>
#include <vector>

#include "destruction/shape_cutter.h"
#include "effects/explosion_table.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/effect_hooks.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

explosion_info g_infos[2];

void init() {
  g_infos[0] = explosion_info{"grow"};
  g_infos[0].id = 7;
  g_infos[0].radius = 10.0f;
  g_infos[0].duration_ms = 1000;
  g_infos[1] = explosion_info{"pulses"};
  g_infos[1].id = 8;
  g_infos[1].radius = 6.0f;
  g_infos[1].duration_ms = 1000;
  g_infos[1].pulse_interval_ms = 250;
  explosion_table_stand_in(g_infos, 2);
  world_effect_hooks_get().explosion_from_id = explosion_info_from_id;
}

void run(const uint8_t* data, size_t size) {
  if (size < 2) return;
  uint16_t count;
  std::memcpy(&count, data, 2);
  // A copy of exactly the records' size, so that a read past them is caught.
  std::vector<uint8_t> bytes(data + 2, data + size);
  prop_block view;
  if (!prop_block_view(&view, bytes.data(), bytes.size(), count)) return;
  shape_cutter c;
  if (!c.serialize_prop_block(&view, true)) return;
  c.stream_in_out(true);
  c.stream_in_out(false);
  prop_block out;
  c.serialize_prop_block(&out, false);
}

fuzz_input block_input(const prop_block& block) {
  return fuzz_prefixed({static_cast<uint8_t>(block.count), static_cast<uint8_t>(block.count >> 8)}, block.data,
                       block.used);
}

void seeds(fuzz_seed_list& out) {
  for (const uint32_t id : {7u, 8u}) {
    prop_block saved;
    prop_block_set_value(&saved, pk_exp_info.hash, &id, 4);
    const uint32_t source = 0x01ff0001;
    prop_block_set_value(&saved, pk_source.hash, &source, 4);
    out.push_back(block_input(saved));
  }
  prop_block sized;
  const uint32_t id = 7;
  const float radius = 3.0f;
  const uint8_t flags = 1;
  prop_block_set_value(&sized, pk_exp_info.hash, &id, 4);
  prop_block_set_value(&sized, pk_outer_radius.hash, &radius, 4);
  prop_block_set_value(&sized, pk_flags.hash, &flags, 1);
  out.push_back(block_input(sized));
  out.push_back({0, 0});
}

}  // namespace

ZVK_FUZZ_TARGET(shape_cutter, seeds, run, init);
