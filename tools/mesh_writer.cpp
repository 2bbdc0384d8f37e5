/*
 * Turns mesh and material descriptions into binary render records, and builds simple shapes to
 * fill those descriptions. The shape methods append to the positions and indices of one
 * mesh_geometry, so several shapes can share a mesh; store then derives normals and packs the
 * bytes into a description, while mesh_lit_box packs its own. A record writer checks the byte
 * counts, works out the total sizes because the size fields precede the data, and then emits
 * header, tables and data. The size sums mirror the write calls, so a layout change has to be made
 * in both.
 */
#include "tools/mesh_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/message.h"
#include "render/device/vertex_formats.h"

namespace {

// Rounds up to a multiple: 17 with alignment 16 gives 32, and 32 stays 32. The size sums use it to
// predict the padding that is added while writing.
uint64_t align_up64(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Runs before a byte is written, so a refused record leaves the writers as they were. Extra bytes
// count per vertex: 10 vertices of stride 32 with 4 extra bytes need 360 bytes.
bool sizes_match(const mesh_record_desc& d, uint8_t extra) {
  // The reader refuses what the format table cannot draw; so does the writer.
  if (d.vertex_format >= RL_VERTEX_FORMAT_COUNT || d.vertex_stride < rl_vertex_format_stream0_size(d.vertex_format)) {
    msg_set("mesh record: vertex format %u does not fit in %u-byte vertices", d.vertex_format, d.vertex_stride);
    return false;
  }
  // Widening the counts to 64 bits first keeps a large count from wrapping to a small product that
  // happens to match.
  if (d.vertices.size() == uint64_t{d.vertex_count} * (d.vertex_stride + extra) &&
      d.indices.size() == uint64_t{d.index_count} * d.index_size)
    return true;
  msg_set("mesh record: vertex or index bytes do not match the counts");
  return false;
}

// The 32-byte header, then (aligned to 16) the LOD table and the sub-mesh arrays.
void write_header_and_lods(byte_writer& out, const mesh_record_desc& d, uint8_t extra) {
  out.u32(static_cast<uint32_t>(d.lods.size()));
  out.u32(0);
  out.u32(d.vertex_count);
  out.u8(d.vertex_stride);
  out.u8(d.vertex_format);
  out.u8(0);
  out.u8(extra);
  out.u32(0);
  out.u32(d.index_count);
  out.u32(0);
  out.u8(d.index_size);
  out.u8(d.primitive);
  out.u16(0);
  // Without LODs the padding to 16 is skipped as well, and the size sums in the callers leave it
  // out in the same case.
  if (d.lods.empty()) return;
  out.align(16);
  for (const mesh_lod_desc& lod : d.lods) {
    out.u32(static_cast<uint32_t>(lod.submeshes.size()));
    write_xyz(out, lod.centre);
    write_xyz(out, lod.box_min);
    write_xyz(out, lod.box_max);
    out.u32(0);
  }
  // The sub-mesh entries follow the whole LOD table in one run, in LOD order. A LOD's share is
  // found by adding up the counts before it: with counts 2 and 3, the second LOD starts at entry
  // 2.
  for (const mesh_lod_desc& lod : d.lods)
    for (const mesh_submesh_desc& s : lod.submeshes) {
      out.u16(s.material);
      out.u16(0);
      out.u32(s.start_index);
      out.u32(s.index_count);
      out.u32(s.vertex_range[0]);
      out.u32(s.vertex_range[1]);
    }
}

uint64_t lods_size(const mesh_record_desc& d) {
  uint64_t submeshes = 0;
  for (const mesh_lod_desc& lod : d.lods) submeshes += lod.submeshes.size();
  // A LOD entry is 4 + 3 x 12 + 4 = 44 bytes and a sub-mesh entry 2 + 2 + 4 x 4 = 20, so one LOD
  // with two sub-meshes takes 84.
  return 44 * d.lods.size() + 20 * submeshes;
}

}  // namespace

// The faces share their corners, so vertex_normals blends three face directions at each one and
// the box shades as if rounded; mesh_lit_box gives flat faces. Swapping min and max on one axis
// would turn the fixed winding inwards.
bool mesh_geometry::add_box(const vector3& min, const vector3& max) {
  // A u16 index reaches 65535, so 0x10000 vertices are the limit. The test comes before the first
  // push, which leaves a refused geometry unchanged.
  if (positions.size() + 8 > 0x10000) return false;
  const uint16_t base = static_cast<uint16_t>(positions.size());
  // Bits 0, 1 and 2 of the corner number pick max for x, y and z: corner 5 is (max.x, min.y,
  // max.z).
  for (int i = 0; i < 8; ++i)
    positions.push_back({i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z});
  // Two triangles per side in the order -z, +z, -y, +y, -x, +x, wound so that (b - a) x (c - a)
  // points outwards.
  static const uint16_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                     2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  for (uint16_t f : faces) indices.push_back(static_cast<uint16_t>(base + f));
  return true;
}

// Adds 74 vertices (two poles and six rings of 12) and 144 triangles. The cylinder is just the
// band joining the equator ring at a to the one at b, so it needs no vertices of its own.
bool mesh_geometry::add_capsule(const vector3& a, const vector3& b, float radius) {
  constexpr int SIDES = 12, CAP_RINGS = 3;
  constexpr float PI = 3.14159265f;
  if (positions.size() + 2 * CAP_RINGS * SIDES + 2 > 0x10000) return false;
  // An axis and two directions across it (any pair for a capsule of zero length).
  vector3 axis = b - a;
  const float length = vector3_length(axis);
  // Dividing by a length near zero would give a useless direction, so a point-like capsule takes
  // the up axis and comes out as a sphere.
  axis = length > 1e-6f && std::isfinite(length) ? axis * (1.0f / length) : vector3{0, 1, 0};
  // A helper nearly parallel to the axis would make the cross product vanish, so an axis close to
  // vertical uses x instead of y.
  const vector3 helper = std::fabs(axis.y) < 0.9f ? vector3{0, 1, 0} : vector3{1, 0, 0};
  const vector3 side = vector3_normalized(vector3_cross(helper, axis)), across = vector3_cross(axis, side);
  const uint16_t base = static_cast<uint16_t>(positions.size());
  positions.push_back(a - axis * radius);  // the pole at a
  for (int ring = 0; ring < 2 * CAP_RINGS; ++ring) {
    // Rings at a from the pole to the equator, then at b from its equator towards its pole.
    const bool at_b = ring >= CAP_RINGS;
    // The ring angles are -60, -30 and 0 degrees at a, then 0, 30 and 60 at b. The poles at -90
    // and 90 are single vertices, since a ring there would shrink to a point.
    const float angle =
        at_b ? 0.5f * PI * float(ring - CAP_RINGS) / CAP_RINGS : -0.5f * PI + 0.5f * PI * float(ring + 1) / CAP_RINGS;
    const vector3 centre = (at_b ? b : a) + axis * (radius * std::sin(angle));
    const float r = radius * std::cos(angle);
    for (int s = 0; s < SIDES; ++s) {
      const float turn = 2.0f * PI * float(s) / SIDES;
      positions.push_back(centre + side * (r * std::cos(turn)) + across * (r * std::sin(turn)));
    }
  }
  positions.push_back(b + axis * radius);  // the pole at b
  const uint16_t last = static_cast<uint16_t>(positions.size() - 1);
  // On the last side s + 1 is 12 and wraps to 0, closing the ring without a second seam vertex.
  // The 1 skips the pole at a.
  auto ring_vertex = [&](int ring, int s) { return static_cast<uint16_t>(base + 1 + ring * SIDES + s % SIDES); };
  // Each triangle turned so that (b - a) x (c - a) points away from the segment.
  auto triangle = [&](uint16_t p, uint16_t q, uint16_t r) {
    const vector3 centroid = (positions[p] + positions[q] + positions[r]) * (1.0f / 3.0f);
    // The outward direction starts at the nearest point of the segment: square to the axis along
    // the cylinder, while past an end the clamp picks a or b.
    const float t = length > 1e-6f ? std::clamp(vector3_dot(centroid - a, axis), 0.0f, length) : 0.0f;
    const vector3 out = centroid - (a + axis * t);
    // Swapping two corners reverses the winding, so the calls below may list their corners in
    // either order.
    if (vector3_dot(vector3_cross(positions[q] - positions[p], positions[r] - positions[p]), out) < 0) std::swap(q, r);
    for (uint16_t i : {p, q, r}) indices.push_back(i);
  };
  for (int s = 0; s < SIDES; ++s) {
    triangle(base, ring_vertex(0, s), ring_vertex(0, s + 1));
    for (int ring = 0; ring + 1 < 2 * CAP_RINGS; ++ring) {
      triangle(ring_vertex(ring, s), ring_vertex(ring + 1, s), ring_vertex(ring + 1, s + 1));
      triangle(ring_vertex(ring, s), ring_vertex(ring + 1, s + 1), ring_vertex(ring, s + 1));
    }
    triangle(last, ring_vertex(2 * CAP_RINGS - 1, s), ring_vertex(2 * CAP_RINGS - 1, s + 1));
  }
  return true;
}

namespace {

// Appends the triangle turned so that (b - a) x (c - a) points towards `inside`.
void triangle_in(mesh_geometry& g, uint16_t p, uint16_t q, uint16_t r, const vector3& inside) {
  const std::vector<vector3>& v = g.positions;
  const vector3 centroid = (v[p] + v[q] + v[r]) * (1.0f / 3.0f);
  // A negative product means the face looks away from `inside`. A point in the triangle's own
  // plane gives zero and leaves the order as passed, so `inside` has to lie off the face.
  if (vector3_dot(vector3_cross(v[q] - v[p], v[r] - v[p]), inside - centroid) < 0) std::swap(q, r);
  for (uint16_t i : {p, q, r}) g.indices.push_back(i);
}

}  // namespace

// Ring 0 is the open rim level with the centre, and nothing closes that side. With 12 sides and 3
// rings this adds 37 vertices and 12 x (2 x 2 + 1) = 60 triangles.
bool mesh_geometry::add_dome(const vector3& centre, float radius, float height, int sides, int rings) {
  constexpr float PI = 3.14159265f;
  // The range tests come first, so a negative count cannot turn into a huge size_t, and the
  // product is taken in size_t rather than int.
  if (sides < 3 || rings < 1 || positions.size() + size_t(sides) * size_t(rings) + 1 > 0x10000) return false;
  const uint16_t base = static_cast<uint16_t>(positions.size());
  for (int ring = 0; ring < rings; ++ring) {
    // With 3 rings the angles are 0, 30 and 60 degrees; 90 is left to the pole vertex.
    const float angle = 0.5f * PI * float(ring) / float(rings);
    for (int s = 0; s < sides; ++s) {
      const float turn = 2.0f * PI * float(s) / float(sides);
      positions.push_back(centre + vector3{radius * std::cos(angle) * std::cos(turn), height * std::sin(angle),
                                           radius * std::cos(angle) * std::sin(turn)});
    }
  }
  positions.push_back(centre + vector3{0.0f, height, 0.0f});
  const uint16_t pole = static_cast<uint16_t>(positions.size() - 1);
  auto at = [&](int ring, int s) { return static_cast<uint16_t>(base + ring * sides + s % sides); };
  // The centre lies inside every face of the convex cap, above a bowl and below a dome alike.
  const vector3 inside = centre;
  for (int s = 0; s < sides; ++s) {
    for (int ring = 0; ring + 1 < rings; ++ring) {
      triangle_in(*this, at(ring, s), at(ring + 1, s), at(ring + 1, s + 1), inside);
      triangle_in(*this, at(ring, s), at(ring + 1, s + 1), at(ring, s + 1), inside);
    }
    // Joins the last ring to the pole. With one ring the band loop above does not run, and these
    // triangles alone form a cone from the rim.
    triangle_in(*this, pole, at(rings - 1, s), at(rings - 1, s + 1), inside);
  }
  return true;
}

bool mesh_geometry::add_ridge(const vector3& centre, float radius, float bottom, float low, float high, int sides,
                              uint32_t seed) {
  constexpr float PI = 3.14159265f;
  if (sides < 3 || positions.size() + 2 * size_t(sides) > 0x10000) return false;
  const uint16_t base = static_cast<uint16_t>(positions.size());
  // Xorshift maps 0 to 0 for ever, which would flatten the skyline at `low`, so seed 0 runs as
  // seed 1.
  uint32_t state = seed ? seed : 1u;
  for (int s = 0; s < sides; ++s) {
    // A small xorshift: peaks drawn between the two heights, the same for the same seed.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The remainder is 0 to 999, so the factor spans 0 to 1 inclusive. Seed 1 first gives state
    // 270369 and remainder 369, which between 10 and 20 makes a top of about 13.7.
    const float top = low + (high - low) * float(state % 1000u) / 999.0f;
    const float turn = 2.0f * PI * float(s) / float(sides);
    const vector3 rim{radius * std::cos(turn), 0.0f, radius * std::sin(turn)};
    positions.push_back(centre + rim + vector3{0.0f, bottom, 0.0f});
    positions.push_back(centre + rim + vector3{0.0f, top, 0.0f});
  }
  // Each side owns two neighbouring vertices, bottom then top, and the last side wraps round to
  // the first.
  auto at = [&](int s, int upper) { return static_cast<uint16_t>(base + (s % sides) * 2 + upper); };
  for (int s = 0; s < sides; ++s) {
    // The bottom and top of a side stand on one vertical line, so the faces are vertical and their
    // winding depends on the horizontal direction to the axis, not on the exact height chosen
    // here.
    const float mid = 0.5f * (bottom + low);
    triangle_in(*this, at(s, 0), at(s, 1), at(s + 1, 1), centre + vector3{0.0f, mid, 0.0f});
    triangle_in(*this, at(s, 0), at(s + 1, 1), at(s + 1, 0), centre + vector3{0.0f, mid, 0.0f});
  }
  return true;
}

std::vector<vector3> mesh_geometry::vertex_normals() const {
  std::vector<vector3> normals(positions.size());
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    const uint16_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    // A triangle with an index past the vertices adds nothing, rather than reading outside the
    // array.
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // Left unnormalised on purpose of the sum: the length is twice the triangle's area, so larger
    // triangles weigh more in a shared normal.
    const vector3 face = vector3_cross(positions[b] - positions[a], positions[c] - positions[a]);
    for (uint16_t v : {a, b, c}) normals[v] = normals[v] + face;
  }
  for (vector3& n : normals) {
    const float length = vector3_length(n);
    // A normal that overflowed (corners far apart) points up, as a degenerate one does.
    n = length > 0.0f && std::isfinite(length) ? n * (1.0f / length) : vector3{0, 1, 0};
  }
  return normals;
}

