// Material effects on render instances and the effect maps of the material effect table.
#include "effects/material_effects.h"

#include <gtest/gtest.h>

#include <string>

#include "base/clock.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "effects/matfx_table.h"
#include "render/resources/material.h"
#include "render/resources/object_pool.h"

namespace {

// An instance that keeps the material map it is given.
struct map_instance final : rl_renderable_instance {
  void draw(rl_draw_context*, const rl_view*, uint32_t) override {}
  // Deletes itself, so release fits an instance made with new; the map sharing test also keeps one
  // on the stack, which has to end by leaving its scope.
  void release() override { delete this; }
  // Stores the bare pointer and counts no reference, so a test can compare it with own_map_, and
  // the one release in TearDown balances the one rl_material_map_new in SetUp.
  void set_material_map(rl_material_map* map) override { material_map = map; }
  rl_material_map* get_material_map() override { return material_map; }
  rl_material_map* material_map = nullptr;
};

// Rows get their index from their order here: sheen 0, hit_flash 1, reconstructor_shards 2. Adding
// or moving a row changes the numbers the lookup test expects. Index 7 is used elsewhere as one
// past the table, so the table has to stay shorter than that.
const char* const TABLE = R"(<root><Table>
  <Effect><Name>sheen</Name><Layers>
    <Layer><Type><Base/></Type></Layer>
    <Layer><Type><Material><Name><Filename>fx/sheen_layer.mat_pc</Filename></Name><Index>0</Index></Material></Type>
      <Flags><Flag>Additive_blending</Flag></Flags></Layer>
  </Layers></Effect>
  <Effect><Name>hit_flash</Name><Layers><Layer><Type><Base/></Type></Layer></Layers></Effect>
  <Effect><Name>reconstructor_shards</Name><Layers><Layer><Type><Base/></Type>
    <Flags><Flag>Stencil_test</Flag></Flags></Layer></Layers></Effect>
</Table></root>)";

struct finish_log {
  int calls = 0;
  // Starts at an address that is neither null nor a real instance, so a null found later proves
  // that the callback wrote it. The pointer is compared and not followed.
  const rl_renderable_instance* instance = reinterpret_cast<const rl_renderable_instance*>(1);
};
// The data pointer is the user_data of the effect's parameters, so the log has to live until the
// update that ends the effect.
void finished(void* data, rl_renderable_instance* instance) {
  finish_log* log = static_cast<finish_log*>(data);
  ++log->calls;
  log->instance = instance;
}

// Both instances start on the same two-material map, which lets a test tell an effect's map from
// the own map by comparing pointers, and lets two instances share one effect map. The clock stands
// still unless a test advances it, so every duration is exact.
class material_effects : public ::testing::Test {
 protected:
  void SetUp() override {
    game_clock_reset();
    // The pool takes its memory from memory_, a member that is destroyed after TearDown has reset
    // the pool.
    ASSERT_TRUE(rl_layered_material_pool().init(&memory_)) << thread_scratch_text();
    xml_node* table = xtbl_open_text(TABLE);
    ASSERT_NE(table, nullptr) << thread_scratch_text();
    ASSERT_TRUE(material_effect_table_read(table, "matfx.xtbl")) << thread_scratch_text();
    // The document is closed straight after the read; the names and layers that tests look up
    // later come from what the read stored.
    xtbl_close(table);
    for (int i = 0; i < 2; ++i) {
      materials_[i] = rl_material_new();
      ASSERT_NE(materials_[i], nullptr);
      // The materials differ in both values, 100 and 7 for the first against 101 and 8 for the
      // second, so neither can pass for the other.
      params_[i].name_crc = 100 + i;
      params_[i].shader_crc = 7 + i;
      materials_[i]->params = &params_[i];
      const int32_t handle = rl_material_library_add(materials_[i]);
      // The handle is checked while it is still signed. Cast first, a result of -1 would become
      // 0xffffffff and no longer look like a failure.
      ASSERT_GE(handle, 0) << thread_scratch_text();
      handles_[i] = static_cast<uint32_t>(handle);
    }
    own_map_ = rl_material_map_new(handles_, 2);
    ASSERT_NE(own_map_, nullptr);
    // The loop variable is a reference to the pointer, so the assignment fills the array itself,
    // which TearDown later deletes from.
    for (map_instance*& instance : instances_) {
      instance = new map_instance;
      instance->material_map = own_map_;
    }
    sheen_ = material_effect_find("sheen");
    flash_ = material_effect_find("hit_flash");
  }
  // Works from the users down to what they use: effects, instances, the own map, the materials,
  // then the table and the pool. Turned round, an instance or an effect could still point at
  // something already released.
  void TearDown() override {
    material_effect_remove_all();
    // Effects of a deleted instance are freed by an update and not by the deletion, so one runs
    // before the live maps are counted.
    material_effect_update();
    for (map_instance* instance : instances_) delete instance;
    // Makes every test a leak check as well: an effect map that still has a user after all effects
    // were removed fails here.
    EXPECT_EQ(material_map_library_live_count(), 0);
    rl_material_map_release(own_map_);
    for (rl_material* m : materials_) {
      rl_material_library_remove(m);
      m->params = nullptr;  // the block is the fixture's
      rl_material_release(m);
    }
    material_effect_table_clear();
    rl_layered_material_pool().reset();
  }
  // The clock takes microseconds, so 500 ms becomes 500000. Widening to 64 bits before the
  // multiplication keeps a long time from overflowing int, and both clock amounts move together.
  static void advance_ms(int ms) { game_clock_advance(int64_t{ms} * 1000, int64_t{ms} * 1000); }
  // Durations are in milliseconds. With -1 the effect has no end of its own and runs until it is
  // removed or its instance goes.
  static matfx_params params(uint32_t flags, int32_t duration) {
    matfx_params p;
    matfx_params_init(&p, flags, duration);
    return p;
  }
  static float alpha(const rl_renderable_instance* instance) {
    material_effect_tint tint{};
    // ASSERT_TRUE cannot be used in a function that returns a value, so a missing tint is recorded
    // as a failure and the value-initialized tint is returned.
    EXPECT_TRUE(material_effect_instance_tint(instance, &tint));
    return tint.alpha;
  }
  static_mempool memory_{1u << 20, "rl factory"};
  rl_material_params params_[2];
  rl_material* materials_[2] = {};
  uint32_t handles_[2] = {};
  rl_material_map* own_map_ = nullptr;
  map_instance* instances_[2] = {};
  int sheen_ = -1;
  int flash_ = -1;
};

