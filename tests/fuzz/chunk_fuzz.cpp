// Chunk file pairs: the CPU and GPU files (split from one input) read into a chunk record (the
// render mesh, the materials, the destroyables and the collision block parsed), which is then
// built; each destroyable then gets a shape that takes every piece, isolates one, compacts its
// tree and is queried.
#include <vector>

#include "destruction/chunk_build.h"
#include "destruction/chunk_file.h"
#include "destruction/destroyable_shape.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/chunk_writer.h"

namespace {

chunk_desc sample(int columns, bool convex, bool extra) {
  chunk_desc d;
  d.materials = {"concrete", "glass"};
  chunk_destroyable_desc wall;
  wall.groups.push_back({"wall", matrix33()});
  for (int c = 0; c < columns; ++c) {
    chunk_piece_desc p;
    p.position = {c + 0.5f, 0.5f, 0.0f};
    p.material = c % 2 ? "glass" : "concrete";
    if (convex && c == 0) p.points = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.0f, 0.5f, -0.5f}, {0, 0, 0.5f}};
    wall.pieces.push_back(p);
  }
  wall.auto_links = true;
  wall.has_extra = extra;
  wall.extra = {1, 2};
  d.destroyables.push_back(wall);
  chunk_general_object_desc g;
  g.name = "crate";
  g.has_box = true;
  g.second_submesh = 1;
  d.general_objects.push_back(g);
  d.instances.push_back({1, "wall", 0, true});
  d.tags.push_back({matrix43(), "door", "wall"});
  d.lights.push_back({"lamp"});
  d.static_shape = 0;
  return d;
}

void seeds(fuzz_seed_list& out) {
  for (const chunk_desc& d : {sample(1, false, false), sample(6, true, true)}) {
    chunk_files f;
    if (chunk_write(d, &f)) out.push_back(fuzz_join({f.cpu, f.gpu}));
  }
}

void exercise(const destroyable_base* base) {
  zvk_destroyable_shape* shape = destroyable_shape_create(base, 1);
  if (!shape) return;
  for (uint32_t p = 0; p < base->piece_count; ++p) destroyable_shape_set_piece(shape, p, true);
  if (base->piece_count) destroyable_shape_isolate_piece(shape, 0);
  shape->flags |= SHAPE_FIRST_COMPACTION;
  destroyable_shape_compact_tree(shape);
  kit_array<uint32_t> keys;
  piece_tree_query_sphere(shape, {0, 0, 0}, 100.0f, &keys);
  destroyable_shape_update(shape);
  destroyable_shape_release(shape);
}

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> parts = fuzz_split(data, size, 2);
  // Blocks arrive 16-aligned from the streaming system; vectors' storage is.
  chunk_record record;
  if (!chunk_read(&record, "fuzz.cchk_pc", parts[0].data(), parts[0].size(), parts[1].data(), parts[1].size())) return;
  // What the reader accepted is built; a block the kit refuses is released whole.
  if (chunk_build(&record))
    for (uint32_t i = 0; i < record.destroyable_count; ++i) exercise(record.destroyables[i]);
  chunk_release(&record);
}

void init() {
  kit_system_init(kit_system_info{});
  shape_registry_init();
}

}  // namespace

ZVK_FUZZ_TARGET(chunk, seeds, run, init);
