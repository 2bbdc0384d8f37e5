// The mesh libraries and the material library over files written by the asset file writer: loads
// through the stream callbacks, lookups by key, the faults that leave nothing behind, tags, the
// inch-to-metre records, per-instance keys and the rim-colour list.
#include "render/assets/mesh_libraries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/stream2.h"
#include "base/cfile.h"
#include "base/hash.h"
#include "base/message.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "tests/base/scratch_dir.h"
#include "tests/render/shader_library_fixture.h"
#include "tools/asset_file_writer.h"
#include "tools/shader_writer.h"

namespace {

// The two halves of a written mesh file. The GPU half stays empty for kinds that have none, such
// as foliage.
struct images {
  std::vector<uint8_t> cpu, gpu;
};

// Every material has one texture and one "MP_rim_color" vector that starts at zero, so a colour
// written later by the rim tests is visible as a change.
material_record_desc material_desc(const char* name, const char* shader = "mat") {
  material_record_desc m;
  m.shader_crc = name_crc(shader);
  m.name_crc = name_crc(name);
  m.textures = {{std::string(name) + "_d.tga", name_crc("Diffuse_map"), 0, 0}};
  m.vector_names = {name_crc("MP_rim_color")};
  m.vectors = {{0, 0, 0, 0}};
  return m;
}

// Two boxes in one LOD, one sub-mesh per material.
mesh_file_desc mesh_desc(mesh_file_kind kind) {
  mesh_file_desc d;
  d.kind = kind;
  mesh_geometry g;
  g.add_box({0, 0, 0}, {1, 1, 1});
  g.add_box({1, 0, 0}, {2, 1, 1});
  g.store(&d.mesh);
  mesh_lod_desc lod;
  lod.box_max = {2, 1, 1};
  // Each sub-mesh gives its material, first index, index count and vertex range. A box is 12
  // triangles, so 36 indices over 8 vertices, and the second box starts where the first ends in
  // both buffers.
  lod.submeshes = {{0, 0, 36, {0, 8}}, {1, 36, 36, {8, 8}}};
  d.mesh.lods.push_back(lod);
  d.materials = {material_desc("wood"), material_desc("iron")};
  return d;
}

images write(const mesh_file_desc& d) {
  images out;
  // EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing.
  EXPECT_TRUE(mesh_file_write(d, &out.cpu, &out.gpu)) << thread_scratch_text();
  return out;
}

// The two categories differ in how meshes are keyed: meshes of a shared one are found by name
// alone, those of a per-instance one by name and container.
stream2_category g_shared{nullptr, nullptr, "shared", STREAM2_CATEGORY_SHARED, true};
stream2_category g_each{nullptr, nullptr, "each", STREAM2_CATEGORY_PER_INSTANCE, true};

// Constructing one takes a snapshot, because the member initialisers read the live counters. So
// live_counts{} == before compares the present with an earlier moment.
struct live_counts {
  int meshes = rl_mesh_live_count();
  int materials = rl_material_live_count();
  int maps = rl_material_map_live_count();
  bool operator==(const live_counts&) const = default;
};

struct mesh_library_test : testing::Test {
  // Filled when the fixture is constructed, before the test loads anything.
  live_counts before;
  stream2_container shared{};
  stream2_container each[2]{};

