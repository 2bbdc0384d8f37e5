/*
 * Keeps a device's render state in two blocks, pending for what callers asked for and committed
 * for what was last sent, and sends the difference. The setters write pending and raise or drop a
 * dirty bit; rl_device_commit_state turns raised bits into virtual calls on the device and copies
 * the values to committed. While committed is not marked valid, as during rl_device_reset_state,
 * each set counts as a change. The release functions unbind an object from both blocks before it
 * is freed. The base class also queues window messages until process_window_messages drains them.
 */
#include "render/device/rl_device.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#include "base/message.h"
#include "base/window.h"

// The cache functions reach the device's record through this friend.
struct rl_device_cache {
  static rl_device_data& of(rl_device* device) { return device->data_; }
};

namespace {

// One flag for the process, not one per device; atomic so that rl_device_resetting can be asked
// from another thread while a reset runs.
std::atomic<bool> g_resetting{false};

// In the packed word bit 0 is the enable flag and bits 1 to 8 are the reference, so enabled with
// reference 128 is 1 + 256 = 0x101.
constexpr uint32_t ALPHA_TEST_BITS = 0x1FF;           // enable and reference
// A stencil reference of 1 is stored as 0x200.
constexpr uint32_t STENCIL_REFERENCE_BITS = 0x1FE00;  // bits 9..16

rl_device_data& cache(rl_device* device) { return rl_device_cache::of(device); }

// The dirty rule: dirty while the committed block is not valid or the values differ.
void mark(uint32_t& mask, uint32_t bit, const rl_device_data& d, bool differs) {
  // The bit is dropped as well as raised: with blend 5 committed, setting 7 marks it and setting 5
  // again before the commit unmarks it, so nothing is sent. Other bits in the mask are left alone.
  if (d.committed_valid == 0 || differs) {
    mask |= bit;
  } else {
    mask &= ~bit;
  }
}

// Rectangle and depth range share one dirty bit and one device call, so a change in either counts.
bool viewport_differs(const rl_state_block& p, const rl_state_block& c) {
  return p.viewport != c.viewport || p.depth_min != c.depth_min || p.depth_max != c.depth_max;
}

// The XOR leaves a 1 where the packed words disagree, and the mask drops the alpha test bits,
// which have a dirty bit of their own.
bool depth_stencil_differs(const rl_state_block& p, const rl_state_block& c) {
  return p.depth_stencil != c.depth_stencil || ((p.packed ^ c.packed) & STENCIL_REFERENCE_BITS) != 0;
}

// A committed binding whose object was released no longer says what the API holds: the all-ones
// value differs from every handle, so whatever is bound there next is sent, even an object that
// reuses the released one's name.
template <typename T>
void forget(T& committed) {
  memset(static_cast<void*>(&committed), 0xFF, sizeof(T));
}

bool is_instance_stream(const rl_stream_binding& stream) { return (stream.frequency & RL_STREAM_INSTANCE_DATA) != 0; }

// The stream as it goes to the API: instance data moved to the first instance where the device
// cannot start draws at an instance.
rl_stream_binding effective_stream(const rl_device_data& d, uint32_t index, bool offset_instances) {
  rl_stream_binding stream = d.pending.streams[index];
  // Worked on a copy: pending keeps the caller's offset, so repeated commits do not add the shift
  // twice. Offset 64, stride 32 and first instance 10 give 64 + 320 = 384.
  if (offset_instances && is_instance_stream(stream)) stream.offset += d.first_instance * stream.stride;
  return stream;
}

uint32_t instance_stream_mask(const rl_state_block& block) {
  uint32_t mask = 0;
  for (uint32_t i = 0; i < RL_STREAM_COUNT; ++i) {
    if (is_instance_stream(block.streams[i])) mask |= 1u << i;
  }
  return mask;
}

// Needs a non-zero mask; for 0 the subtraction 31 - 32 would wrap. Mask 0b1010 gives 3.
uint32_t highest_bit(uint32_t mask) { return 31u - static_cast<uint32_t>(std::countl_zero(mask)); }

void mark_texture(rl_device_data& d, uint32_t slot) {
  mark(d.texture_dirty, 1u << slot, d, d.pending.textures[slot] != d.committed.textures[slot]);
}

void mark_sampler(rl_device_data& d, uint32_t slot) {
  // Samplers use the upper half of the mask they share with textures: sampler slot 3 is bit 19,
  // texture slot 3 is bit 3.
  mark(d.texture_dirty, 1u << (16 + slot), d, d.pending.samplers[slot] != d.committed.samplers[slot]);
}

void mark_stream(rl_device_data& d, uint32_t stream) {
  mark(d.stream_dirty, 1u << stream, d, d.pending.streams[stream] != d.committed.streams[stream]);
}

// Two bits but one device call: either bit makes the commit send both targets.
void mark_targets(rl_device_data& d) {
  mark(d.dirty, RL_DIRTY_COLOR_TARGET, d, d.pending.color_target != d.committed.color_target);
  mark(d.dirty, RL_DIRTY_DEPTH_TARGET, d, d.pending.depth_target != d.committed.depth_target);
}

// Sends the single states in their fixed order, each followed by its committed copy.
void send_single_states(rl_device* device, rl_device_data& d) {
  rl_state_block& p = d.pending;
  rl_state_block& c = d.committed;
  uint32_t dirty = d.dirty;
  if (dirty & (RL_DIRTY_COLOR_TARGET | RL_DIRTY_DEPTH_TARGET)) {
    device->set_render_targets(p.color_target, p.depth_target);
    c.color_target = p.color_target;
    c.depth_target = p.depth_target;
  }
  if (dirty & RL_DIRTY_BLEND) {
    device->set_blend_state(p.blend);
    c.blend = p.blend;
  }
  if (dirty & RL_DIRTY_VIEWPORT) {
    device->set_viewport(p.viewport, p.depth_min, p.depth_max);
    c.viewport = p.viewport;
    c.depth_min = p.depth_min;
    c.depth_max = p.depth_max;
  }
  if (dirty & RL_DIRTY_RASTERIZER) {
    device->set_rasterizer_state(p.rasterizer);
    c.rasterizer = p.rasterizer;
  }
  if (dirty & RL_DIRTY_DEPTH_STENCIL) {
    device->set_depth_stencil_state(p.depth_stencil, (p.packed >> 9) & 0xFF);
    c.depth_stencil = p.depth_stencil;
    // Only the reference bits are copied, since the alpha test shares this word and is copied at
    // its own step below.
    c.packed = (c.packed & ~STENCIL_REFERENCE_BITS) | (p.packed & STENCIL_REFERENCE_BITS);
  }
  if (dirty & RL_DIRTY_SCISSOR) {
    device->set_scissor_rect(p.scissor);
    c.scissor = p.scissor;
  }
  if (dirty & RL_DIRTY_VERTEX_SHADER) {
    device->set_vertex_shader(p.vertex_shader);
    c.vertex_shader = p.vertex_shader;
  }
  if (dirty & RL_DIRTY_PIXEL_SHADER) {
    device->set_pixel_shader(p.pixel_shader);
    c.pixel_shader = p.pixel_shader;
  }
  if (dirty & RL_DIRTY_VERTEX_FORMAT) {
    device->set_vertex_format(p.vertex_format);
    c.vertex_format = p.vertex_format;
  }
  if (dirty & RL_DIRTY_ALPHA_TEST) {
    device->set_alpha_test((p.packed & 1) != 0, (p.packed >> 1) & 0xFF);
    c.packed = (c.packed & ~ALPHA_TEST_BITS) | (p.packed & ALPHA_TEST_BITS);
  }
  if (dirty & RL_DIRTY_INDEX_BUFFER) {
    device->set_index_buffer(p.index_buffer);
    c.index_buffer = p.index_buffer;
  }
  d.dirty = 0;
}

bool slot_in_range(uint32_t slot, const char* what) {
  if (slot < RL_TEXTURE_SLOT_COUNT) return true;
  msg_set("%s %u is out of range (0..15).", what, slot);
  return false;
}

}  // namespace

