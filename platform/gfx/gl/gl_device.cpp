#include "platform/gfx/gl/gl_device_impl.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>

#include "platform/png_file.h"
#include "platform/window.h"

// Threads and contexts: every context of a device is in one share group. The main context is
// held by one thread at a time (bind/release at the renderer's hand-off); other threads that
// create or fill resources take a worker context, which finishes its commands before each
// create, unlock or update returns (glFinish), so a handle never reaches another context before
// its object is complete. Framebuffer objects are not shared: only the main context caches them,
// worker contexts make and delete one when they must clear a new view.

namespace {

thread_local gl_device* t_device;
thread_local void* t_context;

SDL_Window* window() { return static_cast<SDL_Window*>(os_window_handle()); }

void prepare_context() {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glEnable(GL_FRAMEBUFFER_SRGB);
}

bool make_current(gl_device* device, void* context) {
  if (SDL_GL_MakeCurrent(window(), context) != 0) return false;
  t_device = context ? device : nullptr;
  t_context = context;
  // SDL keeps the current context in thread storage that it frees only for its own threads.
  if (!context) SDL_TLSCleanup();
  return true;
}

// Mesa's driver (".../dri/NAME_dri.so") is unloaded when video stops, and the allocations it
// keeps would then show as leaks of an unknown module under the leak checker. Pinning it keeps it
// loaded until the process ends.
int pin_driver(dl_phdr_info* info, size_t, void*) {
  const char* name = info->dlpi_name;
  if (name != nullptr && strstr(name, "/dri/") != nullptr) dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

}  // namespace

std::unique_ptr<gfx_device> gfx_gl_device_create(const gfx_gl_options& options) {
  return std::unique_ptr<gfx_device>(new (std::nothrow) gl_device(options));
}

bool gfx_gl_bind_thread(gfx_device* device) { return static_cast<gl_device*>(device)->bind_thread(); }
void gfx_gl_release_thread(gfx_device* device) { static_cast<gl_device*>(device)->release_thread(); }
void gfx_gl_detach_thread(gfx_device* device) { static_cast<gl_device*>(device)->detach_thread(); }
uint32_t gfx_gl_free_worker_contexts(gfx_device* device) {
  return static_cast<gl_device*>(device)->free_worker_contexts();
}
bool gfx_gl_capture(gfx_device* device, const gfx_color_target* target, gfx_image* out) {
  return static_cast<gl_device*>(device)->capture(target, out);
}
bool gfx_gl_read_texture(gfx_device* device, const gfx_texture& texture, uint32_t level, uint32_t face,
                         gfx_image* out) {
  return static_cast<gl_device*>(device)->read_texture(texture, level, face, out);
}
bool gfx_gl_targets_complete(gfx_device* device, const gfx_color_target& color, const gfx_depth_target& depth) {
  return static_cast<gl_device*>(device)->targets_complete(color, depth);
}
bool gfx_gl_has_s3tc(gfx_device* device) { return static_cast<gl_device*>(device)->has_s3tc(); }

// ---- contexts ----

gl_device::~gl_device() {
  if (!main_.context) return;
  if (t_context != main_.context) make_current(this, main_.context);
  if (options_.capture_file != nullptr) write_capture();
  end_drawing();
  for (gl_framebuffer& f : framebuffers_) glDeleteFramebuffers(1, &f.name);
  for (gl_texture* t : {back_buffer_, depth_buffer_, presented_}) {
    if (t) drop_texture(t);
  }
  make_current(nullptr, nullptr);
  for (gl_context_slot& w : workers_) SDL_GL_DeleteContext(w.context);
  SDL_GL_DeleteContext(main_.context);
}

// The last presented frame that had anything drawn in it, as PNG (ZVK_CAPTURE of the game).
void gl_device::write_capture() {
  gfx_image image;
  if (!presented_) {
    fprintf(stderr, "zvk: capture: nothing was drawn before the game quit; %s is not written\n", options_.capture_file);
  } else if (!read_pixels(presented_, &image)) {
    fprintf(stderr, "zvk: capture: the last frame cannot be read; %s is not written\n", options_.capture_file);
  } else if (!os_png_write(options_.capture_file, image.width, image.height, image.rgba.data())) {
    fprintf(stderr, "zvk: capture: %s: %s\n", options_.capture_file, os_png_error());
  }
}

bool gl_device::on_main_context() const { return t_context && t_context == main_.context; }

bool gl_device::ensure_context() {
  if (t_device == this && t_context) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  std::thread::id me = std::this_thread::get_id();
  if (main_.taken && main_.owner == me) return make_current(this, main_.context);
  gl_context_slot* free_slot = nullptr;
  for (gl_context_slot& w : workers_) {
    if (w.taken && w.owner == me) return make_current(this, w.context);
    if (!w.taken && !free_slot) free_slot = &w;
  }
  if (!free_slot) {
    set_failure("No GL context is free for this thread.");
    return false;
  }
  free_slot->taken = true;
  free_slot->owner = me;
  return make_current(this, free_slot->context);
}

void gl_device::finish_if_worker() {
  if (!on_main_context()) glFinish();
}

bool gl_device::bind_thread() {
  if (!main_.context) return true;  // not brought up yet: `init` makes the context on its thread
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::thread::id me = std::this_thread::get_id();
    if (main_.taken && main_.owner != me) {
      set_failure("Another thread holds the GL device's main context.");
      return false;
    }
    main_.taken = true;
    main_.owner = me;
  }
  return make_current(this, main_.context);
}

