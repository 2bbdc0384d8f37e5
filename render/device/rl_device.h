#pragma once
// The render device interface: 91 operations in a fixed slot order, and the state cache that
// every implementation shares. Bindings are recorded as pending, compared with what was last sent
// to the graphics API (the committed block), and only the differences are sent, in a fixed order,
// by `rl_device_commit_state` just before a draw or clear. The base class also queues window
// messages for the thread that renders.
//
// A device and its cache belong to one thread at a time (the thread whose context holds it);
// a second drawing thread works through its own `rl_virtual_device`.

#include <cstddef>
#include <cstdint>

#include "app/rl_display_settings.h"
#include "platform/gfx/gfx_types.h"
#include "render/core/rl_base_object.h"

// Handles are native-width values; a null native object means nothing is bound.
using rl_texture_handle = gfx_texture;
using rl_vertex_shader_handle = gfx_vertex_shader;
using rl_buffer_handle = gfx_buffer;
using rl_color_target = gfx_color_target;
using rl_depth_target = gfx_depth_target;
using rl_state = gfx_state;
using rl_pixel_shader = gfx_pixel_shader;
using rl_vertex_format = gfx_vertex_format;
using rl_query = gfx_query;
using rl_rect = gfx_rect;
using rl_display_mode = gfx_display_mode;
using rl_blend_desc = gfx_blend_desc;
using rl_rasterizer_desc = gfx_rasterizer_desc;
using rl_depth_stencil_desc = gfx_depth_stencil_desc;
using rl_sampler_desc = gfx_sampler_desc;

constexpr uint32_t RL_STREAM_COUNT = 16;
constexpr uint32_t RL_TEXTURE_SLOT_COUNT = 16;
constexpr uint32_t RL_MULTISAMPLE_MODE_COUNT = 7;

// Dirty bits of the single states.
constexpr uint32_t RL_DIRTY_BLEND = 0x1;
constexpr uint32_t RL_DIRTY_RASTERIZER = 0x2;
constexpr uint32_t RL_DIRTY_DEPTH_STENCIL = 0x4;  // with the stencil reference
constexpr uint32_t RL_DIRTY_SCISSOR = 0x8;
constexpr uint32_t RL_DIRTY_VERTEX_SHADER = 0x10;
constexpr uint32_t RL_DIRTY_PIXEL_SHADER = 0x20;
constexpr uint32_t RL_DIRTY_VERTEX_FORMAT = 0x40;
constexpr uint32_t RL_DIRTY_ALPHA_TEST = 0x80;  // enable and reference
constexpr uint32_t RL_DIRTY_INDEX_BUFFER = 0x100;
constexpr uint32_t RL_DIRTY_VIEWPORT = 0x200;  // with the depth range
constexpr uint32_t RL_DIRTY_COLOR_TARGET = 0x400;
constexpr uint32_t RL_DIRTY_DEPTH_TARGET = 0x800;

// Frequency word of a stream: the frequency in bits 0..30, instance data in bit 31.
constexpr uint32_t RL_STREAM_INSTANCE_DATA = 0x80000000u;

struct rl_stream_binding {
  rl_buffer_handle buffer;
  uint32_t offset = 0;
  uint32_t stride = 0;
  uint32_t frequency = 0;
  bool operator==(const rl_stream_binding&) const = default;
};

// The bindings of one block; pending and committed share this layout.
struct rl_state_block {
  rl_state blend = 0;
  rl_state rasterizer = 0;
  rl_state depth_stencil = 0;
  rl_vertex_shader_handle vertex_shader;
  rl_pixel_shader pixel_shader = 0;
  rl_vertex_format vertex_format = 0;
  rl_rect scissor;
  rl_rect viewport;
  float depth_min = 0.0f;
  float depth_max = 1.0f;
  rl_color_target color_target;
  rl_depth_target depth_target;
  rl_buffer_handle index_buffer;
  uint32_t packed = 0;  // bit 0 alpha test, bits 1..8 alpha reference, bits 9..16 stencil reference
  rl_stream_binding streams[RL_STREAM_COUNT];
  rl_texture_handle textures[RL_TEXTURE_SLOT_COUNT];
  rl_state samplers[RL_TEXTURE_SLOT_COUNT];
};

