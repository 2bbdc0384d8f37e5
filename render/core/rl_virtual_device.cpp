/*
 * Hands out pooled devices that begin as a snapshot of a real device's state record and pass their
 * work on to that device. After the copy in create the two records change separately. Creates,
 * locks and display questions are plain forwards. A release made through the rl_device_release_
 * functions passes two caches: it unbinds in the virtual device's record, then the override here
 * calls the same function on the real device, which unbinds there and frees the object.
 */
#include "render/core/rl_virtual_device.h"

#include <new>

#include "render/core/rl_fixed_pool.h"

namespace {

// Function-local, so the pool is built on the first call, and create, release and the in-use count
// share one instance.
rl_fixed_pool<rl_virtual_device, RL_VIRTUAL_DEVICE_CAPACITY>& device_pool() {
  static rl_fixed_pool<rl_virtual_device, RL_VIRTUAL_DEVICE_CAPACITY> pool("rl_virtual_device");
  return pool;
}

}  // namespace

rl_virtual_device* rl_virtual_device::create(rl_device* real) {
  // A null real device is turned away before a slot is taken, so nothing has to be given back. The
  // forwards below rely on this and use real_ without a test.
  if (real == nullptr) return nullptr;
  void* storage = device_pool().take();
  // take yields raw storage and placement new builds the object in it. With a capacity of 9, a
  // tenth device asked for while nine are out gives null, which the caller must handle.
  return storage != nullptr ? new (storage) rl_virtual_device(real) : nullptr;
}

// The whole record is copied, with its pending and committed blocks and dirty masks, so a state
// the real device has already committed is not dirty here. Later changes on the real device do not
// show up in the copy.
rl_virtual_device::rl_virtual_device(rl_device* real) : real_(real) { mutable_data() = real->data(); }

// Replaces the base version, whose delete this would hand pool storage to the heap. The destructor
// runs first because the slot may be reused as soon as give has it; the pointer is dead after this
// call.
void rl_virtual_device::release() {
  this->~rl_virtual_device();
  device_pool().give(this);
}

int rl_virtual_devices_in_use() { return device_pool().in_use(); }

// The window-message queue is the real device's.
void rl_virtual_device::post_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Queueing on the real device leaves this object's own inherited queue empty, so its destructor
  // finds no messages to free.
  real_->post_window_message(message, wparam, lparam);
}

// The base version would walk this object's own queue, which stays empty, so the call has to go to
// the real device.
void rl_virtual_device::process_window_messages() { real_->process_window_messages(); }

// ---- creates go to the real device ----

rl_texture_handle rl_virtual_device::create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                                    uint32_t usage, uint32_t cpu_access, const void* data) {
  // The handle comes from the real device; releasing this virtual device does not free the
  // texture.
  return real_->create_texture(width, height, levels, format, usage, cpu_access, data);
}

rl_texture_handle rl_virtual_device::create_cube_texture(uint32_t width, uint32_t height, uint32_t levels,
                                                         uint32_t format, uint32_t usage, uint32_t cpu_access,
                                                         const void* data) {
  return real_->create_cube_texture(width, height, levels, format, usage, cpu_access, data);
}

rl_texture_handle rl_virtual_device::create_render_texture(uint32_t width, uint32_t height, uint32_t levels,
                                                           uint32_t format, uint32_t multisample_level) {
  return real_->create_render_texture(width, height, levels, format, multisample_level);
}

rl_vertex_shader_handle rl_virtual_device::create_vertex_shader(const void* code, uint32_t size, uint32_t unused) {
  return real_->create_vertex_shader(code, size, unused);
}

rl_pixel_shader rl_virtual_device::create_pixel_shader(const void* code, uint32_t size) {
  return real_->create_pixel_shader(code, size);
}

rl_state rl_virtual_device::create_blend_state(const rl_blend_desc& desc) { return real_->create_blend_state(desc); }

rl_state rl_virtual_device::create_rasterizer_state(const rl_rasterizer_desc& desc) {
  return real_->create_rasterizer_state(desc);
}

rl_state rl_virtual_device::create_depth_stencil_state(const rl_depth_stencil_desc& desc) {
  return real_->create_depth_stencil_state(desc);
}

rl_state rl_virtual_device::create_sampler_state(const rl_sampler_desc& desc) {
  return real_->create_sampler_state(desc);
}

rl_vertex_format rl_virtual_device::create_vertex_format(uint32_t index) { return real_->create_vertex_format(index); }

rl_buffer_handle rl_virtual_device::create_vertex_buffer(const void* data, uint32_t size, uint32_t flags) {
  return real_->create_vertex_buffer(data, size, flags);
}

