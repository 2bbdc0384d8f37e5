#pragma once
// Plain records shared by the platform render devices and the renderer: object handles, state
// descriptions and display modes. No graphics-API header is needed to use them.

#include <cstdint>

// A native object: a pointer or an API object name, 0 when none.
using gfx_object = uintptr_t;

// Texture: {texture, shader view (or the packed size of a placeholder), format word}. Bit 31 of the
// format word marks a placeholder (a multisampled target that has no texture of its own).
struct gfx_texture {
  gfx_object texture = 0;
  gfx_object view = 0;
  uint32_t format = 0;
  bool operator==(const gfx_texture&) const = default;
};
constexpr uint32_t GFX_FORMAT_PLACEHOLDER = 0x80000000u;

// Vertex shader: {shader, input-layout row}.
struct gfx_vertex_shader {
  gfx_object shader = 0;
  gfx_object layout_row = 0;
  bool operator==(const gfx_vertex_shader&) const = default;
};

// Vertex or index buffer: {buffer, index format (index buffers: 2 or 4 bytes per index)}.
struct gfx_buffer {
  gfx_object buffer = 0;
  uint32_t index_format = 0;
  bool operator==(const gfx_buffer&) const = default;
};

// Colour target: {texture, colour view, depth view (a depth texture used as target)}.
struct gfx_color_target {
  gfx_object texture = 0;
  gfx_object view = 0;
  gfx_object depth_view = 0;
  bool operator==(const gfx_color_target&) const = default;
};

// Depth target: {texture, depth view}.
struct gfx_depth_target {
  gfx_object texture = 0;
  gfx_object view = 0;
  bool operator==(const gfx_depth_target&) const = default;
};

// One-word objects: state objects, pixel shaders, vertex formats and queries.
using gfx_state = gfx_object;
using gfx_pixel_shader = gfx_object;
using gfx_vertex_format = gfx_object;
using gfx_query = gfx_object;

// Left, top, right, bottom in pixels.
struct gfx_rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const gfx_rect&) const = default;
};

// ---- state descriptions ----
// Blend factors: 0 zero, 1 one, 2 source alpha, 3 destination alpha, 4 inverse source alpha,
// 5 inverse destination alpha, 6 source colour, 7 destination colour, 8 inverse source colour,
// 9 inverse destination colour. Operations: 0 add, 1 subtract, 2 reverse subtract.
// Write mask bits: 1 red, 2 blue, 4 green, 8 alpha.
struct gfx_blend_desc {
  uint8_t enable = 0;
  uint8_t source = 1;
  uint8_t destination = 0;
  uint8_t operation = 0;
  uint8_t alpha_source = 1;
  uint8_t alpha_destination = 0;
  uint8_t alpha_operation = 0;
  uint8_t write_mask = 0xF;
  bool operator==(const gfx_blend_desc&) const = default;
};

// Fill: 1 wireframe, 2 solid. Cull: 0 back faces, 1 front faces, 2 none. Depth-bias kind 0..4.
struct gfx_rasterizer_desc {
  uint8_t fill = 2;
  uint8_t cull = 0;
  uint8_t depth_bias = 0;
  uint8_t scissor = 0;
  uint8_t multisample = 0;
  uint8_t antialiased_lines = 0;
  bool operator==(const gfx_rasterizer_desc&) const = default;
};

// Compare: 0 less, 1 equal, 2 less-equal, 3 greater, 4 greater-equal, 5 not-equal, 6 always,
// 7 never. Stencil operations: 0 keep, 1 replace, 2 increment, 3 decrement, 4 zero.
struct gfx_stencil_face {
  uint8_t fail = 0;
  uint8_t depth_fail = 0;
  uint8_t pass = 0;
  uint8_t compare = 6;
  bool operator==(const gfx_stencil_face&) const = default;
};

struct gfx_depth_stencil_desc {
  uint8_t depth_enable = 0;
  uint8_t depth_write = 0;
  uint8_t depth_compare = 6;
  uint8_t stencil_enable = 0;
  uint8_t read_mask = 0;
  uint8_t write_mask = 0;
  gfx_stencil_face front;
  gfx_stencil_face back;
  bool operator==(const gfx_depth_stencil_desc&) const = default;
};

