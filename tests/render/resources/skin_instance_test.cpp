// Skin instances: the bone pools chosen by the bone count, the refusals, the palette copy, the
// bones given back when the instance goes, and the palette as the skinned shader reads it.
#include "render/resources/skin_instance.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/matrix.h"
#include "base/mempool.h"
#include "base/mempool_page.h"
#include "platform/gfx/gfx_null_device.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/object_pool.h"
#include "tests/render/render_fixture.h"

namespace {

// Takes skins through allocation, palette copy, draw and release, watching the pools' free page
// counts at one end and the device's registers at the other. The bone pools are global, so the
// fixtures create them before the skin instance pool and reset that pool before destroying them.
// This first fixture needs no renderer, as its tests only ask for bones and give them back. The
// two further on add a device: one logs the calls made to it, the other keeps the register values
// so the uploaded matrices can be multiplied out.
struct skin_instance_test : testing::Test {
  static_mempool memory{1u << 20, "rl factory"};

  void SetUp() override {
    // Page counts are set before the pools are created, because creation is what uses them.
    rl_skin_bone_pools_set_pages(RL_SKIN_LARGE_PAGES, RL_SKIN_SMALL_PAGES);
    ASSERT_TRUE(rl_skin_bone_pools_create());
    ASSERT_TRUE(rl_skin_instance_pool().init(&memory));
  }
  void TearDown() override {
    rl_skin_instance_pool().reset();
    rl_skin_bone_pools_destroy();
  }
  static uint32_t free_pages(bool large) { return rl_skin_bone_pool(large)->free_pages(); }
};

}  // namespace

TEST_F(skin_instance_test, bone_counts_pick_their_pool_and_out_of_range_counts_fail) {
  EXPECT_EQ(rl_skin_bone_pool(true)->page_count(), RL_SKIN_LARGE_PAGES);
  EXPECT_EQ(rl_skin_bone_pool(false)->page_count(), RL_SKIN_SMALL_PAGES);
  // The edges of each range: 40 is the last count served by the small pool, 41 the first by the
  // large one, and 64 the last accepted at all.
  struct {
    int32_t bones;
    bool ok;
    bool large;
  } cases[] = {{1, true, false},  {40, true, false},  {41, true, true},  {64, true, true},
               {0, false, false}, {65, false, false}, {-3, false, false}};
  for (const auto& c : cases) {
    rl_skin_instance* skin = rl_skin_instance_new();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->flags & (RL_ENTITY_BATCHABLE | RL_ENTITY_MAP_UNCHOSEN), 0) << "never batched";
    // Taken anew for each case, so the checks below see only this skin's pages.
    const uint32_t large = free_pages(true), small = free_pages(false);
    EXPECT_EQ(rl_skin_instance_can_alloc_bones(c.bones), c.ok) << c.bones;
    EXPECT_EQ(rl_skin_instance_alloc_bones(skin, c.bones), c.ok) << c.bones;
    EXPECT_EQ(skin->bone_capacity, c.ok ? c.bones : 0);
    // Less-than rather than an exact difference, as the number of pages taken from the small pool
    // depends on the bone count. The pair of checks also shows that the other pool was left alone,
    // and that a refused count took nothing from either.
    EXPECT_EQ(free_pages(true) < large, c.ok && c.large) << c.bones;
    EXPECT_EQ(free_pages(false) < small, c.ok && !c.large) << c.bones;
    if (c.ok) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(skin->bones) % 16, 0u);
      // A skin holds one palette at a time. The refusal must leave the first one in place, since
      // the release below has to bring both counts back.
      EXPECT_FALSE(rl_skin_instance_alloc_bones(skin, 2)) << "a second request";
    }
    skin->release();  // gives the bones back
    EXPECT_EQ(free_pages(true), large);
    EXPECT_EQ(free_pages(false), small);
  }
  // A full large pool: 128 palettes of 64 bones, then no more.
  std::vector<rl_skin_instance*> skins;
  for (uint32_t i = 0; i < RL_SKIN_LARGE_PAGES; ++i) {
    skins.push_back(rl_skin_instance_new());
    ASSERT_TRUE(rl_skin_instance_alloc_bones(skins.back(), 64)) << i;
  }
  EXPECT_FALSE(rl_skin_instance_can_alloc_bones(64));
  // Forty bones come from the small pool, which the loop above never touched.
  EXPECT_TRUE(rl_skin_instance_can_alloc_bones(40));
  for (rl_skin_instance* s : skins) s->release();
}

