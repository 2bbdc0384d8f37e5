#include "tools/demo_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr uint32_t SIDE = 64;         // material textures: 64 x 64, tileable
constexpr uint32_t DECAL_SIDE = 32;   // decal textures
constexpr uint32_t EFFECT_SIDE = 32;  // particle textures
constexpr uint32_t HUD_SIDE = 32;     // the HUD's bitmaps
// The corner bracket's arms: this many texels thick about the centre lines, reaching this many
// texels past the centre (short of the edge, so that filtering never wraps them round).
constexpr int BRACKET_THICKNESS = 4, BRACKET_REACH = 14;

// A value in [0, 1) from a lattice point, wrapped at `period` so the pattern tiles.
float lattice(int x, int y, int period, uint32_t seed) {
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xffff) / 65536.0f;
}

// Smooth value noise of `cells` cells across the texture.
float value_noise(float u, float v, int cells, uint32_t seed) {
  const float x = u * float(cells), y = v * float(cells);
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - float(x0), fy = y - float(y0);
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = lattice(x0, y0, cells, seed), b = lattice(x0 + 1, y0, cells, seed);
  const float c = lattice(x0, y0 + 1, cells, seed), d = lattice(x0 + 1, y0 + 1, cells, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Three octaves, in [0, 1).
float fractal(float u, float v, uint32_t seed) {
  return 0.5f * value_noise(u, v, 4, seed) + 0.3f * value_noise(u, v, 8, seed + 1) +
         0.2f * value_noise(u, v, 16, seed + 2);
}

uint8_t srgb_byte(float linear) {
  linear = std::clamp(linear, 0.0f, 1.0f);
  const float s = linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
  return uint8_t(std::lround(s * 255.0f));
}

struct rgb {
  float r, g, b;
};

// A texture of `side` x `side` from a colour function of (u, v) in linear light and an alpha.
template <typename F>
rgba_image draw(uint32_t side, F colour) {
  rgba_image image;
  image.width = image.height = side;
  image.pixels.resize(size_t(side) * side * 4);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      float alpha = 1.0f;
      const rgb c = colour((float(x) + 0.5f) / float(side), (float(y) + 0.5f) / float(side), &alpha);
      uint8_t* p = &image.pixels[(size_t(y) * side + x) * 4];
      p[0] = srgb_byte(c.r);
      p[1] = srgb_byte(c.g);
      p[2] = srgb_byte(c.b);
      p[3] = uint8_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    }
  return image;
}

// Ground: soft grassy mottling, slightly green, close to white (mean about 0.96) so the ground
// keeps its colour's brightness.
rgb ground(float u, float v, float*) {
  const float n = fractal(u, v, 11), speck = value_noise(u, v, 32, 12);
  const float l = 0.92f + 0.08f * n;
  return {l * (0.97f - 0.04f * speck), l, l * (0.95f - 0.05f * speck)};
}

// Rock: grey strata broken by noise.
rgb rock(float u, float v, float*) {
  const float n = fractal(u, v, 21);
  const float strata = 0.5f + 0.5f * std::sin((v * 6.0f + n * 1.5f) * 6.2831853f);
  const float l = 0.72f + 0.18f * n + 0.1f * strata;
  return {l, l * 0.98f, l * 0.95f};
}

// Wall: warm grey concrete blocks of 32 x 16 texels, every other row shifted by a quarter, with
// darker joints.
rgb wall(float u, float v, float*) {
  const float x = u * SIDE, y = v * SIDE;
  const int row = int(y / 16.0f);
  // Joints away from the texture's edges, so the seam of the tiling falls inside a block.
  const float bx = std::fmod(x + (row % 2 ? 8.0f : 0.0f), 32.0f), by = std::fmod(y, 16.0f);
  const bool joint = (bx >= 15.0f && bx < 16.0f) || by < 1.0f;
  const float l = joint ? 0.55f : 0.78f + 0.14f * fractal(u, v, 31);
  return {l, l * 0.96f, l * 0.9f};
}

// Roof: rows of shingles, each row shaded from its lower edge and cut into tiles.
rgb roof(float u, float v, float*) {
  const float y = std::fmod(v * SIDE, 8.0f) / 8.0f;
  const int row = int(v * SIDE / 8.0f);
  const float x = std::fmod(u * SIDE + (row % 2 ? 4.0f : 0.0f), 16.0f);
  const float l = (x >= 7.0f && x < 8.0f ? 0.7f : 0.78f + 0.22f * y) * (0.92f + 0.08f * fractal(u, v, 41));
  return {l, l * 0.96f, l * 0.92f};
}

// Glass: smooth, faint diagonal sheen.
rgb glass(float u, float v, float*) {
  const float sheen = 0.5f + 0.5f * std::sin((u + v) * 6.2831853f);
  const float l = 0.86f + 0.14f * sheen;
  return {l * 0.95f, l * 0.98f, l};
}

// Metal: brushed along U.
rgb metal(float u, float v, float*) {
  const float streak = value_noise(0.0f, v, 32, 51);  // changes along V only
  const float l = 0.82f + 0.1f * streak + 0.08f * fractal(u, v, 52);
  return {l, l, l};
}

// Cloth: a fine weave of 4-texel threads, close to white so the demo humanoid's tints keep their
// colours.
rgb cloth(float u, float v, float*) {
  const float x = std::fmod(u * SIDE, 8.0f), y = std::fmod(v * SIDE, 8.0f);
  const bool warp = (x < 4.0f) == (y < 4.0f);  // threads over and under by turns
  const float thread = 0.5f + 0.5f * std::sin((warp ? x : y) * 0.785398f);
  const float l = 0.9f + 0.06f * thread + 0.04f * fractal(u, v, 71);
  return {l, l, l};
}

// A round dark mark whose alpha falls off from the centre; `ring` adds a darker rim.
rgba_image mark(float radius, float ring, rgb centre) {
  return draw(DECAL_SIDE, [=](float u, float v, float* alpha) {
    const float d = std::hypot(u - 0.5f, v - 0.5f) / radius;
    const float n = value_noise(u, v, 8, 61);
    *alpha = std::clamp(1.2f - d - 0.3f * n, 0.0f, 1.0f);
    const float rim = ring > 0.0f ? std::clamp(1.0f - std::fabs(d - ring) * 6.0f, 0.0f, 1.0f) : 0.0f;
    const float k = 1.0f - 0.5f * rim;
    return rgb{centre.r * k, centre.g * k, centre.b * k};
  });
}

// A bullet's crater in concrete: a near-black pit over a third of the box across inside a ring of
// chipped, shadowed concrete whose ragged edge frays out just before the box's sides, so that the
// hole reads as a dark mark of its own size and not as a faint smudge.
rgb crater(float u, float v, float* alpha) {
  const float r = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;  // 0 at the centre, 1 at the sides
  const float n = value_noise(u, v, 8, 63);
  const float pit = 0.36f + 0.08f * n, edge = 0.78f + 0.18f * n;
  if (r <= pit) return {0.02f, 0.02f, 0.02f};
  const float t = std::clamp((r - pit) / (edge - pit), 0.0f, 1.0f);  // 0 at the pit, 1 at the edge
  const float chips = value_noise(u, v, 16, 64);
  *alpha = std::clamp((1.0f - t * t) * (0.85f + 0.15f * chips), 0.0f, 1.0f);
  const float l = 0.03f + 0.1f * t + 0.04f * chips;
  return {l, l * 0.97f, l * 0.92f};
}

// A tyre track: a dark band across the width (u) with tread blocks along its length (v), the two
// halves' blocks a quarter apart, soft at both edges and clear on the outermost texels.
rgb tread(float u, float v, float* alpha) {
  const float edge = std::clamp((0.5f - std::fabs(u - 0.5f)) * 8.0f - 0.125f, 0.0f, 1.0f);
  const float blocks = std::fmod(v * 8.0f + (u < 0.5f ? 0.0f : 0.25f), 1.0f) < 0.6f ? 1.0f : 0.55f;
  *alpha = std::clamp(edge * blocks * (0.85f + 0.15f * value_noise(u, v, 8, 62)), 0.0f, 1.0f);
  return {0.05f, 0.045f, 0.04f};
}

// A particle sprite: a soft round blob of `colour` whose alpha falls from the centre to nothing at
// `radius` (of the texture's half side), broken up by `noise` of value noise.
rgba_image sprite(float radius, float noise, rgb colour, uint32_t seed) {
  return draw(EFFECT_SIDE, [=](float u, float v, float* alpha) {
    const float d = std::hypot(u - 0.5f, v - 0.5f) * 2.0f / radius;
    const float n = value_noise(u, v, 4, seed);
    const float fall = std::clamp(1.0f - d, 0.0f, 1.0f);
    *alpha = std::clamp(fall * fall * (3.0f - 2.0f * fall) * (1.0f - noise + noise * 2.0f * n), 0.0f, 1.0f);
    const float l = 0.85f + 0.15f * fall;
    return rgb{colour.r * l, colour.g * l, colour.b * l};
  });
}

// The muzzle flash: a white-hot core with four rays fading out.
rgb flash(float u, float v, float* alpha) {
  const float x = std::fabs(u - 0.5f) * 2.0f, y = std::fabs(v - 0.5f) * 2.0f;
  const float core = std::clamp(1.0f - std::hypot(x, y) * 2.0f, 0.0f, 1.0f);
  const float rays =
      std::clamp(1.0f - x * 8.0f, 0.0f, 1.0f) * (1.0f - y) + std::clamp(1.0f - y * 8.0f, 0.0f, 1.0f) * (1.0f - x);
  *alpha = std::clamp(core + 0.8f * rays, 0.0f, 1.0f);
  return {1.0f, 0.9f + 0.1f * core, 0.6f + 0.4f * core};
}

// The corner bracket: opaque white on its two arms (right and down from the centre), clear
// elsewhere; the clear texels are white too, so filtering fades the arms' edges without darkening.
rgb bracket(float u, float v, float* alpha) {
  const int half = int(HUD_SIDE) / 2;
  const int x = int(u * float(HUD_SIDE)) - half, y = int(v * float(HUD_SIDE)) - half;
  const int low = -BRACKET_THICKNESS / 2, high = BRACKET_THICKNESS / 2;
  const bool across = y >= low && y < high && x >= low && x < BRACKET_REACH;
  const bool down = x >= low && x < high && y >= low && y < BRACKET_REACH;
  *alpha = across || down ? 1.0f : 0.0f;
  return {1.0f, 1.0f, 1.0f};
}

}  // namespace

