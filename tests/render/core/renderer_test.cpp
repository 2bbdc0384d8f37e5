// The renderer core over the null device: start-up and shut-down order, device choice and
// fallback, display modes, multisample validation, clears, the device check's reset road, the
// render command queue and the occlusion query pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/cfile.h"
#include "base/message.h"
#include "base/sync.h"
#include "platform/gfx/gfx_null_device.h"
#include "render/core/rl_context.h"
#include "render/core/rl_device_choice.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_query_pool.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/core/rl_shader_library.h"
#include "render/device/rl_display_mode.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "render/scene/compiled_group.h"
#include "render/scene/corona.h"
#include "render/scene/scene_membership.h"
#include "render/scene/scene_renderer.h"
#include "render/scene/sky.h"
#include "render/scene/sky_draw.h"
#include "render/scene/visibility_queries.h"
#include "tests/build_paths.h"

namespace {

// hardware() is handed to the renderer as a plain function, so the tests steer it through this
// global and the next one. Both must be set before start(), and TearDown puts them back for the
// next case.
gfx_null_config g_hardware_profile;
bool g_fail_d3d10 = false;

gfx_device* hardware(bool d3d9_profile) {
  gfx_null_config config = d3d9_profile ? gfx_null_d3d9_profile() : g_hardware_profile;
  // Only the Direct3D 10 request is made to fail, so the fallback still finds a working Direct3D 9
  // device.
  config.fail_init = !d3d9_profile && g_fail_d3d10;
  return new gfx_null_device(config);
}

// The whole factory start-up on a device made by `hardware`; shut down at the end.
struct started_renderer : testing::Test {
  // Both pointers are set by start() and belong to the started renderer, not to the fixture: they
  // are dead after rl_factory_shutdown until start() succeeds again.
  rl_renderer* renderer = nullptr;
  gfx_null_device* gfx = nullptr;

  bool start(bool d3d10 = true, bool d3d9 = true, rl_display_settings settings = {}) {
    rl_device_choice& choice = rl_device_choice_get();
    choice = rl_device_choice{};
    choice.d3d10_enabled = d3d10;
    choice.d3d9_enabled = d3d9;
    choice.hardware = hardware;
    if (!rl_factory_startup(settings)) return false;
    renderer = rl_renderer::instance();
    gfx = static_cast<gfx_null_device*>(static_cast<rl_gfx_device*>(renderer->main_device)->gfx());
    gfx->set_logging(true);
    // Calls made during the start-up are dropped here, so the log and the counters show only what
    // a test does afterwards.
    gfx->clear_log();
    gfx->reset_counts();
    return true;
  }

  // Some tests call this between their cases and some shut the factory down themselves, so it has
  // to work when nothing is started; gtest calls it once more at the end.
  void TearDown() override {
    if (rl_factory_started()) rl_factory_shutdown();
    rl_object_pools_reset();  // the pools' storage went with the factory's memory
    g_hardware_profile = gfx_null_d3d10_profile();
    g_fail_d3d10 = false;
  }

