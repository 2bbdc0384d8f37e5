// Building a parsed vehicle mesh container (MOPP codes, render mesh, materials, morph, collision
// model), the table of loaded containers and the stream type's callbacks.
#include "vehicles/mesh/vehicle_mesh.h"

#include <cmath>

#include "app/stream2.h"
#include "base/hash_table.h"
#include "base/message.h"
#include "base/path.h"
#include "base/text.h"
#include "base/thread.h"
#include "physics/collision_model.h"
#include "physics/mesh_shape.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_shape.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/morph.h"
#include "world/materials.h"

namespace {

using vehicle_mesh_table_type = str_data_hash_table<vehicle_mesh*, VEHICLE_MESH_TABLE_SIZE, VEHICLE_MESH_NAME_SIZE>;
// Holds the containers by raw pointer and owns them: vehicle_mesh_on_load inserts one only after
// its build has succeeded, and vehicle_mesh_on_unload deletes it.
vehicle_mesh_table_type vehicle_mesh_table;

// Sets the message and returns false, so a failing step can report and give up in one return
// statement.
bool refuse(const vehicle_mesh* m, const char* what) {
  msg_set("Vehicle mesh %s: %s", m->name, what);
  return false;
}

// Keeps the reason a lower reader left and names the container and the field before it.
bool refuse_with_reason(const vehicle_mesh* m, const char* what) {
  // The reason is copied out first because msg_set formats a new message, and the text it would
  // quote is the thread's current one.
  char reason[THREAD_MESSAGE_SIZE];
  str_ncopy(reason, *thread_scratch_text() ? thread_scratch_text() : "refused", sizeof reason);
  msg_set("Vehicle mesh %s: %s (%s)", m->name, what, reason);
  return false;
}

// Fills m->mopps index by index from the offsets the parser kept; an entry without an offset stays
// null. Each reader gets everything from its offset to the end of the block, since the parser
// checked only where a code starts: in a block of 1000 bytes, offset 960 leaves it 40.
bool build_mopps(vehicle_mesh* m) {
  for (size_t i = 0; i < m->mopp_offsets.size(); ++i) {
    const uint32_t at = m->mopp_offsets[i];
    if (at == VEHICLE_OFFSET_NONE) continue;
    // Cleared so that a refusal without a text of its own is reported as "refused" and not with a
    // message left by earlier work.
    msg_clear();
    m->mopps[i] = mopp_code_from_block(m->block + at, m->block_size - at);
    if (!m->mopps[i]) return refuse_with_reason(m, "MOPP block");
  }
  // The parser has bounded the indices, so a negative one can only be -1, no code. The pointers
  // handed out are borrowed: the references stay in m->mopps, and several parts may share one
  // index.
  auto code = [m](int32_t index) { return index < 0 ? nullptr : m->mopps[static_cast<size_t>(index)]; };
  m->chassis_mopp_code = code(m->chassis_mopp);
  for (vehicle_mesh_part& part : m->parts) part.mopp_code = code(part.mopp);
  return true;
}

// Turns the parsed records into render objects. Each record pointer is nulled as soon as an object
// takes the record over, so after a failure at any step vehicle_mesh_release frees it once, either
// through its object or as a leftover record.
bool build_render(vehicle_mesh* m) {
  m->mesh = rl_mesh_new();
  if (!m->mesh) return refuse(m, "mesh (no free mesh)");
  rl_mesh_create_buffers(m->mesh, m->mesh_data);
  m->mesh_data = nullptr;  // the mesh owns it
  for (size_t i = 0; i < m->material_records.size(); ++i) {
    rl_material* material = rl_material_new();
    if (!material) return refuse(m, "material (no memory)");
    material->params = m->material_records[i];
    m->material_records[i] = nullptr;
    // Recorded before the library is asked, so a material the library refuses is still found and
    // released by vehicle_mesh_release.
    m->materials.push_back(material);
    // Handles carry a serial in their upper half and may read negative: only -1 is a refusal.
    const int32_t handle = rl_material_library_add(material);
    if (handle == -1) return refuse(m, "material (library full)");
    m->material_handles.push_back(static_cast<uint32_t>(handle));
  }
  m->material_map = rl_material_map_new(m->material_handles.data(), static_cast<uint32_t>(m->material_handles.size()));
  if (!m->material_map) return refuse(m, "material map");
  // A container without a morph is complete here, and m->morph stays null.
  if (!m->morph_data) return true;
  m->morph = rl_morph_container_new();
  if (!m->morph) return refuse(m, "morph (no free container)");
  rl_morph_container_attach(m->morph, m->morph_data);
  m->morph_data = nullptr;
  return true;
}

// Part materials: the file's name hash becomes the name CRC of the first material row whose name
// hashes the same; a hash no row matches stays.
void settle_part_materials(vehicle_mesh* m) {
  const materials_tables& tables = materials_main();
  for (vehicle_mesh_part& part : m->parts) {
    for (int i = 0; i < tables.material_count; ++i) {
      // Compares the file's hash with the row's. The search has to stop at the first match,
      // because part.material then holds a CRC and a later row's hash could match that by chance.
      if (vehicle_material_name_hash(tables.materials[i].name) != part.material) continue;
      part.material = tables.materials[i].name_crc;
      break;
    }
  }
}

// One row no longer than 0.001 is enough to condemn the whole matrix, for example an inertia whose
// up row is all zeros.
bool degenerate(const matrix33& m) {
  for (const vector3* row : {&m.right, &m.up, &m.forward}) {
    const float length = vector3_length(*row);
    if (!(length > 0.001f)) return true;  // also a row that is not finite
  }
  return false;
}

// The parser stores a part's centre of mass and inertia as they come, so they are put right here.
// Rows that are not finite become zero before the clamp, which then has numbers to work on.
void repair_inertia(vehicle_mesh_part* part) {
  if (degenerate(part->inertia)) {
    for (vector3* row : {&part->inertia.right, &part->inertia.up, &part->inertia.forward})
      if (!vector3_is_finite(*row)) *row = vector3{};
    inertia_clamp(&part->inertia, 0.5f, 0.1f);
  }
  if (!vector3_is_finite(part->centre_of_mass)) part->centre_of_mass = vector3{};
}

// Enters a made box in the registry; false (the shape dropped) when the kit or a full registry
// refuses: a container never stands on slot 0, the registry's own default box.
bool add_box(vehicle_mesh* m, kit_shape* shape, int32_t* slot) {
  // The caller clears the thread's message before making the shape, so the reason quoted here
  // belongs to that attempt.
  if (!shape) return refuse_with_reason(m, "box shape");
  const int index = shape_registry_add(shape);
  if (index == SHAPE_INDEX_NONE) {
    kit_shape_remove_reference(shape);
    return refuse(m, "box shape (the shape registry is full)");
  }
  // Recorded at once, so release_slots gives the slot back even when a later box fails.
  m->shape_slots.push_back(index);
  *slot = index;
  return true;
}

// The chassis box: a plain box with its own convex radius.
kit_shape* chassis_box(const vector3& half_extents) {
  collision_shape_desc desc;
  desc.kind = COLLISION_SHAPE_BOX;
  desc.half_extents = half_extents;
  desc.convex_radius = VEHICLE_CHASSIS_BOX_CONVEX_RADIUS;
  msg_clear();
  return collision_shape_build(desc);
}

// Registers the packfile's shapes and returns their registry slots in file order. Without a
// packfile or shapes the list stays empty, which is enough: the parser then accepts only -1 as a
// shape index, so nothing looks into it.
bool load_packfile(vehicle_mesh* m, std::vector<int>* slots) {
  if (m->packfile == VEHICLE_OFFSET_NONE || m->shape_count == 0) return true;
  slots->assign(m->shape_count, SHAPE_INDEX_NONE);
  uint32_t size = 0, count = 0;
  msg_clear();
  if (!physkit_packfile_load(m->block + m->packfile, m->packfile_size, slots->data(), static_cast<int>(slots->size()),
                             &size, &count) ||
      count != m->shape_count) {
    char reason[THREAD_MESSAGE_SIZE];
    str_ncopy(reason, *thread_scratch_text() ? thread_scratch_text() : "refused", sizeof reason);
    msg_set("physkit_vehicle_load_collision_model: Failed to load the collision models! (vehicle mesh %s: %s)", m->name,
            reason);
    return false;
  }
  // From here the container holds these slots, and release_slots returns them together with the
  // boxes' slots.
  m->shape_slots.insert(m->shape_slots.end(), slots->begin(), slots->end());
  return true;
}

void release_slots(vehicle_mesh* m) {
  for (int slot : m->shape_slots) shape_registry_release(slot);
  m->shape_slots.clear();
}

}  // namespace

