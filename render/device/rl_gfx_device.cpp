/*
 * Carries the renderer's device calls to an owned platform device, mostly by plain forwarding.
 * init comes first: it settles the mode and window, writes them to the base class's data record,
 * starts the platform device from that record and then fills the multisample table. Later device
 * checks, display changes and presents read the same record, so a change to it reaches the
 * platform device through them. The parts with logic of their own are the multisample levels, the
 * shared vertex layouts, the window resize and the first instance of a draw.
 */
#include "render/device/rl_gfx_device.h"

#include "base/message.h"
#include "base/window.h"
#include "render/device/rl_display_mode.h"
#include "render/device/vertex_formats.h"

namespace {

// Compared with the adapter's vendor id to decide which meaning the higher multisample modes get.
constexpr uint32_t NVIDIA_VENDOR = 0x10DE;
// Display modes read from an adapter; more are ignored.
constexpr uint32_t RL_DISPLAY_MODE_MAX = 256;

// A plain cast with no translation, so the renderer's kind numbers have to be the gfx_primitive
// values themselves.
gfx_primitive primitive(uint32_t kind) { return static_cast<gfx_primitive>(kind); }

}  // namespace

rl_gfx_device::rl_gfx_device(gfx_device* gfx) : gfx_(gfx) {}

// The platform device ends with this object, so a pointer obtained from gfx() must not be used
// afterwards.
rl_gfx_device::~rl_gfx_device() { delete gfx_; }

// Rebuilds the platform parameters from the data record at each call. init must therefore store
// the chosen mode before calling this, and a size stored later by a window resize shows up in the
// next device check without further work.
gfx_display_params rl_gfx_device::display_params() const {
  const rl_device_data& d = data();
  gfx_display_params params;
  params.width = d.width;
  params.height = d.height;
  params.refresh_numerator = d.refresh_numerator;
  params.refresh_denominator = d.refresh_denominator;
  params.adapter = d.adapter;
  params.windowed = d.windowed != 0;
  params.centered = (d.mode_flag & 1) != 0;
  params.vsync = d.vsync != 0;
  return params;
}

bool rl_gfx_device::init(const rl_display_settings& settings) {
  rl_device_data& d = mutable_data();
  rl_display_mode modes[RL_DISPLAY_MODE_MAX];
  // The modes are read from the adapter the caller asked for, before any window exists; the
  // array's capacity bounds how many are written.
  uint32_t count = gfx_->display_modes(settings.adapter, modes, RL_DISPLAY_MODE_MAX);
  // Kept apart from `settings` so that the record can hold both: d.settings is the request as it
  // came, while d's own fields hold the mode that was chosen.
  rl_display_settings mode;
  uint32_t width = 0, height = 0;
  // A failure here has already left its message and happens before the record is touched, so only
  // `enabled_` changes.
  if (!rl_device_setup_window(this, &mode, settings, modes, count, &width, &height, nullptr)) {
    enabled_ = false;
    return false;
  }
  d.settings = settings;
  d.width = width;
  d.height = height;
  d.refresh_numerator = mode.refresh_numerator;
  d.refresh_denominator = mode.refresh_denominator;
  d.aspect = mode.aspect;
  d.adapter = mode.adapter;
  d.windowed = mode.windowed;
  d.mode_flag = mode.mode_flag;
  // Needs the fields stored above, since display_params() reads them. Unlike a window failure, a
  // failure here leaves the new mode in the record.
  if (!gfx_->init(display_params())) {
    enabled_ = false;
    msg_set("The %s render device failed to start: %s", gfx_->name(), gfx_->failure());
    return false;
  }
  d.half_pixel_offset = 0.0f;  // in both profiles: GL samples pixel centres as Direct3D 10 does
  // Comes after the platform device has started, because the table is built from what its adapter
  // reports.
  fill_multisample_table();
  return true;
}

