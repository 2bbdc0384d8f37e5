// Materials set up against a shader library over the null device: set-up rules, the library's
// sharing of handles, overrides and the forced handle, the bind's flag rules and mesh draws.
#include "render/resources/material.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/bitmap.h"
#include "base/cfile.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/sync.h"
#include "render/core/bitmap_texture.h"
#include "render/core/draw_submit.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_sampler_cache.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/resources/layered_material.h"
#include "render/resources/mesh.h"
#include "render/resources/mesh_instance.h"
#include "render/resources/object_pool.h"
#include "tests/base/scratch_dir.h"
#include "tests/render/render_fixture.h"
#include "tests/render/shader_library_fixture.h"
#include "tools/mesh_writer.h"
#include "tools/peg_writer.h"
#include "tools/shader_writer.h"

namespace {

// One sampler on register 2; "Tint" at 20, "Specular_Power" at 21, a 4-register "Blend" at 22.
shader_pack material_pack() {
  shader_pack p;
  p.vertex = {{"v", "void main() { gl_Position = vec4(0.0); }\n", 0}};
  p.pixel = {{"p", "void main() { zvk_output(vec4(1.0)); }\n", 0}};
  rl_shader_sampler_record s;
  s.name = name_crc("Diffuse_map");
  s.sampler.register_byte = 2;
  p.samplers = {s};
  // The low bits of each word hold the first register and the top byte the number of registers.
  // Blend covers 22 to 25, so with Tint and Specular_Power a material needs six vectors, for
  // registers 20 to 25.
  p.floats = {{name_crc("Tint"), 20u | 1u << 16 | 1u << 24},
              {name_crc("Specular_Power"), 21u | 1u << 16 | 1u << 24},
              {name_crc("Blend"), 22u | 1u << 16 | 4u << 24}};
  p.techniques = {{0, 0, name_crc("main")}};
  p.group_first[0] = p.group_first[1] = p.group_first[2] = 0;
  return p;
}

// Tests describe a material, write it to bytes and read it back against a library of two small
// shaders. Materials from make() belong to `made` and are released in TearDown; a test that
// releases one itself must take it out of that list first.
struct material_test : render_test::shader_library_fixture {
  // The names of all records a test writes gather here, and the reader is given the whole block
  // each time.
  material_param_block names;
  std::vector<rl_material*> made;

  void SetUp() override {
    shader_library_fixture::SetUp();
    // Both shader files have to be written before load() runs. Records refer to the first one as
    // "mat", without the "_s".
    write("mat_s.fxo_gl", shader_pack_write(material_pack()));
    write("rl_debug_highlight.fxo_gl", shader_pack_write(material_pack()));
    ASSERT_TRUE(library->load());
    rl_context_state_manager()->shader_type = 1;
  }
  void TearDown() override {
    // Materials go while the shader library is still up. The forced handle is program-wide state,
    // so it is cleared here or it would steer the binds of the next test.
    for (rl_material* m : made) rl_material_release(m);
    rl_material_set_forced_handle(-1);
    shader_library_fixture::TearDown();
  }