// Replaces the file's shape indices by registry slots in place, so it may run only once per
// container: a second run would take slots for file indices. Parts with a shape are done first;
// the -1 left on the others marks those that still need a box.
bool physkit_vehicle_load_collision_model(vehicle_mesh* m) {
  std::vector<int> slots;  // sized by the packfile's own count, which the indices were checked against
  if (!load_packfile(m, &slots)) return false;
  if (m->chassis_shape != -1) m->chassis_shape = slots[static_cast<size_t>(m->chassis_shape)];
  for (vehicle_mesh_part& part : m->parts) {
    if (part.shape == -1) continue;
    part.shape = slots[static_cast<size_t>(part.shape)];
    repair_inertia(&part);
  }
  if (m->chassis_shape == -1) {
    // The extents come from the built render mesh, so build_render must have run. A sub-mesh of 2
    // by 1.5 by 4 is lowered to a height of 1.2 and gives half extents of 1, 0.6 and 2. No centre
    // is passed on, unlike for the part boxes below.
    vector3 min, max;
    rl_mesh_get_submesh_bbox(m->mesh, m->chassis_submesh, &min, &max);
    vector3 size = max - min;
    size.y *= VEHICLE_CHASSIS_BOX_HEIGHT_SCALE;
    if (!add_box(m, chassis_box(size * 0.5f), &m->chassis_shape)) return false;
  }
  if (degenerate(m->chassis_inertia)) m->chassis_inertia = matrix33{};
  for (vehicle_mesh_part& part : m->parts) {
    if (part.shape != -1) continue;
    vector3 min, max;
    rl_mesh_get_submesh_bbox(m->mesh, part.submesh, &min, &max);
    // A sub-mesh from (0, 0, 0) to (1, 2, 0.1) gives half extents (0.5, 1, 0.05) around the centre
    // (0.5, 1, 0.05).
    const vector3 centre = (min + max) * 0.5f;
    msg_clear();
    if (!add_box(m, physics_box_shape_create((max - min) * 0.5f, quaternion{}, centre), &part.shape)) return false;
    box_inertia_diagonal(&part.centre_of_mass, &part.inertia, min, max, VEHICLE_PART_BOX_MASS);
    // Set after the inertia call, which also takes centre_of_mass as an output; the box's centre
    // is what must remain. The part's own mass is left as read, the fixed box mass serving only
    // the inertia.
    part.centre_of_mass = centre;
    repair_inertia(&part);
  }
  return true;
}

