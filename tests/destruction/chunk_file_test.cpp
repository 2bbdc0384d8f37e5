/*
 * Chunk files are written from a description, loaded again and compared with what was described,
 * both intact and damaged. A chunk is a CPU and GPU file pair: the reader parses it into a record
 * whose shape numbers are indices into its collision block, and the build then creates the mesh,
 * materials and shapes and replaces those indices with slots of the shape table. Most tests go
 * through the fixture's load, which does both and registers the record by name; the last one calls
 * the two steps separately. Failures are judged by the reason left in the scratch text, so that
 * text is cleared before an expected refusal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "destruction/chunk_build.h"
#include "destruction/chunk_file.h"
#include "tests/destruction/chunk_fixture.h"

namespace {

TEST_F(chunk_test, written_chunk_reads_back_as_described) {
  const chunk_desc d = sample_building(3, 2);
  ASSERT_TRUE(load("city\\block_a.cchk_pc", write(d))) << thread_scratch_text();
  chunk_record* r = chunk_find_by_name("city\\block_a.cchk_pc");
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, "city\\block_a");
  EXPECT_EQ(r->content_stamp, 0x1234u);
  EXPECT_EQ(r->material_count, 2u);
  ASSERT_EQ(r->destroyable_count, 1u);
  const destroyable_base* b = r->destroyables[0];
  ASSERT_EQ(b->piece_count, 6u);
  // A 3 x 2 wall of touching boxes: 7 face links (plus 4 diagonal edge contacts found by the box
  // test, whose contact area comes from the outlines).
  std::vector<chunk_link_desc> expected = chunk_links_resolved(d.destroyables[0]);
  // The expected links come from the same description that was written, so the comparison covers
  // the order of the links as well as their contents.
  ASSERT_EQ(b->link_count, expected.size());
  for (uint32_t i = 0; i < b->link_count; ++i) {
    EXPECT_EQ(b->links[i].piece_a, expected[i].a);
    EXPECT_EQ(b->links[i].piece_b, expected[i].b);
    EXPECT_FLOAT_EQ(b->links[i].area, expected[i].area);
    // The state's own copy of each strength has to start equal to the base value, because damage
    // is later taken from the state and not from the base.
    EXPECT_EQ(destroyable_state_link_strength(b, i), b->links[i].strength);
  }
  EXPECT_FLOAT_EQ(b->links[0].area, 1.0f);  // pieces 0 and 1 share a 1 x 1 face
  for (uint32_t i = 0; i < b->piece_count; ++i) {
    vector3 min, max;
    chunk_piece_box(d.destroyables[0].pieces[i], &min, &max);
    EXPECT_EQ(b->pieces[i].box_min.x, min.x);
    EXPECT_EQ(b->pieces[i].box_max.y, max.y);
    EXPECT_EQ(b->pieces[i].material_id, i == 3 ? 3 : 1) << i;  // "glass" is id 3, "concrete" 1
    EXPECT_NE(b->piece_shapes[i].child, nullptr);
    // Piece i draws submesh i, which ties the physics pieces to the LOD records checked further
    // down.
    EXPECT_EQ(b->piece_shapes[i].submesh, i);
  }
  ASSERT_EQ(b->group_count, 1u);
  EXPECT_EQ(b->groups[0].name_crc, name_crc("wall"));
  EXPECT_EQ(b->item_count, 6u);
  // Concrete pieces of 1 m^3 weigh 2400; glass is not structural.
  EXPECT_FLOAT_EQ(b->structural_mass, 5 * 2400.0f);
  EXPECT_EQ(r->general_object_count, 1u);
  EXPECT_STREQ(r->general_objects[0].name, "crate");
  EXPECT_NE(shape_registry_get(r->general_objects[0].shape), nullptr);
  // Block indices run from 0 to 6 here: the static shape is at 0 and the crate's at 6, after the
  // six pieces. After loading, the record holds shape table slots instead of these indices.
  EXPECT_EQ(r->static_shape, r->shape_slots[0]);
  EXPECT_EQ(r->shape_count, 7u);
  ASSERT_EQ(r->tag_count, 1u);
  EXPECT_STREQ(r->tags[0].name, "door");
  EXPECT_STREQ(r->tags[0].parent, "wall");
  EXPECT_EQ(r->tags[0].transform.position.z, 3.0f);
  ASSERT_EQ(r->light_count, 1u);
  EXPECT_STREQ(r->lights[0].name, "lamp");
  EXPECT_EQ(r->destroyable_extras[0], nullptr);
  ASSERT_NE(r->mesh, nullptr);
  // One LOD record per piece (the building model's item i draws LOD i), its box in the piece's space.
  ASSERT_EQ(r->mesh->data->lod_count, 6u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(r->mesh->data->lods[i].submesh_count, 1u) << i;
  // This is the index in the chunk's own material map, where glass is second. The piece's
  // material_id of 3 checked above belongs to another numbering, and the two must not be mixed.
  EXPECT_EQ(r->mesh->data->lods[3].submeshes[0].material, 1);  // the glass piece draws with material 1
  const rl_mesh_lod& glass = r->mesh->data->lods[3];
  // The box is relative to the piece's own centre, so a 1 m piece spans -0.5 to 0.5 wherever it
  // stands in the wall.
  EXPECT_EQ(glass.box_min.x, -0.5f);
  EXPECT_EQ(glass.box_max.y, 0.5f);
  EXPECT_EQ(glass.centre.x, 0.0f);
  EXPECT_EQ(rl_material_map_find("glass", r->material_map), 1);
  EXPECT_EQ(rl_material_map_find("brick", r->material_map), -1);
}

TEST_F(chunk_test, only_version_55_loads) {
  // The accepted version comes last, so the count of one at the end also shows that neither
  // refused file left a record behind.
  for (uint32_t version : {54u, 56u, 55u}) {
    chunk_desc d = sample_building(1, 1);
    d.version = version;
    const std::string name = "v" + std::to_string(version) + ".cchk_pc";
    // The text is emptied before each load, so a message from the previous version cannot satisfy
    // the comparison.
    msg_clear();
    const bool loaded = load(name.c_str(), write(d));
    EXPECT_EQ(loaded, version == 55) << version;
    if (version != 55) {
      EXPECT_EQ(std::string(thread_scratch_text()), "ZVKCHUNK_VERSION version does not match for chunk " + name +
                                                        ".  This chunk likely needs to be recrunched.\n");
    }
  }
  EXPECT_EQ(chunk_registry_used_count(), 1);
}

TEST_F(chunk_test, second_shape_copies_the_first_only_when_the_object_has_a_second_submesh) {
  struct row {
    bool has_box;
    int16_t second_submesh;
    bool copied;
  } rows[] = {{true, 2, true}, {true, -1, false}, {false, 2, false}};
  // The object needs both a box and a submesh number that is not negative. The 2 in the rows is a
  // submesh, not a shape: what gets copied is the first shape's slot.
  int n = 0;
  for (const row& c : rows) {
    chunk_desc d = sample_building(1, 1);
    d.general_objects[0].has_box = c.has_box;
    d.general_objects[0].second_submesh = c.second_submesh;
    const std::string name = "obj" + std::to_string(n++);
    ASSERT_TRUE(load(name.c_str(), write(d))) << thread_scratch_text();
    const chunk_general_object& g = chunk_find_by_name(name.c_str())->general_objects[0];
    if (c.copied) {
      // Checked first, because two missing shapes would also compare equal and let the next line
      // pass with nothing copied.
      EXPECT_NE(g.shape, CHUNK_NO_SHAPE);
      EXPECT_EQ(g.second_shape, g.shape);
    } else {
      EXPECT_EQ(g.second_shape, CHUNK_NO_SHAPE);
    }
  }
}

TEST_F(chunk_test, destroyable_without_extra_word_has_no_extra_block) {
  chunk_desc d = sample_building(1, 1);
  // The copy gives the chunk two destroyables with one piece each, of which just the second is
  // given an extra block.
  d.destroyables.push_back(d.destroyables[0]);
  d.destroyables[1].has_extra = true;
  d.destroyables[1].extra = {2, 3};
  ASSERT_TRUE(load("extras", write(d))) << thread_scratch_text();
  const chunk_record* r = chunk_find_by_name("extras");
  EXPECT_EQ(r->destroyable_extras[0], nullptr);
  ASSERT_NE(r->destroyable_extras[1], nullptr);
  EXPECT_EQ(r->destroyable_extras[1]->a_count, 2u);
  EXPECT_EQ(r->destroyable_extras[1]->b_count, 3u);
  // Shapes are numbered through the whole chunk. The first destroyable's single piece takes block
  // index 0, so the second one's piece starts at slot 1 of the list.
  EXPECT_EQ(r->destroyables[1]->piece_shapes[0].shape, static_cast<uint16_t>(r->shape_slots[1]));
}

TEST_F(chunk_test, without_destroyables_the_collision_block_lies_word_44_further_on) {
  chunk_desc d = sample_building(1, 1);
  d.destroyables.clear();
  d.instances.resize(1);
  // The sample's instances are cut down to one that refers to the crate, since there are no
  // destroyables left to place.
  d.instances[0] = {0x200, "crate_a", 0, false};
  chunk_files f = write(d);
  ASSERT_TRUE(load("plain", f)) << thread_scratch_text();
  const uint32_t collision_at = chunk_find_by_name("plain")->collision_offset;
  EXPECT_EQ(chunk_find_by_name("plain")->shape_count, 1u);
  // The same file with 64 bytes of padding before its collision block, announced at offset 44.
  f.cpu.insert(f.cpu.begin() + collision_at, 64, 0xEE);
  put_le32(f.cpu, CHUNK_AT_COLLISION_SKIP, 64);
  ASSERT_TRUE(load("padded", f)) << thread_scratch_text();
  const chunk_record* r = chunk_find_by_name("padded");
  EXPECT_EQ(r->collision_offset, collision_at + 64);
  EXPECT_EQ(r->general_object_count, 1u);
  EXPECT_STREQ(r->instances[0].name, "crate_a");
}

// Damaged files: each is refused with a reason and leaves nothing registered (the fixture checks
// shapes, meshes and materials at the end).
TEST_F(chunk_test, damaged_chunks_are_refused) {
  const chunk_files good = write(sample_building(3, 2));
  // An intact copy is loaded first to learn where its parts lie. The offsets are copied out before
  // the unload, after which the probe pointer must not be used; they fit each damaged copy because
  // those start from the same bytes.
  ASSERT_TRUE(load("probe", good));
  const destroyable_base* probe = chunk_find_by_name("probe")->destroyables[0];
  const destroyable_layout at = layout_of(probe);
  const uint32_t collision_at = chunk_find_by_name("probe")->collision_offset;
  chunk_unload_callback("probe", nullptr);

  // The second material record ("glass"): found by its name checksum at offset 8.
  const uint32_t glass = name_crc("glass");
  // Searches byte by byte, so no alignment is assumed. The checksum can occur elsewhere in the
  // file, and the test that the word before it is not zero picks out the material record. The
  // checksum lies 8 bytes into that record, hence the subtraction.
  size_t glass_at = 0;
  for (size_t i = 0; i + 4 <= good.cpu.size() && !glass_at; ++i)
    if (load_le32(good.cpu.data() + i) == glass && load_le32(good.cpu.data() + i - 4) != 0) glass_at = i - 8;
  ASSERT_NE(glass_at, 0u);

  chunk_desc deep = sample_building(1, 1);
  // A chain of 301 pieces makes the hierarchy as deep as it is long, more than the tree stack
  // holds. The copies all lie in the same place, so automatic links are switched off to keep them
  // from being linked to one another.
  deep.destroyables[0].pieces.resize(301, deep.destroyables[0].pieces[0]);
  deep.destroyables[0].auto_links = false;
  deep.destroyables[0].chain_hierarchy = true;

  // Each row spoils one thing in a copy of the intact files and names a fragment of the reason
  // expected. Several values are just one past the end, as with piece 6 of six, shape 7 of seven
  // and group 1 of one, so an off-by-one in a range check would be caught. The lambdas hold
  // references to the offsets above and must not outlive this test.
  struct damage {
    const char* what;
    std::function<void(chunk_files&)> apply;
    const char* message;
  } cases[] = {
      {"truncated in the destroyables", [&](chunk_files& f) { f.cpu.resize(at.links); }, "Please fix chunk"},
      {"truncated in the collision block", [&](chunk_files& f) { f.cpu.resize(collision_at + 40); }, "collision"},
      {"truncated GPU file", [&](chunk_files& f) { f.gpu.resize(f.gpu.size() - 8); }, "render mesh"},
      {"link piece past the count", [&](chunk_files& f) { put_le16(f.cpu, at.links + 10, 6); }, "link piece index"},
      {"link list entry past the links", [&](chunk_files& f) { put_le16(f.cpu, at.shapes + 12 * 6, 99); },
       "link list entry"},
      {"piece shape past the block", [&](chunk_files& f) { put_le16(f.cpu, at.shapes + 4, 7); }, "piece shape index"},
      {"piece group past the groups", [&](chunk_files& f) { put_le16(f.cpu, at.pieces + 52, 1); }, "piece group"},
      {"state pieces past the image", [&](chunk_files& f) { put_le32(f.cpu, at.state, 0x7FFFFFF0); }, "state image"},
      {"state size past the block", [&](chunk_files& f) { put_le32(f.cpu, at.state + 12, 0xFFFFFF00); }, "state image"},
      {"hierarchy item past the pieces", [&](chunk_files& f) { put_le32(f.cpu, at.hierarchy + 60, 1000); },
       "hierarchy"},
      {"static shape past the block", [&](chunk_files& f) { put_le32(f.cpu, CHUNK_AT_STATIC_SHAPE, 7); },
       "static shape"},
      {"bad magic", [&](chunk_files& f) { put_le32(f.cpu, 0, 0); }, "not a chunk"},
      {"second material's texture name outside the parameters",
       [&](chunk_files& f) { put_le32(f.cpu, glass_at + 32, 0x7F7F); }, "material record"},
  };
  int n = 0;
  for (const damage& c : cases) {
    // A new copy for each row, so damages do not add up and each refusal has a single cause.
    chunk_files f = good;
    c.apply(f);
    msg_clear();
    EXPECT_FALSE(load(("bad" + std::to_string(n++)).c_str(), f)) << c.what;
    // Matching the reason matters as much as the refusal: a file turned away by some other check
    // would leave the intended one untested.
    EXPECT_NE(strstr(thread_scratch_text(), c.message), nullptr) << c.what << ": " << thread_scratch_text();
  }
  msg_clear();
  // Kept out of the table because it is written from its own description and not patched from the
  // intact bytes.
  EXPECT_FALSE(load("deep", write(deep)));
  EXPECT_NE(strstr(thread_scratch_text(), "hierarchy depth"), nullptr) << thread_scratch_text();
  EXPECT_NE(strstr(thread_scratch_text(), "Please fix chunk"), nullptr);
  // The probe was unloaded earlier, so any record found here would come from a refused file.
  EXPECT_EQ(chunk_registry_used_count(), 0);
}

// A GPU file cut short is refused by the size its CPU file states, and the reason names it.
TEST_F(chunk_test, a_gpu_file_cut_short_is_named) {
  chunk_files f = write(sample_building(1, 1));
  f.gpu.resize(f.gpu.size() / 2);
  msg_clear();
  EXPECT_FALSE(load("city\\wall.cchk_pc", f));
  // The load was given the CPU file's name, yet the reason must name the GPU file, which is the
  // one that is short.
  EXPECT_NE(strstr(thread_scratch_text(), "city\\wall.gchk_pc"), nullptr) << thread_scratch_text();
  EXPECT_NE(strstr(thread_scratch_text(), "Please fix chunk"), nullptr);
  EXPECT_EQ(chunk_registry_used_count(), 0);
}

TEST_F(chunk_test, hierarchy_at_the_stack_limit_loads) {
  chunk_desc d = sample_building(1, 1);
  // A chain is as deep as its number of pieces, so this one fills the stack exactly and is the
  // deepest that loads. Together with the refused chain of 301 it fixes both sides of the limit.
  d.destroyables[0].pieces.resize(DESTROYABLE_TREE_STACK, d.destroyables[0].pieces[0]);
  d.destroyables[0].auto_links = false;
  d.destroyables[0].chain_hierarchy = true;
  ASSERT_TRUE(load("tall", write(d))) << thread_scratch_text();
  EXPECT_EQ(chunk_find_by_name("tall")->destroyables[0]->hierarchy_depth, uint32_t{DESTROYABLE_TREE_STACK});
}

}  // namespace

namespace {

// The reader parses and builds nothing; the build makes the mesh, the materials and the shapes
// and turns the record's collision block indices into shape-table slots.
TEST_F(chunk_test, the_reader_builds_nothing_and_the_build_makes_and_remaps) {
  const chunk_files f = write(sample_building(3, 2));
  // Both passes below read these same two blocks, so reading and freeing a record must leave the
  // bytes fit to be read again. The record points into them and they have to outlive it.
  blocks_.push_back(aligned_copy(f.cpu));
  blocks_.push_back(aligned_copy(f.gpu));
  // Baselines, since these counts belong to the whole program and need not be at their starting
  // values; the checks below compare differences.
  const int free_shapes = shape_registry_free_count();
  const int meshes = rl_mesh_live_count(), materials = rl_material_live_count();
  for (bool build : {false, true}) {
    chunk_record r;
    ASSERT_TRUE(chunk_read(&r, "parsed.cchk_pc", blocks_[0].data(), f.cpu.size(), blocks_[1].data(), f.gpu.size()))
        << thread_scratch_text();
    EXPECT_EQ(shape_registry_free_count(), free_shapes);
    EXPECT_EQ(rl_mesh_live_count(), meshes);
    EXPECT_EQ(rl_material_live_count(), materials);
    EXPECT_EQ(r.mesh, nullptr);
    EXPECT_NE(r.mesh_data, nullptr);
    EXPECT_EQ(r.material_count, 0u);
    EXPECT_EQ(r.material_record_count, 2u);
    EXPECT_EQ(r.collision_count, 7u);
    EXPECT_EQ(r.shape_count, 0u);
    // Before the build these are plain indices into the collision block: 0 for the static shape, 6
    // for the crate and 5 for the last piece. Using one as a shape table slot at this stage would
    // pick an unrelated shape.
    EXPECT_EQ(r.static_shape, 0);
    EXPECT_EQ(r.general_objects[0].shape, 6);
    EXPECT_EQ(r.destroyables[0]->piece_shapes[5].shape, 5);
    EXPECT_EQ(r.destroyables[0]->piece_shapes[5].child, nullptr);
    if (!build) {
      // A record that was only read has no mesh, materials or shapes to give back, so it is freed
      // directly, while a built one goes through chunk_release.
      chunk_record_free(&r);
      continue;
    }
    ASSERT_TRUE(chunk_build(&r)) << thread_scratch_text();
    // One slot is taken for each of the seven collision entries; mesh and material counts rise by
    // one and two in the same way.
    EXPECT_EQ(shape_registry_free_count(), free_shapes - 7);
    EXPECT_EQ(rl_mesh_live_count(), meshes + 1);
    EXPECT_EQ(rl_material_live_count(), materials + 2);
    // The parsed mesh data is given up once the mesh exists, so exactly one of the two pointers is
    // set before and after the build.
    EXPECT_EQ(r.mesh_data, nullptr);
    EXPECT_NE(r.mesh, nullptr);
    EXPECT_NE(r.material_map, nullptr);
    EXPECT_EQ(r.shape_count, 7u);
    EXPECT_EQ(r.static_shape, r.shape_slots[0]);
    // Index 6 has become whatever slot the seventh shape received, which is why the comparison
    // goes through shape_slots and not a fixed number.
    EXPECT_EQ(r.general_objects[0].shape, r.shape_slots[6]);
    EXPECT_EQ(r.destroyables[0]->piece_shapes[5].shape, r.shape_slots[5]);
    EXPECT_NE(r.destroyables[0]->piece_shapes[5].child, nullptr);
    chunk_release(&r);
  }
}

}  // namespace
