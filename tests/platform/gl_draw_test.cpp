// Drawing on the GL device: states, shaders, constants, layouts, the three draws and queries, each
// checked on the pixels they leave.
#include <epoxy/gl.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gl_fixture.h"
#include "platform/gfx/gfx_rules.h"

namespace {

// Format 11 (position float3, texcoord float2, colour) and format 12 (position float4, ...).
const gfx_vertex_element FORMAT11[] = {
    {GFX_POSITION, 0, 0, 0, GFX_FLOAT3}, {GFX_TEXCOORD, 0, 0, 12, GFX_FLOAT2}, {GFX_COLOR, 0, 0, 20, GFX_COLOR8X4}};
// Position carries its own w here, which moves the later offsets 4 bytes on from format 11:
// texture coordinates from 12 to 16, colour from 20 to 24. The offsets have to match vertex12.
const gfx_vertex_element FORMAT12[] = {
    {GFX_POSITION, 0, 0, 0, GFX_FLOAT4}, {GFX_TEXCOORD, 0, 0, 16, GFX_FLOAT2}, {GFX_COLOR, 0, 0, 24, GFX_COLOR8X4}};
// Format 25: a vertex of stream 0 and the instance rows of stream 4.
const gfx_vertex_element FORMAT25[] = {{GFX_POSITION, 0, 0, 0, GFX_FLOAT3},   {GFX_NORMAL, 0, 0, 12, GFX_UNORM8X4},
                                       {GFX_TANGENT, 0, 0, 16, GFX_UNORM8X4}, {GFX_TEXCOORD, 0, 0, 20, GFX_SINT16X2},
                                       {GFX_POSITION, 2, 4, 0, GFX_FLOAT4},   {GFX_POSITION, 3, 4, 16, GFX_FLOAT4},
                                       {GFX_POSITION, 4, 4, 32, GFX_FLOAT4},  {GFX_COLOR, 1, 4, 48, GFX_COLOR8X4}};

// An attribute's location is its index in the vertex format's element list, so position, uv and
// color are 0, 1 and 2 as in FORMAT11. zvk_position is defined in none of these strings; the
// device has to supply it when it compiles them.
const char VS11[] =
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 1) in vec2 uv;\n"
    "layout(location = 2) in vec4 color;\n"
    "out vec2 v_uv;\nout vec4 v_color;\n"
    "void main() { gl_Position = zvk_position(vec4(position, 1.0)); v_uv = uv; v_color = color; }\n";
// Takes the position as given, w included, where VS11 adds a w of 1.
const char VS12[] =
    "layout(location = 0) in vec4 position;\n"
    "layout(location = 1) in vec2 uv;\n"
    "layout(location = 2) in vec4 color;\n"
    "out vec2 v_uv;\nout vec4 v_color;\n"
    "void main() { gl_Position = zvk_position(position); v_uv = uv; v_color = color; }\n";
// Locations 4 and 7 are the fifth and eighth elements of FORMAT25: the first instance row and the
// instance colour. The elements between them, and the normal, tangent and texture coordinates, are
// not read. Only x and y of the row are used, as an offset.
const char VS25[] =
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 4) in vec4 row0;\n"
    "layout(location = 7) in vec4 tint;\n"
    "out vec2 v_uv;\nout vec4 v_color;\n"
    "void main() { gl_Position = zvk_position(vec4(position.xy + row0.xy, position.z, 1.0)); v_uv = vec2(0.0);"
    " v_color = tint; }\n";
const char PS_COLOR[] = "in vec2 v_uv;\nin vec4 v_color;\nvoid main() { zvk_output(v_color); }\n";
// Multiplies the texel by the vertex colour, so white vertices show the texel unchanged. The test
// binds the texture for s0 on slot 0.
const char PS_TEXTURE[] =
    "uniform sampler2D s0;\nin vec2 v_uv;\nin vec4 v_color;\n"
    "void main() { zvk_output(texture(s0, v_uv) * v_color); }\n";

// Five floats take 20 bytes, so the colour starts at 20 as FORMAT11 says and the stride is 24.
// Colour bytes lie blue first.
struct vertex11 {
  float x, y, z, u, v;
  uint8_t b, g, r, a;
};
// Six floats put the colour at byte 24, as in FORMAT12, with a stride of 28.
struct vertex12 {
  float x, y, z, w, u, v;
  uint8_t b, g, r, a;
};

