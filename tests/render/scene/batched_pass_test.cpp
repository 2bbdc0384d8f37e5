// The batched pass on the null device: reservations from several threads, the slot layout and its
// limit, claims cut to what was reserved, keys whose hash lands on the table's marks, part records,
// compiled groups (nodes per sub-mesh run, records without a stream record skipped) and the
// instance stream's capacity and its one record block.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "render/core/rl_renderer_metrics.h"
#include "render/resources/mesh.h"
#include "render/resources/object_pool.h"
#include "render/scene/batched_pass.h"
#include "render/scene/compiled_group.h"
#include "render/scene/instance_stream.h"
#include "tests/render/render_fixture.h"

namespace {

// The tests drive a pass by hand in the order of a frame: reserve counts under a key of material
// handle, mesh and layer mask, prepare the slot ranges, claim and fill slots, then build items
// with their groups. What does not fit is refused by a null, false or -1 result and marked by a
// bit in the renderer's overflow metric, which the tests read beside the result. The two meshes
// share one data record and one pair of buffers and differ in their serials. Several tests release
// the pass and create another, as a new frame would.
struct batched_pass_fixture : render_test::renderer_fixture {
  static_mempool memory{4u << 20, "rl factory"};
  rl_batched_pass* pass = nullptr;
  rl_mesh mesh_a, mesh_b;
  rl_mesh_data data;

  void SetUp() override {
    renderer_fixture::SetUp();
    ASSERT_TRUE(rl_batched_pass_pool().init(&memory));
    ASSERT_TRUE(rl_mesh_instance_stream_pool().init(&memory));
    ASSERT_TRUE(rl_compiled_render_group_pool().init(&memory));
    renderer.metrics = rl_renderer_metrics::create();
    rl_dynamic_rings_create(&renderer);
    // The key takes a mesh's serial, so different serials keep the two meshes apart although all
    // else about them is shared.
    mesh_a.serial = 7;
    mesh_b.serial = 8;
    data.vertex_count = 24;
    data.vertex_stride = 32;
    data.vertex_format = 0;  // carries the instance rows
    data.primitive = RL_MESH_TRIANGLE_LIST;
    mesh_a.data = mesh_b.data = &data;
    mesh_a.vertex_buffer = mesh_b.vertex_buffer = device->create_vertex_buffer(nullptr, 24 * 32, 0);
    // Room for 36 indices of two bytes, the twelve triangles of a box.
    mesh_a.index_buffer = mesh_b.index_buffer = device->create_index_buffer(nullptr, 36 * 2, 2, 0);
    pass = rl_batched_pass::create();
    ASSERT_NE(pass, nullptr);
  }
  void TearDown() override {
    // Null when a test has already released the pass itself.
    if (pass != nullptr) pass->release();
    // The data record is a member of the fixture and not the meshes' own, so they let go of it
    // before they are destroyed.
    mesh_a.data = mesh_b.data = nullptr;
    // Both meshes hold the same handles, so releasing them through one mesh is enough and doing it
    // through both would release them twice.
    device->release_vertex_buffer(mesh_a.vertex_buffer);
    device->release_index_buffer(mesh_a.index_buffer);
    rl_dynamic_rings_release(&renderer);
    renderer.metrics->release();
    renderer.metrics = nullptr;
    rl_batched_pass_pool().reset();
    rl_mesh_instance_stream_pool().reset();
    rl_compiled_render_group_pool().reset();
    renderer_fixture::TearDown();
  }