// ---- the base class ----

rl_device::rl_device() = default;

// Messages still queued are freed without being handled.
rl_device::~rl_device() {
  while (queue_head_ != nullptr) {
    window_message* next = queue_head_->next;
    delete queue_head_;
    queue_head_ = next;
  }
}

// Fits devices made with new; one that lives elsewhere has to override it, as rl_virtual_device
// does for its pool.
void rl_device::release() { delete this; }
bool rl_device::is_virtual() const { return false; }
int32_t rl_device::check_device() { return 0; }
bool rl_device::wants_window_message(uint32_t) const { return false; }
void rl_device::handle_window_message(uint32_t, uintptr_t, intptr_t) {}
void rl_device::reset_render_state() {}

void rl_device::post_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // WM_SYSKEYDOWN is queued even when the device has no interest in it, because
  // process_window_messages looks for Alt+Enter itself.
  if (message != WM_SYSKEYDOWN && !wants_window_message(message)) return;
  // A message that cannot be queued for lack of memory is dropped.
  window_message* node = new (std::nothrow) window_message{message, wparam, lparam, nullptr};
  if (node == nullptr) return;
  // Appending at the tail keeps arrival order. An empty queue has both pointers null, so its first
  // node becomes head and tail.
  if (queue_tail_ != nullptr) {
    queue_tail_->next = node;
  } else {
    queue_head_ = node;
  }
  queue_tail_ = node;
}

