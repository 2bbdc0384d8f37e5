// Animation instances: the pool, attaching a rig's skin with the renderer's bone pools (and undoing
// every step when one fails), detaching, the skin sync, the owner's properties and the set change.
#include "characters/anim/anim_instance.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/mempool.h"
#include "base/mempool_page.h"
#include "characters/anim/anim_pose.h"
#include "characters/anim/rig_instances.h"
#include "characters/anim_rig_registry.h"
#include "render/assets/mesh_libraries.h"
#include "render/assets/morph_library.h"
#include "render/resources/mesh.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "render/resources/skin_instance.h"
#include "tests/characters/anim/anim_controller_fixture.h"
#include "tools/asset_file_writer.h"
#include "tools/morph_writer.h"
#include "world/prop_block.h"

namespace {

// Component-wise equality with the vectors in the failure message.
testing::AssertionResult same(const vector3& a, const vector3& b) {
  // Compares exactly, without a tolerance, as the vectors tested here are handed over or come from
  // simple sums that floats hold exactly.
  if (a.x == b.x && a.y == b.y && a.z == b.z) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") != (" << b.x << ", " << b.y
                                     << ", " << b.z << ")";
}

// Each bone's parent is the one before it, and bone 0 gets parent -1 and is the root. Three bones
// have the parents -1, 0 and 1.
rig_desc chain_rig(const char* name, int bones) {
  rig_desc d;
  d.name = name;
  for (int i = 0; i < bones; ++i) d.bones.push_back({"b" + std::to_string(i), i - 1, {}, {0.0f, 0.1f, 0.0f}});
  return d;
}

class anim_instance_test : public anim_controller_test {
 protected:
  static constexpr int LODS = 3;

  // Empties the registries first, so that the counts checked by the tests start from a known
  // state, then creates the pools that an attach draws on.
  void SetUp() override {
    anim_controller_test::SetUp();
    anim_instances_clear();
    rig_instances_clear();
    anim_rigs_clear();
    anim_rig_instance_maps_clear();
    // The page counts have to be set before the pools are created on the next line.
    rl_skin_bone_pools_set_pages(RL_SKIN_LARGE_PAGES, RL_SKIN_SMALL_PAGES);
    ASSERT_TRUE(rl_skin_bone_pools_create());
    ASSERT_TRUE(rl_skin_instance_pool().init(&memory_));
    ASSERT_TRUE(rl_morph_container_pool().init(&memory_));
    ASSERT_TRUE(rl_dynamic_morph_instance_pool().init(&memory_));
    mesh_morph_slots_init();
    container_.category = &shared_;
    for (int i = 0; i < LODS; ++i) {
      lods_[i].box_min = {-0.4f, 0.0f, -0.3f};
      // The boxes are 1.9, 1.8 and 1.7 high, so a radius taken from the wrong level of detail
      // shows up in the attach test.
      lods_[i].box_max = {0.4f, 1.9f - 0.1f * static_cast<float>(i), 0.3f};
    }
    data_.lod_count = LODS;
    data_.vertex_count = 4;
    // The mesh data borrows this member array, and mesh_ borrows data_ in the same way. TearDown
    // takes both pointers back before the members are destroyed.
    data_.lods = lods_;
    mesh_.data = &data_;
    // Both sets have the state stand, the default one with walk.anim and the set fast with
    // run.anim, so the clip in the base slot tells which set is in use.
    load({{"walk.anim"}, {"run.anim"}}, default_group(set_id("State", "stand", "walk.anim")), "", "",
         "<Skeleton_Set><Name>fast</Name><Groups>" + default_group(set_id("State", "stand", "run.anim")) +
             "</Groups></Skeleton_Set>");
  }
  // Instances go first, because an attached one still holds a player, a skin and its bones. The
  // skin pool is reset before the bone pools are destroyed, and all of it happens while memory_
  // exists.
  void TearDown() override {
    anim_instances_clear();
    rig_instances_clear();
    anim_rigs_clear();
    data_.lods = nullptr;
    mesh_.data = nullptr;
    rl_skin_instance_pool().reset();
    mesh_morph_slots_init();
    rl_dynamic_morph_instance_pool().reset();
    rl_morph_container_pool().reset();
    rl_skin_bone_pools_destroy();
    anim_controller_test::TearDown();
  }