// {sample count, quality in bits 0..30 with bit 31 "supported"}.
struct rl_multisample_mode {
  uint32_t samples = 0;
  uint32_t quality = 0;
};
constexpr uint32_t RL_MULTISAMPLE_SUPPORTED = 0x80000000u;

// Everything a virtual device copies from the device it stands for.
struct rl_device_data {
  uint32_t width = 1280;
  uint32_t height = 720;
  uint32_t refresh_numerator = 0;
  uint32_t refresh_denominator = 1;
  float aspect = 16.0f / 9.0f;
  uint32_t adapter = 0;
  uint8_t windowed = 1;
  uint8_t mode_flag = 0;
  rl_multisample_mode multisample[RL_MULTISAMPLE_MODE_COUNT];
  rl_display_settings settings;
  uint32_t dirty = 0;          // RL_DIRTY_*
  uint32_t stream_dirty = 0;   // bit i: stream i
  uint32_t texture_dirty = 0;  // bits 0..15 texture slots, 16..31 sampler slots
  uint32_t first_instance = 0;
  rl_state_block pending;
  rl_state_block committed;
  uint32_t committed_valid = 0;  // while 0 every setter marks its state dirty
  float half_pixel_offset = 0.0f;
  uint8_t vsync = 0;
};

class rl_device : public rl_base_object {
 public:
  rl_device();
  ~rl_device() override;

  // Slot 2: deletes the device.
  void release() override;
  virtual bool is_virtual() const;  // 3
  virtual bool is_enabled() const = 0;
  // Queues the message when `wants_window_message` accepts it or it is a system key-down.
  virtual void post_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
  // Drains the queue in arrival order: Alt+Enter toggles windowed, wanted messages are handled.
  virtual void process_window_messages();
  virtual bool init(const rl_display_settings& settings) = 0;