// Mode 0 is one sample; the others follow the sample counts the adapter offers, with the extra
// quality levels of NVIDIA adapters.
void rl_gfx_device::fill_multisample_table() {
  // Clearing the entries first removes the supported bit from all of them, so a mode not put below
  // reads as unavailable, also when the table is filled a second time.
  rl_multisample_mode* table = mutable_data().multisample;
  for (uint32_t i = 0; i < RL_MULTISAMPLE_MODE_COUNT; ++i) table[i] = {};
  // The supported flag shares the quality word, so a quality value must not use that bit;
  // multisample_mode() strips it again.
  auto put = [table](uint32_t mode, uint32_t samples, uint32_t quality) {
    table[mode] = {samples, quality | RL_MULTISAMPLE_SUPPORTED};
  };
  // Put without asking the adapter, so level 0 is usable whatever the loop finds.
  put(0, 1, 0);
  bool nvidia = gfx_->adapter_vendor() == NVIDIA_VENDOR;
  for (uint32_t samples = 2; samples <= 32; ++samples) {
    // Zero levels means the adapter cannot do this sample count, and its modes stay unsupported.
    uint32_t levels = gfx_->multisample_quality_levels(samples);
    if (levels == 0) continue;
    if (samples == 2) put(1, 2, 0);
    if (samples == 4) {
      put(2, 4, 0);
      // Quality values count from 0, so quality 8 needs at least 9 levels and quality 16 at least
      // 17. With 4 samples and 16 levels an NVIDIA adapter gets modes 2 and 3 but not 4.
      if (nvidia && levels > 8) put(3, 4, 8);
      if (nvidia && levels > 16) put(4, 4, 16);
    }
    if (samples == 8) {
      // Modes 3 and 4 depend on the vendor: 8 and 16 samples elsewhere, but 4 samples at quality 8
      // and 16 on NVIDIA. Modes 5 and 6 are filled for NVIDIA alone. A stored level therefore has
      // no fixed sample count across adapters.
      if (!nvidia) put(3, 8, 0);
      if (nvidia && levels > 8) put(5, 8, 8);
      if (nvidia && levels > 16) put(6, 8, 16);
    }
    if (samples == 16 && !nvidia) put(4, 16, 0);
  }
}

// Turns a level into the pair the platform device takes. The outputs are set to one sample first,
// so both early returns leave a usable answer: level 5 on an adapter that is not NVIDIA gives 1
// sample at quality 0.
void rl_gfx_device::multisample_mode(uint32_t level, uint32_t* samples, uint32_t* quality) const {
  *samples = 1;
  *quality = 0;
  if (level >= RL_MULTISAMPLE_MODE_COUNT) return;
  const rl_multisample_mode& mode = data().multisample[level];
  if ((mode.quality & RL_MULTISAMPLE_SUPPORTED) == 0) return;
  *samples = mode.samples;
  *quality = mode.quality & ~RL_MULTISAMPLE_SUPPORTED;
}

// The record's first instance counts only with the Direct3D 10 features; otherwise draws start at
// instance 0, whatever the record holds.
uint32_t rl_gfx_device::instance_start() const { return gfx_->supports_d3d10_features() ? data().first_instance : 0; }

// ---- creates ----

rl_texture_handle rl_gfx_device::create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                                uint32_t usage, uint32_t cpu_access, const void* data) {
  return gfx_->create_texture(width, height, levels, format, usage, cpu_access, data);
}

rl_texture_handle rl_gfx_device::create_cube_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                                     uint32_t usage, uint32_t cpu_access, const void* data) {
  return gfx_->create_cube_texture(width, height, levels, format, usage, cpu_access, data);
}

rl_texture_handle rl_gfx_device::create_render_texture(uint32_t width, uint32_t height, uint32_t levels,
                                                       uint32_t format, uint32_t multisample_level) {
  uint32_t samples, quality;
  // Goes through the same translation as create_depth_stencil_target, so a colour and a depth
  // target made with one level get the same sample count and quality.
  multisample_mode(multisample_level, &samples, &quality);
  return gfx_->create_render_texture(width, height, levels, format, samples, quality);
}