  // A material of the "mat" shader: Tint, Specular_Power, Blend (4 vectors, named by its first).
  static material_record_desc desc(const char* name, float specular = 16.0f) {
    material_record_desc d;
    d.shader_crc = name_crc("mat");
    d.name_crc = name_crc(name);
    d.textures = {{"wall_d.tga", name_crc("Diffuse_map"), 0, 0}};
    // One name for each vector below, in the same order. UINT32_MAX marks a vector with no name of
    // its own: the last three belong to Blend, which is named only at its first vector.
    d.vector_names = {name_crc("Tint"), name_crc("Specular_Power"), name_crc("Blend"), UINT32_MAX, UINT32_MAX,
                      UINT32_MAX};
    d.vectors = {{0.5f, 0.25f, 1, 1}, {specular, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    return d;
  }
  // The set-up rules under test run inside rl_material_read. It gives null for a refused record,
  // with the reason left in the thread's scratch text. `image` is overwritten by each call.
  rl_material_params* read(const material_record_desc& d) {
    memory_sink sink;
    byte_writer w(sink);
    EXPECT_TRUE(material_record_write(w, d, names));
    image = sink.bytes();
    size_t pos = 0;
    return rl_material_read(image.data(), image.size(), &pos, names.bytes().data(), names.bytes().size());
  }
  // Null when the record is refused; only an accepted material is listed for release.
  rl_material* make(const material_record_desc& d) {
    rl_material_params* p = read(d);
    if (!p) return nullptr;
    rl_material* m = rl_material_new();
    m->params = p;
    made.push_back(m);
    return m;
  }
  std::vector<uint8_t> image;
};

TEST_F(material_test, set_up_lays_vectors_by_register_drops_unknown_samplers_and_clamps) {
  // Specular_Power is held between 0.1 and 128: a stored 0 becomes 0.1, 500 becomes 128, and 16
  // passes unchanged.
  for (auto [stored, clamped] : {std::pair{0.0f, 0.1f}, {500.0f, 128.0f}, {16.0f, 16.0f}}) {
    material_record_desc d = desc("wall", stored);
    // The unknown sampler goes; the entry after it moves down and is examined in turn.
    d.textures = {{"a.tga", name_crc("Nope"), 0, 0}, {"b.tga", name_crc("Diffuse_map"), 5, 0}, {"c.tga", 7, 0, 0}};
    rl_material* m = make(d);
    ASSERT_NE(m, nullptr) << thread_scratch_text();
    const rl_material_params& p = *m->params;
    EXPECT_EQ(p.shader, rl_shader_find("mat"));
    // Neither "Nope" nor the name 7 is a sampler of the shader, so of three entries only the
    // middle one is left, at index 0. Its register, 2, comes from the shader's sampler record.
    ASSERT_EQ(p.texture_count, 1);
    EXPECT_STREQ(p.textures[0].name, "b.tga");
    EXPECT_EQ(p.textures[0].sampler_register, 2);
    // A vector's index is its register minus 20, the block's first register: Specular_Power at 21
    // is vector 1, and Blend's last register, 25, is vector 5.
    EXPECT_EQ(p.vectors[1][0], clamped);
    EXPECT_EQ(p.vectors[5][3], 1.0f);
    EXPECT_EQ(p.vector_count, 6);
  }
  // Stored in another order, the vectors land at their registers.
  material_record_desc swapped = desc("wall");
  swapped.vector_names[0] = name_crc("Specular_Power");
  swapped.vector_names[1] = name_crc("Tint");
  swapped.vectors[0] = {32, 0, 0, 0};
  swapped.vectors[1] = {0.75f, 0, 0, 1};
  rl_material* m = make(swapped);
  ASSERT_NE(m, nullptr);
  // Tint was stored second but owns register 20, so its 0.75 ends up first. The 32 moves to index
  // 1 and lies within the specular limits, so it is kept as it is.
  EXPECT_EQ(m->params->vectors[0][0], 0.75f);
  EXPECT_EQ(m->params->vectors[1][0], 32.0f);
}

TEST_F(material_test, bad_set_ups_are_refused_with_a_reason) {
  // "Blend" at 22 with 4 registers needs six vectors: five is one short (a check of r - 21 + n
  // would let it write one vector past the block).
  material_record_desc short_block = desc("short");
  // Both lists are cut together. With six names over five vectors the record would also break the
  // rule that the third case is about, and the reason given could be the wrong one.
  short_block.vectors.resize(5);
  short_block.vector_names.resize(5);
  material_record_desc no_shader = desc("lost");
  no_shader.shader_crc = name_crc("missing");
  material_record_desc too_many_names = desc("names");
  too_many_names.vector_names.resize(7, UINT32_MAX);
  const std::pair<const material_record_desc*, const char*> cases[] = {
      {&short_block, "ends past the material's vectors"},
      {&no_shader, "is not in the shader library"},
      {&too_many_names, "more named vectors than stored"}};
  for (auto [d, message] : cases) {
    // Clearing the text first makes sure that the reason found below comes from this record and
    // not from the case before it.
    msg_clear();
    EXPECT_EQ(read(*d), nullptr);
    EXPECT_NE(strstr(thread_scratch_text(), message), nullptr) << thread_scratch_text();
  }
}

TEST_F(material_test, equal_materials_share_a_handle_that_outlives_the_first) {
  // The first two differ only in name, the third in its specular power as well.
  rl_material* a = make(desc("first"));
  rl_material* b = make(desc("second"));
  rl_material* c = make(desc("other", 8.0f));
  ASSERT_TRUE(a && b && c);
  // The last argument says whether names count: a and b are equal without them and different with
  // them. Sharing a handle goes by the looser test, as ha == hb shows below.
  EXPECT_TRUE(rl_material_equals(a, b, false));
  EXPECT_FALSE(rl_material_equals(a, b, true));
  const int32_t ha = rl_material_library_add(a), hb = rl_material_library_add(b), hc = rl_material_library_add(c);
  ASSERT_GE(ha, 0);
  EXPECT_EQ(ha, hb);
  EXPECT_NE(ha, hc);
  EXPECT_EQ(rl_material_library_resolve(ha), a);
  // The map is searched by material name and answers with a position in this array, not with a
  // handle: "first" sits behind ha, at index 1.
  const uint32_t handles[2] = {uint32_t(hc), uint32_t(ha)};
  rl_material_map* map = rl_material_map_new(handles, 2);
  EXPECT_EQ(rl_material_map_find("first", map), 1);
  EXPECT_EQ(rl_material_map_find("nobody", map), -1);
  // The handle stands for the group of equal materials. With a gone, b answers for it, and adding
  // a again finds the same group and the same handle. Only when both have left does the handle
  // stop resolving.
  rl_material_library_remove(a);
  EXPECT_EQ(rl_material_library_resolve(ha), b);
  EXPECT_EQ(rl_material_library_add(a), ha);
  rl_material_library_remove(a);
  rl_material_library_remove(b);
  EXPECT_EQ(rl_material_library_resolve(ha), nullptr);
  // A new bucket in the same place gets a new serial: the old handle stays dead.
  const int32_t again = rl_material_library_add(b);
  EXPECT_NE(again, ha);
  EXPECT_EQ(rl_material_library_resolve(ha), nullptr);
  rl_material_map_release(map);
}

// A long session makes more buckets than the serial's bits count: handles stay positive.
TEST_F(material_test, handles_never_read_negative_after_many_buckets) {
  rl_material* a = make(desc("cycled"));
  ASSERT_TRUE(a);
  int32_t lowest = 0;
  // The material is the only one in its bucket, so each removal empties the bucket and each add
  // makes a new one with a new serial. `lowest` starts at 0, so a failed add returning -1 would be
  // caught as well as a serial that spills into the sign bit.
  for (int i = 0; i < 70000; ++i) {
    const int32_t handle = rl_material_library_add(a);
    lowest = handle < lowest ? handle : lowest;
    rl_material_library_remove(a);
  }
  EXPECT_EQ(lowest, 0);
}

TEST_F(material_test, overrides_wait_for_the_hand_off_and_the_forced_handle_wins_every_bind) {
  rl_material* a = make(desc("a"));
  rl_material* b = make(desc("b", 64.0f));
  const int32_t ha = rl_material_library_add(a), hb = rl_material_library_add(b);
  ASSERT_TRUE(ha >= 0 && hb >= 0 && ha != hb);
  rl_render_commands_set_deferred(true);
  // While deferral is on, the override is only queued, and the handle still gives a until the
  // commands run.
  rl_material_library_set_override(uint32_t(ha), b);
  EXPECT_EQ(rl_material_library_resolve(ha), a);
  rl_run_render_commands();
  EXPECT_EQ(rl_material_library_resolve(ha), b);
  EXPECT_TRUE(b->flags & RL_MATERIAL_OVERRIDE);
  // Running the commands also ended the deferral, so this removal takes effect at once, with no
  // second run. The override flag on b goes with it.
  rl_material_library_set_override(uint32_t(ha), nullptr);
  EXPECT_EQ(rl_material_library_resolve(ha), a);
  EXPECT_FALSE(b->flags & RL_MATERIAL_OVERRIDE);

  rl_material_set_forced_handle(hb);
  // The caller asks for ha, but the forced handle takes its place, and the current handle reports
  // what was really bound.
  rl_material_handle_bind(ha, 1);
  EXPECT_EQ(rl_material_handle_current(), hb);
  gfx->clear_log();
  // Binding again while hb is already current still sends the pixel constants, and they are the
  // last thing written to the device.
  rl_material_handle_bind(ha, 0);
  ASSERT_FALSE(log(gfx_op::set_ps_float_constants).empty());
  EXPECT_EQ(gfx->log().back().op, gfx_op::set_ps_float_constants);
  // -1 stops the forcing; the next bind uses the handle it is given.
  rl_material_set_forced_handle(-1);
  rl_material_handle_bind(ha, 0);
  EXPECT_EQ(rl_material_handle_current(), ha);
  rl_material_handle_unbind();
  EXPECT_EQ(rl_material_handle_current(), -1);
}

// A material released while the render thread may draw with it waits on the release queue and
// keeps resolving through its handle until the hand-off drains the queue; released outside a
// frame it goes at once. With the queue's nodes all taken a release is not lost: it goes at once.
TEST_F(material_test, releases_while_the_render_thread_draws_wait_for_the_hand_off) {
  rl_material* m = make(desc("queued"));
  ASSERT_NE(m, nullptr);
  // The test releases this material itself. Left in `made`, it would be released a second time in
  // TearDown.
  made.clear();
  const int32_t handle = rl_material_library_add(m);
  ASSERT_GE(handle, 0);
  // The base for the counts below; it includes m, so once m is gone the count is live - 1.
  const int live = rl_material_live_count();
  rl_render_commands_set_deferred(true);
  rl_material_release(m);
  EXPECT_EQ(rl_material_releases_queued(), 1);
  EXPECT_EQ(rl_material_live_count(), live) << "still alive while the frame may use it";
  EXPECT_EQ(rl_material_library_resolve(uint32_t(handle)), m) << "and still found by its handle";
  rl_run_render_commands();
  // Running the commands ends the deferral but does not free the material: the drain does, and it
  // returns how many it released.
  EXPECT_EQ(rl_material_release_queue_drain(), 1);
  EXPECT_EQ(rl_material_releases_queued(), 0);
  EXPECT_EQ(rl_material_live_count(), live - 1);
  EXPECT_EQ(rl_material_library_resolve(uint32_t(handle)), nullptr);

  rl_material* now = make(desc("now"));
  ASSERT_NE(now, nullptr);
  made.clear();
  rl_material_release(now);
  EXPECT_EQ(rl_material_releases_queued(), 0) << "not deferred: released at once";
  EXPECT_EQ(rl_material_live_count(), live - 1);

  // Every node of the program-wide queue pool taken: the next release goes at once.
  rl_render_commands_set_deferred(true);
  std::vector<rl_material*> queued;
  // Each deferred release takes one node from the pool, so the loop ends when none is left. These
  // materials have no parameters and are not in `made`: the drain below is what releases them.
  while (fober_queue_nodes_free() > 0) {
    rl_material* q = rl_material_new();
    ASSERT_NE(q, nullptr);
    rl_material_release(q);
    queued.push_back(q);
  }
  EXPECT_EQ(rl_material_releases_queued(), int(queued.size()));
  rl_material* overflow = rl_material_new();
  rl_material_release(overflow);
  EXPECT_EQ(rl_material_releases_queued(), int(queued.size())) << "no node: not queued";
  // The overflow material is missing from this sum because it was released on the spot, while all
  // the queued ones are still alive.
  EXPECT_EQ(rl_material_live_count(), live - 1 + int(queued.size()));
  rl_run_render_commands();
  EXPECT_EQ(rl_material_release_queue_drain(), int(queued.size()));
  EXPECT_EQ(rl_material_live_count(), live - 1);
  // The drain has to give back every node. One kept back would shorten the queue for the rest of
  // the program.
  EXPECT_EQ(fober_queue_nodes_free(), FOBER_QUEUE_NODE_COUNT);
}

TEST_F(material_test, the_bind_follows_the_flag_bits_and_the_depth_only_pass) {
  rl_state_manager* state = rl_context_state_manager();
  const rl_shader_library_entry& h = library->entries[library->highlight];
  const rl_shader* highlight = h.shaders[h.type][h.variant];
  // The first two fields are the input of a case, the other three what the bind must leave behind.
  // In the depth-only pass, the alpha test or the depth-shader flag is enough to keep the
  // material's own shader; a material with neither gets the highlight shader.
  struct bind_case {
    uint32_t material_flags;
    bool depth_only;
    bool highlight_bound;
    bool alpha_on;
    uint32_t default_cull;
  } cases[] = {
      {0, true, true, false, RL_CULL_BACK},
      {RL_MATERIAL_ALPHA_TEST, true, false, true, RL_CULL_BACK},
      {RL_MATERIAL_DEPTH_SHADER | RL_MATERIAL_NO_CULL, true, false, false, RL_CULL_NONE},
      {RL_MATERIAL_ALPHA_TEST, false, false, true, RL_CULL_BACK},
      {RL_MATERIAL_NO_CULL, false, false, false, RL_CULL_NONE},
  };
  for (const bind_case& c : cases) {
    material_record_desc d = desc("flags");
    d.flags = c.material_flags;
    rl_material* m = make(d);
    ASSERT_NE(m, nullptr);
    // Only the depth-only bit is changed; the other state flags carry over from case to case.
    state->flags = c.depth_only ? (state->flags | RL_STATE_DEPTH_ONLY) : (state->flags & ~RL_STATE_DEPTH_ONLY);
    gfx->clear_log();
    rl_material_bind_block(m->params, -1, 0);
    // Vertex constants are uploaded only with the material's own shader, so an empty log has to go
    // together with the highlight shader being bound.
    EXPECT_EQ(log(gfx_op::set_vs_float_constants).empty(), c.highlight_bound) << c.material_flags;
    EXPECT_EQ(device->data().pending.pixel_shader == highlight->pixel_shaders[0], c.highlight_bound);
    // Bit 0 of the packed state switches with the alpha test. The eight bits above it read 128 in
    // every case, with the test on or off.
    EXPECT_EQ((device->data().pending.packed & 1) != 0, c.alpha_on);
    EXPECT_EQ((device->data().pending.packed >> 1) & 0xff, 128u);
    EXPECT_EQ((state->flags & RL_STATE_MATERIAL_ALPHA) != 0, c.alpha_on);
    EXPECT_EQ(state->default_cull, c.default_cull);
    rl_material_unbind_block();
    // The unbind has to drop the alpha flag, or the next thing drawn would inherit it from this
    // material.
    EXPECT_EQ(state->flags & RL_STATE_MATERIAL_ALPHA, 0u);
  }
}

// The texture entries through the bitmap manager: a placeholder binds the default bitmap until a
// container fills it, then the bitmap's own texture; an entry that forces address modes binds a
// sampler of its own; the depth-only pass binds none; without the manager the slot is left alone.
TEST_F(material_test, texture_entries_bind_their_bitmaps_textures_and_fall_back_to_the_default) {
  // `pending` is a reference and shows the effect of every later bind, while `untouched` is a copy
  // taken before the first one.
  const rl_state_block& pending = device->data().pending;
  const rl_texture_handle untouched = pending.textures[2];
  // Made before bitmap_init(), so its texture entry has no bitmap behind it.
  rl_material* before_manager = make(desc("early"));
  ASSERT_NE(before_manager, nullptr);
  rl_material_bind_block(before_manager->params, -1, 0);
  EXPECT_EQ(pending.textures[2].texture, untouched.texture) << "no manager, no texture: the slot stays";

  bitmap_init();
  rl_bitmap_install_texture_hooks(true);
  const uint32_t default_texture = rl_bitmap_texture_handle(bitmap_default_handle()).texture;
  ASSERT_NE(default_texture, 0u);
  material_record_desc plain = desc("plain");
  material_record_desc clamped = desc("clamped");
  clamped.textures[0].flags = 0x3;          // U and V clamped
  clamped.textures[0].name = "wall_d.tgn";  // a name ending in 'n' asks for the one ending in 'a'
  rl_material* a = make(plain);
  rl_material* b = make(clamped);
  ASSERT_TRUE(a && b) << thread_scratch_text();
  EXPECT_EQ(a->params->textures[0].handle, bitmap_find_or_create("wall_d.tga"));
  EXPECT_EQ(b->params->textures[0].handle, a->params->textures[0].handle);
  // -1 means the entry asks for no sampler of its own; otherwise the value is an index into the
  // sampler cache, which is compared with the bound sampler further down.
  EXPECT_EQ(a->params->textures[0].sampler_state, -1);
  ASSERT_GE(b->params->textures[0].sampler_state, 0);

  peg_source source;
  source.name = "wall_d.tga";
  // A 2 by 2 image at four bytes a pixel: 16 bytes.
  source.image = {2, 2, std::vector<uint8_t>(16, 180)};
  std::vector<uint8_t> cpu, gpu;
  ASSERT_TRUE(peg_build({source}, cpu, gpu));
  rl_state_manager* state = rl_context_state_manager();
  // The order of the cases matters, as the container stays registered from one to the next:
  // "loaded" registers it, "depth only" finds it still there, and "released" takes it away to show
  // that the default texture comes back.
  struct bind_case {
    const char* stage;
    bool loaded;
    bool depth_only;
  } cases[] = {
      {"placeholder", false, false}, {"loaded", true, false}, {"depth only", true, true}, {"released", false, false}};
  for (const bind_case& c : cases) {
    if (c.loaded && !peg_is_registered("walls")) {
      ASSERT_TRUE(peg_register("walls", cpu.data(), cpu.size(), gpu.data(), gpu.size(), nullptr, true));
    }
    if (!c.loaded && peg_is_registered("walls")) {
      ASSERT_TRUE(peg_release("walls"));
    }
    const uint32_t expected =
        c.loaded ? rl_bitmap_texture_handle(a->params->textures[0].handle).texture : default_texture;
    ASSERT_NE(expected, 0u) << c.stage;
    state->flags = c.depth_only ? (state->flags | RL_STATE_DEPTH_ONLY) : (state->flags & ~RL_STATE_DEPTH_ONLY);
    // Emptying slot 2 first means that whatever is found afterwards was put there by this bind. In
    // the depth-only case the slot has to stay empty.
    rl_device_set_texture_cached(device, 2, {});
    rl_material_bind_block(a->params, -1, 0);
    EXPECT_EQ(pending.textures[2].texture, c.depth_only ? 0u : expected) << c.stage;
    if (c.depth_only) continue;
    // Without this check, a container that failed to fill the bitmap would pass unnoticed, as both
    // sides of the comparison above would be the default texture.
    EXPECT_EQ(c.loaded, expected != default_texture) << c.stage;
    rl_material_bind_block(b->params, -1, 0);
    EXPECT_EQ(pending.textures[2].texture, expected) << c.stage;
    EXPECT_EQ(pending.samplers[2], rl_sampler_cache_entry(uint32_t(b->params->textures[0].sampler_state))) << c.stage;
  }
  state->flags &= ~RL_STATE_DEPTH_ONLY;
  // The manager goes first and the hooks after it; the count of 0 then shows that no bitmap
  // texture outlived them.
  bitmap_shutdown();
  rl_bitmap_install_texture_hooks(false);
  EXPECT_EQ(rl_bitmap_texture_count(), 0);
}

TEST_F(material_test, world_stack_and_bone_palette_keep_to_their_sizes) {
  rl_state_manager* state = rl_context_state_manager();
  // Index 0 is the bottom of the stack and cannot be popped.
  EXPECT_FALSE(rl_state_pop_world());
  EXPECT_EQ(state->world_index, 0);
  matrix43 m;
  // The bottom entry is already in use, so only RL_WORLD_STACK_SIZE - 1 pushes fit. The one after
  // them is refused and leaves the index where it was.
  for (int i = 1; i < RL_WORLD_STACK_SIZE; ++i) EXPECT_TRUE(rl_state_push_world(m));
  EXPECT_FALSE(rl_state_push_world(m));
  EXPECT_EQ(state->world_index, RL_WORLD_STACK_SIZE - 1);
  std::vector<matrix43> bones(65);
  gfx->clear_log();
  msg_clear();
  // 65 bones are one too many. The whole upload is refused with a message rather than cut to 64,
  // and nothing reaches the device; 64 bones go up in a single call.
  EXPECT_FALSE(rl_state_upload_bone_matrices(bones.data(), 65));
  EXPECT_NE(thread_scratch_text()[0], 0);
  EXPECT_TRUE(log(gfx_op::set_vs_float_constants).empty());
  EXPECT_TRUE(rl_state_upload_bone_matrices(bones.data(), 64));
  EXPECT_EQ(log(gfx_op::set_vs_float_constants).size(), 1u);
}

TEST_F(material_test, strips_and_lists_draw_their_triangle_counts) {
  for (uint8_t primitive : {uint8_t{1}, uint8_t{0}}) {
    mesh_geometry g;
    g.add_box({0, 0, 0}, {1, 1, 1});
    mesh_record_desc d;
    g.store(&d);
    d.primitive = primitive;
    // One level of detail with one sub-mesh: six indices starting at 0, over eight vertices.
    d.lods.push_back({{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {{0, 0, 6, {0, 8}}}});
    memory_sink cpu, gpu;
    byte_writer cw(cpu), gw(gpu);
    ASSERT_TRUE(mesh_record_write(cw, gw, d));
    std::vector<uint8_t> c = cpu.bytes(), gb = gpu.bytes();
    size_t cp = 0, gp = 0;
    rl_mesh_data* data = rl_mesh_read_both(c.data(), c.size(), &cp, gb.data(), gb.size(), &gp);
    ASSERT_NE(data, nullptr) << thread_scratch_text();
    rl_mesh* mesh = rl_mesh_new();
    rl_mesh_create_buffers(mesh, data);
    gfx->clear_log();
    EXPECT_TRUE(rl_draw_mesh_submesh(mesh, rl_mesh_get_submesh(mesh, 0, 0)));
    std::vector<std::string> draws = log(gfx_op::draw_indexed);
    ASSERT_EQ(draws.size(), 1u);
    // draw_indexed kind, base vertex, min index, vertices, first index, triangles, instances.
    EXPECT_EQ(draws[0], primitive == 1 ? "draw_indexed 2 0 0 8 0 2 0" : "draw_indexed 0 0 0 8 0 4 0");
    rl_mesh_release(mesh);
  }
}

TEST_F(material_test, a_mesh_instance_draws_each_sub_mesh_whose_material_resolves) {
  rl_material* m = make(desc("box"));
  const int32_t handle = rl_material_library_add(m);
  ASSERT_GE(handle, 0);
  mesh_record_desc box;
  // The box runs 2, 4 and 6 units along its axes, which gives the half extents 1, 2 and 3. Its
  // faces are shared between two sub-meshes.
  mesh_lit_box({-1, -2, -3}, {1, 2, 3}, 2, &box);
  memory_sink cpu, gpu;
  byte_writer cw(cpu), gw(gpu);
  ASSERT_TRUE(mesh_record_write(cw, gw, box));
  std::vector<uint8_t> c = cpu.bytes(), g = gpu.bytes();
  size_t cp = 0, gp = 0;
  rl_mesh* mesh = rl_mesh_new();
  rl_mesh_create_buffers(mesh, rl_mesh_read_both(c.data(), c.size(), &cp, g.data(), g.size(), &gp));
  uint32_t handles[2] = {uint32_t(handle), 0xFFFF0FFFu};
  rl_material_map* map = rl_material_map_new(handles, 2);
  {
    // The inner block ends the instance before the map and the mesh that it was given are
    // released.
    rl_mesh_instance instance;
    instance.init(mesh, map, 0);
    rl_mesh_instance_refresh_bounds(&instance);
    EXPECT_EQ(instance.local_bounds.half_extents.y, 2.0f);
    EXPECT_EQ(instance.local_bounds.half_extents.z, 3.0f);
    // Sub-mesh 1's handle does not resolve: only the first two faces draw.
    gfx->clear_log();
    instance.draw(nullptr, nullptr, 0);
    EXPECT_EQ(log(gfx_op::draw_indexed), std::vector<std::string>{"draw_indexed 2 0 0 24 0 4 0"});
    // A plain draw leaves no material bound when it returns.
    EXPECT_EQ(rl_material_handle_current(), -1);
    // The map reads the caller's array and keeps no copy, so this change shows in the next draw.
    // The array therefore has to live as long as the map.
    handles[1] = uint32_t(handle);
    gfx->clear_log();
    instance.draw(nullptr, nullptr, RL_DRAW_KEEP_MATERIAL);
    // Two faces make 4 triangles, or 12 indices, so the second sub-mesh starts at index 12 and
    // draws the other four faces as 8 triangles.
    EXPECT_EQ(log(gfx_op::draw_indexed),
              (std::vector<std::string>{"draw_indexed 2 0 0 24 0 4 0", "draw_indexed 2 0 0 24 12 8 0"}));
    EXPECT_EQ(rl_material_handle_current(), handle);
    // RL_DRAW_KEEP_MATERIAL left the material bound after the draw, so unbinding it falls to the
    // test.
    rl_material_handle_unbind();
  }
  rl_material_map_release(map);
  rl_mesh_release(mesh);
}

// ---- layered materials ----

struct layered_test : material_test {
  // Backs the layered-material pool. TearDown resets the pool before this member is destroyed.
  static_mempool memory{1u << 20, "rl factory"};
  std::vector<rl_layered_material*> layered;

  void SetUp() override {
    material_test::SetUp();
    ASSERT_TRUE(rl_layered_material_pool().init(&memory));
  }
  void TearDown() override {
    // Layered materials go first, as they refer to plain ones by handle; then their pool, and last
    // the plain materials in the base fixture.
    for (rl_layered_material* m : layered) m->release();
    rl_layered_material_pool().reset();
    // A test may end with the depth-only bit set, so it is cleared here for the next one.
    rl_context_state_manager()->flags &= ~RL_STATE_DEPTH_ONLY;
    material_test::TearDown();
  }
  // A registered plain material whose tint red is `red`; alpha tested when asked.
  int32_t plain(const char* name, float red, bool alpha_test = false) {
    material_record_desc d = desc(name);
    d.vectors[0][0] = red;
    if (alpha_test) d.flags |= RL_MATERIAL_ALPHA_TEST;
    rl_material* m = make(d);
    // The result is a library handle, ready to be put in a layer; -1 when the record was refused.
    return m ? rl_material_library_add(m) : -1;
  }
  rl_layered_material* stack(rl_material_layer* layers, int16_t count) {
    rl_layered_material* m = rl_layered_material_new();
    if (m == nullptr) return nullptr;
    layered.push_back(m);
    // A layer whose handle does not resolve is not turned away here: the stack is still returned,
    // and the fault shows in its key.
    rl_layered_material_setup(m, layers, count);
    return m;
  }
  uint32_t depth_mode() const { return rl_word_depth_mode(rl_context_state_manager()->state_word); }
};

TEST_F(layered_test, pass_counts_follow_the_layer_flags) {
  const int32_t a = plain("a", 0.1f), b = plain("b", 0.2f), tested = plain("t", 0.3f, true);
  ASSERT_GE(a, 0);
  ASSERT_GE(tested, 0);
  struct pass_case {
    const char* what;
    int32_t base;
    uint32_t other_flags;
    int16_t passes, depth_passes;
    bool compiled_groups;
  };
  // An alpha-tested base under an overlay costs one pass more than there are layers, takes all
  // three in the depth pass too, and cannot use the compiled groups.
  const pass_case cases[] = {
      {"two plain layers: depth passes are the base layer's", a, 0, 2, 1, true},
      {"an overlay layer draws in the depth pass", a, RL_LAYER_OVERLAY, 2, 1, true},
      {"an alpha-tested base under an overlay adds a pass", tested, RL_LAYER_OVERLAY, 3, 3, false},
  };
  for (const pass_case& c : cases) {
    rl_material_layer layers[2] = {{uint32_t(c.base), RL_LAYER_BASE, 0}, {uint32_t(b), c.other_flags, 0}};
    rl_layered_material* m = stack(layers, 2);
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_EQ(m->pass_count, c.passes) << c.what;
    EXPECT_EQ(m->depth_pass_count, c.depth_passes) << c.what;
    EXPECT_EQ(rl_layered_material_uses_compiled_groups(m), c.compiled_groups) << c.what;
    EXPECT_EQ(m->base_layer, 0) << c.what;
  }
}

TEST_F(layered_test, equality_keys_and_clones) {
  const int32_t a = plain("a", 0.1f), b = plain("b", 0.2f);
  rl_material_layer layers[2] = {{uint32_t(a), RL_LAYER_BASE, 0}, {uint32_t(b), 0, 0}};
  rl_layered_material* m = stack(layers, 2);
  ASSERT_NE(m, nullptr);
  rl_material* plain_material = rl_material_library_resolve(uint32_t(a));
  // Asked both ways round, since the comparison must notice the difference in kind whichever
  // material comes first.
  EXPECT_FALSE(rl_material_equals(&m->face, plain_material, false));
  EXPECT_FALSE(rl_material_equals(plain_material, &m->face, false));

  // A clone has its own layers, set up again, and is equal: the library hands it the same handle.
  rl_layered_material* copy = rl_layered_material_clone(m);
  ASSERT_NE(copy, nullptr);
  layered.push_back(copy);
  EXPECT_NE(copy->layers, m->layers);
  EXPECT_EQ(copy->pass_count, 2);
  // Equal even when names count, so the clone has kept the name of its source.
  EXPECT_TRUE(rl_material_equals(&copy->face, &m->face, true));
  // The library works with the plain material inside the layered one, `face`, so both kinds share
  // one set of handles.
  const int32_t handle = rl_material_library_add(&m->face);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(rl_material_library_add(&copy->face), handle);
  EXPECT_NE(rl_material_compute_key(&m->face), rl_material_compute_key(plain_material));

  // A layer handle that does not resolve gives the key -1.
  rl_material_layer broken[1] = {{0xFFFF0FFFu, RL_LAYER_BASE, 0}};
  rl_layered_material* lost = stack(broken, 1);
  EXPECT_EQ(rl_material_compute_key(&lost->face), UINT32_MAX);
}

TEST_F(layered_test, a_mesh_instance_draws_every_layer_through_the_handle) {
  const int32_t a = plain("a", 0.25f), b = plain("b", 0.75f);
  rl_material_layer layers[2] = {{uint32_t(a), RL_LAYER_BASE, 0}, {uint32_t(b), 0, 0}};
  rl_layered_material* m = stack(layers, 2);
  const int32_t handle = rl_material_library_add(&m->face);
  ASSERT_GE(handle, 0);
  // The count belongs to what the handle stands for: one pass for each of the two layers, and one
  // for a plain material.
  EXPECT_EQ(rl_material_handle_get_pass_count(handle), 2);
  EXPECT_EQ(rl_material_handle_get_pass_count(a), 1);

  mesh_record_desc box;
  mesh_lit_box({-1, -1, -1}, {1, 1, 1}, 1, &box);
  memory_sink cpu, gpu;
  byte_writer cw(cpu), gw(gpu);
  ASSERT_TRUE(mesh_record_write(cw, gw, box));
  std::vector<uint8_t> c = cpu.bytes(), g = gpu.bytes();
  size_t cp = 0, gp = 0;
  rl_mesh* mesh = rl_mesh_new();
  rl_mesh_create_buffers(mesh, rl_mesh_read_both(c.data(), c.size(), &cp, g.data(), g.size(), &gp));
  const uint32_t handles[1] = {uint32_t(handle)};
  rl_material_map* map = rl_material_map_new(handles, 1);
  {
    rl_mesh_instance instance;
    instance.init(mesh, map, 0);
    gfx->clear_log();
    instance.draw(nullptr, nullptr, 0);
    // Each layer's tint goes up before its draw of the same sub-mesh.
    std::vector<std::string> trace;
    for (const std::string& line : log()) {
      if (line.rfind("draw_indexed", 0) == 0) trace.push_back("draw");
      if (line.rfind("set_ps_float_constants 20 ", 0) == 0) {
        // The prefix is 26 characters long, so the search starts at the vector count. The space
        // after the count leads to the first component of register 20, the tint's red.
        const size_t red = line.find(' ', 26) + 1;
        trace.push_back("tint " + line.substr(red, line.find(' ', red) - red));
      }
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"tint 0.25", "draw", "tint 0.75", "draw"}));
  }
  rl_material_map_release(map);
  rl_mesh_release(mesh);
}

TEST_F(layered_test, binds_adjust_the_depth_mode_and_a_pass_without_a_layer_falls_back) {
  const int32_t a = plain("a", 0.1f), b = plain("b", 0.2f), o = plain("o", 0.3f);
  // The base is deliberately not the first layer: the overlay comes before it, and each of the
  // three layers takes one pass.
  rl_material_layer layers[3] = {
      {uint32_t(o), RL_LAYER_OVERLAY, 0}, {uint32_t(a), RL_LAYER_BASE, 0}, {uint32_t(b), 0, 0}};
  rl_layered_material* m = stack(layers, 3);
  ASSERT_EQ(m->pass_count, 3);
  const int32_t handle = rl_material_library_add(&m->face);
  // Overlays exist, no alpha-tested base: the overlay 9, the base 14, the last pass 13.
  const uint32_t modes[3] = {9, 14, 13};
  for (int32_t pass = 0; pass < 3; ++pass) {
    rl_material_handle_bind(handle, pass);
    EXPECT_EQ(depth_mode(), modes[pass]) << "pass " << pass;
    rl_material_handle_unbind();
    EXPECT_EQ(depth_mode(), 0u) << "unbinding restores the word";
  }
  // In the depth-only pass only the overlay takes part; pass 1 has no layer.
  rl_context_state_manager()->flags |= RL_STATE_DEPTH_ONLY;
  EXPECT_EQ(rl_material_handle_get_pass_count(handle), 1);
  int32_t local = -1;
  // The result is the index of the layer that draws the pass, or -1 when there is none.
  EXPECT_EQ(rl_layered_material_pass_owner(m, 0, &local), 0);
  EXPECT_EQ(rl_layered_material_pass_owner(m, 1, &local), -1);
  // Binding a pass without a layer still changes the depth mode, to 15, so it needs its unbind
  // like any other to put the word back.
  rl_material_handle_bind(handle, 1);
  EXPECT_EQ(depth_mode(), 15u);
  rl_material_handle_unbind();
  EXPECT_EQ(depth_mode(), 0u);
  EXPECT_FALSE(rl_material_handle_has_flags(handle, RL_MATERIAL_ALPHA_TEST, 5));
}

}  // namespace
