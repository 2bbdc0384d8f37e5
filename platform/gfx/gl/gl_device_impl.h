#pragma once
// The GL device's own records (inside platform/gfx only).

#include <epoxy/gl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gfx/gfx_rules.h"
#include "platform/gfx/gfx_state_cache.h"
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

// The device's own texture work (making, filling, reading back) binds on a unit past the 16 draw
// slots, so the textures a draw bound stay where the renderer's binding cache says they are.
// GL 3.3 has at least 48 combined units. Unit 0 is active again when the scope ends.
constexpr uint32_t GL_WORK_TEXTURE_UNIT = 16;
class gl_work_unit_scope {
 public:
  gl_work_unit_scope() { glActiveTexture(GL_TEXTURE0 + GL_WORK_TEXTURE_UNIT); }
  ~gl_work_unit_scope() { glActiveTexture(GL_TEXTURE0); }
  gl_work_unit_scope(const gl_work_unit_scope&) = delete;
  gl_work_unit_scope& operator=(const gl_work_unit_scope&) = delete;
};

struct gl_buffer {
  GLuint name = 0;
  uint32_t size = 0;
  bool mapped = false;
};

// A sampler state: the GL sampler object (shared by every context) and its description.
struct gl_sampler {
  GLuint name = 0;
  gfx_sampler_desc desc;
};

// A vertex format: its elements as attribute locations 0, 1, ... (the element's index).
constexpr uint32_t GL_MAX_ELEMENTS = 16;
struct gl_vertex_format {
  uint32_t index = 0;
  uint32_t count = 0;
  gfx_vertex_element elements[GL_MAX_ELEMENTS];
};

// An occlusion query and the device generation it was last begun in.
struct gl_query {
  GLuint name = 0;
  uint64_t generation = 0;
  bool issued = false;
};

struct gl_stream {
  gl_buffer* buffer = nullptr;
  uint32_t offset = 0, stride = 0, frequency = 0;
  bool instance_data = false;
};

// CPU copies of the four constant blocks (std140: every register 16 bytes) and their buffers.
enum gl_block : uint32_t { GL_VS_FLOATS, GL_VS_INTS, GL_PS_FLOATS, GL_PS_INTS, GL_BLOCK_COUNT };
struct gl_constants {
  float vs_floats[GFX_FLOAT_REGISTERS * 4] = {};
  int32_t vs_ints[GFX_INT_REGISTERS * 4] = {};
  float ps_floats[GFX_FLOAT_REGISTERS * 4] = {};
  int32_t ps_ints[GFX_INT_REGISTERS * 4] = {};
  GLuint buffers[GL_BLOCK_COUNT] = {};
  bool dirty[GL_BLOCK_COUNT] = {true, true, true, true};
};

// What was last sent to GL of the state records (apply by difference); `valid` false sends all.
struct gl_applied_states {
  bool valid = false;
  gfx_blend_desc blend;
  gfx_rasterizer_desc rasterizer;
  gfx_depth_stencil_desc depth_stencil;
  uint32_t stencil_reference = 0;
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
  bool supports_shadow_compare() const override { return !options_.d3d9_profile || options_.d3d9_shadow_compare; }
  bool supports_depth_texture() const override { return !options_.d3d9_profile || options_.d3d9_depth_texture; }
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
  void set_vertex_shader(const gfx_vertex_shader& shader) override;
  void set_pixel_shader(gfx_pixel_shader shader) override;
  void set_blend_state(gfx_state state) override;
  void set_rasterizer_state(gfx_state state) override;
  void set_depth_stencil_state(gfx_state state, uint32_t stencil_reference) override;
  void set_sampler_state(uint32_t slot, gfx_state state) override;
  void set_vertex_format(gfx_vertex_format format) override;
  void set_vs_bool_constants(uint32_t first, const int32_t* data, uint32_t count) override;
  void set_vs_float_constants(uint32_t first, const float* data, uint32_t count) override;
  void set_ps_bool_constants(uint32_t first, const int32_t* data, uint32_t count) override;
  void set_ps_float_constants(uint32_t first, const float* data, uint32_t count) override;
  void set_alpha_test(bool enable, uint32_t reference) override;
  void set_render_targets(const gfx_color_target& color, const gfx_depth_target& depth) override;
  void set_index_buffer(const gfx_buffer& buffer) override;
  void set_stream_source(uint32_t stream, uint32_t frequency, const gfx_buffer& buffer, uint32_t offset,
                         uint32_t stride, bool instance_data) override;
  void reset_render_state() override;

  void release_texture(const gfx_texture& texture) override;
  void release_vertex_shader(const gfx_vertex_shader& shader) override;
  void release_pixel_shader(gfx_pixel_shader shader) override;
  void release_blend_state(gfx_state state) override;
  void release_rasterizer_state(gfx_state state) override;
  void release_depth_stencil_state(gfx_state state) override;
  void release_sampler_state(gfx_state state) override;
  void release_vertex_format(gfx_vertex_format format) override;
  void release_buffer(const gfx_buffer& buffer) override;
  void release_render_target_view(const gfx_color_target& target) override;
  void release_depth_stencil_view(const gfx_depth_target& target) override;
  void release_query(gfx_query query) override;