// A shader that does not compile leaves the compiler's log in the message buffer.
rl_vertex_shader_handle rl_gfx_device::create_vertex_shader(const void* code, uint32_t size, uint32_t) {
  rl_vertex_shader_handle shader = gfx_->create_vertex_shader(code, size);
  // The log is passed as an argument, not as the format, so a percent sign in it is printed as it
  // is.
  if (!shader.shader) msg_set("%s", gfx_->failure());
  return shader;
}

rl_pixel_shader rl_gfx_device::create_pixel_shader(const void* code, uint32_t size) {
  rl_pixel_shader shader = gfx_->create_pixel_shader(code, size);
  if (!shader) msg_set("%s", gfx_->failure());
  return shader;
}

rl_state rl_gfx_device::create_blend_state(const rl_blend_desc& desc) { return gfx_->create_blend_state(desc); }

rl_state rl_gfx_device::create_rasterizer_state(const rl_rasterizer_desc& desc) {
  return gfx_->create_rasterizer_state(desc);
}

rl_state rl_gfx_device::create_depth_stencil_state(const rl_depth_stencil_desc& desc) {
  return gfx_->create_depth_stencil_state(desc);
}

rl_state rl_gfx_device::create_sampler_state(const rl_sampler_desc& desc) { return gfx_->create_sampler_state(desc); }

// Hands out one layout per format index and counts its users. Two requests for index 7 return the
// same format with `users` at 2, and release_vertex_format() has to be called twice before the
// layout goes. A return of 0 means failure and leaves nothing to release.
rl_vertex_format rl_gfx_device::create_vertex_format(uint32_t index) {
  if (input_layout* known = layouts_.find(index)) {
    ++known->users;
    return known->format;
  }
  // Tested after the lookup, so a full table still serves the indices it knows, and before the
  // platform call, so no layout is made that could not be recorded.
  if (layouts_.full()) {
    msg_set("the device's %u input layouts are all in use", RL_INPUT_LAYOUT_TABLE_SIZE);
    return 0;
  }
  rl_vertex_format_desc desc = rl_vertex_format_elements(index);
  const rl_vertex_format format = gfx_->create_vertex_format(index, desc.elements, desc.count);
  // A failed creation is not recorded, so a later request for the same index tries again.
  if (format != 0) layouts_.insert(index, input_layout{format, 1});
  return format;
}

rl_buffer_handle rl_gfx_device::create_vertex_buffer(const void* data, uint32_t size, uint32_t flags) {
  return gfx_->create_vertex_buffer(data, size, flags);
}

rl_buffer_handle rl_gfx_device::create_index_buffer(const void* data, uint32_t size, uint32_t index_size,
                                                    uint32_t flags) {
  return gfx_->create_index_buffer(data, size, index_size, flags);
}

rl_color_target rl_gfx_device::create_render_target_view(const rl_texture_handle& texture) {
  return gfx_->create_render_target_view(texture);
}

rl_depth_target rl_gfx_device::create_depth_stencil_view(const rl_texture_handle& texture) {
  return gfx_->create_depth_stencil_view(texture);
}

rl_depth_target rl_gfx_device::create_depth_stencil_target(uint32_t width, uint32_t height,
                                                           uint32_t multisample_level) {
  // Filled in on every path by multisample_mode(), also for an unknown level, so neither is passed
  // on unset.
  uint32_t samples, quality;
  multisample_mode(multisample_level, &samples, &quality);
  return gfx_->create_depth_stencil_target(width, height, samples, quality);
}

rl_query rl_gfx_device::create_query() { return gfx_->create_query(); }

// ---- frames ----

void rl_gfx_device::clear(const float color[4], uint32_t flags, float depth, uint32_t stencil) {
  gfx_->clear(color, flags, depth, stencil);
}

void rl_gfx_device::begin_scene() { gfx_->begin_scene(); }
void rl_gfx_device::end_scene() { gfx_->end_scene(); }
// The vsync setting is read from the record at each present, so a change takes effect with the
// next frame.
bool rl_gfx_device::present() { return gfx_->present(data().vsync != 0); }
// Passes the current record along, which is how a size stored by handle_window_message() reaches
// the platform device.
int32_t rl_gfx_device::check_device() { return gfx_->check_device(display_params()); }
bool rl_gfx_device::apply_display_settings() { return gfx_->apply_display_settings(display_params()); }

