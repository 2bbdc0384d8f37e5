// Terrains and subzones: the loaders against the project's writer (versions, damaged files, the
// slots and materials a failed load gives back), attach and detach with the zone object and its
// ground body, and the tool's terrain from a PNG whose heights `terrain_height_at` gives back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>

#include "ai/navigation/nav_mesh.h"
#include "app/stream2.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "destruction/chunk_registry.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/terrain/rl_instance.h"
#include "tests/ai/nav_grid.h"
#include "tests/base/file_fixture.h"
#include "tests/build_paths.h"
#include "tests/physics/physics_fixture.h"
#include "tests/tools/tool_run.h"
#include "tools/chunk_writer.h"
#include "tools/png_image.h"
#include "tools/terrain_writer.h"
#include "world/level/landmark_lod.h"
#include "world/level/level_services.h"
#include "world/level/stitch.h"
#include "world/level/terrain.h"
#include "world/level/terrain_stream.h"
#include "world/level_objects/zone_object.h"
#include "world/nav_zones.h"
#include "world/object_classes.h"
#include "world/world_hooks.h"
#include "world/zone_physics.h"

namespace {

// Zone (8, 8) of the grid: x 0..511, z -511..0.
const vector3 ZONE_ORIGIN{0.0f, 0.0f, -511.0f};

// Heights stay between 20 - 10 - 7 = 3 and 20 + 10 + 7 + 2 = 39. The `i % 3` term adds small steps
// between neighbouring columns, so the surface is not merely smooth.
float wave(int i, int j) { return 20.0f + 10.0f * std::sin(i * 0.05f) + 7.0f * std::cos(j * 0.07f) + (i % 3); }

// `side` counts samples, not metres: 64 samples at the 1 m spacing used here span 63 m. The result
// is valid as it stands, and tests change single fields of it before writing.
terrain_desc small_terrain(int side = 64) {
  terrain_desc d;
  d.origin = ZONE_ORIGIN;
  d.ground.width = d.ground.depth = side;
  // The product is taken in `size_t`. Samples lie row by row, so with a side of 64 sample (3, 2)
  // is at 2 * 64 + 3 = 131.
  d.ground.heights.resize(size_t(side) * side);
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) d.ground.heights[size_t(j) * side + i] = wave(i, j);
  d.materials = {terrain_plain_material(1), terrain_plain_material(2)};
  d.terrain_material = terrain_plain_material(3);
  d.second_material = terrain_plain_material(4);
  d.material_names = {"Stone", "Dirt"};
  d.stitches = {{{1, 2, 3, 4}, "bridge_a"}};
  // No chunk of this name is ever loaded, so this object stays without a body in each test that
  // attaches the terrain.
  d.static_objects = {{"no_such_chunk", {10, 5, -20}, matrix33{}}};
  d.textures = {"grass", "rock"};
  return d;
}

// A failed write marks the test as failed but does not stop it; the caller then goes on with
// whatever `f` holds.
terrain_files write(const terrain_desc& d) {
  terrain_files f;
  EXPECT_TRUE(terrain_write(d, &f)) << thread_scratch_text();
  return f;
}

class terrain_test : public physics_test {
 protected:
  // The zone object goes first because it holds bodies and shapes of the terrain, then the
  // terrains, and the physics at the end because the steps before it still give bodies back. The
  // two counts catch instances that a test or an unload left behind. Tests that already unloaded
  // `zone_` come through here too, so a second unload must do nothing.
  void TearDown() override {
    obj_zone_unload(&zone_);
    terrain_unload_all();
    zone_physics_clear();
    EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_LOW_LOD), 0);
    EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_MESH), 0);
    physics_test::TearDown();
  }

  bool load(const char* name, const terrain_files& f) {
    return terrain_load_terrain(name, f.cpu.data(), f.cpu.size(), f.gpu.data(), f.gpu.size());
  }

  bool load_subzone(const char* name, const terrain_files& f) {
    return terrain_subzone_load(name, f.cpu.data(), f.cpu.size(), f.gpu.data(), f.gpu.size());
  }

  // There is one zone object per test, and each call renames it. `strncpy` fills the rest of the
  // field with zeros, so a shorter name fully replaces a longer one.
  obj_zone* zone_object(const char* terrain) {
    strncpy(zone_.terrain_file_name, terrain, sizeof zone_.terrain_file_name - 1);
    return &zone_;
  }

  obj_zone zone_;
};

// Writes the lowest byte first, one byte at a time, so `at` need not be aligned: 5 becomes 05 00
// 00 00. Four bytes must be left after `at`.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TEST_F(terrain_test, versions_other_than_31_are_refused_with_their_messages) {
  struct {
    uint32_t version;
    const char* message;
  } cases[] = {
      {30, "Terrain 'old.cterrain_pc' is too old and needs to be re-saved"},
      {32, "Terrain 'old.cterrain_pc' is newer than the current version, which means you need to sync your code"},
  };
  for (const auto& c : cases) {
    terrain_desc d = small_terrain();
    d.version = c.version;
    // Either refusal must also give the terrain's slot back.
    EXPECT_FALSE(load("old.cterrain_pc", write(d)));
    EXPECT_STREQ(thread_scratch_text(), c.message);
    EXPECT_EQ(terrain_used_count(), 0);
  }
  // Subzones check their own version, with a message of their own.
  subzone_desc s;
  s.version = 30;
  ASSERT_TRUE(terrain_mesh_from_heights(small_terrain().ground, 0, 0, 8, 8, 1, {}, &s.main_mesh));
  terrain_files f;
  ASSERT_TRUE(subzone_write(s, &f));
  EXPECT_FALSE(load_subzone("sz.ctmesh_pc", f));
  EXPECT_STREQ(thread_scratch_text(), "Terrain subzone 'sz.ctmesh_pc' is too old and needs to be re-saved");
  // A wrong magic fails without a message.
  terrain_files good = write(small_terrain());
  // Flipping all bits of the first byte changes the magic whatever its value is.
  good.cpu[0] ^= 0xff;
  // Clears the text of the refusal above, so an empty string shows that this load wrote none.
  msg_clear();
  EXPECT_FALSE(load("bad.cterrain_pc", good));
  EXPECT_STREQ(thread_scratch_text(), "");
}

TEST_F(terrain_test, a_damaged_collision_block_still_loads_with_every_model_minus_one) {
  terrain_files f = write(small_terrain());
  put32(f.cpu, f.models_offset + 12, 5);  // five shapes claimed in a 16-byte block
  put32(f.cpu, f.entries_offset + 12, 5);
  put32(f.cpu, f.ground_offset + 12, 5);
  // Damaged collision data costs the terrain its collision, not the load: the message is left in
  // the scratch text and the indexes become -1.
  ASSERT_TRUE(load("t.cterrain_pc", f)) << thread_scratch_text();
  EXPECT_STREQ(thread_scratch_text(), "terrain_load_terrain: Failed to load the collision models for t.cterrain_pc!\n");
  const terrain_record* r = terrain_find("t.cterrain_pc")->record;
  EXPECT_EQ(r->first_collision_model, -1);
  EXPECT_EQ(r->ground_shape, -1);
  for (const terrain_collision_entry& e : r->collision_entries) EXPECT_EQ(e.model, -1);
}

