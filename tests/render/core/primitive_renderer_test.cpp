// The primitive renderer on the null device: strip joins, the immediate buffer's limit, line
// batches, and deferred frames recorded on one thread and replayed on another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "base/sync.h"
#include "render/core/draw.h"
#include "render/core/rl_context.h"
#include "render/core/rl_draw_state.h"
#include "render/resources/material.h"
#include "tests/render/core/prim_fixture.h"

namespace {

using render_test::prim_fixture;

const rl_state_word WORD_2D = 0x7F800005u;

struct primitive_renderer : prim_fixture {
  // A logged draw reads as the operation, the primitive type, the primitive count and the bytes of
  // one vertex: a strip of ten 28-byte vertices gives draw_user 0 8 28.
  std::vector<std::string> draws() const { return log(gfx_op::draw_user); }
};

// The strip holds 4 + 2 + 4 = 10 vertices, and n vertices make n - 2 triangles, so 8. The two
// extra ones repeat the neighbouring corners, so the triangles between the quads have no area.
TEST_F(primitive_renderer, two_quads_in_one_strip_join_into_ten_vertices_and_eight_triangles) {
  rl_prim_begin(&WORD_2D, 4);
  auto* a = static_cast<rl_vertex_2d*>(rl_prim_reserve(&renderer, 4));
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 4; ++i) a[i].x = float(i + 1);
  auto* b = static_cast<rl_vertex_2d*>(rl_prim_reserve(&renderer, 4));
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 4; ++i) b[i].x = float(i + 10);
  EXPECT_EQ(batch()->vertices, 10);
  const auto* all = reinterpret_cast<const rl_vertex_2d*>(prim->immediate);
  EXPECT_EQ(b, all + 6) << "the quad follows its two join vertices";
  // The caller writes b only after the reserve has returned, so the join vertex that repeats b[0]
  // must be filled in later. The flush also converts positions in place, which is why the checks
  // below compare vertices with each other and not with 4 or 10.
  rl_prim_flush(&renderer);
  EXPECT_EQ(draws(), std::vector<std::string>{"draw_user 0 8 28"});
  // Join: the first quad's last vertex twice... converted in place like the rest.
  EXPECT_EQ(all[4].x, all[3].x);
  EXPECT_EQ(all[5].x, all[6].x) << "the second quad's first vertex completes the join";
  EXPECT_NE(all[4].x, all[5].x);
}

// Winding alternates along a triangle strip, so a second piece must start at an even index to keep
// its facing. After 3 vertices, two join vertices would start it at 5, while three start it at 6,
// and 3 + 3 + 4 = 10.
TEST_F(primitive_renderer, an_odd_batch_gets_three_join_vertices_and_a_line_batch_ignores_its_odd_vertex) {
  rl_prim_begin(&WORD_2D, 4);
  ASSERT_NE(rl_prim_reserve(&renderer, 3), nullptr);
  ASSERT_NE(rl_prim_reserve(&renderer, 4), nullptr);
  EXPECT_EQ(batch()->vertices, 10);
  rl_prim_flush(&renderer);
  // Kind 0 draws separate lines of two vertices each: five vertices make 5 / 2 = 2 lines, and the
  // fifth goes unused.
  rl_prim_begin(&WORD_2D, 0);
  ASSERT_NE(rl_prim_reserve(&renderer, 5), nullptr);
  rl_prim_flush(&renderer);
  EXPECT_EQ(draws(), (std::vector<std::string>{"draw_user 0 8 28", "draw_user 1 2 28"}));
}

TEST_F(primitive_renderer, a_reserve_above_the_immediate_buffer_is_refused_after_one_flush) {
  struct limit {
    int32_t kind, fits, refused;
  };
  // With the 28-byte vertex logged for kind 4, 877 vertices take 24,556 bytes and 878 take 24,584,
  // so the limit lies between the two.
  for (limit l : {limit{4, 877, 878}, limit{6, 1024, 1025}}) {
    rl_prim_begin(&WORD_2D, l.kind);
    EXPECT_EQ(rl_prim_reserve(&renderer, l.refused), nullptr) << l.kind;
    EXPECT_NE(rl_prim_reserve(&renderer, l.fits), nullptr) << l.kind;
    // A second large piece does not fit behind the first: the batch is drawn and begun again.
    EXPECT_NE(rl_prim_reserve(&renderer, l.fits), nullptr) << l.kind;
    rl_prim_flush(&renderer);
  }
  // Two draws for each kind: one when the second large piece pushes out the first, one from the
  // closing flush. The refused reserve meets an empty batch and draws nothing.
  EXPECT_EQ(draws().size(), 4u);
}