// ---- capabilities and window messages ----

bool rl_gfx_device::supports_d3d10_features() const { return gfx_->supports_d3d10_features(); }
bool rl_gfx_device::supports_shadow_compare() const { return gfx_->supports_shadow_compare(); }
bool rl_gfx_device::supports_depth_texture() const { return gfx_->supports_depth_texture(); }
bool rl_gfx_device::uses_df24_depth() const { return gfx_->uses_df24_depth(); }

// Has to name the same messages that handle_window_message() acts on.
bool rl_gfx_device::wants_window_message(uint32_t message) const { return message == WM_SIZE; }

// A resize with both sides non-zero rebuilds the back buffer at the new size. A windowed device
// takes the window's new size as its own, so the next device check resets the device (and the
// renderer's targets) at that size rather than putting the window back to the old one.
void rl_gfx_device::handle_window_message(uint32_t message, uintptr_t, intptr_t lparam) {
  if (message != WM_SIZE) return;
  // WM_SIZE packs the client size into lparam, width in the low 16 bits and height in the next 16:
  // 0x02D00500 is 1280 x 720.
  uint32_t width = static_cast<uint32_t>(lparam) & 0xFFFF;
  uint32_t height = (static_cast<uint32_t>(lparam) >> 16) & 0xFFFF;
  // A minimised window reports a size of zero; leaving here keeps the last real size in the record
  // and the back buffer.
  if (width == 0 || height == 0) return;
  // In full-screen the record keeps the chosen mode, and the back buffer alone follows the
  // message.
  if (windowed()) {
    mutable_data().width = width;
    mutable_data().height = height;
  }
  gfx_->resize_back_buffer(width, height);
}

// ---- resource contents ----

void rl_gfx_device::update_texture(const rl_texture_handle& texture, const void* data, uint32_t pitch) {
  gfx_->update_texture(texture, data, pitch);
}

void rl_gfx_device::get_texture_size(const rl_texture_handle& texture, uint32_t* width, uint32_t* height,
                                     uint32_t* levels) {
  // When the platform cannot tell the size, all three outputs become 0, so the caller does not
  // read leftovers from its own variables.
  if (!gfx_->texture_size(texture, width, height, levels)) *width = *height = *levels = 0;
}

void* rl_gfx_device::lock_buffer(const rl_buffer_handle& buffer, uint32_t offset, uint32_t size, uint32_t mode) {
  // Mode 0 discards, mode 1 promises no overwrite, and any other value becomes a plain lock
  // instead of an error.
  gfx_lock_mode lock = mode == 0 ? GFX_LOCK_DISCARD : mode == 1 ? GFX_LOCK_NO_OVERWRITE : GFX_LOCK_PLAIN;
  return gfx_->lock_buffer(buffer, offset, size, lock);
}

void rl_gfx_device::unlock_buffer(const rl_buffer_handle& buffer) { gfx_->unlock_buffer(buffer); }

void rl_gfx_device::resolve_target(const rl_texture_handle& destination, const rl_color_target& source) {
  gfx_->resolve_target(destination, source);
}

// ---- sends ----

void rl_gfx_device::set_scissor_rect(const rl_rect& rect) { gfx_->set_scissor_rect(rect); }

void rl_gfx_device::set_viewport(const rl_rect& rect, float min_depth, float max_depth) {
  gfx_->set_viewport(rect, min_depth, max_depth);
}

void rl_gfx_device::set_texture(uint32_t slot, const rl_texture_handle& texture) { gfx_->set_texture(slot, texture); }
void rl_gfx_device::set_vertex_shader(const rl_vertex_shader_handle& shader) { gfx_->set_vertex_shader(shader); }
void rl_gfx_device::set_pixel_shader(rl_pixel_shader shader) { gfx_->set_pixel_shader(shader); }
void rl_gfx_device::set_blend_state(rl_state state) { gfx_->set_blend_state(state); }
void rl_gfx_device::set_rasterizer_state(rl_state state) { gfx_->set_rasterizer_state(state); }