TEST_F(terrain_test, the_loaded_record_keeps_names_stitches_and_static_objects) {
  // Loaded under a capital T, then looked up and unloaded in other spellings; the look-ups have to
  // agree on one entry.
  ASSERT_TRUE(load("T.cterrain_pc", write(small_terrain()))) << thread_scratch_text();
  zvk_terrain* t = terrain_find("t.CTERRAIN_PC");  // names are found in any case
  ASSERT_NE(t, nullptr);
  const terrain_record* r = t->record;
  EXPECT_EQ(r->texture_names, (std::vector<std::string>{"grass", "rock"}));
  ASSERT_EQ(r->stitches.size(), 1u);
  EXPECT_EQ(r->stitches[0].name, "bridge_a");
  EXPECT_EQ(r->stitches[0].values[3], 4u);
  ASSERT_EQ(r->static_objects.size(), 1u);
  EXPECT_EQ(r->static_objects[0].name, "no_such_chunk");
  EXPECT_EQ(r->material_names, (std::vector<std::string>{"Stone", "Dirt"}));
  EXPECT_EQ(r->materials.materials.size(), 2u);
  EXPECT_GE(r->ground_shape, 0);
  // Patch 8 is the last of the nine, so the whole row of patch meshes was read.
  EXPECT_NE(r->patches[8].mesh, nullptr);
  terrain_unload("t.cterrain_pc");
  EXPECT_EQ(terrain_find("T.cterrain_pc"), nullptr);
}

// Damaged files: each is refused, and a refused load gives back its slot, its materials, meshes
// and shapes.
TEST_F(terrain_test, damaged_terrains_are_refused_and_give_back_what_they_took) {
  const terrain_files good = write(small_terrain());
  // Taken before the first damaged load. The comparison at the end covers all the refusals
  // together, so a leak in any single one shows.
  const int materials = rl_material_live_count(), meshes = rl_mesh_live_count();
  const int shapes = shape_registry_free_count();
  // `at` is an offset into the CPU image and `value` replaces the four bytes there. A slot count
  // of 10 is one more than the nine patches, and 0x7fc00000 is the bit pattern of a float that is
  // not a number. The stitch name's offset comes to 48 + 23 + 16 = 87, which is not aligned, so
  // the value has to be written bytewise.
  struct damage {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"texture count past the block", 8, 1000},
      {"object name block past the image", 24, 0x7fffffff},
      {"stitch count past the image", 32, 0x10000000},
      // The header, "grass rock" padded to 48, the 23-byte object name block, 16 bytes of the record.
      {"stitch name outside the name block", 48 + 23 + 16, 5000},
      {"static object count", good.record_offset + TERRAIN_REC_STATIC_OBJECT_COUNT, 0x1000000},
      {"static object name", good.static_objects_offset + 52, 999},
      {"subzone slot count", good.record_offset + TERRAIN_REC_SUBZONE_SLOT_COUNT, 10},
      {"origin not a number", good.record_offset + TERRAIN_REC_ORIGIN, 0x7fc00000},
      {"material name count", good.record_offset + TERRAIN_REC_MATERIAL_NAME_COUNT, 0x40000000},
      {"collision entry count", good.record_offset + TERRAIN_REC_COLLISION_ENTRY_COUNT, 0x20000000},
  };
  for (const damage& c : cases) {
    // A fresh copy for each case, so that one damage does not hide behind an earlier one.
    std::vector<uint8_t> cpu = good.cpu;
    put32(cpu, c.at, c.value);
    EXPECT_FALSE(terrain_load_terrain("d.cterrain_pc", cpu.data(), cpu.size(), good.gpu.data(), good.gpu.size()))
        << c.what;
  }
  // Cut short anywhere, including inside the later materials and the patch meshes.
  for (size_t size = 0; size < good.cpu.size(); size += 97)
    EXPECT_FALSE(terrain_load_terrain("d.cterrain_pc", good.cpu.data(), size, good.gpu.data(), good.gpu.size()));
  // The CPU image is whole here; 64 bytes of GPU data are too few for what it describes.
  EXPECT_FALSE(terrain_load_terrain("d.cterrain_pc", good.cpu.data(), good.cpu.size(), good.gpu.data(), 64));
  EXPECT_EQ(terrain_used_count(), 0);
  EXPECT_EQ(rl_material_live_count(), materials);
  EXPECT_EQ(rl_mesh_live_count(), meshes);
  EXPECT_EQ(shape_registry_free_count(), shapes);
}

TEST_F(terrain_test, damaged_subzones_are_refused) {
  std::vector<subzone_desc> subzones;
  ASSERT_TRUE(terrain_subzones_from(small_terrain(), 4, &subzones));
  // Gives the record a road stitch with one seam, so that it has stitch data for the damage cases
  // and the cuts to hit.
  subzones[0].stitches = {{"_Road", 0, {{1, {1, 2, 3}}}, {}, matrix33{}}};
  terrain_files f;
  ASSERT_TRUE(subzone_write(subzones[0], &f));
  const int meshes = rl_mesh_live_count();
  const size_t record = f.record_offset;
  struct {
    size_t at;
    // The first offset counts from the start of the image and the others from the start of the
    // record.
    uint32_t value;
  } cases[] = {{16, 0x7fffffff},         {record, 9},
               {record + 16, 0x1000000}, {record + 72, 0x1000000},
               {record + 88, 0x1000000}, {record + 96, 0x1000000}};
  for (const auto& c : cases) {
    std::vector<uint8_t> cpu = f.cpu;
    put32(cpu, c.at, c.value);
    EXPECT_FALSE(terrain_subzone_load("s", cpu.data(), cpu.size(), f.gpu.data(), f.gpu.size())) << c.at;
  }
  // Steps of 61 bytes put the cuts at 1, 62, 123 and so on, so they fall inside fields as well as
  // between them.
  for (size_t size = 1; size < f.cpu.size(); size += 61)
    EXPECT_FALSE(terrain_subzone_load("s", f.cpu.data(), size, f.gpu.data(), f.gpu.size()));
  EXPECT_EQ(terrain_subzone_used_count(), 0);
  EXPECT_EQ(rl_mesh_live_count(), meshes);
}

TEST_F(terrain_test, subzones_attach_only_to_attached_terrains_and_hide_their_patch) {
  const terrain_desc d = small_terrain();
  ASSERT_TRUE(load("t.cterrain_pc", write(d)));
  std::vector<subzone_desc> subzones;
  ASSERT_TRUE(terrain_subzones_from(d, 4, &subzones));
  // Two equal mesh records of two instances each: four mesh instances on top of the subzone's own
  // placement.
  subzone_mesh_desc rocks;
  rocks.instance_count = 2;
  rocks.position = {60, 0, -300};
  rocks.mesh = subzones[0].main_mesh;
  rocks.material = terrain_plain_material(77);
  subzones[4].meshes = {rocks, rocks};
  terrain_files f;
  ASSERT_TRUE(subzone_write(subzones[4], &f));
  ASSERT_TRUE(load_subzone("t_sz4.ctmesh_pc", f)) << thread_scratch_text();
  zvk_terrain* t = terrain_find("t.cterrain_pc");
  terrain_subzone* s = terrain_subzone_find("t_sz4.ctmesh_pc");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->record->number, 4u);
  EXPECT_FALSE(terrain_subzone_attach(s, t));  // the terrain is not attached

  // Setting up the zone object is what attaches the terrain, with one low-detail instance for each
  // of its nine patches.
  ASSERT_TRUE(obj_zone_terrain_set_up(zone_object("t.cterrain_pc"))) << thread_scratch_text();
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_LOW_LOD), 9);
  // The unknown chunk leaves the static object without a body.
  EXPECT_EQ(t->record->static_objects[0].body, BODY_NONE);
  ASSERT_TRUE(terrain_subzone_attach(s, t));
  // A second attach is refused; it would otherwise create the instances again.
  EXPECT_FALSE(terrain_subzone_attach(s, t));  // once
  // Subzone 4 takes the place of patch 4, so that patch is hidden while the neighbouring patch 3
  // stays visible. Drawn together, the coarse and the fine ground would overlap.
  EXPECT_TRUE(t->record->patches[4].instance->hidden_all);
  EXPECT_FALSE(t->record->patches[3].instance->hidden_all);
  EXPECT_EQ(t->record->subzones[4], s);
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_MESH), 1 + 2 * 2);  // the placement and the mesh records'
  const subzone_mesh_record& m = s->record->mesh_records[1];
  ASSERT_NE(m.material, nullptr);
  EXPECT_EQ(m.instances[1]->submesh, 1u);
  // The instance stands at the z of the record's position, -300.
  EXPECT_EQ(m.instances[1]->position.z, -300.0f);
  terrain_subzone_detach(s, t);
  // The detach has to show the patch again, or the ground would have a hole there.
  EXPECT_FALSE(t->record->patches[4].instance->hidden_all);
  EXPECT_EQ(t->record->subzones[4], nullptr);
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_MESH), 0);
  obj_zone_unload(&zone_);
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_LOW_LOD), 0);
}