// Leaves the version, primitive and LODs of the description alone, so the caller still has to
// supply LODs whose sub-meshes cover these indices. The vertices hold no extra bytes, so a version
// 6 description needs extra_vertex_bytes at 0.
void mesh_geometry::store(mesh_record_desc* desc) const {
  const std::vector<vector3> normals = vertex_normals();
  desc->vertex_format = 0;
  desc->vertex_stride = MESH_FORMAT_0_STRIDE;
  desc->index_size = 2;
  desc->vertex_count = static_cast<uint32_t>(positions.size());
  desc->index_count = static_cast<uint32_t>(indices.size());
  memory_sink v, i;
  byte_writer vw(v), iw(i);
  for (size_t k = 0; k < positions.size(); ++k) {
    write_xyz(vw, positions[k]);
    const vector3& n = normals[k];
    // Maps -1..1 to 0..255 with rounding: -1 gives 0, 0 gives 128 and 1 gives 255. No clamp is
    // needed because vertex_normals returns unit vectors.
    for (float f : {n.x, n.y, n.z}) vw.u8(static_cast<uint8_t>((f * 0.5f + 0.5f) * 255.0f + 0.5f));
    vw.u8(255);
    for (int pair = 0; pair < 4; ++pair) vw.u32(0);  // four short texture-coordinate pairs
  }
  for (uint16_t x : indices) iw.u16(x);
  desc->vertices = v.bytes();
  desc->indices = i.bytes();
}