void rl_gfx_device::set_depth_stencil_state(rl_state state, uint32_t stencil_reference) {
  gfx_->set_depth_stencil_state(state, stencil_reference);
}

void rl_gfx_device::set_sampler_state(uint32_t slot, rl_state state) { gfx_->set_sampler_state(slot, state); }
void rl_gfx_device::set_vertex_format(rl_vertex_format format) { gfx_->set_vertex_format(format); }

void rl_gfx_device::set_vs_bool_constants(uint32_t first, const int32_t* data, uint32_t count) {
  gfx_->set_vs_bool_constants(first, data, count);
}

void rl_gfx_device::set_vs_float_constants(uint32_t first, const float* data, uint32_t count) {
  gfx_->set_vs_float_constants(first, data, count);
}

void rl_gfx_device::set_ps_bool_constants(uint32_t first, const int32_t* data, uint32_t count) {
  gfx_->set_ps_bool_constants(first, data, count);
}

void rl_gfx_device::set_ps_float_constants(uint32_t first, const float* data, uint32_t count) {
  gfx_->set_ps_float_constants(first, data, count);
}

void rl_gfx_device::set_alpha_test(bool enable, uint32_t reference) { gfx_->set_alpha_test(enable, reference); }

void rl_gfx_device::set_render_targets(const rl_color_target& color, const rl_depth_target& depth) {
  gfx_->set_render_targets(color, depth);
}

void rl_gfx_device::set_index_buffer(const rl_buffer_handle& buffer) { gfx_->set_index_buffer(buffer); }

void rl_gfx_device::set_stream_source(uint32_t stream, uint32_t frequency, const rl_buffer_handle& buffer,
                                      uint32_t offset, uint32_t stride, bool instance_data) {
  gfx_->set_stream_source(stream, frequency, buffer, offset, stride, instance_data);
}

// ---- releases ----

void rl_gfx_device::release_texture(const rl_texture_handle& texture) { gfx_->release_texture(texture); }
// The platform device has a single release for plain, cube and render textures, so the three
// releases here differ in name only.
void rl_gfx_device::release_cube_texture(const rl_texture_handle& texture) { gfx_->release_texture(texture); }
void rl_gfx_device::release_render_texture(const rl_texture_handle& texture) { gfx_->release_texture(texture); }

void rl_gfx_device::release_vertex_shader(const rl_vertex_shader_handle& shader) {
  gfx_->release_vertex_shader(shader);
}

void rl_gfx_device::release_pixel_shader(rl_pixel_shader shader) { gfx_->release_pixel_shader(shader); }
void rl_gfx_device::release_blend_state(rl_state state) { gfx_->release_blend_state(state); }
void rl_gfx_device::release_rasterizer_state(rl_state state) { gfx_->release_rasterizer_state(state); }
void rl_gfx_device::release_depth_stencil_state(rl_state state) { gfx_->release_depth_stencil_state(state); }
void rl_gfx_device::release_sampler_state(rl_state state) { gfx_->release_sampler_state(state); }
// Gives back one use of a format. The platform layout is released with the last use, or at once
// when the table does not hold the format.
void rl_gfx_device::release_vertex_format(rl_vertex_format format) {
  // The table is keyed by format index but the caller has only the format, so the slots are walked
  // until one matches. The cost grows with the table's use.
  for (uint32_t slot = layouts_.first(); slot != decltype(layouts_)::NONE; slot = layouts_.next(slot)) {
    input_layout& layout = layouts_.value(slot);
    if (layout.format != format) continue;
    if (--layout.users > 0) return;
    // Erased before the platform release, so a later create_vertex_format() for this index makes a
    // new layout and cannot return the released one. `layout` refers into the slot and must not be
    // used after this.
    layouts_.erase(static_cast<uint32_t>(layouts_.key(slot)));
    break;
  }
  gfx_->release_vertex_format(format);
}
// Vertex and index buffers also share one platform release.
void rl_gfx_device::release_vertex_buffer(const rl_buffer_handle& buffer) { gfx_->release_buffer(buffer); }
void rl_gfx_device::release_index_buffer(const rl_buffer_handle& buffer) { gfx_->release_buffer(buffer); }

