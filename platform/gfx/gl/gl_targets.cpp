/*
 * Keeps the GL framebuffers behind the device's render targets and runs the work that goes through
 * them: clears, copies, resolves and read-backs. On the main context a colour and depth pair goes
 * through a small cache keyed by texture serials, and entries naming dead serials are purged
 * before each lookup. Framebuffer objects are not shared between GL contexts, so any other context
 * builds a temporary one and deletes it after use. The bound pair is remembered apart from GL's
 * own binding, so work that binds another framebuffer ends by putting the remembered pair back.
 */
#include <algorithm>
#include <cstring>

#include "platform/gfx/gl/gl_device_impl.h"

namespace {

// The handle is the record's address, with no check. A zero handle becomes a null pointer, which
// the callers take as "no attachment".
gl_texture* record(gfx_object handle) { return reinterpret_cast<gl_texture*>(handle); }

GLenum depth_attachment(const gl_texture* depth) {
  // Only this format carries stencil; a depth-only texture on the combined attachment point would
  // leave the framebuffer incomplete.
  return depth->code == GL_CODE_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

// Scissor test and write masks off while a clear runs; GL honours them, the device interface's
// clears do not.
class full_target_scope {
 public:
  // Saves before it changes anything. The state belongs to the current GL context, so the scope
  // must end on the context it began on.
  full_target_scope() {
    scissor_ = glIsEnabled(GL_SCISSOR_TEST);
    glGetBooleanv(GL_COLOR_WRITEMASK, color_);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencil_);
    glGetIntegerv(GL_STENCIL_BACK_WRITEMASK, &stencil_back_);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
  }
  ~full_target_scope() {
    if (scissor_) glEnable(GL_SCISSOR_TEST);
    glColorMask(color_[0], color_[1], color_[2], color_[3]);
    glDepthMask(depth_);
    // GL keeps one stencil mask for front faces and one for back faces. The constructor sets both
    // with a single call, so each has to be put back on its own.
    glStencilMaskSeparate(GL_FRONT, GLuint(stencil_));
    glStencilMaskSeparate(GL_BACK, GLuint(stencil_back_));
  }

 private:
  GLboolean scissor_ = GL_FALSE, color_[4] = {}, depth_ = GL_TRUE;
  GLint stencil_ = 0xFF, stencil_back_ = 0xFF;
};

}  // namespace

// ---- framebuffers ----

void gl_device::attach(const gl_texture* color, const gl_texture* depth) {
  // Works on whatever is bound to GL_FRAMEBUFFER, so the caller binds first. Draw and read buffers
  // are stored in the framebuffer object and need setting only once per object.
  if (color) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, color->target, color->name, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  } else {
    // Without a colour attachment, a draw or read buffer still naming attachment 0 would make the
    // framebuffer incomplete in GL 3.3.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }
  if (depth) glFramebufferTexture2D(GL_FRAMEBUFFER, depth_attachment(depth), depth->target, depth->name, 0);
}

// Drops cached framebuffers that use a texture whose serial is listed as dead. With serial 7 dead,
// the entry (5, 7) goes and (5, 0) stays. Serials are compared and not GL names, because GL may
// give a deleted name to a new texture.
void gl_device::purge_framebuffers() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (dead_serials_.empty()) return;
  for (gl_framebuffer& f : framebuffers_) {
    if (!f.name) continue;
    auto dead = [&](uint64_t serial) {
      // Serial 0 stands for an absent attachment and never counts as dead.
      return serial && std::find(dead_serials_.begin(), dead_serials_.end(), serial) != dead_serials_.end();
    };
    if (dead(f.color) || dead(f.depth)) {
      glDeleteFramebuffers(1, &f.name);
      f = {};
    }
  }
  // The list may be emptied because every cache slot has just been checked against it, under the
  // same lock.
  dead_serials_.clear();
}

