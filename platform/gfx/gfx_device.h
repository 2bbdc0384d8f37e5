#pragma once
// The platform render device: every graphics operation the renderer's device back end needs, in
// the shape of Direct3D 10 (immutable state objects made from descriptions, views over textures,
// an input layout per vertex format, occlusion queries). Each graphics API implements it once;
// `gfx_null_device` records the calls for tests and headless runs.
//
// A device is driven by one thread at a time, except the create, release, lock and update
// operations, which the streaming and mesh threads may call while another thread draws.

#include <cstdint>

#include "platform/gfx/gfx_types.h"

class gfx_device {
 public:
  virtual ~gfx_device() = default;

  // ---- bring-up, frames and presentation ----
  // Creates the API device and its back buffer. False on failure; `failure()` tells why.
  virtual bool init(const gfx_display_params& params) = 0;
  const char* failure() const { return failure_; }
  virtual const char* name() const = 0;
  virtual void begin_scene() = 0;
  virtual void end_scene() = 0;
  // Clears the bound targets: colour r, g, b, a; GFX_CLEAR_* flags; depth; stencil byte.
  virtual void clear(const float color[4], uint32_t flags, float depth, uint32_t stencil) = 0;
  // Shows the back buffer; true when the device is lost.
  virtual bool present(bool vsync) = 0;
  // Whether the requested settings are in effect (ready), must be applied, or the device is lost.
  virtual gfx_device_status check_device(const gfx_display_params& requested) = 0;
  virtual bool apply_display_settings(const gfx_display_params& requested) = 0;
  // The window's client area changed size (both non-zero).
  virtual void resize_back_buffer(uint32_t width, uint32_t height) = 0;
  // The calling thread takes the API context that draws (an API whose context belongs to one
  // thread at a time, as OpenGL's does); false with `failure()` when another thread holds it.
  // Devices without such a context answer true and do nothing.
  virtual bool bind_thread() { return true; }
  // The calling thread lets go of the drawing context it bound.
  virtual void release_thread() {}
  // A thread other than the drawing one gives back what it took to make or fill resources (an
  // OpenGL worker context); call before the thread ends. Devices without such a thing do nothing.
  virtual void detach_thread() {}

  // ---- capabilities ----
  virtual bool supports_d3d10_features() const = 0;
  virtual bool supports_shadow_compare() const = 0;
  virtual bool supports_depth_texture() const = 0;
  virtual bool uses_df24_depth() const = 0;
  // PCI vendor id of the adapter (0x10DE NVIDIA), 0 when unknown.
  virtual uint32_t adapter_vendor() const = 0;
  // Quality levels of a colour target with this many samples; 0 when not supported.
  virtual uint32_t multisample_quality_levels(uint32_t samples) const = 0;

  // ---- adapters and display modes ----
  virtual uint32_t adapter_count() = 0;
  virtual uint32_t display_mode_count(uint32_t adapter) = 0;
  // Writes at most `capacity` modes; answers how many were written.
  virtual uint32_t display_modes(uint32_t adapter, gfx_display_mode* out, uint32_t capacity) = 0;
  // The adapter's current desktop mode; false when the adapter does not exist.
  virtual bool desktop_mode(uint32_t adapter, gfx_display_mode* out) = 0;
  virtual void* native_device() = 0;
  virtual const void* present_parameters() = 0;
  virtual gfx_color_target default_color_target() = 0;
  virtual gfx_depth_target default_depth_target() = 0;