// A 64 x 64 colour target with a depth-stencil buffer, bound with shaders and format 11.
class gl_draw_test : public gl_device_test {
 protected:
  void SetUp() override {
    gl_device_test::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be checked here
    // before the device is used.
    if (IsSkipped()) return;
    gfx_gl_set_profile(gfx, false, true);
    color_ = target(64, 64, 8, 1, &texture_);
    // One sample, like the colour target; targets with different sample counts do not go together.
    depth_ = gfx->create_depth_stencil_target(64, 64, 1, 0);
    gfx->set_render_targets(color_, depth_);
    gfx->set_viewport({0, 0, 64, 64}, 0.0f, 1.0f);
    vs11_ = shader(VS11, false);
    ps_ = shader(PS_COLOR, true).shader;
    format11_ = gfx->create_vertex_format(11, FORMAT11, 3);
    use(vs11_, ps_, format11_);
    const float black[4] = {0, 0, 0, 0};
    gfx->clear(black, ~0u, 1.0f, 0);
  }
  void TearDown() override {
    // There is no device to clean up when the fixture was skipped before making one.
    if (!gfx) return;
    // Targets and states go back to the defaults first, so nothing released below is still the
    // current setting.
    gfx->set_render_targets(gfx->default_color_target(), gfx->default_depth_target());
    gfx->set_blend_state(0);
    gfx->set_depth_stencil_state(0, 0);
    gfx->set_rasterizer_state(0);
    gfx->set_alpha_test(false, 0);
    // The list does not record which kind of state a handle is, so each one goes to all four
    // release calls.
    for (gfx_state s : states_) {
      gfx->release_blend_state(s);
      gfx->release_depth_stencil_state(s);
      gfx->release_rasterizer_state(s);
      gfx->release_sampler_state(s);
    }
    gfx->release_vertex_format(format11_);
    gfx->release_vertex_shader(vs11_);
    gfx->release_pixel_shader(ps_);
    gfx->release_render_target_view(color_);
    gfx->release_texture(texture_);
    gfx->release_depth_stencil_view(depth_);
  }
  // Returns both kinds of shader in one type: a pixel shader is wrapped with a zero second member,
  // and callers take its .shader. The length passed includes the terminating zero. A failed
  // compile is reported here with the device's message, but the zero handle is still returned.
  gfx_vertex_shader shader(const char* source, bool pixel) {
    gfx_vertex_shader s = pixel ? gfx_vertex_shader{gfx->create_pixel_shader(source, uint32_t(strlen(source) + 1)), 0}
                                : gfx->create_vertex_shader(source, uint32_t(strlen(source) + 1));
    EXPECT_NE(s.shader, 0u) << gfx->failure();
    return s;
  }
  void use(const gfx_vertex_shader& vs, gfx_pixel_shader ps, gfx_vertex_format format) {
    gfx->set_vertex_shader(vs);
    gfx->set_pixel_shader(ps);
    gfx->set_vertex_format(format);
  }
  // Desc appears in no parameter, so a call has to spell it out, which shows the kind of state at
  // the call. The handle then lives until TearDown, even when an assertion ends the test early.
  template <typename Desc>
  gfx_state keep(gfx_state s) {
    states_.push_back(s);
    return s;
  }
  // A quad of format 11 as a strip, colour bytes blue, green, red, alpha, from (x0, y0) to (x1, y1)
  // in clip space (y up), at depth z.
  void quad(float x0, float y0, float x1, float y1, float z, uint32_t bgra) {
    vertex11 v[4];
    // Top left, top right, bottom left, bottom right. The strip's first triangle is then clockwise
    // on the screen and survives back-face culling, provided x0 < x1 and y0 < y1.
    const float xy[4][2] = {{x0, y1}, {x1, y1}, {x0, y0}, {x1, y0}};
    for (int i = 0; i < 4; ++i) {
      // Bit 0 of the index gives u and bit 1 gives v. Corner 2, at the bottom left, gets (0, 1),
      // so v grows downwards.
      v[i] = {xy[i][0], xy[i][1], z, float(i & 1), float(i >> 1), 0, 0, 0, 0};
      // Copied as a little-endian word: 0xFFFF0000 becomes the bytes 00 00 FF FF, which is blue 0,
      // green 0, red 255, alpha 255.
      memcpy(&v[i].b, &bgra, 4);
    }
    gfx->draw_user(GFX_TRIANGLE_STRIP, 2, v, sizeof(vertex11));
  }
  gfx_image picture() { return capture(color_); }
  // Row 0 is the top of the picture. Pixel (40, 10) of a 64-wide image starts at byte (10 * 64 +
  // 40) * 4 = 2720. The pointer is into the image's own storage, so at(picture(), x, y) may be
  // used only within the same expression.
  static const uint8_t* at(const gfx_image& image, uint32_t x, uint32_t y) {
    return &image.rgba[(size_t(y) * image.width + x) * 4];
  }