TEST_F(primitive_renderer, positions_convert_from_pixels_to_clip_space) {
  rl_vertex_2d v[3] = {{640, 360, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {1280, 720, 0, 0, 0, 0, 0}};
  // x becomes 2x / 1280 - 1 and y becomes 1 - 2y / 720, so y turns from pointing down to pointing
  // up: (640, 360) lands on (0, 0) and the corner (1280, 720) on (1, -1).
  rl_convert_2d_positions(v, sizeof(rl_vertex_2d), 3, 1280, 720);
  EXPECT_EQ(v[0].x, 0.0f);
  EXPECT_EQ(v[0].y, 0.0f);
  EXPECT_EQ(v[1].x, -1.0f);
  EXPECT_EQ(v[1].y, 1.0f);
  EXPECT_EQ(v[2].x, 1.0f);
  EXPECT_EQ(v[2].y, -1.0f);
}

TEST_F(primitive_renderer, a_ring_lock_that_reaches_the_end_restarts_with_a_discard) {
  rl_dynamic_rings_create(&renderer);
  uint32_t offset = 99;
  ASSERT_NE(rl_ring_lock(&renderer, 2, 0x1000, &offset), nullptr);
  EXPECT_EQ(offset, 0u);
  rl_ring_unlock(&renderer, 2);
  renderer.ring_offsets[2][renderer.parity] = 0x1000;
  ASSERT_NE(rl_ring_lock(&renderer, 2, 0x1000, &offset), nullptr);
  EXPECT_EQ(offset, 0x1000u);
  // 0xBF000 + 0x1000 is exactly 0xC0000, the ring's size, and a lock that would end right there
  // already starts over at 0.
  renderer.ring_offsets[2][renderer.parity] = 0xC0000 - 0x1000;
  ASSERT_NE(rl_ring_lock(&renderer, 2, 0x1000, &offset), nullptr);
  EXPECT_EQ(offset, 0u) << "offset + size equal to the capacity restarts the ring";
  EXPECT_EQ(rl_ring_lock(&renderer, 2, 0xC0001, &offset), nullptr);
  std::vector<std::string> locks = log(gfx_op::lock_buffer);
  // The request for 0xC0001 bytes exceeds the whole ring and never reaches the device, so three
  // locks are logged. The last field is 0 where the ring starts over and 1 where it appends.
  ASSERT_EQ(locks.size(), 3u);
  EXPECT_EQ(locks[0].substr(locks[0].rfind(' ')), " 0") << locks[0];
  EXPECT_EQ(locks[1].substr(locks[1].rfind(' ')), " 1") << locks[1];
  EXPECT_EQ(locks[2].substr(locks[2].rfind(' ')), " 0") << locks[2];
  rl_dynamic_rings_release(&renderer);
}

// What a game state draws in a frame: flat shapes in two colours, a line and a wire box.
void draw_scene(int variant) {
  rl_draw_set_color(255, 0, 0, 255);
  // The variant moves the rectangle between x 10 and 16 and changes no vertex count, so each frame
  // records the same number of bytes, which the thousand-frame test counts on.
  rl_draw_solid_rect(10 + variant % 7, 20, 100, 50);
  rl_draw_set_color(255, 255, 255, 255);
  rl_draw_solid_line(0, 100, 200, 100);
  rl_draw_set_color(0, 0, 255, 128);
  rl_draw_solid_rect_f(300, 300, 8, 8);
  rl_draw_bbox_3d({-1, -1, -1}, {1, 1, 1});
}

// The calls that show draws and their states, without the cache's scissor refreshes.
std::vector<std::string> draws_and_states(const std::vector<std::string>& log) {
  std::vector<std::string> kept;
  for (const std::string& line : log) {
    for (const char* op : {"draw_user", "set_blend_state", "set_depth_stencil_state", "set_rasterizer_state",
                           "set_vertex_shader", "set_pixel_shader", "set_vertex_format", "set_texture"}) {
      // The space after the name keeps out operations whose names merely begin the same way. If
      // the line ends with the name, the index equals size(), where a string yields a null
      // character.
      if (line.rfind(op, 0) == 0 && line[strlen(op)] == ' ') kept.push_back(line);
    }
  }
  return kept;
}

// A producer thread with its own private context in deferred mode, as the main thread between
// hand-offs.
struct producer {
  rl_renderer* renderer;
  // Must run on the producing thread itself: the device binding and the primitive mode belong to
  // the calling thread's context, so the test's own thread keeps drawing at once.
  void begin() {
    ASSERT_TRUE(rl_set_thread_device(renderer, true));
    rl_context_primitive_state()->mode = RL_PRIM_DEFERRED;
  }
  void end() { rl_release_thread_context(renderer); }
};

TEST_F(primitive_renderer, a_deferred_frame_replays_the_same_draws_and_states_in_order) {
  rl_device_reset_state(device);
  gfx->clear_log();
  draw_scene(0);
  std::vector<std::string> immediate = draws_and_states(log());
  ASSERT_EQ(std::count_if(immediate.begin(), immediate.end(), [](auto& l) { return l.rfind("draw_user", 0) == 0; }), 4);

  // The reset gives the replay the same starting state as the immediate run. States left from the
  // first run could change which set calls are logged, and the two lists would differ.
  rl_device_reset_state(device);
  std::thread main_thread([this] {
    producer p{&renderer};
    p.begin();
    rl_prim_begin_deferred_frame(&renderer);
    draw_scene(0);
    rl_prim_end_deferred_frame(&renderer);
    p.end();
  });
  main_thread.join();
  gfx->clear_log();
  rl_prim_replay_deferred(&renderer);
  EXPECT_EQ(draws_and_states(log()), immediate);
  EXPECT_EQ(prim->frames_pending.load(), 0);
  EXPECT_TRUE(prim->vertex.empty());
}

TEST_F(primitive_renderer, replay_returns_at_once_without_a_frame_and_a_frame_larger_than_the_rings_replays_whole) {
  rl_prim_replay_deferred(&renderer);
  EXPECT_TRUE(draws().empty());

  // 6,000 rectangles in changing colours: 672,000 vertex bytes, 12,000 records and 6,000 state
  // snapshots, more than each ring holds, drawn while the replay runs.
  constexpr int RECTS = 6000;
  win_event* begun = win_event_create(false, false);
  std::thread main_thread([&] {
    producer p{&renderer};
    p.begin();
    rl_prim_begin_deferred_frame(&renderer);
    // Signalled after the frame is begun, since a replay that finds no frame returns at once, and
    // before any drawing, since the producer needs the replay to free ring space while it records.
    win_event_set(begun);
    for (int i = 0; i < RECTS; ++i) {
      // Neighbouring rectangles differ in red, also where 255 is followed by 0, so none can share
      // a batch and the count below is one draw for each rectangle.
      rl_draw_set_color(i & 0xFF, 0, 0, 255);
      rl_draw_solid_rect(i % 1000, i / 1000, 4, 4);
    }
    rl_prim_end_deferred_frame(&renderer);
    p.end();
  });
  win_event_wait(begun);
  rl_prim_replay_deferred(&renderer);
  main_thread.join();
  win_event_destroy(begun);
  EXPECT_EQ(gfx->count(gfx_op::draw_user), uint64_t(RECTS));
  EXPECT_EQ(prim->commands_written.load(), prim->commands_read.load());
  EXPECT_TRUE(prim->vertex.empty());
  EXPECT_EQ(prim->staging_pending.load(), 0);
}

TEST_F(primitive_renderer, a_thousand_frames_across_two_threads_leave_every_ring_empty) {
  constexpr int FRAMES = 1000;
  win_event* begun = win_event_create(false, false);
  win_event* replayed = win_event_create(false, false);
  gfx->set_logging(false);
  gfx->reset_counts();
  std::thread main_thread([&] {
    producer p{&renderer};
    p.begin();
    for (int frame = 0; frame < FRAMES; ++frame) {
      rl_prim_begin_deferred_frame(&renderer);
      win_event_set(begun);
      draw_scene(frame);
      rl_prim_end_deferred_frame(&renderer);
      // The next hand-off waits for the render thread's frame.
      win_event_wait(replayed);
    }
    p.end();
  });
  for (int frame = 0; frame < FRAMES; ++frame) {
    win_event_wait(begun);
    rl_prim_replay_deferred(&renderer);
    win_event_set(replayed);
  }
  main_thread.join();
  win_event_destroy(begun);
  win_event_destroy(replayed);
  // 856 vertex bytes a frame wrap the ring once in 1,000 frames: the batch that meets the end is
  // drawn in two pieces.
  EXPECT_EQ(gfx->count(gfx_op::draw_user), uint64_t(FRAMES) * 4 + 1);
  EXPECT_EQ(prim->commands_written.load(), prim->commands_read.load());
  EXPECT_EQ(prim->frames_pending.load(), 0);
  EXPECT_EQ(prim->staging_pending.load(), 0);
  EXPECT_TRUE(prim->vertex.empty());
  EXPECT_EQ(prim->vertex.head.load(), prim->vertex.tail.load());
  EXPECT_EQ(prim->staging.head.load(), prim->staging.tail.load());
}

TEST_F(primitive_renderer, a_deferred_thread_outside_a_frame_draws_nothing) {
  std::thread main_thread([this] {
    producer p{&renderer};
    p.begin();
    // No frame has been begun on this deferred thread, so the reserve returns null and the flush
    // records no command. Callers must test the pointer before they write vertices.
    rl_prim_begin(&WORD_2D, 4);
    EXPECT_EQ(rl_prim_reserve(&renderer, 4), nullptr);
    rl_prim_flush(&renderer);
    p.end();
  });
  main_thread.join();
  EXPECT_EQ(prim->commands_written.load(), 0u);
}

TEST_F(primitive_renderer, a_custom_material_batch_binds_the_material_shader_and_vectors) {
  rl_material* m = rl_material_new();
  ASSERT_NE(m, nullptr);
  m->params = new rl_material_params();
  m->params->shader = rl_shader_find("rl_prim_3d_tex");
  m->params->flags = RL_MATERIAL_KEEP_ALPHA;
  m->params->vector_count = m->params->vector_capacity = 1;
  m->params->vector_names = new uint32_t[1]{0};
  m->params->vectors = new float[1][4]{{0.5f, 0.25f, 2.0f, 4.0f}};
  const int32_t handle = rl_material_library_add(m);
  ASSERT_GE(handle, 0);
  // Materials bind in shader type 1, variant 0; the shipped primitive shaders have only type 0,
  // so the entry lends its own shader to that slot for the test.
  rl_shader_library_entry& e = library->entries[m->params->shader];
  rl_shader* shader = e.shaders[e.type][e.variant];
  ASSERT_EQ(e.shaders[1][0], nullptr);
  e.shaders[1][0] = shader;

  ASSERT_TRUE(rl_draw_set_material(handle));
  rl_prim_begin(&WORD_2D, 9);
  ASSERT_NE(rl_prim_reserve(&renderer, 4), nullptr);
  rl_prim_flush(&renderer);
  EXPECT_EQ(draws().size(), 1u);
  EXPECT_EQ(device->data().pending.pixel_shader, shader->pixel_shaders[0]);
  std::vector<std::string> vectors = log(gfx_op::set_ps_float_constants);
  EXPECT_NE(std::find(vectors.begin(), vectors.end(), "set_ps_float_constants 20 1 0.5 0.25 2 4"), vectors.end())
      << ::testing::PrintToString(vectors);
  EXPECT_EQ(rl_material_handle_current(), handle);

  // The borrowed slot is emptied before TearDown releases the library, so that the library does
  // not hold one shader in two places by then.
  e.shaders[1][0] = nullptr;
  rl_material_handle_unbind();
  rl_draw_set_material(-1);
  rl_material_release(m);
}

}  // namespace