// Weights 0.5, 0.25 and 0.25 scale to 127.5, 63.75 and 63.75. Rounded down they sum to 253, and
// the two units left go to the second and third bones, giving 127, 64 and 64.
mesh_vertex_weights mesh_weights_quantize(const uint8_t* bones, const float* weights, int count) {
  mesh_vertex_weights out;
  count = std::clamp(count, 0, MESH_MAX_INFLUENCES);
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) sum += std::max(weights[i], 0.0f);
  // Written as !(sum > 0) so that a NaN sum lands here too. The vertex is then bound wholly to its
  // first bone, or to bone 0 when none is given, which keeps the byte sum at 255.
  if (count == 0 || !(sum > 0.0f)) {
    out.weights[0] = 255;
    if (count > 0) out.bones[0] = bones[0];
    return out;
  }
  float remainder[MESH_MAX_INFLUENCES] = {};
  int given = 0;
  for (int i = 0; i < count; ++i) {
    const float scaled = std::max(weights[i], 0.0f) / sum * 255.0f;
    out.bones[i] = bones[i];
    out.weights[i] = static_cast<uint8_t>(std::min(std::floor(scaled), 255.0f));
    remainder[i] = scaled - out.weights[i];
    given += out.weights[i];
  }
  for (; given < 255; ++given) {
    int best = 0;
    // The comparison is strict, so a tie goes to the earlier bone.
    for (int i = 1; i < count; ++i)
      if (remainder[i] > remainder[best]) best = i;
    ++out.weights[best];
    // Taking off 1 puts this bone behind those still waiting, whose remainders are not negative.
    remainder[best] -= 1.0f;
  }
  return out;
}