  void SetUp() override {
    shared.category = &g_shared;
    for (stream2_container& c : each) c.category = &g_each;
  }
  // Doubles as a leak check for each test: once both libraries are cleared, the counts have to be
  // back where they started.
  void TearDown() override {
    mesh_libraries_clear();
    material_library_clear();
    EXPECT_TRUE(live_counts{} == before);
  }
  bool load_static(const char* name, images& m, stream2_container* c = nullptr) {
    // An empty GPU half is passed as null, which is how the case without a GPU half reaches the
    // loader.
    return static_mesh_load(name, c, m.cpu.data(), static_cast<uint32_t>(m.cpu.size()),
                            m.gpu.empty() ? nullptr : m.gpu.data(), static_cast<uint32_t>(m.gpu.size()));
  }
  bool load_character(const char* name, images& m, stream2_container* c) {
    return character_mesh_load(name, c, m.cpu.data(), static_cast<uint32_t>(m.cpu.size()), m.gpu.data(),
                               static_cast<uint32_t>(m.gpu.size()));
  }
};

TEST_F(mesh_library_test, a_static_mesh_loads_is_found_and_unloads_everything_it_made) {
  mesh_file_desc d = mesh_desc(MESH_FILE_STATIC);
  d.user_block = {7, 0, 0, 0, 1, 2};
  images m = write(d);
  ASSERT_TRUE(load_static("crate.csmesh_pc", m)) << thread_scratch_text();
  // Loading takes the file name with its extension, while lookups here use the bare name.
  static_mesh* s = static_mesh_find("crate", nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(static_mesh_find("crate", &shared), s);  // shared categories key without the container
  EXPECT_EQ(static_mesh_find("barrel", nullptr), nullptr);
  ASSERT_NE(s->block.mesh, nullptr);
  EXPECT_EQ(rl_mesh_get_submesh_count(s->block.mesh, 0), 2);
  ASSERT_EQ(s->block.materials.count, 2u);
  // "iron" is the second material in the description, so the map gives index 1.
  EXPECT_EQ(rl_material_map_find("iron", s->block.materials.map), 1);
  EXPECT_EQ(s->user_word, 7u);
  EXPECT_EQ(rl_mesh_live_count(), before.meshes + 1);
  EXPECT_EQ(rl_material_live_count(), before.materials + 2);
  static_mesh_unload("crate.csmesh_pc", nullptr);
  EXPECT_EQ(static_mesh_find("crate", nullptr), nullptr);
  EXPECT_TRUE(live_counts{} == before);
  static_mesh_unload("crate.csmesh_pc", nullptr);  // unknown now: nothing happens
}

// Each refusal names the file and says what is wrong with it.
TEST_F(mesh_library_test, damaged_files_fail_with_the_file_and_reason_and_leave_nothing) {
  const images good = write(mesh_desc(MESH_FILE_STATIC));
  // The word at byte 16 locates the table of material offsets. The entry 4 bytes into it belongs
  // to material record 1, which one of the faults below redirects.
  const uint32_t offsets = load_le32(good.cpu.data() + 16);
  struct fault {
    const char* what;
    std::function<void(images&)> damage;
    const char* reason;
  };
  const fault faults[] = {
      {"magic", [](images& m) { m.cpu[0] ^= 1; }, "not a static mesh file"},
      {"version", [](images& m) { m.cpu[4] = 3; }, "version 3, this game reads version "},
      {"no GPU half", [](images& m) { m.gpu.clear(); }, "its GPU half is missing"},
      {"truncated", [](images& m) { m.cpu.resize(m.cpu.size() / 2); }, "the CPU part runs past the image"},
      {"truncated GPU half", [](images& m) { m.gpu.resize(m.gpu.size() / 2); }, "the vertex data runs past the image"},
      {"material past the end",
       [&](images& m) {
         // 64 bytes beyond the end of the image, so the record cannot even start inside it.
         uint32_t past = static_cast<uint32_t>(m.cpu.size() + 64);
         memcpy(m.cpu.data() + offsets + 4, &past, 4);
       },
       "material record 1 starts past the image"},
      {"tag count past the end",
       [](images& m) {
         // The word at byte 36 locates the tag block, which begins with its count. Claiming 1000
         // tags makes the reader run out of image.
         uint32_t tags = load_le32(m.cpu.data() + 36);
         uint32_t count = 1000;
         memcpy(m.cpu.data() + tags, &count, 4);
       },
       "damaged records after the mesh"},
      {"mesh record past the end",
       [](images& m) {
         uint32_t past = 0x7fffffff;
         memcpy(m.cpu.data() + 8, &past, 4);
       },
       "mesh record outside the image"},
  };
  for (const fault& f : faults) {
    // Every fault starts from a fresh copy, so damage does not add up from case to case.
    images m = good;
    f.damage(m);
    // A known text replaces the previous message. Otherwise a load that failed silently could pass
    // on the message of the case before it.
    msg_set("-");
    EXPECT_FALSE(load_static("crate.csmesh_pc", m)) << f.what;
    const std::string message = thread_scratch_text();
    // rfind with position 0 only matches at the start, so this tests the prefix.
    EXPECT_EQ(message.rfind("Failed to load rl data for crate.csmesh_pc: ", 0), 0u) << message;
    EXPECT_NE(message.find(f.reason), std::string::npos) << f.what << ": " << message;
    EXPECT_EQ(static_mesh_count(), 0) << f.what;
    // A file can fail late, after some of its mesh or materials have been made, and these must be
    // released again.
    EXPECT_TRUE(live_counts{} == before) << f.what;
  }
}

TEST_F(mesh_library_test, tags_are_found_by_name_and_occurrence) {
  mesh_file_desc d = mesh_desc(MESH_FILE_STATIC);
  matrix43 t;
  // The tags end up as door, light, door, light, door, light at indices 0 to 5, with x = 1, 2 and
  // 3 for the pairs.
  for (float x : {1.0f, 2.0f, 3.0f}) {
    t.position = {x, 0, 0};
    d.tags.push_back({"door", t});
    d.tags.push_back({"light", t});
  }
  images m = write(d);
  ASSERT_TRUE(load_static("hut.csmesh_pc", m));
  const static_mesh_tag_list* tags = &static_mesh_find("hut", nullptr)->tag_list;
  ASSERT_EQ(tags->count, 6u);
  EXPECT_EQ(static_mesh_tag_find("DOOR", tags), 0);
  // Occurrences count from 1: the second door is at index 2, the third at index 4, and there is no
  // fourth.
  EXPECT_EQ(static_mesh_tag_find_nth("door", tags, 2), 2);
  EXPECT_EQ(static_mesh_tag_find_nth("door", tags, 3), 4);
  EXPECT_EQ(static_mesh_tag_find_nth("door", tags, 4), -1);
  EXPECT_EQ(static_mesh_tag_find("window", tags), -1);
  EXPECT_EQ(static_mesh_tag_transform(2, tags).position.x, 2.0f);
  // One below and one past the six tags. Both give the identity, which is also what a
  // default-constructed matrix43 holds.
  for (int out_of_range : {-1, 6}) {
    matrix43 i = static_mesh_tag_transform(out_of_range, tags), identity;
    EXPECT_EQ(memcmp(&i, &identity, sizeof i), 0);
  }
  matrix43 parent;
  parent.orientation.right = {0, 0, -1};  // a quarter turn about y
  parent.orientation.forward = {1, 0, 0};
  parent.position = {10, 0, 0};
  // Tag 4 is the door at (3, 0, 0). Three times the parent's right axis is (0, 0, -3), and adding
  // the parent's position gives (10, 0, -3).
  matrix43 w = static_mesh_tag_world_transform(4, tags, parent);
  EXPECT_FLOAT_EQ(w.position.x, 10.0f);
  EXPECT_FLOAT_EQ(w.position.z, -3.0f);
}

TEST_F(mesh_library_test, character_records_are_scaled_to_metres_and_keyed_per_instance) {
  mesh_file_desc d = mesh_desc(MESH_FILE_CHARACTER);
  // Six 4-byte values make a 24-byte record, and the last one, at byte 20, is a length in inches:
  // 10 * 0.0254 = 0.254 metres.
  d.records24 = {{0, 0, 0, 0, 0, 10.0f}};
  // Of the ten values, those at bytes 32 and 36 are lengths: 100 becomes 2.54 and 1 becomes
  // 0.0254.
  d.records40 = {{0, 0, 0, 0, 0, 0, 0, 0, 100.0f, 1.0f}};
  d.bone_map = {0, 1, 2, 40};
  images m = write(d);
  EXPECT_FALSE(
      character_mesh_load("bob.ccmesh_pc", &each[0], m.cpu.data(), static_cast<uint32_t>(m.cpu.size()), nullptr, 0));
  EXPECT_STREQ(thread_scratch_text(), "Failed to load rl data for bob.ccmesh_pc: its GPU half is missing");
  ASSERT_TRUE(load_character("bob.ccmesh_pc", m, &each[0])) << thread_scratch_text();
  // The same name and image load a second time because the container is part of the key. Each
  // container gets a mesh of its own, and unloading one must not touch the other.
  ASSERT_TRUE(load_character("bob.ccmesh_pc", m, &each[1]));
  character_mesh* a = character_mesh_find("bob", &each[0]);
  character_mesh* b = character_mesh_find("bob", &each[1]);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a->block.mesh, b->block.mesh);
  EXPECT_EQ(character_mesh_find("bob", nullptr), nullptr);  // character lookups need the container
  float f;
  // The records are kept as raw bytes, so the float is copied out instead of read through a cast
  // pointer.
  memcpy(&f, a->records24.data() + 20, 4);
  EXPECT_FLOAT_EQ(f, 0.254f);
  memcpy(&f, a->records40.data() + 32, 4);
  EXPECT_FLOAT_EQ(f, 2.54f);
  memcpy(&f, a->records40.data() + 36, 4);
  EXPECT_FLOAT_EQ(f, 0.0254f);
  EXPECT_EQ(a->bone_map, (std::vector<uint32_t>{0, 1, 2, 40}));
  EXPECT_EQ(load_le32(m.cpu.data()), CHARACTER_MESH_MAGIC);  // the image itself is not written
  character_mesh_unload("bob.ccmesh_pc", &each[0]);
  EXPECT_EQ(character_mesh_find("bob", &each[0]), nullptr);
  EXPECT_EQ(character_mesh_find("bob", &each[1]), b);
}

TEST_F(mesh_library_test, a_second_shared_load_is_refused_and_the_first_survives) {
  images m = write(mesh_desc(MESH_FILE_STATIC));
  images copy = m;
  // A different container of the same shared category. Shared meshes are keyed without their
  // container, so this load collides with the first.
  stream2_container other{};
  other.category = &g_shared;
  ASSERT_TRUE(load_static("crate.csmesh_pc", m, &shared));
  static_mesh* first = static_mesh_find("crate", nullptr);
  // Taken after the first load, so the comparison below shows that the refused load kept nothing
  // and took nothing from the first.
  live_counts one;
  EXPECT_FALSE(load_static("crate.csmesh_pc", copy, &other));
  EXPECT_NE(strstr(thread_scratch_text(), "loaded already"), nullptr) << thread_scratch_text();
  EXPECT_TRUE(live_counts{} == one);
  EXPECT_EQ(static_mesh_find("crate", nullptr), first);
}

TEST_F(mesh_library_test, a_full_foliage_table_fails_the_load_and_releases_it) {
  images m = write(mesh_desc(MESH_FILE_FOLIAGE));
  EXPECT_TRUE(m.gpu.empty());
  char name[32];
  // One image serves for every entry, since only the name has to differ to fill the table.
  for (int i = 0; i < FOLIAGE_MESH_TABLE_SIZE; ++i) {
    snprintf(name, sizeof name, "fern%d.cfmesh_pc", i);
    ASSERT_TRUE(foliage_mesh_load(name, nullptr, m.cpu.data(), static_cast<uint32_t>(m.cpu.size()), nullptr, 0))
        << i << thread_scratch_text();
  }
  // Snapshot of the full table. The refused load must come back to exactly these counts.
  live_counts full;
  EXPECT_FALSE(
      foliage_mesh_load("fern_last.cfmesh_pc", nullptr, m.cpu.data(), static_cast<uint32_t>(m.cpu.size()), nullptr, 0));
  EXPECT_NE(strstr(thread_scratch_text(), "full"), nullptr);
  EXPECT_TRUE(live_counts{} == full);
  EXPECT_NE(foliage_mesh_find("fern7"), nullptr);
  // The checksum is taken over the file name with its extension, not over the bare name used by
  // the other lookup.
  EXPECT_EQ(foliage_mesh_find_by_checksum(stri_hash("fern7.cfmesh_pc")), foliage_mesh_find("fern7"));
  EXPECT_EQ(foliage_mesh_find("fern_last"), nullptr);
}

TEST_F(mesh_library_test, names_longer_than_the_buffers_are_refused) {
  images m = write(mesh_desc(MESH_FILE_STATIC));
  // 70 characters before the extension. The lookup must refuse the name as well, not cut it short
  // and match something else.
  std::string long_name(70, 'a');
  EXPECT_FALSE(load_static((long_name + ".csmesh_pc").c_str(), m));
  EXPECT_EQ(static_mesh_find(long_name.c_str(), nullptr), nullptr);
}

TEST_F(mesh_library_test, material_files_load_per_container_and_unload) {
  std::vector<uint8_t> file;
  ASSERT_TRUE(material_file_write({material_desc("blood"), material_desc("scorch")}, &file));
  ASSERT_TRUE(
      material_library_load("blood.mat_pc", &shared, file.data(), static_cast<uint32_t>(file.size()), nullptr, 0))
      << thread_scratch_text();
  const material_file* f = material_library_find("blood", &shared);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->set.count, 2u);
  // Unlike static meshes, material files are looked up with their container even when its category
  // is shared, so null finds nothing.
  EXPECT_EQ(material_library_find("blood", nullptr), nullptr);
  EXPECT_EQ(rl_material_live_count(), before.materials + 2);
  std::vector<uint8_t> bad = file;
  // Byte 4 is the low byte of the version, which turns 1 into 2.
  bad[4] = 2;
  EXPECT_FALSE(material_library_load("x.mat_pc", &shared, bad.data(), static_cast<uint32_t>(bad.size()), nullptr, 0));
  EXPECT_STREQ(thread_scratch_text(), "Failed to load rl data for x.mat_pc: version 2, this game reads version 1");
  material_library_unload("blood.mat_pc", &shared);
  EXPECT_EQ(material_library_count(), 0);
  EXPECT_TRUE(live_counts{} == before);
}

