/*
 * Builds the two halves of a vehicle mesh container in memory: a cpu half of records joined by
 * byte offsets, and a gpu half that the mesh and morph data go into. vehicle_mesh_write leaves
 * zeroed room for the header and part table at the front, has the block helpers append what these
 * refer to, then seeks back to 0 and fills that room. A block helper therefore returns the offset
 * where its data landed, or NONE when there is nothing to write, and that value must reach
 * write_header or write_part. Nested lists go out before the records that point at them for the
 * same reason.
 */
#include "tools/vehicle_writer.h"

#include "base/byte_stream.h"
#include "base/message.h"
#include "physics/mesh_shape.h"
#include "tools/collision_writer.h"

namespace {

constexpr uint32_t NONE = VEHICLE_OFFSET_NONE;
constexpr uint32_t MOPP_CODE_SIZE = 4;
constexpr size_t MORPH_GPU_ALIGN = 64;

// Offsets count from the start of the cpu half. For an aligned block, call this after align, or
// the offset names the padding.
uint32_t here(const byte_writer& out) { return static_cast<uint32_t>(out.tell()); }

void write_matrix(byte_writer& out, const matrix33& m) {
  write_xyz(out, m.right);
  write_xyz(out, m.up);
  write_xyz(out, m.forward);
}

// An entry takes 52 bytes: 4 for the hash, 36 for the matrix and 12 for the position.
void write_prop_point(byte_writer& out, const vehicle_prop_point_desc& p) {
  out.u32(p.name_crc);
  write_matrix(out, p.transform.orientation);
  write_xyz(out, p.transform.position);
}

// A counted list: its offset (none when empty), the u32 count and the entries.
uint32_t write_points(byte_writer& out, const std::vector<vehicle_prop_point_desc>& points) {
  if (points.empty()) return NONE;
  out.align(4);
  const uint32_t at = here(out);
  // The count leads the list, so a record that points here stores the offset alone.
  out.u32(static_cast<uint32_t>(points.size()));
  for (const vehicle_prop_point_desc& p : points) write_prop_point(out, p);
  return at;
}

// block_b: the vehicle's prop points up to the last animated one, each its offset and rotation
// (unanimated ones stay where they are); none when no point is animated.
uint32_t write_prop_animations(byte_writer& out, const std::vector<vehicle_prop_point_desc>& points) {
  // An entry is matched to its point by index, so points before the last animated one need entries
  // too. With five points of which 0 and 2 are animated, count ends at 3 and point 1 is written as
  // well.
  size_t count = 0;
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i].animated) count = i + 1;
  if (count == 0) return NONE;
  out.align(4);
  const uint32_t at = here(out);
  out.u32(static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const vehicle_prop_point_desc& p = points[i];
    out.f32(p.deform_offset.x);
    out.f32(p.deform_offset.y);
    out.f32(p.deform_offset.z);
    out.f32(p.deform_rotation.x);
    out.f32(p.deform_rotation.y);
    out.f32(p.deform_rotation.z);
    out.f32(p.deform_rotation.w);
  }
  return at;
}

struct group_lists {
  uint32_t points = NONE, second = NONE;
};

// The groups' point lists first, then the groups (whose records name them).
uint32_t write_groups(byte_writer& out, const std::vector<vehicle_prop_group_desc>& groups) {
  // No count goes in front here, unlike write_points: write_header and write_part store the number
  // of groups beside the offset.
  if (groups.empty()) return NONE;
  std::vector<group_lists> lists(groups.size());
  // Braced initialisers run left to right, so a group's points land before its second_points.
  for (size_t i = 0; i < groups.size(); ++i)
    lists[i] = {write_points(out, groups[i].points), write_points(out, groups[i].second_points)};
  out.align(4);
  const uint32_t at = here(out);
  for (size_t i = 0; i < groups.size(); ++i) {
    const vehicle_prop_group_desc& g = groups[i];
    out.u32(g.name_crc);
    out.i32(g.on_submesh);
    out.i32(g.off_submesh);
    // The three fields above take 12 bytes; the zeros fill up the data area, so the five words
    // after it start at VEHICLE_PROP_GROUP_DATA_SIZE.
    out.zeros(VEHICLE_PROP_GROUP_DATA_SIZE - 12);
    out.u32(lists[i].points);
    out.u32(0);
    out.u32(0);
    out.u32(lists[i].second);
    out.u32(0);
  }
  return at;
}

