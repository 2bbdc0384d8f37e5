// The demo's generated textures: one for every material the demo's buildings, terrain, landmark
// and decals name, tileable, and near white where a material's tint multiplies them; a sprite for
// every bitmap the effect templates name.
#include "tools/demo_textures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/build_paths.h"

namespace {

std::string content_text(const std::string& name) {
  std::ifstream in(build_paths::source_dir() + "/content/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every text between `open` and the next `close`.
std::set<std::string> texts_between(const std::string& text, const std::string& open, const std::string& close) {
  std::set<std::string> out;
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const size_t start = at + open.size(), end = text.find(close, start);
    if (end != std::string::npos) out.insert(text.substr(start, end - start));
  }
  return out;
}

std::set<std::string> names_of(const std::vector<demo_texture>& textures) {
  std::set<std::string> names;
  for (const demo_texture& t : textures) names.insert(t.name);
  return names;
}

float linear(uint8_t srgb) {
  const float s = float(srgb) / 255.0f;
  return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}

float luminance(const rgba_image& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
  return 0.2126f * linear(p[0]) + 0.7152f * linear(p[1]) + 0.0722f * linear(p[2]);
}

TEST(demo_textures, every_material_and_decal_of_the_demo_has_its_texture) {
  const std::set<std::string> materials = names_of(demo_material_textures());
  std::set<std::string> named;
  for (const char* file : {"demo/demo_house.xml", "demo/demo_tower.xml", "demo/demo_wall.xml", "demo/demo_crate.xml",
                           "demo/demo_07_07_terrain.xml", "demo/demo_07_08_terrain.xml", "demo/demo_08_07_terrain.xml",
                           "demo/demo_08_08_terrain.xml", "demo/demo_landmark_ridge.xml"}) {
    const std::string text = content_text(file);
    ASSERT_FALSE(text.empty()) << file;
    for (const std::string& m : texts_between(text, "<material>", "</material>")) named.insert(m);
  }
  EXPECT_GE(named.size(), 6u) << "ground, rock, walls, roof, glass and metal";
  for (const std::string& m : named) EXPECT_TRUE(materials.count(m + "_d")) << m;

  const std::set<std::string> sprites = names_of(demo_effect_textures());
  int effects = 0;
  for (const auto& entry : std::filesystem::directory_iterator(build_paths::source_dir() + "/content/effects")) {
    const std::string file = "effects/" + entry.path().filename().string();
    for (const std::string& bitmap : texts_between(content_text(file), "<bitmap>", ".tga</bitmap>"))
      EXPECT_TRUE(sprites.count(bitmap)) << file << " names " << bitmap;
    ++effects;
  }
  EXPECT_GE(effects, 10);

  const std::set<std::string> decals = names_of(demo_decal_textures());
  int decal_materials = 0;
  for (const auto& entry : std::filesystem::directory_iterator(build_paths::source_dir() + "/content/decals")) {
    const std::string file = "decals/" + entry.path().filename().string();
    ++decal_materials;
    const std::set<std::string> textures = texts_between(content_text(file), "texture ", ".tga");
    ASSERT_EQ(textures.size(), 1u) << file;
    EXPECT_TRUE(decals.count(*textures.begin())) << file;
  }
  EXPECT_EQ(decal_materials, 12)
      << "holes, marks, scorch, the blood splats, the three tyre tracks and the walker's footprint";
}

TEST(demo_textures, material_textures_are_opaque_near_white_and_tile) {
  for (const demo_texture& t : demo_material_textures()) {
    const rgba_image& image = t.image;
    ASSERT_EQ(image.pixels.size(), size_t(image.width) * image.height * 4) << t.name;
    double sum = 0, inner = 0, seam = 0;
    for (uint32_t y = 0; y < image.height; ++y)
      for (uint32_t x = 0; x < image.width; ++x) {
        EXPECT_EQ(image.pixels[(size_t(y) * image.width + x) * 4 + 3], 255) << t.name;
        sum += luminance(image, x, y);
        const float step = std::fabs(luminance(image, (x + 1) % image.width, y) - luminance(image, x, y));
        (x + 1 == image.width ? seam : inner) += step;
      }
    const double mean = sum / (double(image.width) * image.height);
    // The tint carries the material's colour: the texture keeps most of its brightness.
    EXPECT_GT(mean, 0.7) << t.name;
    EXPECT_LE(mean, 1.0) << t.name;
    // Across the wrap the texels change no more than between neighbours inside.
    EXPECT_LE(seam / image.height, 3.0 * inner / (double(image.width - 1) * image.height) + 0.01) << t.name;
  }
}

TEST(demo_textures, decal_marks_and_effect_sprites_fade_to_transparent_edges) {
  std::vector<demo_texture> all = demo_decal_textures(), sprites = demo_effect_textures();
  all.insert(all.end(), sprites.begin(), sprites.end());
  for (const demo_texture& t : all) {
    const rgba_image& image = t.image;
    const auto alpha = [&](uint32_t x, uint32_t y) { return image.pixels[(size_t(y) * image.width + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0) << t.name;
    EXPECT_EQ(alpha(image.width - 1, image.height - 1), 0) << t.name;
    EXPECT_GT(alpha(image.width / 2, image.height / 2), 200) << t.name;
  }
}

// The corner bracket: opaque white along its two arms, from the centre to the right and down, and
// clear before the centre (above and to the left), in the far corner and at the edges, where
// filtering would wrap the arms round.
TEST(demo_textures, the_hud_bracket_is_a_white_l_cornered_at_the_centre) {
  const std::vector<demo_texture> hud = demo_hud_textures();
  ASSERT_EQ(hud.size(), 1u);
  EXPECT_EQ(hud[0].name, "hud_bracket");
  const rgba_image& image = hud[0].image;
  ASSERT_EQ(image.width, 32u);
  ASSERT_EQ(image.height, 32u);
  const auto texel = [&](uint32_t x, uint32_t y) { return &image.pixels[(size_t(y) * image.width + x) * 4]; };
  const struct {
    const char* where;
    uint32_t x, y;
    bool opaque;
  } cases[] = {{"the corner", 16, 16, true},          {"the corner's upper left", 15, 15, true},
               {"the arm across", 28, 16, true},      {"the arm down", 16, 28, true},
               {"left of the corner", 10, 16, false}, {"above the corner", 16, 10, false},
               {"inside the L", 24, 24, false},       {"the arm's end at the edge", 31, 16, false},
               {"the far corner", 31, 31, false},     {"the near corner", 0, 0, false}};
  for (const auto& c : cases) {
    const uint8_t* p = texel(c.x, c.y);
    EXPECT_EQ(p[3], c.opaque ? 255 : 0) << c.where;
    EXPECT_EQ(p[0] & p[1] & p[2], 255) << c.where << ": white, so that the tint gives the bracket's colour";
  }
}

}  // namespace