  // Index of the first logged call of `op` at or after `from`; -1 when none.
  int find(gfx_op op, int from = 0) const {
    std::vector<gfx_call> log = gfx->log();
    for (int i = from; i < static_cast<int>(log.size()); ++i)
      if (log[i].op == op) return i;
    return -1;
  }
};

TEST_F(started_renderer, device_choice_profiles_fallback_and_refusal) {
  struct {
    const char* what;
    bool d3d10, d3d9, fail_d3d10;
    bool starts, d3d10_features;
  } cases[] = {
      {"both roles", true, true, false, true, true},
      {"-nod3d10 takes the d3d9 profile", false, true, false, true, false},
      {"a failed d3d10 init falls back to d3d9", true, true, true, true, false},
      {"-nod3d9 alone keeps d3d10", true, false, false, true, true},
  };
  for (const auto& c : cases) {
    g_fail_d3d10 = c.fail_d3d10;
    ASSERT_EQ(start(c.d3d10, c.d3d9), c.starts) << c.what << ": " << thread_scratch_text();
    EXPECT_TRUE(renderer->main_device->is_enabled()) << c.what;
    EXPECT_EQ(renderer->main_device->supports_d3d10_features(), c.d3d10_features) << c.what;
    EXPECT_EQ(renderer->gpu_count, 1u) << c.what;
    EXPECT_EQ(renderer->flags & RL_RENDERER_LINKED_GPUS, 0u) << c.what;
    // Switches 6 and 7 are honoured only with the d3d10 features.
    EXPECT_EQ(renderer->applied.switches[5], c.d3d10_features ? 1 : 0) << c.what;
    TearDown();
  }
  EXPECT_FALSE(start(false, false));
  EXPECT_STREQ(thread_scratch_text(), "Failed to load Direct3D DLLs.");
}

TEST_F(started_renderer, shut_down_runs_the_steps_and_releases_in_order) {
  ASSERT_TRUE(start());
  EXPECT_EQ(rl_renderer_metrics_live_count(), 1);
  // The test never frees this query, so the shut-down has to manage with one still handed out.
  rl_query_handle held = rl_query_begin(renderer);
  ASSERT_NE(held.index, -1);
  rl_factory_shutdown();
  std::vector<std::string> steps;
  for (int i = 0; i < rl_factory_trace_count(); ++i) steps.push_back(rl_factory_trace(i));
  // The whole list is compared, so an added, missing or moved step fails. The checks after it use
  // global lookups, because the fixture's renderer pointer is dead by now.
  EXPECT_EQ(steps, (std::vector<std::string>{"mesh recompile", "outline colours", "projector", "shader library unload",
                                             "release singletons", "shadow system", "class registry",
                                             "renderer release", "factory pool free", "skin bone pools"}));
  EXPECT_EQ(rl_renderer::instance(), nullptr);
  EXPECT_EQ(rl_renderer_live_count(), 0);
  EXPECT_EQ(rl_renderer_metrics_live_count(), 0);
  EXPECT_EQ(rl_context_device(), nullptr);
  EXPECT_FALSE(rl_factory_started());
}

// The start-up's own steps: the outline colour table emptied (again at the shut-down), the star
// field built and the meteors resting on their free list, the orbital shader and the visibility
// query box made for the device, and the deformation weight pages made once: a second start-up
// keeps the weights handed out before it.
TEST_F(started_renderer, the_start_up_empties_the_outlines_builds_the_sky_and_keeps_the_weight_pages) {
  cf_init(build_paths::data_dir().c_str());
  // The outlines, the star field and the meteors' free list are first put into states that a
  // start-up must not leave, so the checks below prove work done by this start().
  rl_outline_colours[3] = 0x00FF00FFu;
  rl_outline_colour_count = 4;
  star_field().built = false;
  star_field().points[0][2] = 0;
  meteor_shower().free_head = -1;
  ASSERT_TRUE(start()) << thread_scratch_text();
  ASSERT_GE(rl_shader_find("zvk-orbital"), 0) << "build the content first";
  EXPECT_EQ(rl_outline_colour_count, 0);
  EXPECT_TRUE(std::all_of(std::begin(rl_outline_colours), std::end(rl_outline_colours),
                          [](uint32_t c) { return c == 0xFFFFFFFFu; }));
  EXPECT_TRUE(star_field().built);
  EXPECT_NE(star_field().points[0][2], 0) << "the first point star has a size";
  EXPECT_EQ(meteor_shower().free_head, 0);
  EXPECT_TRUE(orbital_shader_known());
  // The box exists for this device already: asking again makes no buffer.
  EXPECT_TRUE(rl_vis_query_startup());
  EXPECT_EQ(gfx->count(gfx_op::create_vertex_buffer), 0u);
  EXPECT_EQ(gfx->count(gfx_op::create_index_buffer), 0u);

  uint8_t* held = deformation_weights_alloc(1000);
  ASSERT_NE(held, nullptr);
  // Counted while the 1,000 weights are held. Had the second start-up made the pages anew, these
  // would be free again and the count would be higher.
  const size_t free_pages = deformation_weights_free_pages();
  rl_outline_colour_count = 2;
  rl_vis_query_shutdown();  // as the render world's shut-down does, while the device lives
  rl_factory_shutdown();
  EXPECT_EQ(rl_outline_colour_count, 0) << "the shut-down empties the table too";
  rl_object_pools_reset();
  ASSERT_TRUE(start()) << thread_scratch_text();
  EXPECT_EQ(deformation_weights_free_pages(), free_pages) << "the second start-up kept the weights in use";
  // The pointer dates from before the shut-down and can be returned here only because the pages
  // were kept.
  deformation_weights_free(held);
  EXPECT_GT(deformation_weights_free_pages(), free_pages);
  rl_vis_query_shutdown();
  // Done by hand and not left to TearDown, so that the factory is shut down before cf_shutdown.
  rl_factory_shutdown();
  cf_shutdown();
}

// The class registry outlives a shut-down: a second start-up carves every class again, each with
// its capacity.
TEST_F(started_renderer, a_second_start_up_carves_the_registered_classes_with_their_capacities) {
  ASSERT_TRUE(start());
  rl_factory_shutdown();
  rl_object_pools_reset();
  ASSERT_NE(rl_factory_registry_get(), nullptr);
  ASSERT_NE(rl_factory_class_find("rl_corona_instance"), nullptr);
  ASSERT_TRUE(start());
  std::vector<rl_compiled_render_group*> groups;
  while (rl_compiled_render_group* g = rl_compiled_render_group::create()) groups.push_back(g);
  // create() returns null once the pool is used up, which ends the loop: 1,024 objects come out
  // and the next call gets none.
  EXPECT_EQ(groups.size(), 1024u) << "the 1,025th is refused";
  std::vector<rl_corona_instance*> coronas;
  while (rl_corona_instance* c = rl_corona_instance::create()) coronas.push_back(c);
  EXPECT_EQ(coronas.size(), 300u) << "the 301st is refused";
  for (rl_compiled_render_group* g : groups) g->release();
  for (rl_corona_instance* c : coronas) c->release();
}

TEST_F(started_renderer, the_renderer_releases_its_device_objects_in_order) {
  ASSERT_TRUE(start());
  rl_renderer_release_device_objects(renderer);
  int queries = find(gfx_op::release_query);
  int rings = find(gfx_op::release_buffer);
  int formats = find(gfx_op::release_vertex_format);
  int blends = find(gfx_op::release_blend_state);
  // find() gives the first call of each kind, so the chain compares where the groups begin. An
  // operation that was never logged gives -1 and fails its comparison as well.
  EXPECT_GE(queries, 0);
  EXPECT_GT(rings, queries);
  EXPECT_GT(formats, rings);
  EXPECT_GT(blends, formats);
  EXPECT_EQ(gfx->count(gfx_op::release_query), RL_QUERY_POOL_SIZE);
  EXPECT_EQ(gfx->count(gfx_op::release_buffer), 6u);
}

TEST_F(started_renderer, clear_converts_the_colour_bytes_and_linked_flag) {
  ASSERT_TRUE(start());
  // The bytes from the top are alpha, red, green and blue: 0x80 = 128 gives 128 / 255, about
  // 0.502, and 0xFF gives 1, so the log reads 1 0 0 and then the alpha.
  const uint32_t color = 0x80FF0000;
  rl_clear(&color, renderer, RL_CLEAR_COLOR, 1.0f, 0);
  rl_clear(&color, renderer, RL_CLEAR_LINKED_COLOR, 1.0f, 0);  // single GPU: nothing
  renderer->flags |= RL_RENDERER_LINKED_GPUS;
  rl_clear(&color, renderer, RL_CLEAR_LINKED_COLOR, 1.0f, 0);  // linked: colour
  char alpha[32];
  snprintf(alpha, sizeof alpha, "%.9g", double(128 / 255.0f));
  std::string red = std::string("clear 1 0 0 ") + alpha;
  std::vector<std::string> clears = gfx->log_text(gfx_op::clear);
  // All three calls reach the device, the second one too. The field after the colour tells whether
  // colour is cleared: 1, then 0 for the linked request on a single GPU, then 1 once the flag is
  // set.
  ASSERT_EQ(clears.size(), 3u);
  EXPECT_EQ(clears[0].rfind(red + " 1", 0), 0u) << clears[0];
  EXPECT_EQ(clears[1].rfind(red + " 0", 0), 0u) << clears[1];
  EXPECT_EQ(clears[2].rfind(red + " 1", 0), 0u) << clears[2];
}

// The hook is a lambda without captures, so it hands its result over through this global and reads
// the device from the next one.
int g_reset_hook_at = -1;
gfx_null_device* g_reset_gfx = nullptr;

TEST_F(started_renderer, must_reset_runs_release_apply_reset_hook_and_recreate_in_order) {
  ASSERT_TRUE(start());
  g_reset_gfx = gfx;
  // The log's length at the time of the hook is the index the next call will get. With the apply
  // at index k the hook reads at least k + 1, and a ring created straight afterwards has exactly
  // the hook's value, hence the less-or-equal below.
  renderer->device_reset_hook = [](const void*) { g_reset_hook_at = static_cast<int>(g_reset_gfx->log().size()); };
  gfx->config().status = GFX_DEVICE_NEEDS_RESET;
  rl_renderer_check_device(renderer);
  int release_query = find(gfx_op::release_query);
  int release_ring = find(gfx_op::release_buffer, release_query);
  int apply = find(gfx_op::apply_display_settings, release_ring);
  int create_ring = find(gfx_op::create_vertex_buffer, apply);
  int create_query = find(gfx_op::create_query, create_ring);
  EXPECT_GE(release_query, 0);
  EXPECT_GT(release_ring, release_query);
  EXPECT_GT(apply, release_ring);
  EXPECT_GT(g_reset_hook_at, apply);
  EXPECT_LE(g_reset_hook_at, create_ring);
  EXPECT_GT(create_query, create_ring);
  EXPECT_EQ(renderer->device_status, RL_DEVICE_MUST_RESET);
  EXPECT_EQ(gfx->count(gfx_op::create_query), RL_QUERY_POOL_SIZE);

  // A lost device releases nothing and draws on; only the present is skipped.
  gfx->config().status = GFX_DEVICE_LOST;
  gfx->clear_log();
  gfx->reset_counts();
  rl_renderer_check_device(renderer);
  rl_begin_frame(renderer);
  rl_end_frame(renderer);
  EXPECT_EQ(find(gfx_op::release_query), -1);
  EXPECT_EQ(find(gfx_op::apply_display_settings), -1);
  EXPECT_EQ(gfx->count(gfx_op::clear), 1u);
  EXPECT_EQ(gfx->count(gfx_op::end_scene), 1u);
  EXPECT_EQ(gfx->count(gfx_op::present), 0u);
  gfx->config().status = GFX_DEVICE_READY;
  rl_renderer_check_device(renderer);
  rl_end_frame(renderer);
  EXPECT_EQ(gfx->count(gfx_op::present), 1u);
  // Only rl_end_frame was repeated once the device was ready. The count of 2 covers both ended
  // frames, so a frame that is not presented counts too.
  EXPECT_EQ(renderer->frame_count, 2u);
}

TEST_F(started_renderer, multisample_level_falls_to_the_highest_supported) {
  struct {
    // A level stands for two to that power samples, as the cases show: 4 samples are level 2, so a
    // request for 6 falls to 2, while 3 on a device with 8 samples stays.
    uint32_t max_samples, requested, expected;
  } cases[] = {{2, 2, 1}, {2, 1, 1}, {8, 3, 3}, {4, 6, 2}};
  for (const auto& c : cases) {
    g_hardware_profile = gfx_null_d3d10_profile();
    g_hardware_profile.max_samples = c.max_samples;
    rl_display_settings settings;
    settings.quality.multisample = c.requested;
    ASSERT_TRUE(start(true, true, settings));
    EXPECT_EQ(renderer->applied.multisample, c.expected) << c.max_samples << " " << c.requested;
    TearDown();
  }
  rl_renderer bare;
  bare.requested.multisample = 2;
  rl_renderer_validate_multisample(&bare);  // no device: nothing is supported
  EXPECT_EQ(bare.requested.multisample, 0u);
}

TEST_F(started_renderer, queries_run_out_and_stale_handles_are_refused) {
  ASSERT_TRUE(start());
  std::vector<rl_query_handle> handles;
  for (int i = 0; i < RL_QUERY_POOL_SIZE; ++i) handles.push_back(rl_query_begin(renderer));
  EXPECT_EQ(handles.back().index, RL_QUERY_POOL_SIZE - 1);
  rl_query_handle none = rl_query_begin(renderer);
  EXPECT_EQ(none.index, -1);
  EXPECT_EQ(none.generation, -1);
  rl_query_handle old = handles[5];
  // 0 is the answer for a live handle here; the -1 further down is for a refused one, so a caller
  // can tell them apart.
  EXPECT_EQ(rl_query_result(renderer, old), 0);
  rl_query_pool_release_all(renderer);
  rl_query_pool_create(renderer);
  gfx->clear_log();
  rl_query_end(renderer, old);
  rl_query_free(renderer, old);
  EXPECT_EQ(rl_query_result(renderer, old), -1);
  EXPECT_TRUE(gfx->log().empty()) << "a stale handle touches no query";
  rl_query_handle fresh = rl_query_begin(renderer);
  EXPECT_EQ(fresh.index, 0) << "release_all freed every element";
  EXPECT_EQ(fresh.generation, old.generation + 1);
}

// ---- render commands ----

std::vector<std::pair<uint32_t, uintptr_t>> g_ran;

// A handler gets the argument but not the kind, so the first member is always 0 and the tests look
// at the second alone.
void record(uintptr_t argument) { g_ran.push_back({0, argument}); }

struct commands : testing::Test {
  void SetUp() override {
    g_ran.clear();
    for (uint32_t kind = 0; kind < RL_CMD_KIND_COUNT; ++kind) rl_render_command_set_handler(kind, record);
    rl_render_commands_set_exhaustion_hook(render_commands_flush);
  }
  void TearDown() override {
    // Commands still queued run while their handlers are installed, so that none is left over for
    // the next test.
    rl_run_render_commands();
    for (uint32_t kind = 0; kind < RL_CMD_KIND_COUNT; ++kind) rl_render_command_set_handler(kind, nullptr);
    rl_scene_install_command_handlers();  // the scene's, which the program installs once at start
  }
};

TEST_F(commands, two_hundred_deferred_commands_run_in_issue_order) {
  int nodes = fober_queue_nodes_free();
  rl_render_commands_set_deferred(true);
  for (uintptr_t i = 0; i < 200; ++i) {
    rl_queue_render_command(RL_CMD_SCENE_ADD_ENTITY, i);
    // i counts from 0, so 127 is the 128th command and takes the last record. The 129th finds the
    // pool empty: the hook runs the 128 queued ones and the new one follows them, which keeps the
    // issue order.
    if (i == 127) {
      EXPECT_TRUE(g_ran.empty()) << "nothing runs before the pool is exhausted";
    }
    if (i == 128) {
      EXPECT_EQ(g_ran.size(), 129u) << "the exhaustion hook ran the first 128, then this one";
    }
  }
  // Turned on again so that the check below shows the run itself ending the deferral.
  rl_render_commands_set_deferred(true);
  rl_run_render_commands();
  ASSERT_EQ(g_ran.size(), 200u);
  for (uintptr_t i = 0; i < 200; ++i) EXPECT_EQ(g_ran[i].second, i);
  EXPECT_FALSE(rl_render_commands_deferred());
  EXPECT_EQ(rl_render_commands_queued(), 0);
  EXPECT_EQ(fober_queue_nodes_free(), nodes);
}

TEST_F(commands, kinds_seven_and_thirteen_up_do_nothing_and_six_releases) {
  struct counted : rl_base_object {
    int* released;
    explicit counted(int* r) : released(r) {}
    void release() override { ++*released; }
  };
  int released = 0;
  counted object(&released);
  for (uint32_t kind : {7u, 13u, 200u}) rl_queue_render_command(kind, 1);
  rl_queue_render_command(RL_CMD_RELEASE_OBJECT, reinterpret_cast<uintptr_t>(&object));
  rl_queue_render_command(RL_CMD_MATERIAL_OVERRIDE, 9);
  rl_run_render_commands();
  EXPECT_EQ(released, 1);
  // Only the material override reaches record(), although SetUp set that handler on every kind
  // below RL_CMD_KIND_COUNT. The release goes to the object itself and not to a handler.
  ASSERT_EQ(g_ran.size(), 1u);
  EXPECT_EQ(g_ran[0].second, 9u);
}

TEST_F(commands, a_second_thread_waits_for_records_to_come_back) {
  rl_render_commands_set_deferred(true);
  for (uintptr_t i = 0; i < RL_RENDER_COMMAND_POOL_SIZE; ++i) rl_queue_render_command(RL_CMD_SCENE_ADD_ENTITY, i);
  std::atomic<bool> queued{false};
  std::thread producer([&] {
    // 1000 lies outside the arguments queued above, 0 to 127, and so marks the producer's command.
    rl_queue_render_command(RL_CMD_SCENE_ADD_ENTITY, 1000);
    queued = true;
  });
  EXPECT_FALSE(queued.load()) << "the pool is empty: the producer yields";
  // The hand-off runs the queue; the producer's record then goes in and runs at the next one.
  rl_run_render_commands();
  // The producer can finish only after the run above has given records back; joining it earlier
  // would wait for ever.
  producer.join();
  EXPECT_TRUE(queued.load());
  rl_run_render_commands();
  ASSERT_EQ(g_ran.size(), RL_RENDER_COMMAND_POOL_SIZE + 1u);
  EXPECT_EQ(g_ran.back().second, 1000u);
}

// ---- display modes ----

TEST(display_mode, choice_by_area_then_aspect_and_kept_window_sizes) {
  const rl_display_mode modes[] = {{1680, 1050, 60, 1, 0}, {1920, 1080, 60, 1, 0}};
  rl_display_settings out;
  // The request covers 1920 x 1200 = 2,304,000 pixels. 1920 x 1080 misses that by 230,400 and 1680
  // x 1050 by 540,000, so the larger mode wins on area although the smaller one has the requested
  // 1.6 aspect.
  ASSERT_TRUE(rl_choose_display_mode(&out, modes, 2, 1920, 1200, 60, 0, false));
  EXPECT_EQ(out.width, 1920u);
  EXPECT_EQ(out.height, 1080u);
  EXPECT_FLOAT_EQ(out.aspect, 1920.0f / 1080.0f);
  EXPECT_FALSE(out.windowed);

  // Equal area: the matching flag wins over the first listed.
  const rl_display_mode flagged[] = {{1280, 720, 60, 1, 1}, {1280, 720, 60, 1, 0}};
  // Both modes agree in size and rate, so the requested flag 0 decides, and only the second one
  // has it.
  ASSERT_TRUE(rl_choose_display_mode(&out, flagged, 2, 1280, 720, 60, 0, true));
  EXPECT_EQ(out.mode_flag, 0);

  rl_gfx_device device(new gfx_null_device);
  rl_display_settings settings;
  // Only the width is marked to be kept. By area, 1000 x 1080 = 1,080,000 is nearer to 1680 x 1050
  // (684,000 off) than to 1920 x 1080 (993,600 off), so the height becomes 1050.
  settings.flags = DISPLAY_FLAG_SAVED_OPTIONS | DISPLAY_FLAG_KEEP_WIDTH;
  settings.width = 1000;
  settings.height = 1080;
  settings.windowed = true;
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(rl_device_setup_window(&device, &out, settings, modes, 2, &width, &height, nullptr));
  EXPECT_EQ(width, 1000u) << "a width outside the list is kept in a window";
  EXPECT_EQ(height, 1050u) << "the closest mode's height, as the height is not kept";
  EXPECT_FLOAT_EQ(out.aspect, 1000.0f / 1050.0f);

  // The window function is set for the whole program, so the failing one has to be taken out again
  // at the end.
  rl_set_window_create([](int, int, bool, void*) { return false; });
  EXPECT_FALSE(rl_device_setup_window(&device, &out, settings, modes, 2, &width, &height, nullptr));
  EXPECT_STREQ(thread_scratch_text(), "Failed to create window.");
  rl_set_window_create(nullptr);
}

// ---- the class registry ----

TEST(class_registry, descriptors_form_a_ring_in_registration_order) {
  // Static because the registry links the descriptors themselves into its ring and still holds
  // them after the test.
  static rl_factory_class_desc a, b, c;
  a.name = "a";
  b.name = "b";
  c.name = "c";
  const rl_factory_registry* before = rl_factory_registry_get();
  // Classes registered earlier may be in the ring already, or there may be no registry yet; the
  // count check works from either start.
  int32_t base = before ? before->count : 0;
  for (rl_factory_class_desc* d : {&a, &b, &c}) ASSERT_TRUE(rl_factory_register_class(d));
  const rl_factory_registry* registry = rl_factory_registry_get();
  ASSERT_NE(registry, nullptr);
  EXPECT_EQ(registry->count, base + 3);
  EXPECT_EQ(a.next, &b);
  EXPECT_EQ(b.next, &c);
  EXPECT_EQ(c.next, registry->first) << "the last closes the ring";
  EXPECT_EQ(registry->first->previous, &c);
  rl_factory_class_created(&a);
  rl_factory_class_created(&a);
  rl_factory_class_released(&a);
  EXPECT_EQ(a.live_count, 1);
  // The peak stays at 2 after the release brings the live count from 2 down to 1.
  EXPECT_EQ(a.max_live_count, 2);
}

}  // namespace