// The main context's framebuffer of these attachments, made on first use and bound.
GLuint gl_device::framebuffer_for(const gl_texture* color, const gl_texture* depth) {
  // Must come before the lookup, or a framebuffer with a dead attachment could be returned.
  purge_framebuffers();
  uint64_t c = color ? color->serial : 0, d = depth ? depth->serial : 0;
  for (const gl_framebuffer& f : framebuffers_) {
    if (f.name && f.color == c && f.depth == d) {
      glBindFramebuffer(GL_FRAMEBUFFER, f.name);
      return f.name;
    }
  }
  // Slots are replaced in turn, whatever their last use; after the last slot the turn goes back to
  // 0. A cache hit does not move the turn.
  gl_framebuffer& slot = framebuffers_[next_framebuffer_];
  next_framebuffer_ = (next_framebuffer_ + 1) % GL_FRAMEBUFFER_CACHE;
  if (slot.name) glDeleteFramebuffers(1, &slot.name);
  slot = {0, c, d};
  glGenFramebuffers(1, &slot.name);
  glBindFramebuffer(GL_FRAMEBUFFER, slot.name);
  attach(color, depth);
  // Draws into an incomplete framebuffer fail one by one with a GL error; say why once here.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    set_failure("The colour and depth targets do not go together (their sizes or sample counts differ).");
  // An incomplete framebuffer is still cached and returned, so later lookups of the pair hit it
  // and do not report the failure again.
  return slot.name;
}

// A framebuffer for a context other than the main one; the caller deletes it.
GLuint gl_device::temporary_framebuffer(const gl_texture* color, const gl_texture* depth) {
  // The new framebuffer stays bound on return; the caller also restores the binding it needs.
  GLuint name = 0;
  glGenFramebuffers(1, &name);
  glBindFramebuffer(GL_FRAMEBUFFER, name);
  attach(color, depth);
  return name;
}

