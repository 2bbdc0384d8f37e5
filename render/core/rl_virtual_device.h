/*
 * Presents a real device through the same rl_device interface, with the effects of drawing taken
 * out. The shared cache functions work on this object's own copied record: setters mark dirty
 * bits, a commit calls the empty set_ overrides and then records the values as committed. The
 * bookkeeping therefore runs as on the real device while no state is sent. Answers that must fit
 * the hardware, such as capabilities and default targets, are fetched from the real device at each
 * call. An object's life runs from create to release.
 */
#pragma once
// A device for a thread that draws while another thread holds the real device: it has its own copy
// of the state cache and forwards creates, locks, capability and display questions to the real
// device, swallows every set and draw, and answers `present` 0 and queries -1. Releasing an object
// through it clears the object from the real device's cache too, whichever thread bound it.

#include "render/device/rl_device.h"

// Virtual devices come from a fixed pool: one per thread that draws privately at a time, as many as
// the state managers besides the main one.
constexpr int RL_VIRTUAL_DEVICE_CAPACITY = 9;

// Constructor and destructor are private, which keeps objects off the stack and out of static
// storage; one exists only between create and release. The real device is borrowed and has to
// outlive it.
class rl_virtual_device final : public rl_device {
 public:
  // A copy of the real device's cache and mode fields, pointing at it; null when the pool is empty.
  static rl_virtual_device* create(rl_device* real);
  // Gives the device back to its pool.
  void release() override;

  // The device that does the work; a caller whose draw has to reach the graphics API must use this
  // one.
  rl_device* real() const { return real_; }

  bool is_virtual() const override { return true; }
  // Asked live, not taken from the copied record, so a change on the real device is seen at once.
  bool is_enabled() const override { return real_->is_enabled(); }
  void post_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void process_window_messages() override;
  // There is nothing to set up: the constructor has already copied the real device's record, so
  // the settings are ignored and success is reported.
  bool init(const rl_display_settings&) override { return true; }

