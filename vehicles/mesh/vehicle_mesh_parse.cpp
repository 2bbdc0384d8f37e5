// Reading a vehicle mesh container into native records: headers before bodies, every offset,
// count and size checked against the block (in 64 bits) before anything is read.
#include <cmath>
#include <strings.h>

#include <cstring>

#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/text.h"
#include "physics/collision_model.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/morph.h"
#include "vehicles/mesh/vehicle_mesh.h"

namespace {

// Offset 0 is the container's version word, so it cannot be a morph; the morph field takes it as
// "none" alongside VEHICLE_OFFSET_NONE.
constexpr uint32_t MORPH_NONE = 0;
constexpr uint64_t MORPH_GPU_ALIGN = 64;

// A view of the CPU block with the name for messages; it owns neither. The readers below check
// nothing themselves, so each offset must first have passed fits or lie in the header, whose size
// read_header checks.
struct parser {
  const char* name;
  const uint8_t* block;
  size_t size;

  bool fail(const char* what) const {
    msg_set("Vehicle mesh %s: %s", name, what);
    return false;
  }
  // The offset is tested first, since size - offset would wrap for an offset beyond the end. In a
  // block of 1000 bytes, 5 entries of 24 at offset 900 need 120 bytes where 100 are left, so they
  // are refused; no entries at offset 1000 pass.
  bool fits(uint64_t offset, uint64_t count, uint64_t entry_size) const {
    return offset <= size && count * entry_size <= size - offset;
  }
  uint32_t u32(size_t at) const { return load_le32(block + at); }
  int32_t i32(size_t at) const { return static_cast<int32_t>(load_le32(block + at)); }
  float f32(size_t at) const {
    // The bits go through an integer so that the byte order is settled before they are taken as a
    // float.
    uint32_t bits = load_le32(block + at);
    float f;
    memcpy(&f, &bits, 4);
    return f;
  }
  vector3 vec(size_t at) const { return {f32(at), f32(at + 4), f32(at + 8)}; }
  matrix33 mat(size_t at) const { return {vec(at), vec(at + 12), vec(at + 24)}; }
};

bool finite(const matrix33& m) {
  return vector3_is_finite(m.right) && vector3_is_finite(m.up) && vector3_is_finite(m.forward);
}

// A matrix43 (rotation rows, then the position); false when a value is not finite.
bool read_transform(const parser& p, size_t at, matrix43* out) {
  // Takes 48 bytes: three rows of 12, then the position at 36. The output is written even when the
  // answer is false, so callers must give up on it then.
  out->orientation = p.mat(at);
  out->position = p.vec(at + 36);
  return finite(out->orientation) && vector3_is_finite(out->position);
}

// A counted list: the field holds an offset (or none) to a u32 count followed by the entries.
bool read_prop_points(const parser& p, size_t field, const char* what, std::vector<prop_point>* out) {
  const uint32_t offset = p.u32(field);
  // No list is a valid answer and leaves the output empty.
  if (offset == VEHICLE_OFFSET_NONE) return true;
  // The count itself must lie in the block before it can be read; only then can the entries behind
  // it be checked.
  if (!p.fits(offset, 1, 4)) return p.fail(what);
  const uint32_t count = p.u32(offset);
  if (!p.fits(uint64_t{offset} + 4, count, VEHICLE_PROP_POINT_SIZE)) return p.fail(what);
  // Sized only after the entries are known to fit, so a wild count cannot ask for more memory than
  // the block justifies: 1 MiB holds at most 20164 points of 52 bytes.
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    // An entry is the name CRC in 4 bytes and a transform in the other 48.
    const size_t at = offset + 4 + size_t{i} * VEHICLE_PROP_POINT_SIZE;
    (*out)[i].name_crc = p.u32(at);
    if (!read_transform(p, at + 4, &(*out)[i].transform)) return p.fail(what);
  }
  return true;
}

