/*
 * Stands in for a render device by turning almost every call into a note and a made-up but
 * consistent answer. A call passes through note(), which raises a per-operation counter and, when
 * logging is on, appends the arguments to the log. Creates draw fresh numbers from one shared
 * counter, and only texture sizes, buffer memory and state records are remembered behind them. The
 * log and the size and buffer maps share one mutex that note() takes itself, so a method must not
 * hold it while noting. Calls that return nothing report a refused request solely through
 * set_failure().
 */
#include "platform/gfx/gfx_null_device.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/gfx/gfx_rules.h"

// Copies the text into the fixed failure_ array, cutting it to fit, so the caller's string may be
// a temporary. Passing it through "%s" keeps a percent sign in the text from being read as a
// format.
void gfx_device::set_failure(const char* text) { snprintf(failure_, sizeof(failure_), "%s", text); }

namespace {

// Indexed by the value of gfx_op, so the order must match the enum exactly. The assertion below
// catches a missing or extra name but not two that are swapped.
const char* const OP_NAMES[] = {
    "init",
    "begin_scene",
    "end_scene",
    "clear",
    "present",
    "check_device",
    "apply_display_settings",
    "resize_back_buffer",
    "create_texture",
    "create_cube_texture",
    "create_render_texture",
    "create_vertex_shader",
    "create_pixel_shader",
    "create_blend_state",
    "create_rasterizer_state",
    "create_depth_stencil_state",
    "create_sampler_state",
    "create_vertex_format",
    "create_vertex_buffer",
    "create_index_buffer",
    "create_render_target_view",
    "create_depth_stencil_view",
    "create_depth_stencil_target",
    "create_query",
    "update_texture",
    "lock_buffer",
    "unlock_buffer",
    "resolve_target",
    "read_back_target",
    "set_scissor_rect",
    "set_viewport",
    "set_texture",
    "set_vertex_shader",
    "set_pixel_shader",
    "set_blend_state",
    "set_rasterizer_state",
    "set_depth_stencil_state",
    "set_sampler_state",
    "set_vertex_format",
    "set_vs_bool_constants",
    "set_vs_float_constants",
    "set_ps_bool_constants",
    "set_ps_float_constants",
    "set_alpha_test",
    "set_render_targets",
    "set_index_buffer",
    "set_stream_source",
    "reset_render_state",
    "release_texture",
    "release_vertex_shader",
    "release_pixel_shader",
    "release_blend_state",
    "release_rasterizer_state",
    "release_depth_stencil_state",
    "release_sampler_state",
    "release_vertex_format",
    "release_buffer",
    "release_render_target_view",
    "release_depth_stencil_view",
    "release_query",
    "draw",
    "draw_user",
    "draw_indexed",
    "begin_query",
    "end_query",
    "query_result",
};
static_assert(std::size(OP_NAMES) == GFX_OP_COUNT, "one name per operation");

// A double holds integers exactly up to 2^53, and handles count up from 1, so the logged number
// still identifies the object.
double as_arg(gfx_object handle) { return static_cast<double>(handle); }

}  // namespace

// The bounds test covers gfx_op::count and any value cast from outside the enum; both give "?"
// instead of reading past the table.
const char* gfx_op_name(gfx_op op) {
  size_t index = static_cast<size_t>(op);
  return index < GFX_OP_COUNT ? OP_NAMES[index] : "?";
}

std::string gfx_call_text(const gfx_call& call) {
  std::string text = gfx_op_name(call.op);
  char number[32];
  for (uint8_t i = 0; i < call.arg_count; ++i) {
    // Nine significant digits are enough to tell any two floats apart, but larger integers get
    // rounded in the text: 4294967295 prints as 4.2949673e+09. Use log() rather than the text when
    // the exact value matters.
    snprintf(number, sizeof(number), " %.9g", call.args[i]);
    text += number;
  }
  return text;
}

gfx_null_config gfx_null_d3d10_profile() { return gfx_null_config{}; }

// Differs from the other profile in this one flag; the rest, such as max_samples at 8, stays at
// the defaults.
gfx_null_config gfx_null_d3d9_profile() {
  gfx_null_config config;
  config.d3d10_features = false;
  return config;
}