// Carries a part's results from the append pass to write_part. The child list itself is kept
// because the record also stores its length.
struct part_blocks {
  uint32_t children = NONE, prop_points = NONE, prop_groups = NONE, hinge = NONE;
  std::vector<int32_t> children_list;
};

part_blocks write_part_blocks(byte_writer& out, const vehicle_mesh_desc& d, size_t index) {
  const vehicle_part_desc& part = d.parts[index];
  part_blocks b;
  // An explicit list is written as given, even where it disagrees with the parts' parent fields or
  // is empty.
  if (part.explicit_children) {
    b.children_list = part.children;
  } else {
    // Children are found by scanning all parts, so they come out in ascending index order. With
    // parents -1, 0, 0, part 0 gets children 1 and 2; a parent of -1 matches no index.
    for (size_t k = 0; k < d.parts.size(); ++k)
      if (d.parts[k].parent == static_cast<int32_t>(index)) b.children_list.push_back(static_cast<int32_t>(k));
  }
  if (!b.children_list.empty()) {
    out.align(4);
    b.children = here(out);
    for (int32_t child : b.children_list) out.i32(child);
  }
  b.prop_points = write_points(out, part.prop_points);
  b.prop_groups = write_groups(out, part.prop_groups);
  if (part.has_hinge) {
    out.align(4);
    b.hinge = here(out);
    write_xyz(out, part.hinge.axis);
    write_xyz(out, part.hinge.pivot);
    out.f32(part.hinge.max_angle);
  }
  return b;
}

// The bytes written here must add up to VEHICLE_MESH_PART_SIZE, the room reserved per part. A
// field added without changing that size would shift the later parts and overwrite the first
// blocks.
void write_part(byte_writer& out, const vehicle_part_desc& p, const part_blocks& b) {
  out.u32(p.kind);
  out.u32(p.damage_class);
  out.u32(p.material);
  out.u32(p.flags);
  out.i32(p.parent);
  out.u32(static_cast<uint32_t>(b.children_list.size()));
  out.u32(b.children);
  write_matrix(out, p.rotation);
  write_xyz(out, p.position);
  char name[VEHICLE_PART_NAME_SIZE] = {};
  // Copies at most one character less than the field holds, so a long name is cut and the zeroed
  // array still ends in a terminator.
  p.name.copy(name, VEHICLE_PART_NAME_SIZE - 1);
  out.bytes(name, sizeof name);
  out.i32(p.submesh);
  out.u32(b.prop_points);
  out.u32(0);
  out.u32(static_cast<uint32_t>(p.prop_groups.size()));
  out.u32(b.prop_groups);
  out.u32(b.hinge);
  out.f32(p.deform_rotation.x);
  out.f32(p.deform_rotation.y);
  out.f32(p.deform_rotation.z);
  out.f32(p.deform_rotation.w);
  write_xyz(out, p.deform_offset);
  out.i32(p.reserved_index);
  out.i32(p.first_shape_key);
  out.u32(p.shape_key_count);
  out.i32(p.shape);
  out.i32(p.mopp);
  out.f32(p.mass);
  write_xyz(out, p.centre_of_mass);
  write_matrix(out, p.inertia);
}

uint32_t write_point_sets(byte_writer& out, const std::vector<vehicle_point_set_desc>& sets) {
  if (sets.empty()) return NONE;
  std::vector<uint32_t> points(sets.size(), NONE);
  for (size_t i = 0; i < sets.size(); ++i) {
    // An empty set still gets its record below, with count 0 and offset NONE, so set indices keep
    // their places.
    if (sets[i].points.empty()) continue;
    out.align(4);
    points[i] = here(out);
    for (const vector3& v : sets[i].points) write_xyz(out, v);
  }
  out.align(4);
  const uint32_t at = here(out);
  for (size_t i = 0; i < sets.size(); ++i) {
    out.u32(static_cast<uint32_t>(sets[i].points.size()));
    write_xyz(out, sets[i].stored_centre);
    out.u32(points[i]);
    out.u32(NONE);
  }
  return at;
}