  // ---- creates (slots 8..23; null handles on failure) ----
  virtual rl_texture_handle create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                           uint32_t usage, uint32_t cpu_access, const void* data) = 0;
  virtual rl_texture_handle create_cube_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                                uint32_t usage, uint32_t cpu_access, const void* data) = 0;
  virtual rl_texture_handle create_render_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                                  uint32_t multisample_level) = 0;
  virtual rl_vertex_shader_handle create_vertex_shader(const void* code, uint32_t size, uint32_t unused) = 0;
  virtual rl_pixel_shader create_pixel_shader(const void* code, uint32_t size) = 0;
  virtual rl_state create_blend_state(const rl_blend_desc& desc) = 0;
  virtual rl_state create_rasterizer_state(const rl_rasterizer_desc& desc) = 0;
  virtual rl_state create_depth_stencil_state(const rl_depth_stencil_desc& desc) = 0;
  virtual rl_state create_sampler_state(const rl_sampler_desc& desc) = 0;
  virtual rl_vertex_format create_vertex_format(uint32_t index) = 0;
  virtual rl_buffer_handle create_vertex_buffer(const void* data, uint32_t size, uint32_t flags) = 0;
  virtual rl_buffer_handle create_index_buffer(const void* data, uint32_t size, uint32_t index_size,
                                               uint32_t flags) = 0;
  virtual rl_color_target create_render_target_view(const rl_texture_handle& texture) = 0;
  virtual rl_depth_target create_depth_stencil_view(const rl_texture_handle& texture) = 0;
  virtual rl_depth_target create_depth_stencil_target(uint32_t width, uint32_t height, uint32_t multisample_level) = 0;
  virtual rl_query create_query() = 0;

  // ---- frames (24..29) ----
  virtual void clear(const float color[4], uint32_t flags, float depth, uint32_t stencil) = 0;
  virtual void begin_scene() = 0;
  virtual void end_scene() = 0;
  // True when the device is lost.
  virtual bool present() = 0;
  // 0 ready, 1 lost, 2 must be reset.
  virtual int32_t check_device();
  virtual bool apply_display_settings() = 0;

  // ---- capabilities and window messages (30..35) ----
  virtual bool supports_d3d10_features() const = 0;
  virtual bool supports_shadow_compare() const = 0;
  virtual bool supports_depth_texture() const = 0;
  virtual bool uses_df24_depth() const = 0;
  virtual bool wants_window_message(uint32_t message) const;
  virtual void handle_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam);

  // ---- resource contents (36..40) ----
  virtual void update_texture(const rl_texture_handle& texture, const void* data, uint32_t pitch) = 0;
  virtual void get_texture_size(const rl_texture_handle& texture, uint32_t* width, uint32_t* height,
                                uint32_t* levels) = 0;
  // Mode 0 discard, 1 no-overwrite, 2 plain.
  virtual void* lock_buffer(const rl_buffer_handle& buffer, uint32_t offset, uint32_t size, uint32_t mode) = 0;
  virtual void unlock_buffer(const rl_buffer_handle& buffer) = 0;
  virtual void resolve_target(const rl_texture_handle& destination, const rl_color_target& source) = 0;

  // ---- sends to the API (41..58); render code goes through the cache setters below ----
  virtual void set_scissor_rect(const rl_rect& rect) = 0;
  virtual void set_viewport(const rl_rect& rect, float min_depth, float max_depth) = 0;
  virtual void set_texture(uint32_t slot, const rl_texture_handle& texture) = 0;
  virtual void set_vertex_shader(const rl_vertex_shader_handle& shader) = 0;
  virtual void set_pixel_shader(rl_pixel_shader shader) = 0;
  virtual void set_blend_state(rl_state state) = 0;
  virtual void set_rasterizer_state(rl_state state) = 0;
  virtual void set_depth_stencil_state(rl_state state, uint32_t stencil_reference) = 0;
  virtual void set_sampler_state(uint32_t slot, rl_state state) = 0;
  virtual void set_vertex_format(rl_vertex_format format) = 0;
  virtual void set_vs_bool_constants(uint32_t first, const int32_t* data, uint32_t count) = 0;
  virtual void set_vs_float_constants(uint32_t first, const float* data, uint32_t count) = 0;
  virtual void set_ps_bool_constants(uint32_t first, const int32_t* data, uint32_t count) = 0;
  virtual void set_ps_float_constants(uint32_t first, const float* data, uint32_t count) = 0;
  virtual void set_alpha_test(bool enable, uint32_t reference) = 0;
  virtual void set_render_targets(const rl_color_target& color, const rl_depth_target& depth) = 0;
  virtual void set_index_buffer(const rl_buffer_handle& buffer) = 0;
  virtual void set_stream_source(uint32_t stream, uint32_t frequency, const rl_buffer_handle& buffer, uint32_t offset,
                                 uint32_t stride, bool instance_data) = 0;

  // ---- releases (59..73); render code goes through the release-with-unbind operations ----
  virtual void release_texture(const rl_texture_handle& texture) = 0;
  virtual void release_cube_texture(const rl_texture_handle& texture) = 0;
  virtual void release_render_texture(const rl_texture_handle& texture) = 0;
  virtual void release_vertex_shader(const rl_vertex_shader_handle& shader) = 0;
  virtual void release_pixel_shader(rl_pixel_shader shader) = 0;
  virtual void release_blend_state(rl_state state) = 0;
  virtual void release_rasterizer_state(rl_state state) = 0;
  virtual void release_depth_stencil_state(rl_state state) = 0;
  virtual void release_sampler_state(rl_state state) = 0;
  virtual void release_vertex_format(rl_vertex_format format) = 0;
  virtual void release_vertex_buffer(const rl_buffer_handle& buffer) = 0;
  virtual void release_index_buffer(const rl_buffer_handle& buffer) = 0;
  virtual void release_render_target_view(const rl_color_target& target) = 0;
  virtual void release_depth_stencil_view(const rl_depth_target& target) = 0;
  virtual void release_query(rl_query query) = 0;

  // ---- draws and queries (74..80) ----
  // Back ends restore their fixed defaults after a state reset; the base does nothing.
  virtual void reset_render_state();
  // Kinds: 0 triangle strip, 1 line list, 2 triangle list, 3 point list.
  virtual void draw(uint32_t kind, uint32_t first_vertex, uint32_t primitive_count) = 0;
  virtual void draw_user(uint32_t kind, uint32_t primitive_count, const void* vertices, uint32_t stride) = 0;
  virtual void draw_indexed(uint32_t kind, int32_t base_vertex, uint32_t min_index, uint32_t vertex_count,
                            uint32_t first_index, uint32_t primitive_count) = 0;
  virtual void begin_query(rl_query query) = 0;
  virtual void end_query(rl_query query) = 0;
  // Visible samples, -1 while not ready; with `wait` it polls until ready.
  virtual int32_t get_query_result(rl_query query, bool wait) = 0;

  // ---- the rest (81..90) ----
  virtual bool save_texture_to_file(const rl_texture_handle& texture, const char* file_name) = 0;
  virtual void read_back_target(const rl_color_target& source, const rl_texture_handle& destination) = 0;
  virtual void* get_native_device() = 0;
  virtual const void* get_present_parameters() = 0;
  // The mode closest to the adapter's desktop, written into the settings' mode fields.
  virtual void get_default_display_mode(rl_display_settings* out, uint32_t adapter) = 0;
  virtual uint32_t get_adapter_count() = 0;
  virtual uint32_t get_display_mode_count(uint32_t adapter) = 0;
  // Writes at most `capacity` records; answers how many were written.
  virtual uint32_t get_display_modes(uint32_t adapter, rl_display_mode* out, uint32_t capacity) = 0;
  virtual rl_color_target get_default_color_target() = 0;
  virtual rl_depth_target get_default_depth_target() = 0;

  // ---- the base's fields ----
  const rl_device_data& data() const { return data_; }
  uint32_t width() const { return data_.width; }
  uint32_t height() const { return data_.height; }
  bool windowed() const { return data_.windowed != 0; }
  float half_pixel_offset() const { return data_.half_pixel_offset; }
  void set_vsync(bool on) { data_.vsync = on ? 1 : 0; }
  size_t queued_window_messages() const;

 protected:
  // Back ends fill the mode fields, the settings copy and the multisample table during init; a
  // virtual device copies the whole record.
  rl_device_data& mutable_data() { return data_; }

 private:
  struct window_message {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    window_message* next;
  };

  friend struct rl_device_cache;
  rl_device_data data_;
  window_message* queue_head_ = nullptr;
  window_message* queue_tail_ = nullptr;
};

