/*
 * Turns a binary block of collision shapes into kit shapes in the shape registry, in three stages:
 * parse into descriptors, build, register. The parsing helpers share one parse_state, which
 * carries the read position and the first fault, and read_shape and read_list call each other for
 * nested lists. Building recurses the same way through collision_shape_build and build_list, and
 * relies on the counts and index ranges that parsing has checked. A failure comes back as false or
 * null with its reason left as a message. Registration comes last, so a model refused earlier
 * takes no registry slot.
 */
#include "physics/collision_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/byte_stream.h"
#include "base/message.h"
#include "physics/mesh_shape.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_shape.h"

namespace {

// ---- parsing ----

struct parse_state {
  byte_reader in;
  // Null after a failure means the reader ran out of bytes before any rule was broken; callers
  // then supply a "cut short" text.
  const char* fault = nullptr;
  int shape = -1;  // the top-level shape being read, for the message

  // Keeps the first fault, so the specific reason found deep in a nested list survives the general
  // ones added on the way out. The constant false lets callers fail and return in one expression.
  bool fail(const char* what) {
    if (!fault) fault = what;
    return false;
  }
};

bool finite(float v) { return std::isfinite(v); }

// Running out of bytes returns false without naming a fault, while NaN or infinity names one.
// read_shape turns the unnamed case into its "cut short" text.
bool read_float(parse_state& s, float* out) {
  *out = s.in.f32();
  return s.in.ok && (finite(*out) || s.fail("a value is not finite"));
}

bool read_vector(parse_state& s, vector3* out) {
  return read_float(s, &out->x) && read_float(s, &out->y) && read_float(s, &out->z);
}

// Zero is accepted. NaN has already been refused by read_float, so the comparison sees finite
// values.
bool read_radius(parse_state& s, float* out) {
  return read_float(s, out) && (*out >= 0.0f || s.fail("a radius is negative"));
}

bool read_shape(parse_state& s, collision_shape_desc* out, int depth);

bool read_box(parse_state& s, collision_shape_desc* d) {
  return read_vector(s, &d->half_extents) && read_radius(s, &d->convex_radius);
}

// Capsules and cylinders share this layout of two end points and a radius, 28 bytes in all. A
// cylinder's convex radius follows and is read by the caller.
bool read_ends(parse_state& s, collision_shape_desc* d) {
  return read_vector(s, &d->a) && read_vector(s, &d->b) && read_radius(s, &d->radius);
}

// `count` records of `record_size` bytes must fit in what is left of the record's data.
bool fits(parse_state& s, uint64_t count, uint64_t record_size, size_t data_end) {
  // The position is compared with data_end first because the subtraction is unsigned and would
  // wrap. Callers run this before resizing, so a huge count is refused without a matching
  // allocation.
  if (!s.in.ok || s.in.pos > data_end || count * record_size > data_end - s.in.pos) {
    return s.fail("a count runs past the shape's data");
  }
  return true;
}

bool read_vertices(parse_state& s, std::vector<vector3>* out, uint32_t count) {
  out->resize(count);
  for (vector3& v : *out) {
    if (!read_vector(s, &v)) return false;
  }
  return true;
}

// Planes are optional, but at least 4 vertices are required, the fewest that can enclose a volume.
bool read_convex(parse_state& s, collision_shape_desc* d, size_t data_end) {
  uint32_t vertex_count = s.in.u32();
  uint32_t plane_count = s.in.u32();
  if (!read_radius(s, &d->convex_radius)) return false;
  if (vertex_count < 4 || vertex_count > 4096 || plane_count > 4096) return s.fail("convex counts out of range");
  // The two arrays are summed as bytes, hence a record size of 1. With 8 vertices and 6 planes, 8
  // * 12 + 6 * 16 = 192 bytes must remain after the radius.
  if (!fits(s, uint64_t(vertex_count) * 12 + uint64_t(plane_count) * 16, 1, data_end)) return false;
  if (!read_vertices(s, &d->vertices, vertex_count)) return false;
  d->planes.resize(plane_count);
  for (vector4& p : d->planes) {
    if (!read_float(s, &p.x) || !read_float(s, &p.y) || !read_float(s, &p.z) || !read_float(s, &p.w)) return false;
  }
  return true;
}

bool read_mesh(parse_state& s, collision_shape_desc* d, size_t data_end) {
  uint32_t vertex_count = s.in.u32();
  uint32_t triangle_count = s.in.u32();
  if (!read_radius(s, &d->convex_radius)) return false;
  if (vertex_count < 3 || vertex_count > COLLISION_MESH_MAX_VERTICES || triangle_count < 1) {
    return s.fail("mesh counts out of range");
  }
  // A vertex is three floats (12 bytes) and a triangle three 16-bit indices (6 bytes). The sum is
  // 64-bit because triangle_count has no upper limit of its own before this test.
  if (!fits(s, uint64_t(vertex_count) * 12 + uint64_t(triangle_count) * 6, 1, data_end)) return false;
  if (!read_vertices(s, &d->vertices, vertex_count)) return false;
  d->triangles.resize(size_t(triangle_count) * 3);
  for (uint16_t& index : d->triangles) {
    index = s.in.u16();
    // build passes these indices on without testing them again, so the range has to be enforced
    // here.
    if (index >= vertex_count) return s.fail("a triangle names a vertex past the mesh's vertices");
  }
  // An odd number of triangles ends halfway through a 4-byte word: 5 triangles take 30 bytes, and
  // the 2 bytes skipped here bring the position to the data_end that read_shape expects.
  return s.in.align(4);
}

bool read_height_field(parse_state& s, collision_shape_desc* d, size_t data_end) {
  uint32_t width = s.in.u32();
  uint32_t depth = s.in.u32();
  if (!read_vector(s, &d->scale)) return false;
  // Two samples a side are the least that make one cell. The upper limits also keep the later
  // casts to int and the sample count in range.
  if (width < 2 || depth < 2 || width > COLLISION_HEIGHT_FIELD_MAX_SIDE || depth > COLLISION_HEIGHT_FIELD_MAX_SIDE) {
    return s.fail("height field size out of range");
  }
  // Only the x and z spacings must be positive; the y scale has no sign test here.
  if (!(d->scale.x > 0.0f) || !(d->scale.z > 0.0f)) return s.fail("height field spacing must be above 0");
  if (!fits(s, uint64_t(width) * depth, 4, data_end)) return false;
  d->width = static_cast<int>(width);
  d->depth = static_cast<int>(depth);
  d->heights.resize(size_t(width) * depth);
  for (float& h : d->heights) {
    if (!read_float(s, &h)) return false;
  }
  return true;
}

bool read_list(parse_state& s, collision_shape_desc* d, size_t data_end, int depth) {
  uint32_t count = s.in.u32();
  if (count < 1 || count > COLLISION_LIST_MAX_CHILDREN) return s.fail("list child count out of range");
  // Each child takes at least its placement (52 bytes) and a shape header (8).
  if (!fits(s, count, 60, data_end)) return false;
  d->children.resize(count);
  for (collision_list_child& c : d->children) {
    if (!read_vector(s, &c.position) || !read_vector(s, &c.orientation.right) || !read_vector(s, &c.orientation.up) ||
        !read_vector(s, &c.orientation.forward)) {
      return false;
    }
    if (!matrix33_is_rotation(c.orientation)) return s.fail("a list child's orientation is not a rotation");
    c.filter_info = s.in.u32();
    if (!read_shape(s, &c.shape, depth + 1)) return false;
    // A child's own size is tested against the whole block, not against this list, so a child that
    // spills into the next shape is caught here.
    if (s.in.pos > data_end) return s.fail("a list child runs past the list's data");
  }
  return true;
}

// Reads the kind, the size of the data after the 8-byte header, then the data itself. Depth is 0
// for a top-level shape and grows by one per enclosing list, which bounds the recursion.
bool read_shape(parse_state& s, collision_shape_desc* out, int depth) {
  if (depth > COLLISION_LIST_MAX_DEPTH) return s.fail("lists nest too deep");
  out->kind = s.in.u32();
  uint32_t size = s.in.u32();
  if (!s.in.ok) return s.fail("a shape header runs past the block");
  // Sizes are whole 4-byte words, which keeps the next header aligned.
  if (size % 4 != 0 || size > s.in.left()) return s.fail("a shape's data runs past the block");
  size_t data_end = s.in.pos + size;
  bool ok = false;
  switch (out->kind) {
    case COLLISION_SHAPE_BOX: ok = read_box(s, out); break;
    case COLLISION_SHAPE_SPHERE: ok = read_radius(s, &out->radius); break;
    case COLLISION_SHAPE_CAPSULE: ok = read_ends(s, out); break;
    case COLLISION_SHAPE_CYLINDER: ok = read_ends(s, out) && read_radius(s, &out->convex_radius); break;
    case COLLISION_SHAPE_CONVEX: ok = read_convex(s, out, data_end); break;
    case COLLISION_SHAPE_MESH: ok = read_mesh(s, out, data_end); break;
    case COLLISION_SHAPE_HEIGHT_FIELD: ok = read_height_field(s, out, data_end); break;
    case COLLISION_SHAPE_LIST: ok = read_list(s, out, data_end, depth); break;
    default: return s.fail("unknown shape kind");
  }
  // Takes effect when the reader ran dry without a named fault; otherwise fail keeps the earlier
  // reason.
  if (!ok) return s.fail("a shape's data is cut short");
  // Catches both too much and too little data. A box reads 16 bytes, so a declared size of 20
  // leaves 4 unread and is refused, as is a size of 12, which the box would overrun.
  if (s.in.pos != data_end) return s.fail("a shape's data size does not match its contents");
  return true;
}

// ---- building ----

kit_vec3 kit_of(const vector3& v) { return {v.x, v.y, v.z}; }

// Wraps every child in a transform shape, then makes the list from them. The fixed arrays rely on
// read_list having limited the child count. The returned list belongs to the caller.
kit_shape* build_list(const collision_shape_desc& d) {
  kit_shape* children[COLLISION_LIST_MAX_CHILDREN] = {};
  uint32_t infos[COLLISION_LIST_MAX_CHILDREN] = {};
  int count = static_cast<int>(d.children.size());
  int built = 0;
  kit_shape* list = nullptr;
  for (; built < count; ++built) {
    const collision_list_child& c = d.children[built];
    kit_shape* inner = collision_shape_build(c.shape);
    // The failed build has already set its message, so none is added here.
    if (!inner) break;
    kit_transform placement;
    placement.rotation = kit_rotation_from_matrix33(c.orientation);
    placement.translation = kit_of(c.position);
    children[built] = kit_shape_create_transform(inner, placement);
    // Releases this function's reference to the inner shape before the null test, so it is dropped
    // whether or not the transform was created.
    kit_shape_remove_reference(inner);
    if (!children[built]) {
      msg_set("list child %d refused: %s", built, kit_last_error());
      break;
    }
    infos[built] = c.filter_info;
  }
  if (built == count) {
    list = kit_shape_create_list(children, infos, count);
    if (!list) msg_set("list refused: %s", kit_last_error());
  }
  // Runs on success and failure alike. built counts the finished transforms: if child 2 fails,
  // children 0 and 1 are released and the list stays null.
  for (int i = 0; i < built; ++i) kit_shape_remove_reference(children[i]);
  return list;
}

kit_shape* build_convex(const collision_shape_desc& d) {
  std::vector<kit_vec3> vertices(d.vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) vertices[i] = kit_of(d.vertices[i]);
  std::vector<kit_plane> planes(d.planes.size());
  for (size_t i = 0; i < planes.size(); ++i) {
    // The parsed vector4 holds the normal in x, y, z and the distance in w.
    planes[i].normal = {d.planes[i].x, d.planes[i].y, d.planes[i].z};
    planes[i].distance = d.planes[i].w;
  }
  return kit_shape_create_convex_vertices(vertices.data(), static_cast<int>(vertices.size()), planes.data(),
                                          static_cast<int>(planes.size()), d.convex_radius);
}

kit_shape* build_height_field(const collision_shape_desc& d) {
  kit_height_field_info info;
  info.width = d.width;
  info.depth = d.depth;
  // Points into the descriptor's own array, so d must stay alive during the create call.
  info.heights = d.heights.data();
  info.scale = kit_of(d.scale);
  return kit_shape_create_height_field(info);
}

// Refuses a model unless every shape builds; releases what was built.
bool build_all(const collision_model& model, std::vector<kit_shape*>* out) {
  for (size_t i = 0; i < model.shapes.size(); ++i) {
    kit_shape* shape = collision_shape_build(model.shapes[i]);
    if (!shape) {
      char reason[THREAD_MESSAGE_SIZE];
      // The inner reason is copied out first, so that msg_set does not format its new text from
      // the message it is replacing.
      snprintf(reason, sizeof reason, "%s", thread_scratch_text());
      msg_set("collision model shape %zu: %s", i, reason);
      for (kit_shape* s : *out) kit_shape_remove_reference(s);
      out->clear();
      return false;
    }
    out->push_back(shape);
  }
  return true;
}

}  // namespace