void rl_device::process_window_messages() {
  // The queue is taken whole, so a handler that posts again starts a fresh queue.
  window_message* node = queue_head_;
  queue_head_ = nullptr;
  queue_tail_ = nullptr;
  while (node != nullptr) {
    bool alt_enter = node->message == WM_SYSKEYDOWN && node->wparam == 13 && (node->lparam & KEY_LPARAM_ALT) != 0;
    // Flips the windowed field of the record and makes no mode change here; it comes before the
    // handler so that the handler sees the new value.
    if (alt_enter) data_.windowed ^= 1;
    // Asked again because a WM_SYSKEYDOWN may be in the queue just for the Alt+Enter test.
    if (wants_window_message(node->message)) handle_window_message(node->message, node->wparam, node->lparam);
    // Read before the delete, which ends the node.
    window_message* next = node->next;
    delete node;
    node = next;
  }
}

size_t rl_device::queued_window_messages() const {
  size_t count = 0;
  for (const window_message* node = queue_head_; node != nullptr; node = node->next) ++count;
  return count;
}

// ---- cache setters ----

void rl_device_set_scissor_rect(rl_device* device, const rl_rect& rect) {
  rl_device_data& d = cache(device);
  // pending is written before mark because the comparison reads it back; the other setters keep
  // the same order.
  d.pending.scissor = rect;
  mark(d.dirty, RL_DIRTY_SCISSOR, d, d.pending.scissor != d.committed.scissor);
}

void rl_device_set_viewport(rl_device* device, const rl_rect& rect) {
  rl_device_data& d = cache(device);
  d.pending.viewport = rect;
  mark(d.dirty, RL_DIRTY_VIEWPORT, d, viewport_differs(d.pending, d.committed));
}

void rl_device_set_depth_range(rl_device* device, float min_depth, float max_depth) {
  rl_device_data& d = cache(device);
  d.pending.depth_min = min_depth;
  d.pending.depth_max = max_depth;
  // Compares the rectangle too: otherwise setting a depth range equal to the committed one would
  // drop the bit that a new viewport had raised.
  mark(d.dirty, RL_DIRTY_VIEWPORT, d, viewport_differs(d.pending, d.committed));
}

bool rl_device_set_texture_cached(rl_device* device, uint32_t slot, const rl_texture_handle& texture) {
  // An out-of-range slot leaves the cache as it was.
  if (!slot_in_range(slot, "Texture slot")) return false;
  rl_device_data& d = cache(device);
  d.pending.textures[slot] = texture;
  mark_texture(d, slot);
  return true;
}

bool rl_device_set_sampler_cached(rl_device* device, uint32_t slot, rl_state state) {
  if (!slot_in_range(slot, "Sampler slot")) return false;
  rl_device_data& d = cache(device);
  d.pending.samplers[slot] = state;
  mark_sampler(d, slot);
  return true;
}

void rl_device_set_vertex_shader_cached(rl_device* device, const rl_vertex_shader_handle& shader) {
  rl_device_data& d = cache(device);
  d.pending.vertex_shader = shader;
  mark(d.dirty, RL_DIRTY_VERTEX_SHADER, d, d.pending.vertex_shader != d.committed.vertex_shader);
}

void rl_device_set_depth_stencil_cached(rl_device* device, rl_state state, uint32_t stencil_reference) {
  rl_device_data& d = cache(device);
  d.pending.depth_stencil = state;
  // Clears the old reference, then stores the low 8 bits at bit 9: a reference of 0x1FF is kept as
  // 0xFF.
  d.pending.packed = (d.pending.packed & ~STENCIL_REFERENCE_BITS) | ((stencil_reference & 0xFF) << 9);
  mark(d.dirty, RL_DIRTY_DEPTH_STENCIL, d, depth_stencil_differs(d.pending, d.committed));
}

