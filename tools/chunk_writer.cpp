/*
 * Turns a chunk description into two byte images, one for the CPU side and one for the GPU side.
 * chunk_write runs the section writers in file order: header, render mesh, materials, general
 * objects, destroyable blocks, collision shapes, tail. The sections refer to each other by running
 * numbers, not names: pieces are counted across all destroyables in order, general objects come
 * after them, and each writer repeats that count for itself. A change to the order or to a skip
 * rule in one writer must therefore be made in the others too. A refused description returns false
 * and leaves the caller's files as they were.
 */
#include "tools/chunk_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "base/byte_stream.h"
#include "base/geometry.h"
#include "base/hash.h"
#include "base/message.h"
#include "destruction/chunk_file.h"
#include "destruction/destroyable_base.h"
#include "tools/collision_writer.h"
#include "tools/mesh_writer.h"

namespace {

// Pieces draw with the game's plain rigid shader (its name's checksum keys the shader library).
const char* const PIECE_SHADER = "mat_rigid";
constexpr uint32_t PIECE_ARENA_BYTES = 96;  // a transform wrapper per piece

// Fills a fixed field of `width` bytes, which must be at least 1. Longer text is cut to width - 1
// so that a closing zero always remains: "abcdef" in a field of 4 becomes "abc" and a zero.
void write_text(byte_writer& out, const std::string& text, size_t width) {
  std::vector<uint8_t> field(width, 0);
  memcpy(field.data(), text.data(), std::min(text.size(), width - 1));
  out.bytes(field.data(), width);
}

// Case is ignored and the first match wins; -1 when the name is not listed. The result is also the
// material's place in the file, since write_materials keeps the same order.
int material_index(const chunk_desc& desc, const std::string& name) {
  for (size_t i = 0; i < desc.materials.size(); ++i)
    if (strcasecmp(desc.materials[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

// ---- the piece hierarchy ----

struct tree_node {
  // Tells the kind of node: -1 for a tree without items, 0 for an inner node, above 0 for a leaf
  // with that many items.
  int32_t count = -1;
  bbox16 box;
  // Indices into the node vector, not pointers, because the vector grows while the tree is built.
  int child[2] = {-1, -1};
  std::vector<int32_t> items;
};

// Appends the node for `items`, then its subtrees, and returns the node's index, so the first
// call's root is node 0. With `chain` the first item is split off each time in the given order:
// items 0, 1, 2 give leaf 0 beside a node holding leaves 1 and 2.
int build_tree(std::vector<tree_node>& nodes, std::vector<int32_t> items, const std::vector<bbox>& boxes, bool chain) {
  const int index = static_cast<int>(nodes.size());
  nodes.emplace_back();
  if (items.empty()) return index;
  // Starts inside out, so the first item's box replaces every bound.
  bbox all{{3.4e38f, 3.4e38f, 3.4e38f}, {-3.4e38f, -3.4e38f, -3.4e38f}};
  for (int32_t i : items) {
    const bbox& b = boxes[i];
    all.min = {std::min(all.min.x, b.min.x), std::min(all.min.y, b.min.y), std::min(all.min.z, b.min.z)};
    all.max = {std::max(all.max.x, b.max.x), std::max(all.max.y, b.max.y), std::max(all.max.z, b.max.z)};
  }
  bbox16_from_min_max(nodes[index].box, all.min, all.max);
  if (items.size() <= (chain ? 1u : static_cast<size_t>(CHUNK_TREE_LEAF_SIZE))) {
    nodes[index].count = static_cast<int32_t>(items.size());
    nodes[index].items = std::move(items);
    return index;
  }
  // Split at the median of the centres along the longest side.
  const vector3 size = all.max - all.min;
  // Equal sides favour x, then y: a size of 4, 4, 2 splits along x.
  const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
  // The sum of both bounds is twice the centre, which sorts the same without halving.
  auto centre = [&](int32_t i) {
    const bbox& b = boxes[i];
    return axis == 0 ? b.min.x + b.max.x : axis == 1 ? b.min.y + b.max.y : b.min.z + b.max.z;
  };
  if (!chain) std::sort(items.begin(), items.end(), [&](int32_t a, int32_t b) { return centre(a) < centre(b); });
  // An odd count leaves the extra item on the right: 5 items split into 2 and 3.
  const size_t half = chain ? 1 : items.size() / 2;
  std::vector<int32_t> left(items.begin(), items.begin() + static_cast<long>(half));
  std::vector<int32_t> right(items.begin() + static_cast<long>(half), items.end());
  nodes[index].count = 0;
  // The results wait in locals and nodes[index] is looked up again afterwards: the recursion
  // appends to the vector and may move its elements, so a reference held across these calls would
  // dangle.
  const int a = build_tree(nodes, std::move(left), boxes, chain);
  const int b = build_tree(nodes, std::move(right), boxes, chain);
  nodes[index].child[0] = a;
  nodes[index].child[1] = b;
  return index;
}

void write_node(byte_writer& out, const tree_node& n) {
  out.i32(n.count);
  for (int16_t v : n.box.min) out.i16(v);
  for (int16_t v : n.box.max) out.i16(v);
  out.u32(0);
}

// Children pair first, then the first child's subtree, then the second's; leaves' indices.
void write_below(byte_writer& out, const std::vector<tree_node>& nodes, int index) {
  // The node itself must already be written by the caller; only what lies beneath it goes out
  // here. A node with count -1 adds nothing.
  const tree_node& n = nodes[index];
  if (n.count > 0) {
    for (int32_t i : n.items) out.i32(i);
  } else if (n.count == 0) {
    write_node(out, nodes[n.child[0]]);
    write_node(out, nodes[n.child[1]]);
    write_below(out, nodes, n.child[0]);
    write_below(out, nodes, n.child[1]);
  }
}

// ---- one destroyable block ----

struct piece_build {
  // What the checking pass works out for a piece and the later output passes reuse. `links` holds
  // indices into the resolved link list, in ascending order.
  bbox box;
  float volume;
  uint8_t flags;
  std::vector<uint16_t> links;
};

// Checks the whole destroyable before the first byte goes out, then writes its block: counts,
// pieces, shape and sub-mesh numbers, link lists, links, groups, tree, state image and arena.
// `first_shape` and `first_submesh` are the numbers of this block's first piece among those of the
// whole chunk.
bool write_destroyable(byte_writer& out, const chunk_desc& desc, const chunk_destroyable_desc& d, uint32_t first_shape,
                       uint32_t first_submesh) {
  const size_t n = d.pieces.size();
  std::vector<chunk_group_desc> groups = d.groups;
  // Without groups of its own the destroyable gets one, so pieces in group 0 pass the check below.
  if (groups.empty()) groups.push_back({"default", matrix33()});
  // Links store their piece indices as signed 16-bit values.
  if (n > 0x7FFF) {
    msg_set("a destroyable holds at most 32767 pieces");
    return false;
  }
  // Listed links come back unchecked, so the range test below has to run before their ends are
  // used as indices.
  std::vector<chunk_link_desc> links = chunk_links_resolved(d);
  std::vector<piece_build> pieces(n);
  for (size_t i = 0; i < n; ++i) {
    const chunk_piece_desc& p = d.pieces[i];
    if (p.group < 0 || static_cast<size_t>(p.group) >= groups.size()) {
      msg_set("piece %zu: group %d does not exist", i, p.group);
      return false;
    }
    // This is where a missing material is refused for pieces; write_mesh has run by then and let
    // it pass.
    if (material_index(desc, p.material) < 0) {
      msg_set("piece %zu: material \"%s\" is not among the chunk's materials", i, p.material.c_str());
      return false;
    }
    chunk_piece_box(p, &pieces[i].box.min, &pieces[i].box.max);
    pieces[i].volume = chunk_piece_volume(p);
    pieces[i].flags = static_cast<uint8_t>((p.indestructible ? PIECE_INDESTRUCTIBLE : 0) |
                                           (p.non_structural ? PIECE_NON_STRUCTURAL : 0) |
                                           (p.shatter ? PIECE_SHATTER | PIECE_SHATTERS : 0));
  }
  for (size_t i = 0; i < links.size(); ++i) {
    const chunk_link_desc& l = links[i];
    // A link from a piece to itself is refused with the same message as an index out of range.
    if (l.a < 0 || l.b < 0 || static_cast<size_t>(l.a) >= n || static_cast<size_t>(l.b) >= n || l.a == l.b) {
      msg_set("link %zu: pieces %d and %d do not exist", i, l.a, l.b);
      return false;
    }
    // Every link enters the lists of both its ends. The limit of 255 comes from the link count
    // being stored in one byte, here and in the state image.
    for (int end : {l.a, l.b}) {
      if (pieces[end].links.size() == 255) {
        msg_set("piece %d: more than 255 links", end);
        return false;
      }
      pieces[end].links.push_back(static_cast<uint16_t>(i));
    }
  }
  // Eleven words: the counts of pieces, links and groups are words 3, 5 and 7 counted from 0, and
  // the rest are zero.
  out.align(16);
  for (int i = 0; i < 3; ++i) out.u32(0);
  out.u32(static_cast<uint32_t>(n));
  out.u32(0);
  out.u32(static_cast<uint32_t>(links.size()));
  out.u32(0);
  out.u32(static_cast<uint32_t>(groups.size()));
  out.u32(0);
  out.u32(0);
  out.u32(0);
  out.align(128);
  for (size_t i = 0; i < n; ++i) {
    const chunk_piece_desc& p = d.pieces[i];
    write_xyz(out, pieces[i].box.min);
    write_xyz(out, pieces[i].box.max);
    write_xyz(out, p.position);
    // The middle of the box, which differs from the position when a hull lies off centre: points
    // from 0 to 2 on x at position 10 give a box of 10 to 12 and a middle of 11.
    write_xyz(out, (pieces[i].box.min + pieces[i].box.max) * 0.5f);
    out.f32(pieces[i].volume);
    out.u16(static_cast<uint16_t>(p.group));
    out.u16(0);
    out.u32(0);
    out.u8(255);
    out.i8(-1);
    out.u8(static_cast<uint8_t>(pieces[i].links.size()));
    out.u8(pieces[i].flags);
  }
  for (size_t i = 0; i < n; ++i) {
    out.u32(0);
    // Pieces are numbered without gaps across blocks: after a first block of 3 pieces, piece 1 of
    // the second block gets number 4.
    out.u16(static_cast<uint16_t>(first_shape + i));
    out.u16(static_cast<uint16_t>(first_submesh + i));
    out.u32(name_crc(d.pieces[i].material.c_str()));
  }
  // The lists lie back to back without offsets, so a piece's list starts after the summed link
  // counts of the pieces before it.
  for (const piece_build& p : pieces)
    for (uint16_t l : p.links) out.u16(l);
  out.align(4);
  for (const chunk_link_desc& l : links) {
    out.i32(0);
    out.f32(l.area);
    out.i16(static_cast<int16_t>(l.a));
    out.i16(static_cast<int16_t>(l.b));
    out.u8(0);
    out.zeros(3);
  }
  out.align(4);
  // A group without pieces keeps 0, the same value as a group that starts at piece 0.
  std::vector<int> first_piece(groups.size(), 0);
  for (size_t g = 0; g < groups.size(); ++g)
    for (size_t i = 0; i < n; ++i)
      if (d.pieces[i].group == static_cast<int>(g)) {
        first_piece[g] = static_cast<int>(i);
        break;
      }
  for (size_t g = 0; g < groups.size(); ++g) {
    out.u32(name_crc(groups[g].name.c_str()));
    out.zeros(12);
    write_xyz(out, groups[g].orientation.right);
    write_xyz(out, groups[g].orientation.up);
    write_xyz(out, groups[g].orientation.forward);
    out.u16(0);
    out.u16(static_cast<uint16_t>(first_piece[g]));
    out.zeros(4);
  }
  out.align(4);
  std::vector<bbox> boxes;
  for (const piece_build& p : pieces) boxes.push_back(p.box);
  std::vector<tree_node> tree;
  std::vector<int32_t> all(n);
  for (size_t i = 0; i < n; ++i) all[i] = static_cast<int32_t>(i);
  // An empty destroyable still yields a root, with count -1, so tree[0] below exists in every
  // case.
  build_tree(tree, std::move(all), boxes, d.chain_hierarchy);
  write_node(out, tree[0]);
  write_below(out, tree, 0);
  // The state image: piece states, their link lists, link states, group states.
  out.align(4);
  // Offsets in the state image count from the first piece state, just after the five words written
  // below. DESTROYABLE_PIECE_STATE_SIZE has to match the 36 bytes the piece loop writes, and
  // DESTROYABLE_GROUP_STATE_SIZE the 12 of the group loop, or the offsets miss their targets.
  const uint32_t lists_at = static_cast<uint32_t>(n * DESTROYABLE_PIECE_STATE_SIZE);
  uint32_t list_bytes = 0;
  for (const piece_build& p : pieces) list_bytes += static_cast<uint32_t>(2 * p.links.size());
  // Two pieces joined by one link, in one group: lists at 72 with 4 bytes, links at 76, groups at
  // 80, size 92.
  const uint32_t links_at = (lists_at + list_bytes + 3) & ~3u;
  const uint32_t groups_at = links_at + static_cast<uint32_t>(4 * links.size());
  const uint32_t size = groups_at + static_cast<uint32_t>(DESTROYABLE_GROUP_STATE_SIZE * groups.size());
  out.u32(0);
  out.u32(links_at);
  out.u32(groups_at);
  out.u32(size);
  out.u32(0);
  uint32_t list_at = lists_at;
  for (size_t i = 0; i < n; ++i) {
    const chunk_piece_desc& p = d.pieces[i];
    // A negative value asks for the default drawn from the piece's volume; 0 is kept as given.
    out.i32(p.hit_points >= 0 ? p.hit_points : chunk_piece_default_hit_points(p));
    // A piece without links gets the offset at which the next piece's list begins.
    out.u32(list_at);
    out.u32(0);
    for (int k = 0; k < 6; ++k) out.u16(0xFFFF);
    out.u32(0);
    out.u16(0xFFFF);
    out.u16(0xFFFF);
    out.zeros(3);
    out.u8(static_cast<uint8_t>(pieces[i].links.size()));
    list_at += static_cast<uint32_t>(2 * pieces[i].links.size());
  }
  // The same lists as earlier in the block, repeated because the offsets above point inside the
  // state image.
  for (const piece_build& p : pieces)
    for (uint16_t l : p.links) out.u16(l);
  out.zeros(links_at - (lists_at + list_bytes));
  out.zeros(4 * links.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    uint8_t count = 0;
    for (const chunk_piece_desc& p : d.pieces) count = static_cast<uint8_t>(count + (p.group == static_cast<int>(g)));
    out.u32(0);
    out.u32(0);
    out.u8(0);
    out.u8(0x10 | 0x04);
    out.u8(count);
    out.u8(0);
  }
  out.align(16);
  // The size word counts itself: for 2 pieces it reads 196, and 192 zero bytes follow.
  out.u32(static_cast<uint32_t>(4 + PIECE_ARENA_BYTES * n));
  out.zeros(PIECE_ARENA_BYTES * n);
  out.align(16);
  return out.ok;
}

// Points take precedence over half extents, as in chunk_piece_box. They go in relative to the
// piece's position.
collision_shape_desc piece_shape(const chunk_piece_desc& p) {
  collision_shape_desc s;
  if (p.points.empty()) {
    s.kind = COLLISION_SHAPE_BOX;
    s.half_extents = p.half_extents;
  } else {
    s.kind = COLLISION_SHAPE_CONVEX;
    s.vertices = p.points;
  }
  return s;
}

void write_header(byte_writer& out, const chunk_desc& desc) {
  // The header has a fixed size so that the mesh starts exactly at CHUNK_MESH_OFFSET; fields not
  // put below stay zero.
  std::vector<uint8_t> h(CHUNK_MESH_OFFSET, 0);
  auto put = [&](size_t at, uint32_t v) {
    // Lowest byte first, whatever the host: 0x01020304 is stored as 04 03 02 01.
    for (int k = 0; k < 4; ++k) h[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  put(0, CHUNK_MAGIC);
  put(CHUNK_AT_VERSION, desc.version);
  put(CHUNK_AT_CONTENT_STAMP, desc.content_stamp);
  put(CHUNK_AT_GENERAL_OBJECT_COUNT, static_cast<uint32_t>(desc.general_objects.size()));
  put(CHUNK_AT_TAG_COUNT, static_cast<uint32_t>(desc.tags.size()));
  put(CHUNK_AT_INSTANCE_COUNT, static_cast<uint32_t>(desc.instances.size()));
  // Has to agree with write_tail, which leaves the group section empty.
  put(CHUNK_AT_GROUP_COUNT, 0);
  put(CHUNK_AT_STATIC_SHAPE, static_cast<uint32_t>(desc.static_shape));
  put(CHUNK_AT_LIGHT_COUNT, static_cast<uint32_t>(desc.lights.size()));
  out.bytes(h.data(), h.size());
}

// One LOD record of one sub-mesh: the box drawn with the material.
bool add_box_lod(mesh_geometry* geometry, mesh_record_desc* mesh, const vector3& min, const vector3& max,
                 int material) {
  mesh_lod_desc lod;
  lod.box_min = min;
  lod.box_max = max;
  mesh_submesh_desc s;
  s.material = static_cast<uint16_t>(material);
  // The starts are read before add_box grows the arrays. A box takes 8 vertices and 36 indices (12
  // triangles), so the second box starts at index 36 and vertex 8.
  s.start_index = static_cast<uint32_t>(geometry->indices.size());
  s.index_count = 36;
  s.vertex_range[0] = static_cast<uint32_t>(geometry->positions.size());
  s.vertex_range[1] = 8;
  if (!geometry->add_box(lod.box_min, lod.box_max)) {
    msg_set("the render mesh holds at most 8192 pieces");
    return false;
  }
  lod.submeshes.push_back(s);
  mesh->lods.push_back(lod);
  return true;
}

// The render mesh: one LOD record per piece in piece order (the building's item i draws LOD i,
// placed by the piece's transform), each one sub-mesh: the piece's box in the piece's own space
// (relative to its position, LOD centre 0), drawn with its material. Drawn general objects follow:
// their box around the object's origin.
bool write_mesh(byte_writer& cpu, byte_writer& gpu, const chunk_desc& desc) {
  mesh_geometry geometry;
  mesh_record_desc mesh;
  for (const chunk_destroyable_desc& d : desc.destroyables)
    for (const chunk_piece_desc& p : d.pieces) {
      vector3 min, max;
      chunk_piece_box(p, &min, &max);
      // An unlisted material falls back to 0 only to get past this point: write_destroyable
      // refuses the same piece later, so such a mesh never reaches the caller.
      if (!add_box_lod(&geometry, &mesh, min - p.position, max - p.position,
                       std::max(0, material_index(desc, p.material))))
        return false;
    }
  for (const chunk_general_object_desc& g : desc.general_objects) {
    // An object without a material takes no LOD record. write_general_objects skips by the same
    // test when it counts the records; if the two differed, later objects would draw the wrong
    // box.
    if (g.material.empty()) continue;
    const int material = material_index(desc, g.material);
    if (material < 0) {
      msg_set("general object \"%s\" is drawn in material \"%s\", which the chunk does not list", g.name.c_str(),
              g.material.c_str());
      return false;
    }
    if (!add_box_lod(&geometry, &mesh, vector3{0.0f, 0.0f, 0.0f} - g.half_extents, g.half_extents, material))
      return false;
  }
  // Runs after the last box, as the geometry grows with each LOD record added.
  geometry.store(&mesh);
  return mesh_record_write(cpu, gpu, mesh);
}

// The tint the description gives the material, else a light one drawn from the material's name,
// so that materials tell apart on screen.
std::array<float, 4> material_tint(const chunk_desc& desc, const std::string& material) {
  // The first tint whose name matches, ignoring case, wins.
  for (const auto& [name, tint] : desc.material_tints)
    if (strcasecmp(name.c_str(), material.c_str()) == 0) return tint;
  const uint32_t h = name_crc(material.c_str());
  // One byte of the checksum per channel, mapped to 0.55 to 1: 0 gives 0.55 and 255 gives 1. The
  // same name gets the same tint on every run.
  const auto tint = [h](int shift) { return 0.55f + 0.45f * static_cast<float>((h >> shift) & 0xff) / 255.0f; };
  return {tint(0), tint(8), tint(16), 1.0f};
}

// Works in two passes, because the parameter block stands before the records in the file and has
// to hold every texture name before it is written.
bool write_materials(byte_writer& out, const chunk_desc& desc) {
  material_param_block names;
  std::vector<material_record_desc> records;
  for (const std::string& m : desc.materials) {
    material_record_desc r;
    r.shader_crc = name_crc(PIECE_SHADER);
    r.name_crc = name_crc(m.c_str());
    r.textures.push_back({m + "_d.tga", name_crc("Diffuse_map"), 0, 0});
    r.vector_names = {name_crc("Tint"), name_crc("Specular_Power")};
    r.vectors = {material_tint(desc, m), {16.0f, 0.1f, 0.0f, 0.0f}};
    // The record's texture name must be in the block before material_record_write is handed both.
    names.add_name(r.textures[0].name);
    records.push_back(r);
  }
  // The parameter block first (the materials name into it), then section 3.
  out.align(16);
  out.u32(static_cast<uint32_t>(names.bytes().size()));
  out.bytes(names.bytes().data(), names.bytes().size());
  out.align(16);
  out.u32(0);
  out.u32(static_cast<uint32_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) out.u32(0);
  out.align(16);
  for (size_t i = 0; i < records.size(); ++i) out.u32(0);
  for (const material_record_desc& r : records)
    if (!material_record_write(out, r, names)) return false;
  return out.ok;
}

// `first_box_shape` is the number of the first shape chunk_write appended for general objects,
// right after the pieces' shapes.
void write_general_objects(byte_writer& out, const chunk_desc& desc, uint32_t first_box_shape) {
  out.align(64);
  uint32_t box = first_box_shape;
  // A drawn general object names its LOD record, which follows the pieces' records.
  size_t drawn_lod = 0;
  for (const chunk_destroyable_desc& d : desc.destroyables) drawn_lod += d.pieces.size();
  for (const chunk_general_object_desc& g : desc.general_objects) {
    int32_t shape = g.shape;
    if (shape < 0 && g.has_box) shape = static_cast<int32_t>(box);
    // Counts every object with a box, even one that names a shape itself, since chunk_write adds a
    // shape for each. With the first box at 10, an object with a box and shape 3 writes 3, and the
    // next one with a box writes 11.
    if (g.has_box) ++box;
    out.u32(0);
    write_xyz(out, g.body_a);
    write_xyz(out, g.body_b);
    // 28 bytes are out so far (a word and two vectors); the zeros bring the record to offset 76.
    out.zeros(76 - 28);
    out.u16(shape < 0 ? 0xFFFF : static_cast<uint16_t>(shape));
    out.u16(g.second_shape < 0 ? 0xFFFF : static_cast<uint16_t>(g.second_shape));
    out.u16(0);
    // The counter moves only for drawn objects, in step with the LOD records of write_mesh; an
    // object without a material keeps the sub-mesh number of its description.
    out.i16(g.material.empty() ? g.submesh : static_cast<int16_t>(std::min<size_t>(drawn_lod++, 0x7FFF)));
    out.i16(g.second_submesh);
    out.u16(0);
  }
  // The names follow the last record, in object order, each with its closing zero.
  for (const chunk_general_object_desc& g : desc.general_objects) out.bytes(g.name.c_str(), g.name.size() + 1);
}

// Writes tags, instances, groups, lights and extras in that order. Each section is aligned to 64
// bytes even when it is empty, so the ones behind it keep their place.
void write_tail(byte_writer& out, const chunk_desc& desc) {
  out.align(64);
  for (const chunk_tag_desc& t : desc.tags) {
    write_xyz(out, t.transform.orientation.right);
    write_xyz(out, t.transform.orientation.up);
    write_xyz(out, t.transform.orientation.forward);
    write_xyz(out, t.transform.position);
    write_text(out, t.name, CHUNK_TAG_NAME_SIZE);
    // The transform takes 48 of the 80 bytes, so the record adds up to CHUNK_TAG_SIZE only while
    // the name field is 32 wide.
    write_text(out, t.parent, CHUNK_TAG_SIZE - 80);
  }
  out.align(64);
  for (const chunk_instance_desc& o : desc.instances) {
    out.u32(o.key);
    write_text(out, o.name, CHUNK_INSTANCE_NAME_SIZE);
    out.i32(o.index);
    out.u32(o.destroyable ? 1 : 0);
    // The 36 bytes are three words and the name, which holds while the name field is 24 wide.
    out.zeros(CHUNK_INSTANCE_SIZE - 36);
  }
  out.align(64);  // groups: none
  out.align(64);
  // Light records are all zero; of a light's description only the name is written, after the last
  // record.
  for (size_t i = 0; i < desc.lights.size(); ++i) out.zeros(CHUNK_LIGHT_SIZE);
  for (const chunk_light_desc& l : desc.lights) out.bytes(l.name.c_str(), l.name.size() + 1);
  out.align(64);
  // One flag word per destroyable comes first; extra blocks follow only for those flagged 1, in
  // the same order.
  for (const chunk_destroyable_desc& d : desc.destroyables) out.u32(d.has_extra ? 1 : 0);
  for (const chunk_destroyable_desc& d : desc.destroyables) {
    if (!d.has_extra) continue;
    out.u32(d.extra.a_count);
    out.u32(0);
    out.u32(d.extra.b_count);
    out.u32(0);
    out.u32(0);
    out.align(16);
    out.zeros(CHUNK_EXTRA_ENTRY_SIZE * d.extra.a_count);
    out.align(16);
    out.zeros(CHUNK_EXTRA_ENTRY_SIZE * d.extra.b_count);
    // Two more bytes for each b entry, directly behind the entries without alignment.
    out.zeros(2 * size_t{d.extra.b_count});
  }
}

}  // namespace

// The box in the space of the piece's position. Points are relative to that position, which is
// added once at the end: points from -1 to 3 on x at position 10 give 9 to 13. Without points the
// half extents are used.
void chunk_piece_box(const chunk_piece_desc& p, vector3* min, vector3* max) {
  if (p.points.empty()) {
    *min = p.position - p.half_extents;
    *max = p.position + p.half_extents;
    return;
  }
  *min = *max = p.points[0];
  for (const vector3& v : p.points) {
    *min = {std::min(min->x, v.x), std::min(min->y, v.y), std::min(min->z, v.z)};
    *max = {std::max(max->x, v.x), std::max(max->y, v.y), std::max(max->z, v.z)};
  }
  *min = *min + p.position;
  *max = *max + p.position;
}

// The volume of the bounding box, so a hull counts for more than it fills, and a piece flat along
// an axis has volume 0.
float chunk_piece_volume(const chunk_piece_desc& p) {
  vector3 min, max;
  chunk_piece_box(p, &min, &max);
  return (max.x - min.x) * (max.y - min.y) * (max.z - min.z);
}

// 1000 hit points per cubic unit, within 1 and the unbreakable value: a cube of side 0.5 has
// volume 0.125 and gets 125.
int32_t chunk_piece_default_hit_points(const chunk_piece_desc& p) {
  if (p.indestructible) return DESTROYABLE_UNBREAKABLE;
  const double hp = static_cast<double>(chunk_piece_volume(p)) * 1000.0;
  // Written as a negation so that a NaN volume also ends here with 1 and never reaches the integer
  // conversion.
  if (!(hp >= 1.0)) return 1;
  // A value beyond 32 bits has no defined conversion, so it becomes unbreakable.
  return hp >= 2147483647.0 ? DESTROYABLE_UNBREAKABLE : static_cast<int32_t>(hp);
}

// Starts from the listed links, adds one for each touching pair when `auto_links` is set, then
// fills in the open contact areas. Listed links stay first and keep their order.
std::vector<chunk_link_desc> chunk_links_resolved(const chunk_destroyable_desc& d) {
  std::vector<chunk_link_desc> links = d.links;
  const size_t n = d.pieces.size();
  std::vector<bbox> boxes(n);
  for (size_t i = 0; i < n; ++i) chunk_piece_box(d.pieces[i], &boxes[i].min, &boxes[i].max);
  // Compares the ends both ways round, so a listed link 5-2 keeps the pair 2-5 from being added
  // again and its own area stands.
  auto listed = [&](int a, int b) {
    for (const chunk_link_desc& l : links)
      if ((l.a == a && l.b == b) || (l.a == b && l.b == a)) return true;
    return false;
  };
  if (d.auto_links) {
    const float t = d.link_tolerance;
    for (size_t a = 0; a < n; ++a)
      for (size_t b = a + 1; b < n; ++b) {
        const bbox& p = boxes[a];
        const bbox& q = boxes[b];
        // Boxes touch when the gap on every axis is at most the tolerance; meeting at an edge or
        // corner is enough. With a tolerance of 0.1, boxes ending at 1 and starting at 1.05 touch.
        const bool touch = p.min.x <= q.max.x + t && q.min.x <= p.max.x + t && p.min.y <= q.max.y + t &&
                           q.min.y <= p.max.y + t && p.min.z <= q.max.z + t && q.min.z <= p.max.z + t;
        if (touch && !listed(static_cast<int>(a), static_cast<int>(b)))
          links.push_back({static_cast<int>(a), static_cast<int>(b), -1.0f});
      }
  }
  // A negative area, as on the added links, means it is to be computed; 0 is kept. Links with ends
  // out of range are passed over here because they would index outside `boxes`, and are left for
  // write_destroyable to refuse.
  for (chunk_link_desc& l : links)
    if (l.area < 0.0f && l.a >= 0 && l.b >= 0 && static_cast<size_t>(l.a) < n && static_cast<size_t>(l.b) < n)
      l.area = destroyable_piece_contact_area(boxes[l.a], boxes[l.b]);
  return links;
}

bool chunk_write(const chunk_desc& desc, chunk_files* files) {
  memory_sink cpu_sink, gpu_sink;
  byte_writer cpu(cpu_sink), gpu(gpu_sink);
  write_header(cpu, desc);
  if (!write_mesh(cpu, gpu, desc) || !write_materials(cpu, desc)) return false;
  // The shape order sets the numbers used elsewhere: one shape per piece first, then one per
  // general object with a box.
  std::vector<collision_shape_desc> shapes;
  for (const chunk_destroyable_desc& d : desc.destroyables)
    for (const chunk_piece_desc& p : d.pieces) shapes.push_back(piece_shape(p));
  const uint32_t first_box = static_cast<uint32_t>(shapes.size());
  for (const chunk_general_object_desc& g : desc.general_objects)
    if (g.has_box) {
      collision_shape_desc s;
      s.half_extents = g.half_extents;
      shapes.push_back(s);
    }
  write_general_objects(cpu, desc, first_box);
  cpu.align(64);
  cpu.align(128);
  cpu.u32(static_cast<uint32_t>(desc.destroyables.size()));
  for (size_t i = 0; i < desc.destroyables.size(); ++i) cpu.u32(0);
  uint32_t first_shape = 0;
  for (const chunk_destroyable_desc& d : desc.destroyables) {
    // One number serves as both shape and sub-mesh, since the two lists hold one entry per piece
    // in the same order.
    if (!write_destroyable(cpu, desc, d, first_shape, first_shape)) return false;
    first_shape += static_cast<uint32_t>(d.pieces.size());
  }
  cpu.align(64);
  // The shapes come after the blocks that refer to them by number, so their order must be settled
  // before either is written.
  if (!collision_block_write(cpu, shapes.data(), static_cast<int>(shapes.size()))) return false;
  write_tail(cpu, desc);
  // Several section writers return nothing, so their write errors show up only in these flags.
  if (!cpu.ok || !gpu.ok) {
    msg_set("chunk: could not write the files");
    return false;
  }
  files->cpu = cpu_sink.bytes();
  files->gpu = gpu_sink.bytes();
  return true;
}