  // ---- creates (a null handle on failure) ----
  // usage: 0 default, 1 immutable, 2 dynamic, 3 staging; cpu_access: 0 none, 1 write, 2 read and
  // write; data: every level one after another, or null.
  virtual gfx_texture create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t usage,
                                     uint32_t cpu_access, const void* data) = 0;
  // The height is six faces; data holds face after face, each with all its levels.
  virtual gfx_texture create_cube_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                          uint32_t usage, uint32_t cpu_access, const void* data) = 0;
  virtual gfx_texture create_render_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                            uint32_t samples, uint32_t quality) = 0;
  virtual gfx_vertex_shader create_vertex_shader(const void* code, uint32_t size) = 0;
  virtual gfx_pixel_shader create_pixel_shader(const void* code, uint32_t size) = 0;
  virtual gfx_state create_blend_state(const gfx_blend_desc& desc) = 0;
  virtual gfx_state create_rasterizer_state(const gfx_rasterizer_desc& desc) = 0;
  virtual gfx_state create_depth_stencil_state(const gfx_depth_stencil_desc& desc) = 0;
  virtual gfx_state create_sampler_state(const gfx_sampler_desc& desc) = 0;
  // The input description of vertex format `index` from its elements (the renderer's shared
  // vertex-format table); a format without elements gives none.
  virtual gfx_vertex_format create_vertex_format(uint32_t index, const gfx_vertex_element* elements,
                                                 uint32_t count) = 0;
  virtual gfx_buffer create_vertex_buffer(const void* data, uint32_t size, uint32_t flags) = 0;
  virtual gfx_buffer create_index_buffer(const void* data, uint32_t size, uint32_t index_size, uint32_t flags) = 0;
  virtual gfx_color_target create_render_target_view(const gfx_texture& texture) = 0;
  virtual gfx_depth_target create_depth_stencil_view(const gfx_texture& texture) = 0;
  // 24-bit depth with 8-bit stencil.
  virtual gfx_depth_target create_depth_stencil_target(uint32_t width, uint32_t height, uint32_t samples,
                                                       uint32_t quality) = 0;
  virtual gfx_query create_query() = 0;

  // ---- resource contents ----
  // Copies the top level's rows from data, `pitch` bytes apart.
  virtual void update_texture(const gfx_texture& texture, const void* data, uint32_t pitch) = 0;
  virtual bool texture_size(const gfx_texture& texture, uint32_t* width, uint32_t* height, uint32_t* levels) = 0;
  // CPU memory of bytes offset..offset+size of the buffer, or null.
  virtual void* lock_buffer(const gfx_buffer& buffer, uint32_t offset, uint32_t size, gfx_lock_mode mode) = 0;
  virtual void unlock_buffer(const gfx_buffer& buffer) = 0;
  virtual void resolve_target(const gfx_texture& destination, const gfx_color_target& source) = 0;
  virtual void read_back_target(const gfx_color_target& source, const gfx_texture& destination) = 0;
  virtual bool save_texture_to_file(const gfx_texture& texture, const char* file_name) = 0;

  // ---- bindings ----
  virtual void set_scissor_rect(const gfx_rect& rect) = 0;
  virtual void set_viewport(const gfx_rect& rect, float min_depth, float max_depth) = 0;
  virtual void set_texture(uint32_t slot, const gfx_texture& texture) = 0;
  virtual void set_vertex_shader(const gfx_vertex_shader& shader) = 0;
  virtual void set_pixel_shader(gfx_pixel_shader shader) = 0;
  virtual void set_blend_state(gfx_state state) = 0;
  virtual void set_rasterizer_state(gfx_state state) = 0;
  virtual void set_depth_stencil_state(gfx_state state, uint32_t stencil_reference) = 0;
  virtual void set_sampler_state(uint32_t slot, gfx_state state) = 0;
  virtual void set_vertex_format(gfx_vertex_format format) = 0;
  // Constant registers: four floats or one 32-bit boolean each.
  virtual void set_vs_bool_constants(uint32_t first, const int32_t* data, uint32_t count) = 0;
  virtual void set_vs_float_constants(uint32_t first, const float* data, uint32_t count) = 0;
  virtual void set_ps_bool_constants(uint32_t first, const int32_t* data, uint32_t count) = 0;
  virtual void set_ps_float_constants(uint32_t first, const float* data, uint32_t count) = 0;
  virtual void set_alpha_test(bool enable, uint32_t reference) = 0;
  virtual void set_render_targets(const gfx_color_target& color, const gfx_depth_target& depth) = 0;
  virtual void set_index_buffer(const gfx_buffer& buffer) = 0;
  // frequency: instance count of a geometry stream; instance_data: the stream advances per instance.
  virtual void set_stream_source(uint32_t stream, uint32_t frequency, const gfx_buffer& buffer, uint32_t offset,
                                 uint32_t stride, bool instance_data) = 0;
  // Puts the device's own fixed state back after outside code changed it.
  virtual void reset_render_state() = 0;

  // ---- releases (null handles are ignored) ----
  virtual void release_texture(const gfx_texture& texture) = 0;
  virtual void release_vertex_shader(const gfx_vertex_shader& shader) = 0;
  virtual void release_pixel_shader(gfx_pixel_shader shader) = 0;
  virtual void release_blend_state(gfx_state state) = 0;
  virtual void release_rasterizer_state(gfx_state state) = 0;
  virtual void release_depth_stencil_state(gfx_state state) = 0;
  virtual void release_sampler_state(gfx_state state) = 0;
  virtual void release_vertex_format(gfx_vertex_format format) = 0;
  virtual void release_buffer(const gfx_buffer& buffer) = 0;
  virtual void release_render_target_view(const gfx_color_target& target) = 0;
  virtual void release_depth_stencil_view(const gfx_depth_target& target) = 0;
  virtual void release_query(gfx_query query) = 0;

  // ---- draws and queries ----
  // first_instance: the instance of the per-instance streams to start at (instanced draws).
  virtual void draw(gfx_primitive kind, uint32_t first_vertex, uint32_t primitive_count, uint32_t first_instance) = 0;
  virtual void draw_user(gfx_primitive kind, uint32_t primitive_count, const void* vertices, uint32_t stride) = 0;
  virtual void draw_indexed(gfx_primitive kind, int32_t base_vertex, uint32_t min_index, uint32_t vertex_count,
                            uint32_t first_index, uint32_t primitive_count, uint32_t first_instance) = 0;
  virtual void begin_query(gfx_query query) = 0;
  virtual void end_query(gfx_query query) = 0;
  // Visible samples, or -1 while not ready; with `wait` it polls until ready.
  virtual int32_t query_result(gfx_query query, bool wait) = 0;

 protected:
  void set_failure(const char* text);

 private:
  char failure_[256] = {};
};