// Takes the first four handles for the default targets: 1 and 2 for the colour texture and view, 3
// and 4 for the depth pair. The first object created afterwards therefore gets 5. These textures
// get no size record, so texture_size() answers false for them.
gfx_null_device::gfx_null_device(const gfx_null_config& config) : config_(config) {
  gfx_object back = next_handle();
  back_buffer_ = {back, next_handle(), 0};
  depth_buffer_ = {next_handle(), next_handle()};
}

// Every recorded operation ends up here. The counter is raised before the logging test, so counts
// stay complete while the log is off, and the off path neither takes the lock nor builds a record.
void gfx_null_device::note(gfx_op op, std::initializer_list<double> args) {
  counts_[static_cast<size_t>(op)].fetch_add(1, std::memory_order_relaxed);
  if (!logging_.load(std::memory_order_relaxed)) return;
  gfx_call call{op, 0, {}};
  for (double value : args) {
    // The record has room for seven arguments and further ones are dropped silently. clear() and
    // draw_indexed() already use all seven, so a longer call needs a larger array in gfx_call and
    // a new limit here.
    if (call.arg_count < 7) call.args[call.arg_count++] = value;
  }
  std::lock_guard<std::mutex> hold(lock_);
  // With several threads the log order is the order in which they got the lock, which can differ
  // from the order in which they raised the counters.
  log_.push_back(call);
}

// Returns a copy made under the lock, so the caller can walk it while other threads keep logging.
std::vector<gfx_call> gfx_null_device::log() const {
  std::lock_guard<std::mutex> hold(lock_);
  return log_;
}

std::vector<std::string> gfx_null_device::log_text() const {
  std::vector<std::string> lines;
  // Loops over the copy from log(), so the slow text formatting runs without holding the lock.
  for (const gfx_call& call : log()) lines.push_back(gfx_call_text(call));
  return lines;
}

std::vector<std::string> gfx_null_device::log_text(gfx_op only) const {
  std::vector<std::string> lines;
  for (const gfx_call& call : log()) {
    if (call.op == only) lines.push_back(gfx_call_text(call));
  }
  return lines;
}

// Empties the log only; the counters have their own reset_counts().
void gfx_null_device::clear_log() {
  std::lock_guard<std::mutex> hold(lock_);
  log_.clear();
}

// Each counter is read on its own, so the sum is not a snapshot of one moment if other threads are
// still making calls.
uint64_t gfx_null_device::total_calls() const {
  uint64_t total = 0;
  for (const auto& count : counts_) total += count.load(std::memory_order_relaxed);
  return total;
}

void gfx_null_device::reset_counts() {
  for (auto& count : counts_) count.store(0, std::memory_order_relaxed);
}

uint32_t gfx_null_device::buffer_size(const gfx_buffer& buffer) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = buffers_.find(buffer.buffer);
  return found == buffers_.end() ? 0 : found->second.size;
}

// ---- bring-up, frames and presentation ----

bool gfx_null_device::init(const gfx_display_params& params) {
  // Noted before the failure switch is looked at, so a failed start still shows in the counts and
  // the log. applied_ changes only on success.
  note(gfx_op::init, {double(params.width), double(params.height), double(params.windowed)});
  if (config_.fail_init) {
    set_failure("The null device was told to fail.");
    return false;
  }
  applied_ = params;
  return true;
}

void gfx_null_device::begin_scene() { note(gfx_op::begin_scene, {}); }
void gfx_null_device::end_scene() { note(gfx_op::end_scene, {}); }

void gfx_null_device::clear(const float color[4], uint32_t flags, float depth, uint32_t stencil) {
  note(gfx_op::clear, {color[0], color[1], color[2], color[3], double(flags), depth, double(stencil)});
}

bool gfx_null_device::present(bool vsync) {
  note(gfx_op::present, {double(vsync)});
  // True means the device is lost, not that the frame was shown.
  return config_.lost;
}

// A status set by the owner wins over the comparison. Otherwise the answer is "needs reset" until
// init(), apply_display_settings() or resize_back_buffer() has made the four compared fields equal
// to the request.
gfx_device_status gfx_null_device::check_device(const gfx_display_params& requested) {
  note(gfx_op::check_device, {});
  if (config_.status != GFX_DEVICE_READY) return config_.status;
  bool same = requested.width == applied_.width && requested.height == applied_.height &&
              requested.windowed == applied_.windowed && requested.vsync == applied_.vsync;
  return same ? GFX_DEVICE_READY : GFX_DEVICE_NEEDS_RESET;
}