// The pools grow by one largest request per skin planned; a full pool refuses (and counts it), while
// a free held palette still gives any count its bones, and takes them back when the skin goes.
TEST_F(skin_instance_test, a_full_pool_refuses_newcomers_but_a_free_held_palette_still_gives_bones) {
  constexpr uint32_t SKINS = 3;
  // SetUp has already made the pools at their normal size, and the planned skin count only matters
  // at creation, so they are destroyed and made again.
  rl_skin_bone_pools_destroy();
  rl_skin_bone_pools_set_skins(SKINS);
  ASSERT_TRUE(rl_skin_bone_pools_create());
  // Back to zero at once, so that pools created later do not grow. The ones just made keep their
  // size, as the next two checks show.
  rl_skin_bone_pools_set_skins(0);
  EXPECT_EQ(rl_skin_bone_pool(true)->page_count(), RL_SKIN_LARGE_PAGES + SKINS);
  // Three planned skins add 3 * 21 = 63 small pages, but only 3 large ones, where a page holds a
  // whole 64-bone palette.
  EXPECT_EQ(rl_skin_bone_pool(false)->page_count(), RL_SKIN_SMALL_PAGES + SKINS * 21);  // 40 bones: 21 pages
  std::vector<rl_skin_instance*> skins;
  while (rl_skin_instance_can_alloc_bones(64)) {
    skins.push_back(rl_skin_instance_new());
    ASSERT_TRUE(rl_skin_instance_alloc_bones(skins.back(), 64));
  }
  EXPECT_EQ(skins.size(), RL_SKIN_LARGE_PAGES + SKINS);
  rl_skin_instance* newcomer = rl_skin_instance_new();
  EXPECT_FALSE(rl_skin_instance_can_alloc_bones(64));
  EXPECT_FALSE(rl_skin_instance_alloc_bones(newcomer, 64));

  rl_skin_instance* held = rl_skin_instance_new();
  // The last argument names a held palette, so the count refused just above is now granted
  // although the pool is still full.
  EXPECT_TRUE(rl_skin_instance_can_alloc_bones(64, 1));
  ASSERT_TRUE(rl_skin_instance_alloc_bones(held, 64, 1));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(held->bones) % 16, 0u);
  EXPECT_FALSE(rl_skin_instance_alloc_bones(newcomer, 64, 1)) << "the palette is taken, the pool full";
  EXPECT_FALSE(rl_skin_instance_can_alloc_bones(64, RL_SKIN_BONE_RESERVES)) << "no such palette";
  // The order matters for the count below: this release frees one page, and had the held palette
  // gone to the pool as well, two would be free.
  skins.back()->release();  // one page back to the pool
  skins.pop_back();
  held->release();  // the palette back to its reserve, not to the pool
  EXPECT_EQ(free_pages(true), 1u);
  held = rl_skin_instance_new();
  // The same palette that served 64 bones now serves 3.
  EXPECT_TRUE(rl_skin_instance_alloc_bones(held, 3, 1));
  EXPECT_EQ(free_pages(true), 1u);
  held->release();
  newcomer->release();
  for (rl_skin_instance* s : skins) s->release();
}