TEST_F(terrain_test, a_road_stitch_makes_only_skirts) {
  const terrain_desc d = small_terrain();
  ASSERT_TRUE(load("t.cterrain_pc", write(d)));
  std::vector<subzone_desc> subzones;
  ASSERT_TRUE(terrain_subzones_from(d, 4, &subzones));
  subzone_desc& s = subzones[2];
  s.with_skirt = true;
  // The main mesh serves as the skirt mesh too, because this test looks at the instances and their
  // submesh numbers and not at the strip's shape.
  s.skirt_mesh = s.main_mesh;
  // The road's name is written in capitals here, so it must be recognised in any case. The second
  // stitch names a chunk that is not loaded and so adds no pieces.
  s.stitches = {{"_ROAD", 2, {{1, {1, 2, 3}}, {2, {4, 5, 6}}}, {}, matrix33{}},
                {"no_such_stitch", 3, {{0, {}}}, {}, matrix33{}}};
  terrain_files f;
  ASSERT_TRUE(subzone_write(s, &f));
  ASSERT_TRUE(load_subzone("sz2", f)) << thread_scratch_text();
  ASSERT_TRUE(obj_zone_terrain_set_up(zone_object("t.cterrain_pc")));
  terrain_subzone* sz = terrain_subzone_find("sz2");
  ASSERT_TRUE(terrain_subzone_attach(sz, terrain_find("t.cterrain_pc")));
  // One skirt for each of the road's two seams, and no stitch pieces at all.
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_SKIRT), 2);
  EXPECT_EQ(stitch_live_count(), 0);
  const subzone_seam& seam = sz->record->stitches[0].seams[1];
  ASSERT_NE(seam.skirt_instance, nullptr);
  // The second seam was written as submesh 2 at (4, 5, 6).
  EXPECT_EQ(seam.skirt_instance->submesh, 2u);
  EXPECT_EQ(seam.skirt_instance->position.z, 6.0f);
  // The skirt shares the terrain's material map, so it can be shaded like the ground it hangs
  // from.
  EXPECT_EQ(seam.skirt_instance->terrain_material_map, terrain_find("t.cterrain_pc")->record->material_map);
  terrain_subzone_detach(sz, terrain_find("t.cterrain_pc"));
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_SKIRT), 0);
}

// The collision models beyond the ground: the first becomes the zone's collision body and each
// further collision entry a body of its own holding its shape; the zone's unload gives every body
// and hold back, and the terrain's unload then frees the shapes. The zone finds its terrain under
// any extension of its "terrain_file_name".
TEST_F(terrain_test, further_collision_entries_get_bodies_holding_their_shapes_until_the_zone_unloads) {
  terrain_desc d = small_terrain();
  collision_shape_desc box;
  box.half_extents = {2.0f, 3.0f, 4.0f};
  // One model beyond the ground and two entries, each with a shape of its own.
  d.collision_models = {box};
  d.collision_entries = {box, box};
  // Read before the load, so equality after the unload means that each shape taken by this terrain
  // came back.
  const int free_before = shape_registry_free_count();
  ASSERT_TRUE(load("t.cterrain_pc", write(d))) << thread_scratch_text();
  terrain_record* r = terrain_find("t.cterrain_pc")->record;
  ASSERT_EQ(r->collision_entries.size(), 2u);
  ASSERT_GE(r->first_collision_model, 0);
  ASSERT_TRUE(obj_zone_terrain_set_up(zone_object("t.zone"))) << thread_scratch_text();
  EXPECT_NE(zone_.collision_body, BODY_NONE);
  for (const terrain_collision_entry& e : r->collision_entries) {
    ASSERT_GE(e.model, 0);
    EXPECT_NE(e.body, BODY_NONE);
    EXPECT_EQ(shape_registry_users(e.model), 2) << "the terrain's and the body's";
  }
  // The second set-up succeeds without adding bodies, which the unchanged count of 2 users
  // confirms.
  EXPECT_TRUE(obj_zone_terrain_set_up(&zone_)) << "set up once";
  EXPECT_EQ(shape_registry_users(r->collision_entries[0].model), 2);

  obj_zone_unload(&zone_);
  EXPECT_EQ(zone_.collision_body, BODY_NONE);
  for (const terrain_collision_entry& e : r->collision_entries) {
    EXPECT_EQ(e.body, BODY_NONE);
    // The body's hold is gone and the terrain's is left, so the shape stays alive until the
    // terrain is unloaded.
    EXPECT_EQ(shape_registry_users(e.model), 1);
  }
  terrain_unload("t.cterrain_pc");
  EXPECT_EQ(shape_registry_free_count(), free_before) << "every shape freed";

  // A terrain unloaded under its attached zone takes the further bodies and holds with it.
  ASSERT_TRUE(load("t.cterrain_pc", write(d))) << thread_scratch_text();
  ASSERT_TRUE(obj_zone_terrain_set_up(&zone_)) << thread_scratch_text();
  EXPECT_EQ(shape_registry_users(terrain_find("t.cterrain_pc")->record->collision_entries[1].model), 2);
  // The opposite order to the one above. TearDown later unloads a zone object whose terrain is
  // already gone, which must work too.
  terrain_unload("t.cterrain_pc");
  EXPECT_EQ(shape_registry_free_count(), free_before);
}

// The writer's skirts through the world's attach: every low-detail patch hangs its own strips
// below its ground, and the subzone's road record makes one skirt instance per edge from the
// subzone's skirt mesh, whose record k lies along edge k (south, east, north, west).
TEST_F(terrain_test, an_attached_subzone_of_the_writer_gets_a_skirt_on_every_edge) {
  terrain_desc d = small_terrain();
  // Asks the writer for skirt strips; the other small terrains are written without them.
  d.skirts = true;
  ASSERT_TRUE(load("t.cterrain_pc", write(d)));
  std::vector<subzone_desc> subzones;
  ASSERT_TRUE(terrain_subzones_from(d, 2, &subzones));
  terrain_files f;
  ASSERT_TRUE(subzone_write(subzones[4], &f));
  ASSERT_TRUE(load_subzone("t_sz4.ctmesh_pc", f)) << thread_scratch_text();
  ASSERT_TRUE(obj_zone_terrain_set_up(zone_object("t.cterrain_pc"))) << thread_scratch_text();
  zvk_terrain* t = terrain_find("t.cterrain_pc");
  terrain_subzone* s = terrain_subzone_find("t_sz4.ctmesh_pc");
  ASSERT_TRUE(t && s);

  // The middle cell of 64 samples: samples 21 to 42 each way.
  float lowest = 1e30f;
  for (int j = 21; j <= 42; ++j)
    for (int i = 21; i <= 42; ++i) lowest = std::fmin(lowest, d.ground.at(i, j));
  EXPECT_LE(t->record->patches[4].box_min.y, lowest - 1.0f) << "the patch's own skirt";

  ASSERT_TRUE(terrain_subzone_attach(s, t));
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_SKIRT), TERRAIN_SKIRT_EDGES);
  ASSERT_EQ(s->record->stitches.size(), 1u);
  const subzone_stitch& road = s->record->stitches[0];
  EXPECT_STRCASEEQ(road.name, STITCH_ROAD_NAME);
  ASSERT_EQ(road.seams.size(), size_t(TERRAIN_SKIRT_EDGES));
  // The line each strip lies on, in the subzone's own coordinates: its edges are at 0 and at 21,
  // since samples 21 to 42 span 21 m. Edges 0 and 2 run along x at a fixed z, edges 1 and 3 along
  // z at a fixed x.
  const struct {
    bool along_x;
    float at;
  } edges[TERRAIN_SKIRT_EDGES] = {{true, 0.0f}, {false, 21.0f}, {true, 21.0f}, {false, 0.0f}};
  for (uint32_t k = 0; k < TERRAIN_SKIRT_EDGES; ++k) {
    const rl_instance* skirt = road.seams[k].skirt_instance;
    ASSERT_NE(skirt, nullptr) << k;
    EXPECT_EQ(skirt->mesh, s->record->second_mesh);
    EXPECT_EQ(skirt->submesh, k);
    // The strips are modelled in the subzone's coordinates, so the instance must stand exactly
    // where the subzone does; otherwise they would hang beside the edge.
    EXPECT_EQ(skirt->position.x, s->record->position.x);
    EXPECT_EQ(skirt->position.z, s->record->position.z);
    vector3 min, max;
    rl_mesh_get_submesh_bbox(s->record->second_mesh, int(k), &min, &max);
    // For an edge along x the fixed axis is z, and the other way round. Its minimum and maximum
    // are both expected at the edge, which makes the strip an upright plane.
    const float fixed_min = edges[k].along_x ? min.z : min.x, fixed_max = edges[k].along_x ? max.z : max.x;
    const float run = edges[k].along_x ? max.x - min.x : max.z - min.z;
    EXPECT_EQ(fixed_min, edges[k].at) << k;
    EXPECT_EQ(fixed_max, edges[k].at) << k;
    // The strip covers the whole edge without stopping short of a corner.
    EXPECT_EQ(run, 21.0f) << k;
    EXPECT_GE(max.y - min.y, 1.0f) << k;
  }
  terrain_subzone_detach(s, t);
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_SKIRT), 0);
}