// ---- cache setters: record the pending value and recompute its dirty bit; none calls the API ----
void rl_device_set_scissor_rect(rl_device* device, const rl_rect& rect);
// The rectangle only; the depth range is kept.
void rl_device_set_viewport(rl_device* device, const rl_rect& rect);
void rl_device_set_depth_range(rl_device* device, float min_depth, float max_depth);
// Slots and streams 0..15; others are refused (false, with a reason).
bool rl_device_set_texture_cached(rl_device* device, uint32_t slot, const rl_texture_handle& texture);
bool rl_device_set_sampler_cached(rl_device* device, uint32_t slot, rl_state state);
void rl_device_set_vertex_shader_cached(rl_device* device, const rl_vertex_shader_handle& shader);
void rl_device_set_depth_stencil_cached(rl_device* device, rl_state state, uint32_t stencil_reference);
void rl_device_set_index_buffer_cached(rl_device* device, const rl_buffer_handle& buffer);
void rl_device_set_alpha_test_cached(rl_device* device, bool enable, uint32_t reference);
void rl_device_set_render_targets_cached(rl_device* device, const rl_color_target& color, const rl_depth_target& depth);
bool rl_device_set_stream_cached(rl_device* device, uint32_t stream, const rl_buffer_handle& buffer, uint32_t offset,
                                 uint32_t stride, uint32_t frequency, bool instance_data);