bool gfx_null_device::apply_display_settings(const gfx_display_params& requested) {
  note(gfx_op::apply_display_settings, {double(requested.width), double(requested.height), double(requested.windowed)});
  applied_ = requested;
  return true;
}

void gfx_null_device::resize_back_buffer(uint32_t width, uint32_t height) {
  note(gfx_op::resize_back_buffer, {double(width), double(height)});
  // Only the size changes; the windowed and vsync values of the last applied settings stay, and
  // check_device() still compares them.
  applied_.width = width;
  applied_.height = height;
}

uint32_t gfx_null_device::multisample_quality_levels(uint32_t samples) const {
  // Clearing the lowest set bit leaves zero only for a power of two: 4 & 3 is 0, while 6 & 5 is 4.
  // Zero needs its own test because it would pass too. With the default limit of 8, a request for
  // 4 gives one level and requests for 6 or 16 give none.
  bool power_of_two = samples != 0 && (samples & (samples - 1)) == 0;
  return power_of_two && samples <= config_.max_samples ? 1 : 0;
}

// There is a single adapter, number 0; any other number has no modes, which also makes
// display_modes() write nothing for it.
uint32_t gfx_null_device::display_mode_count(uint32_t adapter) {
  return adapter == 0 ? static_cast<uint32_t>(config_.modes.size()) : 0;
}

uint32_t gfx_null_device::display_modes(uint32_t adapter, gfx_display_mode* out, uint32_t capacity) {
  uint32_t count = display_mode_count(adapter);
  // Clamped to the caller's array, so the return value is the number written and can be smaller
  // than display_mode_count().
  if (count > capacity) count = capacity;
  for (uint32_t i = 0; i < count; ++i) out[i] = config_.modes[i];
  return count;
}

bool gfx_null_device::desktop_mode(uint32_t adapter, gfx_display_mode* out) {
  // The last mode of the list plays the desktop, 1920 by 1080 by default, so the order of
  // config_.modes matters. On false, out is left untouched.
  if (adapter != 0 || config_.modes.empty()) return false;
  *out = config_.modes.back();
  return true;
}

// ---- creates ----

gfx_texture gfx_null_device::make_texture(gfx_op op, uint32_t width, uint32_t height, uint32_t levels,
                                          uint32_t format) {
  // Each texture uses up two handles. The first one identifies it in the log and is the key of its
  // size record; a braced list is evaluated left to right, so the numbering is repeatable in a
  // single-threaded run.
  gfx_texture texture{next_handle(), next_handle(), format};
  note(op, {as_arg(texture.texture), double(width), double(height), double(levels), double(format)});
  // Locked only after note() has returned: note() may take the same mutex, which is not recursive,
  // and would deadlock if it were already held.
  std::lock_guard<std::mutex> hold(lock_);
  textures_[texture.texture] = {width, height, levels};
  return texture;
}

gfx_texture gfx_null_device::create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t,
                                            uint32_t, const void*) {
  return make_texture(gfx_op::create_texture, width, height, levels, format);
}

gfx_texture gfx_null_device::create_cube_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                                 uint32_t, uint32_t, const void*) {
  // The incoming height covers all six faces, so a 256 by 1536 request is logged and remembered as
  // 256 by 256, and texture_size() reports the size of one face.
  return make_texture(gfx_op::create_cube_texture, width, height / 6, levels, format);
}

gfx_texture gfx_null_device::create_render_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                                   uint32_t, uint32_t) {
  return make_texture(gfx_op::create_render_texture, width, height, levels, format);
}

// The code bytes are never read; only their size reaches the log. The shader takes two handles,
// and the first is the one that later set and release calls log.
gfx_vertex_shader gfx_null_device::create_vertex_shader(const void*, uint32_t size) {
  gfx_vertex_shader shader{next_handle(), next_handle()};
  note(gfx_op::create_vertex_shader, {as_arg(shader.shader), double(size)});
  return shader;
}

gfx_pixel_shader gfx_null_device::create_pixel_shader(const void*, uint32_t size) {
  gfx_pixel_shader shader = next_handle();
  note(gfx_op::create_pixel_shader, {as_arg(shader), double(size)});
  return shader;
}

