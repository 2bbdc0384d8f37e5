// The shader library over files written by the shader packer, on the null device.
#include "render/core/rl_shader_library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "base/cfile.h"
#include "base/hash.h"
#include "base/message.h"
#include "render/core/rl_state_manager.h"
#include "tests/base/scratch_dir.h"
#include "tests/render/render_fixture.h"
#include "tests/render/shader_library_fixture.h"
#include "tools/shader_writer.h"

namespace {

// Two vertex and two pixel shaders, three techniques (group 3 from technique 1), one sampler on
// register 4 and a float parameter reaching register 23.
shader_pack sample_pack() {
  shader_pack p;
  p.vertex = {{"a", "void main() { gl_Position = vec4(0.0); }\n", 0}, {"b", "void main() {}\n", 7}};
  p.pixel = {{"a", "void main() { zvk_output(vec4(1.0)); }\n", 0}, {"b", "void main() {}\n", 0}};
  rl_shader_sampler_record s;
  s.name = name_crc("Diffuse_map");
  s.sampler.register_byte = 4;
  s.sampler.min_filter = s.sampler.mag_filter = 3;
  s.border_kind = 2;
  p.samplers = {s};
  // The packed value is 0x02020014: 20 in the low 16 bits, 2 from bit 16 and 2 from bit 24.
  // Lookups return it whole, and registers 20 to 23 are the four that registers_above_19 counts.
  p.floats = {{name_crc("Tint"), 20u | 2u << 16 | 2u << 24}};
  p.bools = {{name_crc("Lit"), 1}};
  // Each record is a vertex index, a pixel index and a name hash. The pairs 0/0, 1/1 and 0/1 all
  // differ, so the bound programs show which technique was chosen.
  p.techniques = {{0, 0, name_crc("first")}, {1, 1, name_crc("second")}, {0, 1, name_crc("third")}};
  p.group_first[0] = 0;
  // A group's offset is added to its first technique, so group 3 with offset 1 reaches technique
  // 2, the one named third.
  p.group_first[3] = 1;
  return p;
}

struct shader_library_test : render_test::shader_library_fixture {
  // Reads the slot named by the type and variant the entry records. This is the loaded shader when
  // one file was filed under the base name, as for wall_s in the binding test.
  const rl_shader* own(int32_t entry) const {
    const rl_shader_library_entry& e = library->entries[entry];
    return e.shaders[e.type][e.variant];
  }
  const rl_state_block& pending() const { return device->data().pending; }
};

// In these cases s goes with type 1, c with type 2 and t with type 3, while b and m add 1 and 2 to
// the variant. Wall_BMC is thus type 2, variant 1 + 2 = 3. After t, an s gives variant 2 instead,
// as sky_ts shows. The case of the suffix does not matter.
TEST_F(shader_library_test, files_are_filed_by_base_name_type_and_variant) {
  struct name_case {
    const char* file;
    const char* base;
    int32_t type, variant;
  } cases[] = {{"foo_ms.fxo_gl", "foo", 1, 2}, {"plain.fxo_gl", "plain", 0, 0}, {"Wall_BMC.fxo_gl", "Wall", 2, 3},
               {"sky_ts.fxo_gl", "sky", 3, 2}, {"x_t.fxo_gl", "x", 3, 0},       {"ab_bs.fxo_gl", "ab", 1, 1}};
  std::vector<uint8_t> bytes = shader_pack_write(sample_pack());
  for (const name_case& c : cases) write(c.file, bytes);
  write("rl_debug_highlight.fxo_gl", bytes);
  ASSERT_TRUE(library->load()) << thread_scratch_text();
  // Six files from the table plus the highlight, each under a base name of its own.
  EXPECT_EQ(library->entry_count, 7);
  EXPECT_EQ(library->highlight, rl_shader_find("rl_debug_highlight"));
  for (const name_case& c : cases) {
    int32_t entry = rl_shader_find(c.base);
    ASSERT_GE(entry, 0) << c.file;
    EXPECT_EQ(library->entries[entry].type, c.type) << c.file;
    EXPECT_EQ(library->entries[entry].variant, c.variant) << c.file;
    EXPECT_NE(library->entries[entry].shaders[c.type][c.variant], nullptr) << c.file;
  }
  // Lookups ignore case: FOO finds foo, and the hash of tint matches the parameter stored as Tint.
  int32_t foo = rl_shader_find("FOO");
  EXPECT_EQ(rl_shader_find_param(foo, name_crc("tint")), int32_t(20u | 2u << 16 | 2u << 24));
  EXPECT_EQ(rl_shader_find_bool_param(foo, name_crc("Lit")), 1);
  EXPECT_EQ(rl_shader_find_sampler_register(foo, name_crc("diffuse_map")), 4);
  EXPECT_EQ(rl_shader_float_param_count(foo), 1);
  EXPECT_EQ(rl_shader_find_param(foo, name_crc("missing")), -1);
  // The result counts from the start of group 3, not from the start of the table: third is
  // technique 2 and the group starts at 1, which gives 1. A technique before the group, such as
  // first, is not found.
  EXPECT_EQ(rl_shader_find_technique("third", foo), 1);
  EXPECT_EQ(rl_shader_find_technique("first", foo), -1) << "group 3 starts at technique 1";
  EXPECT_EQ(own(foo)->registers_above_19, 4);
  // The suffix is cut off when a file is registered, so the name with its suffix is no key.
  EXPECT_EQ(rl_shader_find("foo_ms"), -1);
  // Sampler records become sampler states: border kind 2 is opaque black, filter 3 linear.
  std::vector<std::string> made = gfx->log_text(gfx_op::create_sampler_state);
  // Seven files with one sampler record each make seven states; nothing is shared between shaders
  // here.
  ASSERT_EQ(made.size(), 7u);
  // 4.27819008e+09 is 0xFF000000, or 4278190080, printed as a floating point number.
  EXPECT_NE(made[0].find(" 2 0 0 0 4.27819008e+09"), std::string::npos) << made[0];
}

TEST_F(shader_library_test, a_duplicate_is_refused_and_a_full_library_refuses_new_names) {
  std::vector<uint8_t> bytes = shader_pack_write(sample_pack());
  write("dup_c.fxo_gl", bytes);
  rl_shader* first = rl_shader::create();
  rl_shader* second = rl_shader::create();
  ASSERT_TRUE(rl_shader_load(first, "dup_c.fxo_gl")) << thread_scratch_text();
  // Loading the same file twice succeeds, because duplicates are refused at registration and not
  // at load.
  ASSERT_TRUE(rl_shader_load(second, "dup_c.fxo_gl"));
  EXPECT_TRUE(rl_shader_library_register(library, "dup_c.fxo_gl", first));
  // The name differs from the registered one only in case, which still counts as the same slot.
  EXPECT_FALSE(rl_shader_library_register(library, "DUP_C.fxo_gl", second));
  uint64_t released = gfx->count(gfx_op::release_vertex_shader);
  // The refused shader was not taken over by the library, so the caller releases it. Its pack
  // holds two vertex shaders, hence the count rises by 2.
  second->release();
  EXPECT_EQ(gfx->count(gfx_op::release_vertex_shader), released + 2) << "the refused shader's programs go";
  EXPECT_EQ(rl_shader_live_count(), 1);

  // Raising the counter reaches the limit without writing 256 files. It must go back to 1 at the
  // end, since only one entry was really filled.
  library->entry_count = RL_SHADER_LIBRARY_ENTRIES;
  rl_shader* third = rl_shader::create();
  EXPECT_FALSE(rl_shader_library_register(library, "new_name.fxo_gl", third));
  EXPECT_STREQ(thread_scratch_text(),
               "Shader library contains 256 top-level entries which is the max.  MAX_SHADER_LIBARARY_ENTRIES must be "
               "increased.");
  third->release();
  library->entry_count = 1;
}

TEST_F(shader_library_test, bad_files_are_refused_with_a_message_naming_them) {
  std::vector<uint8_t> good = shader_pack_write(sample_pack());
  shader_pack old = sample_pack();
  old.version = 6;
  shader_pack missing_shader = sample_pack();
  // The pack has pixel shaders 0 and 1, so index 2 is the first one out of range.
  missing_shader.techniques[1].pixel = 2;
  shader_pack high_register = sample_pack();
  high_register.samplers[0].sampler.register_byte = 16;
  std::vector<uint8_t> counts_past_end = good;
  // The file then claims far more techniques than the three it holds, and the space its tables
  // need runs past its end.
  counts_past_end[48] = 0xFF;  // technique count
  std::vector<uint8_t> wrong_magic = good;
  // Flipping one bit makes the byte differ from the right one whatever its value is.
  wrong_magic[0] ^= 1;
  std::vector<uint8_t> no_terminator = good;
  // The last byte of the file is the zero that ends the source of pixel shader 1.
  no_terminator.back() = 'x';
  // Bytes GLSL cannot hold inside a program's source, as a damaged copy has them.
  std::vector<uint8_t> high_byte = good;
  // Counting back from the end come the closing zero, the newline and the two braces, so the fifth
  // byte is the space before the opening brace. The damage lies inside the source and leaves its
  // terminator intact.
  high_byte[high_byte.size() - 5] = 0xFF;
  std::vector<uint8_t> zero_byte = good;
  zero_byte[good.size() - 5] = 0;
  struct bad_case {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"old.fxo_gl", shader_pack_write(old), "old.fxo_gl is an out-of-date shader version, it needs to be recrunched."},
      {"magic.fxo_gl", wrong_magic, "magic.fxo_gl is not a shader file!"},
      {"short.fxo_gl", std::vector<uint8_t>(good.begin(), good.begin() + 40), "short.fxo_gl is a damaged shader file"},
      {"tables.fxo_gl", std::vector<uint8_t>(good.begin(), good.begin() + 100), "tables.fxo_gl is a damaged"},
      {"programs.fxo_gl", std::vector<uint8_t>(good.begin(), good.end() - 20), "programs.fxo_gl is a damaged"},
      {"counts.fxo_gl", counts_past_end, "counts.fxo_gl is a damaged shader file: The tables need"},
      {"technique.fxo_gl", shader_pack_write(missing_shader),
       "technique.fxo_gl is a damaged shader file: Technique 1 names vertex shader 1 and pixel shader 2"},
      {"register.fxo_gl", shader_pack_write(high_register), "register.fxo_gl is a damaged shader file: A sampler"},
      {"end.fxo_gl", no_terminator, "end.fxo_gl is a damaged shader file: Pixel shader 1 is not ended"},
      {"high.fxo_gl", high_byte, "high.fxo_gl is a damaged shader file: Pixel shader 1 has byte 0xFF at source offset"},
      {"zero.fxo_gl", zero_byte, "zero.fxo_gl is a damaged shader file: Pixel shader 1 has byte 0x00 at source offset"},
  };
  // The cut lengths stop the file at different stages. 40 bytes end before the technique count at
  // byte 48, 100 bytes go past it but end in the tables, and dropping 20 bytes removes the whole
  // 16-byte source of the last program.
  for (const bad_case& c : cases) {
    write(c.file, c.bytes);
    rl_shader* shader = rl_shader::create();
    // The mark is taken before the load, so an equal mark afterwards shows that a refused file
    // leaves the shared pool at the same level.
    size_t mark = renderer.shader_base_pool.get_mark();
    EXPECT_FALSE(rl_shader_load(shader, c.file)) << c.file;
    // Only the length of the expected text is compared, because some messages go on with details
    // such as sizes or offsets.
    EXPECT_EQ(strncmp(thread_scratch_text(), c.message, strlen(c.message)), 0) << thread_scratch_text();
    EXPECT_EQ(renderer.shader_base_pool.get_mark(), mark) << c.file << " takes no pool space";
    shader->release();
  }
  // The library skips every bad file and keeps loading.
  write("good.fxo_gl", good);
  // All the refused files are still in the directory, yet the load reports success and files the
  // one good shader.
  EXPECT_TRUE(library->load());
  EXPECT_EQ(library->entry_count, 1);
  EXPECT_GE(rl_shader_find("good"), 0);
}