  void draw(gfx_primitive kind, uint32_t first_vertex, uint32_t primitive_count, uint32_t first_instance) override;
  void draw_user(gfx_primitive kind, uint32_t primitive_count, const void* vertices, uint32_t stride) override;
  void draw_indexed(gfx_primitive kind, int32_t base_vertex, uint32_t min_index, uint32_t vertex_count,
                    uint32_t first_index, uint32_t primitive_count, uint32_t first_instance) override;
  void begin_query(gfx_query query) override;
  void end_query(gfx_query query) override;
  int32_t query_result(gfx_query query, bool wait) override;

  // ---- threads ----
  bool bind_thread() override;
  void release_thread() override;
  void detach_thread() override;
  uint32_t free_worker_contexts();

  // ---- test aids ----
  bool capture(const gfx_color_target* target, gfx_image* out);
  bool read_texture(const gfx_texture& texture, uint32_t level, uint32_t face, gfx_image* out);
  bool targets_complete(const gfx_color_target& color, const gfx_depth_target& depth);
  bool has_s3tc() const { return s3tc_; }
  bool has_base_instance() const { return base_instance_; }
  uint32_t state_count(gfx_state state) const;
  void set_profile(bool d3d9_profile, bool base_instance);

 private:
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

  // Drawing: states, shaders, constants, input layouts (gl_draw.cpp, gl_shaders.cpp).
  bool init_drawing();
  template <typename Desc>
  gfx_state copy_record(gfx_state_cache<Desc>& cache, const Desc& desc, const char* full_text);
  void end_drawing();
  void apply_blend(const gfx_blend_desc& d);
  void apply_rasterizer(const gfx_rasterizer_desc& d);
  void apply_depth_stencil(const gfx_depth_stencil_desc& d, uint32_t reference);
  void apply_all_states();
  void write_constants(gl_block block, uint32_t first, const void* data, uint32_t count, uint32_t registers);
  // Everything a draw needs bound: the program, the constant blocks, the attributes. False when
  // the draw must be skipped (no program, no format, a link failure).
  bool prepare_draw(uint32_t first_instance, bool base_instance);
  void setup_attributes(uint32_t first_instance);
  GLuint program_for(GLuint vertex, GLuint pixel);
  void forget_programs(GLuint shader);
  GLuint compile(GLenum stage, const void* code, uint32_t size);
  uint32_t instance_count() const;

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
  // The last presented frame (with a capture file, the last that had anything drawn in it), and
  // whether the frame being drawn has had a draw since the last present.
  gl_texture* presented_ = nullptr;
  bool drew_ = false;
  gl_texture* bound_color_ = nullptr;
  gl_texture* bound_depth_ = nullptr;
  gl_framebuffer framebuffers_[GL_FRAMEBUFFER_CACHE] = {};
  uint32_t next_framebuffer_ = 0;
  std::vector<uint64_t> dead_serials_;
  std::atomic<uint64_t> next_serial_{1};

  // ---- drawing ----
  gfx_state_cache<gfx_blend_desc> blend_states_;
  gfx_state_cache<gfx_rasterizer_desc> rasterizer_states_;
  gfx_state_cache<gfx_depth_stencil_desc> depth_stencil_states_;
  gfx_state_cache<gfx_sampler_desc> sampler_states_;
  const gfx_blend_desc* blend_ = nullptr;  // bound records (null: the defaults)
  const gfx_rasterizer_desc* rasterizer_ = nullptr;
  const gfx_depth_stencil_desc* depth_stencil_ = nullptr;
  uint32_t stencil_reference_ = 0;
  gl_applied_states applied_states_;
  bool anisotropy_ = false;
  bool base_instance_ = false;
  GLuint vertex_array_ = 0;
  GLuint vertex_shader_ = 0, pixel_shader_ = 0;
  std::mutex programs_lock_;
  std::unordered_map<uint64_t, GLuint> programs_;  // (vertex << 32 | pixel) -> linked program
  GLuint current_program_ = 0;
  // Attribute locations each linked program reads as whole numbers (ivec/uvec) and as floats.
  struct gl_attribute_kinds {
    uint32_t integer = 0, floating = 0;
  };
  std::unordered_map<GLuint, gl_attribute_kinds> attribute_kinds_;
  GLuint checked_program_ = 0;  // the last program and format whose attribute kinds matched
  const gl_vertex_format* checked_format_ = nullptr;
  std::unordered_set<uint64_t> mismatches_said_;  // (program << 32 | location) already warned about
  static gl_attribute_kinds attribute_kinds_of(GLuint program);
  bool attribute_kinds_match();
  gl_constants constants_;
  gl_vertex_format* format_ = nullptr;
  gl_stream streams_[GFX_STREAM_COUNT];
  gl_buffer* index_buffer_ = nullptr;
  uint32_t index_size_ = 2;
  uint32_t geometry_frequency_ = 0;  // instance count from the last non-instance stream
  bool layout_dirty_ = true;
  uint32_t layout_first_instance_ = 0;
  uint32_t enabled_attributes_ = 0;
  bool attributes_known_ = false;  // false: GL's attribute switches are not known
  gl_buffer ring_;                 // the user-vertex ring
  uint32_t ring_offset_ = 0;
  bool ring_discard_ = true;
  uint64_t generation_ = 1;  // raised when the back buffer is made again
};
