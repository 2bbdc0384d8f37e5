/*
 * Checks a tree of shape descriptions, works out how many bytes it takes and then streams it as
 * one block through a byte_writer. collision_block_write sets the order: check_shape over the
 * top-level shapes, collision_block_size for the total, then the headers and one write_shape per
 * shape. A record is a kind, the byte count of its data and the data; a list's data holds further
 * whole records, so checking, sizing and writing all recurse the same way. shape_data_size and
 * write_shape describe one layout twice, so a change to either has to be matched in the other.
 */
#include "tools/collision_writer.h"

#include "base/message.h"

namespace {

// Declared ahead because it and shape_data_size call each other for lists.
uint64_t shape_record_size(const collision_shape_desc& d);

// The bytes after a shape's 8-byte header.
uint64_t shape_data_size(const collision_shape_desc& d) {
  switch (d.kind) {
    case COLLISION_SHAPE_BOX: return 16;
    case COLLISION_SHAPE_SPHERE: return 4;
    case COLLISION_SHAPE_CAPSULE: return 28;
    case COLLISION_SHAPE_CYLINDER: return 32;
    case COLLISION_SHAPE_CONVEX: return 12 + d.vertices.size() * 12 + d.planes.size() * 16;
    // Two-byte indices can end off a 4-byte boundary, so the size is rounded up. Three vertices
    // and one triangle give 12 + 36 + 6 = 54, stored as 56; write_shape adds the two zero bytes.
    case COLLISION_SHAPE_MESH: return (12 + d.vertices.size() * 12 + d.triangles.size() * 2 + 3) & ~uint64_t(3);
    case COLLISION_SHAPE_HEIGHT_FIELD: return 20 + d.heights.size() * 4;
    case COLLISION_SHAPE_LIST: {
      uint64_t size = 4;
      // The 52 bytes ahead of each child's record are its position (12), three orientation vectors
      // (36) and filter info (4).
      for (const collision_list_child& c : d.children) size += 52 + shape_record_size(c.shape);
      return size;
    }
    default: return 0;
  }
}

uint64_t shape_record_size(const collision_shape_desc& d) { return 8 + shape_data_size(d); }

// Stops at the first failure and leaves the reason through msg_set. depth is the number of lists
// around d, 0 at the top.
bool check_shape(const collision_shape_desc& d, int depth) {
  switch (d.kind) {
    case COLLISION_SHAPE_BOX:
    case COLLISION_SHAPE_SPHERE:
    case COLLISION_SHAPE_CAPSULE:
    case COLLISION_SHAPE_CYLINDER: return true;
    case COLLISION_SHAPE_CONVEX:
      if (d.vertices.size() >= 4 && d.vertices.size() <= 4096 && d.planes.size() <= 4096) return true;
      msg_set("a convex shape takes 4 to 4096 vertices and at most 4096 planes");
      return false;
    case COLLISION_SHAPE_MESH:
      if (d.vertices.size() < 3 || d.vertices.size() > COLLISION_MESH_MAX_VERTICES || d.triangles.empty() ||
          d.triangles.size() % 3 != 0) {
        msg_set("a mesh takes 3 to %u vertices and whole triangles", COLLISION_MESH_MAX_VERTICES);
        return false;
      }
      for (uint16_t index : d.triangles) {
        if (index >= d.vertices.size()) {
          msg_set("a mesh triangle names vertex %u of %zu", unsigned(index), d.vertices.size());
          return false;
        }
      }
      return true;
    case COLLISION_SHAPE_HEIGHT_FIELD:
      // The sides are bounded before they are multiplied, so a negative one never reaches the
      // size_t casts.
      if (d.width >= 2 && d.depth >= 2 && d.width <= COLLISION_HEIGHT_FIELD_MAX_SIDE &&
          d.depth <= COLLISION_HEIGHT_FIELD_MAX_SIDE && d.heights.size() == size_t(d.width) * size_t(d.depth)) {
        return true;
      }
      msg_set("a height field takes 2 to %d samples a side and width x depth heights", COLLISION_HEIGHT_FIELD_MAX_SIDE);
      return false;
    case COLLISION_SHAPE_LIST:
      // The depth test bounds the recursion here and, since collision_block_write checks first, in
      // its sizing and writing too. A list at depth COLLISION_LIST_MAX_DEPTH - 1 passes, but its
      // children can't be lists.
      if (depth >= COLLISION_LIST_MAX_DEPTH || d.children.empty() ||
          d.children.size() > size_t(COLLISION_LIST_MAX_CHILDREN)) {
        msg_set("a list takes 1 to %d children and nests at most %d deep", COLLISION_LIST_MAX_CHILDREN,
                COLLISION_LIST_MAX_DEPTH);
        return false;
      }
      for (const collision_list_child& c : d.children) {
        if (!check_shape(c.shape, depth + 1)) return false;
      }
      return true;
    default: msg_set("unknown shape kind %u", d.kind); return false;
  }
}

void write_vector(byte_writer& out, const vector3& v) {
  out.f32(v.x);
  out.f32(v.y);
  out.f32(v.z);
}

void write_shape(byte_writer& out, const collision_shape_desc& d) {
  out.u32(d.kind);
  // The fields written below must add up to exactly this number. The cast loses nothing under
  // collision_block_write, which has already held the whole block to 32 bits.
  out.u32(static_cast<uint32_t>(shape_data_size(d)));
  switch (d.kind) {
    case COLLISION_SHAPE_BOX:
      write_vector(out, d.half_extents);
      out.f32(d.convex_radius);
      break;
    case COLLISION_SHAPE_SPHERE: out.f32(d.radius); break;
    case COLLISION_SHAPE_CAPSULE:
    case COLLISION_SHAPE_CYLINDER:
      write_vector(out, d.a);
      write_vector(out, d.b);
      out.f32(d.radius);
      if (d.kind == COLLISION_SHAPE_CYLINDER) out.f32(d.convex_radius);
      break;
    case COLLISION_SHAPE_CONVEX:
      out.u32(static_cast<uint32_t>(d.vertices.size()));
      out.u32(static_cast<uint32_t>(d.planes.size()));
      out.f32(d.convex_radius);
      for (const vector3& v : d.vertices) write_vector(out, v);
      for (const vector4& p : d.planes) {
        out.f32(p.x);
        out.f32(p.y);
        out.f32(p.z);
        out.f32(p.w);
      }
      break;
    case COLLISION_SHAPE_MESH: {
      out.u32(static_cast<uint32_t>(d.vertices.size()));
      out.u32(static_cast<uint32_t>(d.triangles.size() / 3));
      out.f32(d.convex_radius);
      for (const vector3& v : d.vertices) write_vector(out, v);
      for (uint16_t index : d.triangles) out.u16(index);
      if (d.triangles.size() % 2) out.u16(0);
      break;
    }
    case COLLISION_SHAPE_HEIGHT_FIELD:
      out.u32(static_cast<uint32_t>(d.width));
      out.u32(static_cast<uint32_t>(d.depth));
      write_vector(out, d.scale);
      for (float h : d.heights) out.f32(h);
      break;
    case COLLISION_SHAPE_LIST:
      out.u32(static_cast<uint32_t>(d.children.size()));
      for (const collision_list_child& c : d.children) {
        write_vector(out, c.position);
        write_vector(out, c.orientation.right);
        write_vector(out, c.orientation.up);
        write_vector(out, c.orientation.forward);
        out.u32(c.filter_info);
        write_shape(out, c.shape);
      }
      break;
    default: break;
  }
}

}  // namespace