TEST_F(shader_library_test, the_highlight_fallback_takes_its_own_type_and_variant_else_its_plain_shader) {
  // The highlight with a skinned variant (type 2, variant 0); the files load in directory order.
  write("rl_debug_highlight_c.fxo_gl", shader_pack_write(sample_pack()));
  write("rl_debug_highlight.fxo_gl", shader_pack_write(sample_pack()));
  write("wall_s.fxo_gl", shader_pack_write(sample_pack()));
  ASSERT_TRUE(library->load());
  const int32_t wall = rl_shader_find("wall");
  const rl_shader_library_entry& h = library->entries[library->highlight];
  ASSERT_NE(h.shaders[0][0], nullptr);
  ASSERT_NE(h.shaders[2][0], nullptr);
  rl_state_manager* state = rl_context_state_manager();
  // The wall has only type 1, variant 0, so none of these requests finds a shader of its own. The
  // highlight answers 2/0 exactly. For 2/2 it goes straight to its plain shader and does not try
  // variant 0 of type 2.
  struct {
    uint32_t type, variant;
    const rl_shader* shader;
  } cases[] = {{2, 0, h.shaders[2][0]}, {1, 3, h.shaders[0][0]}, {2, 2, h.shaders[0][0]}};
  for (const auto& c : cases) {
    state->shader_type = c.type;
    state->shader_variant = c.variant;
    EXPECT_TRUE(rl_shader_library_bind(library, wall, 0, 0));
    EXPECT_EQ(state->bound_shader, reinterpret_cast<uintptr_t>(c.shader)) << c.type << ' ' << c.variant;
  }
}