void rl_device_set_index_buffer_cached(rl_device* device, const rl_buffer_handle& buffer) {
  rl_device_data& d = cache(device);
  d.pending.index_buffer = buffer;
  mark(d.dirty, RL_DIRTY_INDEX_BUFFER, d, d.pending.index_buffer != d.committed.index_buffer);
}

void rl_device_set_alpha_test_cached(rl_device* device, bool enable, uint32_t reference) {
  rl_device_data& d = cache(device);
  // Enable flag and reference are replaced in one step and the stencil bits stay. A reference
  // above 255 keeps its low 8 bits.
  d.pending.packed = (d.pending.packed & ~ALPHA_TEST_BITS) | (enable ? 1u : 0u) | ((reference & 0xFF) << 1);
  mark(d.dirty, RL_DIRTY_ALPHA_TEST, d, ((d.pending.packed ^ d.committed.packed) & ALPHA_TEST_BITS) != 0);
}

void rl_device_set_render_targets_cached(rl_device* device, const rl_color_target& color,
                                         const rl_depth_target& depth) {
  rl_device_data& d = cache(device);
  d.pending.color_target = color;
  d.pending.depth_target = depth;
  mark_targets(d);
}

bool rl_device_set_stream_cached(rl_device* device, uint32_t stream, const rl_buffer_handle& buffer, uint32_t offset,
                                 uint32_t stride, uint32_t frequency, bool instance_data) {
  if (!slot_in_range(stream, "Vertex stream")) return false;
  rl_device_data& d = cache(device);
  // The instance flag lives in the same word as the frequency. It is taken from instance_data
  // alone; the same bit in frequency is masked off.
  uint32_t word = (frequency & ~RL_STREAM_INSTANCE_DATA) | (instance_data ? RL_STREAM_INSTANCE_DATA : 0);
  d.pending.streams[stream] = {buffer, offset, stride, word};
  mark_stream(d, stream);
  return true;
}

void rl_device_set_blend_cached(rl_device* device, rl_state state) {
  rl_device_data& d = cache(device);
  d.pending.blend = state;
  mark(d.dirty, RL_DIRTY_BLEND, d, d.pending.blend != d.committed.blend);
}

void rl_device_set_rasterizer_cached(rl_device* device, rl_state state) {
  rl_device_data& d = cache(device);
  d.pending.rasterizer = state;
  mark(d.dirty, RL_DIRTY_RASTERIZER, d, d.pending.rasterizer != d.committed.rasterizer);
}

void rl_device_set_pixel_shader_cached(rl_device* device, rl_pixel_shader shader) {
  rl_device_data& d = cache(device);
  d.pending.pixel_shader = shader;
  mark(d.dirty, RL_DIRTY_PIXEL_SHADER, d, d.pending.pixel_shader != d.committed.pixel_shader);
}

void rl_device_set_vertex_format_cached(rl_device* device, rl_vertex_format format) {
  rl_device_data& d = cache(device);
  d.pending.vertex_format = format;
  mark(d.dirty, RL_DIRTY_VERTEX_FORMAT, d, d.pending.vertex_format != d.committed.vertex_format);
}

// Raises the bits of the instance streams without a comparison; rl_device_commit_streams compares
// the shifted bindings and skips those that did not change. Streams without instance data do not
// depend on this value.
void rl_device_set_first_instance(rl_device* device, uint32_t first_instance) {
  rl_device_data& d = cache(device);
  if (d.first_instance == first_instance) return;
  d.first_instance = first_instance;
  // The instance streams are weighed again at the next commit.
  d.stream_dirty |= instance_stream_mask(d.pending);
}

// ---- flush ----

void rl_device_commit_state(rl_device* device) {
  // Single states go first, then streams, textures and samplers. The streams call is made even
  // with no stream bit set, since an instance offset can require a send by itself.
  rl_device_data& d = cache(device);
  if (d.dirty != 0) send_single_states(device, d);
  rl_device_commit_streams(device);
  rl_device_commit_textures(device);
  rl_device_commit_samplers(device);
}