// A record takes 156 bytes: other sits at byte 12, part at 68, the frame at 72, the threshold at
// 120 and the six value slots from 124. The zero runs hold these positions, so resize one only
// together with the fields around it.
uint32_t write_constraints(byte_writer& out, const std::vector<vehicle_mesh_constraint>& constraints) {
  if (constraints.empty()) return NONE;
  out.align(4);
  const uint32_t at = here(out);
  for (const vehicle_mesh_constraint& c : constraints) {
    out.i32(c.kind);
    out.zeros(8);
    out.i16(c.other);
    out.zeros(54);
    out.i16(c.part);
    out.zeros(2);
    write_matrix(out, c.frame.orientation);
    write_xyz(out, c.frame.position);
    out.f32(c.break_threshold);
    // The first value slot depends on the kind: a hinge stores its limited flag there and its
    // values[0] is not written.
    if (c.kind == VEHICLE_CONSTRAINT_HINGE) {
      out.u32(c.limited);
    } else {
      out.f32(c.values[0]);
    }
    for (int k = 1; k < 6; ++k) out.f32(c.values[k]);
    out.zeros(8);
  }
  return at;
}

// The offsets table, then each block: magic, version 300, offset and scale, the code size and the code.
uint32_t write_mopps(byte_writer& out, int count) {
  if (count <= 0) return NONE;
  // Blocks go out first and the table of their offsets follows; the returned offset is the
  // table's. A block is 32 bytes (two words, four floats, the size and 4 code bytes), so on
  // 16-byte alignment they lie back to back.
  std::vector<uint32_t> blocks;
  for (int i = 0; i < count; ++i) {
    out.align(16);
    blocks.push_back(here(out));
    out.u32(MOPP_MAGIC);
    out.u32(MOPP_MIN_VERSION);
    for (int k = 0; k < 3; ++k) out.f32(0.0f);
    out.f32(1.0f);
    out.u32(MOPP_CODE_SIZE);
    out.zeros(MOPP_CODE_SIZE);
  }
  out.align(4);
  const uint32_t at = here(out);
  for (uint32_t block : blocks) out.u32(block);
  return at;
}

// A missing morph is marked by 0 and not NONE. No real morph can have offset 0, since the header
// lies there.
struct render_offsets {
  uint32_t mesh = NONE, map = NONE, materials = NONE, shared = NONE, morph = 0;
};

bool write_render(byte_writer& out, byte_writer& gpu, const vehicle_mesh_desc& d, render_offsets* r) {
  // Shared by all the material records and handed to each write, so its bytes can go out only
  // after the loop is done.
  material_param_block names;
  std::vector<uint32_t> records;
  for (const material_record_desc& m : d.materials) {
    out.align(16);
    records.push_back(here(out));
    if (!material_record_write(out, m, names)) return false;
  }
  out.align(4);
  r->map = here(out);
  // The map is one zero word plus one per material: three materials give 16 bytes.
  out.u32(0);
  for (size_t i = 0; i < d.materials.size(); ++i) out.u32(0);
  r->materials = here(out);
  for (uint32_t at : records) out.u32(at);
  out.align(16);
  r->mesh = here(out);
  if (!mesh_record_write(out, gpu, d.mesh)) return false;
  if (d.has_morph) {
    std::vector<uint8_t> morph_cpu, morph_gpu;
    morph_write(d.morph, &morph_cpu, &morph_gpu);
    out.align(16);
    r->morph = here(out);
    out.bytes(morph_cpu.data(), morph_cpu.size());
    // The morph's gpu bytes follow the mesh's, at the next multiple of 64. Only the cpu offset is
    // kept in render_offsets.
    gpu.align(MORPH_GPU_ALIGN);
    gpu.bytes(morph_gpu.data(), morph_gpu.size());
  }
  // The shared block last: the material reader may look to the end of the half.
  r->shared = here(out);
  out.bytes(names.bytes().data(), names.bytes().size());
  out.align(16);
  return true;
}

