// Compiled render groups and element draws on the null device: where a node's records start in the
// record stream, the draw's statistics, what is unbound afterwards, and an element's transform and
// colour registers.
#include "render/scene/compiled_group.h"

#include <gtest/gtest.h>

#include "render/core/rl_renderer_metrics.h"
#include "render/resources/mesh.h"
#include "render/resources/object_pool.h"
#include "render/scene/instance_stream.h"
#include "tests/render/render_fixture.h"

namespace {

// The first test checks the start rule as plain arithmetic; the others follow records into a draw
// on two roads. A group binds them as a vertex stream and chooses the first instance, while an
// element has one record loaded into shader registers. Both of those tests set up their objects by
// hand, empty the device's log, make the draw under test and read the logged calls back.
TEST(compiled_group, a_nodes_records_start_by_the_whole_record_rule) {
  struct stream_case {
    uint32_t node_offset, base_offset, stream_offset, first;
  } cases[] = {
      {104, 0, 0, 2},    // whole records in all
      {104, 10, 10, 2},  // the node's own offset is whole records: from the base offset
      {42, 10, 0, 1},    // the sum is
      {30, 0, 30, 0},    // neither: from the sum itself
      {30, 10, 40, 0},  {0, 0, 0, 0},
  };
  for (const stream_case& c : cases) {
    // With records of 52 bytes, 42 + 10 is one whole record, so the stream is bound at 0 and the
    // draw starts at record 1. An offset of 104 is two records by itself, so a base of 10 stays
    // the bind offset. 30 + 10 fits neither way, so the stream is bound at byte 40 and starts at
    // record 0.
    const rl_group_stream_start start = rl_compiled_group_stream_start(c.node_offset, c.base_offset);
    EXPECT_EQ(start.offset, c.stream_offset) << c.node_offset << " + " << c.base_offset;
    EXPECT_EQ(start.first, c.first) << c.node_offset << " + " << c.base_offset;
  }
}

// Supplies the buffers and pools for draws without a batched pass. The ring here is an ordinary
// vertex buffer of 4096 bytes, filled by nobody, because the tests look at the calls and not at
// pixels.
struct group_draw : render_test::renderer_fixture {
  static_mempool memory{1u << 20, "rl factory"};
  rl_buffer_handle vertices, indices, ring;