TEST_F(material_effects, the_table_finds_its_rows_by_name) {
  EXPECT_EQ(material_effect_count(), 3);
  EXPECT_EQ(sheen_, 0);
  EXPECT_EQ(material_effect_find("no_such_effect"), -1);
  EXPECT_EQ(material_effect_find(nullptr), -1);
  EXPECT_EQ(material_effect_reconstructor_shards(), 2);
  // A true argument picks the same row as the reconstructor lookup above, index 2; a false one has
  // no row in this table and gives -1.
  EXPECT_EQ(material_effect_weapon_hit(true), 2);
  EXPECT_EQ(material_effect_weapon_hit(false), -1);
  const material_effect_info* sheen = material_effect_info_from_index(sheen_);
  ASSERT_NE(sheen, nullptr);
  ASSERT_EQ(sheen->layer_count, 2);
  // The table holds the bare file name: the row says fx/sheen_layer.mat_pc and the folder is gone
  // after the read.
  EXPECT_STREQ(sheen->layers[1].material_name, "sheen_layer.mat_pc");
  EXPECT_EQ(sheen->layers[1].flags, MATFX_LAYER_ADDITIVE_BLENDING);
  // A base layer names no material, so its index is -1, which keeps it apart from the Index 0 that
  // the second layer gives.
  EXPECT_EQ(sheen->layers[0].material_index, -1);
}

TEST_F(material_effects, damaged_effects_are_reported_and_clamped) {
  const struct {
    const char* text;
    int layers;
    // Null means that the read succeeds; otherwise it is the tag the error text has to mention.
    const char* reason;
  } cases[] = {
      {"<Effect><Name>a</Name></Effect>", 0, "Layers"},
      {"<Effect><Name>b</Name><Layers><Layer/></Layers></Effect>", 1, "Type"},
      {"<Effect><Name>c</Name><Layers>"
       "<Layer><Type><Base/></Type></Layer><Layer><Type><Base/></Type></Layer><Layer><Type><Base/></Type></Layer>"
       "<Layer><Type><Base/></Type></Layer><Layer><Type><Base/></Type></Layer></Layers></Effect>",
       4, nullptr},
  };
  for (const auto& c : cases) {
    // A named string keeps the buffer valid until the document made from it is closed.
    const std::string text = std::string("<root><Table>") + c.text + "</Table></root>";
    xml_node* table = xtbl_open_text(text.c_str());
    ASSERT_NE(table, nullptr);
    // Five layers are cut to four and the read still succeeds, while a missing Layers or Type
    // makes it return false.
    EXPECT_EQ(material_effect_table_read(table, "matfx.xtbl"), c.reason == nullptr) << c.text;
    xtbl_close(table);
    if (c.reason) {
      EXPECT_NE(std::string(thread_scratch_text()).find(c.reason), std::string::npos) << thread_scratch_text();
      EXPECT_NE(std::string(thread_scratch_text()).find("matfx.xtbl"), std::string::npos) << thread_scratch_text();
    }
    // Each read replaces the table, so the count is 1 although the fixture loaded three rows. A
    // damaged row stays in it with the layers it got: none without Layers, one when the layer has
    // no Type.
    ASSERT_EQ(material_effect_count(), 1);
    EXPECT_EQ(material_effect_info_from_index(0)->layer_count, c.layers) << c.text;
  }
}