  rl_texture_handle create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t usage,
                                   uint32_t cpu_access, const void* data) override;
  rl_texture_handle create_cube_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                        uint32_t usage, uint32_t cpu_access, const void* data) override;
  rl_texture_handle create_render_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                          uint32_t multisample_level) override;
  rl_vertex_shader_handle create_vertex_shader(const void* code, uint32_t size, uint32_t unused) override;
  rl_pixel_shader create_pixel_shader(const void* code, uint32_t size) override;
  rl_state create_blend_state(const rl_blend_desc& desc) override;
  rl_state create_rasterizer_state(const rl_rasterizer_desc& desc) override;
  rl_state create_depth_stencil_state(const rl_depth_stencil_desc& desc) override;
  rl_state create_sampler_state(const rl_sampler_desc& desc) override;
  rl_vertex_format create_vertex_format(uint32_t index) override;
  rl_buffer_handle create_vertex_buffer(const void* data, uint32_t size, uint32_t flags) override;
  rl_buffer_handle create_index_buffer(const void* data, uint32_t size, uint32_t index_size, uint32_t flags) override;
  rl_color_target create_render_target_view(const rl_texture_handle& texture) override;
  rl_depth_target create_depth_stencil_view(const rl_texture_handle& texture) override;
  rl_depth_target create_depth_stencil_target(uint32_t width, uint32_t height, uint32_t multisample_level) override;
  rl_query create_query() override;

  void clear(const float*, uint32_t, float, uint32_t) override {}
  void begin_scene() override {}
  void end_scene() override {}
  bool present() override { return false; }
  int32_t check_device() override { return 0; }
  bool apply_display_settings() override { return true; }

  // rl_device_commit_streams uses this to decide whether instance offsets are folded into the
  // streams, so the answer must match the real device or the streams recorded here would differ
  // from those it would commit.
  bool supports_d3d10_features() const override { return real_->supports_d3d10_features(); }
  bool supports_shadow_compare() const override { return real_->supports_shadow_compare(); }
  bool supports_depth_texture() const override { return real_->supports_depth_texture(); }
  bool uses_df24_depth() const override { return real_->uses_df24_depth(); }

  void update_texture(const rl_texture_handle& texture, const void* data, uint32_t pitch) override;
  void get_texture_size(const rl_texture_handle& texture, uint32_t* width, uint32_t* height, uint32_t* levels) override;
  void* lock_buffer(const rl_buffer_handle& buffer, uint32_t offset, uint32_t size, uint32_t mode) override;
  void unlock_buffer(const rl_buffer_handle& buffer) override;
  // Unlike texture updates and buffer locks, a resolve is dropped: this device draws nothing into
  // the target that would be copied.
  void resolve_target(const rl_texture_handle&, const rl_color_target&) override {}

  // The commit functions copy pending to committed after these calls without asking for a result,
  // so the empty bodies still leave the dirty bits clear.
  void set_scissor_rect(const rl_rect&) override {}
  void set_viewport(const rl_rect&, float, float) override {}
  void set_texture(uint32_t, const rl_texture_handle&) override {}
  void set_vertex_shader(const rl_vertex_shader_handle&) override {}
  void set_pixel_shader(rl_pixel_shader) override {}
  void set_blend_state(rl_state) override {}
  void set_rasterizer_state(rl_state) override {}
  void set_depth_stencil_state(rl_state, uint32_t) override {}
  void set_sampler_state(uint32_t, rl_state) override {}
  void set_vertex_format(rl_vertex_format) override {}
  void set_vs_bool_constants(uint32_t, const int32_t*, uint32_t) override {}
  void set_vs_float_constants(uint32_t, const float*, uint32_t) override {}
  void set_ps_bool_constants(uint32_t, const int32_t*, uint32_t) override {}
  void set_ps_float_constants(uint32_t, const float*, uint32_t) override {}
  void set_alpha_test(bool, uint32_t) override {}
  void set_render_targets(const rl_color_target&, const rl_depth_target&) override {}
  void set_index_buffer(const rl_buffer_handle&) override {}
  void set_stream_source(uint32_t, uint32_t, const rl_buffer_handle&, uint32_t, uint32_t, bool) override {}

  void release_texture(const rl_texture_handle& texture) override;
  void release_cube_texture(const rl_texture_handle& texture) override;
  void release_render_texture(const rl_texture_handle& texture) override;
  void release_vertex_shader(const rl_vertex_shader_handle& shader) override;
  void release_pixel_shader(rl_pixel_shader shader) override;
  void release_blend_state(rl_state state) override;
  void release_rasterizer_state(rl_state state) override;
  void release_depth_stencil_state(rl_state state) override;
  void release_sampler_state(rl_state state) override;
  void release_vertex_format(rl_vertex_format format) override;
  void release_vertex_buffer(const rl_buffer_handle& buffer) override;
  void release_index_buffer(const rl_buffer_handle& buffer) override;
  void release_render_target_view(const rl_color_target& target) override;
  void release_depth_stencil_view(const rl_depth_target& target) override;
  // Has no unbind step, unlike the releases above: the cache functions keep no query binding that
  // could go stale.
  void release_query(rl_query query) override { real_->release_query(query); }

  // rl_device_reset_state calls this after its commit; on this device the reset ends with the
  // record alone changed.
  void reset_render_state() override {}
  void draw(uint32_t, uint32_t, uint32_t) override {}
  void draw_user(uint32_t, uint32_t, const void*, uint32_t) override {}
  void draw_indexed(uint32_t, int32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {}
  void begin_query(rl_query) override {}
  void end_query(rl_query) override {}
  // Returned at once, whatever the flag says, since begin_query and end_query recorded nothing.
  // Code that loops until a result arrives has to take -1 as an end.
  int32_t get_query_result(rl_query, bool) override { return -1; }

  bool save_texture_to_file(const rl_texture_handle& texture, const char* file_name) override;
  void read_back_target(const rl_color_target& source, const rl_texture_handle& destination) override;
  void* get_native_device() override { return real_->get_native_device(); }
  const void* get_present_parameters() override { return real_->get_present_parameters(); }
  void get_default_display_mode(rl_display_settings* out, uint32_t adapter) override;
  uint32_t get_adapter_count() override { return real_->get_adapter_count(); }
  uint32_t get_display_mode_count(uint32_t adapter) override { return real_->get_display_mode_count(adapter); }
  uint32_t get_display_modes(uint32_t adapter, rl_display_mode* out, uint32_t capacity) override;
  // rl_device_reset_state binds these as the pending targets, so a virtual device that is reset
  // records the real device's default targets.
  rl_color_target get_default_color_target() override { return real_->get_default_color_target(); }
  rl_depth_target get_default_depth_target() override { return real_->get_default_depth_target(); }

 private:
  // Expects a non-null device; create checks this before the call.
  explicit rl_virtual_device(rl_device* real);
  ~rl_virtual_device() override = default;

  // Not owned and set once. It is non-null for the object's whole life, which is why no forward
  // tests it.
  rl_device* real_;
};

// Virtual devices in use (tests and diagnostics).
int rl_virtual_devices_in_use();
