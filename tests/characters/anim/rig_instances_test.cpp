// The rig-instance registry: records named after their mesh without its extension and found in
// any case only for their owner, bone counts and maps from the mesh's bone map, running keys, the
// full pool, removal and the maps made again after the library cleared them.
#include "characters/anim/rig_instances.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message.h"
#include "characters/anim_rig_registry.h"
#include "render/assets/mesh_libraries.h"
#include "tools/asset_file_writer.h"

namespace {

// Builds a chain of three bones without tags, where each parent index names the entry before it.
// The fixture's bone map {0, 1, 2} has one entry for each of these bones, so changing the count
// here means changing the map too.
rig_desc small_rig() {
  rig_desc d;
  d.name = "small";
  d.bones = {{"pelvis", -1, {}, {0.0f, 1.0f, 0.0f}},
             {"spine", 0, {}, {0.0f, 0.3f, 0.0f}},
             {"head", 1, {}, {0.0f, 0.3f, 0.0f}}};
  return d;
}

class rig_instances_test : public ::testing::Test {
 protected:
  // The registries are shared by the whole process, so all three are emptied before the rig is
  // registered. The image is kept in a member, so its bytes last as long as the rig does.
  void SetUp() override {
    rig_instances_clear();
    anim_rigs_clear();
    anim_rig_instance_maps_clear();
    ASSERT_TRUE(rig_image_write(small_rig(), &image_)) << thread_scratch_text();
    rig_ = anim_rig_register("small.rig_pc", image_.data(), static_cast<uint32_t>(image_.size()), true);
    ASSERT_NE(rig_, nullptr) << thread_scratch_text();
    mesh_.bone_map = {0, 1, 2};
  }
  // The live map count is checked straight after the records are cleared and before anything else
  // touches the maps, so it shows whether clearing a record also frees its map. Clearing the maps
  // directly here would hide one left behind.
  void TearDown() override {
    rig_instances_clear();
    EXPECT_EQ(anim_rig_instance_map_live_count(), 0) << "maps left behind";
    anim_rigs_clear();
  }

  std::vector<uint8_t> image_;
  anim_rig* rig_ = nullptr;
  character_mesh mesh_;
  // Only the addresses of these two integers matter: they serve as two distinct owner keys, and
  // their values are not read.
  int owner_a_ = 0, owner_b_ = 0;
};

TEST_F(rig_instances_test, found_by_name_without_extension_in_any_case_for_its_owner_only) {
  rig_instance* body = rig_instance_add(&mesh_, "guard_body.ccmesh_pc", &owner_a_, rig_, "guard_body.ccmesh_pc");
  ASSERT_NE(body, nullptr) << thread_scratch_text();
  EXPECT_STREQ(body->name, "guard_body");
  EXPECT_EQ(rig_instance_find("GUARD_BODY", &owner_a_), body);
  EXPECT_EQ(rig_instance_find("Guard_Body.rig_pc", &owner_a_), body);
  EXPECT_EQ(rig_instance_find("guard_body", &owner_b_), nullptr) << "another owner's record";
  // A shorter name that merely begins a record's name must not match, since the comparison covers
  // the whole name.
  EXPECT_EQ(rig_instance_find("guard", &owner_a_), nullptr);
  EXPECT_EQ(rig_instance_find(nullptr, &owner_a_), nullptr);
  rig_instance* other = rig_instance_add(&mesh_, "guard_body", &owner_b_, rig_, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(rig_instance_find("guard_body", &owner_b_), other);
  EXPECT_NE(other->map_key, body->map_key) << "running keys";
  // The last argument decides this field: a null second name leaves the checksum at 0, while the
  // first record was given a file name and holds a nonzero one.
  EXPECT_EQ(other->second_name_crc, 0u);
  EXPECT_NE(body->second_name_crc, 0u);
}

TEST_F(rig_instances_test, bone_counts_and_map_come_from_the_mesh) {
  rig_instance* record = rig_instance_add(&mesh_, "body", &owner_a_, rig_, nullptr);
  ASSERT_NE(record, nullptr);
  // Three comes from the size of the mesh's bone map, while the base count is taken from the rig.
  EXPECT_EQ(record->bone_count, 3u);
  EXPECT_EQ(record->base_bone_count, rig_->base_bone_count);
  EXPECT_TRUE(record->has_map);
  EXPECT_NE(anim_rig_instance_map_find(record->map_key), nullptr);
  // Without a rig there is no map, but the record still marks the mesh as set up.
  rig_instance* bare = rig_instance_add(nullptr, "prop", &owner_a_, nullptr, nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(bare->has_map);
  rig_instance_remove(record);
  // The key is read through the removed record, so removal has to leave map_key as it was.
  EXPECT_EQ(anim_rig_instance_map_find(record->map_key), nullptr) << "removing frees the map";
  EXPECT_EQ(rig_instance_find("body", &owner_a_), nullptr);
  rig_instance_remove(record);  // a second removal is ignored
  // Two records were added and one was removed twice. A count of 1 shows that the repeated removal
  // did not take "prop" away or lower the count again.
  EXPECT_EQ(rig_instance_count(), 1);
}

TEST_F(rig_instances_test, the_pool_of_137_refuses_the_next_and_bad_names_are_refused) {
  // Null meshes and rigs are enough to use up the pool and need no maps, so the limit reached here
  // is that of the records alone.
  for (int i = 0; i < RIG_INSTANCE_CAPACITY; ++i) {
    const std::string name = "mesh" + std::to_string(i);
    ASSERT_NE(rig_instance_add(nullptr, name.c_str(), &owner_a_, nullptr, nullptr), nullptr) << i;
  }
  EXPECT_EQ(rig_instance_add(nullptr, "one_more", &owner_a_, nullptr, nullptr), nullptr);
  EXPECT_NE(std::string(thread_scratch_text()).find("137"), std::string::npos) << thread_scratch_text();
  // The pool is emptied first, so the refusals that follow can come only from the names: one is
  // empty and the other, at 80 characters, is too long.
  rig_instances_clear();
  EXPECT_EQ(rig_instance_add(nullptr, "", &owner_a_, nullptr, nullptr), nullptr);
  EXPECT_EQ(rig_instance_add(nullptr, std::string(80, 'x').c_str(), &owner_a_, nullptr, nullptr), nullptr);
  EXPECT_EQ(rig_instance_count(), 0);
}

TEST_F(rig_instances_test, rebuild_makes_the_maps_again_after_the_library_cleared_them) {
  rig_instance* record = rig_instance_add(&mesh_, "body", &owner_a_, rig_, nullptr);
  ASSERT_NE(record, nullptr);
  // This drops the maps but leaves the record and its key in place, which is the state the rebuild
  // has to repair.
  anim_rig_instance_maps_clear();
  EXPECT_EQ(anim_rig_instance_map_find(record->map_key), nullptr);
  rig_instances_rebuild();
  EXPECT_NE(anim_rig_instance_map_find(record->map_key), nullptr);
  // Exactly one map for one record: the rebuild neither skips it nor makes a second.
  EXPECT_EQ(anim_rig_instance_map_live_count(), 1);
}

}  // namespace