TEST_F(material_effects, the_newest_effect_shows_and_the_older_returns_when_it_ends) {
  const int32_t older = material_effect_add(instances_[0], sheen_, params(0, -1));
  const int32_t newer = material_effect_add(instances_[0], flash_, params(0, 500));
  ASSERT_GE(older, 0);
  ASSERT_GE(newer, 0);
  material_effect_update();
  rl_material_map* newer_map = instances_[0]->material_map;
  EXPECT_NE(newer_map, own_map_);
  // At exactly 500 ms the effect would still run, so the clock goes one millisecond past its end.
  advance_ms(501);
  material_effect_update();
  EXPECT_NE(instances_[0]->material_map, own_map_);
  // Neither the own map nor the newer effect's map is shown, which leaves the map of the older
  // effect, still running with its duration of -1.
  EXPECT_NE(instances_[0]->material_map, newer_map);
  EXPECT_EQ(material_effect_shown_map(instances_[0]), instances_[0]->material_map);
  EXPECT_EQ(material_effect_node_count(), 1);
}

TEST_F(material_effects, removing_the_older_effect_shows_the_own_map_and_the_newer_keeps_running) {
  const int32_t older = material_effect_add(instances_[0], sheen_, params(0, -1));
  const int32_t newer = material_effect_add(instances_[0], flash_, params(MATFX_FADE_OUT, 1000));
  material_effect_update();
  ASSERT_NE(instances_[0]->material_map, own_map_);
  material_effect_remove(older);
  // No update lies between, so the removal itself puts the own map back, even though the newer
  // effect is still on the instance.
  EXPECT_EQ(instances_[0]->material_map, own_map_);
  advance_ms(500);
  material_effect_update();
  // The newer effect kept its start time: 500 of 1000 ms have passed, so the fade stands at 1 -
  // 500 / 1000 = 0.5.
  EXPECT_NEAR(alpha(instances_[0]), 0.5f, 1e-3f);
  EXPECT_EQ(material_effect_node_count(), 1);
  material_effect_remove(newer);
  // The tracker leaves with the instance's last effect, without waiting for an update.
  EXPECT_EQ(material_effect_tracker_count(), 0);
}

// A fade falls in a line from 1 to 0: at 1100 of 2200 ms it is 0.5. A pulse peaks at 0.25 halfway
// through and has half of that at one quarter and three quarters of its duration.
TEST_F(material_effects, fade_and_pulse_drive_the_alpha) {
  const struct {
    uint32_t flags;
    int32_t at_ms;
    float alpha;
  } cases[] = {{MATFX_FADE_OUT, 0, 1.0f},  {MATFX_FADE_OUT, 1100, 0.5f}, {MATFX_FADE_OUT, 2200, 0.0f},
               {MATFX_PULSE, 550, 0.125f}, {MATFX_PULSE, 1100, 0.25f},   {MATFX_PULSE, 1650, 0.125f}};
  for (const auto& c : cases) {
    // Each case starts at time zero, so at_ms is also the age of its effect.
    game_clock_reset();
    const int32_t handle = material_effect_add(instances_[0], flash_, params(c.flags, 2200));
    ASSERT_GE(handle, 0);
    advance_ms(c.at_ms);
    material_effect_update();
    EXPECT_NEAR(alpha(instances_[0]), c.alpha, 1e-3f) << c.flags << " at " << c.at_ms;
    EXPECT_EQ(material_effect_node_count(), 1) << "still running at the end of its duration";
    advance_ms(1);
    material_effect_update();
    // The end is exclusive: at 2200 ms the effect still shows with its last alpha, and at 2201 ms
    // the update frees it. The cases with an earlier time keep running.
    EXPECT_EQ(material_effect_node_count(), c.at_ms == 2200 ? 0 : 1);
    // For the case that has already ended this handle is stale, and the removal has to pass
    // without effect.
    material_effect_remove(handle);
    EXPECT_EQ(material_effect_node_count(), 0);
  }
}

