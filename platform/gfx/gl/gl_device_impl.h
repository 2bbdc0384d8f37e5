#pragma once
// The GL device's own records (inside platform/gfx only).

#include <epoxy/gl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gfx/gl/gl_device.h"
#include "platform/gfx/gl/gl_formats.h"

// A texture or render target; handles point at it. Views share the record and hold a reference.
struct gl_texture {
  GLuint name = 0;
  GLenum target = GL_TEXTURE_2D;
  uint32_t code = 0;  // format code; 0x100 marks the 24-bit depth, 8-bit stencil target
  uint32_t width = 0, height = 0, levels = 1, samples = 1;
  uint64_t serial = 0;  // changes whenever the GL storage is replaced
  gl_format format;
  bool decoded = false;  // block texels decoded on the CPU
  std::atomic<int> references{1};
};
constexpr uint32_t GL_CODE_D24S8 = 0x100;

struct gl_buffer {
  GLuint name = 0;
  uint32_t size = 0;
  bool mapped = false;
};

struct gl_context_slot {
  void* context = nullptr;
  std::thread::id owner;
  bool taken = false;
};

// One cached framebuffer of the drawing context: its colour and depth attachments by serial.
struct gl_framebuffer {
  GLuint name = 0;
  uint64_t color = 0, depth = 0;
};
constexpr uint32_t GL_FRAMEBUFFER_CACHE = 16;

class gl_device final : public gfx_device {
 public:
  explicit gl_device(const gfx_gl_options& options) : options_(options) {
    if (options_.capture_file != nullptr) options_.keep_presented = true;
  }
  ~gl_device() override;

  bool init(const gfx_display_params& params) override;
  const char* name() const override { return "gl"; }
  void begin_scene() override {}
  void end_scene() override;
  void clear(const float color[4], uint32_t flags, float depth, uint32_t stencil) override;
  bool present(bool vsync) override;
  gfx_device_status check_device(const gfx_display_params& requested) override;
  bool apply_display_settings(const gfx_display_params& requested) override;
  void resize_back_buffer(uint32_t width, uint32_t height) override;

  bool supports_d3d10_features() const override { return !options_.d3d9_profile; }
  bool supports_shadow_compare() const override { return true; }
  bool supports_depth_texture() const override { return true; }
  bool uses_df24_depth() const override { return false; }
  uint32_t adapter_vendor() const override { return 0; }
  uint32_t multisample_quality_levels(uint32_t samples) const override;

  uint32_t adapter_count() override;
  uint32_t display_mode_count(uint32_t adapter) override;
  uint32_t display_modes(uint32_t adapter, gfx_display_mode* out, uint32_t capacity) override;
  bool desktop_mode(uint32_t adapter, gfx_display_mode* out) override;
  void* native_device() override { return main_.context; }
  const void* present_parameters() override { return &applied_; }
  gfx_color_target default_color_target() override;
  gfx_depth_target default_depth_target() override;