void mesh_write_skinned_vertex(byte_writer& out, const vector3& position, const vector3& normal,
                               const mesh_vertex_weights& weights, int16_t u, int16_t v) {
  write_xyz(out, position);
  // The caller's normal may be longer than 1, and without the clamp a component of 1.01 would come
  // to about 256.8 and not fit the byte.
  for (float f : {normal.x, normal.y, normal.z})
    out.u8(static_cast<uint8_t>((std::clamp(f, -1.0f, 1.0f) * 0.5f + 0.5f) * 255.0f + 0.5f));
  out.u8(255);
  // Weights go before bone indices. Position 12, normal 4, weights 4, bones 4 and texture pairs 16
  // make up the 40 bytes of MESH_SKINNED_STRIDE.
  for (uint8_t w : weights.weights) out.u8(w);
  for (uint8_t b : weights.bones) out.u8(b);
  out.i16(u);
  out.i16(v);
  for (int pair = 1; pair < 4; ++pair) out.u32(0);
}

// Each face gets four vertices of its own, 24 in total, because a corner shared between faces
// could hold just one normal.
void mesh_lit_box(const vector3& min, const vector3& max, int split, mesh_record_desc* d) {
  memory_sink v, i;
  byte_writer vw(v), iw(i);
  for (int face = 0; face < 6; ++face) {
    // u and w are the other two axes in cyclic order: for y they are z and x. Their cross product
    // therefore points along the positive axis, which the index orders below rely on.
    const int axis = face / 2, u = (axis + 1) % 3, w = (axis + 2) % 3;
    const bool positive = face & 1;
    float normal[3] = {0, 0, 0};
    normal[axis] = positive ? 1.0f : -1.0f;
    for (int corner = 0; corner < 4; ++corner) {
      const bool cu = corner & 1, cw = corner & 2;
      float p[3];
      p[axis] = positive ? (&max.x)[axis] : (&min.x)[axis];
      p[u] = cu ? (&max.x)[u] : (&min.x)[u];
      p[w] = cw ? (&max.x)[w] : (&min.x)[w];
      for (float f : p) vw.f32(f);
      for (float n : normal) vw.u8(static_cast<uint8_t>((n * 0.5f + 0.5f) * 255.0f + 0.5f));
      vw.u8(255);
      vw.u16(cu ? 4096 : 0);
      vw.u16(cw ? 4096 : 0);
      vw.u32(0);
    }
    // Clockwise seen from outside (the front faces of a left-handed view).
    const uint16_t b = static_cast<uint16_t>(face * 4);
    // Row 0 serves the positive faces; row 1 reverses the winding for the negative ones, whose
    // outward side is the opposite one.
    const uint16_t order[2][6] = {{0, 1, 2, 2, 1, 3}, {0, 2, 1, 1, 2, 3}};
    for (uint16_t x : order[positive ? 0 : 1]) iw.u16(static_cast<uint16_t>(b + x));
  }
  d->vertex_format = 18;
  d->vertex_stride = 24;
  d->index_size = 2;
  d->primitive = 1;
  d->vertex_count = 24;
  d->index_count = 36;
  d->vertices = v.bytes();
  d->indices = i.bytes();
  mesh_lod_desc lod;
  lod.centre = (min + max) * 0.5f;
  lod.box_min = min;
  lod.box_max = max;
  // Six indices per face: split 2 gives sub-mesh 0 the first 12 and sub-mesh 1 the 24 from index
  // 12 on. A split outside 1..5 counts as 6, which leaves no second sub-mesh.
  const uint32_t first = static_cast<uint32_t>(split > 0 && split < 6 ? split : 6) * 6;
  lod.submeshes.push_back({0, 0, first, {0, 24}});
  if (first < 36) lod.submeshes.push_back({1, first, 36 - first, {0, 24}});
  d->lods = {lod};
}