// Each group's on and off sub-meshes are -1 or below `submeshes`.
bool read_prop_groups(const parser& p, uint32_t offset, uint32_t count, uint32_t submeshes, const char* what,
                      std::vector<prop_point_group>* out) {
  // Here the count and the offset are separate fields, so with a count of 0 the offset is not
  // looked at and may hold anything.
  if (count == 0) return true;
  if (offset == VEHICLE_OFFSET_NONE || !p.fits(offset, count, VEHICLE_PROP_GROUP_SIZE)) return p.fail(what);
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = offset + size_t{i} * VEHICLE_PROP_GROUP_SIZE;
    prop_point_group& g = (*out)[i];
    // The leading bytes are kept raw; on_submesh and off_submesh below read from this copy, so it
    // has to be made before the check.
    memcpy(g.data, p.block + at, VEHICLE_PROP_GROUP_DATA_SIZE);
    for (int32_t submesh : {g.on_submesh(), g.off_submesh()})
      if (submesh < -1 || (submesh >= 0 && static_cast<uint32_t>(submesh) >= submeshes))
        return p.fail("prop point group submesh index");
    // The two fields at 56 and 68 lie inside the record already checked, but the lists they point
    // to may be anywhere in the block, so read_prop_points checks those anew.
    if (!read_prop_points(p, at + 56, what, &g.points) || !read_prop_points(p, at + 68, what, &g.second_points))
      return false;
  }
  return true;
}

// Reads the points of each set from wherever its record points and works out their mean, which the
// file does not supply.
bool read_point_sets(const parser& p, uint32_t offset, uint32_t count, std::vector<vehicle_point_set>* out) {
  if (count == 0) return true;
  if (offset == VEHICLE_OFFSET_NONE || !p.fits(offset, count, VEHICLE_POINT_SET_SIZE)) return p.fail("point_sets");
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = offset + size_t{i} * VEHICLE_POINT_SET_SIZE;
    vehicle_point_set& s = (*out)[i];
    const uint32_t points = p.u32(at);
    const uint32_t first = p.u32(at + 16);
    s.second_offset = p.u32(at + 20);
    // A set without points has no mean.
    if (points == 0) return p.fail("point set without points");
    if (first == VEHICLE_OFFSET_NONE || !p.fits(first, points, 12)) return p.fail("point set points");
    // This offset is only kept, not followed, so it is checked just for not lying past the end.
    if (s.second_offset != VEHICLE_OFFSET_NONE && s.second_offset > p.size) return p.fail("point set second array");
    s.points.resize(points);
    vector3 sum;
    for (uint32_t k = 0; k < points; ++k) {
      s.points[k] = p.vec(first + size_t{k} * 12);
      if (!vector3_is_finite(s.points[k])) return p.fail("point set points");
      sum += s.points[k];
    }
    // The points (0, 0, 0) and (2, 0, 4) give the centre (1, 0, 2). The division is sound because
    // a set with no points was refused above.
    s.centre = sum * (1.0f / static_cast<float>(points));
  }
  return true;
}

// Notes where each MOPP code starts without reading it; build_mopps makes the codes later. An
// entry may be "none" and still keeps its place, so the indices held by the chassis and the parts
// stay right.
bool read_mopps(const parser& p, vehicle_mesh* m) {
  const uint32_t count = p.u32(20), offset = p.u32(24);
  if (count == 0) return true;
  if (offset == VEHICLE_OFFSET_NONE || !p.fits(offset, count, 4)) return p.fail("mopps");
  m->mopp_offsets.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = p.u32(offset + size_t{i} * 4);
    if (at != VEHICLE_OFFSET_NONE && at >= p.size) return p.fail("MOPP block offset");
    m->mopp_offsets[i] = at;
  }
  // As long as mopp_offsets, because build_mopps walks both lists with one index. The nulls also
  // let a release before the build find no codes.
  m->mopps.assign(count, nullptr);
  return true;
}

// With 3 offsets the valid values are -1, 0, 1 and 2. An index in range may still name an entry
// without a code, which gives the part a null code.
bool mopp_index_ok(const vehicle_mesh* m, int32_t index) {
  return index == -1 || (index >= 0 && static_cast<size_t>(index) < m->mopp_offsets.size());
}