  // A rig instance of `bones` bones over the test mesh.
  rig_instance* rig_of(int bones) {
    images_.emplace_back();
    // The names come from the bone count alone, so a test should ask for each count once: 41 gives
    // rig41.rig_pc and rig41_body.ccmesh_pc.
    const std::string name = "rig" + std::to_string(bones);
    EXPECT_TRUE(rig_image_write(chain_rig(name.c_str(), bones), &images_.back())) << thread_scratch_text();
    anim_rig* rig = anim_rig_register((name + ".rig_pc").c_str(), images_.back().data(),
                                      static_cast<uint32_t>(images_.back().size()), true);
    EXPECT_NE(rig, nullptr) << thread_scratch_text();
    character_meshes_.emplace_back();
    character_mesh& m = character_meshes_.back();
    // Every rig made here shares the one test mesh, so the rigs differ only in their bones.
    m.block.mesh = &mesh_;
    // An identity map: mesh bone i is rig bone i.
    for (int i = 0; i < bones; ++i) m.bone_map.push_back(static_cast<uint32_t>(i));
    // The result is not checked here, so each test asserts it. The character mesh is passed by
    // address and must stay where it is; see the reserve in the constructor.
    return rig_instance_add(&m, (name + "_body.ccmesh_pc").c_str(), &container_, rig, nullptr);
  }
  // Reads the count at the moment of the call, so tests take it before and after a step and
  // compare.
  static uint32_t free_pages(bool large) { return rl_skin_bone_pool(large)->free_pages(); }

  // One block of 1 MiB serves the skin, morph container and dynamic morph pools.
  static_mempool memory_{1u << 20, "rl factory"};
  rl_mesh_lod lods_[LODS];
  rl_mesh_data data_;
  rl_mesh mesh_;
  std::vector<character_mesh> character_meshes_ = std::vector<character_mesh>();
  stream2_category shared_{nullptr, nullptr, "shared", STREAM2_CATEGORY_SHARED, true};
  stream2_container container_{};

 public:
  // rig_of hands out addresses of elements of this vector. With room for 8 it does not move them,
  // but a ninth rig in one test would make it grow and leave those addresses dangling.
  anim_instance_test() { character_meshes_.reserve(8); }
};

}  // namespace

TEST_F(anim_instance_test, the_pool_gives_296_records_and_refuses_unknown_sets) {
  // The set is looked up by name, and the failure must not cost a record, as the free count on the
  // next line shows.
  EXPECT_EQ(anim_instance_alloc(1.0f, "no such set"), nullptr);
  EXPECT_EQ(anim_instances_free_count(), ANIM_INSTANCES_MAX) << "the record is not taken";
  // Each instance takes a controller of its own, and the fixture's one would leave too few to fill
  // the pool.
  anim_controller_free(c_);  // the fixture's controller: every controller for the instances
  std::vector<anim_instance*> taken;
  for (int i = 0; i < ANIM_INSTANCES_MAX; ++i) {
    anim_instance* r = anim_instance_alloc(0.5f, "human");
    ASSERT_NE(r, nullptr) << i << ": " << thread_scratch_text();
    // There is no player until a rig is attached.
    EXPECT_EQ(r->player, -1);
    EXPECT_EQ(r->owner_byte, 255);
    EXPECT_EQ(r->owner_value, 0.5f);
    taken.push_back(r);
  }
  // With every record taken, the pool answers with null.
  EXPECT_EQ(anim_instance_alloc(0.5f, "human"), nullptr);
  anim_instance_free(taken.back());
  EXPECT_NE(anim_instance_alloc(0.5f, "human"), nullptr) << "a freed record is taken again";
  // The controller was freed above, so the fixture must not be left holding a pointer to it.
  c_ = nullptr;
}

