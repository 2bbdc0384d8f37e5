// Vehicle mesh containers: the CPU and GPU halves (split from one input) parsed into records, then
// built (MOPP codes, render mesh, materials, morph, collision model with its box fallbacks) and
// released, as the stream type's load and unload callbacks do.
#include <string>
#include <vector>

#include "base/mempool.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/vehicle_writer.h"
#include "vehicles/mesh/vehicle_mesh.h"

namespace {

// A chassis with a light group, a point set and a morph; a part with its own shape and MOPP code,
// a part of shape -1 with a hinge and a child, and a constraint.
const char SMALL_CAR[] =
    "material paint mat_rigid 1 0 0\n"
    "chassis\n"
    "box -1 0 -2 1 1 2 paint\n"
    "prop exhaust 0 0.2 -2\n"
    "group headlight\n"
    "on box -0.8 0.5 2 -0.6 0.7 2.05\n"
    "off box -0.8 0.5 2 -0.6 0.7 2.05\n"
    "point headlight -0.7 0.6 2.1\n"
    "point_set 0 0 0  2 0 0  1 3 0\n"
    "morph dent 0.1\n"
    "part Body\nkind Chassis_Collision\nbox -1 0 -2 1 1 2\n"
    "part Door\nkind Door\nhinge 0 1 0 0 0 0.5 1.2\nbox 0 0 -0.5 0.05 1 0.5\ncollision none\n"
    "part Glass\nkind glass\nparent Door\nbox 0 0 0 0.02 0.5 0.5\n"
    "constraint hinge Door chassis 0 0.5 0.5 1 -10 80\n";

void add(fuzz_seed_list& out, const vehicle_mesh_desc& d) {
  std::vector<uint8_t> cpu, gpu;
  if (vehicle_mesh_write(d, &cpu, &gpu)) out.push_back(fuzz_join({cpu, gpu}));
}

void seeds(fuzz_seed_list& out) {
  for (const fuzz_input& text : {fuzz_bytes(SMALL_CAR), fuzz_source_file("content/vehicles/demo_car.txt")}) {
    std::string desc(text.begin(), text.end());
    vehicle_mesh_desc d;
    std::string error;
    if (!vehicle_desc_build_text(desc.c_str(), &d, &error)) continue;
    add(out, d);
    d.mopp_count = 2;
    d.chassis_mopp = 1;
    if (!d.parts.empty()) d.parts[0].mopp = 0;
    d.has_door_record = true;
    d.door_part = 1;
    d.chassis_shape = -1;
    add(out, d);
  }
}

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> parts = fuzz_split(data, size, 2);
  // Blocks arrive 16-aligned from the streaming system; vectors' storage is.
  vehicle_mesh mesh;
  if (vehicle_mesh_parse("fuzz.ccar_pc", parts[0].data(), parts[0].size(), parts[1].data(), parts[1].size(), &mesh))
    vehicle_mesh_build(&mesh);
  vehicle_mesh_release(&mesh);
}

void init() {
  kit_system_init(kit_system_info{});
  shape_registry_init();
  static static_mempool morph_memory{1u << 16, "fuzz morphs"};
  rl_morph_container_pool().init(&morph_memory);
}

}  // namespace

ZVK_FUZZ_TARGET(vehicle_mesh, seeds, run, init);
