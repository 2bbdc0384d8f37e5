// Morph records, containers, weight instances and the skin delta buffer: damaged records are
// refused before anything is read past their images, requests apply their targets as the frame
// build does, and the uploads land in ring 0 where the binds point.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/mempool.h"
#include "base/message.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/mesh.h"
#include "render/resources/morph.h"
#include "render/resources/object_pool.h"
#include "render/resources/skin_instance.h"
#include "tests/render/render_fixture.h"
#include "tools/mesh_writer.h"
#include "tools/morph_writer.h"

namespace {

// Builds morph records in memory with the writer, reads them back through rl_morph_read, and
// drives containers, weight instances and dynamic instances made from them. Two descriptions
// supply the record kinds: dense offsets that need a GPU image, and sparse entries held in the CPU
// image. The fixture adds the rings, the metrics and the pools, and container_of turns a
// description into a container. A dynamic instance needs its vertex count and buffer size first,
// then its targets, then a build or update, and then the bind. Requests must be given back by the
// end of a test, since the teardown expects none in use.
struct morph_bytes {
  std::vector<uint8_t> cpu, gpu;
};

morph_bytes write(const morph_desc& desc) {
  morph_bytes b;
  morph_write(desc, &b.cpu, &b.gpu);
  return b;
}

// Kind 0: two targets of three vertices; kind 1: two targets with entries on vertices 1, 2 and 3.
morph_desc offsets_desc() {
  morph_desc d;
  d.targets.resize(2);
  d.targets[0].name_checksum = 11;
  d.targets[0].offsets = {{0, 1, 0}, {0, 2, 0}, {0.5f, 0, 0}};
  d.targets[1].name_checksum = 12;
  // The last offset ends up as floats 6 to 8 of target 1, so the read test finds 3.0 at index 8,
  // the z of vertex 2.
  d.targets[1].offsets = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
  return d;
}

morph_desc targets_desc() {
  morph_desc d;
  d.kind = RL_MORPH_KIND_TARGETS;
  d.targets.resize(2);
  d.targets[0].name_checksum = 21;
  // The entries below must be made with this same scale, because their words are fractions of it:
  // 0.5 on x over 0.5 is stored as 32767, and 1 on z over 2 as 16384.
  d.targets[0].position_scale = {0.5f, 1.0f, 2.0f};
  d.targets[0].entries = {morph_entry_make(1, {0.5f, 0, 0}, {0.5f, 1, 2}, {0, 1, 0}),
                          morph_entry_make(3, {0, -1, 1}, {0.5f, 1, 2}, {0, 0, 0})};
  d.targets[1].name_checksum = 22;
  // No position_scale is set for this target, so its entry is made with a scale of 1 on each axis.
  d.targets[1].entries = {morph_entry_make(2, {0, 0, 1}, {1, 1, 1}, {0, 0, 0})};
  return d;
}

// An empty GPU image goes in as null, which is how a kind 1 record is read. The caller owns the
// record that comes back and either frees it or attaches it to a container.
rl_morph_record* read(morph_bytes& b, bool with_gpu = true) {
  size_t cpu_at = 0, gpu_at = 0;
  return rl_morph_read(b.cpu.data(), b.cpu.size(), &cpu_at, with_gpu && !b.gpu.empty() ? b.gpu.data() : nullptr,
                       b.gpu.size(), &gpu_at);
}

// Copies with memcpy, so the offset need not be aligned. Nothing checks the range: at + 4 must not
// pass the end of the bytes.
void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { memcpy(bytes.data() + at, &v, 4); }

TEST(morph_record, good_records_read_into_native_targets) {
  morph_bytes a = write(offsets_desc());
  rl_morph_record* r = read(a);
  ASSERT_NE(r, nullptr) << thread_scratch_text();
  ASSERT_EQ(r->targets.size(), 2u);
  EXPECT_EQ(r->targets[1].name_checksum, 12u);
  EXPECT_EQ(r->targets[1].count, 3u);
  EXPECT_FLOAT_EQ(r->target_offsets(1)[8], 3.0f);
  rl_morph_record_free(r);

  morph_bytes b = write(targets_desc());
  // Sparse entries travel wholly in the CPU image, so the writer leaves the GPU side empty.
  EXPECT_TRUE(b.gpu.empty());
  r = read(b);
  ASSERT_NE(r, nullptr) << thread_scratch_text();
  ASSERT_EQ(r->targets.size(), 2u);
  EXPECT_EQ(r->targets[0].count, 2u);
  EXPECT_EQ(r->target_entries(0)[1].vertex, 3u);
  EXPECT_EQ(r->target_entries(0)[1].delta[1], -32767);
  EXPECT_EQ(r->target_entries(1)[0].vertex, 2u);
  EXPECT_FLOAT_EQ(r->targets[0].position_scale.z, 2.0f);
  rl_morph_record_free(r);
}

// Each case damages a good record; every one is refused (ASan watches the reads).
TEST(morph_record, damaged_records_are_refused) {
  struct damage {
    const char* what;
    // Picks the good record to start from. The patched offsets depend on it, as offset 24 holds a
    // vertex count in one kind and an entry count in the other.
    bool kind1;
    std::function<void(morph_bytes&)> change;
    bool same_image = false;
  };
  // In the CPU image the signature is at 0, the version at 4, the kind at 8, the target count at
  // 12 and the first target's count at 24. The counts are chosen to catch narrow arithmetic too:
  // 0x40000000 vertices of 12 bytes make 3 x 2^32, which is 0 in 32 bits and would pass a size
  // check done there.
  const damage cases[] = {
      {"wrong opening signature", false, [](morph_bytes& b) { put_u32(b.cpu, 0, 0xDEADBEEF); }},
      {"unknown kind", false, [](morph_bytes& b) { put_u32(b.cpu, 8, 2); }},
      {"target table cut short", false, [](morph_bytes& b) { b.cpu.resize(30); }},
      {"target count past the image", true, [](morph_bytes& b) { put_u32(b.cpu, 12, 0x10000000); }},
      {"entry count past the image", true, [](morph_bytes& b) { put_u32(b.cpu, 20 + 4, 0x7FFFFFFF); }},
      {"entries cut short", true, [](morph_bytes& b) { b.cpu.resize(b.cpu.size() - 20); }},
      {"no closing signature", true, [](morph_bytes& b) { put_u32(b.cpu, b.cpu.size() - 4, 0); }},
      {"vertex count past the GPU image", false, [](morph_bytes& b) { put_u32(b.cpu, 20 + 4, 0x40000000); }},
      {"GPU offsets cut short", false, [](morph_bytes& b) { b.gpu.resize(40); }},
      {"GPU signature damaged", false, [](morph_bytes& b) { put_u32(b.gpu, 0, 1); }},
      {"no GPU image for kind 0", false, [](morph_bytes& b) { b.gpu.clear(); }},
      {"GPU image is the CPU image", false, [](morph_bytes&) {}, true},
  };
  for (const damage& c : cases) {
    morph_bytes b = write(c.kind1 ? targets_desc() : offsets_desc());
    c.change(b);
    size_t cpu_at = 0, gpu_at = 0;
    // A cleared vector may keep its storage and return a non-null data(), so the missing image is
    // turned into null explicitly.
    const uint8_t* gpu = c.same_image ? b.cpu.data() : b.gpu.empty() ? nullptr : b.gpu.data();
    const size_t gpu_size = c.same_image ? b.cpu.size() : b.gpu.size();
    rl_morph_record* r = rl_morph_read(b.cpu.data(), b.cpu.size(), &cpu_at, gpu, gpu_size, &gpu_at);
    EXPECT_EQ(r, nullptr) << c.what;
    // On the expected path r is null here, so the free has to accept null. It does real work just
    // when a damaged record was read after all.
    rl_morph_record_free(r);
  }
}

TEST(morph_record, version_one_names_both_versions) {
  morph_bytes b = write(targets_desc());
  put_u32(b.cpu, 4, 1);
  // Empties the message text first, so the comparison below sees what this read wrote and not a
  // leftover.
  msg_clear();
  EXPECT_EQ(read(b), nullptr);
  EXPECT_STREQ(thread_scratch_text(), "Morph version is (1).  Expecting current version is (2).");
}

// The bytes are intact and just their address is wrong. A vector's storage starts on an allocator
// boundary, so starting 4 bytes in (GPU) or 1 byte in (CPU) breaks the alignment. Four-byte
// alignment, enough for a float, is therefore not enough for the GPU image.
TEST(morph_record, an_image_off_its_alignment_is_refused) {
  morph_bytes b = write(offsets_desc());
  std::vector<uint8_t> shifted(b.gpu.size() + 16);
  memcpy(shifted.data() + 4, b.gpu.data(), b.gpu.size());
  size_t cpu_at = 0, gpu_at = 0;
  EXPECT_EQ(rl_morph_read(b.cpu.data(), b.cpu.size(), &cpu_at, shifted.data() + 4, b.gpu.size(), &gpu_at), nullptr);
  std::vector<uint8_t> cpu(b.cpu.size() + 4);
  memcpy(cpu.data() + 1, b.cpu.data(), b.cpu.size());
  EXPECT_EQ(rl_morph_read(cpu.data() + 1, b.cpu.size(), &cpu_at, b.gpu.data(), b.gpu.size(), &gpu_at), nullptr);
}

// ---- containers, instances and the delta buffer on the null device ----

struct morphs : render_test::renderer_fixture {
  // The pools are reached through functions and outlive a test, while this memory belongs to one
  // test. TearDown must reset them before it goes away.
  static_mempool memory{1u << 20, "rl factory"};
  rl_renderer_metrics* metrics = nullptr;