  void SetUp() override {
    renderer_fixture::SetUp();
    ASSERT_TRUE(rl_compiled_render_group_pool().init(&memory));
    ASSERT_TRUE(rl_mesh_instance_stream_pool().init(&memory));
    // The group draw adds to these metrics, so they must exist before it runs.
    renderer.metrics = rl_renderer_metrics::create();
    vertices = device->create_vertex_buffer(nullptr, 24 * 32, 0);
    indices = device->create_index_buffer(nullptr, 64 * 2, 2, 0);
    ring = device->create_vertex_buffer(nullptr, 4096, 0);
  }
  void TearDown() override {
    device->release_vertex_buffer(vertices);
    device->release_index_buffer(indices);
    device->release_vertex_buffer(ring);
    renderer.metrics->release();
    renderer.metrics = nullptr;
    rl_compiled_render_group_pool().reset();
    rl_mesh_instance_stream_pool().reset();
    renderer_fixture::TearDown();
  }
  rl_batch_geometry geometry() const {
    rl_batch_geometry g;
    g.vertex_count = 24;
    g.vertex_stride = 32;
    g.vertex_format = 0;
    // A strip of n indices makes n - 2 triangles, on which the counts in the group test rest.
    g.primitive = 0;  // a strip
    g.vertex_buffer = vertices;
    g.index_buffer = indices;
    return g;
  }
};

TEST_F(group_draw, a_node_draws_from_its_stream_start_counts_itself_and_unbinds_afterwards) {
  rl_compiled_render_group* group = rl_compiled_render_group::create();
  ASSERT_NE(group, nullptr);
  group->geometry = geometry();
  group->ring_buffer = ring;
  group->base_offset = 10;
  rl_group_node node;
  node.first_index = 6;
  node.index_count = 8;  // a strip of 6 triangles
  node.byte_offset = 104;
  node.instance_count = 3;
  // Nodes form a ring, so a single node has to be its own neighbour on both sides.
  node.previous = node.next = &node;
  group->nodes = &node;
  // No build ran here, so the test marks the group as ready itself.
  group->compiled = true;
  // Starting from values other than zero shows that the draw adds to the counters and does not set
  // them: 100 + 18 and 4 + 1.
  renderer.metrics->primitives = 100;
  renderer.metrics->draw_calls = 4;
  gfx->clear_log();

  rl_compiled_render_group_draw(group, nullptr);

  EXPECT_EQ(renderer.metrics->primitives, 100u + 6 * 3) << "the node's triangles for each instance";
  EXPECT_EQ(renderer.metrics->draw_calls, 5u);
  // -1 means not seen yet. Each position keeps the last matching call, which lets the order of the
  // calls be checked after the loop.
  int draw_at = -1, records_at = -1, stream0_unbound_at = -1, index_unbound_at = -1;
  const std::vector<gfx_call> calls = gfx->log();
  for (int i = 0; i < int(calls.size()); ++i) {
    const gfx_call& call = calls[i];
    if (call.op == gfx_op::set_stream_source && call.args[0] == 4 && call.args[2] == ring.buffer) {
      records_at = i;
      EXPECT_EQ(call.args[3], 10.0) << "from the group's base offset";
      EXPECT_EQ(call.args[4], 52.0);
    }
    if (call.op == gfx_op::draw_indexed) {
      draw_at = i;
      EXPECT_EQ(call.args[4], 6.0) << "the node's start index";
      EXPECT_EQ(call.args[5], 6.0) << "index count minus 2";
      EXPECT_EQ(call.args[6], 2.0) << "two records into the stream";
    }
    // Counted only once the draw has been seen, so an unbinding before it cannot pass for the one
    // at the end.
    if (draw_at >= 0 && call.op == gfx_op::set_stream_source && call.args[0] == 0 && call.args[2] == 0)
      stream0_unbound_at = i;
    if (draw_at >= 0 && call.op == gfx_op::set_index_buffer && call.args[0] == 0) index_unbound_at = i;
  }
  EXPECT_GE(records_at, 0);
  ASSERT_GT(draw_at, records_at);
  EXPECT_GT(stream0_unbound_at, draw_at) << "stream 0 unbound at the end";
  EXPECT_GT(index_unbound_at, draw_at) << "the index buffer unbound at the end";
  group->nodes = nullptr;  // the node is the test's, not the node pool's
  group->release();
}

TEST_F(group_draw, an_element_loads_its_rows_into_16_to_18_and_its_colour_bytes_into_15) {
  rl_mesh_instance_stream* stream = rl_mesh_instance_stream::create();
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(rl_mesh_instance_stream_reset(stream));
  matrix43 transform;
  transform.position = {1.0f, 2.0f, 3.0f};
  const float white[4] = {1, 1, 1, 1};
  const int32_t index = rl_mesh_instance_stream_append(stream, transform, {}, white);
  ASSERT_GE(index, 0);
  // Written over the appended colour so that the four channels differ and a swapped pair would
  // show. Register 15 takes them as red, green, blue, alpha: 0, 128/255, 1 and 64/255.
  stream->records[index].colour = 0x400080FFu;  // bytes (B, G, R, A) = (255, 128, 0, 64)
  const rl_batch_geometry g = geometry();
  // The geometry is bound before the log is emptied, so the log holds just the calls of the
  // element draw.
  ASSERT_TRUE(rl_mesh_instance_stream_bind(nullptr, &g, stream));
  gfx->clear_log();

  ASSERT_TRUE(rl_render_element_draw(nullptr, &g, {uint32_t(index), 12, 9}));

  std::vector<std::string> registers;
  for (const gfx_call& call : gfx->log())
    if (call.op == gfx_op::set_vs_float_constants) registers.push_back(gfx_call_text(call));
  char colour[128];
  // Nine significant digits tell any two floats apart, so comparing the text is as strict as
  // comparing the values.
  snprintf(colour, sizeof colour, "set_vs_float_constants 15 1 0 %.9g 1 %.9g", double(128 / 255.0f),
           double(64 / 255.0f));
  // Behind the register number and the count of 1 come a row of the rotation and one component of
  // the position, so 1, 2 and 3 stand last in the three rows.
  const std::vector<std::string> expected = {"set_vs_float_constants 16 1 1 0 0 1",
                                             "set_vs_float_constants 17 1 0 1 0 2",
                                             "set_vs_float_constants 18 1 0 0 1 3", colour};
  EXPECT_EQ(registers, expected);
  const std::vector<std::string> draws = log(gfx_op::draw_indexed);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].rfind("draw_indexed 0 0 0 24 12 6", 0), 0u) << draws[0] << ": count minus 3 from start 12";

  // One record was appended, so the index after it lies just past the end and the draw must refuse
  // it.
  EXPECT_FALSE(rl_render_element_draw(nullptr, &g, {uint32_t(index) + 1, 0, 9})) << "no such element";
  EXPECT_FALSE(rl_render_element_draw(nullptr, &g, {uint32_t(index), 0, 2})) << "too few indices";
  stream->release();
}

}  // namespace
