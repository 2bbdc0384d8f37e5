#pragma once
// The OpenGL 3.3 core render device (resources, targets, clears, presentation, and drawing with
// state records, GLSL shaders, constant blocks and occlusion queries) on the SDL2 window. Everything is drawn into
// framebuffer objects with row 0 at the top, so texel rows, viewport and scissor rectangles keep the top-left numbers
// of the device interface; `present` copies the back buffer to the window upside down.
//
// Threads and contexts: the device owns one main context and a few worker contexts, all in one
// share group. The main context moves between threads with `gfx_gl_bind_thread` and
// `gfx_gl_release_thread` (the renderer's thread hand-off). Any other thread that creates, locks
// or updates a resource takes a free worker context on its first call and keeps it until
// `gfx_gl_detach_thread`; a worker context finishes its commands before the call returns, so
// the object is complete before another context can use it. Framebuffer objects are made only
// on the context that draws.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/gfx_device.h"

// Decodes one 4 x 4 block of texel format 400 (DXT1), 401 (DXT3) or 402 (DXT5) to 16 texels of
// red, green, blue, alpha; the GL device uses it when the driver has no S3TC decoder.
using gfx_block_decoder = bool (*)(uint16_t format, const uint8_t* block, uint8_t rgba[64]);

struct gfx_gl_options {
  gfx_block_decoder decode_block = nullptr;
  bool no_s3tc = false;         // decode block formats on the CPU even when the driver could
  bool keep_presented = false;  // keep a copy of each presented frame for `gfx_gl_capture`
  // Answer `supports_d3d10_features` false (the Direct3D 9 role, "-nod3d10"), so that the
  // renderer's other paths run. The half-pixel offset stays 0: GL rasterises as Direct3D 10 does.
  bool d3d9_profile = false;
  // The Direct3D 9 role's answers for hardware shadows and depth textures (false takes the
  // R32F shadow road); the default role answers both true.
  bool d3d9_shadow_compare = true;
  bool d3d9_depth_texture = true;
  bool no_base_instance = false;  // add first instances to instance-stream offsets even when GL could pass them
  // A test aid: when set, the last presented frame that had anything drawn in it is written there
  // as PNG when the device goes away (implies `keep_presented`, which then keeps only such
  // frames); a failure, or no such frame, is reported on stderr and nothing is written.
  const char* capture_file = nullptr;
  uint32_t worker_contexts = 3;  // contexts for threads other than the drawing one
};

// A new GL device, not brought up yet (`init` opens or takes the window and makes the contexts).
std::unique_ptr<gfx_device> gfx_gl_device_create(const gfx_gl_options& options);

// The main context becomes current on the calling thread; false (with the reason in
// `failure()`) when another thread holds it. The same as `gfx_device::bind_thread`.
bool gfx_gl_bind_thread(gfx_device* device);
// The calling thread lets go of the main context.
void gfx_gl_release_thread(gfx_device* device);
// The calling thread gives its worker context back (call before the thread ends).
void gfx_gl_detach_thread(gfx_device* device);
// Worker contexts no thread holds (a test aid: a thread that ended without detaching keeps one).
uint32_t gfx_gl_free_worker_contexts(gfx_device* device);

// 8-bit red, green, blue, alpha rows from the top.
struct gfx_image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// Reads a colour target, or with a null target the last presented frame (needs
// `keep_presented`). False when there is nothing to read.
bool gfx_gl_capture(gfx_device* device, const gfx_color_target* target, gfx_image* out);
// Reads one level (and cube face 0..5) of a texture as the driver decodes it.
bool gfx_gl_read_texture(gfx_device* device, const gfx_texture& texture, uint32_t level, uint32_t face, gfx_image* out);
// Whether the framebuffer for these targets is complete (a depth texture bound as target gives a
// framebuffer without colour).
bool gfx_gl_targets_complete(gfx_device* device, const gfx_color_target& color, const gfx_depth_target& depth);
// Whether the driver decodes S3TC itself (false: the CPU decoder stands in).
bool gfx_gl_has_s3tc(gfx_device* device);
// Whether draws pass first instances to GL (false: they are added to instance-stream offsets).
bool gfx_gl_has_base_instance(gfx_device* device);
// A test aid: switches the profile answers and the base-instance path of a running device.
void gfx_gl_set_profile(gfx_device* device, bool d3d9_profile, bool base_instance);
// The count of a live state record (0 when the handle names none).
uint32_t gfx_gl_state_count(gfx_device* device, gfx_state state);
// The text put before every shader's own source: the version line, the constant blocks, the
// clip-space mapping `zvk_position` (vertex) and the alpha-test epilogue `zvk_output` (pixel).
// Shader files hold only the rest.
const char* gfx_gl_shader_prelude(bool pixel);