  uint32_t overflow() const { return renderer.metrics->overflow; }
  // Walks the records handed out so far and leaves out those whose material is -1, so the result
  // can be lower than reservation_count.
  int live_reservations() const {
    int live = 0;
    for (uint32_t i = 0; i < pass->reservation_count.load(); ++i)
      live += rl_batched_pass_reservation(i)->material != -1;
    return live;
  }
};

TEST_F(batched_pass_fixture, two_threads_reserving_one_key_leave_one_live_reservation_with_the_summed_count) {
  // A race may not show in a single run, so it is tried eight times, each time on a fresh pass.
  for (int round = 0; round < 8; ++round) {
    pass->release();
    pass = rl_batched_pass::create();
    ASSERT_NE(pass, nullptr);
    std::atomic<int> ready{0};
    auto reserve = [&](uint32_t count) {
      ready.fetch_add(1);
      // Each thread spins until the other has arrived, so that the two reservations start as close
      // together as possible.
      while (ready.load() < 2) {
      }
      rl_batched_pass_reserve(pass, 3, &mesh_a, 1, count);
    };
    std::thread first(reserve, 3u), second(reserve, 4u);
    first.join();
    second.join();
    const rl_batch_reservation* r = rl_batched_pass_find(3, &mesh_a, 1);
    ASSERT_NE(r, nullptr);
    // 3 + 4: neither thread's count may be lost, whichever of them made the record.
    EXPECT_EQ(r->count.load(), 7u);
    EXPECT_EQ(live_reservations(), 1);
  }
  EXPECT_EQ(rl_batched_pass_reserve(pass, -1, &mesh_a, 1, 5), 0u) << "a handle of -1 is ignored";
}

TEST_F(batched_pass_fixture, a_reservation_past_the_slots_is_dropped_whole_while_later_small_ones_are_laid_out) {
  rl_batched_pass_reserve(pass, 5, &mesh_a, 1, 20000);
  rl_batched_pass_reserve(pass, 4, &mesh_a, 1, 5000);  // 25,000 > 24,576
  rl_batched_pass_reserve(pass, 3, &mesh_a, 1, 100);
  // Laid out by descending material: 20,000 slots for 5 fit, 5,000 more for 4 would pass the limit
  // and are dropped rather than cut to the 4,576 left, and the 100 for 3 still fit, which makes
  // 20,100.
  pass->prepare();
  EXPECT_NE(overflow() & RL_OVERFLOW_BATCH_INSTANCES, 0u);
  EXPECT_EQ(pass->total_slots, 20100u);
  uint32_t granted = 0;
  EXPECT_EQ(rl_batched_pass_claim(pass, 4, &mesh_a, 1, 1, &granted), nullptr);
  rl_batch_instance* first = rl_batched_pass_claim(pass, 5, &mesh_a, 1, 1, &granted);
  rl_batch_instance* small = rl_batched_pass_claim(pass, 3, &mesh_a, 1, 100, &granted);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small - first, 20000) << "laid out after the first, in descending material order";
  EXPECT_EQ(granted, 100u);
}

TEST_F(batched_pass_fixture, claims_are_cut_to_the_reservation_and_an_unreserved_key_gives_null) {
  rl_batched_pass_reserve(pass, 2, &mesh_a, 1, 3);
  rl_batched_pass_reserve(pass, 2, &mesh_b, 1, 4);
  pass->prepare();
  // Starts at a value no claim here would give, so the zero expected below must have been written
  // by a failed claim.
  uint32_t granted = 9;
  EXPECT_EQ(rl_batched_pass_claim(pass, 2, &mesh_a, 2, 1, &granted), nullptr) << "another layer mask";
  EXPECT_EQ(rl_batched_pass_claim(pass, 9, &mesh_a, 1, 1, &granted), nullptr) << "another material";
  EXPECT_EQ(granted, 0u);
  // Asking for a key that was never reserved is no overflow; cutting a claim short, as below, is.
  EXPECT_EQ(overflow(), 0u);
  rl_batch_instance* a = rl_batched_pass_claim(pass, 2, &mesh_a, 1, 5, &granted);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(granted, 3u) << "a claim larger than the reservation does not reach into the next one";
  EXPECT_NE(overflow() & RL_OVERFLOW_BATCH_INSTANCES, 0u);
  EXPECT_EQ(rl_batched_pass_claim(pass, 2, &mesh_a, 1, 1, &granted), nullptr) << "nothing left";
  rl_batch_instance* b = rl_batched_pass_claim(pass, 2, &mesh_b, 1, 4, &granted);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(granted, 4u);
  // Both keys have the same material, so the test accepts either order of their ranges.
  EXPECT_TRUE(b >= a + 3 || b + 4 <= a) << "the two reservations' slots do not overlap";
}