TEST_F(skin_instance_test, set_bones_copies_within_the_capacity_and_free_keeps_it) {
  rl_skin_instance* skin = rl_skin_instance_new();
  ASSERT_TRUE(rl_skin_instance_alloc_bones(skin, 3));
  // One matrix more than the skin has room for, each marked by its index in x.
  matrix43 palette[4];
  for (int i = 0; i < 4; ++i) palette[i].position = {static_cast<float>(i), 0, 0};
  // An oversized palette is dropped whole, not cut to the first three.
  rl_skin_instance_set_bones(skin, 4, palette);
  EXPECT_EQ(skin->bone_count, 0) << "more bones than allocated is ignored";
  rl_skin_instance_set_bones(skin, 3, palette);
  EXPECT_EQ(skin->bone_count, 3);
  EXPECT_EQ(skin->bones[2].position.x, 2.0f);
  rl_skin_instance_free_bones(skin);
  EXPECT_EQ(skin->bones, nullptr);
  EXPECT_EQ(skin->bone_count, 0);
  // The capacity outlives the bones, so a non-zero capacity does not mean there is a palette to
  // write to; the pointer tells that.
  EXPECT_EQ(skin->bone_capacity, 3);
  EXPECT_EQ(free_pages(false), RL_SKIN_SMALL_PAGES);
  skin->release();
}

namespace {

// The renderer comes up before the pools and goes down after them.
struct skin_draw_test : render_test::renderer_fixture {
  static_mempool memory{1u << 20, "rl factory"};
  void SetUp() override {
    renderer_fixture::SetUp();
    ASSERT_TRUE(rl_skin_bone_pools_create());
    ASSERT_TRUE(rl_skin_instance_pool().init(&memory));
  }
  void TearDown() override {
    rl_skin_instance_pool().reset();
    rl_skin_bone_pools_destroy();
    renderer_fixture::TearDown();
  }
};

}  // namespace

TEST_F(skin_draw_test, a_skin_without_bones_draws_nothing_and_one_with_bones_uploads_its_palette) {
  rl_skin_instance* skin = rl_skin_instance_new();
  ASSERT_NE(skin, nullptr);
  // Drops the calls logged during setup, so that an empty log speaks for the two draws alone.
  gfx->clear_log();
  skin->draw(nullptr, nullptr, 0);
  skin->draw_default(nullptr, nullptr, 0, 0);
  EXPECT_TRUE(log().empty());
  ASSERT_TRUE(rl_skin_instance_alloc_bones(skin, 2));
  matrix43 palette[2];
  rl_skin_instance_set_bones(skin, 2, palette);
  skin->draw(nullptr, nullptr, 0);
  std::vector<std::string> uploads = log(gfx_op::set_vs_float_constants);
  ASSERT_FALSE(uploads.empty());
  // A prefix match: first register 64, then 2 * 3 = 6 registers. The matrix values that follow are
  // not compared here.
  EXPECT_EQ(uploads[0].rfind("set_vs_float_constants 64 6 ", 0), 0u)
      << uploads[0] << ": 2 bones of 3 registers from 64";
  skin->select_shader_variant();
  EXPECT_EQ(rl_context_state_manager()->shader_type, 2);
  EXPECT_EQ(rl_context_state_manager()->shader_variant, 0) << "no morph";
  skin->release();
}