// A lit box split in two, written at offset 0 of both sinks, has a CPU part of 48 + 84 + 4 = 136
// bytes. Its GPU part is 16 + 72, padded to 96, + 576 + 4 = 676.
bool mesh_record_write(byte_writer& cpu, byte_writer& gpu, const mesh_record_desc& d) {
  // Below version 6 the extra byte count is dropped, so the vertices must then be sized by the
  // stride alone.
  const uint8_t extra = d.version >= 6 ? d.extra_vertex_bytes : 0;
  if (!sizes_match(d, extra)) return false;
  // Sizes first: the CPU part from the version field to its closing signature.
  cpu.align(4);
  const uint64_t start = static_cast<uint64_t>(cpu.tell());
  // Mirrors the writes below: the version padded to 4, 12 bytes of signature and sizes, 32 of
  // header, then padding to 16 if LODs follow. Padding depends on the position in the sink, so the
  // sums use absolute offsets and subtract the start last.
  uint64_t end = align_up64(align_up64(start + 2, 4) + 12 + 32, 16);
  if (!d.lods.empty())
    end += lods_size(d);
  else
    end = align_up64(start + 2, 4) + 12 + 32;
  end = align_up64(end, 4) + 4;
  gpu.align(4);
  const uint64_t gpu_start = static_cast<uint64_t>(gpu.tell());
  uint64_t gpu_end = align_up64(gpu_start + 4, 16) + d.indices.size();
  gpu_end = align_up64(gpu_end, 16) + d.vertices.size();
  gpu_end = align_up64(gpu_end, 4) + 4;

  cpu.u16(d.version);
  cpu.align(4);
  cpu.u32(d.signature);
  cpu.u32(static_cast<uint32_t>(end - start));
  cpu.u32(static_cast<uint32_t>(gpu_end - gpu_start));
  write_header_and_lods(cpu, d, extra);
  cpu.align(4);
  cpu.u32(d.signature);

  gpu.u32(d.signature);
  gpu.align(16);
  gpu.bytes(d.indices.data(), d.indices.size());
  gpu.align(16);
  gpu.bytes(d.vertices.data(), d.vertices.size());
  gpu.align(4);
  gpu.u32(d.signature);
  return cpu.ok && gpu.ok;
}