// The demo territory as the content build writes it: each subzone of a zone, attached to its
// terrain, gets a skirt on each of its four edges.
TEST_F(terrain_test, the_demo_zone_s_subzones_get_a_skirt_on_every_edge) {
  const std::string data = build_paths::data_dir() + "/";
  std::deque<std::vector<uint8_t>> images;  // the loaded images must outlive the terrain
  // Growing a deque at its end leaves references to earlier elements valid, so `cpu` and `gpu` can
  // still be used after later reads. The check inside is an EXPECT because a fatal ASSERT cannot
  // be used in a function that returns a value.
  auto read = [&](const std::string& name) -> const std::vector<uint8_t>& {
    images.emplace_back();
    EXPECT_TRUE(read_whole_file((data + name).c_str(), images.back())) << "build the content first: " << name;
    return images.back();
  };
  const std::vector<uint8_t>& cpu = read("demo_08_08.cterrain_pc");
  const std::vector<uint8_t>& gpu = read("demo_08_08.gterrain_pc");
  ASSERT_TRUE(terrain_load_terrain("demo_08_08.cterrain_pc", cpu.data(), cpu.size(), gpu.data(), gpu.size()))
      << thread_scratch_text();
  ASSERT_TRUE(obj_zone_terrain_set_up(zone_object("demo_08_08.cterrain_pc"))) << thread_scratch_text();
  zvk_terrain* t = terrain_find("demo_08_08.cterrain_pc");
  ASSERT_NE(t, nullptr);
  std::vector<terrain_subzone*> attached;
  for (int n = 0; n < TERRAIN_PATCHES; ++n) {
    const std::string name = "demo_08_08_" + std::to_string(n);
    const std::vector<uint8_t>& sc = read(name + ".ctmesh_pc");
    const std::vector<uint8_t>& sg = read(name + ".gtmesh_pc");
    ASSERT_TRUE(terrain_subzone_load((name + ".ctmesh_pc").c_str(), sc.data(), sc.size(), sg.data(), sg.size()))
        << thread_scratch_text();
    terrain_subzone* s = terrain_subzone_find((name + ".ctmesh_pc").c_str());
    ASSERT_TRUE(s && terrain_subzone_attach(s, t));
    attached.push_back(s);
    ASSERT_NE(s->record->second_mesh, nullptr) << n;
    // Adds 1 for each seam whose skirt is made from this subzone's own skirt mesh, over all its
    // stitches, so skirts of any other mesh do not count.
    int edges = 0;
    for (const subzone_stitch& stitch : s->record->stitches)
      for (const subzone_seam& seam : stitch.seams)
        edges += seam.skirt_instance != nullptr && seam.skirt_instance->mesh == s->record->second_mesh;
    EXPECT_EQ(edges, TERRAIN_SKIRT_EDGES) << n;
  }
  // The subzones stay attached through the loop, so their skirts add up.
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_SKIRT), TERRAIN_PATCHES * TERRAIN_SKIRT_EDGES);
  for (terrain_subzone* s : attached) terrain_subzone_detach(s, t);
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_SKIRT), 0);
  obj_zone_unload(&zone_);
  // Unloaded here and not left to TearDown, because `images` is destroyed at the end of this
  // function and TearDown runs after that.
  terrain_unload_all();
}