rl_buffer_handle rl_virtual_device::create_index_buffer(const void* data, uint32_t size, uint32_t index_size,
                                                        uint32_t flags) {
  return real_->create_index_buffer(data, size, index_size, flags);
}

rl_color_target rl_virtual_device::create_render_target_view(const rl_texture_handle& texture) {
  return real_->create_render_target_view(texture);
}

rl_depth_target rl_virtual_device::create_depth_stencil_view(const rl_texture_handle& texture) {
  return real_->create_depth_stencil_view(texture);
}

rl_depth_target rl_virtual_device::create_depth_stencil_target(uint32_t width, uint32_t height,
                                                               uint32_t multisample_level) {
  return real_->create_depth_stencil_target(width, height, multisample_level);
}

rl_query rl_virtual_device::create_query() { return real_->create_query(); }

// ---- contents and locks go to the real device ----

void rl_virtual_device::update_texture(const rl_texture_handle& texture, const void* data, uint32_t pitch) {
  real_->update_texture(texture, data, pitch);
}

void rl_virtual_device::get_texture_size(const rl_texture_handle& texture, uint32_t* width, uint32_t* height,
                                         uint32_t* levels) {
  real_->get_texture_size(texture, width, height, levels);
}

void* rl_virtual_device::lock_buffer(const rl_buffer_handle& buffer, uint32_t offset, uint32_t size, uint32_t mode) {
  // The pointer is the real device's, so the lock can be closed by unlock_buffer on this device or
  // on the real one; both end in the same call.
  return real_->lock_buffer(buffer, offset, size, mode);
}

void rl_virtual_device::unlock_buffer(const rl_buffer_handle& buffer) { real_->unlock_buffer(buffer); }

// ---- releases: unbind in the real device's cache, then its release slot ----

void rl_virtual_device::release_texture(const rl_texture_handle& texture) { rl_device_release_texture(real_, texture); }

void rl_virtual_device::release_cube_texture(const rl_texture_handle& texture) {
  // real_ is passed, not this: the helper calls release_cube_texture on the device it is given, so
  // passing this would come straight back here without end. The same holds for the other releases
  // in this group.
  rl_device_release_cube_texture(real_, texture);
}

void rl_virtual_device::release_render_texture(const rl_texture_handle& texture) {
  rl_device_release_render_texture(real_, texture);
}

void rl_virtual_device::release_vertex_shader(const rl_vertex_shader_handle& shader) {
  rl_device_release_vertex_shader(real_, shader);
}

void rl_virtual_device::release_pixel_shader(rl_pixel_shader shader) { rl_device_release_pixel_shader(real_, shader); }
void rl_virtual_device::release_blend_state(rl_state state) { rl_device_release_blend_state(real_, state); }
void rl_virtual_device::release_rasterizer_state(rl_state state) { rl_device_release_rasterizer_state(real_, state); }

void rl_virtual_device::release_depth_stencil_state(rl_state state) {
  rl_device_release_depth_stencil_state(real_, state);
}

void rl_virtual_device::release_sampler_state(rl_state state) { rl_device_release_sampler_state(real_, state); }

void rl_virtual_device::release_vertex_format(rl_vertex_format format) {
  rl_device_release_vertex_format(real_, format);
}

void rl_virtual_device::release_vertex_buffer(const rl_buffer_handle& buffer) {
  rl_device_release_vertex_buffer(real_, buffer);
}

void rl_virtual_device::release_index_buffer(const rl_buffer_handle& buffer) {
  rl_device_release_index_buffer(real_, buffer);
}

void rl_virtual_device::release_render_target_view(const rl_color_target& target) {
  rl_device_release_render_target_view(real_, target);
}

void rl_virtual_device::release_depth_stencil_view(const rl_depth_target& target) {
  rl_device_release_depth_stencil_view(real_, target);
}

// ---- the rest goes to the real device ----

bool rl_virtual_device::save_texture_to_file(const rl_texture_handle& texture, const char* file_name) {
  return real_->save_texture_to_file(texture, file_name);
}

void rl_virtual_device::read_back_target(const rl_color_target& source, const rl_texture_handle& destination) {
  real_->read_back_target(source, destination);
}

void rl_virtual_device::get_default_display_mode(rl_display_settings* out, uint32_t adapter) {
  real_->get_default_display_mode(out, adapter);
}

uint32_t rl_virtual_device::get_display_modes(uint32_t adapter, rl_display_mode* out, uint32_t capacity) {
  return real_->get_display_modes(adapter, out, capacity);
}