// Shared by the four state creates. The cache gets a callback that supplies a new handle when it
// needs one, and a full pool is reported through the failure text while the cache's answer is
// passed on unchanged.
template <typename Desc>
gfx_state gfx_null_device::make_state(gfx_state_cache<Desc>& cache, const Desc& desc) {
  bool full = false;
  gfx_state state = cache.acquire(
      desc, [this](const Desc&) { return next_handle(); }, &full);
  if (full) set_failure("The state record pool is full.");
  return state;
}

gfx_state gfx_null_device::create_blend_state(const gfx_blend_desc& d) {
  // Acquired before the note so that the resulting handle can be the first logged argument. The
  // counter thus counts requests, not distinct states; the other three state creates work the same
  // way.
  gfx_state state = make_state(blend_states_, d);
  note(gfx_op::create_blend_state, {as_arg(state), double(d.enable), double(d.source), double(d.destination),
                                    double(d.operation), double(d.write_mask)});
  return state;
}

gfx_state gfx_null_device::create_rasterizer_state(const gfx_rasterizer_desc& d) {
  gfx_state state = make_state(rasterizer_states_, d);
  note(gfx_op::create_rasterizer_state,
       {as_arg(state), double(d.fill), double(d.cull), double(d.depth_bias), double(d.scissor), double(d.multisample)});
  return state;
}

gfx_state gfx_null_device::create_depth_stencil_state(const gfx_depth_stencil_desc& d) {
  gfx_state state = make_state(depth_stencil_states_, d);
  note(gfx_op::create_depth_stencil_state, {as_arg(state), double(d.depth_enable), double(d.depth_write),
                                            double(d.depth_compare), double(d.stencil_enable)});
  return state;
}

gfx_state gfx_null_device::create_sampler_state(const gfx_sampler_desc& d) {
  gfx_state state = make_state(sampler_states_, d);
  note(gfx_op::create_sampler_state, {as_arg(state), double(d.min_filter), double(d.address_u), double(d.address_v),
                                      double(d.address_w), double(d.border_color)});
  return state;
}

// State handles of all kinds come from the one counter, so a handle belongs to at most one cache
// and the other three add zero to the sum.
uint32_t gfx_null_device::state_count(gfx_state state) const {
  return blend_states_.count(state) + rasterizer_states_.count(state) + depth_stencil_states_.count(state) +
         sampler_states_.count(state);
}

gfx_vertex_format gfx_null_device::create_vertex_format(uint32_t index, const gfx_vertex_element*, uint32_t count) {
  // An empty element list yields handle 0, the value no real object ever has, but the call is
  // still noted.
  gfx_vertex_format format = count > 0 ? next_handle() : 0;
  note(gfx_op::create_vertex_format, {as_arg(format), double(index), double(count)});
  return format;
}

gfx_buffer gfx_null_device::make_buffer(gfx_op op, uint32_t size, uint32_t index_size) {
  gfx_buffer buffer{next_handle(), index_size};
  note(op, {as_arg(buffer.buffer), double(size)});
  std::lock_guard<std::mutex> hold(lock_);
  // The handle is new, so indexing the map creates an empty record. Its memory stays null until
  // lock_buffer() first needs it.
  buffers_[buffer.buffer].size = size;
  return buffer;
}

gfx_buffer gfx_null_device::create_vertex_buffer(const void*, uint32_t size, uint32_t) {
  // Vertex buffers carry an index size of 0, as they have no indices.
  return make_buffer(gfx_op::create_vertex_buffer, size, 0);
}

gfx_buffer gfx_null_device::create_index_buffer(const void*, uint32_t size, uint32_t index_size, uint32_t) {
  return make_buffer(gfx_op::create_index_buffer, size, index_size);
}

gfx_color_target gfx_null_device::create_render_target_view(const gfx_texture& texture) {
  // The target keeps the texture's own handle and adds a new one for the view. Logging both lets a
  // reader connect set_render_targets, which logs views, with resolve_target, which logs textures.
  gfx_color_target target{texture.texture, next_handle(), 0};
  note(gfx_op::create_render_target_view, {as_arg(target.view), as_arg(texture.texture)});
  return target;
}

gfx_depth_target gfx_null_device::create_depth_stencil_view(const gfx_texture& texture) {
  gfx_depth_target target{texture.texture, next_handle()};
  note(gfx_op::create_depth_stencil_view, {as_arg(target.view), as_arg(texture.texture)});
  return target;
}