// The whole road: a PNG height map through `zvktool terrain create`, the file loaded and attached
// through its zone object, and the ground's heights read back at and between the samples.
TEST_F(terrain_test, a_terrain_made_from_a_png_gives_back_its_heights) {
  temp_folder work;
  grey_image png;
  // 512 samples at 1 m span 511 m, exactly the side of the zone.
  png.width = png.height = 512;
  png.max = 65535;
  png.samples.resize(512 * 512);
  // The remainder keeps the value within 16 bits. At (100, 200) the sum is 9700 + 6200 + 0 =
  // 15900, which the scale and base below turn into -10 + 200 * 15900 / 65535, about 38.52 m.
  for (int j = 0; j < 512; ++j)
    for (int i = 0; i < 512; ++i)
      png.samples[size_t(j) * 512 + i] = uint16_t((i * 97 + j * 31 + (i * j) % 1000) % 65536);
  ASSERT_TRUE(png_write_grey16((work.path + "/height.png").c_str(), png)) << thread_scratch_text();
  grey_image density;
  density.width = density.height = 64;
  density.samples.assign(64 * 64, 0);
  // The single non-zero sample, column 2 of row 3, so that exactly one foliage patch is expected.
  density.samples[64 * 3 + 2] = 40000;
  ASSERT_TRUE(png_write_grey16((work.path + "/grass.png").c_str(), density));
  // The heights run from the base of -10 to -10 + 200 = 190. The origin is that of `ZONE_ORIGIN`,
  // which the height queries below add to their points.
  work.put("zone.xml",
           "<terrain><heightmap>height.png</heightmap><origin>0 0 -511</origin><height_scale>200</height_scale>"
           "<height_base>-10</height_base><material>grass</material><material>rock</material>"
           "<destruction_material>Stone</destruction_material>"
           "<foliage_layer><density>12</density><radius>24</radius><density_map>grass.png</density_map>"
           "<entry><mesh>fern</mesh><weight>2</weight></entry></foliage_layer></terrain>");
  const std::string out = work.path + "/zone.cterrain_pc";
  tool_result made = run_command(tool_terrain_main, {"create", out, work.path + "/zone.xml"});
  ASSERT_EQ(made.code, 0) << made.output;
  tool_result shown = run_command(tool_terrain_main, {"info", out});
  EXPECT_NE(shown.out.find("ground: 512 x 512 samples at 1 m, heights -10"), std::string::npos) << shown.out;
  // `create` also writes the subzones beside the terrain, and file 8 is the last of the nine.
  EXPECT_NE(run_command(tool_terrain_main, {"info", work.path + "/zone_8.ctmesh_pc"}).out.find("number 8"),
            std::string::npos);

  std::vector<uint8_t> cpu, gpu;
  ASSERT_TRUE(read_whole_file(out.c_str(), cpu));
  ASSERT_TRUE(read_whole_file((work.path + "/zone.gterrain_pc").c_str(), gpu));
  ASSERT_TRUE(terrain_load_terrain("zone.cterrain_pc", cpu.data(), cpu.size(), gpu.data(), gpu.size()))
      << thread_scratch_text();
  ASSERT_TRUE(obj_zone_terrain_set_up(zone_object("zone.cterrain_pc"))) << thread_scratch_text();
  ASSERT_NE(zone_.ground_body, BODY_NONE);
  const terrain_foliage& fo = terrain_find("zone.cterrain_pc")->record->foliage;
  ASSERT_EQ(fo.layers.size(), 1u);
  EXPECT_EQ(fo.layers[0].entries[0].name, "fern");
  ASSERT_EQ(fo.patches.size(), 1u);
  // 40000 * 255 / 65535 is 155.6, so the density is cut down and not rounded to 156.
  EXPECT_EQ(fo.patches[0].density, 155);  // 40000 of 65535
  EXPECT_EQ(fo.cell_count[64 * 3 + 2], 1u);

  // Repeats the tool's conversion from the raw sample: 0 gives -10 and 65535 gives 190.
  auto sample = [&](int i, int j) { return -10.0f + 200.0f * png.samples[size_t(j) * 512 + i] / 65535.0f; };
  // Each square of four samples consists of two triangles that meet on the line from (i + 1, j) to
  // (i, j + 1). Where fx + fz is at most 1 the height is taken from corner (i, j), beyond it from
  // corner (i + 1, j + 1). The point (37.25, 400.5) has fractions 0.25 and 0.5, sum 0.75, and so
  // lies in the first triangle. Points must stay below 511, because the samples at i + 1 and j + 1
  // are read.
  auto expected = [&](float lx, float lz) {
    const int i = int(lx), j = int(lz);
    const float fx = lx - i, fz = lz - j;
    if (fx + fz <= 1.0f)
      return sample(i, j) + fx * (sample(i + 1, j) - sample(i, j)) + fz * (sample(i, j + 1) - sample(i, j));
    return sample(i + 1, j + 1) - (1 - fx) * (sample(i + 1, j + 1) - sample(i, j + 1)) -
           (1 - fz) * (sample(i + 1, j + 1) - sample(i + 1, j));
  };
  const float points[][2] = {{1, 1},           {100, 200},   {37.25f, 400.5f}, {250.75f, 3.2f},
                             {510.5f, 510.5f}, {0.3f, 0.6f}, {77.9f, 77.05f},  {300, 0.5f}};
  for (const auto& p : points) {
    float h = 0;
    // The points are relative to the zone's corner, while the query takes world coordinates.
    ASSERT_TRUE(terrain_height_at(ZONE_ORIGIN.x + p[0], ZONE_ORIGIN.z + p[1], false, &h, nullptr));
    EXPECT_NEAR(h, expected(p[0], p[1]), 0.01f) << p[0] << ", " << p[1];
  }
  obj_zone_unload(&zone_);
  float h = 0;
  // The point lies inside the zone, but its ground body went with the unload, so there is nothing
  // left to hit.
  EXPECT_FALSE(terrain_height_at(100, -100, false, &h, nullptr));

  work.put("tower.xml",
           "<landmark><box_min>-2 0 -2</box_min><box_max>2 40 2</box_max><position>5 0 5</position>"
           "<colour>0.5 0.5 0.6 1</colour></landmark>");
  const std::string tower = work.path + "/tower.clandmark_pc";
  made = run_command(tool_terrain_main, {"landmark", tower, work.path + "/tower.xml"});
  ASSERT_EQ(made.code, 0) << made.output;
  // Two numbers where a colour needs four: the tool must stop with code 1 and name the element.
  work.put("grey.xml", "<landmark><colour>0.5 0.5</colour></landmark>");
  made = run_command(tool_terrain_main, {"landmark", work.path + "/grey.clandmark_pc", work.path + "/grey.xml"});
  EXPECT_EQ(made.code, 1);
  EXPECT_NE(made.output.find("<colour> takes 4 numbers"), std::string::npos) << made.output;
  EXPECT_NE(run_command(tool_terrain_main, {"info", tower}).out.find("landmark: version 1"), std::string::npos);
  // The XML source is not a file that `info` can read.
  EXPECT_EQ(run_command(tool_terrain_main, {"info", work.path + "/tower.xml"}).code, 1);
  work.put("bad.xml", "<terrain><heightmap>missing.png</heightmap></terrain>");
  // The height map named here does not exist.
  EXPECT_EQ(run_command(tool_terrain_main, {"create", out, work.path + "/bad.xml"}).code, 1);
}

// Numbers that the written files cannot hold are refused before they are converted.
TEST_F(terrain_test, descriptions_with_numbers_the_files_cannot_hold_are_refused) {
  temp_folder work;
  grey_image png;
  // The pictures are small and flat because their content does not matter; they exist so that the
  // one thing wrong is the fragment of each case.
  png.width = png.height = 4;
  png.samples.assign(16, 1000);
  ASSERT_TRUE(png_write_grey16((work.path + "/height.png").c_str(), png)) << thread_scratch_text();
  png.width = png.height = 64;
  png.samples.assign(64 * 64, 1000);
  ASSERT_TRUE(png_write_grey16((work.path + "/grass.png").c_str(), png)) << thread_scratch_text();
  // -1 and 2.5 are not whole numbers from 0 up, -7 is negative, and 5e9 lies above 4294967295, the
  // largest 32-bit value. "nan" is text that number parsers commonly accept, so it needs a refusal
  // of its own.
  const struct {
    const char* inside;
    const char* reason;
  } cases[] = {
      {"<stitch><name>road</name><values>1 -1 2 3</values></stitch>", "<values> takes four whole numbers"},
      {"<stitch><name>road</name><values>1 2.5 2 3</values></stitch>", "<values> takes four whole numbers"},
      {"<foliage_layer><seed>-7</seed><density_map>grass.png</density_map><entry><mesh>fern</mesh></entry>"
       "</foliage_layer>",
       "<seed> takes a whole number"},
      {"<foliage_layer><seed>5e9</seed><density_map>grass.png</density_map><entry><mesh>fern</mesh></entry>"
       "</foliage_layer>",
       "<seed> takes a whole number"},
      {"<foliage_layer><density_map>grass.png</density_map><entry><mesh>fern</mesh><weight>nan</weight></entry>"
       "</foliage_layer>",
       "<weight> takes 1 numbers"},
  };
  const std::string out = work.path + "/zone.cterrain_pc";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inside);
    // The fragment goes into an otherwise complete description, so the reason printed must be
    // about the fragment.
    work.put("zone.xml", std::string("<terrain><heightmap>height.png</heightmap>") + c.inside + "</terrain>");
    tool_result made = run_command(tool_terrain_main, {"create", out, work.path + "/zone.xml"});
    EXPECT_EQ(made.code, 1) << made.output;
    EXPECT_NE(made.err.find(c.reason), std::string::npos) << made.err;
  }
}

TEST_F(terrain_test, header_lists_name_textures_foliage_and_stitches) {
  terrain_desc d = small_terrain();
  d.foliage_meshes = {"fern"};
  const terrain_files f = write(d);
  // The lists are read from the CPU image alone; no terrain is loaded and no GPU data is passed.
  terrain_header_lists lists;
  ASSERT_TRUE(terrain_header_lists_read("t.cterrain_pc", f.cpu.data(), f.cpu.size(), &lists)) << thread_scratch_text();
  // Textures and foliage meshes come back as file names with their extensions added, while stitch
  // names stay as they were written.
  EXPECT_EQ(lists.textures, (std::vector<std::string>{"grass.cqbm_pc", "rock.cqbm_pc"}));
  EXPECT_EQ(lists.foliage_meshes, (std::vector<std::string>{"fern.fmeshx"}));
  EXPECT_EQ(lists.stitch_names, (std::vector<std::string>{"bridge_a"}));
}

}  // namespace

