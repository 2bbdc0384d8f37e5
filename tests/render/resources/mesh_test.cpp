/*
 * Writes mesh and material records into memory with the tools' writers, reads them back, and
 * checks that good records give the expected values and damaged ones give null. Mesh tests go
 * through write_mesh and read for the two-part form, while skinned_record feeds one description to
 * both the split and the single-block reader. Damage is done by patching bytes at fixed offsets,
 * so a change of record layout has to be followed in those numbers. Where the reason for a refusal
 * matters, it is read from thread_scratch_text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/message.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "tools/mesh_writer.h"

namespace {

// The two parts of one split record. The vertex data lies in the GPU part; each part has its own
// closing signature and is read with its own position.
struct mesh_images {
  std::vector<uint8_t> cpu, gpu;
};

// A mesh of two boxes in one LOD of two sub-meshes, written at CPU offset 16.
mesh_images write_mesh(uint16_t version, uint8_t extra_bytes, bool with_lod = true) {
  mesh_geometry g;
  g.add_box({0, 0, 0}, {1, 1, 1});
  g.add_box({1, 0, 0}, {2, 1, 1});
  mesh_record_desc d;
  g.store(&d);
  d.version = version;
  d.extra_vertex_bytes = extra_bytes;
  // The extra bytes are stored from version 6 on, so only then does the vertex block grow: 4 extra
  // bytes for 16 vertices append 64 zeros.
  if (extra_bytes && version >= 6) {
    d.vertices.resize(d.vertices.size() + size_t{extra_bytes} * d.vertex_count, 0);
  }
  if (with_lod) {
    mesh_lod_desc lod;
    lod.box_min = {0, 0, 0};
    lod.box_max = {2, 1, 1};
    // Each box has 8 vertices and 36 indices, so sub-mesh 1 starts at index 36 and vertex 8, and
    // the two together use up all 72 indices.
    lod.submeshes = {{0, 0, 36, {0, 8}}, {1, 36, 36, {8, 8}}};
    d.lods.push_back(lod);
  }
  memory_sink cpu, gpu;
  byte_writer cw(cpu), gw(gpu);
  cw.zeros(16);
  // An EXPECT, because gtest's ASSERT macros return without a value and so don't compile in a
  // function that returns one.
  EXPECT_TRUE(mesh_record_write(cw, gw, d));
  return {cpu.bytes(), gpu.bytes()};
}

// Reads from CPU offset 16, past the zeros write_mesh puts first, and GPU offset 0. Both positions
// are handed back even when the read fails. Mind the argument order: rl_mesh_load_pair takes both
// positions last, whereas rl_mesh_read_both takes each one after its part.
rl_mesh_data* read(const mesh_images& m, size_t* cpu_pos = nullptr, size_t* gpu_pos = nullptr) {
  size_t c = 16, g = 0;
  rl_mesh_data* data = rl_mesh_load_pair(m.cpu.data(), m.cpu.size(), m.gpu.data(), m.gpu.size(), &c, &g);
  if (cpu_pos) *cpu_pos = c;
  if (gpu_pos) *gpu_pos = g;
  return data;
}

TEST(rl_mesh_record, versions_4_to_6_read_and_the_extra_bytes_count_from_6) {
  for (uint16_t version : {4, 5, 6}) {
    mesh_images m = write_mesh(version, version == 6 ? 4 : 0);
    // A reader that honoured this byte would expect 7 * 16 = 112 more vertex bytes, and the GPU
    // position checked below would not match.
    if (version < 6) m.cpu[16 + 4 + 12 + 15] = 7;  // extra_vertex_bytes: ignored below version 6
    size_t cpu_pos = 0, gpu_pos = 0;
    rl_mesh_data* data = read(m, &cpu_pos, &gpu_pos);
    ASSERT_NE(data, nullptr) << version;
    // Both positions must end exactly at the end of their part, which shows that the padding, the
    // extra vertex bytes and the closing signatures are all accounted for.
    EXPECT_EQ(cpu_pos, m.cpu.size());
    EXPECT_EQ(gpu_pos, m.gpu.size());
    EXPECT_EQ(data->extra_vertex_bytes, version == 6 ? 4 : 0);
    EXPECT_EQ(data->vertex_count, 16u);
    ASSERT_EQ(data->lod_count, 1u);
    EXPECT_EQ(data->lods[0].submeshes[1].start_index, 36u);
    rl_mesh* mesh = rl_mesh_new();
    rl_mesh_create_buffers(mesh, data);
    vector3 min, max;
    // Index 0 answers with the LOD's box, whose max x is 2, not with the first box's own 1. Index
    // 1 gives half-unit bounds, -0.5 and 0.5, although the second box spans x from 1 to 2.
    rl_mesh_get_submesh_bbox(mesh, 0, &min, &max);
    EXPECT_EQ(max.x, 2.0f);
    rl_mesh_get_submesh_bbox(mesh, 1, &min, &max);
    EXPECT_EQ(max.x, 0.5f);
    EXPECT_EQ(min.y, -0.5f);
    rl_mesh_release(mesh);
  }
}

TEST(rl_mesh_record, a_record_without_lods_reads) {
  rl_mesh_data* data = read(write_mesh(5, 0, false));
  ASSERT_NE(data, nullptr);
  rl_mesh* mesh = rl_mesh_new();
  rl_mesh_create_buffers(mesh, data);
  // Without a LOD there are no sub-meshes to point at, so the pointer has to stay null after the
  // buffers are made.
  EXPECT_EQ(mesh->first_submeshes, nullptr);
  rl_mesh_release(mesh);
}

TEST(rl_mesh_record, damaged_records_are_refused) {
  const mesh_images good = write_mesh(5, 0);
  msg_clear();
  mesh_images v7 = good;
  // The version is the record's first field, and the record starts at 16; writing the low byte
  // turns 5 into 7, one above the newest version accepted.
  v7.cpu[16] = 7;
  EXPECT_EQ(read(v7), nullptr);
  EXPECT_STREQ(
      thread_scratch_text(),
      "Mesh version is (7) which is not between the current version of 6 and the least compatible version of 4");
  struct damage {
    const char* what;
    bool gpu;
    size_t at;  // from the end when `from_end`
    bool from_end;
  } cases[] = {
      {"CPU closing signature", false, 4, true}, {"GPU closing signature", true, 4, true},
      {"cpu size", false, 16 + 8, false},        {"lod count", false, 16 + 16, false},
      {"GPU opening signature", true, 0, false},
  };
  for (const damage& c : cases) {
    mesh_images m = good;
    std::vector<uint8_t>& bytes = c.gpu ? m.gpu : m.cpu;
    // Signatures are found from the end because the parts' lengths depend on the geometry: 4 from
    // the end is the first byte of the closing one.
    const size_t at = c.from_end ? bytes.size() - c.at : c.at;
    // XOR with a non-zero value changes the byte whatever it held, so no case can leave the record
    // as it was.
    bytes[at] ^= 0x5A;
    EXPECT_EQ(read(m), nullptr) << c.what;
  }
  mesh_images cut = good;
  cut.gpu.resize(cut.gpu.size() - 1);
  EXPECT_EQ(read(cut), nullptr);
}

TEST(rl_mesh_record, refusals_name_their_reason) {
  const mesh_images good = write_mesh(5, 0);
  const size_t lods = 64;  // the LOD table: after the header (32..63), on 16
  // Each case changes one thing in a fresh copy of a good record and names a fragment of the
  // message expected. In the sub-mesh case the offset is the table at 64, plus a 44-byte LOD, plus
  // a 20-byte sub-mesh, plus 8, which is sub-mesh 1's index count: 36 + 37 = 73 runs past the 72
  // indices.
  struct damage {
    const char* what;
    std::function<void(mesh_images&)> apply;
    const char* message;
  } cases[] = {
      {"truncated CPU part", [](mesh_images& m) { m.cpu.resize(60); }, "runs past the image"},
      {"truncated GPU part", [](mesh_images& m) { m.gpu.resize(m.gpu.size() - 40); }, "vertex data runs past"},
      {"wrong closing signature", [](mesh_images& m) { m.cpu[m.cpu.size() - 1] ^= 1; }, "closing signature"},
      {"sub-mesh past the indices", [&](mesh_images& m) { m.cpu[lods + 44 + 20 + 8] = 37; }, "sub-mesh runs past"},
      {"index size 3", [](mesh_images& m) { m.cpu[16 + 16 + 28] = 3; }, "index size"},
      // The vertices must hold what the format table lays out in stream 0.
      {"format 0 in 12 bytes", [](mesh_images& m) { m.cpu[16 + 16 + 12] = 12; }, "stride is smaller"},
      {"format 18 in 20 bytes", [](mesh_images& m) { m.cpu[16 + 16 + 12] = 20, m.cpu[16 + 16 + 13] = 18; },
       "stride is smaller"},
      {"format 30", [](mesh_images& m) { m.cpu[16 + 16 + 13] = 30; }, "vertex format"},
  };
  for (const damage& c : cases) {
    mesh_images m = good;
    c.apply(m);
    // Cleared before each read so that a message left by the previous case can't satisfy this one.
    msg_clear();
    EXPECT_EQ(read(m), nullptr) << c.what;
    EXPECT_NE(strstr(thread_scratch_text(), c.message), nullptr) << c.what << ": " << thread_scratch_text();
  }
  // An image off its 16-byte boundary.
  std::vector<uint8_t> shifted(good.cpu.size() + 16);
  // The 16 spare bytes leave room for the shift by 4. The record's offset stays 16, so only the
  // address of the image is off the boundary.
  uint8_t* at = shifted.data() + 4;
  memcpy(at, good.cpu.data(), good.cpu.size());
  size_t c = 16, g = 0;
  msg_clear();
  EXPECT_EQ(rl_mesh_read_both(at, good.cpu.size(), &c, good.gpu.data(), good.gpu.size(), &g), nullptr);
  EXPECT_NE(strstr(thread_scratch_text(), "not aligned"), nullptr);
}

TEST(rl_mesh_record, the_single_block_form_reads_version_5_only) {
  mesh_geometry geometry;
  geometry.add_box({0, 0, 0}, {1, 1, 1});
  mesh_record_desc d;
  geometry.store(&d);
  d.lods.push_back({{0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {{0, 0, 36, {0, 8}}}});
  memory_sink sink;
  byte_writer w(sink);
  // Four bytes put the writer off a 16-byte boundary; the record still begins at 16, where the
  // read starts and where the version byte is patched below.
  w.zeros(4);
  ASSERT_TRUE(mesh_record_write_single(w, d));
  std::vector<uint8_t> image = sink.bytes();
  size_t pos = 16;
  rl_mesh_data* data = rl_mesh_read_single(image.data(), image.size(), &pos);
  ASSERT_NE(data, nullptr) << thread_scratch_text();
  EXPECT_EQ(pos, image.size());
  EXPECT_EQ(data->signature, 0u);
  EXPECT_EQ(data->lods[0].box_max.z, 3.0f);
  EXPECT_EQ(data->lods[0].submeshes[0].index_count, 36u);
  // The vertices close the single block, and vertex_data points into the image rather than at a
  // copy, so the image must outlive the data.
  EXPECT_EQ(data->vertex_data - image.data(), static_cast<ptrdiff_t>(image.size() - 8 * MESH_FORMAT_0_STRIDE));
  rl_mesh_data_free(data);
  image[16] = 6;
  pos = 16;
  EXPECT_EQ(rl_mesh_read_single(image.data(), image.size(), &pos), nullptr);
  EXPECT_STREQ(
      thread_scratch_text(),
      "Mesh version is (6) which is not between the current version of 5 and the least compatible version of 5");
  // The version goes back to 5 so that the missing last byte, part of the vertices, is the only
  // reason left to refuse.
  image[16] = 5;
  image.resize(image.size() - 1);
  pos = 16;
  EXPECT_EQ(rl_mesh_read_single(image.data(), image.size(), &pos), nullptr);
}

// Three skinned vertices of format 1 (each weighted to bones 0 and 63) in a one-triangle record,
// split or single; `damage` changes the vertex bytes first.
struct skinned_record {
  mesh_record_desc desc;
  explicit skinned_record(const std::function<void(std::vector<uint8_t>&)>& damage) {
    memory_sink v;
    byte_writer vw(v);
    // Bone 63 is the last one the palette of 64 allows, so the undamaged record also tests the
    // upper limit.
    const uint8_t bones[2] = {0, 63};
    const float weights[2] = {0.25f, 0.75f};
    for (int i = 0; i < 3; ++i)
      mesh_write_skinned_vertex(vw, {float(i & 1), float(i >> 1), 0}, {0, 0, 1},
                                mesh_weights_quantize(bones, weights, 2), 0, 0);
    desc.vertex_format = MESH_SKINNED_FORMAT;
    desc.vertex_stride = MESH_SKINNED_STRIDE;
    desc.vertex_count = 3;
    desc.vertices = v.bytes();
    desc.index_count = 3;
    // Three 16-bit indices, low byte first: 0, 1, 2.
    desc.indices = {0, 0, 1, 0, 2, 0};
    if (damage) damage(desc.vertices);
  }
  rl_mesh_data* read_split() const {
    memory_sink cpu, gpu;
    byte_writer cw(cpu), gw(gpu);
    if (!mesh_record_write(cw, gw, desc)) return nullptr;
    const std::vector<uint8_t> c = cpu.bytes(), g = gpu.bytes();
    size_t cp = 0, gp = 0;
    return rl_mesh_read_both(c.data(), c.size(), &cp, g.data(), g.size(), &gp);
  }
  // The image is local and vertex_data points into it, so a caller may only compare the result
  // with null and free it.
  rl_mesh_data* read_single() const {
    memory_sink sink;
    byte_writer w(sink);
    if (!mesh_record_write_single(w, desc)) return nullptr;
    const std::vector<uint8_t> image = sink.bytes();
    size_t pos = 0;
    return rl_mesh_read_single(image.data(), image.size(), &pos);
  }
};

TEST(rl_mesh_record, skinned_vertices_must_name_palette_bones_and_weigh_255) {
  // Vertex 1's bytes start at 40: weights at 16..19, bone indices at 20..23.
  struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;  // null: read
  } cases[] = {
      {"as written", nullptr, nullptr},
      {"bone 64", [](std::vector<uint8_t>& v) { v[40 + 21] = 64; }, "vertex 1 names bone 64, past the palette of 64"},
      {"bone 255 of weight 0", [](std::vector<uint8_t>& v) { v[40 + 23] = 255; }, "vertex 1 names bone 255"},
      {"weights of 254", [](std::vector<uint8_t>& v) { v[40 + 17] -= 1; }, "the bone weights of vertex 1 sum to 254"},
      {"weights of 0", [](std::vector<uint8_t>& v) { memset(&v[80 + 16], 0, 4); }, "vertex 2 sum to 0"},
  };
  for (const auto& c : cases) {
    const skinned_record record(c.damage);
    for (bool split : {true, false}) {
      msg_clear();
      rl_mesh_data* data = split ? record.read_split() : record.read_single();
      EXPECT_EQ(data != nullptr, c.message == nullptr) << c.what << (split ? " (split)" : " (single)");
      if (c.message) {
        EXPECT_NE(strstr(thread_scratch_text(), c.message), nullptr) << c.what << ": " << thread_scratch_text();
      }
      // Also reached with null for each refused record, so rl_mesh_data_free has to accept null.
      rl_mesh_data_free(data);
    }
  }
}

TEST(rl_material_record, reads_back_and_registers_by_name) {
  material_param_block names;
  material_record_desc d;
  d.shader_crc = 0x1111;
  d.name_crc = name_crc("brick");
  d.textures = {{"brick_d.tga", 0x22, 3, 1}, {"", 0x33, 4, 0}};
  d.vector_names = {0x44};
  d.vectors = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  memory_sink sink;
  byte_writer w(sink);
  ASSERT_TRUE(material_record_write(w, d, names));
  std::vector<uint8_t> image = sink.bytes();
  EXPECT_EQ(image.size(), material_record_size(d));
  size_t pos = 0;
  rl_material_params* p =
      rl_material_read(image.data(), image.size(), &pos, names.bytes().data(), names.bytes().size());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(pos, image.size());
  EXPECT_STREQ(p->textures[0].name, "brick_d.tga");
  EXPECT_EQ(p->textures[0].sampler_register, 3);
  EXPECT_EQ(p->textures[1].name, nullptr);
  EXPECT_EQ(p->vectors[1][3], 8.0f);
  // Two materials of one name share a handle; the second stands in when the first leaves.
  rl_material* a = rl_material_new();
  a->params = p;
  size_t pos2 = 0;
  rl_material* b = rl_material_new();
  // The second material gets params from a read of its own, with a fresh position, so that each
  // can be released separately.
  b->params = rl_material_read(image.data(), image.size(), &pos2, names.bytes().data(), names.bytes().size());
  const int32_t ha = rl_material_library_add(a), hb = rl_material_library_add(b);
  EXPECT_GE(ha, 0);
  EXPECT_EQ(ha, hb);
  const uint32_t handles[1] = {static_cast<uint32_t>(ha)};
  rl_material_map* map = rl_material_map_new(handles, 1);
  // The lookup ignores case, since the record was named "brick", and returns the index within the
  // map, not the library handle.
  EXPECT_EQ(rl_material_map_find("Brick", map), 0);
  rl_material_release(a);
  EXPECT_EQ(rl_material_library_resolve(handles[0]), b);
  rl_material_release(b);
  // The map still lists the handle here, yet it resolves to nothing: a map does not keep its
  // materials alive, and a lookup by name through it then gives -1.
  EXPECT_EQ(rl_material_library_resolve(handles[0]), nullptr);
  EXPECT_EQ(rl_material_map_find("brick", map), -1);
  rl_material_map_release(map);

  // A texture name outside the shared block, a size that disagrees, a cut record.
  for (int damage = 0; damage < 3; ++damage) {
    std::vector<uint8_t> bad = image;
    if (damage == 0) bad[32] = 0x7F;
    if (damage == 1) bad[0] ^= 0x10;
    if (damage == 2) bad.resize(bad.size() - 4);
    size_t at = 0;
    EXPECT_EQ(rl_material_read(bad.data(), bad.size(), &at, names.bytes().data(), names.bytes().size()), nullptr)
        << damage;
  }
  // A vector that is not a finite number: 0xFF bytes (read as NaN) or an infinity.
  for (uint32_t word : {0xFFFFFFFFu, 0x7F800000u}) {
    std::vector<uint8_t> bad = image;
    // The vectors end the record, so its last 4 bytes are the fourth component of the second
    // vector, 8.0 when written.
    memcpy(bad.data() + bad.size() - 4, &word, 4);
    size_t at = 0;
    EXPECT_EQ(rl_material_read(bad.data(), bad.size(), &at, names.bytes().data(), names.bytes().size()), nullptr)
        << word;
    EXPECT_NE(strstr(thread_scratch_text(), "not finite"), nullptr) << thread_scratch_text();
  }
}

}  // namespace
