#pragma once
// The null render device: draws nothing, answers like a working device and records every call.
// Handles are unique and never 0; texture sizes are kept; locked buffers are real memory of the
// buffer's size, zeroed when the buffer is first locked (the data a buffer is made with is not
// kept: nothing reads it back). Capabilities, device status and occlusion results are set by the
// owner. The call log (operation and arguments, in order) is off by default; counts are always
// kept.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_state_cache.h"

enum class gfx_op : uint8_t {
  init,
  begin_scene,
  end_scene,
  clear,
  present,
  check_device,
  apply_display_settings,
  resize_back_buffer,
  create_texture,
  create_cube_texture,
  create_render_texture,
  create_vertex_shader,
  create_pixel_shader,
  create_blend_state,
  create_rasterizer_state,
  create_depth_stencil_state,
  create_sampler_state,
  create_vertex_format,
  create_vertex_buffer,
  create_index_buffer,
  create_render_target_view,
  create_depth_stencil_view,
  create_depth_stencil_target,
  create_query,
  update_texture,
  lock_buffer,
  unlock_buffer,
  resolve_target,
  read_back_target,
  set_scissor_rect,
  set_viewport,
  set_texture,
  set_vertex_shader,
  set_pixel_shader,
  set_blend_state,
  set_rasterizer_state,
  set_depth_stencil_state,
  set_sampler_state,
  set_vertex_format,
  set_vs_bool_constants,
  set_vs_float_constants,
  set_ps_bool_constants,
  set_ps_float_constants,
  set_alpha_test,
  set_render_targets,
  set_index_buffer,
  set_stream_source,
  reset_render_state,
  release_texture,
  release_vertex_shader,
  release_pixel_shader,
  release_blend_state,
  release_rasterizer_state,
  release_depth_stencil_state,
  release_sampler_state,
  release_vertex_format,
  release_buffer,
  release_render_target_view,
  release_depth_stencil_view,
  release_query,
  draw,
  draw_user,
  draw_indexed,
  begin_query,
  end_query,
  query_result,
  count
};
constexpr size_t GFX_OP_COUNT = static_cast<size_t>(gfx_op::count);
const char* gfx_op_name(gfx_op op);

// One logged call. Handles are logged by their first word, floats as they are; every value the
// null device hands out is small enough to be exact in a double.
struct gfx_call {
  gfx_op op;
  uint8_t arg_count;
  double args[7];
};
// "set_texture 3 17": the name and the arguments, space separated.
std::string gfx_call_text(const gfx_call& call);

// What the device answers; both start-up profiles are one call away.
struct gfx_null_config {
  bool d3d10_features = true;
  bool shadow_compare = true;
  bool depth_texture = true;
  bool df24_depth = false;
  uint32_t vendor = 0;
  uint32_t max_samples = 8;  // sample counts up to this (powers of two) have one quality level
  bool fail_init = false;
  bool lost = false;  // present reports a lost device
  gfx_device_status status = GFX_DEVICE_READY;
  int32_t query_result = 0;  // -1: never ready
  std::vector<gfx_display_mode> modes = {{1280, 720, 60, 1, 0}, {1920, 1080, 60, 1, 0}};
};
// The Direct3D 10 profile (every feature) and the Direct3D 9 profile (no Direct3D 10 features).
gfx_null_config gfx_null_d3d10_profile();
gfx_null_config gfx_null_d3d9_profile();

class gfx_null_device final : public gfx_device {
 public:
  explicit gfx_null_device(const gfx_null_config& config = gfx_null_d3d10_profile());

  gfx_null_config& config() { return config_; }
  void set_logging(bool on) { logging_ = on; }
  std::vector<gfx_call> log() const;
  // The log as text lines, optionally only the calls of one operation.
  std::vector<std::string> log_text() const;
  std::vector<std::string> log_text(gfx_op only) const;
  void clear_log();
  uint64_t count(gfx_op op) const { return counts_[static_cast<size_t>(op)].load(std::memory_order_relaxed); }
  uint64_t total_calls() const;
  void reset_counts();
  const gfx_display_params& applied() const { return applied_; }
  // Bytes of a live buffer (0 when unknown).
  uint32_t buffer_size(const gfx_buffer& buffer) const;
  // The count of a live state record (0 when the handle names none).
  uint32_t state_count(gfx_state state) const;