TEST_F(anim_instance_test, attach_picks_the_bone_pool_by_bone_count) {
  // The two counts stand on either side of the limit: 40 bones still fit the small pool, and 41
  // need the large one.
  struct {
    int bones;
    bool large;
  } cases[] = {{41, true}, {40, false}};
  for (const auto& c : cases) {
    rig_instance* rig = rig_of(c.bones);
    ASSERT_NE(rig, nullptr) << thread_scratch_text();
    anim_instance* r = anim_instance_alloc(0.0f, "human");
    ASSERT_NE(r, nullptr);
    // Both counts are taken just before the attach, so any drop comes from this attach and not
    // from the rig or the earlier case.
    const uint32_t large = free_pages(true), small = free_pages(false);
    ASSERT_TRUE(anim_instance_attach(r, rig)) << thread_scratch_text();
    // Compares two truth values: the large pool must shrink when the case expects it and must stay
    // as it was otherwise. The next line does the same for the small pool.
    EXPECT_EQ(free_pages(true) < large, c.large) << c.bones;
    EXPECT_EQ(free_pages(false) < small, !c.large) << c.bones;
    EXPECT_EQ(r->skin->bone_capacity, c.bones);
    EXPECT_EQ(r->has_skin, 1);
    EXPECT_GE(r->player, 0);
    EXPECT_EQ(r->controller->player, r->player);
    // The box is 0.8 by 1.9 by 0.6, so the height decides.
    EXPECT_FLOAT_EQ(r->radius, 1.9f) << "the largest extent of LOD 0's box";
    // The newest attached record comes first, also on the second pass, when the first instance is
    // still attached.
    EXPECT_EQ(anim_instances_first_attached(), r);
  }
  EXPECT_EQ(anim_instances_attached_count(), 2);
}

TEST_F(anim_instance_test, a_full_bone_pool_undoes_the_attach_and_detach_gives_everything_back) {
  // With 41 bones the skin draws on the large pool, which is the one filled below.
  rig_instance* rig = rig_of(41);
  ASSERT_NE(rig, nullptr);
  anim_instance* r = anim_instance_alloc(0.0f, "human");
  ASSERT_NE(r, nullptr);
  // The counts before the attempt; the failed attach and the later detach must both come back to
  // them.
  const int players = anim_player_used_count();
  const int skins = rl_skin_instance_pool().available();
  // Blocks are taken until the pool returns null, so the attach has no bones to get and must undo
  // what it has done by then. The pointers are kept to give the pages back afterwards.
  std::vector<void*> pages;
  while (void* p = rl_skin_bone_pool(true)->allocate(RL_SKIN_BONE_SIZE * RL_SKIN_MAX_BONES, 16)) pages.push_back(p);
  EXPECT_FALSE(anim_instance_attach(r, rig));
  EXPECT_EQ(r->player, -1);
  EXPECT_EQ(r->has_skin, 0);
  EXPECT_EQ(r->skin, nullptr);
  EXPECT_EQ(anim_player_used_count(), players) << "the player is freed";
  EXPECT_EQ(rl_skin_instance_pool().available(), skins);
  EXPECT_EQ(anim_instances_attached_count(), 0);
  for (void* p : pages) rl_skin_bone_pool(true)->free(p);

  // The same record attaches once there is room, so the failed attempt has left it usable.
  ASSERT_TRUE(anim_instance_attach(r, rig)) << thread_scratch_text();
  // Read after the attach, so the detach has to raise it.
  const uint32_t large = free_pages(true);
  anim_instance_detach(r);
  EXPECT_GT(free_pages(true), large) << "the skin's bones go back";
  EXPECT_EQ(rl_skin_instance_pool().available(), skins);
  EXPECT_EQ(anim_player_used_count(), players);
  EXPECT_EQ(r->player, -1);
  // The controller stays with the record but no longer points at the freed player.
  EXPECT_EQ(r->controller->player, -1);
  EXPECT_EQ(anim_instances_attached_count(), 0);
  EXPECT_EQ(anim_instances_first_attached(), nullptr);
}