  // The base set-up runs first because the rings are created on its renderer.
  void SetUp() override {
    renderer_fixture::SetUp();
    rl_dynamic_rings_create(&renderer);
    metrics = rl_renderer_metrics::create();
    renderer.metrics = metrics;
    ASSERT_TRUE(rl_morph_container_pool().init(&memory));
    ASSERT_TRUE(rl_morph_instance_pool().init(&memory));
    ASSERT_TRUE(rl_dynamic_morph_instance_pool().init(&memory));
  }
  void TearDown() override {
    rl_morph_container_pool().reset();
    rl_morph_instance_pool().reset();
    rl_dynamic_morph_instance_pool().reset();
    // Detached before the release, so the renderer does not keep a pointer to metrics that have
    // been given up.
    renderer.metrics = nullptr;
    metrics->release();
    // Catches a test that left requests on a dynamic instance; they come from one shared pool and
    // would shrink it for later tests.
    EXPECT_EQ(rl_morph_requests_in_use(), 0);
    renderer_fixture::TearDown();
  }

  // The images live until this returns, while the container is used afterwards, so neither it nor
  // the record may keep pointers into them.
  rl_morph_container* container_of(const morph_desc& desc) {
    morph_bytes b = write(desc);
    rl_morph_container* c = rl_morph_container_new();
    rl_morph_container_attach(c, read(b));
    return c;
  }
  // The bytes of ring 0 of the current parity at an offset.
  std::vector<uint8_t> ring_bytes(int32_t offset, size_t size) {
    // Reads the ring of the parity current at the call, so it has to run before the parity
    // changes. A failed lock gives an empty vector.
    auto* p = static_cast<uint8_t*>(gfx->lock_buffer(renderer.rings[0][renderer.parity], static_cast<uint32_t>(offset),
                                                     uint32_t(size), GFX_LOCK_PLAIN));
    return p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>{};
  }
};

// One vertex of the skin delta stream. The position words count 1/8192 m, so 4096 is half a metre,
// and a normal byte at rest is 127.
struct delta {
  int16_t x, y, z, w;
  uint8_t n[4];
};
delta delta_at(const std::vector<uint8_t>& records, uint32_t v) {
  delta d;
  memcpy(&d, records.data() + size_t{v} * RL_MORPH_DELTA_SIZE, sizeof d);
  return d;
}

TEST_F(morphs, a_static_container_makes_its_offsets_stream_and_binds_it) {
  rl_morph_container* c = container_of(offsets_desc());
  ASSERT_NE(c->offsets_buffer.buffer, 0u);
  // One record for each vertex, not for each vertex of each target: two targets of three vertices
  // still give 3 records.
  EXPECT_EQ(gfx->buffer_size(c->offsets_buffer), 3u * RL_MORPH_DELTA_SIZE);
  EXPECT_EQ(rl_morph_container_vertex_count(c), 3u);
  EXPECT_EQ(rl_morph_container_find_target(c, 12), 1);
  EXPECT_EQ(rl_morph_container_find_target(c, 99), -1);
  EXPECT_TRUE(rl_morph_container_bind(c));
  c->release();

  rl_morph_container* sparse = container_of(targets_desc());
  EXPECT_EQ(sparse->max_vertex, 3u);
  EXPECT_EQ(sparse->offsets_buffer.buffer, 0u);
  // Sparse targets make no offsets stream, so there is nothing to bind and the caller is told so.
  EXPECT_FALSE(rl_morph_container_bind(sparse));
  sparse->release();
}

TEST_F(morphs, offsets_pack_into_delta_records_clamped_to_the_word_range) {
  uint8_t rec[RL_MORPH_DELTA_SIZE];
  const float offset[3] = {0.5f, -1.0f, 100.0f};
  // 0.5 x 8192 is 4096 and -1 x 8192 is -8192, while 100 x 8192 is 819200 and stops at 32767
  // instead of wrapping. An offset carries no normal, so those bytes stay at rest.
  rl_morph_pack_offset(offset, rec);
  std::vector<uint8_t> bytes(rec, rec + sizeof rec);
  delta d = delta_at(bytes, 0);
  EXPECT_EQ(d.x, 4096);
  EXPECT_EQ(d.y, -8192);
  EXPECT_EQ(d.z, 32767);
  EXPECT_EQ(d.w, 0);
  EXPECT_EQ(d.n[0], 127);
  EXPECT_EQ(d.n[3], 127);
}

TEST_F(morphs, weights_upload_once_a_frame_and_bind_both_streams) {
  rl_morph_container* c = container_of(offsets_desc());
  rl_morph_instance* m = rl_morph_instance_new();
  rl_morph_instance_upload(m, &renderer);
  EXPECT_EQ(m->upload_offset, -1) << "no weights yet";
  EXPECT_FALSE(rl_morph_instance_bind(m));
  EXPECT_FALSE(rl_morph_instance_ensure_weights(m)) << "no container";
  m->container = c;
  ASSERT_TRUE(rl_morph_instance_ensure_weights(m));
  // There is a weight for each vertex, not for each target: the container has 3 vertices and 2
  // targets.
  EXPECT_EQ(m->weight_count, 3u);
  m->weights[1] = 200;
  // Uploads are limited by frame, and one was already tried in the old frame, so the count moves
  // on before the one that has to succeed.
  ++renderer.frame_count;
  rl_morph_instance_upload(m, &renderer);
  ASSERT_NE(m->upload_offset, -1);
  const std::vector<uint8_t> words = ring_bytes(m->upload_offset, 12);
  // Each byte weight widens to a 4-byte word, so the 200 of vertex 1 is found at byte 4.
  EXPECT_EQ(words, (std::vector<uint8_t>{0, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0}));
  const uint32_t fill = renderer.ring_offsets[0][renderer.parity];
  rl_morph_instance_upload(m, &renderer);
  EXPECT_EQ(renderer.ring_offsets[0][renderer.parity], fill) << "one upload a frame";
  gfx->clear_log();
  EXPECT_TRUE(rl_morph_instance_bind(m));
  m->release();
  c->release();
}

TEST_F(morphs, a_full_weights_pool_raises_the_overflow_flag) {
  morph_desc big;
  big.targets.resize(1);
  // With one weight byte a vertex, an instance of this container asks for half the pool.
  big.targets[0].offsets.assign(RL_DEFORMATION_WEIGHTS_SIZE / 2, vector3{0, 0, 0});
  rl_morph_container* c = container_of(big);
  rl_morph_instance* a = rl_morph_instance_new();
  rl_morph_instance* b = rl_morph_instance_new();
  a->container = b->container = c;
  ASSERT_TRUE(rl_morph_instance_ensure_weights(a));
  EXPECT_FALSE(rl_morph_instance_ensure_weights(b)) << "half the pool and its page headers do not fit twice";
  EXPECT_TRUE(metrics->overflow & RL_OVERFLOW_DEFORMATION_WEIGHTS);
  a->release();
  b->release();
  c->release();
}

TEST_F(morphs, requests_apply_their_targets_and_out_of_range_ones_contribute_nothing) {
  rl_morph_container* c = container_of(targets_desc());
  rl_dynamic_morph_instance* d = rl_dynamic_morph_instance_new();
  d->vertex_count = 3;
  // The highest vertex a target moves must be below vertex_count, or the build would write past
  // the buffer.
  EXPECT_FALSE(rl_dynamic_morph_instance_add_target(c, 0, d, 1.0f)) << "vertex 3 is not below 3 vertices";
  d->vertex_count = 5;
  // A skin works this out from its mesh; here it is set by hand and has to agree with vertex_count
  // and the output buffer.
  d->buffer_size = 5 * RL_MORPH_DELTA_SIZE;
  std::vector<uint8_t> out(d->buffer_size);

  // Weight 0 and an index out of range: the buffer stays at rest.
  ASSERT_TRUE(rl_dynamic_morph_instance_add_target(c, 0, d, 0.0f));
  ASSERT_TRUE(rl_dynamic_morph_instance_add_target(c, 7, d, 1.0f));
  ASSERT_TRUE(rl_dynamic_morph_instance_add_target(c, -1, d, 1.0f));
  EXPECT_EQ(d->request_count, 3);
  // This is the request for index 7. An index out of range is accepted and counted but carries no
  // target, which the build has to pass over.
  EXPECT_EQ(d->requests->next->target, nullptr);
  rl_dynamic_morph_instance_build(d, out.data());
  for (uint32_t v = 0; v < 5; ++v) {
    delta r = delta_at(out, v);
    EXPECT_EQ(r.x | r.y | r.z | r.w, 0) << v;
    for (uint8_t n : r.n) EXPECT_EQ(n, 127) << v;
  }

  // Target 0 at weight 1: vertex 1 moves 0.5 m on x, vertex 3 -1 m on y and 1 m on z.
  rl_dynamic_morph_instance_clear(d);
  // The two targets move different vertices, 1 and 3 against 2, so each result below comes from a
  // single request.
  ASSERT_TRUE(rl_dynamic_morph_instance_add_target(c, 0, d, 1.0f));
  ASSERT_TRUE(rl_dynamic_morph_instance_add_target(c, 1, d, 0.5f));
  rl_dynamic_morph_instance_build(d, out.data());
  EXPECT_EQ(delta_at(out, 1).x, 4096) << "32767 / 32767 x scale 0.5 x 8192";
  EXPECT_EQ(delta_at(out, 3).y, -8192);
  EXPECT_EQ(delta_at(out, 3).z, 8192) << "trunc(16384 / 32767 x 2 x 8192)";
  EXPECT_EQ(delta_at(out, 2).z, 4096) << "target 1 at half weight";
  EXPECT_GT(delta_at(out, 1).n[1], 127) << "the normal delta of vertex 1 points up";
  // No entry names vertex 0, so it must still be at rest after a build into a buffer used before.
  EXPECT_EQ(delta_at(out, 0).x, 0);
  rl_dynamic_morph_instance_clear(d);
  EXPECT_EQ(rl_morph_requests_in_use(), 0);

  // The shared pool holds 256 requests; the next one is not added.
  for (int i = 0; i < RL_MORPH_REQUESTS; ++i) ASSERT_TRUE(rl_dynamic_morph_instance_add_target(c, 0, d, 1.0f)) << i;
  EXPECT_FALSE(rl_dynamic_morph_instance_add_target(c, 0, d, 1.0f));
  // The refused request leaves the count as it was.
  EXPECT_EQ(d->request_count, RL_MORPH_REQUESTS);
  d->release();  // gives its requests back
  c->release();
}

TEST_F(morphs, the_frame_build_uploads_into_ring_0_and_binds_stream_1) {
  rl_morph_container* c = container_of(targets_desc());
  rl_dynamic_morph_instance* d = rl_dynamic_morph_instance_new();
  d->vertex_count = 4;
  d->buffer_size = 4 * RL_MORPH_DELTA_SIZE;
  rl_dynamic_morph_instance_update(d, &renderer);
  EXPECT_EQ(d->upload_offset, -1) << "no requests";
  ASSERT_TRUE(rl_dynamic_morph_instance_add_target(c, 1, d, 1.0f));
  // A start other than 0 shows that the upload lands at the ring's current fill and moves it on by
  // the buffer size.
  renderer.ring_offsets[0][renderer.parity] = 64;
  rl_dynamic_morph_instance_update(d, &renderer);
  ASSERT_EQ(d->upload_offset, 64);
  EXPECT_EQ(renderer.ring_offsets[0][renderer.parity], 64 + d->buffer_size);
  EXPECT_EQ(delta_at(ring_bytes(64, d->buffer_size), 2).z, 8192);
  EXPECT_GE(rl_morph_buffer_high_water(), d->buffer_size);
  EXPECT_TRUE(rl_dynamic_morph_instance_bind(d));

  // A ring without room for the buffer: no upload, the requests stay.
  renderer.ring_offsets[0][renderer.parity] = RL_MORPH_RING_LIMIT - 8;
  rl_dynamic_morph_instance_update(d, &renderer);
  // The offset of the earlier upload, 64, must not survive a failed one, or the bind would point
  // at old bytes.
  EXPECT_EQ(d->upload_offset, -1);
  EXPECT_FALSE(rl_dynamic_morph_instance_bind(d));
  EXPECT_EQ(d->request_count, 1);
  d->release();
  c->release();
}

TEST_F(morphs, a_skin_takes_its_morph_from_the_mesh_and_draws_the_morph_variant_when_uploaded) {
  static_mempool skin_memory{1u << 20, "rl factory"};
  // The fixture covers the morph pools but not this one, so the test resets it at the end, before
  // skin_memory is destroyed.
  ASSERT_TRUE(rl_skin_instance_pool().init(&skin_memory));
  mesh_record_desc box;
  mesh_lit_box({-1, -1, -1}, {1, 1, 1}, 6, &box);
  memory_sink cpu_sink, gpu_sink;
  byte_writer cw(cpu_sink), gw(gpu_sink);
  ASSERT_TRUE(mesh_record_write(cw, gw, box));
  std::vector<uint8_t> cpu = cpu_sink.bytes(), gpu = gpu_sink.bytes();
  size_t cpu_at = 0, gpu_at = 0;
  rl_mesh_data* data = rl_mesh_read_both(cpu.data(), cpu.size(), &cpu_at, gpu.data(), gpu.size(), &gpu_at);
  ASSERT_NE(data, nullptr);
  rl_mesh* mesh = rl_mesh_new();
  rl_mesh_attach_record(mesh, data);

  rl_morph_container* c = container_of(targets_desc());
  rl_skin_instance* skin = rl_skin_instance_new();
  // The morph takes its vertex count from the mesh, so setting one before the mesh is refused.
  EXPECT_FALSE(rl_skin_instance_set_morph(skin, c, 0, 1.0f)) << "no mesh";
  skin->mesh = mesh;
  ASSERT_TRUE(rl_skin_instance_set_morph(skin, c, 0, 1.0f));
  // A lit box has 4 vertices for each of its 6 faces, 24 in all, well above vertex 3, the highest
  // the targets move.
  EXPECT_EQ(skin->morph->vertex_count, 24u);
  EXPECT_EQ(skin->morph->buffer_size, 24u * RL_MORPH_DELTA_SIZE);
  skin->select_shader_variant();
  EXPECT_EQ(rl_context_state_manager()->shader_variant, 0) << "nothing uploaded yet";
  // Becoming visible is what uploads the delta buffer; the same selection before and after it
  // gives variant 0 and then 2.
  skin->on_visible(nullptr);
  skin->select_shader_variant();
  EXPECT_EQ(rl_context_state_manager()->shader_type, 2);
  EXPECT_EQ(rl_context_state_manager()->shader_variant, 2);
  skin->release();  // releases the morph and its requests
  EXPECT_EQ(rl_dynamic_morph_instance_pool().available(), rl_dynamic_morph_instance_pool().capacity());
  // The container goes after the skin, whose morph requests refer to its targets.
  c->release();
  rl_mesh_release(mesh);
  rl_skin_instance_pool().reset();
}

}  // namespace