namespace {

// The null device keeping every vertex float register as a shader reads it.
class register_keeping_device : public rl_gfx_device {
 public:
  register_keeping_device() : rl_gfx_device(new gfx_null_device()) {}
  void set_vs_float_constants(uint32_t first, const float* data, uint32_t count) override {
    // Registers are counted in fours of floats: with first = 64, i = 5 is float 261, kept in
    // register 65, column 1. Anything past the 256 kept registers is left out instead of written
    // beyond the array.
    for (uint32_t i = 0; i < count * 4 && first * 4 + i < sizeof registers / sizeof(float); ++i)
      registers[(first * 4 + i) / 4][(first * 4 + i) % 4] = data[i];
    rl_gfx_device::set_vs_float_constants(first, data, count);
  }
  float registers[256][4] = {};
};

// The renderer makes its device through a plain function without arguments, so the test reaches
// the device through this pointer.
register_keeping_device* g_keeping = nullptr;

rl_device* make_keeping_device() {
  g_keeping = new register_keeping_device;
  rl_display_settings settings;
  settings.flags = DISPLAY_FLAG_SAVED_OPTIONS;
  g_keeping->init(settings);
  return g_keeping;
}

struct skin_palette_test : testing::Test {
  rl_renderer renderer;
  static_mempool memory{1u << 20, "rl factory"};
  void SetUp() override {
    // The creator has to be in place before the bind, as the state tables are built on main_device
    // right after it.
    renderer.device_creators[0] = make_keeping_device;
    ASSERT_TRUE(rl_bind_thread_context(&renderer));
    rl_state_tables_create(&renderer.tables, renderer.main_device);
    rl_renderer_create_vertex_formats(&renderer);
    ASSERT_TRUE(rl_skin_bone_pools_create());
    ASSERT_TRUE(rl_skin_instance_pool().init(&memory));
  }
  void TearDown() override {
    rl_skin_instance_pool().reset();
    rl_skin_bone_pools_destroy();
    rl_release_thread_context(&renderer);
    rl_renderer_destroy(&renderer);
    g_keeping = nullptr;
  }
};

}  // namespace

TEST_F(skin_palette_test, the_uploaded_palette_moves_points_as_the_matrices_handed_to_the_skin) {
  // 29 bones (the demo skeleton's count), each turned and moved differently.
  constexpr int BONES = 29;
  matrix43 palette[BONES];
  for (int i = 0; i < BONES; ++i) {
    // The angle starts at 0.1, so no bone is left unturned, and the axis changes with i. Bone 2
    // turns 0.3 radians and moves by (2, -1, 5), so swapped bones or a transposed rotation would
    // show.
    matrix33_from_axis_angle(palette[i].orientation, vector3_normalized({1.0f, float(i), 2.0f}), 0.1f * float(i + 1));
    palette[i].position = {float(i), -0.5f * float(i), 3.0f + float(i)};
  }
  rl_skin_instance* skin = rl_skin_instance_new();
  ASSERT_NE(skin, nullptr);
  ASSERT_TRUE(rl_skin_instance_alloc_bones(skin, BONES));
  rl_skin_instance_set_bones(skin, BONES, palette);
  // A value no bone would produce, which tells registers the draw wrote from those it left alone.
  for (auto& r : g_keeping->registers) r[0] = r[1] = r[2] = r[3] = -99.0f;
  skin->draw(nullptr, nullptr, 0);
  // Bone b in registers 64 + 3b .. 66 + 3b: the skinned shader's x, y and z rows of a point.
  const vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-0.48f, 1.52f, 0.0f}};
  for (int b = 0; b < BONES; ++b) {
    for (const vector3& p : points) {
      const vector3 want = vector3_to_world(p, palette[b]);
      const float* rows[3] = {g_keeping->registers[64 + 3 * b], g_keeping->registers[65 + 3 * b],
                              g_keeping->registers[66 + 3 * b]};
      // Each register is one row: three rotation terms and, in the fourth float, the move. For the
      // point (0, 0, 0) only the fourth floats remain, so bone 2 must give (2, -1, 5) from
      // registers 70 to 72.
      const float got[3] = {rows[0][0] * p.x + rows[0][1] * p.y + rows[0][2] * p.z + rows[0][3],
                            rows[1][0] * p.x + rows[1][1] * p.y + rows[1][2] * p.z + rows[1][3],
                            rows[2][0] * p.x + rows[2][1] * p.y + rows[2][2] * p.z + rows[2][3]};
      EXPECT_NEAR(got[0], want.x, 1e-5f) << "bone " << b;
      EXPECT_NEAR(got[1], want.y, 1e-5f) << "bone " << b;
      EXPECT_NEAR(got[2], want.z, 1e-5f) << "bone " << b;
    }
  }
  // The 29 bones fill registers 64 to 150, so 151 must still hold the marker.
  EXPECT_EQ(g_keeping->registers[64 + 3 * BONES][0], -99.0f) << "nothing past the skin's bones";
  skin->release();
}