TEST_F(anim_instance_test, sync_hands_over_bones_bounds_and_the_clamped_level_of_detail) {
  rig_instance* rig = rig_of(3);
  ASSERT_NE(rig, nullptr);
  anim_instance* r = anim_instance_alloc(0.0f, "human");
  ASSERT_TRUE(anim_instance_attach(r, rig)) << thread_scratch_text();
  // The bone block is allocated before the matrices are asked for, as the pointer below leads into
  // it.
  ASSERT_TRUE(anim_player_alloc_bones(r->player));
  matrix43* skin = anim_player_get_skin_matrices(r->player);
  ASSERT_NE(skin, nullptr);
  const int bones = anim_player_get_bone_count(r->player);
  ASSERT_EQ(bones, 3);
  // Each bone gets its own x, so a bone copied to the wrong place would be noticed.
  for (int i = 0; i < bones; ++i) skin[i].position = {static_cast<float>(i), 2.0f, 3.0f};

  matrix33 turned;
  // A quarter turn about the vertical axis; only right and forward are set, and the third axis
  // keeps its default.
  turned.right = {0.0f, 0.0f, -1.0f};
  turned.forward = {1.0f, 0.0f, 0.0f};
  // Max comes before min here. The half extents follow from (1 - -1) / 2 = 1 and (2 - 0) / 2 = 1.
  // With skip_bones true the transform and bounds are taken over, but the bones and the level of
  // detail 2 are not.
  anim_instance_sync_skin({1, 2, 1}, {-1, 0, -1}, r, {5, 0, 7}, turned, 2, true);
  EXPECT_TRUE(same(r->skin->transform.position, vector3{5, 0, 7}));
  EXPECT_TRUE(same(r->skin->transform.orientation.right, turned.right));
  EXPECT_TRUE(same(r->skin->local_bounds.half_extents, vector3{1, 1, 1}));
  EXPECT_TRUE(same(r->skin->bones[1].position, vector3{})) << "skip_bones leaves the bones";
  EXPECT_EQ(r->skin->lod, 0) << "and the level of detail";

  // With three levels the valid range is 0 to 2: 7 is held at 2, and -2 at 0.
  struct {
    int32_t lod;
    int32_t expected;
  } cases[] = {{1, 1}, {2, 2}, {7, LODS - 1}, {-2, 0}};
  for (const auto& c : cases) {
    anim_instance_sync_skin({1, 2, 1}, {-1, 0, -1}, r, {5, 0, 7}, turned, c.lod, false);
    EXPECT_EQ(r->skin->lod, c.expected) << c.lod;
  }
  // The syncs in the loop above had skip_bones false, so by now the skin has the player's
  // matrices.
  for (int i = 0; i < bones; ++i) EXPECT_TRUE(same(r->skin->bones[i].position, skin[i].position)) << i;
  EXPECT_EQ(r->skin->bone_count, bones);

  vector3 min, max, centre;
  float radius = 0.0f;
  // This getter takes min first, the other way round from the sync.
  anim_instance_get_bbox(r, &min, &max);
  EXPECT_TRUE(same(min, vector3{-1, 0, -1}));
  EXPECT_TRUE(same(max, vector3{1, 2, 1}));
  anim_instance_get_sphere(r, &centre, &radius);
  // The middle of the box: (-1 + 1) / 2 = 0 across and (0 + 2) / 2 = 1 in height.
  EXPECT_TRUE(same(centre, vector3{0, 1, 0}));
  // Only the sign is checked, so the way the radius is worked out from the box is left open.
  EXPECT_GT(radius, 0.0f);
}