std::vector<demo_texture> demo_material_textures() {
  return {{"demo_grass_d", draw(SIDE, ground)}, {"demo_ridge_d", draw(SIDE, rock)}, {"concrete_d", draw(SIDE, wall)},
          {"wood_d", draw(SIDE, roof)},         {"glass_d", draw(SIDE, glass)},     {"metal_d", draw(SIDE, metal)},
          {"demo_human_d", draw(SIDE, cloth)}};
}

std::vector<demo_texture> demo_decal_textures() {
  return {{"bullet_hole_d", mark(0.2f, 0.6f, {0.02f, 0.02f, 0.02f})},
          {"bullet_hole_concrete_d", draw(DECAL_SIDE, crater)},
          {"impact_mark_d", mark(0.3f, 0.0f, {0.08f, 0.07f, 0.06f})},
          {"blast_scorch_d", mark(0.45f, 0.0f, {0.03f, 0.025f, 0.02f})},
          {"tire_track_d", draw(DECAL_SIDE, tread)}};
}

std::vector<demo_texture> demo_effect_textures() {
  return {{"vfx_flash", draw(EFFECT_SIDE, flash)},
          {"vfx_fire", sprite(1.0f, 0.4f, {1.0f, 0.55f, 0.15f}, 81)},
          {"vfx_smoke", sprite(1.0f, 0.6f, {0.55f, 0.55f, 0.55f}, 82)},
          {"vfx_spark", sprite(0.4f, 0.0f, {1.0f, 0.85f, 0.5f}, 83)}};
}

std::vector<demo_texture> demo_hud_textures() { return {{"hud_bracket", draw(HUD_SIDE, bracket)}}; }

bool demo_textures_write(const std::string& folder, const std::vector<demo_texture>& textures) {
  for (const demo_texture& t : textures)
    if (!png_write((folder + "/" + t.name + ".png").c_str(), t.image)) return false;
  return true;
}