// Inverses of the key hash's steps, to make keys whose raw hash is one of the table's marks.
uint32_t inverse_odd(uint32_t a) {
  // Newton's iteration modulo 2^32. An odd number is its own inverse in the lowest 3 bits, and
  // each step doubles the correct bits: 3, 6, 12, 24, 48. For a = 3 the first step gives 3 * (2 -
  // 9) = -21, and 3 * -21 = -63 is 1 modulo 64. An even number has no inverse.
  uint32_t x = a;
  for (int i = 0; i < 5; ++i) x *= 2u - a * x;
  return x;
}
uint32_t undo_xorshift(uint32_t y, int shift) {
  // Solves y = x ^ (x >> shift) for x. The top shift bits of y are already those of x, and each
  // round makes the next shift bits right. For a shift of 12 that is 12 bits, then 24, then all
  // 32, within the three rounds the loop runs. The shift must lie between 1 and 31.
  uint32_t x = y;
  for (int i = 0; i < 32 / shift + 1; ++i) x = y ^ (x >> shift);
  return x;
}
uint32_t unmix(uint32_t v) {
  // Takes the mixing steps back in reverse order. Multiplying by an odd number and xoring with a
  // right shift both lose nothing, so exactly one input leads to each value.
  v *= inverse_odd(129);
  v = undo_xorshift(v, 2);
  v *= inverse_odd(1025);
  v = undo_xorshift(v, 9);
  v *= inverse_odd(17);
  v = undo_xorshift(v, 22);
  return v * inverse_odd(4097);
}

TEST_F(batched_pass_fixture, keys_whose_hash_is_an_empty_or_writing_mark_still_reserve_once) {
  for (uint32_t mark : {0xFFFFFFFFu, 0xFFFFFFFEu}) {
    pass->release();
    pass = rl_batched_pass::create();
    // Layer mask 0 mixes to 0, so the hash is a ^ (a >> 12) of the mixed low half a.
    const uint32_t low = unmix(undo_xorshift(mark, 12));
    rl_mesh mesh;
    // Splits the wanted key into its parts: the serial supplies the upper 16 bits and the material
    // the lower 16, so the material is at most 65,535 and cannot become the ignored -1.
    mesh.serial = low >> 16;
    const auto material = static_cast<int32_t>(low & 0xFFFFu);
    ASSERT_EQ(rl_batch_key(material, &mesh, 0), uint64_t{low});
    // The mix alone would give the mark, so the hash function has to move the result off it.
    EXPECT_NE(rl_batch_key_hash(low), mark);
    rl_batched_pass_reserve(pass, material, &mesh, 0, 2);
    // If the first entry looked empty or half written because of its hash, this call could not
    // find it and add to its count.
    rl_batched_pass_reserve(pass, material, &mesh, 0, 3);
    EXPECT_EQ(live_reservations(), 1);
    const rl_batch_reservation* r = rl_batched_pass_find(material, &mesh, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count.load(), 5u);
  }
}

TEST_F(batched_pass_fixture, part_records_256_and_255_are_accepted_and_the_next_block_is_refused) {
  std::vector<rl_batch_part> block(256);
  EXPECT_TRUE(rl_batched_pass_add_parts(pass, 256, block.data()));
  EXPECT_TRUE(rl_batched_pass_add_parts(pass, 255, block.data()));
  EXPECT_EQ(overflow(), 0u);
  // 256 + 255 = 511 parts are in, and even a single one more is refused, so the limit lies on the
  // sum and not on the size of a block.
  EXPECT_FALSE(rl_batched_pass_add_parts(pass, 1, block.data()));
  EXPECT_NE(overflow() & RL_OVERFLOW_BATCH_PARTS, 0u);
}