TEST_F(shader_library_test, binding_picks_type_variant_and_technique_with_the_highlight_fallback) {
  shader_pack highlight = sample_pack();
  highlight.pixel[0].source = "void main() { zvk_output(vec4(1.0, 0.0, 1.0, 1.0)); }\n";
  write("rl_debug_highlight.fxo_gl", shader_pack_write(highlight));
  write("wall_s.fxo_gl", shader_pack_write(sample_pack()));
  ASSERT_TRUE(library->load());
  int32_t wall = rl_shader_find("wall");
  const rl_shader* wall_shader = own(wall);
  const rl_shader* highlight_shader = own(library->highlight);
  rl_state_manager* state = rl_context_state_manager();

  // Group 3 starts at technique 1, so offset 1 gives 2, while offset 5 gives 6, which is past the
  // three techniques and falls back to 0. Group 1 has no first technique and also gives 0. The
  // fallback shader keeps the requested group and offset, so 1/3 with group 3 and offset 1 binds
  // technique 2 of the highlight.
  struct bind_case {
    uint32_t type, variant;
    int32_t group, offset;
    const rl_shader* shader;
    int32_t technique;  // bound vertex/pixel index
  } cases[] = {
      {1, 0, 0, 0, wall_shader, 0},      {1, 0, 3, 0, wall_shader, 1},
      {1, 0, 3, 1, wall_shader, 2},      {1, 0, 3, 5, wall_shader, 0},  // past the table: index 0
      {1, 0, 1, 0, wall_shader, 0},      {0, 0, 0, 0, highlight_shader, 0},
      {1, 3, 3, 1, highlight_shader, 2}, {7, 0, 0, 0, highlight_shader, 0},
  };
  for (const bind_case& c : cases) {
    state->shader_type = c.type;
    state->shader_variant = c.variant;
    EXPECT_TRUE(rl_shader_library_bind(library, wall, c.group, c.offset));
    // The expected programs are read through the technique table: technique 2 means vertex shader
    // 0 with pixel shader 1.
    const rl_shader_technique& t = c.shader->tables.techniques[size_t(c.technique)];
    EXPECT_EQ(pending().vertex_shader, c.shader->vertex_shaders[size_t(t.vertex)]) << c.type << ' ' << c.group;
    EXPECT_EQ(pending().pixel_shader, c.shader->pixel_shaders[size_t(t.pixel)]) << c.type << ' ' << c.group;
    // The sample sampler names register 4, so its state must land in slot 4.
    EXPECT_EQ(pending().samplers[4], c.shader->sampler_states[0]);
  }
  // A negative entry, which is what a failed name lookup gives, is refused and does not fall back
  // to the highlight.
  EXPECT_FALSE(rl_shader_library_bind(library, -1, 0, 0));
  // A technique index of T or more binds the last technique.
  rl_shader_bind(99, wall_shader);
  EXPECT_EQ(pending().vertex_shader, wall_shader->vertex_shaders[0]);
  EXPECT_EQ(pending().pixel_shader, wall_shader->pixel_shaders[1]);
  // The state keeps the index as requested, 99, although the programs bound are those of technique
  // 2.
  EXPECT_EQ(state->technique, 99);
  // An index out of range is treated differently by the two paths: the group lookup returns to 0,
  // while a direct bind stops at the last technique.
  EXPECT_EQ(rl_shader_technique_index(wall_shader, 3, 2), 0) << "1 + 2 is not below T = 3";
}

TEST_F(shader_library_test, a_shader_without_techniques_binds_nothing) {
  shader_pack empty = sample_pack();
  empty.techniques.clear();
  // With no techniques, the first indices 0 and 1 would point past the empty table, so both groups
  // are marked as having none.
  empty.group_first[0] = empty.group_first[3] = -1;
  write("empty.fxo_gl", shader_pack_write(empty));
  rl_shader* shader = rl_shader::create();
  ASSERT_TRUE(rl_shader_load(shader, "empty.fxo_gl")) << thread_scratch_text();
  // Kept from before the bind, because the check is that the pending handle stays as it was and
  // not that it is zero.
  rl_vertex_shader_handle before = pending().vertex_shader;
  rl_shader_bind(0, shader);
  EXPECT_EQ(pending().vertex_shader, before);
  shader->release();
}

}  // namespace
