// A general mover's saved properties (a zone state or saved game record: u16 record count, then
// the records) read into a mover, streamed in against a loaded chunk "site" (a wall of six pieces
// under the key 0x100 and a crate under the key 0x200), streamed out and written back. Debris
// pieces resolve their piece index and shape id against the wall.
#include <cstring>
#include <vector>

#include "base/message.h"
#include "destruction/chunk_registry.h"
#include "destruction/general_mover.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/chunk_writer.h"
#include "world/level_object_state.h"
#include "world/materials.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

// The two halves of the chunk file. The load callback gets pointers into them, so they live
// outside init and must not be resized after loading.
std::vector<uint8_t> g_cpu, g_gpu;

void init() {
  kit_system_init(kit_system_info{});
  shape_registry_init();
  chunk_registry_init();
  // Static because the materials tables keep its address after init returns.
  static destruction_material concrete;
  std::strncpy(concrete.name, "concrete", sizeof concrete.name - 1);
  concrete.name_crc = name_crc("concrete");
  concrete.flags = MATERIAL_STRUCTURAL;
  concrete.link_strength = 4000;
  concrete.density = 2400.0f;
  materials_tables& t = materials_main();
  t.materials = &concrete;
  t.material_count = 1;
  t.default_material_id = 0;
  t.default_material = &concrete;
  chunk_desc d;
  d.materials = {"concrete"};
  chunk_destroyable_desc wall;
  wall.groups.push_back({"wall", matrix33()});
  for (int c = 0; c < 6; ++c) {
    chunk_piece_desc p;
    // The pieces stand one unit apart along x, centred at 0.5, 1.5 and so on up to 5.5.
    p.position = {c + 0.5f, 0.5f, 0.0f};
    p.material = "concrete";
    wall.pieces.push_back(p);
  }
  wall.auto_links = true;
  d.destroyables.push_back(wall);
  chunk_general_object_desc crate;
  crate.name = "crate";
  crate.has_box = true;
  crate.second_shape = 0;
  d.general_objects.push_back(crate);
  // These keys are what the seeds store as their uid: 0x100 leads to the wall and 0x200 to the
  // crate. Change them together with the constants in seeds.
  d.instances.push_back({0x100, "wall", 0, true});
  d.instances.push_back({0x200, "crate", 0, false});
  chunk_files f;
  // When the chunk cannot be written, nothing is loaded and inputs run without "site".
  if (!chunk_write(d, &f)) return;
  g_cpu = f.cpu;
  g_gpu = f.gpu;
  chunk_load_callback("site", nullptr, g_cpu.data(), static_cast<uint32_t>(g_cpu.size()), g_gpu.data(),
                      static_cast<uint32_t>(g_gpu.size()));
  // The mover under test is a local of run, so the hook must not free it; a destroy request does
  // nothing here.
  general_mover_hooks_get().destroy_object = [](object*) {};
}

void run(const uint8_t* data, size_t size) {
  // The count takes two bytes, so anything shorter holds no block.
  if (size < 2) return;
  uint16_t count;
  // Copied out because the input need not be aligned for a 16-bit read. The bytes are taken in the
  // machine's own order, which matches block_input on a little-endian machine.
  std::memcpy(&count, data, 2);
  // A copy of exactly the records' size, so that a read past them is caught.
  std::vector<uint8_t> bytes(data + 2, data + size);
  prop_block view;
  // The view is made over bytes, which is declared first and therefore outlives it.
  if (!prop_block_view(&view, bytes.data(), bytes.size(), count)) return;
  level_object_states_refill();
  general_mover m;
  m.type = OBJECT_TYPE_MOVER;
  m.subtype = 0;
  m.handle = 0x4000;
  // The flag gives the direction: true reads the mover from the block, false further down writes
  // it into a fresh one.
  if (!m.serialize_prop_block(&view, true)) return;
  if (m.stream_in_out(true)) {
    general_mover_state_step(&m);
    // The hit names the piece index that came from the input, so an odd index is tried in the
    // damage code as well. The state is stepped before and after to let the mover act on the hit.
    m.take_hit(OBJECT_HANDLE_NONE, 100.0f, nullptr, nullptr, OBJECT_HANDLE_NONE, 3, m.piece);
    general_mover_state_step(&m);
  }
  // Called even when streaming in failed, so a mover that got only part of the way is also taken
  // down and written back.
  m.stream_in_out(false);
  prop_block out;
  m.serialize_prop_block(&out, false);
  m.on_destroy();
}

// Puts the count before the records, low byte first, as run expects: three records start with 03
// 00.
fuzz_input block_input(const prop_block& block) {
  return fuzz_prefixed({static_cast<uint8_t>(block.count), static_cast<uint8_t>(block.count >> 8)}, block.data,
                       block.used);
}

void seeds(fuzz_seed_list& out) {
  const uint32_t debris_flags = MOVER_DEBRIS;
  const uint32_t shape_id = 0x900;
  const int32_t piece = 3;
  const int32_t mtype = 1;
  const uint32_t wall = 0x100;
  const uint32_t crate = 0x200;
  const uint32_t broken = GM_BROKEN;
  {
    // A debris piece of the wall: index 3 lies within its six pieces (0 to 5), and the same shape
    // id is stored under two keys.
    prop_block debris;
    prop_block_set_transform(&debris, pk_op, vector3{1, 0, 0}, matrix33());
    prop_block_add_string("site", &debris, pk_chunk_name);
    prop_block_set_value(&debris, pk_flags.hash, &debris_flags, sizeof debris_flags);
    prop_block_set_value(&debris, pk_uid.hash, &wall, sizeof wall);
    prop_block_set_value(&debris, pk_shape_uid.hash, &shape_id, sizeof shape_id);
    prop_block_set_value(&debris, pk_sh_ptr.hash, &shape_id, sizeof shape_id);
    prop_block_set_value(&debris, pk_idx.hash, &piece, sizeof piece);
    prop_block_set_value(&debris, pk_mtype.hash, &mtype, sizeof mtype);
    out.push_back(block_input(debris));
  }
  {
    // The crate as a whole object, already marked broken and with no debris fields, so the reader
    // meets a block where those keys are absent.
    prop_block object;
    prop_block_set_transform(&object, pk_op, vector3{0, 0, 4}, matrix33());
    prop_block_add_string("site", &object, pk_chunk_name);
    prop_block_set_value(&object, pk_uid.hash, &crate, sizeof crate);
    prop_block_set_value(&object, pk_gm_flags.hash, &broken, sizeof broken);
    out.push_back(block_input(object));
  }
  // A count of zero and no records: the shortest input that gets past the size check.
  out.push_back({0, 0});
}

}  // namespace

ZVK_FUZZ_TARGET(general_mover, seeds, run, init);