namespace {

// A box 10 m wide and 30 m high, in one level of detail with one submesh over all its indices. The
// version is a parameter so that a test can write a file that the loader has to refuse.
landmark_desc sample_landmark(uint32_t version) {
  landmark_desc d;
  d.version = version;
  d.box_min = {-5, 0, -5};
  d.box_max = {5, 30, 5};
  d.position = {100, 0, -200};
  d.material = terrain_plain_material(9);
  mesh_geometry g;
  g.add_box(d.box_min, d.box_max);
  // The buffers are stored first and the level of detail is added afterwards, with its index count
  // still taken from `g`.
  g.store(&d.mesh);
  mesh_lod_desc lod;
  lod.box_min = d.box_min;
  lod.box_max = d.box_max;
  lod.submeshes.push_back({0, 0, uint32_t(g.indices.size()), {0, 7}});
  d.mesh.lods.push_back(lod);
  return d;
}

TEST(landmark_lod, loads_shows_an_instance_and_refuses_other_versions) {
  // Taken at the start and compared at the end, so it covers the refused loads as well as the
  // unload.
  const int materials = rl_material_live_count();
  terrain_files f;
  ASSERT_TRUE(landmark_write(sample_landmark(2), &f));
  EXPECT_FALSE(landmark_lod_load("tower.clandmark_pc", f.cpu.data(), f.cpu.size(), f.gpu.data(), f.gpu.size()));
  EXPECT_STREQ(thread_scratch_text(), "Failed to load landmark LOD tower.clandmark_pc");
  EXPECT_FALSE(landmark_lod_load("tower.clandmark_pc", f.cpu.data(), f.cpu.size() / 2, f.gpu.data(), 8));
  ASSERT_TRUE(landmark_write(sample_landmark(1), &f));
  ASSERT_TRUE(landmark_lod_load("Tower.clandmark_pc", f.cpu.data(), f.cpu.size(), f.gpu.data(), f.gpu.size()))
      << thread_scratch_text();
  // Loaded with a capital T and found under another spelling: landmark names, too, ignore case.
  const landmark_record* r = landmark_lod_find("tower.CLANDMARK_PC");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->instance, nullptr);
  EXPECT_EQ(r->instance->kind, RL_INSTANCE_LANDMARK);
  EXPECT_EQ(r->instance->position.x, 100.0f);
  EXPECT_EQ(r->instance->box_max.y, 30.0f);
  EXPECT_NE(r->material, nullptr);
  // This test has no fixture to clean up after it, so it unloads the landmark itself.
  landmark_lod_unload("tower.clandmark_pc");
  EXPECT_EQ(landmark_lod_count(), 0);
  EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_LANDMARK), 0);
  EXPECT_EQ(rl_material_live_count(), materials);
}

// A GPU file cut to half is refused by its size against what the CPU file states (with or without
// a video device), and the reason names the GPU file.
TEST_F(terrain_test, gpu_files_cut_short_are_refused_naming_themselves) {
  std::vector<subzone_desc> subzones;
  ASSERT_TRUE(terrain_subzones_from(small_terrain(), 4, &subzones));
  // The cases below hold references to these three, which therefore have to live as long as the
  // table.
  terrain_files terrain = write(small_terrain()), subzone, landmark;
  ASSERT_TRUE(subzone_write(subzones[0], &subzone));
  ASSERT_TRUE(landmark_write(sample_landmark(1), &landmark));
  struct {
    const char* name;
    const terrain_files& files;
    // The three loaders share one signature, so a single loop can run them through a function
    // pointer.
    bool (*load)(const char*, const uint8_t*, size_t, const uint8_t*, size_t);
    const char* gpu_name;
  } cases[] = {
      {"z.cterrain_pc", terrain, terrain_load_terrain, "z.gterrain_pc"},
      {"z_0.ctmesh_pc", subzone, terrain_subzone_load, "z_0.gtmesh_pc"},
      {"z.clandmark_pc", landmark, landmark_lod_load, "z.glandmark_pc"},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t>& cpu = c.files.cpu;
    const std::vector<uint8_t>& gpu = c.files.gpu;
    EXPECT_FALSE(c.load(c.name, cpu.data(), cpu.size(), gpu.data(), gpu.size() / 2)) << c.name;
    // The reason must carry the GPU file's name, not the name that was passed in: "z.cterrain_pc"
    // turns into "z.gterrain_pc".
    EXPECT_NE(strstr(thread_scratch_text(), c.gpu_name), nullptr) << thread_scratch_text();
    // The same files load when whole, which shows that the missing half was the cause of the
    // refusal.
    ASSERT_TRUE(c.load(c.name, cpu.data(), cpu.size(), gpu.data(), gpu.size())) << thread_scratch_text();
  }
  // TearDown unloads terrains but makes no call for landmarks.
  landmark_lod_unload("z.clandmark_pc");
}

}  // namespace