// Relies on shape_count, so read_packfile must have run. The sign is tested before the cast, which
// would turn -2 into 4294967294.
bool shape_index_ok(const vehicle_mesh* m, int32_t index) {
  return index == -1 || (index >= 0 && static_cast<uint32_t>(index) < m->shape_count);
}

// Unlike the two checks above this one refuses -1, so callers that allow "no sub-mesh" test for it
// themselves. It needs mesh_data, hence read_render first; lod_count serves as the number of
// sub-meshes.
bool submesh_index_ok(const vehicle_mesh* m, int32_t index) {
  return index >= 0 && static_cast<uint32_t>(index) < m->mesh_data->lod_count;
}

// The collision-model header only: its size and shape count. The shapes are read when they are built.
bool read_packfile(const parser& p, vehicle_mesh* m) {
  m->packfile = p.u32(16);
  if (m->packfile == VEHICLE_OFFSET_NONE) return true;
  if (!p.fits(m->packfile, 1, COLLISION_MODEL_HEADER_SIZE)) return p.fail("packfile");
  // The total size can be read only once the header is known to fit. It must then cover at least
  // that header and stay inside the block.
  const uint32_t total = p.u32(m->packfile + 8);
  m->shape_count = p.u32(m->packfile + 12);
  if (total < COLLISION_MODEL_HEADER_SIZE || !p.fits(m->packfile, 1, total)) return p.fail("packfile size");
  // Every shape record takes at least 8 bytes: a longer list cannot fit the block.
  if (uint64_t{m->shape_count} * 8 > total) return p.fail("packfile shape count");
  m->packfile_size = total;
  return true;
}

// Reads the mesh, the material records and the optional morph into records that m owns at once, so
// vehicle_mesh_release can free them after a later failure. The mesh is the one item that must be
// present.
bool read_render(const parser& p, const uint8_t* gpu, size_t gpu_size, vehicle_mesh* m) {
  const uint32_t mesh = p.u32(36);
  if (mesh == VEHICLE_OFFSET_NONE || mesh >= p.size) return p.fail("mesh");
  // The mesh reader moves gpu_pos past its own data, and the morph's place in the GPU half is
  // worked out from where it stops.
  size_t cpu_pos = mesh, gpu_pos = 0;
  m->mesh_data = rl_mesh_read_both(p.block, p.size, &cpu_pos, gpu, gpu ? gpu_size : 0, &gpu_pos);
  if (!m->mesh_data) {
    // Copied before msg_set puts the container's name around it, as the reason is the thread's
    // current message.
    char reason[THREAD_MESSAGE_SIZE];
    str_ncopy(reason, thread_scratch_text(), sizeof reason);
    msg_set("Vehicle mesh %s: mesh (%s)", p.name, reason);
    return false;
  }
  const uint32_t map = p.u32(40), materials = p.u32(44), count = p.u32(48), shared = p.u32(52);
  // The map must have room for count + 1 words, though it is not read here: build_render makes its
  // own map from the library handles. Widening the count first keeps the + 1 from wrapping to 0 at
  // 4294967295.
  if (count > 0 && (map == VEHICLE_OFFSET_NONE || !p.fits(map, uint64_t{count} + 1, 4))) return p.fail("material_map");
  if (count > 0 && (materials == VEHICLE_OFFSET_NONE || !p.fits(materials, count, 4))) return p.fail("materials");
  if (shared != VEHICLE_OFFSET_NONE && shared > p.size) return p.fail("material_block");
  const uint8_t* shared_data = shared == VEHICLE_OFFSET_NONE ? nullptr : p.block + shared;
  // The shared data has no length of its own here, so the material reader may go as far as the end
  // of the block.
  const size_t shared_size = shared == VEHICLE_OFFSET_NONE ? 0 : p.size - shared;
  // All entries start as null, so if record 3 fails, the release finds three records to free and
  // nulls after them.
  m->material_records.assign(count, nullptr);
  for (uint32_t i = 0; i < count; ++i) {
    size_t pos = p.u32(materials + size_t{i} * 4);
    if (pos >= p.size) return p.fail("material record offset");
    m->material_records[i] = rl_material_read(p.block, p.size, &pos, shared_data, shared_size);
    if (!m->material_records[i]) {
      char reason[THREAD_MESSAGE_SIZE];
      str_ncopy(reason, thread_scratch_text(), sizeof reason);
      msg_set("Vehicle mesh %s: material %u (%s)", p.name, i, reason);
      return false;
    }
  }
  const uint32_t morph = p.u32(56);
  if (morph == MORPH_NONE || morph == VEHICLE_OFFSET_NONE) return true;
  if (morph >= p.size) return p.fail("morph");
  // The morph's GPU part starts at the next multiple of 64 after the mesh's.
  const uint64_t gpu_at = (uint64_t{gpu_pos} + MORPH_GPU_ALIGN - 1) / MORPH_GPU_ALIGN * MORPH_GPU_ALIGN;
  // A mesh that ends at GPU byte 130 puts the morph at 192, and one that ends at 128 leaves it at
  // 128. The rounding can carry the start past the end of the GPU half, so it is checked here
  // before it is used as a position.
  if (!gpu || gpu_at > gpu_size) return p.fail("morph GPU data");
  size_t cpu_at = morph, gpu_cursor = static_cast<size_t>(gpu_at);
  m->morph_gpu_offset = static_cast<uint32_t>(gpu_at);
  m->morph_data = rl_morph_read(p.block, p.size, &cpu_at, gpu, gpu_size, &gpu_cursor);
  if (!m->morph_data) {
    char reason[THREAD_MESSAGE_SIZE];
    str_ncopy(reason, thread_scratch_text(), sizeof reason);
    msg_set("Vehicle mesh %s: morph (%s)", p.name, reason);
    return false;
  }
  return true;
}