// Writes version 5 whatever the description's version is, and vertices that carry extra bytes fail
// the size check.
bool mesh_record_write_single(byte_writer& out, const mesh_record_desc& d) {
  if (!sizes_match(d, 0)) return false;
  out.align(16);
  const uint64_t start = static_cast<uint64_t>(out.tell());
  // The padded version, the size field and the header. The stored size runs from the version to
  // the last vertex byte, inner padding included.
  uint64_t end = start + 4 + 4 + 32;
  if (!d.lods.empty()) end = align_up64(end, 16) + lods_size(d);
  end = align_up64(align_up64(end, 16) + d.indices.size(), 16) + d.vertices.size();
  out.u16(5);
  out.align(4);
  out.u32(static_cast<uint32_t>(end - start));
  write_header_and_lods(out, d, 0);
  out.align(16);
  out.bytes(d.indices.data(), d.indices.size());
  out.align(16);
  out.bytes(d.vertices.data(), d.vertices.size());
  return out.ok;
}

// Returns the byte offset of the name. "brick.tga" added first gets 0, "moss.tga" then gets 10,
// and adding "brick.tga" again returns 0.
uint32_t material_param_block::add_name(const std::string& name) {
  for (size_t at = 0; at < bytes_.size();) {
    const char* text = reinterpret_cast<const char*>(bytes_.data() + at);
    if (name == text) return static_cast<uint32_t>(at);
    at += strlen(text) + 1;
  }
  const uint32_t offset = static_cast<uint32_t>(bytes_.size());
  bytes_.insert(bytes_.end(), name.begin(), name.end());
  bytes_.push_back(0);
  return offset;
}

