// A building's saved breakage state from a saved game or zone state: u16 piece count, one byte
// naming the buffer (0 shape state, 1 world anchors, 2 dynamic links, 3 decal list), then the
// buffer. Shape states are decoded against stamp 7.
#include <vector>

#include "destruction/building_state.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  if (size < 3) return;
  const uint32_t pieces = static_cast<uint32_t>(data[0] | (data[1] << 8)) + 1;
  const uint8_t kind = data[2] & 3;
  // A copy of exactly the buffer's size, so that a read past it is caught.
  std::vector<uint8_t> bytes(data + 3, data + size);
  std::vector<uint8_t> present(pieces);
  switch (kind) {
    case 0:
      if (shape_state_decode(bytes.data(), bytes.size(), pieces, 7, present.data())) {
        std::vector<uint8_t> again(SHAPE_STATE_MAX_BYTES);
        shape_state_encode(present.data(), pieces, 7, again.data());
      }
      break;
    case 1: world_anchors_check(bytes.data(), bytes.size(), pieces); break;
    case 2: dynamic_links_check(bytes.size()); break;
    default: decal_list_check(bytes.data(), bytes.size()); break;
  }
}

void seeds(fuzz_seed_list& out) {
  for (uint32_t total : {10u, 40u, 100u}) {
    std::vector<uint8_t> present(total, 1);
    for (uint32_t i = 0; i < total; i += total / 5) present[i] = 0;
    std::vector<uint8_t> state(SHAPE_STATE_MAX_BYTES);
    state.resize(shape_state_encode(present.data(), total, 7, state.data()));
    out.push_back(fuzz_prefixed({static_cast<uint8_t>(total - 1), 0, 0}, state.data(), state.size()));
  }
  out.push_back({9, 0, 1, 1, 0, 2, 0});
  out.push_back(fuzz_input{0, 0, 2});
  fuzz_input decals = {0, 0, 3, 1, 0, 0, 0};
  decals.resize(decals.size() + DECAL_RECORD_BYTES, 0);
  out.push_back(decals);
}

}  // namespace

ZVK_FUZZ_TARGET(building_state, seeds, run, nullptr);