// Runs after read_parts, since the number of parts bounds the indices in each record.
bool read_constraints(const parser& p, vehicle_mesh* m) {
  const uint32_t count = p.u32(28), offset = p.u32(32);
  if (count == 0) return true;
  if (offset == VEHICLE_OFFSET_NONE || !p.fits(offset, count, VEHICLE_MESH_CONSTRAINT_SIZE))
    return p.fail("constraints");
  const int parts = static_cast<int>(m->parts.size());
  m->constraints.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = offset + size_t{i} * VEHICLE_MESH_CONSTRAINT_SIZE;
    vehicle_mesh_constraint& c = m->constraints[i];
    c.kind = p.i32(at);
    // Both indices are 16 bits wide and signed, so 0xffff is read as -1 and refused below.
    c.other = static_cast<int16_t>(load_le16(p.block + at + 12));
    c.part = static_cast<int16_t>(load_le16(p.block + at + 68));
    if (c.kind < VEHICLE_CONSTRAINT_BALL || c.kind > VEHICLE_CONSTRAINT_RAGDOLL) return p.fail("constraint kind");
    // These indices count the parts from 1. With 5 parts, part may be 1 to 5 and other 0 to 5, so
    // a value must be lowered by one before it indexes m->parts.
    if (c.other < 0 || c.other > parts || c.part < 1 || c.part > parts) return p.fail("constraint part index");
    if (!read_transform(p, at + 72, &c.frame)) return p.fail("constraint frame");
    c.break_threshold = p.f32(at + 120);
    // The word at 124 is kept twice, as an integer in limited and as a float in values[0]; the
    // other five values follow from 128.
    c.limited = p.u32(at + 124);
    c.values[0] = p.f32(at + 124);
    for (int k = 1; k < 6; ++k) c.values[k] = p.f32(at + 124 + 4 * size_t(k));
  }
  return true;
}