void rl_device_commit_streams(rl_device* device) {
  rl_device_data& d = cache(device);
  bool offset_instances = d.first_instance != 0 && !device->supports_d3d10_features();
  // committed holds shifted offsets, but the setters compare it with unshifted pending ones. With
  // 384 committed for offset 64 plus 320, a caller who now sets offset 384 clears the dirty bit
  // although 704 is needed; so while a shift applies, instance streams are weighed whether marked
  // or not.
  uint32_t weigh = d.stream_dirty | (offset_instances ? instance_stream_mask(d.pending) : 0);
  uint32_t send = 0;
  // mask & (mask - 1) drops the lowest set bit, so the loop visits the marked streams and no
  // others.
  for (uint32_t mask = weigh; mask != 0; mask &= mask - 1) {
    uint32_t i = static_cast<uint32_t>(std::countr_zero(mask));
    if (d.committed_valid == 0 || effective_stream(d, i, offset_instances) != d.committed.streams[i]) send |= 1u << i;
  }
  while (send != 0) {
    uint32_t i = highest_bit(send);
    rl_stream_binding s = effective_stream(d, i, offset_instances);
    device->set_stream_source(i, s.frequency & ~RL_STREAM_INSTANCE_DATA, s.buffer, s.offset, s.stride,
                              is_instance_stream(s));
    // The shifted binding is stored, because that is what the device was given.
    d.committed.streams[i] = s;
    send &= ~(1u << i);
  }
  d.stream_dirty = 0;
}

void rl_device_commit_textures(rl_device* device) {
  rl_device_data& d = cache(device);
  // The low half holds the texture bits; marked slots are sent from the highest down, with no
  // further comparison.
  uint32_t mask = d.texture_dirty & 0xFFFF;
  while (mask != 0) {
    uint32_t i = highest_bit(mask);
    device->set_texture(i, d.pending.textures[i]);
    d.committed.textures[i] = d.pending.textures[i];
    mask &= ~(1u << i);
  }
  // Keeps the sampler half, which rl_device_commit_samplers handles.
  d.texture_dirty &= 0xFFFF0000u;
}

void rl_device_commit_samplers(rl_device* device) {
  rl_device_data& d = cache(device);
  // The shift brings sampler bit 19 down to slot 3.
  uint32_t mask = d.texture_dirty >> 16;
  while (mask != 0) {
    uint32_t i = highest_bit(mask);
    device->set_sampler_state(i, d.pending.samplers[i]);
    d.committed.samplers[i] = d.pending.samplers[i];
    mask &= ~(1u << i);
  }
  d.texture_dirty &= 0xFFFFu;
}

void rl_device_reset_state(rl_device* device) {
  rl_device_data& d = cache(device);
  // With committed marked invalid, each setter below raises its bit even when the values match, so
  // the commit sends the full set.
  d.committed_valid = 0;
  g_resetting = true;
  rl_device_set_blend_cached(device, 0);
  rl_device_set_rasterizer_cached(device, 0);
  rl_device_set_depth_stencil_cached(device, 0, 0);
  rl_device_set_vertex_shader_cached(device, {});
  rl_device_set_pixel_shader_cached(device, 0);
  rl_device_set_vertex_format_cached(device, 0);
  rl_device_set_index_buffer_cached(device, {});
  rl_device_set_alpha_test_cached(device, false, 0);
  rl_device_set_scissor_rect(device, {0, 0, 0, 0});
  rl_device_set_viewport(device, {0, 0, static_cast<int32_t>(d.width), static_cast<int32_t>(d.height)});
  rl_device_set_depth_range(device, 0.0f, 1.0f);
  rl_device_set_render_targets_cached(device, device->get_default_color_target(), device->get_default_depth_target());
  for (uint32_t i = 0; i < RL_STREAM_COUNT; ++i) rl_device_set_stream_cached(device, i, {}, 0, 0, 0, false);
  for (uint32_t i = 0; i < RL_TEXTURE_SLOT_COUNT; ++i) {
    rl_device_set_texture_cached(device, i, {});
    rl_device_set_sampler_cached(device, i, 0);
  }
  rl_device_commit_state(device);
  // The device's own part of the reset, empty in the base class, comes after the cached states are
  // sent.
  device->reset_render_state();
  // From here on comparisons count again, so setting a value already committed raises no bit.
  d.committed_valid = 1;
  g_resetting = false;
}

bool rl_device_resetting() { return g_resetting; }

// ---- unbinding ----