  bool init(const gfx_display_params& params) override;
  const char* name() const override { return "null"; }
  void begin_scene() override;
  void end_scene() override;
  void clear(const float color[4], uint32_t flags, float depth, uint32_t stencil) override;
  bool present(bool vsync) override;
  gfx_device_status check_device(const gfx_display_params& requested) override;
  bool apply_display_settings(const gfx_display_params& requested) override;
  void resize_back_buffer(uint32_t width, uint32_t height) override;

  bool supports_d3d10_features() const override { return config_.d3d10_features; }
  bool supports_shadow_compare() const override { return config_.shadow_compare; }
  bool supports_depth_texture() const override { return config_.depth_texture; }
  bool uses_df24_depth() const override { return config_.df24_depth; }
  uint32_t adapter_vendor() const override { return config_.vendor; }
  uint32_t multisample_quality_levels(uint32_t samples) const override;

  uint32_t adapter_count() override { return 1; }
  uint32_t display_mode_count(uint32_t adapter) override;
  uint32_t display_modes(uint32_t adapter, gfx_display_mode* out, uint32_t capacity) override;
  bool desktop_mode(uint32_t adapter, gfx_display_mode* out) override;
  void* native_device() override { return this; }
  const void* present_parameters() override { return &applied_; }
  gfx_color_target default_color_target() override { return back_buffer_; }
  gfx_depth_target default_depth_target() override { return depth_buffer_; }

  gfx_texture create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t usage,
                             uint32_t cpu_access, const void* data) override;
  gfx_texture create_cube_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t usage,
                                  uint32_t cpu_access, const void* data) override;
  gfx_texture create_render_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t samples,
                                    uint32_t quality) override;
  gfx_vertex_shader create_vertex_shader(const void* code, uint32_t size) override;
  gfx_pixel_shader create_pixel_shader(const void* code, uint32_t size) override;
  gfx_state create_blend_state(const gfx_blend_desc& desc) override;
  gfx_state create_rasterizer_state(const gfx_rasterizer_desc& desc) override;
  gfx_state create_depth_stencil_state(const gfx_depth_stencil_desc& desc) override;
  gfx_state create_sampler_state(const gfx_sampler_desc& desc) override;
  gfx_vertex_format create_vertex_format(uint32_t index, const gfx_vertex_element* elements, uint32_t count) override;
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

 private:
  struct texture_size_record {
    uint32_t width, height, levels;
  };
  struct free_bytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  // The memory comes from calloc on the first lock: large blocks are fresh pages the system
  // commits only where they are written, so rings that are locked a little cost little.
  struct buffer_record {
    uint32_t size = 0;
    std::unique_ptr<uint8_t, free_bytes> bytes;
  };

  gfx_object next_handle() { return next_.fetch_add(1, std::memory_order_relaxed); }
  void note(gfx_op op, std::initializer_list<double> args);
  // Constant uploads log the first register, the count and the first register's values.
  void note_constants(gfx_op op, uint32_t first, const int32_t* data, uint32_t count);
  void note_constants(gfx_op op, uint32_t first, const float* data, uint32_t count);
  gfx_texture make_texture(gfx_op op, uint32_t width, uint32_t height, uint32_t levels, uint32_t format);
  gfx_buffer make_buffer(gfx_op op, uint32_t size, uint32_t index_size);
  template <typename Desc>
  gfx_state make_state(gfx_state_cache<Desc>& cache, const Desc& desc);

  gfx_null_config config_;
  gfx_display_params applied_;
  std::atomic<gfx_object> next_{1};
  std::atomic<bool> logging_{false};
  std::atomic<uint64_t> counts_[GFX_OP_COUNT] = {};
  mutable std::mutex lock_;  // the log and the resource records
  std::vector<gfx_call> log_;
  std::unordered_map<gfx_object, texture_size_record> textures_;
  std::unordered_map<gfx_object, buffer_record> buffers_;
  gfx_color_target back_buffer_;
  gfx_depth_target depth_buffer_;
  gfx_state_cache<gfx_blend_desc> blend_states_;
  gfx_state_cache<gfx_rasterizer_desc> rasterizer_states_;
  gfx_state_cache<gfx_depth_stencil_desc> depth_stencil_states_;
  gfx_state_cache<gfx_sampler_desc> sampler_states_;
};