// Fills one part from its 240-byte record. The parts list already has its final length, so a
// parent or child may name a part that is read later. The prop groups and the sub-mesh check need
// the mesh, the shape and MOPP checks the counts read before it.
bool read_part(const parser& p, const vehicle_mesh* m, size_t at, vehicle_mesh_part* part) {
  const int parts = static_cast<int>(m->parts.size());
  part->kind = p.u32(at);
  part->damage_class = p.u32(at + 4);
  part->material = p.u32(at + 8);
  part->flags = p.u32(at + 12);
  part->parent = p.i32(at + 16);
  if (part->damage_class > VEHICLE_DAMAGE_CLASS_MAX) return p.fail("part damage_class");
  if (part->parent < -1 || part->parent >= parts) return p.fail("part parent index");
  const uint32_t child_count = p.u32(at + 20), children = p.u32(at + 24);
  if (child_count > 0) {
    if (children == VEHICLE_OFFSET_NONE || !p.fits(children, child_count, 4)) return p.fail("part children");
    part->children.resize(child_count);
    for (uint32_t k = 0; k < child_count; ++k) {
      part->children[k] = p.i32(children + size_t{k} * 4);
      if (part->children[k] < 0 || part->children[k] >= parts) return p.fail("part child index");
    }
  }
  part->rotation = p.mat(at + 28);
  part->position = p.vec(at + 64);
  if (!finite(part->rotation) || !vector3_is_finite(part->position)) return p.fail("part transform");
  memcpy(part->name, p.block + at + 76, VEHICLE_PART_NAME_SIZE);
  // The name must end within its field, since vehicle_mesh_part_find compares it as a C string and
  // would otherwise run on into the next members.
  if (!memchr(part->name, 0, VEHICLE_PART_NAME_SIZE)) return p.fail("part name");
  part->submesh = p.i32(at + 116);
  if (!read_prop_points(p, at + 120, "part prop_points", &part->prop_points) ||
      !read_prop_groups(p, p.u32(at + 132), p.u32(at + 128), m->mesh_data->lod_count, "part prop_groups",
                        &part->prop_groups))
    return false;
  // The hinge is optional and lies outside the record: axis, pivot and greatest angle in 28 bytes.
  // has_hinge tells whether the part has one.
  const uint32_t hinge = p.u32(at + 136);
  if (hinge != VEHICLE_OFFSET_NONE) {
    if (!p.fits(hinge, 1, VEHICLE_HINGE_SIZE)) return p.fail("part hinge");
    part->has_hinge = true;
    part->hinge = {p.vec(hinge), p.vec(hinge + 12), p.f32(hinge + 24)};
    if (!vector3_is_finite(part->hinge.axis) || !vector3_is_finite(part->hinge.pivot) ||
        !std::isfinite(part->hinge.max_angle))
      return p.fail("part hinge");
  }
  part->deform_rotation = {p.f32(at + 140), p.f32(at + 144), p.f32(at + 148), p.f32(at + 152)};
  part->deform_offset = p.vec(at + 156);
  part->reserved_index = p.i32(at + 168);
  part->first_shape_key = p.i32(at + 172);
  part->shape_key_count = p.u32(at + 176);
  part->shape = p.i32(at + 180);
  part->mopp = p.i32(at + 184);
  if (!shape_index_ok(m, part->shape)) return p.fail("part shape index");
  // A part drawn by nothing (-1) needs a shape of its own: its box would come from its sub-mesh.
  if ((part->submesh != -1 || part->shape == -1) && !submesh_index_ok(m, part->submesh))
    return p.fail("part submesh index");
  if (!mopp_index_ok(m, part->mopp)) return p.fail("part mopp index");
  // Mass, centre of mass and inertia are taken without a check. A centre that is not finite or an
  // inertia with a vanishing row does not refuse the container;
  // physkit_vehicle_load_collision_model repairs it.
  part->mass = p.f32(at + 188);
  part->centre_of_mass = p.vec(at + 192);
  part->inertia = p.mat(at + 204);
  return true;
}

// Parents and children name parts in range (checked as read); here every parent chain must end at
// a root, so the tree has no cycle.
bool tree_ok(const parser& p, const vehicle_mesh* m) {
  const int parts = static_cast<int>(m->parts.size());
  for (int i = 0; i < parts; ++i) {
    int at = i;
    for (int steps = 0; at != -1; ++steps) {
      // A sound chain passes each part once at most, so more steps than parts means it goes round.
      // With 2 parts that name each other as parent the walk reaches step 3 and is refused; a part
      // that is its own parent is caught the same way.
      if (steps > parts) return p.fail("part tree has a cycle");
      at = m->parts[static_cast<size_t>(at)].parent;
    }
  }
  return true;
}