uint64_t collision_block_size(const collision_shape_desc* shapes, int count) {
  if (count <= 0) return COLLISION_MODEL_HEADER_SIZE;
  // The extra 16 bytes are the list header: magic, version, count and a zero word. One sphere
  // makes 16 + 16 + 8 + 4 = 44 bytes.
  uint64_t size = COLLISION_MODEL_HEADER_SIZE + 16;
  for (int i = 0; i < count; ++i) size += shape_record_size(shapes[i]);
  return size;
}

bool collision_block_write(byte_writer& out, const collision_shape_desc* shapes, int count,
                           const uint8_t* owner_header) {
  if (count < 0 || count > 0x7ffe) {
    msg_set("a collision model holds 0 to 32766 shapes, not %d", count);
    return false;
  }
  // All shapes are checked before the first byte goes out, so a bad one leaves the writer
  // untouched.
  for (int i = 0; i < count; ++i) {
    if (!check_shape(shapes[i], 0)) return false;
  }
  uint64_t total = collision_block_size(shapes, count);
  if (total > UINT32_MAX) {
    msg_set("a collision model of %llu bytes is too large", static_cast<unsigned long long>(total));
    return false;
  }
  // A given owner_header must have 8 readable bytes; without one, zeros keep the later fields at
  // the same offsets.
  if (owner_header) {
    out.bytes(owner_header, 8);
  } else {
    out.zeros(8);
  }
  out.u32(static_cast<uint32_t>(total));
  out.u32(static_cast<uint32_t>(count));
  if (count > 0) {
    out.u32(COLLISION_LIST_MAGIC);
    out.u32(COLLISION_LIST_VERSION);
    out.u32(static_cast<uint32_t>(count));
    out.u32(0);
    for (int i = 0; i < count; ++i) write_shape(out, shapes[i]);
  }
  // The writer's state is looked at once, at the end, when part of the block may already be out.
  return out.ok;
}

std::vector<uint8_t> collision_block_bytes(const std::vector<collision_shape_desc>& shapes) {
  memory_sink sink;
  byte_writer out(sink);
  // An empty result can only mean failure, as zero shapes still give the model header.
  if (!collision_block_write(out, shapes.data(), static_cast<int>(shapes.size()))) return {};
  return sink.bytes();
}