TEST_F(anim_instance_test, pose_box_without_a_pose_stands_at_the_character_height) {
  anim_instance* r = anim_instance_alloc(0.0f, "human");
  ASSERT_NE(r, nullptr);
  vector3 min, max;
  // Nothing is attached, so there are no bones to enclose, and a fixed box 1 m wide and 1.8 m high
  // is returned instead.
  anim_instance_get_pose_bbox(r, &max, &min);
  EXPECT_TRUE(same(min, vector3{-0.5f, 0.0f, -0.5f}));
  EXPECT_TRUE(same(max, vector3{0.5f, 1.8f, 0.5f}));
  // max still holds the 1.8 m box from the call before, so the zeros show that this call writes
  // its results even without a skin.
  anim_instance_get_bbox(r, &min, &max);
  EXPECT_TRUE(same(max, vector3{})) << "no skin, no box";
}

TEST_F(anim_instance_test, owner_byte_and_value_round_trip_through_properties) {
  anim_instance* r = anim_instance_alloc(0.75f, "human");
  ASSERT_NE(r, nullptr);
  r->owner_byte = 9;
  prop_block props;
  // The last argument gives the direction: false writes the record into the block, true reads the
  // block into the record.
  ASSERT_TRUE(anim_instance_serialize(&props, r, false));
  EXPECT_EQ(props.count, 2);
  // A new record starts with owner byte 255 and here with value 0, so the 9 and 0.75 checked below
  // must come from the block.
  anim_instance* back = anim_instance_alloc(0.0f, "human");
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(anim_instance_serialize(&props, back, true));
  EXPECT_EQ(back->owner_byte, 9);
  EXPECT_EQ(back->owner_value, 0.75f);
  // A record of the wrong size is refused and leaves the value.
  prop_block bad;
  // The value's property is added with a size of 2, which does not match the stored value, so the
  // read must fail before anything is written to the record.
  prop_block_add(&bad, ANIM_INSTANCE_PROP_OWNER_VALUE, 2, PROP_TYPE_VALUE);
  EXPECT_FALSE(anim_instance_serialize(&bad, back, true));
  EXPECT_EQ(back->owner_value, 0.75f);
}

TEST_F(anim_instance_test, changing_the_set_with_state_minus_one_restarts_the_base_state_in_it) {
  anim_instance* r = anim_instance_alloc(0.0f, "human");
  ASSERT_NE(r, nullptr);
  // The controller borrows the fixture's player, so the set change can be tested without a rig or
  // a skin. The last line of the test takes it back.
  r->controller->player = player_;
  const int stand = id("stand");
  // Establishes the state that the later call with -1 has to find and carry over to the new set.
  anim_set_base_state(r, 0.0f, stand, 0, -1, -1);
  ASSERT_NE(r->controller->base_slot, nullptr);
  EXPECT_EQ(r->controller->base_slot->anim, row("walk.anim"));
  EXPECT_EQ(anim_base_state_id(r), stand);
  EXPECT_TRUE(anim_base_state_is(r, stand));
  // An unknown set is refused, and the valid change right after it still succeeds.
  EXPECT_FALSE(anim_change_anim_set(r, "no such set", 0.2f, -1, -1));
  ASSERT_TRUE(anim_change_anim_set(r, "fast", 0.2f, -1, -1)) << thread_scratch_text();
  ASSERT_NE(r->controller->base_slot, nullptr);
  EXPECT_EQ(r->controller->base_slot->anim, row("run.anim")) << "the same state in the new set";
  // The state's id is the same before and after; only the clip behind it has changed.
  EXPECT_EQ(anim_base_state_id(r), stand);
  // The player belongs to the fixture, so the controller must let go of it before the instances
  // are cleared in TearDown.
  r->controller->player = -1;
}

