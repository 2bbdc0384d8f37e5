/*
 * Checks the device layer by running it over a null device and comparing the calls that one logs
 * with expected lines of text. The cached setters only record what is wanted, and
 * rl_device_commit_state sends what differs from the state the API already holds. Further tests
 * cover instance offsets, input layouts shared by format index, and the window messages that are
 * posted to a queue and handled later by whichever thread processes it. The log is cleared or
 * switched on just before the step under test, because object creation and state resets would
 * otherwise appear in it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/message.h"
#include "base/window.h"
#include "render/device/rl_gfx_device.h"
#include "tests/render/render_fixture.h"

namespace {

using render_test::expand;

// Objects the cases bind, by the names their expected lines use.
struct scene {
  rl_texture_handle a, b;
  rl_buffer_handle vb;
  rl_color_target rt;
  rl_depth_target depth;
  rl_state blend, ds;
};

struct cache_case {
  const char* name;
  // Plain function pointers, so the lambdas in the table can capture nothing and get the device
  // and the scene as arguments.
  void (*setup)(rl_device* d, const scene& s);  // committed before the log starts
  void (*steps)(rl_device* d, const scene& s);  // then these and one commit
  // A name in braces is replaced by that object's handle number before the comparison.
  std::vector<std::string> expected;
};

const cache_case CACHE_CASES[] = {
    {"the same blend state twice between draws is sent once",
     [](rl_device*, const scene&) {},
     [](rl_device* d, const scene& s) {
       rl_device_set_blend_cached(d, s.blend);
       rl_device_set_blend_cached(d, s.blend);
     },
     {"set_blend_state {blend}"}},
    {"texture A, B, A on slot 3 after A was committed sends nothing",
     [](rl_device* d, const scene& s) { rl_device_set_texture_cached(d, 3, s.a); },
     [](rl_device* d, const scene& s) {
       // The commit compares the final value with the committed one. A cache that only marked the
       // slot as touched would send A again.
       rl_device_set_texture_cached(d, 3, s.b);
       rl_device_set_texture_cached(d, 3, s.a);
     },
     {}},
    {"releasing a texture bound to slots 2 and 7 sends both slots null",
     [](rl_device* d, const scene& s) {
       // The log shows the release first and the null bindings after it, from the higher slot to
       // the lower.
       rl_device_set_texture_cached(d, 2, s.a);
       rl_device_set_texture_cached(d, 7, s.a);
     },
     [](rl_device* d, const scene& s) { rl_device_release_texture(d, s.a); },
     {"release_texture {a}", "set_texture 7 0", "set_texture 2 0"}},
    {"a released texture's slot sends what waits pending there",
     [](rl_device* d, const scene& s) { rl_device_set_texture_cached(d, 2, s.a); },
     [](rl_device* d, const scene& s) {
       // Slot 2 has A committed and B pending when A goes. The release may clear only what still
       // refers to A, so B survives and no null is sent before it.
       rl_device_set_texture_cached(d, 2, s.b);
       rl_device_release_texture(d, s.a);
     },
     {"release_texture {a}", "set_texture 2 {b}"}},
    {"an object that reuses a released object's name is sent",
     [](rl_device* d, const scene& s) { rl_device_set_texture_cached(d, 4, s.a); },
     [](rl_device* d, const scene& s) {
       // A new object can get the number of a released one. The release has to make the cache
       // forget what it committed, or the equal numbers would suppress the binding and the slot
       // would stay without the new object.
       rl_device_release_texture(d, s.a);
       rl_device_set_texture_cached(d, 4, s.a);
     },
     {"release_texture {a}", "set_texture 4 {a}"}},
    {"releasing an unbound texture leaves the slots alone",
     [](rl_device* d, const scene& s) { rl_device_set_texture_cached(d, 1, s.a); },
     [](rl_device* d, const scene& s) { rl_device_release_texture(d, s.b); },
     {"release_texture {b}"}},
    {"releasing the bound colour target keeps the depth target",
     [](rl_device* d, const scene& s) { rl_device_set_render_targets_cached(d, s.rt, s.depth); },
     [](rl_device* d, const scene& s) { rl_device_release_render_target_view(d, s.rt); },
     {"release_render_target_view {rt}", "set_render_targets 0 {depth}"}},
    {"releasing a vertex buffer clears every stream that holds it",
     [](rl_device* d, const scene& s) {
       // The streams hold the buffer at different offsets; the release matches on the buffer alone
       // and clears the whole binding, so offset 16 and stride 24 go out as zeros too.
       rl_device_set_stream_cached(d, 0, s.vb, 0, 24, 1, false);
       rl_device_set_stream_cached(d, 3, s.vb, 16, 24, 1, false);
     },
     [](rl_device* d, const scene& s) { rl_device_release_vertex_buffer(d, s.vb); },
     {"release_buffer {vb}", "set_stream_source 3 0 0 0 0 0", "set_stream_source 0 0 0 0 0 0"}},
    {"single states go in the fixed order, slots from the highest down",
     [](rl_device*, const scene&) {},
     [](rl_device* d, const scene& s) {
       // The calls are made in nearly the reverse of the order expected below, so a commit that
       // followed the call order would fail.
       rl_device_set_texture_cached(d, 0, s.a);
       // The sampler slots are given the blend handle, which is why their expected lines name
       // {blend}; only the number matters to the log.
       rl_device_set_sampler_cached(d, 1, s.blend);
       rl_device_set_texture_cached(d, 15, s.b);
       rl_device_set_sampler_cached(d, 9, s.blend);
       rl_device_set_stream_cached(d, 1, s.vb, 0, 12, 1, false);
       rl_device_set_stream_cached(d, 6, s.vb, 0, 12, 1, false);
       rl_device_set_alpha_test_cached(d, true, 7);
       rl_device_set_depth_stencil_cached(d, s.ds, 3);
       rl_device_set_blend_cached(d, s.blend);
       rl_device_set_render_targets_cached(d, s.rt, s.depth);
     },
     {"set_render_targets {rt} {depth}", "set_blend_state {blend}", "set_depth_stencil_state {ds} 3",
      "set_alpha_test 1 7", "set_stream_source 6 1 {vb} 0 12 0", "set_stream_source 1 1 {vb} 0 12 0",
      "set_texture 15 {b}", "set_texture 0 {a}", "set_sampler_state 9 {blend}", "set_sampler_state 1 {blend}"}},
    {"a new stencil reference alone sends the depth-stencil state",
     [](rl_device* d, const scene& s) { rl_device_set_depth_stencil_cached(d, s.ds, 1); },
     [](rl_device* d, const scene& s) { rl_device_set_depth_stencil_cached(d, s.ds, 2); },
     {"set_depth_stencil_state {ds} 2"}},
    {"a new depth range alone sends the viewport",
     [](rl_device*, const scene&) {},
     [](rl_device* d, const scene&) { rl_device_set_depth_range(d, 0.0f, 0.5f); },
     {"set_viewport 0 0 1280 720 0 0.5"}},
};

struct device_cache : render_test::renderer_fixture {
  scene s;
  std::map<std::string, double> names;

  void SetUp() override {
    // Has to come first: the device and the renderer's tables used below come from the base
    // fixture.
    renderer_fixture::SetUp();
    s.a = device->create_texture(64, 64, 1, 8, 0, 0, nullptr);
    s.b = device->create_texture(32, 32, 1, 8, 0, 0, nullptr);
    s.vb = device->create_vertex_buffer(nullptr, 256, 0);
    rl_texture_handle target = device->create_render_texture(128, 128, 1, 8, 0);
    s.rt = device->create_render_target_view(target);
    // The device's own depth target, which is why the reset test expects this same view to be
    // bound again.
    s.depth = device->get_default_depth_target();
    s.blend = renderer.tables.blend[5 * 8 + 5];
    s.ds = renderer.tables.depth_stencil[1 * 5 + 4];
    // Filled last, since it copies the handle numbers at this moment.
    names = {{"a", double(s.a.texture)}, {"b", double(s.b.texture)},      {"vb", double(s.vb.buffer)},
             {"rt", double(s.rt.view)},  {"depth", double(s.depth.view)}, {"blend", double(s.blend)},
             {"ds", double(s.ds)}};
    // Drops the lines of the creations above; the test of refused slots relies on it, as it
    // expects an empty log without clearing it first.
    gfx->clear_log();
  }
};

TEST_F(device_cache, sends_only_what_the_api_does_not_hold) {
  for (const cache_case& c : CACHE_CASES) {
    // All cases share one device and scene, so without the reset the bindings of one case would
    // count as already sent in the next.
    rl_device_reset_state(device);
    c.setup(device, s);
    rl_device_commit_state(device);
    // Has to stand before the steps, not after them: releases are logged as they are called, ahead
    // of the commit.
    gfx->clear_log();
    c.steps(device, s);
    rl_device_commit_state(device);
    std::vector<std::string> expected;
    for (const std::string& line : c.expected) expected.push_back(expand(line, names));
    EXPECT_EQ(log(), expected) << c.name;
    gfx->clear_log();
    // An empty second log shows that the first commit recorded everything it sent as held by the
    // API.
    rl_device_commit_state(device);
    EXPECT_EQ(log(), std::vector<std::string>{}) << c.name << ": a second commit sends nothing";
  }
}

TEST_F(device_cache, reset_sends_every_state_once_in_commit_order) {
  // Gives the reset something to undo: slot 5 must go out as null like the others, not as the
  // texture last bound.
  rl_device_set_texture_cached(device, 5, s.a);
  rl_device_commit_state(device);
  gfx->clear_log();
  rl_device_reset_state(device);
  rl_color_target color = device->get_default_color_target();
  // Eleven single states, then 16 streams, 16 textures and 16 samplers, then the closing reset
  // line: 60 in all. States that already had their default value are sent as well.
  std::vector<std::string> expected = {
      expand("set_render_targets {color} {depth}", {{"color", double(color.view)}, {"depth", double(s.depth.view)}}),
      "set_blend_state 0",
      "set_viewport 0 0 1280 720 0 1",
      "set_rasterizer_state 0",
      "set_depth_stencil_state 0 0",
      "set_scissor_rect 0 0 0 0",
      "set_vertex_shader 0",
      "set_pixel_shader 0",
      "set_vertex_format 0",
      "set_alpha_test 0 0",
      "set_index_buffer 0"};
  for (int i = 15; i >= 0; --i) expected.push_back("set_stream_source " + std::to_string(i) + " 0 0 0 0 0");
  for (int i = 15; i >= 0; --i) expected.push_back("set_texture " + std::to_string(i) + " 0");
  for (int i = 15; i >= 0; --i) expected.push_back("set_sampler_state " + std::to_string(i) + " 0");
  expected.push_back("reset_render_state");
  EXPECT_EQ(log(), expected);
  EXPECT_FALSE(rl_device_resetting());
}

TEST_F(device_cache, slots_and_streams_outside_the_cache_are_refused) {
  EXPECT_FALSE(rl_device_set_texture_cached(device, 16, s.a));
  EXPECT_STREQ(thread_scratch_text(), "Texture slot 16 is out of range (0..15).");
  EXPECT_FALSE(rl_device_set_sampler_cached(device, 40, s.blend));
  EXPECT_FALSE(rl_device_set_stream_cached(device, 16, s.vb, 0, 4, 1, false));
  // Nothing to send means that the refused calls left no trace in the pending state.
  rl_device_commit_state(device);
  EXPECT_EQ(log(), std::vector<std::string>{});
}

// Instance data starts at the first instance: by offset where draws cannot start at an instance,
// by the draw itself where they can.
TEST(device_first_instance, instance_streams_move_by_offset_only_without_d3d10_features) {
  struct profile_case {
    gfx_null_config profile;
    const char* stream;
    const char* draw;
  };
  // The first instance is 10 and the stride 32, so the offset becomes 10 * 32 = 320. With D3D10
  // features the offset stays 0 and the 10 appears as the last number of the draw.
  const profile_case cases[] = {
      {gfx_null_d3d9_profile(), "set_stream_source 4 1 {vb} 320 32 1", "draw 2 0 4 0"},
      {gfx_null_d3d10_profile(), "set_stream_source 4 1 {vb} 0 32 1", "draw 2 0 4 10"},
  };
  for (const profile_case& c : cases) {
    auto* gfx = new gfx_null_device(c.profile);
    rl_gfx_device device(gfx);
    ASSERT_TRUE(device.init(rl_display_settings{}));
    // Sends the full default state while logging is still off, so that the log below holds only
    // the stream and the draw.
    rl_device_reset_state(&device);
    rl_buffer_handle vb = device.create_vertex_buffer(nullptr, 1024, 0);
    std::map<std::string, double> names = {{"vb", double(vb.buffer)}};
    gfx->set_logging(true);
    rl_device_set_stream_cached(&device, 4, vb, 0, 32, 1, true);
    // Comes after the stream is set, so the offset of a stream already bound has to move as well.
    rl_device_set_first_instance(&device, 10);
    rl_device_commit_state(&device);
    device.draw(2, 0, 4);
    EXPECT_EQ(gfx->log_text(), (std::vector<std::string>{expand(c.stream, names), c.draw}));

    // The same binding again sends nothing; first instance 0 puts the plain offset back.
    gfx->clear_log();
    // The caller passes the plain offset 0 while the API may hold 320. The cache must take the
    // first instance into account before comparing, or it would send the stream again.
    rl_device_set_stream_cached(&device, 4, vb, 0, 32, 1, true);
    rl_device_commit_state(&device);
    EXPECT_EQ(gfx->log_text(), std::vector<std::string>{});
    rl_device_set_first_instance(&device, 0);
    rl_device_commit_state(&device);
    std::vector<std::string> back;
    // Only the profile that moved the offset has anything to put back.
    if (!c.profile.d3d10_features) back.push_back(expand("set_stream_source 4 1 {vb} 0 32 1", names));
    EXPECT_EQ(gfx->log_text(), back);
  }
}

// The input-layout table: a format index asked for again shares its layout, which goes with its
// last user; a format without elements makes no layout.
TEST(device_input_layouts, a_format_asked_for_twice_shares_one_layout_released_with_its_last_user) {
  auto* gfx = new gfx_null_device();
  rl_gfx_device device(gfx);
  ASSERT_TRUE(device.init(rl_display_settings{}));
  // Counted from here because the device's init may have made formats of its own.
  const uint64_t made = gfx->count(gfx_op::create_vertex_format);
  const rl_vertex_format a = device.create_vertex_format(0);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(device.create_vertex_format(0), a);
  const rl_vertex_format b = device.create_vertex_format(1);
  EXPECT_NE(b, a);
  // Three requests, two layouts: the repeated index only added a user.
  EXPECT_EQ(gfx->count(gfx_op::create_vertex_format), made + 2);
  EXPECT_EQ(device.input_layout_count(), 2u);
  device.release_vertex_format(a);
  EXPECT_EQ(gfx->count(gfx_op::release_vertex_format), 0u) << "the second user keeps it";
  // Format 0 was asked for twice, so it takes this second release to free its layout; format 1
  // goes with its single one.
  device.release_vertex_format(a);
  device.release_vertex_format(b);
  EXPECT_EQ(gfx->count(gfx_op::release_vertex_format), 2u);
  EXPECT_EQ(device.input_layout_count(), 0u);
  EXPECT_NE(device.create_vertex_format(0), 0u) << "made again after its release";
}

// Records the window messages it handles with the thread that handled them.
class message_device : public rl_gfx_device {
 public:
  message_device() : rl_gfx_device(new gfx_null_device()) {}
  struct handled {
    uint32_t message;
    uintptr_t wparam;
    std::thread::id thread;
  };
  std::vector<handled> seen;
  // Writes the mode straight into the device's data, so a test can choose its starting state
  // without a mode change.
  void set_mode(bool windowed, uint32_t width, uint32_t height) {
    mutable_data().windowed = windowed ? 1 : 0;
    mutable_data().width = width;
    mutable_data().height = height;
  }
  void handle_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    seen.push_back({message, wparam, std::this_thread::get_id()});
    // Handing the message on keeps the base class's handling, which the resize and window size
    // checks depend on.
    rl_gfx_device::handle_window_message(message, wparam, lparam);
  }
};

TEST(device_window_queue, alt_enter_toggles_windowed_once_per_key_down) {
  struct key_case {
    uintptr_t key;
    intptr_t lparam;
    bool toggles;
  };
  const key_case cases[] = {
      {13, KEY_LPARAM_ALT, true},  // Alt+Enter
      {13, 0, false},              // Enter without Alt
      {14, KEY_LPARAM_ALT, false},
  };
  for (const key_case& c : cases) {
    message_device device;
    // Read from the device instead of assumed, so the check holds whichever mode a new device
    // starts in.
    bool before = device.windowed();
    device.post_window_message(WM_SYSKEYDOWN, c.key, c.lparam);
    device.post_window_message(WM_KEYDOWN, 13, KEY_LPARAM_ALT);  // not wanted: never queued
    // One message, not two: the plain key-down was turned away when it was posted, before any
    // processing.
    EXPECT_EQ(device.queued_window_messages(), 1u);
    device.process_window_messages();
    EXPECT_EQ(device.windowed(), c.toggles ? !before : before) << c.key << ' ' << c.lparam;
    EXPECT_EQ(device.queued_window_messages(), 0u);
    EXPECT_TRUE(device.seen.empty()) << "system keys are not handed to the back end";
  }
}

TEST(device_window_queue, messages_are_handled_in_order_on_the_processing_thread) {
  message_device device;
  // The cast holds because message_device builds its base on a gfx_null_device.
  auto* gfx = static_cast<gfx_null_device*>(device.gfx());
  gfx->set_logging(true);
  // The low 16 bits carry the width and the next 16 the height. The wparam values 1, 2 and 3 serve
  // as tags that reveal the order of handling.
  device.post_window_message(WM_SIZE, 1, 640 | 360 << 16);
  device.post_window_message(WM_SIZE, 2, 0 | 200 << 16);  // a zero width changes nothing
  device.post_window_message(WM_SIZE, 3, 800 | 600 << 16);
  std::thread::id processor;
  std::thread render([&] {
    processor = std::this_thread::get_id();
    device.process_window_messages();
  });
  // The join also makes it valid to read processor and seen here, as the other thread wrote them.
  render.join();
  ASSERT_EQ(device.seen.size(), 3u);
  for (uintptr_t i = 0; i < 3; ++i) {
    EXPECT_EQ(device.seen[i].wparam, i + 1);
    EXPECT_EQ(device.seen[i].thread, processor);
  }
  // Three messages were handled but only two resize: the one with zero width reaches the handler
  // and stops there.
  EXPECT_EQ(gfx->log_text(), (std::vector<std::string>{"resize_back_buffer 640 360", "resize_back_buffer 800 600"}));
}

// A windowed device takes the window's new size as the size its next reset applies; a full-screen
// one keeps its mode.
TEST(device_window_queue, a_windowed_device_takes_the_window_size) {
  for (bool windowed : {true, false}) {
    message_device device;
    device.set_mode(windowed, 1280, 720);
    device.post_window_message(WM_SIZE, 0, 640 | 360 << 16);
    // Its height of 200 must not be taken either: the windowed device keeps 640 x 360 as a whole.
    device.post_window_message(WM_SIZE, 0, 0 | 200 << 16);
    device.process_window_messages();
    EXPECT_EQ(device.width(), windowed ? 640u : 1280u) << windowed;
    EXPECT_EQ(device.height(), windowed ? 360u : 720u) << windowed;
  }
}

}  // namespace