const char* collision_shape_kind_name(uint32_t kind) {
  switch (kind) {
    case COLLISION_SHAPE_BOX: return "box";
    case COLLISION_SHAPE_SPHERE: return "sphere";
    case COLLISION_SHAPE_CAPSULE: return "capsule";
    case COLLISION_SHAPE_CYLINDER: return "cylinder";
    case COLLISION_SHAPE_CONVEX: return "convex";
    case COLLISION_SHAPE_MESH: return "mesh";
    case COLLISION_SHAPE_HEIGHT_FIELD: return "height_field";
    case COLLISION_SHAPE_LIST: return "list";
    default: return "?";
  }
}

// Clears out first, so nothing from an earlier parse remains. A null block is read as zero bytes
// and fails as cut short. The block may be shorter than available, but not longer.
bool collision_model_parse(const uint8_t* block, size_t available, collision_model* out) {
  *out = collision_model{};
  parse_state s{byte_reader(block, block ? available : 0)};
  s.in.bytes(out->owner_header, sizeof out->owner_header);
  uint32_t total = s.in.u32();
  uint32_t count = s.in.u32();
  if (!s.in.ok) {
    msg_set("collision model block cut short: %zu bytes", available);
    return false;
  }
  if (total < COLLISION_MODEL_HEADER_SIZE || total > available) {
    msg_set("collision model block of %u bytes does not fit its %zu bytes", total, available);
    return false;
  }
  out->total_size = total;
  // An empty model is valid and needs no shape list header; total_size is already set for the
  // caller.
  if (count == 0) return true;
  // The shape list starts at offset 16 (see docs/formats.md) and ends inside the block.
  s.in.size = total;
  uint32_t magic = s.in.u32();
  uint32_t version = s.in.u32();
  uint32_t list_count = s.in.u32();
  s.in.u32();  // reserved
  // The count is stored in both headers, and the two must agree.
  if (!s.in.ok || magic != COLLISION_LIST_MAGIC || version != COLLISION_LIST_VERSION || list_count != count) {
    msg_set("collision model: not a shape list of version %u with %u shapes", COLLISION_LIST_VERSION, count);
    return false;
  }
  // Each shape takes at least its 8-byte header.
  if (count > uint64_t(SHAPE_REGISTRY_CAPACITY) || uint64_t(count) * 8 > s.in.left()) {
    msg_set("collision model: %u shapes cannot fit in %u bytes", count, total);
    return false;
  }
  out->shapes.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    s.shape = static_cast<int>(i);
    if (!read_shape(s, &out->shapes[i], 0)) {
      msg_set("collision model shape %u refused: %s (at byte %zu)", i, s.fault ? s.fault : "cut short", s.in.pos);
      out->shapes.clear();
      return false;
    }
  }
  return true;
}