// Filters: 0 none, 1 point, 2 linear, 3 anisotropic, 4 comparison. Address: 0 wrap, 1 clamp,
// 2 border, 3 mirror. The border colour's bytes are blue, green, red, alpha (0xAARRGGBB).
struct gfx_sampler_desc {
  uint8_t min_filter = 2;
  uint8_t mag_filter = 2;
  uint8_t mip_filter = 2;
  uint8_t address_u = 0;
  uint8_t address_v = 0;
  uint8_t address_w = 0;
  uint32_t max_anisotropy = 1;
  uint32_t top_mip = 0;
  float lod_bias = 0.0f;
  uint32_t border_color = 0;
  bool operator==(const gfx_sampler_desc&) const = default;
};

// ---- vertex formats ----
// Element types: 1 to 4 floats; four unsigned bytes read as 0..1 (unorm8x4); a four-byte colour
// stored blue, green, red, alpha read as 0..1 (color8x4); four unsigned bytes read as integers;
// two or four signed 16-bit integers; one packed 32-bit word (10-10-10-2 bits).
enum gfx_vertex_type : uint8_t {
  GFX_FLOAT1,
  GFX_FLOAT2,
  GFX_FLOAT3,
  GFX_FLOAT4,
  GFX_UNORM8X4,
  GFX_COLOR8X4,
  GFX_UINT8X4,
  GFX_SINT16X2,
  GFX_SINT16X4,
  GFX_PACKED32,
};

enum gfx_semantic : uint8_t {
  GFX_POSITION,
  GFX_NORMAL,
  GFX_TANGENT,
  GFX_BLENDWEIGHT,
  GFX_BLENDINDICES,
  GFX_TEXCOORD,
  GFX_COLOR,
  GFX_PSIZE,
};

// Elements of stream 4 are per-instance data, read once per instance; the others per vertex.
constexpr uint8_t GFX_INSTANCE_STREAM = 4;

struct gfx_vertex_element {
  gfx_semantic semantic;
  uint8_t semantic_index;
  uint8_t stream;
  uint8_t offset;  // bytes within the stream's vertex
  gfx_vertex_type type;
};

// ---- display ----
// One display mode of an adapter; flags bit 0: the mode's scaling is centred.
struct gfx_display_mode {
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t refresh_numerator = 0;
  uint32_t refresh_denominator = 1;
  uint32_t flags = 0;
};

// What a device is brought up with, and what `apply_display_settings` changes to.
struct gfx_display_params {
  uint32_t width = 1280;
  uint32_t height = 720;
  uint32_t refresh_numerator = 0;
  uint32_t refresh_denominator = 1;
  uint32_t adapter = 0;
  bool windowed = true;
  bool centered = false;
  bool vsync = false;
};

// Primitive kinds of the draw operations.
enum gfx_primitive : uint32_t {
  GFX_TRIANGLE_STRIP = 0,
  GFX_LINE_LIST = 1,
  GFX_TRIANGLE_LIST = 2,
  GFX_POINT_LIST = 3,
};

// Clear flags; -1 (all bits) clears everything.
constexpr uint32_t GFX_CLEAR_COLOR = 1;
constexpr uint32_t GFX_CLEAR_DEPTH = 2;
constexpr uint32_t GFX_CLEAR_STENCIL = 4;

// Buffer lock modes.
enum gfx_lock_mode : uint32_t { GFX_LOCK_DISCARD = 0, GFX_LOCK_NO_OVERWRITE = 1, GFX_LOCK_PLAIN = 2 };

// Vertex buffer flags: bit 0 dynamic, bit 1 CPU write-only.
constexpr uint32_t GFX_BUFFER_DYNAMIC = 1;
constexpr uint32_t GFX_BUFFER_WRITE_ONLY = 2;

// Device status answered by `check_device`.
enum gfx_device_status : int32_t { GFX_DEVICE_READY = 0, GFX_DEVICE_LOST = 1, GFX_DEVICE_NEEDS_RESET = 2 };