void rl_gfx_device::release_render_target_view(const rl_color_target& target) {
  gfx_->release_render_target_view(target);
}

void rl_gfx_device::release_depth_stencil_view(const rl_depth_target& target) {
  gfx_->release_depth_stencil_view(target);
}

void rl_gfx_device::release_query(rl_query query) { gfx_->release_query(query); }

// ---- draws and queries ----

void rl_gfx_device::reset_render_state() { gfx_->reset_render_state(); }

// The first instance comes from the record, not from the caller, so it has to be set there before
// the draw.
void rl_gfx_device::draw(uint32_t kind, uint32_t first_vertex, uint32_t primitive_count) {
  gfx_->draw(primitive(kind), first_vertex, primitive_count, instance_start());
}

// Takes its vertices from the caller's memory and, unlike the other two draws, passes no first
// instance.
void rl_gfx_device::draw_user(uint32_t kind, uint32_t primitive_count, const void* vertices, uint32_t stride) {
  gfx_->draw_user(primitive(kind), primitive_count, vertices, stride);
}

void rl_gfx_device::draw_indexed(uint32_t kind, int32_t base_vertex, uint32_t min_index, uint32_t vertex_count,
                                 uint32_t first_index, uint32_t primitive_count) {
  gfx_->draw_indexed(primitive(kind), base_vertex, min_index, vertex_count, first_index, primitive_count,
                     instance_start());
}

void rl_gfx_device::begin_query(rl_query query) { gfx_->begin_query(query); }
void rl_gfx_device::end_query(rl_query query) { gfx_->end_query(query); }
int32_t rl_gfx_device::get_query_result(rl_query query, bool wait) { return gfx_->query_result(query, wait); }

// ---- the rest ----

bool rl_gfx_device::save_texture_to_file(const rl_texture_handle& texture, const char* file_name) {
  return gfx_->save_texture_to_file(texture, file_name);
}

void rl_gfx_device::read_back_target(const rl_color_target& source, const rl_texture_handle& destination) {
  gfx_->read_back_target(source, destination);
}

void* rl_gfx_device::get_native_device() { return gfx_->native_device(); }
const void* rl_gfx_device::get_present_parameters() { return gfx_->present_parameters(); }

// The desktop's own settings (what the registry read gives); `rl_default_display_mode` then
// chooses the closest listed mode. An adapter without a desktop mode reports 1280 x 720.
void rl_gfx_device::get_default_display_mode(rl_display_settings* out, uint32_t adapter) {
  gfx_display_mode mode;
  // Without a desktop mode the answer is a fixed one on adapter 0, with refresh 0 / 1, which
  // requested_refresh() turns into 0.
  if (!gfx_->desktop_mode(adapter, &mode)) {
    mode = {1280, 720, 0, 1, 0};
    adapter = 0;
  }
  out->width = mode.width;
  out->height = mode.height;
  out->refresh_numerator = mode.refresh_numerator;
  out->refresh_denominator = mode.refresh_denominator;
  // A zero height would divide by zero, so 16:9 stands in. The fields not assigned here,
  // `windowed` and `flags` among them, keep the caller's values.
  out->aspect = mode.height != 0 ? float(mode.width) / float(mode.height) : 16.0f / 9.0f;
  out->adapter = adapter;
  out->mode_flag = static_cast<uint8_t>(mode.flags & 1);
}

uint32_t rl_gfx_device::get_adapter_count() { return gfx_->adapter_count(); }
uint32_t rl_gfx_device::get_display_mode_count(uint32_t adapter) { return gfx_->display_mode_count(adapter); }

uint32_t rl_gfx_device::get_display_modes(uint32_t adapter, rl_display_mode* out, uint32_t capacity) {
  return gfx_->display_modes(adapter, out, capacity);
}

rl_color_target rl_gfx_device::get_default_color_target() { return gfx_->default_color_target(); }
rl_depth_target rl_gfx_device::get_default_depth_target() { return gfx_->default_depth_target(); }