namespace {

// Stitch chunks of `pieces` general objects (the stitch pieces), loaded through the chunk stream
// callback from copies the test keeps.
class stitch_test : public terrain_test {
 protected:
  void SetUp() override {
    terrain_test::SetUp();
    chunk_registry_init();
  }
  // The terrains go first, because attached subzones and static objects may still use chunks of
  // the registry. `blocks_` is a member and so outlives both steps.
  void TearDown() override {
    terrain_test::TearDown();
    chunk_registry_unload_all();
  }
  // Piece i is a general object drawn with submesh i. With `solid` the chunk also has a static
  // shape and each piece a box, which the static object test needs for a body.
  void stitch_chunk(const char* file, int pieces, bool solid = false) {
    chunk_desc d;
    d.materials = {"concrete"};
    if (solid) d.static_shape = 0;
    for (int i = 0; i < pieces; ++i) {
      chunk_general_object_desc g;
      g.name = "piece" + std::to_string(i);
      g.body_a = {0, 0, 0};
      // The box measures (i + 0.5) by 1 by 1, so piece 0 has 0.5 cubic metres and piece 1 has 1.5.
      g.body_b = {i + 0.5f, 1, 1};  // pieces 1 on have a volume of at least 1
      g.submesh = int16_t(i);
      g.has_box = solid;
      d.general_objects.push_back(g);
    }
    chunk_files f;
    ASSERT_TRUE(chunk_write(d, &f)) << thread_scratch_text();
    // The copies are kept because the chunk is loaded from memory that must stay in place. A deque
    // does not move its elements when more are added at the end, so chunks loaded earlier keep
    // their pointers.
    blocks_.push_back(f.cpu);
    blocks_.push_back(f.gpu);
    // The last two blocks are the ones just added, the CPU image before the GPU image.
    ASSERT_TRUE(chunk_load_callback(file, nullptr, blocks_[blocks_.size() - 2].data(), uint32_t(f.cpu.size()),
                                    blocks_.back().data(), uint32_t(f.gpu.size())))
        << thread_scratch_text();
  }
  std::deque<std::vector<uint8_t>> blocks_;
};

TEST_F(stitch_test, pieces_take_the_smaller_count) {
  stitch_chunk("bridge.cstch_pc", 5);
  stitch_chunk("ramp.cstch_pc", 3);
  const terrain_desc d = small_terrain();
  ASSERT_TRUE(load("t.cterrain_pc", write(d)));
  std::vector<subzone_desc> subzones;
  ASSERT_TRUE(terrain_subzones_from(d, 4, &subzones));
  // "bridge" asks for 3 of its chunk's 5 pieces and "ramp" for 5 where its chunk has 3, so each
  // ends up with 3.
  subzones[0].stitches = {{"bridge", 3, {}, {7, 8, 9}, matrix33{}}, {"ramp", 5, {}, {}, matrix33{}}};
  terrain_files f;
  ASSERT_TRUE(subzone_write(subzones[0], &f));
  ASSERT_TRUE(load_subzone("sz0", f));
  ASSERT_TRUE(obj_zone_terrain_set_up(zone_object("t.cterrain_pc")));
  terrain_subzone* s = terrain_subzone_find("sz0");
  ASSERT_TRUE(terrain_subzone_attach(s, terrain_find("t.cterrain_pc")));
  // 3 + 3; the larger numbers would have given 10.
  EXPECT_EQ(stitch_live_count(), 6);
  const subzone_stitch& bridge = s->record->stitches[0];
  ASSERT_EQ(bridge.pieces.size(), 3u);
  EXPECT_EQ(bridge.pieces[2]->submesh, 2u);
  // The pieces stand at the stitch's position (7, 8, 9).
  EXPECT_EQ(bridge.pieces[2]->position.z, 9.0f);
  EXPECT_EQ(bridge.pieces[0]->flags, RL_INSTANCE_FLAG_STITCH);  // half a cubic metre
  // Piece 1, with 1.5 cubic metres, is large enough to be an occluder as well.
  EXPECT_EQ(bridge.pieces[1]->flags, RL_INSTANCE_FLAG_STITCH | RL_INSTANCE_FLAG_OCCLUDER);
  EXPECT_EQ(s->record->stitches[1].pieces.size(), 3u);  // the record's count lowered to the chunk's
  terrain_subzone_detach(s, terrain_find("t.cterrain_pc"));
  EXPECT_EQ(stitch_live_count(), 0);
}

TEST_F(stitch_test, static_objects_of_known_chunks_get_fixed_bodies_while_attached) {
  stitch_chunk("rock.cchk_pc", 1, true);
  terrain_desc d = small_terrain();
  // Becomes object 1, behind the "no_such_chunk" object that `small_terrain` already holds at
  // index 0.
  d.static_objects.push_back({"rock", {20, 3, -40}, matrix33{}});
  ASSERT_TRUE(load("t.cterrain_pc", write(d)));
  ASSERT_TRUE(obj_zone_terrain_set_up(zone_object("t.cterrain_pc")));
  const terrain_record* r = terrain_find("t.cterrain_pc")->record;
  EXPECT_EQ(r->static_objects[0].body, BODY_NONE);  // no such chunk
  // Kept in a local because the record's handle is cleared by the unload, and the last check needs
  // the old one to show that the body itself is gone.
  const body_handle body = r->static_objects[1].body;
  ASSERT_NE(body, BODY_NONE);
  EXPECT_TRUE(physkit_entity_has_property(body, PHYSICS_PROPERTY_GROUND));
  EXPECT_EQ(collision_filter_layer(physkit_body_get_filter_info(body)), 2u);
  vector3 at;
  matrix33 turn;
  ASSERT_TRUE(physkit_body_get_transform(body, &at, &turn));
  EXPECT_EQ(at.x, 20.0f);
  obj_zone_unload(&zone_);
  EXPECT_EQ(r->static_objects[1].body, BODY_NONE);
  EXPECT_FALSE(physkit_body_is_valid(body));
}

TEST_F(stitch_test, no_more_than_3000_pieces_live) {
  stitch_chunk("bridge.cstch_pc", 5);
  terrain_record terrain;
  subzone_record subzone;
  // With the limit of 3000 this makes 601 records of 5 pieces: the first 600 use the limit up
  // exactly and the last finds no room.
  std::vector<subzone_stitch> records(STITCH_INSTANCE_LIMIT / 5 + 1);
  for (subzone_stitch& r : records) {
    strcpy(r.name, "bridge");
    // The vector's length says how many pieces the record asks for; the null entries are filled as
    // instances are made.
    r.pieces.assign(5, nullptr);
    stitch_instantiate(&r, &terrain, false, &subzone);
  }
  EXPECT_EQ(stitch_live_count(), STITCH_INSTANCE_LIMIT);
  // The last piece of the last record that fits, the 3000th.
  EXPECT_NE(records[records.size() - 2].pieces[4], nullptr);
  // A record past the limit keeps its null entries, and the release below has to accept them.
  for (rl_instance* piece : records.back().pieces) EXPECT_EQ(piece, nullptr);
  for (subzone_stitch& r : records) stitch_release(&r);
  EXPECT_EQ(stitch_live_count(), 0);
}

}  // namespace

TEST(terrain_stream, registers_the_three_types) {
  // This test has no fixture, so it starts the stream itself and shuts it down at the end.
  ASSERT_TRUE(stream2_init(true)) << thread_scratch_text();
  ASSERT_TRUE(terrain_stream_register()) << thread_scratch_text();
  const struct {
    int number;
    const char* name;
    const char* cpu;
  } types[] = {
      {4, "Terrain", ".cterrain_pc"}, {21, "Terrain Hi-LOD", ".ctmesh_pc"}, {22, "Landmark LOD", ".clandmark_pc"}};
  for (const auto& t : types) {
    const stream2_type* type = stream_type_get(t.number);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->name, t.name);
    EXPECT_STREQ(type->cpu_ext[0], t.cpu);
    EXPECT_EQ(type->cpu_align, 16);
  }
  stream2_shutdown();
}

namespace {

// Fine cells of 170.33 m numbered by the subzone's number, for the pass test.
int subzone_cell(const vector3& p) {
  const int column = int(std::floor(p.x / SUBZONE_SIZE)), row = int(std::floor((p.z + 511.0f) / SUBZONE_SIZE));
  return column + 3 * row;
}

TEST_F(terrain_test, the_world_update_passes_attach_and_detach_subzones_by_their_cells) {
  const terrain_desc d = small_terrain(511 / 7 + 1);  // 74 samples at 7 m cover the zone
  terrain_desc wide = d;
  // 74 samples make 73 steps, and 73 * 7 = 511 m. At 1 m the terrain would lie entirely within the
  // first cell, and the subzones could not be told apart by their cells.
  wide.ground.spacing = 7.0f;
  ASSERT_TRUE(load("t.cterrain_pc", write(wide)));
  std::vector<subzone_desc> subzones;
  ASSERT_TRUE(terrain_subzones_from(wide, 8, &subzones));
  terrain_files f[2];
  ASSERT_TRUE(subzone_write(subzones[1], &f[0]));
  ASSERT_TRUE(subzone_write(subzones[7], &f[1]));
  ASSERT_TRUE(load_subzone("sz1", f[0]));
  ASSERT_TRUE(load_subzone("sz7", f[1]));
  // Replaces the cell numbering for this test, so that a cell has the same number as the subzone
  // in it.
  world_hooks_get().fine_cell_at = subzone_cell;
  const int near[] = {1, 2};
  // Cell 2 has no loaded subzone and is passed over. Nothing attaches here, because a subzone
  // needs an attached terrain.
  world_hooks_get().terrain_subzones_attach(nullptr, near, 2);
  EXPECT_FALSE(terrain_subzone_find("sz1")->attached);  // the terrain is not attached yet
  ASSERT_TRUE(obj_zone_terrain_set_up(zone_object("t.cterrain_pc")));
  world_hooks_get().terrain_subzones_attach(nullptr, near, 2);
  EXPECT_TRUE(terrain_subzone_find("sz1")->attached);
  EXPECT_FALSE(terrain_subzone_find("sz7")->attached);
  const int moved[] = {7};
  world_hooks_get().terrain_subzones_attach(nullptr, moved, 1);
  // The detach pass gets the cells that are still near, not the ones to drop: subzone 1 goes
  // because its cell is absent from the list, and subzone 7 stays because it is listed.
  world_hooks_get().terrain_subzones_detach(nullptr, moved, 1);
  EXPECT_FALSE(terrain_subzone_find("sz1")->attached);
  EXPECT_TRUE(terrain_subzone_find("sz7")->attached);
  EXPECT_TRUE(terrain_find("t.cterrain_pc")->record->patches[7].instance->hidden_all);
  EXPECT_FALSE(terrain_find("t.cterrain_pc")->record->patches[1].instance->hidden_all);
  // `subzone_cell` was put into a global table and must not stay there for other tests.
  world_hooks_reset();
}

}  // namespace

// ---- navigation meshes ----