// The collision model comes last because its box fallbacks measure the finished render mesh. The
// first failing step ends the build with its message in place.
bool vehicle_mesh_build(vehicle_mesh* m) {
  if (!build_mopps(m) || !build_render(m)) return false;
  settle_part_materials(m);
  return physkit_vehicle_load_collision_model(m);
}

// Works on a container at any stage, from partly parsed to fully built. Pointers are nulled and
// lists emptied as they are released, but the parts keep their old slots and borrowed MOPP
// pointers, so the container is then fit only for deletion.
void vehicle_mesh_release(vehicle_mesh* m) {
  if (!m) return;
  rl_mesh_release(m->mesh);
  m->mesh = nullptr;
  rl_material_map_release(m->material_map);
  m->material_map = nullptr;
  if (m->morph) m->morph->release();
  m->morph = nullptr;
  for (rl_material* material : m->materials) {
    // The library entry goes first, while the material it refers to still exists.
    rl_material_library_remove(material);
    rl_material_release(material);
  }
  m->materials.clear();
  for (physkit_mopp_code*& code : m->mopps) {
    mopp_code_remove_reference(code);
    code = nullptr;
  }
  release_slots(m);
  // Records read but never handed to an object.
  rl_mesh_data_free(m->mesh_data);
  m->mesh_data = nullptr;
  for (rl_material_params*& params : m->material_records) {
    rl_material_params_free(params);
    params = nullptr;
  }
  rl_morph_record_free(m->morph_data);
  m->morph_data = nullptr;
}

