/*
 * Declares the device class that puts the renderer's rl_device interface on top of a gfx_device it
 * owns. A caller constructs it with the platform device, runs init once the settings are known,
 * and then creates, sets, draws and releases through the virtual methods. Handles come from the
 * platform device and go back through the matching release call. Besides the base class's data
 * record, the object keeps only an enabled flag and a table of vertex layouts shared by format
 * index.
 */
#pragma once
// The device back end over a platform render device: its slots send to the `gfx_device` (OpenGL,
// or the null device in tests and headless runs) what the Direct3D 10 back end sent to the API.
// The state cache above it is the base class's.

#include "base/hash_table.h"
#include "platform/gfx/gfx_device.h"
#include "render/device/rl_device.h"

// The device's input layouts: one per vertex format index, in a table of 1,000 whose keys are
// their own hash. On OpenGL a layout is the attribute layout the vertex array is set up from.
constexpr uint32_t RL_INPUT_LAYOUT_TABLE_SIZE = 1000;

// The overrides mostly pass their arguments straight on, so argument rules are largely those of
// gfx_device. A new virtual in rl_device usually needs a forwarding method here and a counterpart
// on the platform side.
class rl_gfx_device : public rl_device {
 public:
  // Takes ownership of the platform device.
  explicit rl_gfx_device(gfx_device* gfx);
  // Deletes the platform device. The layout table is not walked first, so formats still in use are
  // not released one by one.
  ~rl_gfx_device() override;

  // Lends the platform device without giving up ownership; the caller must not delete it.
  gfx_device* gfx() const { return gfx_; }
  // Layouts in the input-layout table.
  uint32_t input_layout_count() const { return layouts_.count(); }

  bool is_enabled() const override { return enabled_; }
  // False when the window or the platform device cannot be brought up, with the reason in the
  // message buffer and is_enabled() false from then on.
  bool init(const rl_display_settings& settings) override;