  gfx_texture create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t usage,
                             uint32_t cpu_access, const void* data) override;
  gfx_texture create_cube_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t usage,
                                  uint32_t cpu_access, const void* data) override;
  gfx_texture create_render_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t samples,
                                    uint32_t quality) override;
  gfx_vertex_shader create_vertex_shader(const void*, uint32_t) override;
  gfx_pixel_shader create_pixel_shader(const void*, uint32_t) override;
  gfx_state create_blend_state(const gfx_blend_desc&) override;
  gfx_state create_rasterizer_state(const gfx_rasterizer_desc&) override;
  gfx_state create_depth_stencil_state(const gfx_depth_stencil_desc&) override;
  gfx_state create_sampler_state(const gfx_sampler_desc&) override;
  gfx_vertex_format create_vertex_format(uint32_t, const gfx_vertex_element*, uint32_t) override;
  gfx_buffer create_vertex_buffer(const void* data, uint32_t size, uint32_t flags) override;
  gfx_buffer create_index_buffer(const void* data, uint32_t size, uint32_t index_size, uint32_t flags) override;
  gfx_color_target create_render_target_view(const gfx_texture& texture) override;
  gfx_depth_target create_depth_stencil_view(const gfx_texture& texture) override;
  gfx_depth_target create_depth_stencil_target(uint32_t width, uint32_t height, uint32_t samples,
                                               uint32_t quality) override;
  gfx_query create_query() override;

  void update_texture(const gfx_texture& texture, const void* data, uint32_t pitch) override;
  bool texture_size(const gfx_texture& texture, uint32_t* width, uint32_t* height, uint32_t* levels) override;
  void* lock_buffer(const gfx_buffer& buffer, uint32_t offset, uint32_t size, gfx_lock_mode mode) override;
  void unlock_buffer(const gfx_buffer& buffer) override;
  void resolve_target(const gfx_texture& destination, const gfx_color_target& source) override;
  void read_back_target(const gfx_color_target& source, const gfx_texture& destination) override;
  // No image files are written by the device.
  bool save_texture_to_file(const gfx_texture&, const char*) override { return false; }

  void set_scissor_rect(const gfx_rect& rect) override;
  void set_viewport(const gfx_rect& rect, float min_depth, float max_depth) override;
  void set_texture(uint32_t slot, const gfx_texture& texture) override;
  void set_vertex_shader(const gfx_vertex_shader&) override { refuse("set_vertex_shader"); }
  void set_pixel_shader(gfx_pixel_shader) override { refuse("set_pixel_shader"); }
  void set_blend_state(gfx_state) override { refuse("set_blend_state"); }
  void set_rasterizer_state(gfx_state) override { refuse("set_rasterizer_state"); }
  void set_depth_stencil_state(gfx_state, uint32_t) override { refuse("set_depth_stencil_state"); }
  void set_sampler_state(uint32_t, gfx_state) override { refuse("set_sampler_state"); }
  void set_vertex_format(gfx_vertex_format) override { refuse("set_vertex_format"); }
  void set_vs_bool_constants(uint32_t, const int32_t*, uint32_t) override { refuse("set_vs_bool_constants"); }
  void set_vs_float_constants(uint32_t, const float*, uint32_t) override { refuse("set_vs_float_constants"); }
  void set_ps_bool_constants(uint32_t, const int32_t*, uint32_t) override { refuse("set_ps_bool_constants"); }
  void set_ps_float_constants(uint32_t, const float*, uint32_t) override { refuse("set_ps_float_constants"); }
  void set_alpha_test(bool, uint32_t) override { refuse("set_alpha_test"); }
  void set_render_targets(const gfx_color_target& color, const gfx_depth_target& depth) override;
  void set_index_buffer(const gfx_buffer&) override { refuse("set_index_buffer"); }
  void set_stream_source(uint32_t, uint32_t, const gfx_buffer&, uint32_t, uint32_t, bool) override {
    refuse("set_stream_source");
  }
  void reset_render_state() override;

  void release_texture(const gfx_texture& texture) override;
  void release_vertex_shader(const gfx_vertex_shader&) override {}
  void release_pixel_shader(gfx_pixel_shader) override {}
  void release_blend_state(gfx_state) override {}
  void release_rasterizer_state(gfx_state) override {}
  void release_depth_stencil_state(gfx_state) override {}
  void release_sampler_state(gfx_state) override {}
  void release_vertex_format(gfx_vertex_format) override {}
  void release_buffer(const gfx_buffer& buffer) override;
  void release_render_target_view(const gfx_color_target& target) override;
  void release_depth_stencil_view(const gfx_depth_target& target) override;
  void release_query(gfx_query) override {}

  void draw(gfx_primitive, uint32_t, uint32_t, uint32_t) override { refuse("draw"); }
  void draw_user(gfx_primitive, uint32_t, const void*, uint32_t) override { refuse("draw_user"); }
  void draw_indexed(gfx_primitive, int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
    refuse("draw_indexed");
  }
  void begin_query(gfx_query) override { refuse("begin_query"); }
  void end_query(gfx_query) override { refuse("end_query"); }
  int32_t query_result(gfx_query, bool) override {
    refuse("query_result");
    return -1;
  }

  // ---- threads ----
  bool bind_thread() override;
  void release_thread() override;
  void detach_thread();

  // ---- test aids ----
  bool capture(const gfx_color_target* target, gfx_image* out);
  bool read_texture(const gfx_texture& texture, uint32_t level, uint32_t face, gfx_image* out);
  bool targets_complete(const gfx_color_target& color, const gfx_depth_target& depth);
  bool has_s3tc() const { return s3tc_; }

 private:
  void refuse(const char* operation);
  void write_capture();
  // Makes a context of this device current on the calling thread (the main one when held,
  // else this thread's worker); false when none is free.
  bool ensure_context();
  bool on_main_context() const;
  // A worker context finishes its commands so that other contexts see complete objects.
  void finish_if_worker();
  bool check_capabilities();

  gl_texture* new_texture(uint32_t code, GLenum target, uint32_t width, uint32_t height, uint32_t levels,
                          uint32_t samples);
  void drop_texture(gl_texture* texture);
  bool upload_levels(gl_texture* t, GLenum face, const uint8_t* data, uint32_t levels, const uint8_t** next);
  bool upload_level(gl_texture* t, GLenum face, uint32_t level, const uint8_t* data, uint32_t pitch);
  gfx_texture create_sampled(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, const void* data,
                             bool cube);

  // Framebuffers of the drawing context.
  GLuint framebuffer_for(const gl_texture* color, const gl_texture* depth);
  GLuint temporary_framebuffer(const gl_texture* color, const gl_texture* depth);
  void attach(const gl_texture* color, const gl_texture* depth);
  void purge_framebuffers();
  // Binds the framebuffer of the bound targets again (main context).
  void rebind();
  bool targets_complete_of(const gl_texture* color, const gl_texture* depth);
  void clear_targets(gl_texture* color, gl_texture* depth, const float rgba[4], uint32_t flags, float depth_value,
                     uint32_t stencil);
  bool blit(gl_texture* source, gl_texture* destination);
  bool read_pixels(gl_texture* color, gfx_image* out);

  bool make_back_buffer(uint32_t width, uint32_t height);
  bool reshape_window(const gfx_display_params& requested);

  gfx_gl_options options_;
  gfx_display_params applied_;
  gl_context_slot main_;
  std::vector<gl_context_slot> workers_;
  std::mutex mutex_;  // context slots, the dead-serial list
  bool s3tc_ = false;
  bool vsync_ = false;
  int32_t swap_interval_ = -1;
  GLint max_samples_ = 1;

  gl_texture* back_buffer_ = nullptr;
  gl_texture* depth_buffer_ = nullptr;
  gl_texture* presented_ = nullptr;
  gl_texture* bound_color_ = nullptr;
  gl_texture* bound_depth_ = nullptr;
  gl_framebuffer framebuffers_[GL_FRAMEBUFFER_CACHE] = {};
  uint32_t next_framebuffer_ = 0;
  std::vector<uint64_t> dead_serials_;
  std::atomic<uint64_t> next_serial_{1};
};
