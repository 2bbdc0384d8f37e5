/*
 * Makes, fills, shares and frees the device's textures and buffers. A handle is the address of a
 * heap record that holds the GL name and its properties. For textures, new_texture reserves
 * storage for all faces and levels, the upload functions fill it, and views are further references
 * on the same record, which drop_texture frees with the last one. Buffers have a single owner and
 * are written at creation or through a lock and unlock pair. Entry points call ensure_context
 * before any GL call.
 */
#include <cstring>

#include "platform/gfx/gl/gl_device_impl.h"

namespace {

// Handles and records convert by cast alone, so a zero handle becomes a null pointer, which the
// entry points test for.
gl_texture* record(gfx_object handle) { return reinterpret_cast<gl_texture*>(handle); }
gl_buffer* buffer_record(gfx_object handle) { return reinterpret_cast<gl_buffer*>(handle); }
gfx_object handle_of(const void* record) { return reinterpret_cast<gfx_object>(record); }

// Counts levels down to 1 x 1. The highest bit of width | height is that of the larger side: 256 x
// 64 gives 320, which reaches 0 after 9 shifts, so 9 levels.
uint32_t full_chain(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  while ((width | height) >> levels) ++levels;
  return levels;
}

}  // namespace

// ---- texture records ----

gl_texture* gl_device::new_texture(uint32_t code, GLenum target, uint32_t width, uint32_t height, uint32_t levels,
                                   uint32_t samples) {
  gl_format f;
  // The combined depth and stencil format is described here, without going through gl_format_of.
  // create_depth_stencil_target asks for it.
  if (code == GL_CODE_D24S8) {
    f.internal = GL_DEPTH24_STENCIL8;
    f.format = GL_DEPTH_STENCIL;
    f.type = GL_UNSIGNED_INT_24_8;
    f.unit = 4;
    f.kind = GL_KIND_DEPTH;
    f.renderable = true;
  } else {
    f = gl_format_of(code);
  }
  if (!f.internal) {
    char text[64];
    snprintf(text, sizeof(text), "Unknown texture format %u.", code);
    set_failure(text);
    return nullptr;
  }
  // Also keeps full_chain to 15 levels at most, as 16384 is 1 << 14.
  if (width == 0 || height == 0 || width > 16384 || height > 16384) {
    set_failure("Texture size out of range.");
    return nullptr;
  }
  gl_texture* t = new (std::nothrow) gl_texture;
  if (!t) return nullptr;
  t->code = code;
  t->format = f;
  t->target = samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE : target;
  t->width = width;
  t->height = height;
  // A request for 0 levels means the whole chain, and a longer request is cut to it: 64 x 64 with
  // 10 levels gets 7. Multisampled textures have one level. Uploads must go by t->levels, not by
  // the number asked for.
  t->levels = samples > 1 ? 1 : (levels == 0 ? full_chain(width, height) : levels);
  if (t->levels > full_chain(width, height)) t->levels = full_chain(width, height);
  t->samples = samples > 1 ? samples : 1;
  // GL may hand out a deleted name again, so the serial is what tells this texture from an earlier
  // one with the same name.
  t->serial = next_serial_++;
  // Without S3TC in the driver the storage is plain RGBA8, and upload_level unpacks the blocks on
  // the CPU.
  t->decoded = f.kind == GL_KIND_BLOCK && !s3tc_;
  GLenum internal = t->decoded ? f.decoded : f.internal;
  gl_work_unit_scope unit;
  glGenTextures(1, &t->name);
  glBindTexture(t->target, t->name);
  if (t->samples > 1) {
    glTexImage2DMultisample(t->target, GLsizei(t->samples), internal, GLsizei(width), GLsizei(height), GL_TRUE);
  } else {
    uint32_t faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    for (uint32_t face = 0; face < faces; ++face) {
      GLenum image = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
      for (uint32_t level = 0; level < t->levels; ++level) {
        GLsizei w = GLsizei(gl_mip(width, level)), h = GLsizei(gl_mip(height, level));
        if (f.kind == GL_KIND_BLOCK && !t->decoded) {
          // GL rejects a size that doesn't match the level exactly. Even a 1 x 1 level counts as
          // one whole block.
          GLsizei size = GLsizei(gl_level_size(f, uint32_t(w), uint32_t(h)));
          glCompressedTexImage2D(image, GLint(level), internal, w, h, 0, size, nullptr);
        } else {
          GLenum format = t->decoded || f.kind == GL_KIND_565 ? GL_RGBA : f.format;
          GLenum type = t->decoded || f.kind == GL_KIND_565 ? GL_UNSIGNED_BYTE : f.type;
          glTexImage2D(image, GLint(level), GLint(internal), w, h, 0, format, type, nullptr);
        }
      }
    }
    // GL's default maximum level is 1000, so a chain that stops early would count as incomplete
    // and not sample properly. The filter is set for the same reason: the default one expects
    // mipmaps, which a single-level texture lacks. Multisampled textures take no filter settings,
    // hence the place in this branch.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(t->levels - 1));
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, t->levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    if (f.alpha_only) {
      // Shaders read 0 for red, green and blue, and the single stored channel as alpha.
      const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
      glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
  }
  glBindTexture(t->target, 0);
  // GL holds an error until it is read, so one check covers all the levels and faces above.
  if (glGetError() != GL_NO_ERROR) {
    set_failure("The GL texture could not be made.");
    glDeleteTextures(1, &t->name);
    delete t;
    return nullptr;
  }
  return t;
}

void gl_device::drop_texture(gl_texture* t) {
  // fetch_sub returns the count before the decrease, so 1 means that the last holder has let go.
  if (t->references.fetch_sub(1) != 1) return;
  if (ensure_context()) glDeleteTextures(1, &t->name);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dead_serials_.push_back(t->serial);
  }
  // The record's address may be reused by a later allocation, so the bound pointers must not
  // outlive it.
  if (bound_color_ == t) bound_color_ = nullptr;
  if (bound_depth_ == t) bound_depth_ = nullptr;
  delete t;
}