// Returns a reference the caller must release, or null with a message set. List children come back
// through here, so nested lists build from the inside out.
kit_shape* collision_shape_build(const collision_shape_desc& d) {
  kit_shape* shape = nullptr;
  switch (d.kind) {
    case COLLISION_SHAPE_BOX: shape = kit_shape_create_box(kit_of(d.half_extents), d.convex_radius); break;
    case COLLISION_SHAPE_SPHERE: shape = kit_shape_create_sphere(d.radius); break;
    case COLLISION_SHAPE_CAPSULE: shape = kit_shape_create_capsule(kit_of(d.a), kit_of(d.b), d.radius); break;
    case COLLISION_SHAPE_CYLINDER:
      shape = kit_shape_create_cylinder(kit_of(d.a), kit_of(d.b), d.radius, d.convex_radius);
      break;
    case COLLISION_SHAPE_CONVEX: shape = build_convex(d); break;
    case COLLISION_SHAPE_MESH:
      // The mesh reports its own reason.
      return physkit_mesh_shape_create(&d.vertices.data()->x, static_cast<int>(d.vertices.size()),
                                       d.triangles.data(), static_cast<int>(d.triangles.size() / 3),
                                       d.convex_radius);
    case COLLISION_SHAPE_HEIGHT_FIELD: shape = build_height_field(d); break;
    // build_list sets its own message, often about one child; falling through to the general
    // message would replace it.
    case COLLISION_SHAPE_LIST: return build_list(d);
    default: msg_set("unknown shape kind %u", d.kind); return nullptr;
  }
  if (!shape) msg_set("%s refused: %s", collision_shape_kind_name(d.kind), kit_last_error());
  return shape;
}