// Eight of the parameters are plain uint32_t offsets, so swapped arguments would still compile.
// Field order is the file layout: the last word, the part count, must land at
// VEHICLE_AT_PART_COUNT (164), which makes the header 168 bytes.
void write_header(byte_writer& out, const vehicle_mesh_desc& d, uint32_t door, uint32_t packfile, uint32_t mopps,
                  uint32_t constraints, const render_offsets& r, uint32_t prop_points, uint32_t animations,
                  uint32_t groups, uint32_t point_sets) {
  out.u32(d.version);
  out.u32(door);
  out.u32(0);
  out.u32(animations);  // block_b
  out.u32(packfile);
  // A negative count is stored as 0, in step with write_mopps, which returns NONE for it.
  out.u32(static_cast<uint32_t>(d.mopp_count > 0 ? d.mopp_count : 0));
  out.u32(mopps);
  out.u32(static_cast<uint32_t>(d.constraints.size()));
  out.u32(constraints);
  out.u32(r.mesh);
  out.u32(r.map);
  out.u32(r.materials);
  out.u32(static_cast<uint32_t>(d.materials.size()));
  out.u32(r.shared);
  out.u32(r.morph);
  out.u32(0);
  out.i32(d.chassis_submesh);
  out.u32(prop_points);
  out.u32(0);
  out.i32(d.chassis_shape);
  out.i32(d.chassis_mopp);
  out.zeros(16);
  write_matrix(out, d.chassis_inertia);
  out.i32(d.reserved_index);
  out.u32(static_cast<uint32_t>(d.prop_groups.size()));
  out.u32(groups);
  out.u32(static_cast<uint32_t>(d.point_sets.size()));
  out.f32(d.segment_spacing);
  out.u32(point_sets);
  out.u32(0);
  out.u32(static_cast<uint32_t>(d.parts.size()));
}

}  // namespace

bool vehicle_mesh_write(const vehicle_mesh_desc& d, std::vector<uint8_t>* cpu, std::vector<uint8_t>* gpu) {
  memory_sink cpu_sink, gpu_sink;
  byte_writer out(cpu_sink), gpu_out(gpu_sink);
  // Reserves the header and part table, so the blocks start behind them and their offsets stay
  // valid when the front is filled in.
  out.zeros(VEHICLE_MESH_HEADER_SIZE + VEHICLE_MESH_PART_SIZE * d.parts.size());
  std::vector<part_blocks> blocks;
  for (size_t i = 0; i < d.parts.size(); ++i) blocks.push_back(write_part_blocks(out, d, i));
  const uint32_t prop_points = write_points(out, d.prop_points);
  const uint32_t animations = write_prop_animations(out, d.prop_points);
  const uint32_t groups = write_groups(out, d.prop_groups);
  const uint32_t point_sets = write_point_sets(out, d.point_sets);
  const uint32_t constraints = write_constraints(out, d.constraints);
  uint32_t door = NONE;
  if (d.has_door_record) {
    out.align(4);
    door = here(out);
    out.u32(d.door_in_use);
    out.i32(d.door_part);
  }
  const uint32_t mopps = write_mopps(out, d.mopp_count);
  uint32_t packfile = NONE;
  if (d.has_packfile) {
    out.align(16);
    packfile = here(out);
    // Drops any earlier message, as the empty-block return below sets none of its own.
    msg_clear();
    const std::vector<uint8_t> block = collision_block_bytes(d.shapes);
    if (block.empty()) return false;
    out.bytes(block.data(), block.size());
  }
  render_offsets r;
  if (!write_render(out, gpu_out, d, &r)) return false;
  out.align(16);
  gpu_out.align(16);
  // Remembers the end before going back to the front. By now every offset is known, and the part
  // records must follow the header directly, in the same order as blocks.
  const int64_t end = out.tell();
  out.sink->seek(0);
  write_header(out, d, door, packfile, mopps, constraints, r, prop_points, animations, groups, point_sets);
  for (size_t i = 0; i < d.parts.size(); ++i) write_part(out, d.parts[i], blocks[i]);
  out.sink->seek(end);
  // Write errors are checked once, after the last write. *cpu and *gpu are assigned only past this
  // point, so a failed call leaves the caller's vectors as they were.
  if (!out.ok || !gpu_out.ok) {
    msg_set("vehicle mesh: a record could not be written");
    return false;
  }
  *cpu = cpu_sink.bytes();
  *gpu = gpu_sink.bytes();
  return true;
}