// ---- rim colours, against a shader library: "mat" has "MP_rim_color" at register 20, "plain" not ----

shader_pack rim_pack(bool with_rim) {
  shader_pack p;
  p.vertex = {{"v", "void main() { gl_Position = vec4(0.0); }\n", 0}};
  p.pixel = {{"p", "void main() { zvk_output(vec4(1.0)); }\n", 0}};
  rl_shader_sampler_record s;
  s.name = name_crc("Diffuse_map");
  s.sampler.register_byte = 2;
  p.samplers = {s};
  // The low bits of the packed word hold register 20. Leaving the entry out is the only difference
  // between the two shaders.
  if (with_rim) p.floats = {{name_crc("MP_rim_color"), 20u | 1u << 16 | 1u << 24}};
  p.techniques = {{0, 0, name_crc("main")}};
  p.group_first[0] = p.group_first[1] = p.group_first[2] = 0;
  return p;
}

struct rim_color_test : render_test::shader_library_fixture {
  // One container more than the list can hold, so that a mesh can be refused. They are
  // per-instance, which lets the same file name load into each.
  stream2_container containers[RIM_COLOR_LIST_SIZE + 1]{};

  void SetUp() override {
    shader_library_fixture::SetUp();
    write("mat_s.fxo_gl", shader_pack_write(rim_pack(true)));
    write("plain_s.fxo_gl", shader_pack_write(rim_pack(false)));
    write("rl_debug_highlight.fxo_gl", shader_pack_write(rim_pack(false)));
    // The shader files have to be written before this, because the library reads them here.
    ASSERT_TRUE(library->load());
    for (stream2_container& c : containers) c.category = &g_each;
  }
  void TearDown() override {
    // The meshes go first, while the shader library that their materials were made against still
    // exists.
    mesh_libraries_clear();
    shader_library_fixture::TearDown();
  }
  // Material 0 of the "mat" shader (unless `all_plain`), material 1 of "plain".
  character_mesh* load(int container, bool all_plain = false) {
    mesh_file_desc d = mesh_desc(MESH_FILE_CHARACTER);
    d.materials[1] = material_desc("cloth", "plain");
    if (all_plain) d.materials[0] = material_desc("skin", "plain");
    images m;
    EXPECT_TRUE(mesh_file_write(d, &m.cpu, &m.gpu));
    // The image is kept by the fixture, not by this function, so its bytes last until after
    // TearDown has cleared the meshes.
    files.push_back(m);
    images& kept = files.back();
    EXPECT_TRUE(character_mesh_load("guy.ccmesh_pc", &containers[container], kept.cpu.data(),
                                    static_cast<uint32_t>(kept.cpu.size()), kept.gpu.data(),
                                    static_cast<uint32_t>(kept.gpu.size())))
        << thread_scratch_text();
    return character_mesh_find("guy", &containers[container]);
  }
  std::vector<images> files;
};

