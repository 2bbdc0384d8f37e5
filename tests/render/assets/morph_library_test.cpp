// The morph library: 256 slots on a free ring, the out-of-slots refusal, oldest-freed reuse, and
// a damaged morph that leaves its slot free.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/mempool.h"
#include "base/message.h"
#include "render/assets/morph_library.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "tests/render/render_fixture.h"
#include "tools/morph_writer.h"

namespace {

// Each test starts with an empty slot table and one valid morph image in cpu, which every load
// reuses under a different name. container.category points at shared, so both live in the fixture
// and last as long as the loads that name them.
struct morph_library : render_test::renderer_fixture {
  static_mempool memory{1u << 20, "rl factory"};
  stream2_category shared{nullptr, nullptr, "shared", STREAM2_CATEGORY_SHARED, true};
  stream2_container container{};
  std::vector<uint8_t> cpu, gpu;

  void SetUp() override {
    renderer_fixture::SetUp();
    // The capacity is set before init, and the slot table is cleared only once the pool is ready.
    ASSERT_TRUE(rl_morph_container_pool().set_capacity(RL_POOL_MORPH_CONTAINER.render_world_capacity));
    ASSERT_TRUE(rl_morph_container_pool().init(&memory));
    container.category = &shared;
    mesh_morph_slots_init();
    morph_desc d;
    d.kind = RL_MORPH_KIND_TARGETS;
    d.targets.resize(1);
    d.targets[0].entries = {morph_entry_make(0, {0, 1, 0}, {1, 1, 1}, {0, 0, 0})};
    morph_write(d, &cpu, &gpu);
  }
  // The slots are emptied before the pool behind them is reset. The pool is reached through a
  // global accessor and outlives the test, so its default capacity is put back for whatever runs
  // next.
  void TearDown() override {
    mesh_morph_slots_init();
    rl_morph_container_pool().reset();
    ASSERT_TRUE(rl_morph_container_pool().set_capacity(RL_POOL_MORPH_CONTAINER.default_capacity));
    renderer_fixture::TearDown();
  }

  static std::string name(int i) {
    char text[32];
    snprintf(text, sizeof text, "morph_%d.cmorph_pc", i);
    return text;
  }
  // Names carry the file extension here, while mesh_morph_slot_index is asked for the bare name:
  // "morph_3.cmorph_pc" is found as "morph_3".
  bool load(int i) {
    return mesh_morph_load(name(i).c_str(), &container, cpu.data(), uint32_t(cpu.size()), nullptr, 0);
  }
};

TEST_F(morph_library, the_257th_load_is_refused_until_a_slot_is_freed_and_slots_come_back_oldest_freed_first) {
  // On a fresh table load i lands in slot i, which the checks on slots 0 and 255 rely on.
  for (int i = 0; i < MESH_MORPH_SLOTS; ++i) ASSERT_TRUE(load(i)) << i << ": " << thread_scratch_text();
  EXPECT_EQ(mesh_morph_slot_index("morph_0", &container), 0);
  EXPECT_EQ(mesh_morph_slot_index("morph_255", &container), 255);
  EXPECT_NE(mesh_morph_container(255), nullptr);
  EXPECT_EQ(mesh_morph_container(256), nullptr);
  EXPECT_EQ(mesh_morph_slot_index("morph_0", nullptr), -1);

  EXPECT_FALSE(load(256));
  EXPECT_STREQ(thread_scratch_text(),
               "Out of morph slots, when loading morph_256.cmorph_pc\n This is non-fatal, ignoring it will stop the "
               "morph from loading/playing.");

  // Free 10, then 3: the next two loads take 10, then 3.
  mesh_morph_unload(name(10).c_str(), &container);
  EXPECT_EQ(mesh_morph_container(10), nullptr);
  EXPECT_EQ(mesh_morph_slot_index("morph_10", &container), -1);
  mesh_morph_unload(name(3).c_str(), &container);
  ASSERT_TRUE(load(256));
  EXPECT_EQ(mesh_morph_slot_index("morph_256", &container), 10);
  ASSERT_TRUE(load(257));
  EXPECT_EQ(mesh_morph_slot_index("morph_257", &container), 3);
  // Both freed slots are taken again, so the table is full and refuses once more.
  EXPECT_FALSE(load(258));
  EXPECT_EQ(mesh_morph_count(), MESH_MORPH_SLOTS);
}

TEST_F(morph_library, a_damaged_morph_or_a_second_load_of_a_name_leaves_the_slots_as_they_were) {
  std::vector<uint8_t> bad = cpu;
  // Only the copy is damaged; cpu stays valid for the loads below.
  bad[4] = 1;  // version 1
  EXPECT_FALSE(mesh_morph_load("broken.cmorph_pc", &container, bad.data(), uint32_t(bad.size()), nullptr, 0));
  EXPECT_STREQ(thread_scratch_text(), "Failed to load morph data for broken.cmorph_pc");
  ASSERT_TRUE(load(0));
  EXPECT_EQ(mesh_morph_slot_index("morph_0", &container), 0) << "the failed load left slot 0 free";
  // The key is the name together with the container, and a refused duplicate leaves the count at
  // 1.
  EXPECT_FALSE(load(0)) << "the same key twice";
  EXPECT_EQ(mesh_morph_count(), 1);
  EXPECT_EQ(mesh_morph_container(0)->max_vertex, 0u);
}

}  // namespace