// One level of caller data, rows `pitch` bytes apart (block rows for block formats).
bool gl_device::upload_level(gl_texture* t, GLenum face, uint32_t level, const uint8_t* data, uint32_t pitch) {
  const gl_format& f = t->format;
  uint32_t w = gl_mip(t->width, level), h = gl_mip(t->height, level);
  uint32_t rows = gl_level_rows(f, h), tight = gl_level_pitch(f, w);
  gl_work_unit_scope unit;
  glBindTexture(t->target, t->name);
  if (f.kind == GL_KIND_BLOCK && !t->decoded) {
    std::vector<uint8_t> packed;
    // The compressed upload takes block rows without gaps, so padded data is copied together
    // first.
    if (pitch != tight) {
      packed.resize(size_t(tight) * rows);
      for (uint32_t r = 0; r < rows; ++r) memcpy(&packed[size_t(r) * tight], data + size_t(r) * pitch, tight);
      data = packed.data();
    }
    glCompressedTexSubImage2D(face, GLint(level), 0, 0, GLsizei(w), GLsizei(h), f.internal, GLsizei(tight * rows),
                              data);
  } else if (f.kind == GL_KIND_BLOCK || f.kind == GL_KIND_565) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    if (f.kind == GL_KIND_565) {
      for (uint32_t y = 0; y < h; ++y) gl_expand_565(data + size_t(y) * pitch, w, &rgba[size_t(y) * w * 4]);
    } else {
      if (!options_.decode_block) {
        set_failure("No block decoder for a driver without S3TC.");
        return false;
      }
      // Each block decodes to 4 x 4 texels of 4 bytes, and the loops below clip those past the
      // edge. A level 6 texels wide has two blocks per row, and the second gives only columns 4
      // and 5.
      uint8_t texels[64];
      for (uint32_t by = 0; by < rows; ++by) {
        for (uint32_t bx = 0; bx * 4 < w; ++bx) {
          if (!options_.decode_block(f.block_code, data + size_t(by) * pitch + bx * f.unit, texels)) return false;
          for (uint32_t y = 0; y < 4 && by * 4 + y < h; ++y) {
            for (uint32_t x = 0; x < 4 && bx * 4 + x < w; ++x) {
              memcpy(&rgba[(size_t(by * 4 + y) * w + bx * 4 + x) * 4], &texels[(y * 4 + x) * 4], 4);
            }
          }
        }
      }
    }
    glTexSubImage2D(face, GLint(level), 0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  } else {
    // GL takes a row length in whole texels: other pitches are packed first.
    std::vector<uint8_t> packed;
    // With 4-byte texels, a pitch of 10 would be 2.5 texels, so such rows are packed; a pitch of
    // 12 goes through as a row length of 3.
    if (pitch % f.unit != 0) {
      packed.resize(size_t(tight) * h);
      for (uint32_t r = 0; r < h; ++r) memcpy(&packed[size_t(r) * tight], data + size_t(r) * pitch, tight);
      data = packed.data();
      pitch = tight;
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / f.unit));
    glTexSubImage2D(face, GLint(level), 0, 0, GLsizei(w), GLsizei(h), f.format, f.type, data);
    // Row length is context state. Left set, it would skew later uploads, such as the tightly
    // packed RGBA one above.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  glBindTexture(t->target, 0);
  return true;
}