TEST_F(rim_color_test, the_list_holds_each_mesh_once_refuses_the_33rd_and_keeps_its_order) {
  // Room for every image up front, so push_back never moves the elements during the test.
  files.reserve(RIM_COLOR_LIST_SIZE + 1);
  const float red[4] = {1, 0, 0, 1};
  character_mesh* first = load(0);
  ASSERT_NE(first, nullptr);
  const uint32_t plain_handle = first->block.materials.handles[1];
  rl_material* rim_material = first->block.materials.materials[0];
  ASSERT_TRUE(character_mesh_set_rim_color(first, red));
  // Setting the colour again updates the mesh but must not list it twice.
  ASSERT_TRUE(character_mesh_set_rim_color(first, red));
  EXPECT_EQ(rim_color_mesh_count(), 1);
  // The vector was zero in the file, so the 1 can only come from the red that was set.
  EXPECT_EQ(rim_material->params->vectors[0][0], 1.0f);
  EXPECT_EQ(first->block.materials.handles[1], plain_handle);  // no "MP_rim_color": left alone
  // Handle 0 is checked by what it resolves to, not against a saved value: it must still lead to
  // the same material object.
  EXPECT_EQ(rl_material_library_resolve(first->block.materials.handles[0]), rim_material);
  // The first mesh already holds one slot, so starting at 1 fills the list exactly.
  for (int i = 1; i < RIM_COLOR_LIST_SIZE; ++i) ASSERT_TRUE(character_mesh_set_rim_color(load(i), red));
  EXPECT_EQ(rim_color_mesh_count(), RIM_COLOR_LIST_SIZE);
  EXPECT_FALSE(character_mesh_set_rim_color(load(RIM_COLOR_LIST_SIZE), red));
  // Read before the unload, because removing slot 1 moves the later meshes down by one. The mesh
  // that was in slot 2 is then expected in slot 1, which a swap with the last entry would break.
  const character_mesh* third = rim_color_mesh(2);
  character_mesh_unload("guy.ccmesh_pc", &containers[1]);
  EXPECT_EQ(rim_color_mesh_count(), RIM_COLOR_LIST_SIZE - 1);
  EXPECT_EQ(rim_color_mesh(0), first);
  EXPECT_EQ(rim_color_mesh(1), third);
}