gfx_depth_target gfx_null_device::create_depth_stencil_target(uint32_t width, uint32_t height, uint32_t, uint32_t) {
  gfx_depth_target target{next_handle(), next_handle()};
  note(gfx_op::create_depth_stencil_target, {as_arg(target.view), double(width), double(height)});
  std::lock_guard<std::mutex> hold(lock_);
  // Unlike create_depth_stencil_view(), this makes a texture of its own, so it records a size with
  // one level and texture_size() can answer for it.
  textures_[target.texture] = {width, height, 1};
  return target;
}

gfx_query gfx_null_device::create_query() {
  gfx_query query = next_handle();
  note(gfx_op::create_query, {as_arg(query)});
  return query;
}

// ---- resource contents ----

void gfx_null_device::update_texture(const gfx_texture& texture, const void*, uint32_t pitch) {
  // The pixels are ignored; the pitch is the only trace of them.
  note(gfx_op::update_texture, {as_arg(texture.texture), double(pitch)});
}

// Answers from the record stored at creation. For an unknown or released texture it returns false
// and leaves the outputs unwritten.
bool gfx_null_device::texture_size(const gfx_texture& texture, uint32_t* width, uint32_t* height, uint32_t* levels) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = textures_.find(texture.texture);
  if (found == textures_.end()) return false;
  *width = found->second.width;
  *height = found->second.height;
  *levels = found->second.levels;
  return true;
}

// The mode is only logged: every lock sees the bytes left by earlier ones, whichever mode is asked
// for. A null result means an unknown buffer, a range past its end or no memory, and only the last
// sets the failure text.
void* gfx_null_device::lock_buffer(const gfx_buffer& buffer, uint32_t offset, uint32_t size, gfx_lock_mode mode) {
  note(gfx_op::lock_buffer, {as_arg(buffer.buffer), double(offset), double(size), double(mode)});
  std::lock_guard<std::mutex> hold(lock_);
  auto found = buffers_.find(buffer.buffer);
  if (found == buffers_.end()) return nullptr;
  // Size 0 locks to the end of the buffer.
  buffer_record& record = found->second;
  // Summed in 64 bits so a large offset cannot wrap round to a small end. For a 256-byte buffer,
  // offset 192 with size 64 ends at 256 and passes, while offset 193 ends at 257 and is refused.
  uint64_t end = uint64_t(offset) + (size == 0 ? 0 : size);
  if (end > record.size || offset > record.size) return nullptr;
  // The extra byte makes the request non-zero for an empty buffer, since calloc(0) may return null
  // and would look like a failure.
  if (!record.bytes) record.bytes.reset(static_cast<uint8_t*>(std::calloc(record.size + 1, 1)));
  if (!record.bytes) {
    set_failure("The null device has no memory for a buffer.");
    return nullptr;
  }
  // The pointer stays valid after the mutex is dropped: the block is on the heap and does not move
  // when the map grows. It dies with release_buffer().
  return record.bytes.get() + offset;
}

// Only recorded. The memory stays with the buffer, and nothing checks that locks and unlocks come
// in pairs.
void gfx_null_device::unlock_buffer(const gfx_buffer& buffer) { note(gfx_op::unlock_buffer, {as_arg(buffer.buffer)}); }

// Nothing is copied. The destination is logged first here, while read_back_target() logs the
// source first, each following its own parameter order.
void gfx_null_device::resolve_target(const gfx_texture& destination, const gfx_color_target& source) {
  note(gfx_op::resolve_target, {as_arg(destination.texture), as_arg(source.texture)});
}

void gfx_null_device::read_back_target(const gfx_color_target& source, const gfx_texture& destination) {
  note(gfx_op::read_back_target, {as_arg(source.texture), as_arg(destination.texture)});
}

// ---- bindings ----

void gfx_null_device::set_scissor_rect(const gfx_rect& r) {
  note(gfx_op::set_scissor_rect, {double(r.left), double(r.top), double(r.right), double(r.bottom)});
}

void gfx_null_device::set_viewport(const gfx_rect& r, float min_depth, float max_depth) {
  note(gfx_op::set_viewport, {double(r.left), double(r.top), double(r.right), double(r.bottom), min_depth, max_depth});
}

void gfx_null_device::set_texture(uint32_t slot, const gfx_texture& texture) {
  note(gfx_op::set_texture, {double(slot), as_arg(texture.texture)});
}