// Reads tightly packed levels, largest first, and leaves `next` just past them, where the next
// cube face begins. An 8 x 8 RGBA8 face with 4 levels takes 256 + 64 + 16 + 4 = 340 bytes. On
// failure `next` is not written.
bool gl_device::upload_levels(gl_texture* t, GLenum face, const uint8_t* data, uint32_t levels, const uint8_t** next) {
  for (uint32_t level = 0; level < levels; ++level) {
    uint32_t w = gl_mip(t->width, level), h = gl_mip(t->height, level);
    uint32_t pitch = gl_level_pitch(t->format, w);
    if (!upload_level(t, face, level, data, pitch)) return false;
    data += size_t(pitch) * gl_level_rows(t->format, h);
  }
  *next = data;
  return true;
}

gfx_texture gl_device::create_sampled(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                      const void* data, bool cube) {
  if (!ensure_context()) return {};
  if (cube && (height % 6 != 0 || height / 6 != width)) {
    set_failure("A cube texture's height is six square faces.");
    return {};
  }
  uint32_t face_height = cube ? height / 6 : height;
  gl_texture* t = new_texture(format, cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, width, face_height, levels, 1);
  if (!t) return {};
  // Depth textures take no initial texels; any data passed is ignored, as null data is, and the
  // contents stay undefined.
  if (t->format.kind == GL_KIND_DEPTH) data = nullptr;
  const uint8_t* next = static_cast<const uint8_t*>(data);
  for (uint32_t face = 0; next && face < (cube ? 6u : 1u); ++face) {
    GLenum image = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    if (!upload_levels(t, image, next, t->levels, &next)) {
      drop_texture(t);
      return {};
    }
  }
  finish_if_worker();
  return {handle_of(t), t->name, format};
}

gfx_texture gl_device::create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t,
                                      uint32_t, const void* data) {
  return create_sampled(width, height, levels, format, data, false);
}

gfx_texture gl_device::create_cube_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format, uint32_t,
                                           uint32_t, const void* data) {
  return create_sampled(width, height, levels, format, data, true);
}