void rl_device_unbind_texture(rl_device* device, const rl_texture_handle& texture) {
  // A zero handle marks an empty slot; without this test it would match the empty slots and have
  // them sent again.
  if (texture.texture == 0) return;
  rl_device_data& d = cache(device);
  for (uint32_t i = 0; i < RL_TEXTURE_SLOT_COUNT; ++i) {
    // The two blocks are tested apart, as they can hold different textures: one that is committed
    // but already replaced in pending still has to be forgotten, and the replacement goes out at
    // the next commit.
    bool held = d.committed.textures[i] == texture;
    if (held) forget(d.committed.textures[i]);
    if (d.pending.textures[i] == texture) {
      d.pending.textures[i] = {};
      held = true;
    }
    if (held) mark_texture(d, i);
  }
}

void rl_device_unbind_sampler_state(rl_device* device, rl_state state) {
  if (state == 0) return;
  rl_device_data& d = cache(device);
  for (uint32_t i = 0; i < RL_TEXTURE_SLOT_COUNT; ++i) {
    bool held = d.committed.samplers[i] == state;
    if (held) forget(d.committed.samplers[i]);
    if (d.pending.samplers[i] == state) {
      d.pending.samplers[i] = 0;
      held = true;
    }
    if (held) mark_sampler(d, i);
  }
}

void rl_device_unbind_vertex_buffer(rl_device* device, const rl_buffer_handle& buffer) {
  if (buffer.buffer == 0) return;
  rl_device_data& d = cache(device);
  for (uint32_t i = 0; i < RL_STREAM_COUNT; ++i) {
    // Matches on the buffer alone, whatever the offset or stride, and then clears the whole
    // binding.
    bool held = d.committed.streams[i].buffer == buffer;
    if (held) forget(d.committed.streams[i]);
    if (d.pending.streams[i].buffer == buffer) {
      d.pending.streams[i] = {};
      held = true;
    }
    if (held) mark_stream(d, i);
  }
}

namespace {

// One binding of the single states: forgets the committed value and clears the pending one when
// they hold the object, then weighs the dirty bit again.
template <typename T>
void unbind_single(rl_device_data& d, T rl_state_block::*field, const T& object, uint32_t bit) {
  // An empty object is skipped, as it would match an unbound state.
  if (object == T{}) return;
  bool held = d.committed.*field == object;
  if (held) forget(d.committed.*field);
  if (d.pending.*field == object) {
    d.pending.*field = T{};
    held = true;
  }
  // When committed was forgotten the bit comes out raised. When pending alone held the object,
  // pending is now empty, and the bit drops if committed is valid and empty too.
  if (held) mark(d.dirty, bit, d, !(d.pending.*field == d.committed.*field));
}

}  // namespace

void rl_device_unbind_vertex_shader(rl_device* device, const rl_vertex_shader_handle& shader) {
  unbind_single(cache(device), &rl_state_block::vertex_shader, shader, RL_DIRTY_VERTEX_SHADER);
}

void rl_device_unbind_pixel_shader(rl_device* device, rl_pixel_shader shader) {
  unbind_single(cache(device), &rl_state_block::pixel_shader, shader, RL_DIRTY_PIXEL_SHADER);
}

void rl_device_unbind_blend_state(rl_device* device, rl_state state) {
  unbind_single(cache(device), &rl_state_block::blend, state, RL_DIRTY_BLEND);
}

void rl_device_unbind_rasterizer_state(rl_device* device, rl_state state) {
  unbind_single(cache(device), &rl_state_block::rasterizer, state, RL_DIRTY_RASTERIZER);
}

void rl_device_unbind_depth_stencil_state(rl_device* device, rl_state state) {
  rl_device_data& d = cache(device);
  // unbind_single weighs the handle alone: with the object pending, an empty handle committed and
  // the references differing, it would drop the bit although the new reference still has to be
  // sent.
  unbind_single(d, &rl_state_block::depth_stencil, state, RL_DIRTY_DEPTH_STENCIL);
  // The bit covers the stencil reference too.
  mark(d.dirty, RL_DIRTY_DEPTH_STENCIL, d, depth_stencil_differs(d.pending, d.committed));
}

void rl_device_unbind_vertex_format(rl_device* device, rl_vertex_format format) {
  unbind_single(cache(device), &rl_state_block::vertex_format, format, RL_DIRTY_VERTEX_FORMAT);
}

void rl_device_unbind_index_buffer(rl_device* device, const rl_buffer_handle& buffer) {
  unbind_single(cache(device), &rl_state_block::index_buffer, buffer, RL_DIRTY_INDEX_BUFFER);
}