// Registers all of the model's shapes or none. A null indices still registers them, without
// reporting where they went.
bool physkit_packfile_load(const uint8_t* block, size_t available, int* indices, int index_capacity,
                           uint32_t* out_size, uint32_t* out_count) {
  collision_model model;
  if (!collision_model_parse(block, available, &model)) return false;
  if (out_size) *out_size = model.total_size;
  uint32_t count = static_cast<uint32_t>(model.shapes.size());
  // Written before the room checks, so a caller with too small an array still learns the count: 3
  // shapes with room for 2 gives false and an out_count of 3.
  if (out_count) *out_count = count;
  if (count == 0) return true;
  if (indices && index_capacity < static_cast<int>(count)) {
    msg_set("collision model of %u shapes: room for %d indices", count, index_capacity);
    return false;
  }
  // Checked before building, because the final loop has no way to undo a partly registered model.
  if (shape_registry_free_count() < static_cast<int>(count)) {
    msg_set("collision model of %u shapes: the shape registry has %d free slots", count,
            shape_registry_free_count());
    return false;
  }
  std::vector<kit_shape*> shapes;
  // Every shape is built before the first is registered; on failure build_all has already released
  // the earlier ones.
  if (!build_all(model, &shapes)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    int index = shape_registry_add(shapes[i]);  // room was checked above
    if (indices) indices[i] = index;
  }
  return true;
}