uint32_t material_record_size(const material_record_desc& d) {
  // 4 bytes for the size field itself and 28 for the rest of the fixed part. Two textures, three
  // vector names and two vectors give 32 + 24 + 12 = 68, padded to 80, + 32 = 112.
  uint64_t size = 4 + 28;
  size = align_up64(size, 4) + 12 * d.textures.size();
  size = align_up64(size, 4) + 4 * d.vector_names.size();
  size = align_up64(size, 16) + 16 * d.vectors.size();
  return static_cast<uint32_t>(size);
}

bool material_record_write(byte_writer& out, const material_record_desc& d, material_param_block& names) {
  // The counts are stored in 16, 8 and 8 bits, and a larger one would be cut short and disagree
  // with the data. Refusing here leaves both `out` and `names` untouched.
  if (d.textures.size() > 0xFFFF || d.vector_names.size() > 0xFF || d.vectors.size() > 0xFF) {
    msg_set("material record: too many textures or vectors");
    return false;
  }
  out.align(16);
  out.u32(material_record_size(d));
  out.u32(d.shader_crc);
  out.u32(d.name_crc);
  out.u32(d.flags);
  out.u16(static_cast<uint16_t>(d.textures.size()));
  out.u8(static_cast<uint8_t>(d.vector_names.size()));
  out.u8(static_cast<uint8_t>(d.vectors.size()));
  out.zeros(12);
  out.align(4);
  for (const material_texture_desc& t : d.textures) {
    const bool none = t.name.empty();
    // Offset 0 is also where the block's first name starts, so a missing texture is told apart by
    // the 0x8 flag below, not by its offset.
    out.u32(none ? 0 : names.add_name(t.name));
    out.u32(t.sampler_crc);
    out.u8(t.sampler_register & 0x0f);
    out.u8(0);
    out.u8(static_cast<uint8_t>((t.flags | (none ? 0x8 : 0)) & 0x0f));
    out.u8(0);
  }
  out.align(4);
  for (uint32_t n : d.vector_names) out.u32(n);
  out.align(16);
  for (const std::array<float, 4>& v : d.vectors)
    for (float f : v) out.f32(f);
  return out.ok;
}