  rl_texture_handle create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t usage,
                                   uint32_t cpu_access, const void* data) override;
  rl_texture_handle create_cube_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                        uint32_t usage, uint32_t cpu_access, const void* data) override;
  // Takes a multisample level, not a sample count; a level the adapter does not support gives a
  // texture with one sample.
  rl_texture_handle create_render_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                          uint32_t multisample_level) override;
  // The third argument is ignored; it is there to match the base class's signature.
  rl_vertex_shader_handle create_vertex_shader(const void* code, uint32_t size, uint32_t unused) override;
  rl_pixel_shader create_pixel_shader(const void* code, uint32_t size) override;
  rl_state create_blend_state(const rl_blend_desc& desc) override;
  rl_state create_rasterizer_state(const rl_rasterizer_desc& desc) override;
  rl_state create_depth_stencil_state(const rl_depth_stencil_desc& desc) override;
  rl_state create_sampler_state(const rl_sampler_desc& desc) override;
  // Returns a shared format: each successful call needs its own release_vertex_format(), even when
  // the value returned is the same as before.
  rl_vertex_format create_vertex_format(uint32_t index) override;
  rl_buffer_handle create_vertex_buffer(const void* data, uint32_t size, uint32_t flags) override;
  rl_buffer_handle create_index_buffer(const void* data, uint32_t size, uint32_t index_size, uint32_t flags) override;
  rl_color_target create_render_target_view(const rl_texture_handle& texture) override;
  rl_depth_target create_depth_stencil_view(const rl_texture_handle& texture) override;
  // Use the level given to the colour target, so that both end up with equal sample counts.
  rl_depth_target create_depth_stencil_target(uint32_t width, uint32_t height, uint32_t multisample_level) override;
  rl_query create_query() override;

  void clear(const float color[4], uint32_t flags, float depth, uint32_t stencil) override;
  void begin_scene() override;
  void end_scene() override;
  bool present() override;
  int32_t check_device() override;
  bool apply_display_settings() override;

  bool supports_d3d10_features() const override;
  bool supports_shadow_compare() const override;
  bool supports_depth_texture() const override;
  bool uses_df24_depth() const override;
  bool wants_window_message(uint32_t message) const override;
  // Ignores messages other than WM_SIZE, so passing it one that wants_window_message() refuses
  // does no harm.
  void handle_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  void update_texture(const rl_texture_handle& texture, const void* data, uint32_t pitch) override;
  // Writes 0 to all three outputs when the size cannot be had, so the pointers must not be null.
  void get_texture_size(const rl_texture_handle& texture, uint32_t* width, uint32_t* height, uint32_t* levels) override;
  // `mode` is a number with a meaning: 0 discards the old contents, 1 promises not to overwrite
  // data in use, anything else is a plain lock. Pair it with unlock_buffer().
  void* lock_buffer(const rl_buffer_handle& buffer, uint32_t offset, uint32_t size, uint32_t mode) override;
  void unlock_buffer(const rl_buffer_handle& buffer) override;
  void resolve_target(const rl_texture_handle& destination, const rl_color_target& source) override;

  void set_scissor_rect(const rl_rect& rect) override;
  void set_viewport(const rl_rect& rect, float min_depth, float max_depth) override;
  void set_texture(uint32_t slot, const rl_texture_handle& texture) override;
  void set_vertex_shader(const rl_vertex_shader_handle& shader) override;
  void set_pixel_shader(rl_pixel_shader shader) override;
  void set_blend_state(rl_state state) override;
  void set_rasterizer_state(rl_state state) override;
  void set_depth_stencil_state(rl_state state, uint32_t stencil_reference) override;
  void set_sampler_state(uint32_t slot, rl_state state) override;
  void set_vertex_format(rl_vertex_format format) override;
  void set_vs_bool_constants(uint32_t first, const int32_t* data, uint32_t count) override;
  void set_vs_float_constants(uint32_t first, const float* data, uint32_t count) override;
  void set_ps_bool_constants(uint32_t first, const int32_t* data, uint32_t count) override;
  void set_ps_float_constants(uint32_t first, const float* data, uint32_t count) override;
  void set_alpha_test(bool enable, uint32_t reference) override;
  void set_render_targets(const rl_color_target& color, const rl_depth_target& depth) override;
  void set_index_buffer(const rl_buffer_handle& buffer) override;
  void set_stream_source(uint32_t stream, uint32_t frequency, const rl_buffer_handle& buffer, uint32_t offset,
                         uint32_t stride, bool instance_data) override;

  void release_texture(const rl_texture_handle& texture) override;
  void release_cube_texture(const rl_texture_handle& texture) override;
  void release_render_texture(const rl_texture_handle& texture) override;
  void release_vertex_shader(const rl_vertex_shader_handle& shader) override;
  void release_pixel_shader(rl_pixel_shader shader) override;
  void release_blend_state(rl_state state) override;
  void release_rasterizer_state(rl_state state) override;
  void release_depth_stencil_state(rl_state state) override;
  void release_sampler_state(rl_state state) override;
  // Drops one use; the format stays valid for its other users until the last of them releases it.
  void release_vertex_format(rl_vertex_format format) override;
  void release_vertex_buffer(const rl_buffer_handle& buffer) override;
  void release_index_buffer(const rl_buffer_handle& buffer) override;
  void release_render_target_view(const rl_color_target& target) override;
  void release_depth_stencil_view(const rl_depth_target& target) override;
  void release_query(rl_query query) override;

  void reset_render_state() override;
  void draw(uint32_t kind, uint32_t first_vertex, uint32_t primitive_count) override;
  // The vertices are read from `vertices`, `stride` bytes apart, with no vertex buffer handle
  // involved.
  void draw_user(uint32_t kind, uint32_t primitive_count, const void* vertices, uint32_t stride) override;
  void draw_indexed(uint32_t kind, int32_t base_vertex, uint32_t min_index, uint32_t vertex_count, uint32_t first_index,
                    uint32_t primitive_count) override;
  void begin_query(rl_query query) override;
  void end_query(rl_query query) override;
  int32_t get_query_result(rl_query query, bool wait) override;

  bool save_texture_to_file(const rl_texture_handle& texture, const char* file_name) override;
  void read_back_target(const rl_color_target& source, const rl_texture_handle& destination) override;
  void* get_native_device() override;
  const void* get_present_parameters() override;
  // Fills the size, refresh, aspect, adapter and mode flag; `adapter` in the result is 0 when the
  // one asked for has no desktop mode.
  void get_default_display_mode(rl_display_settings* out, uint32_t adapter) override;
  uint32_t get_adapter_count() override;
  uint32_t get_display_mode_count(uint32_t adapter) override;
  uint32_t get_display_modes(uint32_t adapter, rl_display_mode* out, uint32_t capacity) override;
  rl_color_target get_default_color_target() override;
  rl_depth_target get_default_depth_target() override;

 private:
  // A snapshot of the data record; meaningful once init has stored the chosen mode.
  gfx_display_params display_params() const;
  // Needs a started platform device, since it asks the adapter for its vendor and quality levels.
  void fill_multisample_table();
  // Sample count and quality of a multisample level; one sample for a level the table lacks.
  void multisample_mode(uint32_t level, uint32_t* samples, uint32_t* quality) const;
  // First instance for draw() and draw_indexed(), 0 on a device without the Direct3D 10 features.
  uint32_t instance_start() const;

  // Owned, and used by nearly every method without a null test, so it must be valid for the
  // object's whole life.
  gfx_device* gfx_;
  // True from construction and cleared when init fails, so a true value does not show that init
  // has run.
  bool enabled_ = true;
  // A vertex format asked for again shares the layout made the first time; the layout is
  // released with its last user.
  struct input_layout {
    rl_vertex_format format = 0;
    // Starts at 1 when a layout is recorded and is at least 1 while the entry is in the table; the
    // release that brings it to 0 erases the entry.
    uint32_t users = 0;
  };
  // Keyed by vertex format index. It holds only layouts the platform device did create, and
  // create_vertex_format() refuses new indices once it is full.
  data_hash_table<null_key_policy, input_layout, RL_INPUT_LAYOUT_TABLE_SIZE> layouts_;
};
