// Collision-model blocks and "MOPP" blocks: the input loaded as a block (its shapes registered,
// then released again) and read as a MOPP block.
#include <vector>

#include "physics/collision_model.h"
#include "physics/mesh_shape.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/physics/collision_samples.h"
#include "tools/collision_writer.h"

namespace {

void init() {
  kit_system_init(kit_system_info{});
  shape_registry_init();
}

void run(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that reading past it is caught.
  std::vector<uint8_t> block(data, data + size);
  int indices[64];
  uint32_t total = 0, count = 0;
  if (physkit_packfile_load(block.data(), block.size(), indices, 64, &total, &count)) {
    for (uint32_t i = 0; i < count; ++i) shape_registry_release(indices[i]);
  }
  physkit_mopp_code* code = mopp_code_from_block(block.data(), block.size());
  mopp_code_remove_reference(code);
}

void seeds(fuzz_seed_list& out) {
  std::vector<collision_shape_desc> shapes = sample_collision_shapes();
  out.push_back(collision_block_bytes(shapes));
  out.push_back(collision_block_bytes({shapes[5]}));
  out.push_back(collision_block_bytes({shapes[7]}));
  out.push_back(collision_block_bytes({}));
  out.push_back(mopp_block(301, 64, 2));
}

}  // namespace

ZVK_FUZZ_TARGET(collision_model, seeds, run, init);