TEST_F(rim_color_test, a_mesh_without_rim_materials_is_not_listed) {
  character_mesh* m = load(0, true);
  const float blue[4] = {0, 0, 1, 1};
  // Having nothing to colour counts as success. False is what a full list returns, as the test
  // above shows.
  EXPECT_TRUE(character_mesh_set_rim_color(m, blue));
  EXPECT_EQ(rim_color_mesh_count(), 0);
}

}  // namespace

// The reader keeps a static mesh's collision block as bytes; the collision hooks see each filed
// mesh built once and released once, and never a mesh the library refused.
struct collision_calls {
  // The hooks are plain functions without a context argument, so the log is static. It outlives a
  // single test and has to be cleared before use.
  static inline std::vector<std::string> log;
  static void build(static_mesh* m) { log.push_back(std::string("build ") + m->name); }
  static void release(static_mesh* m) { log.push_back(std::string("release ") + m->name); }
};

TEST_F(mesh_library_test, the_collision_block_is_kept_for_the_hooks_that_build_and_release_it) {
  mesh_file_desc d = mesh_desc(MESH_FILE_STATIC);
  d.collision = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0};
  images m = write(d);
  ASSERT_TRUE(load_static("crate.csmesh_pc", m)) << thread_scratch_text();  // the default builds nothing
  const static_mesh* plain = static_mesh_find("crate", nullptr);
  ASSERT_NE(plain->collision_block.data, nullptr);
  // The stored block may be longer than the 16 bytes written, so only the part that was supplied
  // is compared.
  ASSERT_GE(plain->collision_block.size, d.collision.size());
  EXPECT_EQ(memcmp(plain->collision_block.data, d.collision.data(), d.collision.size()), 0);
  // With no hooks installed the bytes are kept but nothing is built from them: the index stays at
  // -1 and the shape list empty.
  EXPECT_EQ(plain->collision, -1);
  EXPECT_TRUE(plain->collision_shapes.empty());
  static_mesh_unload("crate.csmesh_pc", nullptr);

  collision_calls::log.clear();
  const static_mesh_collision_hooks hooks = {collision_calls::build, collision_calls::release};
  static_mesh_collision_hooks_install(&hooks);
  EXPECT_TRUE(load_static("crate.csmesh_pc", m));
  EXPECT_FALSE(load_static("crate.csmesh_pc", m));  // filed already: refused
  static_mesh_unload("crate.csmesh_pc", nullptr);
  // The default is put back only after the unload, or the release would go unlogged. Leaving the
  // hooks in would make later tests log here too.
  static_mesh_collision_hooks_install(nullptr);
  // The refused second load adds no entry, neither a build nor a release, so exactly one pair
  // remains.
  EXPECT_EQ(collision_calls::log, (std::vector<std::string>{"build crate.csmesh_pc", "release crate.csmesh_pc"}));
}