  gfx_texture texture_;
  gfx_color_target color_;
  gfx_depth_target depth_;
  gfx_vertex_shader vs11_;
  gfx_pixel_shader ps_ = 0;
  gfx_vertex_format format11_ = 0;
  // Handles registered through keep, waiting for TearDown to release them.
  std::vector<gfx_state> states_;
};

// Alpha is the top byte and blue the lowest, the order quad() expects.
constexpr uint32_t RED = 0xFFFF0000u, GREEN = 0xFF00FF00u, BLUE = 0xFF0000FFu;

::testing::AssertionResult pixel_is(const uint8_t* p, uint8_t r, uint8_t g, uint8_t b, int tolerance = 1) {
  // The bytes are promoted to int before subtracting, so a pixel darker than expected gives a
  // negative difference and does not wrap. Alpha is not compared.
  if (abs(p[0] - r) <= tolerance && abs(p[1] - g) <= tolerance && abs(p[2] - b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel (" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2])
                                       << "), expected (" << int(r) << ", " << int(g) << ", " << int(b) << ")";
}

TEST_F(gl_draw_test, a_user_triangle_lands_on_its_pixels_in_both_profiles_with_clockwise_front_faces) {
  for (bool d3d9 : {false, true}) {
    gfx_gl_set_profile(gfx, d3d9, true);
    EXPECT_EQ(gfx->supports_d3d10_features(), !d3d9);
    EXPECT_TRUE(gfx->supports_shadow_compare());
    EXPECT_TRUE(gfx->supports_depth_texture());
    EXPECT_FALSE(gfx->uses_df24_depth());
    const float black[4] = {0, 0, 0, 0};
    gfx->clear(black, ~0u, 1.0f, 0);
    // Top left, top right, bottom left: clockwise on the screen, so drawn with back faces culled.
    vertex11 v[3] = {
        {-1, 1, 0.5f, 0, 0, 0, 0, 255, 255}, {1, 1, 0.5f, 0, 0, 0, 0, 255, 255}, {-1, -1, 0.5f, 0, 0, 0, 0, 255, 255}};
    gfx->draw_user(GFX_TRIANGLE_LIST, 1, v, sizeof(vertex11));
    gfx_image image = picture();
    // The triangle covers the pixels with x + y below about 64. (40, 10) adds up to 50 and is
    // inside; in an upside-down picture it would be outside, so this point also checks the
    // orientation. (60, 60) lies well beyond the diagonal.
    EXPECT_TRUE(pixel_is(at(image, 4, 4), 255, 0, 0)) << "top left";
    EXPECT_TRUE(pixel_is(at(image, 40, 10), 255, 0, 0)) << "top, right of the middle";
    EXPECT_TRUE(pixel_is(at(image, 60, 60), 0, 0, 0)) << "bottom right stays clear";
    // The same triangle wound the other way is a back face.
    std::swap(v[1], v[2]);
    // Without this clear the red of the first draw would remain and hide whether the second was
    // culled.
    gfx->clear(black, ~0u, 1.0f, 0);
    gfx->draw_user(GFX_TRIANGLE_LIST, 1, v, sizeof(vertex11));
    EXPECT_TRUE(pixel_is(at(picture(), 4, 4), 0, 0, 0)) << "culled";
  }
  // The loop ends in the Direct3D 9 role; this returns to the one SetUp chose.
  gfx_gl_set_profile(gfx, false, true);
}

TEST_F(gl_draw_test, a_format_12_quad_samples_the_texture_on_slot_0) {
  // Two rows of two texels: red and green, then blue and white. Four different colours make a flip
  // or a swap along either axis visible.
  const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  gfx_texture tex = gfx->create_texture(2, 2, 1, 8, 1, 0, texels);
  gfx_sampler_desc point;
  point.min_filter = point.mag_filter = point.mip_filter = 1;
  point.address_u = point.address_v = 1;
  gfx_state sampler = keep<gfx_sampler_desc>(gfx->create_sampler_state(point));
  gfx_vertex_shader vs = shader(VS12, false);
  gfx_pixel_shader ps = shader(PS_TEXTURE, true).shader;
  gfx_vertex_format format = gfx->create_vertex_format(12, FORMAT12, 3);
  use(vs, ps, format);
  gfx->set_texture(0, tex);
  gfx->set_sampler_state(0, sampler);
  vertex12 v[4] = {{-1, 1, 0.5f, 1, 0, 0, 255, 255, 255, 255},
                   {1, 1, 0.5f, 1, 1, 0, 255, 255, 255, 255},
                   {-1, -1, 0.5f, 1, 0, 1, 255, 255, 255, 255},
                   {1, -1, 0.5f, 1, 1, 1, 255, 255, 255, 255}};
  gfx->draw_user(GFX_TRIANGLE_STRIP, 2, v, sizeof(vertex12));
  gfx_image image = picture();
  // Each texel covers 32 x 32 pixels of the target, so the four points lie well inside their own
  // texel.
  EXPECT_TRUE(pixel_is(at(image, 10, 10), 255, 0, 0)) << "texel row 0 is the top";
  EXPECT_TRUE(pixel_is(at(image, 50, 10), 0, 255, 0));
  EXPECT_TRUE(pixel_is(at(image, 10, 50), 0, 0, 255));
  EXPECT_TRUE(pixel_is(at(image, 50, 50), 255, 255, 255));

  // Border addressing with the border colour (bytes blue, green, red, alpha): outside 0..1 the
  // quad shows the border, inside the texels.
  gfx_sampler_desc border = point;
  border.address_u = border.address_v = 2;
  border.border_color = 0xFF00FFFFu;  // cyan
  gfx->set_sampler_state(0, keep<gfx_sampler_desc>(gfx->create_sampler_state(border)));
  // Stretches 0..1 to -1..2, so the texture fills only the middle third, about pixels 21 to 42. At
  // pixel 26 u is 26.5 / 64 * 3 - 1 = 0.24, in the first texel; at pixel 4 it is -0.79, in the
  // border.
  for (vertex12& corner : v) corner.u = corner.u * 3 - 1, corner.v = corner.v * 3 - 1;
  const float black[4] = {0, 0, 0, 0};
  gfx->clear(black, ~0u, 1.0f, 0);
  gfx->draw_user(GFX_TRIANGLE_STRIP, 2, v, sizeof(vertex12));
  image = picture();
  EXPECT_TRUE(pixel_is(at(image, 4, 4), 0, 255, 255)) << "the border";
  EXPECT_TRUE(pixel_is(at(image, 26, 26), 255, 0, 0)) << "texel 0 in the middle third";

  // Making, filling and reading textures (a multisampled capture resolves through a new one) leave
  // slot 0 bound to what the caller set: the quad drawn again without binding still samples it.
  gfx_texture other = gfx->create_texture(2, 2, 1, 8, 1, 0, texels);
  gfx->update_texture(other, texels, 8);
  gfx_image read;
  EXPECT_TRUE(gfx_gl_read_texture(gfx, other, 0, 0, &read));
  gfx_texture multisampled;
  gfx_color_target multisampled_view = target(8, 8, 8, 4, &multisampled);
  // The picture itself is not needed. The capture is made for the texture work it causes inside
  // the device, which must not disturb slot 0.
  capture(multisampled_view);
  gfx->clear(black, ~0u, 1.0f, 0);
  gfx->draw_user(GFX_TRIANGLE_STRIP, 2, v, sizeof(vertex12));
  EXPECT_TRUE(pixel_is(at(picture(), 26, 26), 255, 0, 0)) << "slot 0 still holds the texture";
  gfx->release_render_target_view(multisampled_view);
  gfx->release_texture(multisampled);
  gfx->release_texture(other);
  // Empties the slot before the texture and sampler behind it are released.
  gfx->set_texture(0, {});
  gfx->set_sampler_state(0, 0);
  gfx->release_vertex_format(format);
  gfx->release_vertex_shader(vs);
  gfx->release_pixel_shader(ps);
  gfx->release_texture(tex);
}

TEST_F(gl_draw_test, empty_formats_draw_nothing_and_oversized_user_draws_are_refused) {
  for (uint32_t index : {13u, 24u}) {
    // A format without elements has the handle 0, and setting 0 must make the following draw leave
    // no pixels.
    EXPECT_EQ(gfx->create_vertex_format(index, nullptr, 0), 0u);
    gfx->set_vertex_format(0);
    quad(-1, -1, 1, 1, 0.5f, RED);
    EXPECT_TRUE(pixel_is(at(picture(), 32, 32), 0, 0, 0)) << "format " << index;
  }
  gfx->set_vertex_format(format11_);
  // One triangle more than fits. A triangle is 3 * 24 = 72 bytes and 573440 / 72 is 7964 and a
  // remainder, so 7965 triangles need 573480 bytes, 40 too many.
  uint32_t triangles = GFX_USER_VERTEX_BYTES / (3 * sizeof(vertex11)) + 1;
  std::vector<vertex11> many(size_t(triangles) * 3, vertex11{-1, -1, 0.5f, 0, 0, 0, 0, 255, 255});
  gfx->draw_user(GFX_TRIANGLE_LIST, triangles, many.data(), sizeof(vertex11));
  std::string expected = "A user draw of " + std::to_string(triangles * 3 * sizeof(vertex11)) +
                         " bytes exceeds the 573440-byte vertex ring.";
  EXPECT_EQ(gfx->failure(), expected);
  // Ring wrap-around: more small draws than the ring holds in one scene still land.
  // (Depth testing off: every quad lies at the same depth.)
  gfx_depth_stencil_desc off;
  gfx->set_depth_stencil_state(keep<gfx_depth_stencil_desc>(gfx->create_depth_stencil_state(off)), 0);
  // Two draws of 5000 triangles (zero-sized but the last two, a full quad) do not fit the ring
  // together: the second starts it again.
  for (uint32_t bgra : {RED, GREEN}) {
    // 15000 vertices of 24 bytes are 360000 bytes. One batch fits the 573440-byte ring, but two
    // need 720000.
    std::vector<vertex11> batch(15000, vertex11{0, 0, 0.5f, 0, 0, 0, 0, 0, 0});
    const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {-1, -1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 6; ++i) {
      // The visible quad takes the last six vertices, 14994 to 14999, so it appears only if the
      // end of the batch arrived as well.
      vertex11& v = batch[batch.size() - 6 + size_t(i)];
      v.x = corners[i][0], v.y = corners[i][1];
      memcpy(&v.b, &bgra, 4);
    }
    gfx->draw_user(GFX_TRIANGLE_LIST, 5000, batch.data(), sizeof(vertex11));
    uint8_t r = bgra == RED ? 255 : 0;
    // There is no clear between the two draws, so the second passes only if its green has replaced
    // the first one's red.
    EXPECT_TRUE(pixel_is(at(picture(), 32, 32), r, uint8_t(255 - r), 0));
  }
}

TEST_F(gl_draw_test, blending_depth_stencil_and_alpha_test_decide_the_pixels) {
  gfx_rasterizer_desc no_cull;
  no_cull.cull = 2;
  gfx->set_rasterizer_state(keep<gfx_rasterizer_desc>(gfx->create_rasterizer_state(no_cull)));
  gfx_depth_stencil_desc off;  // depth off, stencil off
  gfx->set_depth_stencil_state(keep<gfx_depth_stencil_desc>(gfx->create_depth_stencil_state(off)), 0);

  // Blend mode 1: one, one, add over grey doubles the values.
  const float grey[4] = {0.25f, 0.25f, 0.25f, 1};
  gfx->clear(grey, GFX_CLEAR_COLOR, 1.0f, 0);
  gfx_blend_desc add;
  add.enable = 1, add.source = 1, add.destination = 1, add.operation = 0;
  gfx->set_blend_state(keep<gfx_blend_desc>(gfx->create_blend_state(add)));
  // 0x40 is 64 and the grey clear leaves 0.25 * 255, about 64, so the sum is 128. The tolerance of
  // 2 covers rounding of both terms.
  quad(-1, -1, 1, 1, 0.5f, 0xFF404040u);
  EXPECT_TRUE(pixel_is(at(picture(), 32, 32), 128, 128, 128, 2));
  // Outside code changes GL's state; after a reset every state is sent again.
  gfx->clear(grey, GFX_CLEAR_COLOR, 1.0f, 0);
  // These raw calls go behind the device's record of what it has set. Each would spoil the next
  // quad: without blending it would read 64 instead of 128, and with the colour mask off the grey
  // would stay.
  glDisable(GL_BLEND);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glUseProgram(0);
  glDisableVertexAttribArray(0);
  gfx->reset_render_state();
  quad(-1, -1, 1, 1, 0.5f, 0xFF404040u);
  EXPECT_TRUE(pixel_is(at(picture(), 32, 32), 128, 128, 128, 2)) << "after a reset";
  // Back to the default blend state, so that the depth check below sees plain colours and not
  // sums.
  gfx->set_blend_state(0);

  // Depth variant 4 (test and write, less-equal): a nearer quad drawn first hides a farther one.
  gfx_depth_stencil_desc depth;
  depth.depth_enable = 1, depth.depth_write = 1, depth.depth_compare = 2;
  gfx->set_depth_stencil_state(keep<gfx_depth_stencil_desc>(gfx->create_depth_stencil_state(depth)), 0);
  const float black[4] = {0, 0, 0, 0};
  gfx->clear(black, ~0u, 1.0f, 0);
  // Red covers the left half at depth 0.2 and green the whole target at 0.8. On the left 0.8 <=
  // 0.2 fails and red stays; on the right 0.8 is compared with the cleared 1.0 and passes.
  quad(-1, -1, 0, 1, 0.2f, RED);
  quad(-1, -1, 1, 1, 0.8f, GREEN);
  gfx_image image = picture();
  EXPECT_TRUE(pixel_is(at(image, 10, 32), 255, 0, 0)) << "the nearer quad stays";
  EXPECT_TRUE(pixel_is(at(image, 50, 32), 0, 255, 0));

  // Stencil: a mark pass (reference 1, replace, no colour) over the top half, then a draw that
  // passes only where the mark is.
  gfx->clear(black, ~0u, 1.0f, 0);
  gfx_depth_stencil_desc mark;
  mark.stencil_enable = 1, mark.read_mask = 0xFF, mark.write_mask = 0xFF;
  mark.front = mark.back = {0, 0, 1, 6};
  gfx_blend_desc no_color;
  // The marking quad is red, but with no channel written it changes the stencil alone. Red in the
  // result would mean that the mask was not applied.
  no_color.write_mask = 0;
  gfx->set_blend_state(keep<gfx_blend_desc>(gfx->create_blend_state(no_color)));
  gfx->set_depth_stencil_state(keep<gfx_depth_stencil_desc>(gfx->create_depth_stencil_state(mark)), 1);
  // y from 0 to 1 in clip space is the upper half, pixel rows 0 to 31. That is why row 10 is
  // checked as marked and row 50 as unmarked.
  quad(-1, 0, 1, 1, 0.5f, RED);
  gfx_depth_stencil_desc confine = mark;
  // Leaves the mark as it is while the second pass tests against it.
  confine.write_mask = 0;
  confine.front = confine.back = {0, 0, 0, 1};
  // Turns colour writes on again; the blue quad would otherwise leave nothing to check.
  gfx->set_blend_state(0);
  gfx->set_depth_stencil_state(keep<gfx_depth_stencil_desc>(gfx->create_depth_stencil_state(confine)), 1);
  quad(-1, -1, 1, 1, 0.5f, BLUE);
  image = picture();
  EXPECT_TRUE(pixel_is(at(image, 32, 10), 0, 0, 255)) << "marked";
  EXPECT_TRUE(pixel_is(at(image, 32, 50), 0, 0, 0)) << "not marked";

  // Alpha test with reference 128: alpha 100 is discarded, 200 drawn.
  gfx->set_depth_stencil_state(0, 0);
  gfx->clear(black, ~0u, 1.0f, 0);
  gfx->set_alpha_test(true, 128);
  // The top byte is alpha: 0x64 is 100 and 0xC8 is 200, on either side of the reference. Both
  // quads are green, so only the alpha test can make the halves differ.
  quad(-1, -1, 0, 1, 0.5f, 0x6400FF00u);
  quad(0, -1, 1, 1, 0.5f, 0xC800FF00u);
  gfx->set_alpha_test(false, 0);
  image = picture();
  EXPECT_TRUE(pixel_is(at(image, 10, 32), 0, 0, 0)) << "below the reference";
  EXPECT_TRUE(pixel_is(at(image, 50, 32), 0, 255, 0));
  // Seven constants from 250 reach 256, past the end of the block. The refusal has to come before
  // anything is copied, since grey holds only four floats.
  gfx->set_ps_float_constants(250, grey, 7);
  EXPECT_STREQ(gfx->failure(), "A constant write past its block is refused.");
}

TEST_F(gl_draw_test, occlusion_queries_count_the_samples_that_pass) {
  gfx_depth_stencil_desc depth;
  depth.depth_enable = 1, depth.depth_write = 1, depth.depth_compare = 2;
  gfx->set_depth_stencil_state(keep<gfx_depth_stencil_desc>(gfx->create_depth_stencil_state(depth)), 0);
  gfx_query query = gfx->create_query();
  ASSERT_NE(query, 0u) << gfx->failure();
  EXPECT_EQ(gfx->query_result(query, true), -1) << "never begun: no result, even waiting";
  // Drawn outside the query, so its samples are not counted. It fills the depth buffer with 0.2
  // for the two queries that follow.
  quad(-1, -1, 1, 1, 0.2f, RED);
  gfx->begin_query(query);
  quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.8f, GREEN);
  gfx->end_query(query);
  EXPECT_EQ(gfx->query_result(query, true), 0) << "hidden behind the nearer quad";
  // The same query is begun again, and its new count takes the place of the earlier 0.
  gfx->begin_query(query);
  quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.1f, GREEN);
  gfx->end_query(query);
  // Without waiting, the result may not have arrived yet, so -1 is as good as the final count
  // here.
  int32_t polled = gfx->query_result(query, false);
  EXPECT_TRUE(polled == -1 || polled == 32 * 32) << polled;
  // The quad spans 1 of the 2 clip units each way, so 32 of 64 pixels, and the target has one
  // sample per pixel: 32 * 32 = 1024.
  EXPECT_EQ(gfx->query_result(query, true), 32 * 32);
  // A new back buffer ends the generation: the query has no result any more.
  gfx->resize_back_buffer(320, 180);
  EXPECT_EQ(gfx->query_result(query, true), -1);
  gfx->release_query(query);
}

TEST_F(gl_draw_test, equal_descriptions_share_one_counted_record) {
  gfx_blend_desc add;
  add.enable = 1, add.source = 1, add.destination = 1;
  gfx_state a = gfx->create_blend_state(add);
  // An equal description returns the same handle and raises its count, so each creation needs its
  // own release. The record goes with the last one, after which the count reads 0.
  gfx_state b = gfx->create_blend_state(add);
  EXPECT_EQ(a, b);
  EXPECT_EQ(gfx_gl_state_count(gfx, a), 2u);
  gfx->release_blend_state(a);
  EXPECT_EQ(gfx_gl_state_count(gfx, a), 1u);
  gfx->release_blend_state(b);
  EXPECT_EQ(gfx_gl_state_count(gfx, a), 0u);
}

// 100 quads of format 25 in a 10 x 10 grid, each moved by its instance row and coloured by its
// instance colour, from records 10..109 of one instance buffer.
TEST_F(gl_draw_test, instanced_quads_from_a_first_instance_equal_the_quads_drawn_one_by_one) {
  gfx_vertex_shader vs = shader(VS25, false);
  gfx_vertex_format format = gfx->create_vertex_format(25, FORMAT25, 8);
  use(vs, ps_, format);
  // 12 + 4 + 4 + 4 = 24 bytes, at the offsets FORMAT25 gives for stream 0. The shader reads only
  // the position.
  struct vertex25 {
    float x, y, z;
    uint8_t normal[4], tangent[4];
    int16_t uv[2];
  };
  // A grid cell is 2 / 10 = 0.2 clip units wide and the quad fills three quarters of it, 0.15 or
  // 4.8 pixels, so neighbours never touch.
  const float size = 2.0f / 10 * 0.75f;
  vertex25 quad_vertices[4] = {};
  // The quad sits in the top left cell; the instance row moves it to its own cell.
  const float corners[4][2] = {{-1, 1}, {-1 + size, 1}, {-1, 1 - size}, {-1 + size, 1 - size}};
  for (int i = 0; i < 4; ++i) quad_vertices[i] = {corners[i][0], corners[i][1], 0.5f, {}, {}, {}};
  const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  struct instance {
    float rows[3][4];
    uint8_t bgra[4];
  };
  // The rows take 48 bytes and the colour 4. The literal 52 is used below as stride and in
  // offsets, so the two must agree.
  static_assert(sizeof(instance) == 52);
  std::vector<instance> records(110);
  for (int i = 0; i < 110; ++i) {
    // Records 0 to 9 get cells -10 to -1, which land left of the target or above it. A draw that
    // started at record 0 by mistake would show cells 0 to 89 and leave the last row empty.
    int cell = i - 10;
    // Only the first row matters to VS25. Cell 37, for example, moves by (1.4, -0.6) and is
    // coloured blue 74, green 181, red 77.
    records[i] = {{{0.2f * float(cell % 10), -0.2f * float(cell / 10), 0, 0}, {}, {}},
                  {uint8_t(cell * 2), uint8_t(255 - cell * 2), uint8_t(40 + cell), 255}};
  }
  gfx_buffer vertices = gfx->create_vertex_buffer(quad_vertices, sizeof(quad_vertices), 0);
  gfx_buffer index = gfx->create_index_buffer(indices, sizeof(indices), 2, 0);
  gfx_buffer instances = gfx->create_vertex_buffer(records.data(), uint32_t(records.size() * 52), 0);
  gfx->set_index_buffer(index);
  const float black[4] = {0, 0, 0, 0};

  gfx->clear(black, ~0u, 1.0f, 0);
  gfx->set_stream_source(0, 0, vertices, 0, sizeof(vertex25), false);
  for (uint32_t i = 0; i < 100; ++i) {
    // Picks the record by byte offset, starting at 10 * 52 = 520, so the reference picture needs
    // no first instance in the draw.
    gfx->set_stream_source(4, 1, instances, (10 + i) * 52, 52, true);
    gfx->draw_indexed(GFX_TRIANGLE_LIST, 0, 0, 4, 0, 2, 0);
  }
  gfx_image one_by_one = picture();
  EXPECT_TRUE(pixel_is(at(one_by_one, 2, 2), 40, 255, 0)) << "the first record drawn is record 10";

  // Compares both ways of reaching the first instance, the driver's base instance and a shifted
  // stream offset, with the same reference.
  for (bool base_instance : {true, false}) {
    gfx_gl_set_profile(gfx, false, base_instance);
    if (base_instance && !gfx_gl_has_base_instance(gfx)) {
      printf("note: the driver has no base instances; only the offset path is checked\n");
      continue;
    }
    gfx->clear(black, ~0u, 1.0f, 0);
    // Here stream 0 carries the instance count, 100, where the loop above passed 0 for single
    // quads.
    gfx->set_stream_source(0, 100, vertices, 0, sizeof(vertex25), false);
    gfx->set_stream_source(4, 1, instances, 0, 52, true);
    // The last argument is the first instance. The instance stream is bound at offset 0, so the
    // device itself has to skip the 10 records.
    gfx->draw_indexed(GFX_TRIANGLE_LIST, 0, 0, 4, 0, 2, 10);
    gfx_image instanced = picture();
    // Compared byte for byte with no tolerance, since the same vertices and offsets must cover the
    // same pixels.
    EXPECT_TRUE(instanced.rgba == one_by_one.rgba) << "base instance path " << base_instance;
  }
  // Unbinds the streams and the index buffer before the buffers are released.
  gfx->set_stream_source(0, 0, {}, 0, 0, false);
  gfx->set_stream_source(4, 0, {}, 0, 0, false);
  gfx->set_index_buffer({});
  gfx_gl_set_profile(gfx, false, true);
  use(vs11_, ps_, format11_);
  gfx->release_vertex_format(format);
  gfx->release_vertex_shader(vs);
  for (const gfx_buffer& b : {vertices, index, instances}) gfx->release_buffer(b);
}

// A vertex shader that reads an attribute as the other kind of number than the format gives gets
// undefined values from GL (whole-number texture coordinates read as floats can be NaN and draw
// black): the draw is refused with the location, and a matching shader on the same format draws.
TEST_F(gl_draw_test, a_shader_reading_an_attribute_as_the_wrong_kind_of_number_is_refused) {
  // uv is declared as integers where format 11 gives floats. It feeds the position, scaled by
  // 1e-9, because a GLSL compiler may drop an input that has no effect, and then there would be no
  // mismatch to detect.
  const char wrong[] =
      "layout(location = 0) in vec3 position;\n"
      "layout(location = 1) in ivec2 uv;\n"
      "layout(location = 2) in vec4 color;\n"
      "out vec2 v_uv;\nout vec4 v_color;\n"
      "void main() { gl_Position = zvk_position(vec4(position.xy + vec2(uv) * 1e-9, position.z, 1.0));"
      " v_uv = vec2(0.0); v_color = color; }\n";
  gfx_vertex_shader vs = shader(wrong, false);
  use(vs, ps_, format11_);
  quad(-1, -1, 1, 1, 0.5f, RED);
  EXPECT_STREQ(gfx->failure(), "The vertex shader reads attribute 1 as whole numbers; the vertex format gives floats.");
  EXPECT_TRUE(pixel_is(at(picture(), 32, 32), 0, 0, 0)) << "the refused draw left the target as it was";
  // Same format and same quad with the matching shader, which shows that the refusal did not block
  // later draws.
  use(vs11_, ps_, format11_);
  quad(-1, -1, 1, 1, 0.5f, RED);
  EXPECT_TRUE(pixel_is(at(picture(), 32, 32), 255, 0, 0));
  gfx->release_vertex_shader(vs);
}

TEST_F(gl_draw_test, a_glsl_compile_error_returns_null_with_the_compiler_log) {
  const char broken[] = "void main() { zvk_output(vec4(undeclared_name)); }\n";
  // sizeof counts the terminating zero, like the strlen + 1 in shader().
  EXPECT_EQ(gfx->create_pixel_shader(broken, sizeof(broken)), 0u);
  EXPECT_NE(strstr(gfx->failure(), "GLSL compile error"), nullptr) << gfx->failure();
  EXPECT_NE(strstr(gfx->failure(), "undeclared_name"), nullptr) << gfx->failure();
}

// The Direct3D 9 role's shadow answers are settings, so the R32F shadow road can be taken too.
TEST(gl_device_profiles, the_d3d9_role_answers_its_shadow_settings) {
  // Neither device is initialised, so the answers have to come from the options alone.
  gfx_gl_options options;
  options.d3d9_profile = true;
  options.d3d9_shadow_compare = false;
  options.d3d9_depth_texture = false;
  std::unique_ptr<gfx_device> d3d9 = gfx_gl_device_create(options);
  EXPECT_FALSE(d3d9->supports_d3d10_features());
  EXPECT_FALSE(d3d9->supports_shadow_compare());
  EXPECT_FALSE(d3d9->supports_depth_texture());
  // The two shadow settings stay false for the second device, which must answer true in spite of
  // them.
  options.d3d9_profile = false;
  std::unique_ptr<gfx_device> d3d10 = gfx_gl_device_create(options);
  EXPECT_TRUE(d3d10->supports_d3d10_features());
  EXPECT_TRUE(d3d10->supports_shadow_compare()) << "the settings are the Direct3D 9 role's only";
  EXPECT_TRUE(d3d10->supports_depth_texture());
}

}  // namespace