// A multisampled render texture cannot be sampled: its handle is a placeholder that packs the
// width (12 bits), the height (12 bits) and the sample count.
gfx_texture gl_device::create_render_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t format,
                                             uint32_t samples, uint32_t) {
  if (!ensure_context()) return {};
  gl_format f = gl_format_of(format);
  // An unknown code also ends here, since its description has renderable false.
  if (!f.renderable) {
    set_failure("This texture format cannot be a render target.");
    return {};
  }
  if (samples > 1 && !multisample_quality_levels(samples)) {
    set_failure("The driver has no multisampled targets of this many samples.");
    return {};
  }
  gl_texture* t = new_texture(format, GL_TEXTURE_2D, width, height, levels, samples);
  if (!t) return {};
  finish_if_worker();
  if (t->samples > 1) {
    // For example, 1920 x 1080 with 4 samples packs to 0x04438780.
    gfx_object packed = (width & 0xFFF) | (height & 0xFFF) << 12 | gfx_object(samples & 0xFF) << 24;
    return {handle_of(t), packed, format | GFX_FORMAT_PLACEHOLDER};
  }
  return {handle_of(t), t->name, format};
}

gfx_depth_target gl_device::create_depth_stencil_target(uint32_t width, uint32_t height, uint32_t samples, uint32_t) {
  if (!ensure_context()) return {};
  gl_texture* t = new_texture(GL_CODE_D24S8, GL_TEXTURE_2D, width, height, 1, samples);
  if (!t) return {};
  float none[4] = {};
  clear_targets(nullptr, t, none, GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL, 1.0f, 0);
  finish_if_worker();
  // Both handles are the same record, and no reference is added: the target owns the texture, so
  // one release_depth_stencil_view frees it.
  return {handle_of(t), handle_of(t)};
}

// A view holds a reference on its texture. New colour views are cleared to (0, 0, 0, 0), depth
// views to depth 1; a depth texture made a colour target gives a depth view only.
gfx_color_target gl_device::create_render_target_view(const gfx_texture& texture) {
  gl_texture* t = record(texture.texture);
  if (!t || !ensure_context()) return {};
  // Taken only once nothing can refuse the view, so a failed call leaves the count alone. The
  // texture may then be released before its view.
  t->references.fetch_add(1);
  float black[4] = {};
  gfx_color_target target;
  target.texture = handle_of(t);
  if (t->format.kind == GL_KIND_DEPTH) {
    target.depth_view = handle_of(t);
    clear_targets(nullptr, t, black, GFX_CLEAR_DEPTH, 1.0f, 0);
  } else {
    target.view = handle_of(t);
    clear_targets(t, nullptr, black, GFX_CLEAR_COLOR, 1.0f, 0);
  }
  finish_if_worker();
  return target;
}

gfx_depth_target gl_device::create_depth_stencil_view(const gfx_texture& texture) {
  gl_texture* t = record(texture.texture);
  if (!t || !ensure_context()) return {};
  // Checked before the reference is added, since the empty result gives the caller nothing to
  // release.
  if (t->format.kind != GL_KIND_DEPTH) {
    set_failure("A depth view needs a depth texture.");
    return {};
  }
  t->references.fetch_add(1);
  float none[4] = {};
  clear_targets(nullptr, t, none, GFX_CLEAR_DEPTH, 1.0f, 0);
  finish_if_worker();
  return {handle_of(t), handle_of(t)};
}

void gl_device::release_texture(const gfx_texture& texture) {
  if (texture.texture) drop_texture(record(texture.texture));
}

void gl_device::release_render_target_view(const gfx_color_target& target) {
  if (target.texture) drop_texture(record(target.texture));
}

void gl_device::release_depth_stencil_view(const gfx_depth_target& target) {
  if (target.texture) drop_texture(record(target.texture));
}

// Replaces level 0 only, and for a cube only its first face. For block formats `pitch` is the
// distance between block rows.
void gl_device::update_texture(const gfx_texture& texture, const void* data, uint32_t pitch) {
  gl_texture* t = record(texture.texture);
  if (!t || !data || t->samples > 1 || !ensure_context()) return;
  if (t->format.kind == GL_KIND_DEPTH) {
    set_failure("Depth textures take no texels.");
    return;
  }
  GLenum face = t->target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X) : t->target;
  upload_level(t, face, 0, static_cast<const uint8_t*>(data), pitch);
  finish_if_worker();
}