// The one-word bindings the state manager writes.
void rl_device_set_blend_cached(rl_device* device, rl_state state);
void rl_device_set_rasterizer_cached(rl_device* device, rl_state state);
void rl_device_set_pixel_shader_cached(rl_device* device, rl_pixel_shader shader);
void rl_device_set_vertex_format_cached(rl_device* device, rl_vertex_format format);
// Added to every instance-data stream's offset (times its stride) at commit on a device without
// the Direct3D 10 features, which pass it to their draws instead.
void rl_device_set_first_instance(rl_device* device, uint32_t first_instance);

// ---- flush ----
// Sends the dirty states in the fixed order, then streams, textures and samplers from the highest
// slot down.
void rl_device_commit_state(rl_device* device);
void rl_device_commit_streams(rl_device* device);
void rl_device_commit_textures(rl_device* device);
void rl_device_commit_samplers(rl_device* device);
// Puts every binding to its default and sends all of them once.
void rl_device_reset_state(rl_device* device);
// True while some device runs `rl_device_reset_state`.
bool rl_device_resetting();

// ---- release with unbind: clear every binding of the object, then release it ----
void rl_device_release_texture(rl_device* device, const rl_texture_handle& texture);
void rl_device_release_cube_texture(rl_device* device, const rl_texture_handle& texture);
void rl_device_release_render_texture(rl_device* device, const rl_texture_handle& texture);
void rl_device_release_vertex_shader(rl_device* device, const rl_vertex_shader_handle& shader);
void rl_device_release_pixel_shader(rl_device* device, rl_pixel_shader shader);
void rl_device_release_blend_state(rl_device* device, rl_state state);
void rl_device_release_rasterizer_state(rl_device* device, rl_state state);
void rl_device_release_depth_stencil_state(rl_device* device, rl_state state);
void rl_device_release_sampler_state(rl_device* device, rl_state state);
void rl_device_release_vertex_format(rl_device* device, rl_vertex_format format);
void rl_device_release_vertex_buffer(rl_device* device, const rl_buffer_handle& buffer);
void rl_device_release_index_buffer(rl_device* device, const rl_buffer_handle& buffer);
void rl_device_release_render_target_view(rl_device* device, const rl_color_target& target);
void rl_device_release_depth_stencil_view(rl_device* device, const rl_depth_target& target);

// The unbinding half alone, for a device whose cache must forget an object that another device
// releases (a virtual device clears the real device's bindings this way).
void rl_device_unbind_texture(rl_device* device, const rl_texture_handle& texture);
void rl_device_unbind_vertex_shader(rl_device* device, const rl_vertex_shader_handle& shader);
void rl_device_unbind_pixel_shader(rl_device* device, rl_pixel_shader shader);
void rl_device_unbind_blend_state(rl_device* device, rl_state state);
void rl_device_unbind_rasterizer_state(rl_device* device, rl_state state);
void rl_device_unbind_depth_stencil_state(rl_device* device, rl_state state);
void rl_device_unbind_sampler_state(rl_device* device, rl_state state);
void rl_device_unbind_vertex_format(rl_device* device, rl_vertex_format format);
void rl_device_unbind_vertex_buffer(rl_device* device, const rl_buffer_handle& buffer);
void rl_device_unbind_index_buffer(rl_device* device, const rl_buffer_handle& buffer);
void rl_device_unbind_render_target_view(rl_device* device, const rl_color_target& target);
void rl_device_unbind_depth_stencil_view(rl_device* device, const rl_depth_target& target);

// ---- multisample levels ----
// Entries of the table marked supported.
uint32_t rl_device_count_multisample_levels(const rl_device* device);
// Writes the indices of the supported entries in ascending order; answers their count.
uint32_t rl_device_list_multisample_levels(const rl_device* device, uint32_t out[RL_MULTISAMPLE_MODE_COUNT]);