void gl_device::rebind() {
  // Other contexts have no lasting binding to restore, and the cached framebuffers do not exist
  // there.
  if (!on_main_context()) return;
  if (bound_color_ || bound_depth_)
    framebuffer_for(bound_color_, bound_depth_);
  else
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool gl_device::targets_complete_of(const gl_texture* color, const gl_texture* depth) {
  // A throwaway framebuffer answers the question without pushing a cached one out; deleting it
  // unbinds it, so the remembered pair is bound again.
  GLuint name = temporary_framebuffer(color, depth);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glDeleteFramebuffers(1, &name);
  rebind();
  return complete;
}

bool gl_device::targets_complete(const gfx_color_target& color, const gfx_depth_target& depth) {
  if (!ensure_context()) return false;
  // Follows the same rule as set_render_targets: with a depth view as colour target, the separate
  // depth target is ignored.
  if (color.depth_view) return targets_complete_of(nullptr, record(color.depth_view));
  return targets_complete_of(record(color.view), record(depth.view));
}

// ---- bindings ----

void gl_device::set_render_targets(const gfx_color_target& color, const gfx_depth_target& depth) {
  if (!ensure_context()) return;
  // A depth texture used as colour target binds as a depth-only framebuffer.
  bound_color_ = color.depth_view ? nullptr : record(color.view);
  bound_depth_ = color.depth_view ? record(color.depth_view) : record(depth.view);
  rebind();
}

void gl_device::set_scissor_rect(const gfx_rect& r) {
  // GL takes a corner and a size: left 10, top 20, right 110, bottom 70 become (10, 20, 100, 50).
  // A negative size is refused with GL_INVALID_VALUE.
  if (ensure_context()) glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Rows count from the top in every target, so the rectangle's numbers are used as they are.
void gl_device::set_viewport(const gfx_rect& r, float min_depth, float max_depth) {
  if (!ensure_context()) return;
  glViewport(r.left, r.top, r.right - r.left, r.bottom - r.top);
  glDepthRange(min_depth, max_depth);
}

void gl_device::set_texture(uint32_t slot, const gfx_texture& texture) {
  if (slot >= 16 || !ensure_context()) return;
  gl_texture* t = record(texture.texture);
  glActiveTexture(GL_TEXTURE0 + slot);
  // Multisampled textures are not bound for sampling; they and a null texture leave the unit's 2D
  // binding at 0.
  if (t && t->samples == 1)
    glBindTexture(t->target, t->name);
  else
    glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

// Every state is sent again after outside code may have changed GL's.
void gl_device::reset_render_state() {
  if (!ensure_context()) return;
  // Comes before the main-context check, so other contexts get it too. Blits switch it off and
  // then on again without asking, so on is the resting state.
  glEnable(GL_FRAMEBUFFER_SRGB);
  rebind();
  if (!on_main_context()) return;
  glBindVertexArray(vertex_array_);
  glFrontFace(GL_CCW);
  apply_all_states();
  glUseProgram(current_program_);
  for (uint32_t block = 0; block < GL_BLOCK_COUNT; ++block) {
    glBindBufferBase(GL_UNIFORM_BUFFER, block, constants_.buffers[block]);
    constants_.dirty[block] = true;
  }
  attributes_known_ = false;  // every attribute array is switched as the layout says
  layout_dirty_ = true;
}

// ---- clears ----

void gl_device::clear_targets(gl_texture* color, gl_texture* depth, const float rgba[4], uint32_t flags,
                              float depth_value, uint32_t stencil) {
  bool temporary = !on_main_context();
  GLuint name = temporary ? temporary_framebuffer(color, depth) : framebuffer_for(color, depth);
  {
    full_target_scope scope;
    if ((flags & GFX_CLEAR_COLOR) && color) glClearBufferfv(GL_COLOR, 0, rgba);
    if (depth) {
      bool clear_depth = (flags & GFX_CLEAR_DEPTH) != 0;
      // A stencil clear on a format without stencil is dropped silently.
      bool clear_stencil = (flags & GFX_CLEAR_STENCIL) && depth->code == GL_CODE_D24S8;
      GLint s = GLint(stencil & 0xFF);
      // Depth and stencil are cleared in one call when both are wanted. The stencil value is cut
      // to 8 bits, so 0x1FF clears to 255.
      if (clear_depth && clear_stencil)
        glClearBufferfi(GL_DEPTH_STENCIL, 0, depth_value, s);
      else if (clear_depth)
        glClearBufferfv(GL_DEPTH, 0, &depth_value);
      else if (clear_stencil)
        glClearBufferiv(GL_STENCIL, 0, &s);
    }
  }
  if (temporary)
    glDeleteFramebuffers(1, &name);
  else
    rebind();
}

void gl_device::clear(const float color[4], uint32_t flags, float depth, uint32_t stencil) {
  // With nothing bound the clear does nothing and sets no failure.
  if (!ensure_context() || (!bound_color_ && !bound_depth_)) return;
  clear_targets(bound_color_, bound_depth_, color, flags, depth, stencil);
}

// ---- copies ----

// Copies the colour of `source` into `destination` (resolving samples), every texel as stored.
bool gl_device::blit(gl_texture* source, gl_texture* destination) {
  if (!source || !destination || source->format.kind == GL_KIND_DEPTH || destination->format.kind == GL_KIND_DEPTH ||
      !ensure_context()) {
    set_failure("Copies take two colour targets.");
    return false;
  }
  bool temporary = !on_main_context();
  GLuint read = temporary ? temporary_framebuffer(source, nullptr) : framebuffer_for(source, nullptr);
  GLuint draw = temporary ? temporary_framebuffer(destination, nullptr) : framebuffer_for(destination, nullptr);
  // Both lookups bind their result to read and draw at once, so the two sides are bound separately
  // only after both exist.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  // With sRGB conversion on, the blit could decode and encode texels on the way instead of keeping
  // their stored values.
  glDisable(GL_FRAMEBUFFER_SRGB);
  // The whole source is stretched to the whole destination. GL demands equal sizes when the source
  // is multisampled.
  glBlitFramebuffer(0, 0, GLint(source->width), GLint(source->height), 0, 0, GLint(destination->width),
                    GLint(destination->height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glEnable(GL_FRAMEBUFFER_SRGB);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  if (temporary) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &read);
    glDeleteFramebuffers(1, &draw);
    // Waits until the copy is done, so another context that shares the textures can use the result
    // afterwards.
    glFinish();
  } else {
    rebind();
  }
  return true;
}

void gl_device::resolve_target(const gfx_texture& destination, const gfx_color_target& source) {
  // The arguments change places: blit takes the source first. Its result is dropped here.
  blit(record(source.view), record(destination.texture));
}

void gl_device::read_back_target(const gfx_color_target& source, const gfx_texture& destination) {
  blit(record(source.view), record(destination.texture));
}

// ---- capture ----

bool gl_device::read_pixels(gl_texture* color, gfx_image* out) {
  // Errors earlier work left pending (a draw into an incomplete framebuffer) are not this read's.
  while (glGetError() != GL_NO_ERROR) {
  }
  gl_texture* resolved = nullptr;
  // glReadPixels cannot read a multisampled framebuffer, so the samples are first resolved into a
  // single-sampled texture of the same format, which is dropped on each way out.
  if (color->samples > 1) {
    resolved = new_texture(color->code, GL_TEXTURE_2D, color->width, color->height, 1, 1);
    if (!resolved || !blit(color, resolved)) {
      if (resolved) drop_texture(resolved);
      return false;
    }
    color = resolved;
  }
  out->width = color->width;
  out->height = color->height;
  // Four bytes per pixel without row padding: 640 x 480 takes 1,228,800 bytes. The cast comes
  // first so that the product is computed as size_t.
  out->rgba.assign(size_t(color->width) * color->height * 4, 0);
  bool temporary = !on_main_context();
  GLuint name = temporary ? temporary_framebuffer(color, nullptr) : framebuffer_for(color, nullptr);
  glReadPixels(0, 0, GLsizei(color->width), GLsizei(color->height), GL_RGBA, GL_UNSIGNED_BYTE, out->rgba.data());
  if (temporary)
    glDeleteFramebuffers(1, &name);
  else
    rebind();
  if (resolved) drop_texture(resolved);
  return glGetError() == GL_NO_ERROR;
}

bool gl_device::capture(const gfx_color_target* target, gfx_image* out) {
  if (!ensure_context()) return false;
  // A null target asks for the last presented frame; a given target without a colour view is a
  // failure of its own.
  gl_texture* color = target ? record(target->view) : presented_;
  if (!color) {
    set_failure(target ? "The target has no colour." : "No frame was kept: keep_presented is off.");
    return false;
  }
  return read_pixels(color, out);
}

bool gl_device::read_texture(const gfx_texture& texture, uint32_t level, uint32_t face, gfx_image* out) {
  gl_texture* t = record(texture.texture);
  if (!t || level >= t->levels || t->samples > 1 || t->format.kind == GL_KIND_DEPTH || !ensure_context()) {
    return false;
  }
  bool cube = t->target == GL_TEXTURE_CUBE_MAP;
  // A cube map has faces 0 to 5, any other texture only face 0.
  if (face >= (cube ? 6u : 1u)) return false;
  out->width = gl_mip(t->width, level);
  out->height = gl_mip(t->height, level);
  out->rgba.assign(size_t(out->width) * out->height * 4, 0);
  gl_work_unit_scope unit;
  glBindTexture(t->target, t->name);
  // The six face targets are consecutive GL values, so face 3 is the negative y side.
  glGetTexImage(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : t->target, GLint(level), GL_RGBA, GL_UNSIGNED_BYTE,
                out->rgba.data());
  glBindTexture(t->target, 0);
  return glGetError() == GL_NO_ERROR;
}