void rl_device_unbind_render_target_view(rl_device* device, const rl_color_target& target) {
  if (target == rl_color_target{}) return;
  rl_device_data& d = cache(device);
  if (d.committed.color_target == target) forget(d.committed.color_target);
  if (d.pending.color_target == target) d.pending.color_target = {};
  // Run even when nothing matched: the bits are worked out from the two blocks, so a second pass
  // gives the same result.
  mark_targets(d);
}

void rl_device_unbind_depth_stencil_view(rl_device* device, const rl_depth_target& target) {
  if (target == rl_depth_target{}) return;
  rl_device_data& d = cache(device);
  if (d.committed.depth_target == target) forget(d.committed.depth_target);
  if (d.pending.depth_target == target) d.pending.depth_target = {};
  mark_targets(d);
}

// ---- release with unbind ----

void rl_device_release_texture(rl_device* device, const rl_texture_handle& texture) {
  // Unbinding comes first, so that neither block names the texture once it is freed and its handle
  // may go to a new object. The releases below keep this order.
  rl_device_unbind_texture(device, texture);
  device->release_texture(texture);
}

void rl_device_release_cube_texture(rl_device* device, const rl_texture_handle& texture) {
  // Cube textures sit in the same slots as other textures, hence the shared unbind.
  rl_device_unbind_texture(device, texture);
  device->release_cube_texture(texture);
}

void rl_device_release_render_texture(rl_device* device, const rl_texture_handle& texture) {
  rl_device_unbind_texture(device, texture);
  device->release_render_texture(texture);
}

void rl_device_release_vertex_shader(rl_device* device, const rl_vertex_shader_handle& shader) {
  rl_device_unbind_vertex_shader(device, shader);
  device->release_vertex_shader(shader);
}

void rl_device_release_pixel_shader(rl_device* device, rl_pixel_shader shader) {
  rl_device_unbind_pixel_shader(device, shader);
  device->release_pixel_shader(shader);
}

void rl_device_release_blend_state(rl_device* device, rl_state state) {
  rl_device_unbind_blend_state(device, state);
  device->release_blend_state(state);
}

void rl_device_release_rasterizer_state(rl_device* device, rl_state state) {
  rl_device_unbind_rasterizer_state(device, state);
  device->release_rasterizer_state(state);
}

void rl_device_release_depth_stencil_state(rl_device* device, rl_state state) {
  rl_device_unbind_depth_stencil_state(device, state);
  device->release_depth_stencil_state(state);
}

void rl_device_release_sampler_state(rl_device* device, rl_state state) {
  rl_device_unbind_sampler_state(device, state);
  device->release_sampler_state(state);
}

void rl_device_release_vertex_format(rl_device* device, rl_vertex_format format) {
  rl_device_unbind_vertex_format(device, format);
  device->release_vertex_format(format);
}

void rl_device_release_vertex_buffer(rl_device* device, const rl_buffer_handle& buffer) {
  rl_device_unbind_vertex_buffer(device, buffer);
  device->release_vertex_buffer(buffer);
}

void rl_device_release_index_buffer(rl_device* device, const rl_buffer_handle& buffer) {
  rl_device_unbind_index_buffer(device, buffer);
  device->release_index_buffer(buffer);
}

void rl_device_release_render_target_view(rl_device* device, const rl_color_target& target) {
  rl_device_unbind_render_target_view(device, target);
  device->release_render_target_view(target);
}

void rl_device_release_depth_stencil_view(rl_device* device, const rl_depth_target& target) {
  rl_device_unbind_depth_stencil_view(device, target);
  device->release_depth_stencil_view(target);
}

// ---- multisample levels ----

uint32_t rl_device_count_multisample_levels(const rl_device* device) {
  // Runs the listing into a scratch array, so that count and list cannot disagree.
  uint32_t levels[RL_MULTISAMPLE_MODE_COUNT];
  return rl_device_list_multisample_levels(device, levels);
}

uint32_t rl_device_list_multisample_levels(const rl_device* device, uint32_t out[RL_MULTISAMPLE_MODE_COUNT]) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < RL_MULTISAMPLE_MODE_COUNT; ++i) {
    // out receives mode indices packed from the front: with modes 0 and 2 supported it begins 0, 2
    // and the result is 2. Entries past the count are not written.
    if (device->data().multisample[i].quality & RL_MULTISAMPLE_SUPPORTED) out[count++] = i;
  }
  return count;
}