// Parses, builds and only then enters the container, so a look-up cannot find a half-built one. A
// name already loaded is refused and the first container stays in place.
bool vehicle_mesh_on_load(const char* name, stream2_container*, void* cpu, uint32_t cpu_size, void* gpu,
                          uint32_t gpu_size) {
  char key[VEHICLE_MESH_NAME_SIZE];
  path_strip_extension(key, sizeof key, name ? name : "");
  if (!thread_is_main()) {
    msg_set("Vehicle mesh %s: loaded off the main thread", key);
    return false;
  }
  if (vehicle_mesh_table.find(key)) {
    msg_set("Vehicle mesh %s: loaded already", key);
    return false;
  }
  if (vehicle_mesh_table.count() >= VEHICLE_MESH_TABLE_SIZE) {
    msg_set("Vehicle mesh %s: the vehicle mesh table is full (%d containers)", key, VEHICLE_MESH_TABLE_SIZE);
    return false;
  }
  vehicle_mesh* m = new vehicle_mesh;
  if (!vehicle_mesh_parse(key, static_cast<const uint8_t*>(cpu), cpu_size, static_cast<const uint8_t*>(gpu), gpu_size,
                          m) ||
      !vehicle_mesh_build(m)) {
    // Saved before the clean-up, whose calls could leave another text in the thread's message, and
    // set again afterwards.
    char reason[THREAD_MESSAGE_SIZE];
    str_ncopy(reason, thread_scratch_text(), sizeof reason);
    vehicle_mesh_release(m);
    delete m;
    msg_set("%s", reason);
    return false;
  }
  vehicle_mesh_table.insert(key, m);  // room and a free name were checked above
  return true;
}

// Strips the name the same way as the load does, so both arrive at the same key. An unknown name,
// such as one whose load was refused, is ignored.
void vehicle_mesh_on_unload(const char* name, stream2_container*) {
  char key[VEHICLE_MESH_NAME_SIZE];
  path_strip_extension(key, sizeof key, name ? name : "");
  if (!thread_is_main()) return;
  vehicle_mesh** found = vehicle_mesh_table.find(key);
  if (!found) return;
  vehicle_mesh* m = *found;
  vehicle_mesh_release(m);
  vehicle_mesh_table.erase(key);
  delete m;
}

// The result is borrowed and ends with the container's unload. Off the main thread the answer is
// null even for a loaded name, so null does not prove that it is absent.
vehicle_mesh* vehicle_mesh_find(const char* name) {
  if (!name || !thread_is_main()) return nullptr;
  char key[VEHICLE_MESH_NAME_SIZE];
  path_strip_extension(key, sizeof key, name);
  vehicle_mesh** found = vehicle_mesh_table.find(key);
  return found ? *found : nullptr;
}

int vehicle_mesh_count() { return static_cast<int>(vehicle_mesh_table.count()); }

void vehicle_mesh_unload_all() {
  if (!thread_is_main()) return;
  // Asks for the first entry anew on each turn, because the unload erases the entry the slot stood
  // for.
  for (uint32_t slot = vehicle_mesh_table.first(); slot != vehicle_mesh_table_type::NONE;
       slot = vehicle_mesh_table.first()) {
    char key[VEHICLE_MESH_NAME_SIZE];
    // Copied because the erase takes away the entry that holds the key.
    str_ncopy(key, vehicle_mesh_table.key(slot), sizeof key);
    vehicle_mesh_on_unload(key, nullptr);
  }
}

bool vehicle_mesh_stream_type_register() {
  const stream2_ext_pair pairs[] = {{".ccar_pc", ".gcar_pc"}};
  return stream_type_register(VEHICLE_MESH_STREAM_TYPE, "Vehicles", 16, 16, vehicle_mesh_on_load,
                              vehicle_mesh_on_unload, pairs, 1);
}