TEST_F(material_effects, a_stale_handle_removes_nothing) {
  const int32_t first = material_effect_add(instances_[0], flash_, params(0, -1));
  material_effect_remove(first);
  const int32_t second = material_effect_add(instances_[0], flash_, params(0, -1));
  // The low 16 bits of a handle are the slot; the bits above differ from one use of the slot to
  // the next, which is how an old handle is recognised.
  ASSERT_EQ(first & 0xffff, second & 0xffff) << "the slot is reused";
  ASSERT_NE(first, second);
  material_effect_remove(first);
  // This is the value a failed add returns, so a caller may pass its result on without a check.
  material_effect_remove(-1);
  material_effect_remove(0x7fff00ff);
  EXPECT_EQ(material_effect_node_count(), 1);
}

TEST_F(material_effects, a_destroyed_instance_frees_its_effects_at_the_next_update) {
  map_instance* doomed = new map_instance;
  doomed->material_map = own_map_;
  finish_log log;
  matfx_params p = params(0, -1);
  p.on_finish = finished;
  p.user_data = &log;
  ASSERT_GE(material_effect_add(doomed, flash_, p), 0);
  // Both effects carry the same callback and log, so two calls in the log mean one for each
  // effect.
  ASSERT_GE(material_effect_add(doomed, sheen_, p), 0);
  delete doomed;
  // The tracker goes while the instance is being deleted, but the effects and their callbacks wait
  // for the update.
  EXPECT_EQ(material_effect_tracker_count(), 0);
  EXPECT_EQ(log.calls, 0);
  material_effect_update();
  EXPECT_EQ(log.calls, 2);
  // By the time the callback runs the instance no longer exists, so it gets null in place of a
  // dangling pointer.
  EXPECT_EQ(log.instance, nullptr);
  EXPECT_EQ(material_effect_node_count(), 0);
}

TEST_F(material_effects, instances_of_one_mesh_share_an_effect_map) {
  const int32_t a = material_effect_add(instances_[0], sheen_, params(0, 100));
  const int32_t b = material_effect_add(instances_[1], sheen_, params(0, 200));
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  material_effect_update();
  EXPECT_EQ(material_map_library_live_count(), 1);
  EXPECT_EQ(instances_[0]->material_map, instances_[1]->material_map);
  // A map with one material instead of two stands for another mesh. The same effect needs a second
  // effect map for it, as sharing depends on the instance's own map too.
  rl_material_map* other_mesh = rl_material_map_new(handles_, 1);
  map_instance other;
  other.material_map = other_mesh;
  const int32_t c = material_effect_add(&other, sheen_, params(0, 100));
  EXPECT_EQ(material_map_library_live_count(), 2);
  advance_ms(150);
  material_effect_update();
  // At 150 ms the effects of 100 ms are over. The second map has lost its one user, while the
  // shared map stays for the instance whose effect lasts 200 ms.
  EXPECT_EQ(material_map_library_live_count(), 1);
  advance_ms(100);
  material_effect_update();
  EXPECT_EQ(material_map_library_live_count(), 0);
  (void)c;
  rl_material_map_release(other_mesh);
}

TEST_F(material_effects, a_base_only_effect_draws_the_meshs_own_materials) {
  // Taken from the library directly, with no instance involved; each successful get here is paired
  // with a release further down.
  material_map_library_entry* entry = material_map_library_get(flash_, own_map_);
  ASSERT_NE(entry, nullptr) << thread_scratch_text();
  ASSERT_EQ(entry->count, 2u);
  ASSERT_EQ(entry->layer_count, 1);
  for (uint32_t i = 0; i < entry->count; ++i) {
    EXPECT_EQ(entry->materials[i]->layer_count, 1);
    EXPECT_EQ(entry->materials[i]->layers[0].material, handles_[i]);
    EXPECT_EQ(entry->materials[i]->layers[0].flags, RL_LAYER_BASE);
  }
  EXPECT_EQ(material_map_library_pending_count(), 1);
  // A new entry waits as pending after the get; this step registers its map, which then reports
  // both materials.
  material_effect_register_pending();
  EXPECT_EQ(material_map_library_pending_count(), 0);
  EXPECT_EQ(material_map_material_count(entry->effect_map), 2u);
  // The sheen's material layer is not streamed in: it is dropped, the base stays.
  material_map_library_entry* sheen = material_map_library_get(sheen_, own_map_);
  ASSERT_NE(sheen, nullptr);
  EXPECT_EQ(sheen->layer_count, 1);
  material_map_library_release(sheen);
  material_map_library_release(entry);
  EXPECT_EQ(material_map_library_live_count(), 0);
  // The table has three rows, so index 7 finds none. The add below refuses it as well, and refuses
  // a null instance, without leaving a tracker behind.
  EXPECT_EQ(material_map_library_get(7, own_map_), nullptr);
  EXPECT_EQ(material_effect_add(instances_[0], 7, params(0, -1)), -1);
  EXPECT_EQ(material_effect_add(nullptr, flash_, params(0, -1)), -1);
  EXPECT_EQ(material_effect_tracker_count(), 0);
}

}  // namespace