// For a cube the height is that of one face, not the sixfold height given at creation. A null
// handle leaves the outputs untouched.
bool gl_device::texture_size(const gfx_texture& texture, uint32_t* width, uint32_t* height, uint32_t* levels) {
  gl_texture* t = record(texture.texture);
  if (!t) return false;
  *width = t->width;
  *height = t->height;
  *levels = t->levels;
  return true;
}

// ---- buffers ----

gfx_buffer gl_device::create_vertex_buffer(const void* data, uint32_t size, uint32_t flags) {
  if (size == 0) {
    set_failure("A buffer needs a size.");
    return {};
  }
  if (!ensure_context()) return {};
  gl_buffer* b = new (std::nothrow) gl_buffer;
  if (!b) return {};
  b->size = size;
  glGenBuffers(1, &b->name);
  // The copy target is used for index data too: binding an element array buffer would change the
  // current vertex array object. Null data reserves the size with undefined contents.
  glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
  glBufferData(GL_COPY_WRITE_BUFFER, size, data, flags & GFX_BUFFER_DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  finish_if_worker();
  return {handle_of(b), 0};
}

gfx_buffer gl_device::create_index_buffer(const void* data, uint32_t size, uint32_t index_size, uint32_t flags) {
  if (index_size != 2 && index_size != 4) {
    set_failure("Indices are 2 or 4 bytes.");
    return {};
  }
  gfx_buffer b = create_vertex_buffer(data, size, flags);
  if (b.buffer) b.index_format = index_size;
  return b;
}

void* gl_device::lock_buffer(const gfx_buffer& buffer, uint32_t offset, uint32_t size, gfx_lock_mode mode) {
  gl_buffer* b = buffer_record(buffer.buffer);
  if (!b || !ensure_context()) return nullptr;
  // Size 0 means up to the end: offset 600 in a 1000-byte buffer locks 400 bytes. An offset right
  // at the end leaves 0 and is refused below.
  if (size == 0 && offset < b->size) size = b->size - offset;
  // The offset is tested first so that b->size - offset cannot wrap; adding offset and size
  // instead could overflow.
  if (b->mapped || offset > b->size || size == 0 || size > b->size - offset) {
    set_failure(b->mapped ? "The buffer is locked already." : "Lock outside the buffer.");
    return nullptr;
  }
  GLbitfield access = GL_MAP_WRITE_BIT;
  if (mode == GFX_LOCK_DISCARD) {
    // Discarding the whole buffer lets the driver supply fresh storage rather than wait for the
    // GPU; a partial lock gives up only its own range.
    access |= offset == 0 && size == b->size ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_INVALIDATE_RANGE_BIT;
  } else if (mode == GFX_LOCK_NO_OVERWRITE) {
    // GL does not wait here, so the caller must keep off bytes that pending draws still read.
    access |= GL_MAP_UNSYNCHRONIZED_BIT;
  } else {
    // Only this mode keeps the old contents readable. GL refuses the read bit together with the
    // invalidate or unsynchronized bits.
    access |= GL_MAP_READ_BIT;
  }
  glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
  void* p = glMapBufferRange(GL_COPY_WRITE_BUFFER, offset, size, access);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  b->mapped = p != nullptr;
  if (!p) set_failure("The buffer could not be mapped.");
  return p;
}

// Ends the lock, after which the pointer from lock_buffer is invalid. GL needs this before it can
// draw from the buffer. A buffer that isn't locked is left alone.
void gl_device::unlock_buffer(const gfx_buffer& buffer) {
  gl_buffer* b = buffer_record(buffer.buffer);
  if (!b || !b->mapped || !ensure_context()) return;
  glBindBuffer(GL_COPY_WRITE_BUFFER, b->name);
  glUnmapBuffer(GL_COPY_WRITE_BUFFER);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  b->mapped = false;
  finish_if_worker();
}

// Buffers have no reference count: the record goes at once, and every copy of the handle dies with
// it.
void gl_device::release_buffer(const gfx_buffer& buffer) {
  gl_buffer* b = buffer_record(buffer.buffer);
  if (!b) return;
  if (ensure_context()) glDeleteBuffers(1, &b->name);
  delete b;
}