class terrain_nav_test : public terrain_test {
 protected:
  // The small terrain with both meshes over its zone, 16 squares each.
  terrain_desc with_meshes() {
    terrain_desc d = small_terrain();
    // The zone is 511 m wide and 511 / 127.75 = 4, so the grid has 4 by 4 squares. Each is cut
    // into two triangles, which gives 32 cells per mesh, all built at a height of 20.
    d.navigation = nav_grid_section({0, -511, 511, 0, 127.75f, 20}, 0x88);
    return d;
  }
};

TEST_F(terrain_nav_test, the_zone_object_takes_the_terrain_s_meshes_and_gives_them_back) {
  ASSERT_TRUE(load("t.cterrain_pc", write(with_meshes()))) << thread_scratch_text();
  const terrain_record* r = terrain_find("t.cterrain_pc")->record;
  ASSERT_NE(r->nav_meshes[NAV_MESH_FOOT], nullptr);
  ASSERT_NE(r->nav_meshes[NAV_MESH_VEHICLE], nullptr);
  EXPECT_EQ(r->nav_meshes[NAV_MESH_FOOT]->cells.size(), 32u);
  obj_zone* zone = zone_object("t.cterrain_pc");
  // The handle and the cell are set before the set-up, because the navigation handles built
  // afterwards carry the zone's handle.
  zone->handle = 0x88ff0001;
  zone->cell = 0x88;
  ASSERT_TRUE(obj_zone_terrain_set_up(zone)) << thread_scratch_text();
  for (int k = 0; k < NAV_MESH_KINDS; ++k) {
    // The zone object borrows the meshes. The terrain record owns them, so the pointers are good
    // only as long as the terrain is loaded.
    EXPECT_EQ(zone->nav.meshes[k], r->nav_meshes[k].get());
    EXPECT_GE(zone->nav.shapes[k], 0);
    EXPECT_NE(zone->nav.bodies[k], BODY_NONE);
  }
  nav_cell* cells[4];
  // Both cells of the corner square meet the sphere's box; the lower index comes first.
  ASSERT_EQ(nav_cells_query_sphere({10, 20, -10}, 0.5f, cells, 4, NAV_MESH_VEHICLE), 2);
  EXPECT_LT(cells[0], cells[1]);
  EXPECT_EQ(nav_cell_from_handle(nav_cell_to_handle(cells[0])), cells[0]);
  const nav_handle handle = nav_cell_to_handle(cells[0]);
  // The low 16 bits are left for the cell within the mesh; the zone's handle lies above them.
  EXPECT_EQ(handle >> 16, zone->handle);

  obj_zone_unload(zone);
  EXPECT_EQ(nav_zones_count(), 0);
  // A handle kept past the unload resolves to null and not to a cell of a zone that is gone.
  EXPECT_EQ(nav_cell_from_handle(handle), nullptr);
  EXPECT_EQ(zone->nav.bodies[NAV_MESH_FOOT], BODY_NONE);
  EXPECT_EQ(nav_cells_query_sphere({10, 20, -10}, 0.5f, cells, 4, NAV_MESH_VEHICLE), 0);
}

TEST_F(terrain_nav_test, a_damaged_mesh_is_left_out_and_the_terrain_loads_without_mesh_bodies) {
  terrain_desc d = with_meshes();
  // The vehicle mesh's first cell names a vertex past its vertices.
  const uint32_t mesh = load_le32(&d.navigation[24]);
  const uint32_t cells = mesh + load_le32(&d.navigation[mesh + 20]);
  // The two bytes form the vertex index 0xffff, or 65535, far more than this grid has.
  d.navigation[cells + 20] = 0xff;
  d.navigation[cells + 21] = 0xff;
  ASSERT_TRUE(load("t.cterrain_pc", write(d))) << thread_scratch_text();
  const terrain_record* r = terrain_find("t.cterrain_pc")->record;
  EXPECT_NE(r->nav_meshes[NAV_MESH_FOOT], nullptr);
  EXPECT_EQ(r->nav_meshes[NAV_MESH_VEHICLE], nullptr);
  obj_zone* zone = zone_object("t.cterrain_pc");
  zone->handle = 0x88ff0001;
  ASSERT_TRUE(obj_zone_terrain_set_up(zone)) << thread_scratch_text();
  EXPECT_GE(zone->nav.shapes[NAV_MESH_FOOT], 0);
  EXPECT_EQ(zone->nav.bodies[NAV_MESH_FOOT], BODY_NONE);  // one mesh: no bodies, no stitching
  nav_cell* found[4];
  // The foot mesh answers queries as usual even though its zone has no mesh bodies.
  EXPECT_EQ(nav_cells_query_sphere({10, 20, -10}, 0.5f, found, 4, NAV_MESH_FOOT), 2);
  EXPECT_EQ(nav_cells_query_sphere({10, 20, -10}, 0.5f, found, 4, NAV_MESH_VEHICLE), 0);
}

TEST_F(terrain_nav_test, enabling_cells_opens_the_blocked_cells_of_both_meshes_in_the_box) {
  terrain_desc d = small_terrain();
  nav_section_desc s;
  s.zone_index = 0x88;
  s.present[0] = s.present[1] = true;
  // Both meshes come from the same grid, so the box below must open the same number of cells in
  // each.
  s.meshes[0] = s.meshes[1] = nav_grid_mesh({0, -511, 511, 0, 127.75f, 20});
  // The foot mesh carries a second flag, which lets the last check see whether opening a cell
  // touches more than the blocked bit.
  s.meshes[0].flags.assign(s.meshes[0].triangles.size(), NAV_CELL_BLOCKED | NAV_CELL_CROSSABLE);
  s.meshes[1].flags.assign(s.meshes[1].triangles.size(), NAV_CELL_BLOCKED);
  ASSERT_TRUE(nav_section_write(s, &d.navigation));
  ASSERT_TRUE(load("t.cterrain_pc", write(d))) << thread_scratch_text();
  obj_zone* zone = zone_object("t.cterrain_pc");
  zone->handle = 0x88ff0001;
  ASSERT_TRUE(obj_zone_terrain_set_up(zone)) << thread_scratch_text();
  // A box over the corner square near (0, 0): its two cells of each mesh open, the others stay.
  nav_enable_cells_in_box({60, 20, -60}, matrix33{}, {-5, -5, -5}, {5, 5, 5});
  for (const nav_mesh* m : zone->nav.meshes) {
    int open = 0;
    // Counts the cells whose blocked bit is clear: 2 of the 32.
    for (const nav_cell& c : m->cells) open += (c.flags & NAV_CELL_BLOCKED) == 0;
    EXPECT_EQ(open, 2);
  }
  // The crossable flag has to survive, so opening must clear a single bit and not reset the flags.
  EXPECT_EQ(zone->nav.meshes[NAV_MESH_FOOT]->cells[0].flags & NAV_CELL_CROSSABLE, NAV_CELL_CROSSABLE);
}

TEST_F(terrain_nav_test, unloading_the_terrain_under_an_attached_zone_object_takes_its_meshes_out_of_navigation) {
  ASSERT_TRUE(load("t.cterrain_pc", write(with_meshes()))) << thread_scratch_text();
  obj_zone* zone = zone_object("t.cterrain_pc");
  zone->handle = 0x88ff0001;
  ASSERT_TRUE(obj_zone_terrain_set_up(zone)) << thread_scratch_text();
  ASSERT_EQ(nav_zones_count(), 1);
  // The terrain owns the meshes, so its unload also has to clear what the zone object borrowed.
  // The pointers in `zone->nav` would otherwise lead to freed memory, and the next query would
  // read it.
  terrain_unload("t.cterrain_pc");
  EXPECT_EQ(nav_zones_count(), 0);
  EXPECT_EQ(zone->nav.meshes[NAV_MESH_FOOT], nullptr);
  nav_cell* cells[4];
  EXPECT_EQ(nav_cells_query_sphere({10, 20, -10}, 0.5f, cells, 4, NAV_MESH_FOOT), 0);
}
