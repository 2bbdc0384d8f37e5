// Property blocks read from zone files and saved games: a view made over the bytes, then every
// accessor. An input is a u16 little-endian record count, then the block's bytes.
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_target.h"
#include "tests/world/prop_block_fuzz.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

void run(const uint8_t* data, size_t size) { prop_block_fuzz_one(data, size); }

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
  const float position[3] = {1.0f, 2.0f, 3.0f};
  const float transform[12] = {10, 20, 30, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::string name = "Tower gate";
  const uint8_t shape_state[5] = {0, 255, 16, 7, 9};
  const uint32_t flags = 0x5;

  fuzz_input block = {4, 0};
  put_record(block, PROP_TYPE_TEXT, pk_display_name.hash, name.c_str(), static_cast<uint16_t>(name.size() + 1));
  put_record(block, PROP_TYPE_VALUE, pk_op.hash, transform, sizeof transform);
  put_record(block, PROP_TYPE_VALUE, pk_flags.hash, &flags, sizeof flags);
  put_record(block, PROP_TYPE_BUFFER, pk_shape_state.hash, shape_state, sizeof shape_state);
  out.push_back(block);

  fuzz_input small = {1, 0};
  put_record(small, PROP_TYPE_VALUE, pk_just_pos.hash, position, sizeof position);
  out.push_back(small);
  out.push_back({0, 0});
}

}  // namespace

ZVK_FUZZ_TARGET(prop_block, seeds, run, nullptr);
