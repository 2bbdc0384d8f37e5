// Bitmap textures on the null device: format codes, the linear names, cube maps, the texture
// hooks of the bitmap manager, the 5-6-5 expansion; and the named-font table.
#include <gtest/gtest.h>

#include <cstring>

#include "base/bitmap.h"
#include "render/core/bitmap_texture.h"
#include "render/core/text.h"
#include "tests/render/render_fixture.h"
#include "tools/peg_writer.h"

namespace {

using render_test::renderer_fixture;

// Puts the 2D creations first and the cube ones after them, so lines of the two kinds are not in
// call order. The tests use it for counts and for a log that holds a single creation.
struct bitmap_textures : renderer_fixture {
  std::vector<std::string> creates() const {
    std::vector<std::string> all = log(gfx_op::create_texture), cubes = log(gfx_op::create_cube_texture);
    all.insert(all.end(), cubes.begin(), cubes.end());
    return all;
  }
};

// Each file code is looked up twice, with the flag true for the sRGB column and false for the
// linear one. Code 408 gives 9 either way, while 404 and 0 both give 0, the answer for a code with
// no mapping.
TEST(texture_formats, file_codes_map_to_device_codes) {
  struct row {
    uint32_t file, srgb, linear;
  };
  for (row r : {row{400, 1, 2}, row{401, 3, 4}, row{402, 5, 6}, row{403, 13, 12}, row{407, 11, 10}, row{408, 9, 9},
                row{404, 0, 0}, row{0, 0, 0}}) {
    EXPECT_EQ(rl_texture_format_from_file(r.file, true), r.srgb) << r.file;
    EXPECT_EQ(rl_texture_format_from_file(r.file, false), r.linear) << r.file;
  }
}

// All rows share file code 402, so the last number shows which column was picked: 6 is linear, 5
// is sRGB. The suffix number decides it, with or without an extension: 03 and 16 count as linear,
// 17 does not.
TEST_F(bitmap_textures, alpha_names_are_linear_and_cube_bitmaps_become_cube_textures) {
  uint8_t texels[4096] = {};
  struct row {
    const char* name;
    uint16_t flags;
    const char* expected;  // operation, then (after the handle) width, height, levels, format code
  };
  for (row r : {row{"glass_alpha03.tga", 0, "create_texture 4 4 1 6"}, row{"glass.tga", 0, "create_texture 4 4 1 5"},
                row{"sky_alpha16", 0, "create_texture 4 4 1 6"}, row{"sky_alpha17", 0, "create_texture 4 4 1 5"},
                row{"sky_cube", RL_BITMAP_CUBE, "create_cube_texture 4 4 1 5"}}) {
    std::string expected = r.expected;
    size_t op_end = expected.find(' ');
    gfx->clear_log();
    bitmap_entry e;
    strcpy(e.name, r.name);
    e.texels = texels;
    e.width = 4;
    // A cube entry stores its six faces in one column, 6 * 4 = 24 rows, yet the texture must still
    // be made as 4 by 4.
    e.height = r.flags & RL_BITMAP_CUBE ? 24 : 4;
    e.format = 402;
    e.flags = r.flags;
    e.levels = 1;
    ASSERT_TRUE(rl_bitmap_create_texture(&e)) << r.name;
    // The second call succeeds without creating anything, which the count of one creation below
    // confirms.
    ASSERT_TRUE(rl_bitmap_create_texture(&e)) << "made once";
    std::vector<std::string> made = creates();
    ASSERT_EQ(made.size(), 1u) << r.name;
    std::string line = made[0];
    size_t handle_end = line.find(' ', op_end + 1);
    // The handle differs from run to run, so it is cut out before comparing: "create_texture 12 4
    // 4 1 6" becomes "create_texture" plus " 4 4 1 6".
    EXPECT_EQ(line.substr(0, op_end) + line.substr(handle_end), expected) << line;
    rl_bitmap_release_texture(&e);
    EXPECT_EQ(e.texture[0], nullptr);
  }
  EXPECT_EQ(rl_bitmap_texture_count(), 0);
}

TEST_F(bitmap_textures, a_container_fills_textures_through_the_hooks_and_releases_them) {
  bitmap_init();
  rl_bitmap_install_texture_hooks(true);
  peg_source source;
  source.name = "crate.tga";
  source.image = {2, 2, std::vector<uint8_t>(16, 200)};
  std::vector<uint8_t> cpu, gpu;
  ASSERT_TRUE(peg_build({source}, cpu, gpu));
  // Emptied here so that the single creation counted below belongs to the registration and not to
  // earlier setup.
  gfx->clear_log();
  ASSERT_TRUE(peg_register("crates", cpu.data(), cpu.size(), gpu.data(), gpu.size(), nullptr, true));
  bitmap_handle crate = bitmap_find_or_create("crate.tga");
  EXPECT_NE(rl_bitmap_texture_handle(crate).texture, 0u);
  EXPECT_EQ(creates().size(), 1u);
  const int32_t with_default = rl_bitmap_texture_count();  // the manager's default bitmap has one too
  ASSERT_TRUE(peg_release("crates"));
  EXPECT_EQ(rl_bitmap_texture_count(), with_default - 1);
  EXPECT_EQ(log(gfx_op::release_texture).size(), 1u);
  // The manager shuts down while the hooks are still installed, so that its default bitmap can
  // give its texture back through them. Only then can the count reach 0.
  bitmap_shutdown();
  rl_bitmap_install_texture_hooks(false);
  EXPECT_EQ(rl_bitmap_texture_count(), 0);
}

TEST(texel_expansion, a_565_texture_expands_every_level) {
  // Four output bytes a texel over three levels: (16 + 4 + 1) * 4 = 84.
  EXPECT_EQ(rl_expand_565_size(4, 4, 3, 1), 84u);
  // Level rows: 4 texels at pitch 8, then 2 at (2 * 2 + 3) & ~3 = 4, then 1 at 4.
  std::vector<uint8_t> source(4 * 8 + 2 * 4 + 4, 0xFF);
  // The 16 extra bytes keep their 0xAB pattern unless the expansion writes past its 84.
  std::vector<uint8_t> out(84 + 16, 0xAB);
  ASSERT_EQ(rl_expand_565_texels(4, 4, 3, 1, source.data(), source.size(), 8, true, out.data(), out.size()), 84u);
  // Channels are shifted up without filling the low bits: 31 << 3 = 248 and 63 << 2 = 252, so full
  // white is not 255. Alpha is set to 255.
  const uint8_t white[4] = {248, 252, 248, 255};
  for (size_t i = 0; i < 84; i += 4) ASSERT_EQ(memcmp(&out[i], white, 4), 0) << i;
  EXPECT_EQ(out[84], 0xAB) << "nothing past the levels";
  // Blue first without the swap; a source one byte short is refused.
  const uint8_t red565[2] = {0x00, 0xF8};
  // The two bytes read as 0xF800, little-endian, which is red alone at its full 31. Unswapped, red
  // lands in byte 2 as 248.
  uint8_t bgra[4] = {};
  ASSERT_EQ(rl_expand_565_texels(1, 1, 1, 1, red565, 2, 2, false, bgra, 4), 4u);
  EXPECT_EQ(bgra[0], 0);
  EXPECT_EQ(bgra[2], 248);
  // The last row needs its 2 texel bytes and not its whole pitch, so 32 + 8 + 2 = 42 bytes are
  // enough. Here 44 - 3 = 41 are given, and the refusal is a return of 0.
  EXPECT_EQ(rl_expand_565_texels(4, 4, 3, 1, source.data(), source.size() - 3, 8, true, out.data(), out.size()), 0u);
}

// Six vertices of six 16-bit values fill the 72 bytes. 4096 stands for 1.0, so 0.5 becomes 2048
// and -0.25 becomes -1024. Every vertex repeats the same position, and only the corner pair
// differs, forming two triangles that share a diagonal.
TEST(star_billboard, six_vertices_of_fixed_point_values_and_corners) {
  uint8_t out[72] = {};
  ASSERT_EQ(star_billboard_quad(0.5f, -0.25f, 1.0f, 0.0f, out), 6);
  int16_t v[36];
  memcpy(v, out, sizeof(v));
  const int16_t corners[6][2] = {{0, 0}, {4096, 0}, {0, 4096}, {0, 4096}, {4096, 0}, {4096, 4096}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i * 6 + 0], 2048);
    EXPECT_EQ(v[i * 6 + 1], -1024);
    EXPECT_EQ(v[i * 6 + 2], 4096);
    EXPECT_EQ(v[i * 6 + 4], corners[i][0]);
    EXPECT_EQ(v[i * 6 + 5], corners[i][1]);
  }
}

// Adding returns the slot, or -1 once seven are taken. Finding ignores case, as "HUD" matches
// "hud" in slot 4, and the stored number comes back by slot: 4 + 10 = 14.
TEST(named_fonts, seven_names_fit_and_a_cleared_table_finds_nothing) {
  rl_font_names_clear();
  const char* names[] = {"small", "medium", "large", "title", "hud", "subtitle", "mono"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(rl_font_name_add(names[i], i + 10), i);
  EXPECT_EQ(rl_font_name_add("eighth", 99), -1);
  EXPECT_EQ(rl_font_name_add(nullptr, 1), -1);
  EXPECT_EQ(rl_font_name_find("HUD"), 4);
  EXPECT_EQ(rl_font_name_index(4), 14);
  EXPECT_EQ(rl_font_name_find("eighth"), -1);
  rl_font_names_clear();
  EXPECT_EQ(rl_font_name_find(""), -1) << "cleared slots name nothing";
  EXPECT_EQ(rl_font_name_find("small"), -1);
}

}  // namespace