TEST_F(anim_instance_test, sync_applies_the_players_curves_as_morph_weights_of_the_meshs_morph) {
  // Three bones give the mesh the name rig3_body, which the morph file loaded below has to match.
  rig_instance* rig = rig_of(3);
  ASSERT_NE(rig, nullptr);
  // The mesh's morph: 25 targets named 100 to 124.
  morph_desc d;
  d.kind = RL_MORPH_KIND_TARGETS;
  // More targets than the curve output has entries, so the output is the limit and not the morph.
  d.targets.resize(25);
  for (uint32_t i = 0; i < 25; ++i) {
    d.targets[i].name_checksum = 100 + i;
    d.targets[i].entries = {morph_entry_make(0, {0, 0.01f, 0}, {1, 1, 1}, {0, 0, 0})};
  }
  std::vector<uint8_t> cpu, gpu;
  morph_write(d, &cpu, &gpu);
  ASSERT_TRUE(
      mesh_morph_load("rig3_body.cmorph_pc", &container_, cpu.data(), static_cast<uint32_t>(cpu.size()), nullptr, 0))
      << thread_scratch_text();
  anim_instance* r = anim_instance_alloc(0.0f, "human");
  ASSERT_TRUE(anim_instance_attach(r, rig)) << thread_scratch_text();
  // The curve output is allocated separately from the bones and has to exist before the entries
  // are filled in.
  ASSERT_TRUE(anim_player_alloc_curves(r->player));
  anim_player_record* p = anim_player_resolve(r->player);
  // A full curve output: 19 curves of the morph and one the morph does not know.
  for (int i = 0; i < ANIM_CURVE_OUTPUT_ENTRIES; ++i)
    p->curves[i] = {0, i == 5 ? 999u : 100u + static_cast<uint32_t>(i), 0.5f};
  // Entry 5 carries 999 instead of 105 and finds no target. The others run from 100 to 119 and do,
  // which leaves one request fewer than there are entries.
  p->curve_count = ANIM_CURVE_OUTPUT_ENTRIES;
  // The second pass shows that requests do not pile up: if they were added to the first frame's,
  // the count would be 38 and not 19.
  for (int frame = 0; frame < 2; ++frame) {
    anim_instance_sync_skin({1, 2, 1}, {-1, 0, -1}, r, {}, matrix33{}, 0, false);
    ASSERT_NE(r->skin->morph, nullptr);
    EXPECT_EQ(r->skin->morph->request_count, ANIM_CURVE_OUTPUT_ENTRIES - 1) << "frame " << frame << ": each frame anew";
  }
  // Nothing is cleared or added here, so the requests of the frame before must still stand.
  anim_instance_sync_skin({1, 2, 1}, {-1, 0, -1}, r, {}, matrix33{}, 0, true);
  EXPECT_EQ(r->skin->morph->request_count, ANIM_CURVE_OUTPUT_ENTRIES - 1) << "skip_bones leaves the weights";
}

// A character's record is named after the character, its mesh after the model: the morph goes by
// the mesh's name in the mesh's container.
TEST_F(anim_instance_test, the_morph_of_a_record_is_filed_under_its_meshs_name) {
  morph_desc d;
  d.kind = RL_MORPH_KIND_TARGETS;
  d.targets.resize(1);
  // The single target's name; the lookup at the end of the loop must find it at index 0.
  d.targets[0].name_checksum = 16;
  d.targets[0].entries = {morph_entry_make(0, {0, 0.01f, 0}, {1, 1, 1}, {0, 0, 0})};
  std::vector<uint8_t> cpu, gpu;
  morph_write(d, &cpu, &gpu);
  // The record is called guard in every case. The second case files the morph under guard while
  // the mesh is called guard_body, and it must not be found, so the mesh's name takes precedence.
  struct morph_case {
    const char* mesh_name;
    const char* morph_file;
    bool found;
  } cases[] = {
      {"guard_body.ccmesh_pc", "guard_body.cmorph_pc", true},
      {"guard_body.ccmesh_pc", "guard.cmorph_pc", false},
      {"", "guard.cmorph_pc", true},
  };
  for (const morph_case& c : cases) {
    SCOPED_TRACE(std::string(c.mesh_name) + " / " + c.morph_file);
    // Empties the slots for each case, as otherwise the morph of the case before could be found.
    mesh_morph_slots_init();
    ASSERT_TRUE(mesh_morph_load(c.morph_file, &container_, cpu.data(), static_cast<uint32_t>(cpu.size()), nullptr, 0))
        << thread_scratch_text();
    // The mesh, record and instance are plain locals that take nothing from the pools. Only the
    // fields that the lookup goes through are filled in.
    character_mesh mesh;
    snprintf(mesh.name, sizeof mesh.name, "%s", c.mesh_name);
    rig_instance record;
    snprintf(record.name, sizeof record.name, "guard");
    record.mesh = &mesh;
    // The lookup goes by name within a container, so the record needs the same container that the
    // morph was loaded into.
    record.owner = &container_;
    anim_instance instance;
    instance.rig = &record;
    const rl_morph_container* found = anim_instance_morph_container(&instance);
    EXPECT_EQ(found != nullptr, c.found);
    if (found) {
      EXPECT_EQ(rl_morph_container_find_target(found, 16), 0);
    }
  }
}