void gfx_null_device::set_vertex_shader(const gfx_vertex_shader& shader) {
  note(gfx_op::set_vertex_shader, {as_arg(shader.shader)});
}

void gfx_null_device::set_pixel_shader(gfx_pixel_shader shader) { note(gfx_op::set_pixel_shader, {as_arg(shader)}); }
void gfx_null_device::set_blend_state(gfx_state state) { note(gfx_op::set_blend_state, {as_arg(state)}); }
void gfx_null_device::set_rasterizer_state(gfx_state state) { note(gfx_op::set_rasterizer_state, {as_arg(state)}); }

void gfx_null_device::set_depth_stencil_state(gfx_state state, uint32_t stencil_reference) {
  note(gfx_op::set_depth_stencil_state, {as_arg(state), double(stencil_reference)});
}

void gfx_null_device::set_sampler_state(uint32_t slot, gfx_state state) {
  note(gfx_op::set_sampler_state, {double(slot), as_arg(state)});
}

void gfx_null_device::set_vertex_format(gfx_vertex_format format) { note(gfx_op::set_vertex_format, {as_arg(format)}); }

void gfx_null_device::note_constants(gfx_op op, uint32_t first, const int32_t* data, uint32_t count) {
  // Only the first integer is logged, and a count of 0 leaves data unread, so it may then be null.
  note(op, {double(first), double(count), count > 0 ? double(data[0]) : 0.0});
}

// One float register is four values, so a non-zero count requires at least four readable floats.
// With a count of 0 the log shows four zeros without touching v.
void gfx_null_device::note_constants(gfx_op op, uint32_t first, const float* v, uint32_t count) {
  bool any = count > 0;
  note(op, {double(first), double(count), any ? v[0] : 0.0, any ? v[1] : 0.0, any ? v[2] : 0.0, any ? v[3] : 0.0});
}

void gfx_null_device::set_vs_bool_constants(uint32_t first, const int32_t* data, uint32_t count) {
  // Noted before the range check, so a write that is out of range appears in the log as well as in
  // the failure text. The other constant setters keep this order.
  note_constants(gfx_op::set_vs_bool_constants, first, data, count);
  if (!gfx_constants_fit(first, count, GFX_INT_REGISTERS)) set_failure("A constant write past its block is refused.");
}

void gfx_null_device::set_vs_float_constants(uint32_t first, const float* data, uint32_t count) {
  note_constants(gfx_op::set_vs_float_constants, first, data, count);
  if (!gfx_constants_fit(first, count, GFX_FLOAT_REGISTERS)) set_failure("A constant write past its block is refused.");
}

void gfx_null_device::set_ps_bool_constants(uint32_t first, const int32_t* data, uint32_t count) {
  note_constants(gfx_op::set_ps_bool_constants, first, data, count);
  if (!gfx_constants_fit(first, count, GFX_INT_REGISTERS)) set_failure("A constant write past its block is refused.");
}

void gfx_null_device::set_ps_float_constants(uint32_t first, const float* data, uint32_t count) {
  note_constants(gfx_op::set_ps_float_constants, first, data, count);
  if (!gfx_constants_fit(first, count, GFX_FLOAT_REGISTERS)) set_failure("A constant write past its block is refused.");
}

void gfx_null_device::set_alpha_test(bool enable, uint32_t reference) {
  note(gfx_op::set_alpha_test, {double(enable), double(reference)});
}

void gfx_null_device::set_render_targets(const gfx_color_target& color, const gfx_depth_target& depth) {
  // Logs the views, not the textures; match them with the create calls to find the texture behind
  // a target.
  note(gfx_op::set_render_targets, {as_arg(color.view), as_arg(depth.view)});
}

void gfx_null_device::set_index_buffer(const gfx_buffer& buffer) {
  note(gfx_op::set_index_buffer, {as_arg(buffer.buffer)});
}

void gfx_null_device::set_stream_source(uint32_t stream, uint32_t frequency, const gfx_buffer& buffer, uint32_t offset,
                                        uint32_t stride, bool instance_data) {
  note(gfx_op::set_stream_source, {double(stream), double(frequency), as_arg(buffer.buffer), double(offset),
                                   double(stride), double(instance_data)});
}

void gfx_null_device::reset_render_state() { note(gfx_op::reset_render_state, {}); }

// ---- releases ----