TEST_F(batched_pass_fixture, sub_meshes_3_1_3_1_give_two_nodes_and_a_record_without_a_stream_entry_is_skipped) {
  rl_batched_pass_reserve(pass, 1, &mesh_a, 1, 5);
  pass->prepare();
  const float white[4] = {1, 1, 1, 1};
  uint16_t index[4];
  for (uint16_t& i : index) i = uint16_t(rl_mesh_instance_stream_append(pass->stream, matrix43{}, {}, white));
  uint32_t granted = 0;
  rl_batch_instance* at = rl_batched_pass_claim(pass, 1, &mesh_a, 1, 5, &granted);
  ASSERT_NE(at, nullptr);
  const uint16_t submesh[4] = {3, 1, 3, 1};
  // A sub-mesh's indices start at 6 times its number: 18 for sub-mesh 3 and 6 for sub-mesh 1. The
  // slots are filled alternately, so build has to bring equal sub-meshes together.
  for (int k = 0; k < 4; ++k) at[k] = {index[k], submesh[k], 6u * submesh[k], 6};
  at[4] = {RL_STREAM_NO_RECORD, 1, 6, 6};  // its stream append failed
  pass->build();
  ASSERT_EQ(rl_batched_pass_item_count(pass), 1u);
  const rl_batch_item* item = rl_batched_pass_item(pass, 0);
  ASSERT_NE(item->group, nullptr);
  ASSERT_TRUE(item->group->compiled);
  const rl_group_node* first = item->group->nodes;
  ASSERT_NE(first, nullptr);
  const rl_group_node* second = first->next;
  ASSERT_NE(second, first);
  EXPECT_EQ(second->next, first) << "two nodes in the ring";
  EXPECT_EQ(first->first_index, 6u);
  // Sub-mesh 1 was given three slots, but the one without a stream record does not count.
  EXPECT_EQ(first->instance_count, 2u);
  EXPECT_EQ(second->first_index, 18u);
  EXPECT_EQ(second->instance_count, 2u);
  // The records are laid out run after run, so the second run starts behind the two records of the
  // first, at byte 104.
  EXPECT_EQ(second->byte_offset, 2u * RL_INSTANCE_RECORD_SIZE);
  EXPECT_EQ(rl_compiled_group_nodes_taken(), 2u);

  // One instanced draw per node: two instances each, the records as stream 4 of stride 52.
  gfx->clear_log();
  rl_compiled_render_group_draw(item->group, nullptr);
  std::vector<double> first_instances;
  int instance_streams = 0;
  for (const gfx_call& call : gfx->log()) {
    if (call.op == gfx_op::set_stream_source && call.args[0] == 4 && call.args[4] == RL_INSTANCE_RECORD_SIZE &&
        call.args[5] == 1)
      ++instance_streams;
    if (call.op == gfx_op::draw_indexed) {
      EXPECT_EQ(call.args[5], 2.0) << "two triangles of six list indices";
      first_instances.push_back(call.args[6]);
    }
  }
  EXPECT_GE(instance_streams, 1);
  ASSERT_EQ(first_instances.size(), 2u);
  // The difference is checked and not the values, because the place where the records begin in the
  // ring is not fixed by the test.
  EXPECT_EQ(first_instances[1] - first_instances[0], 2.0) << "the second run starts two records later";
  pass->release();
  // Keeps TearDown from releasing the pass a second time.
  pass = nullptr;
  EXPECT_EQ(rl_compiled_group_nodes_in_use(), 0) << "the nodes go back with the group";
}

TEST_F(batched_pass_fixture, the_15124th_append_gives_minus_one_and_the_block_is_allocated_once) {
  const float white[4] = {1, 1, 1, 1};
  pass->prepare();
  // Read after prepare, so that a block allocated for this first frame is already counted.
  const uint32_t blocks = rl_mesh_instance_stream_blocks_allocated();
  for (uint32_t i = 0; i < RL_STREAM_CAPACITY; ++i)
    ASSERT_EQ(rl_mesh_instance_stream_append(pass->stream, matrix43{}, {}, white), int32_t(i));
  EXPECT_EQ(overflow() & RL_OVERFLOW_INSTANCE_STREAM, 0u);
  EXPECT_EQ(rl_mesh_instance_stream_append(pass->stream, matrix43{}, {}, white), -1);
  EXPECT_NE(overflow() & RL_OVERFLOW_INSTANCE_STREAM, 0u);
  for (int frame = 0; frame < 3; ++frame) {
    pass->release();
    pass = rl_batched_pass::create();
    pass->prepare();
    // A new frame's stream starts again at index 0, although the last one was filled to its limit.
    EXPECT_EQ(rl_mesh_instance_stream_append(pass->stream, matrix43{}, {}, white), 0);
  }
  EXPECT_EQ(rl_mesh_instance_stream_blocks_allocated(), blocks) << "later frames reuse the block";
}

}  // namespace