TEST_F(anim_instance_test, the_frame_pass_clears_the_bone_states_of_attached_players_only) {
  rig_instance* rig = rig_of(3);
  ASSERT_NE(rig, nullptr);
  anim_instance* attached = anim_instance_alloc(0.0f, "human");
  ASSERT_TRUE(anim_instance_attach(attached, rig)) << thread_scratch_text();
  ASSERT_TRUE(anim_player_alloc_bones(attached->player));
  anim_player_record* p = anim_player_resolve(attached->player);
  // A player on the same rig and map but without an instance around it, so being attached is the
  // only difference that matters to the pass.
  const int loose_player = anim_player_alloc(rig->rig, rig->map_key);
  ASSERT_TRUE(anim_player_alloc_bones(loose_player));
  anim_player_record* loose = anim_player_resolve(loose_player);
  // Both players start with a done flag set, so the pass has something to clear on one and
  // something to leave alone on the other.
  p->bone_states[1].flags = ANIM_BONE_MODEL_DONE;
  loose->bone_states[0].flags = ANIM_BONE_MODEL_DONE;
  anim_instances_frame();
  EXPECT_EQ(p->bone_states[1].flags, 0u);
  EXPECT_EQ(loose->bone_states[0].flags, ANIM_BONE_MODEL_DONE) << "not an instance's player";
  // No instance owns this player, so the test has to free it itself.
  anim_player_free(loose_player);
}

// An item keeps its controller from its creation and makes its character instance at stream-in:
// the record around the controller drives it with the skin's player, and going back at stream-out
// leaves the controller with its owner, without a player.
TEST_F(anim_instance_test, a_record_around_an_owners_controller_leaves_it_to_the_owner) {
  // A null controller is refused before a record is taken.
  EXPECT_EQ(anim_instance_alloc_around(nullptr, 1.0f), nullptr);
  EXPECT_EQ(anim_instances_free_count(), ANIM_INSTANCES_MAX) << "no controller: no record taken";
  rig_instance* rig = rig_of(3);
  ASSERT_NE(rig, nullptr);
  // Counted with the fixture's controller already taken, so the number must stay the same through
  // the alloc and the free.
  const int controllers = anim_controllers_free_count();
  anim_instance* r = anim_instance_alloc_around(c_, 1.0f);
  ASSERT_NE(r, nullptr) << thread_scratch_text();
  EXPECT_EQ(r->controller, c_);
  EXPECT_EQ(anim_controllers_free_count(), controllers) << "no controller of its own";
  ASSERT_TRUE(anim_instance_attach(r, rig)) << thread_scratch_text();
  // The attach writes the skin's player into the owner's controller, which is how the owner comes
  // to drive the skin.
  EXPECT_EQ(c_->player, r->player);
  // Freed while still attached and without a detach first. The free must also take the player out
  // of the controller, which lives on and would otherwise point at a player that is gone.
  anim_instance_free(r);
  EXPECT_EQ(anim_instances_free_count(), ANIM_INSTANCES_MAX);
  EXPECT_EQ(anim_controllers_free_count(), controllers) << "the owner's controller is not freed";
  EXPECT_EQ(c_->player, -1);
  EXPECT_NE(c_->base_set, nullptr) << "and keeps its set";
}