void gfx_null_device::release_texture(const gfx_texture& texture) {
  note(gfx_op::release_texture, {as_arg(texture.texture)});
  std::lock_guard<std::mutex> hold(lock_);
  // Forgets the size, so texture_size() fails for this handle from now on. Erasing an unknown
  // handle does nothing, and handles are not reused.
  textures_.erase(texture.texture);
}

void gfx_null_device::release_vertex_shader(const gfx_vertex_shader& shader) {
  note(gfx_op::release_vertex_shader, {as_arg(shader.shader)});
}

void gfx_null_device::release_pixel_shader(gfx_pixel_shader shader) {
  note(gfx_op::release_pixel_shader, {as_arg(shader)});
}
void gfx_null_device::release_blend_state(gfx_state state) {
  note(gfx_op::release_blend_state, {as_arg(state)});
  // The callback is empty because a state handle is just a number with nothing behind it to
  // destroy. The other state releases pass the same empty callback.
  blend_states_.release(state, [](uintptr_t) {});
}

void gfx_null_device::release_rasterizer_state(gfx_state state) {
  note(gfx_op::release_rasterizer_state, {as_arg(state)});
  rasterizer_states_.release(state, [](uintptr_t) {});
}

void gfx_null_device::release_depth_stencil_state(gfx_state state) {
  note(gfx_op::release_depth_stencil_state, {as_arg(state)});
  depth_stencil_states_.release(state, [](uintptr_t) {});
}

void gfx_null_device::release_sampler_state(gfx_state state) {
  note(gfx_op::release_sampler_state, {as_arg(state)});
  sampler_states_.release(state, [](uintptr_t) {});
}

void gfx_null_device::release_vertex_format(gfx_vertex_format format) {
  note(gfx_op::release_vertex_format, {as_arg(format)});
}

void gfx_null_device::release_buffer(const gfx_buffer& buffer) {
  note(gfx_op::release_buffer, {as_arg(buffer.buffer)});
  std::lock_guard<std::mutex> hold(lock_);
  // Dropping the record also frees the memory, so any pointer obtained from lock_buffer() is
  // invalid after this.
  buffers_.erase(buffer.buffer);
}

void gfx_null_device::release_render_target_view(const gfx_color_target& target) {
  note(gfx_op::release_render_target_view, {as_arg(target.view)});
}

void gfx_null_device::release_depth_stencil_view(const gfx_depth_target& target) {
  note(gfx_op::release_depth_stencil_view, {as_arg(target.view)});
  std::lock_guard<std::mutex> hold(lock_);
  textures_.erase(target.texture);
}

void gfx_null_device::release_query(gfx_query query) { note(gfx_op::release_query, {as_arg(query)}); }

// ---- draws and queries ----

void gfx_null_device::draw(gfx_primitive kind, uint32_t first_vertex, uint32_t primitive_count,
                           uint32_t first_instance) {
  note(gfx_op::draw, {double(kind), double(first_vertex), double(primitive_count), double(first_instance)});
}

void gfx_null_device::draw_user(gfx_primitive kind, uint32_t primitive_count, const void*, uint32_t stride) {
  note(gfx_op::draw_user, {double(kind), double(primitive_count), double(stride)});
  char reason[128];
  // The draw is already noted by now. The method returns nothing, so the failure text is the
  // caller's only sign that the vertices did not fit.
  if (!gfx_user_draw_fits(kind, primitive_count, stride, reason, sizeof(reason))) set_failure(reason);
}

void gfx_null_device::draw_indexed(gfx_primitive kind, int32_t base_vertex, uint32_t min_index, uint32_t vertex_count,
                                   uint32_t first_index, uint32_t primitive_count, uint32_t first_instance) {
  note(gfx_op::draw_indexed, {double(kind), double(base_vertex), double(min_index), double(vertex_count),
                              double(first_index), double(primitive_count), double(first_instance)});
}

void gfx_null_device::begin_query(gfx_query query) { note(gfx_op::begin_query, {as_arg(query)}); }
void gfx_null_device::end_query(gfx_query query) { note(gfx_op::end_query, {as_arg(query)}); }

// Every query gets the configured answer, whether or not it was begun or ended. The wait flag is
// only logged: even with -1 configured, the call returns at once, so a caller that loops until a
// result arrives would never finish.
int32_t gfx_null_device::query_result(gfx_query query, bool wait) {
  note(gfx_op::query_result, {as_arg(query), double(wait)});
  return config_.query_result;
}