void gl_device::release_thread() {
  if (!on_main_context()) return;
  glFlush();
  make_current(nullptr, nullptr);
  std::lock_guard<std::mutex> lock(mutex_);
  main_.taken = false;
}

uint32_t gl_device::free_worker_contexts() {
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t free = 0;
  for (const gl_context_slot& w : workers_) free += w.taken ? 0u : 1u;
  return free;
}

void gl_device::detach_thread() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::thread::id me = std::this_thread::get_id();
  for (gl_context_slot& w : workers_) {
    if (!w.taken || w.owner != me) continue;
    if (t_context == w.context) {
      glFinish();
      make_current(nullptr, nullptr);
    }
    w.taken = false;
  }
}

// ---- bring-up ----

bool gl_device::init(const gfx_display_params& params) {
  if (main_.context) {
    set_failure("The GL device is already up.");
    return false;
  }
  os_window_use_gl(true);
  if (!os_window_exists() &&
      !os_window_open(static_cast<int>(params.width), static_cast<int>(params.height), !params.windowed)) {
    set_failure(os_last_error());
    return false;
  }
  if (!os_window_is_gl()) {
    set_failure("The window was opened without OpenGL.");
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  main_.context = SDL_GL_CreateContext(window());
  if (!main_.context) {
    set_failure("Failed to initialize Direct3D: Video card does not support Shader Model 3.0.");
    return false;
  }
  make_current(this, main_.context);
  prepare_context();
  dl_iterate_phdr(pin_driver, nullptr);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  workers_.resize(options_.worker_contexts);
  for (gl_context_slot& w : workers_) {
    w.context = SDL_GL_CreateContext(window());  // current until the main one is made current again
    if (w.context) prepare_context();
    make_current(this, main_.context);
    if (!w.context) {
      set_failure("Failed to create Direct3D device.");
      return false;
    }
  }
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  main_.taken = true;
  main_.owner = std::this_thread::get_id();
  if (!check_capabilities() || !init_drawing()) return false;
  if (!make_back_buffer(params.width, params.height)) return false;
  applied_ = params;
  vsync_ = params.vsync;
  set_render_targets(default_color_target(), default_depth_target());
  set_viewport({0, 0, int32_t(params.width), int32_t(params.height)}, 0.0f, 1.0f);
  return true;
}

// Stand-ins for the capability checks of the Direct3D 9 start-up, with their texts.
bool gl_device::check_capabilities() {
  if (epoxy_gl_version() < 33 || !epoxy_is_desktop_gl()) {
    set_failure("Failed to initialize Direct3D: Video card does not support Shader Model 3.0.");
    return false;
  }
  s3tc_ =
      !options_.no_s3tc && epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc") &&
      (epoxy_has_gl_extension("GL_EXT_texture_sRGB") || epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc_srgb"));
  struct probe {
    uint32_t code;
    const char* failure;
  };
  const probe probes[] = {
      {7, "Failed to initialize Direct3D: Video card does not support sRGB correction."},
      {17,
       "Failed to initialize Direct3D: Video card does not support filtering and blending of floating point "
       "render textures."},
      {25, "Failed to initialize Direct3D."},
  };
  for (const probe& p : probes) {
    gl_texture* t = new_texture(p.code, GL_TEXTURE_2D, 4, 4, 1, 1);
    bool depth = t && t->format.kind == GL_KIND_DEPTH;
    bool complete = t && targets_complete_of(depth ? nullptr : t, depth ? t : nullptr);
    if (t) drop_texture(t);
    if (!complete) {
      set_failure(p.failure);
      return false;
    }
  }
  GLint color = 1, depth = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples_);
  glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &color);
  glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &depth);
  if (color < max_samples_) max_samples_ = color;
  if (depth < max_samples_) max_samples_ = depth;
  return true;
}

uint32_t gl_device::multisample_quality_levels(uint32_t samples) const {
  bool power_of_two = samples && (samples & (samples - 1)) == 0;
  return power_of_two && samples <= static_cast<uint32_t>(max_samples_) ? 1 : 0;
}

// ---- frames ----

// The user-vertex ring starts again with a discard in the next scene.
void gl_device::end_scene() {
  if (!ensure_context()) return;
  glFlush();
  ring_discard_ = true;
  ring_offset_ = 0;
}