// Reads the part records, which follow directly on the header, and then settles what can be judged
// only with all of them in hand: the tree and the common damage class.
bool read_parts(const parser& p, vehicle_mesh* m) {
  const uint32_t count = p.u32(164);
  if (count > VEHICLE_MESH_MAX_PARTS) return p.fail("part_count above 66");
  if (!p.fits(VEHICLE_MESH_HEADER_SIZE, count, VEHICLE_MESH_PART_SIZE)) return p.fail("parts");
  // Sized once before the loop: read_part takes its index limit from this length, and the pointers
  // passed to it must stay good.
  m->parts.resize(count);
  for (uint32_t i = 0; i < count; ++i)
    if (!read_part(p, m, VEHICLE_MESH_HEADER_SIZE + size_t{i} * VEHICLE_MESH_PART_SIZE, &m->parts[i])) return false;
  if (!tree_ok(p, m)) return false;
  // A container whose parts are all of class 1 has them all of class 3.
  bool all_one = count > 0;
  // A single part of another class leaves every class as read. A container without parts does not
  // count as all of class 1.
  for (const vehicle_mesh_part& part : m->parts) all_one = all_one && part.damage_class == 1;
  if (all_one)
    for (vehicle_mesh_part& part : m->parts) part.damage_class = 3;
  return true;
}

// block_b: the animations of the vehicle's first prop points (no more than it has), each an
// offset and a quaternion; every value finite.
bool read_prop_animations(const parser& p, vehicle_mesh* m) {
  // Runs after the vehicle's prop points are read, because their number limits the count.
  // Animation i belongs to prop point i, and points beyond the count have none.
  if (m->block_b == VEHICLE_OFFSET_NONE) return true;
  if (!p.fits(m->block_b, 1, 4)) return p.fail("block_b");
  const uint32_t count = p.u32(m->block_b);
  if (count > m->prop_points.size() || !p.fits(uint64_t{m->block_b} + 4, count, VEHICLE_PROP_ANIMATION_SIZE))
    return p.fail("block_b prop point animations");
  m->prop_animations.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = m->block_b + 4 + size_t{i} * VEHICLE_PROP_ANIMATION_SIZE;
    prop_point_animation& a = m->prop_animations[i];
    a.offset = p.vec(at);
    a.rotation = {p.f32(at + 12), p.f32(at + 16), p.f32(at + 20), p.f32(at + 24)};
    // The quaternion's first three values are put in a vector only to share its finite check; w is
    // tested on its own.
    const vector3 axis{a.rotation.x, a.rotation.y, a.rotation.z};
    if (!vector3_is_finite(a.offset) || !vector3_is_finite(axis) || !std::isfinite(a.rotation.w))
      return p.fail("block_b prop point animation value");
  }
  return true;
}

// The size check comes first and serves the other readers too: their fixed header fields end at
// byte 168, the header's size, so they read them without a check of their own.
bool read_header(const parser& p, vehicle_mesh* m) {
  if (p.size < VEHICLE_MESH_HEADER_SIZE) return p.fail("header truncated");
  const uint32_t version = p.u32(0);
  if (version != VEHICLE_MESH_VERSION) {
    msg_set("Vehicle mesh %s: version %u (expected %u)", p.name, version, VEHICLE_MESH_VERSION);
    return false;
  }
  const uint32_t door = p.u32(4);
  if (door != VEHICLE_OFFSET_NONE) {
    if (!p.fits(door, 1, VEHICLE_DOOR_RECORD_SIZE)) return p.fail("door_record");
    m->has_door_record = true;
    m->door_in_use = p.u32(door);
    m->door_part = p.i32(door + 4);
  }
  m->block_b = p.u32(12);
  // Only the offset is judged here; its count and entries are checked by read_prop_animations.
  if (m->block_b != VEHICLE_OFFSET_NONE && m->block_b > p.size) return p.fail("block_b");
  // These indices are stored as they come, because the counts that limit them are not known yet.
  // header_indices_ok judges them once the parts are read.
  m->chassis_submesh = p.i32(64);
  m->chassis_shape = p.i32(76);
  m->chassis_mopp = p.i32(80);
  m->chassis_inertia = p.mat(100);
  m->reserved_index = p.i32(136);
  m->segment_spacing = p.f32(152);
  return true;
}