bool gl_device::present(bool vsync) {
  if (!ensure_context() || !back_buffer_) return false;
  int interval = vsync ? 1 : 0;
  if (swap_interval_ != interval) {
    SDL_GL_SetSwapInterval(interval);
    swap_interval_ = interval;
  }
  // For the capture file a frame of clears alone (start-up, a loading frame) is not kept: the file
  // shows a picture or is not written.
  if (options_.keep_presented && (drew_ || options_.capture_file == nullptr)) {
    if (!presented_ || presented_->width != back_buffer_->width || presented_->height != back_buffer_->height) {
      if (presented_) drop_texture(presented_);
      presented_ = new_texture(7, GL_TEXTURE_2D, back_buffer_->width, back_buffer_->height, 1, 1);
    }
    if (presented_) blit(back_buffer_, presented_);
  }
  drew_ = false;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window(), &width, &height);
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_for(back_buffer_, nullptr));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Row 0 of the back buffer is the top of the picture: the window's row 0 is its bottom.
  glBlitFramebuffer(0, 0, int(back_buffer_->width), int(back_buffer_->height), 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  SDL_GL_SwapWindow(window());
  glEnable(GL_FRAMEBUFFER_SRGB);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  rebind();
  return false;
}

gfx_device_status gl_device::check_device(const gfx_display_params& requested) {
  // A back buffer resized by a window message also counts: the requested size must be applied.
  bool sized = back_buffer_ && back_buffer_->width == requested.width && back_buffer_->height == requested.height;
  bool applied = sized && requested.width == applied_.width && requested.height == applied_.height &&
                 requested.windowed == applied_.windowed && requested.vsync == applied_.vsync;
  Uint32 flags = window() ? SDL_GetWindowFlags(window()) : 0;
  bool fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  int width = 0, height = 0;
  os_window_size(&width, &height);
  bool window_ok = (flags & SDL_WINDOW_MINIMIZED) != 0 ||
                   (uint32_t(width) == requested.width && uint32_t(height) == requested.height);
  return applied && window_ok && fullscreen == !requested.windowed ? GFX_DEVICE_READY : GFX_DEVICE_NEEDS_RESET;
}

bool gl_device::apply_display_settings(const gfx_display_params& requested) {
  if (check_device(requested) == GFX_DEVICE_READY) return true;
  if (!os_window_reshape(int(requested.width), int(requested.height), !requested.windowed)) {
    set_failure(os_last_error());
    return false;
  }
  if (!make_back_buffer(requested.width, requested.height)) return false;
  applied_ = requested;
  vsync_ = requested.vsync;
  return true;
}

void gl_device::resize_back_buffer(uint32_t width, uint32_t height) {
  if (width && height) make_back_buffer(width, height);
}

// The back buffer and its depth buffer are made again at the new size; the default targets
// answer the new records and both are bound.
bool gl_device::make_back_buffer(uint32_t width, uint32_t height) {
  if (!ensure_context()) return false;
  if (back_buffer_) drop_texture(back_buffer_);
  if (depth_buffer_) drop_texture(depth_buffer_);
  back_buffer_ = new_texture(7, GL_TEXTURE_2D, width, height, 1, 1);
  depth_buffer_ = new_texture(GL_CODE_D24S8, GL_TEXTURE_2D, width, height, 1, 1);
  if (!back_buffer_ || !depth_buffer_) return false;
  bound_color_ = back_buffer_;
  bound_depth_ = depth_buffer_;
  ++generation_;  // queries begun before give no result
  rebind();
  return true;
}

gfx_color_target gl_device::default_color_target() {
  gfx_object b = reinterpret_cast<gfx_object>(back_buffer_);
  return {b, b, 0};
}

gfx_depth_target gl_device::default_depth_target() {
  gfx_object d = reinterpret_cast<gfx_object>(depth_buffer_);
  return {d, d};
}

// ---- adapters and display modes ----

uint32_t gl_device::adapter_count() {
  int n = SDL_GetNumVideoDisplays();
  return n > 0 ? uint32_t(n) : 0;
}

uint32_t gl_device::display_mode_count(uint32_t adapter) {
  int n = SDL_GetNumDisplayModes(int(adapter));
  return n > 0 ? uint32_t(n) : 0;
}

namespace {

gfx_display_mode mode_of(const SDL_DisplayMode& m) {
  gfx_display_mode mode;
  mode.width = uint16_t(m.w);
  mode.height = uint16_t(m.h);
  mode.refresh_numerator = uint32_t(m.refresh_rate);
  mode.refresh_denominator = 1;
  return mode;
}

}  // namespace

uint32_t gl_device::display_modes(uint32_t adapter, gfx_display_mode* out, uint32_t capacity) {
  uint32_t n = display_mode_count(adapter), written = 0;
  for (uint32_t i = 0; i < n && written < capacity; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(int(adapter), int(i), &m) == 0) out[written++] = mode_of(m);
  }
  return written;
}

bool gl_device::desktop_mode(uint32_t adapter, gfx_display_mode* out) {
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(int(adapter), &m) != 0) return false;
  *out = mode_of(m);
  return true;
}