// The second half of read_header, run when the shapes, MOPP codes, sub-meshes and parts have been
// counted. The chassis sub-mesh is checked when there is no chassis shape, as the fallback box is
// then measured from it.
bool header_indices_ok(const parser& p, const vehicle_mesh* m) {
  if (m->chassis_shape == -1 && !submesh_index_ok(m, m->chassis_submesh)) return p.fail("chassis_submesh index");
  if (!shape_index_ok(m, m->chassis_shape)) return p.fail("chassis_shape index");
  if (!mopp_index_ok(m, m->chassis_mopp)) return p.fail("chassis_mopp index");
  if (m->has_door_record && (m->door_part < -1 || m->door_part >= static_cast<int32_t>(m->parts.size())))
    return p.fail("door_record part index");
  return true;
}

}  // namespace

// These three read the group's own copy of its leading bytes, so they need neither the block nor
// the parser once read_prop_groups has filled it.
uint32_t prop_point_group::name_crc() const { return load_le32(data); }
int32_t prop_point_group::on_submesh() const { return static_cast<int32_t>(load_le32(data + 4)); }
int32_t prop_point_group::off_submesh() const { return static_cast<int32_t>(load_le32(data + 8)); }

// The result does not depend on the case of ASCII letters: "AB" and "ab" both start with 97, which
// becomes 6208 after the shift and 6178 after the xor with 98. A null or empty name gives 0.
uint32_t vehicle_material_name_hash(const char* name) {
  uint32_t hash = 0;
  for (const char* c = name; c && *c; ++c) {
    uint32_t ch = static_cast<uint8_t>(*c);
    if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
    hash = (hash << 6 | hash >> 26) ^ ch;
  }
  return hash;
}

// Only the CRCs are compared, as the points carry no names. The result points into the caller's
// vector and ends when that is resized or destroyed.
const prop_point* vehicle_prop_point_find(const std::vector<prop_point>& points, const char* name) {
  const uint32_t crc = name_crc(name);
  for (const prop_point& p : points)
    if (p.name_crc == crc) return &p;
  return nullptr;
}

// The first match wins when two parts share a name. The index counts from 0, as the parents and
// children do.
int vehicle_mesh_part_find(const vehicle_mesh* mesh, const char* name) {
  if (!mesh || !name) return -1;
  for (size_t i = 0; i < mesh->parts.size(); ++i)
    if (strcasecmp(mesh->parts[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

// Leaves whatever was read in m when it fails, so the caller must pass m to vehicle_mesh_release
// in either case.
bool vehicle_mesh_parse(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size,
                        vehicle_mesh* m) {
  str_ncopy(m->name, name ? name : "", sizeof m->name);
  // The parser uses the copy of the name in m, so messages work even when the caller gave none. A
  // missing CPU half counts as 0 bytes and is refused as a truncated header.
  const parser p{m->name, cpu, cpu ? cpu_size : 0};
  // The block is kept by pointer and not copied; it must stay in place until vehicle_mesh_build
  // has read the MOPP codes and the packfile from it.
  m->block = cpu;
  m->block_size = p.size;
  // The order matters: the shape count, the MOPP offsets and the mesh's sub-mesh count read here
  // are the limits for the indices in the steps below.
  if (!read_header(p, m) || !read_packfile(p, m) || !read_mopps(p, m) || !read_render(p, gpu, gpu_size, m))
    return false;
  if (!read_prop_points(p, 68, "prop_points", &m->prop_points) || !read_prop_animations(p, m) ||
      !read_prop_groups(p, p.u32(144), p.u32(140), m->mesh_data->lod_count, "prop_groups", &m->prop_groups) ||
      !read_point_sets(p, p.u32(156), p.u32(148), &m->point_sets))
    return false;
  // The parts come first because the door record and the constraints name parts, and their indices
  // can be judged only against the finished list.
  return read_parts(p, m) && header_indices_ok(p, m) && read_constraints(p, m);
}
