// Drawing on the GL device: state records applied by difference, samplers, the constant blocks,
// attribute layouts from the vertex formats, streams and instancing, the three draws with the
// user-vertex ring, and occlusion queries. Draws run on the main context only (vertex arrays are
// not shared between contexts).
//
// Depth bias: the kinds 0..4 give (units, slope factor) pairs (0, 0), (0, -2), (1, 4), (0, -2),
// (0, 0) for glPolygonOffset(slope, units). GL's unit is the smallest resolvable depth step of
// the bound buffer, as Direct3D's integer bias is: 2^-24 of the range for the 24-bit depth
// buffers, and 2^(e - 23) for an exponent e of the 32-bit float depth textures (shadow maps). The
// same pairs therefore hold for both depth formats.

#include <cstring>

#include "platform/gfx/gl/gl_device_impl.h"

namespace {

// A handle is the record's address held as an integer, with no type tag. The caller must therefore
// ask for the same record type the handle was made from. A zero handle comes back as a null
// pointer, which the state setters read as "use the defaults".
template <typename T>
T* from_handle(gfx_object handle) {
  return reinterpret_cast<T*>(handle);
}
gfx_object handle_of(const void* record) { return reinterpret_cast<gfx_object>(record); }

// Indexed directly by the factor code in `apply_blend`, with no bounds check there;
// `create_blend_state` refuses codes above 9 to make that possible. A new factor needs an entry
// here, one in the alpha table and a higher limit in that check.
const GLenum FACTORS[10] = {GL_ZERO,
                            GL_ONE,
                            GL_SRC_ALPHA,
                            GL_DST_ALPHA,
                            GL_ONE_MINUS_SRC_ALPHA,
                            GL_ONE_MINUS_DST_ALPHA,
                            GL_SRC_COLOR,
                            GL_DST_COLOR,
                            GL_ONE_MINUS_SRC_COLOR,
                            GL_ONE_MINUS_DST_COLOR};
// Alpha factors 6..9 read the alpha of the colour they name.
const GLenum ALPHA_FACTORS[10] = {GL_ZERO,
                                  GL_ONE,
                                  GL_SRC_ALPHA,
                                  GL_DST_ALPHA,
                                  GL_ONE_MINUS_SRC_ALPHA,
                                  GL_ONE_MINUS_DST_ALPHA,
                                  GL_SRC_ALPHA,
                                  GL_DST_ALPHA,
                                  GL_ONE_MINUS_SRC_ALPHA,
                                  GL_ONE_MINUS_DST_ALPHA};
const GLenum OPERATIONS[3] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT};
// The position is the comparison code: 0 is less, which the default depth state uses. Depth and
// stencil tests share the table and fall back to GL_ALWAYS past code 7.
const GLenum COMPARES[8] = {GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_GEQUAL, GL_NOTEQUAL, GL_ALWAYS, GL_NEVER};
const GLenum STENCIL_OPS[5] = {GL_KEEP, GL_REPLACE, GL_INCR_WRAP, GL_DECR_WRAP, GL_ZERO};
const GLenum ADDRESSES[4] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER, GL_MIRRORED_REPEAT};
// The draws index this with the primitive kind itself, so the order has to follow the values of
// `gfx_primitive`.
const GLenum MODES[4] = {GL_TRIANGLE_STRIP, GL_LINES, GL_TRIANGLES, GL_POINTS};
const float BIAS_UNITS[5] = {0, 0, 1, 0, 0};
const float BIAS_SLOPES[5] = {0, -2.0f, 4.0f, -2.0f, 0};

// The bounds-checked lookup for codes that were not checked when their record was created. For
// example `pick(ADDRESSES, 4, 7, GL_REPEAT)` gives GL_REPEAT.
GLenum pick(const GLenum* table, uint32_t size, uint32_t code, GLenum fallback) {
  return code < size ? table[code] : fallback;
}

// The descriptions a null binding stands for (Direct3D 10's defaults).
const gfx_blend_desc DEFAULT_BLEND{};
const gfx_rasterizer_desc DEFAULT_RASTERIZER{};
// Depth test and depth writes are on with compare code 0 (less), and both stencil masks cover all
// 8 bits. The remaining fields keep the initial values of the description type.
gfx_depth_stencil_desc default_depth_stencil() {
  gfx_depth_stencil_desc d;
  d.depth_enable = 1;
  d.depth_write = 1;
  d.depth_compare = 0;
  d.read_mask = d.write_mask = 0xFF;
  return d;
}
const gfx_depth_stencil_desc DEFAULT_DEPTH_STENCIL = default_depth_stencil();

void enable(GLenum capability, bool on) {
  if (on)
    glEnable(capability);
  else
    glDisable(capability);
}

// Takes 8 bits of the word and scales them to 0..1: with shift 8, 0x00008000 gives 128 / 255,
// about 0.502.
float byte_of(uint32_t word, int shift) { return float((word >> shift) & 0xFF) / 255.0f; }

// The GL sampler of a description (the Direct3D 10 translation of the filters).
GLuint make_sampler(const gfx_sampler_desc& d, bool anisotropy) {
  GLuint name = 0;
  glGenSamplers(1, &name);
  // Filter code 3 in one of the three fields makes the whole sampler anisotropic, and code 4 in
  // min or mag makes it a comparison sampler. Either turns both min and mag linear. Otherwise code
  // 2 alone means linear, so min 2, mag 1, mip 2 gives GL_LINEAR_MIPMAP_LINEAR with GL_NEAREST
  // magnification.
  bool any_anisotropic = d.min_filter == 3 || d.mag_filter == 3 || d.mip_filter == 3;
  bool comparison = d.min_filter == 4 || d.mag_filter == 4;
  auto linear = [&](uint8_t code) { return any_anisotropic || comparison || code == 2; };
  bool min_linear = linear(d.min_filter), mag_linear = linear(d.mag_filter);
  // A comparison sampler that is not also anisotropic picks the nearest mip level, even when its
  // mip filter code is 2.
  bool mip_linear = any_anisotropic || (!comparison && d.mip_filter == 2);
  GLenum min_filter = min_linear ? (mip_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                 : (mip_linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GLint(min_filter));
  glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GLint(pick(ADDRESSES, 4, d.address_u, GL_REPEAT)));
  glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GLint(pick(ADDRESSES, 4, d.address_v, GL_REPEAT)));
  glSamplerParameteri(name, GL_TEXTURE_WRAP_R, GLint(pick(ADDRESSES, 4, d.address_w, GL_REPEAT)));
  // With the compare mode on, a shadow lookup returns the outcome of reference <= stored depth
  // instead of the texel. The linear filter chosen above then blends several such outcomes.
  if (comparison) {
    glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  }
  // The parameter exists only with the extension that `init_drawing` looked for; without it the
  // sampler stays plain trilinear. GL rejects values below 1, so a `max_anisotropy` of 0 is sent
  // as 1.
  if (any_anisotropic && anisotropy) {
    float most = d.max_anisotropy > 1 ? float(d.max_anisotropy) : 1.0f;
    glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY_EXT, most);
  }
  glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, d.lod_bias);
  // The lower LOD limit hides the larger levels: a `top_mip` of 2 keeps levels 0 and 1 from being
  // sampled. The upper limit below is the largest finite float, so the texture's own level count
  // decides the end.
  glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, float(d.top_mip));
  glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, 3.4028235e38f);
  uint32_t c = d.border_color;  // bytes blue, green, red, alpha
  // GL wants red, green, blue, alpha. For 0xFF336699 the shifts give red 0x33, green 0x66, blue
  // 0x99 and alpha 0xFF.
  const float border[4] = {byte_of(c, 16), byte_of(c, 8), byte_of(c, 0), byte_of(c, 24)};
  glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, border);
  return name;
}

}  // namespace

// These free functions cast without a check, so the device passed in must really be a `gl_device`.
bool gfx_gl_has_base_instance(gfx_device* device) { return static_cast<gl_device*>(device)->has_base_instance(); }
uint32_t gfx_gl_state_count(gfx_device* device, gfx_state state) {
  return static_cast<gl_device*>(device)->state_count(state);
}

void gfx_gl_set_profile(gfx_device* device, bool d3d9_profile, bool base_instance) {
  static_cast<gl_device*>(device)->set_profile(d3d9_profile, base_instance);
}

// Asking for base instances has an effect only if the driver has them, by GL 4.2 or by the
// extension. The layout is marked dirty so that the next draw points the attributes again under
// the newly chosen path.
void gl_device::set_profile(bool d3d9_profile, bool base_instance) {
  options_.d3d9_profile = d3d9_profile;
  options_.no_base_instance = !base_instance;
  base_instance_ = base_instance && (epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_base_instance"));
  layout_dirty_ = true;
}

// ---- bring-up ----

bool gl_device::init_drawing() {
  anisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  // Decides where a draw's first instance goes: into the GL call when this is true, or into the
  // byte offsets of per-instance attributes when it is false (see `prepare_draw`).
  base_instance_ =
      !options_.no_base_instance && (epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_base_instance"));
  // A core profile context cannot draw without a bound vertex array. This one stays bound here and
  // holds the attribute pointers, the attribute switches and the element buffer binding that the
  // draws set.
  glGenVertexArrays(1, &vertex_array_);
  glBindVertexArray(vertex_array_);
  glGenBuffers(GL_BLOCK_COUNT, constants_.buffers);
  // The block's number is also its uniform binding point, so the order of `gl_block` is part of
  // the contract with the shaders. The buffers have no storage yet; marking them dirty makes the
  // first draw allocate and fill them. The binding follows the buffer name, so it survives each
  // later glBufferData.
  for (uint32_t block = 0; block < GL_BLOCK_COUNT; ++block) {
    glBindBufferBase(GL_UNIFORM_BUFFER, block, constants_.buffers[block]);
    constants_.dirty[block] = true;
  }
  glGenBuffers(1, &ring_.name);
  // The ring is an ordinary `gl_buffer` record so that `draw_user` can put it in stream 0 and use
  // the same attribute setup as the other draws.
  ring_.size = GFX_USER_VERTEX_BYTES;
  glBindBuffer(GL_ARRAY_BUFFER, ring_.name);
  glBufferData(GL_ARRAY_BUFFER, GFX_USER_VERTEX_BYTES, nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Direct3D's clockwise front faces, seen through the mirrored y of every target.
  glFrontFace(GL_CCW);
  apply_all_states();
  // GL keeps an error until it is read, so a single check here covers all the calls above.
  if (glGetError() != GL_NO_ERROR) {
    set_failure("Failed to create Direct3D device.");
    return false;
  }
  return true;
}

// Deletes the drawing objects (main context current).
void gl_device::end_drawing() {
  {
    // Must come after the last draw and the last state change: the records that `blend_`,
    // `rasterizer_` and `depth_stencil_` may still point at are deleted below, and those pointers
    // are not reset.
    std::lock_guard<std::mutex> hold(programs_lock_);
    for (auto& entry : programs_) {
      if (entry.second) glDeleteProgram(entry.second);
    }
    programs_.clear();
  }
  blend_states_.clear([](uintptr_t h) { delete from_handle<gfx_blend_desc>(h); });
  rasterizer_states_.clear([](uintptr_t h) { delete from_handle<gfx_rasterizer_desc>(h); });
  depth_stencil_states_.clear([](uintptr_t h) { delete from_handle<gfx_depth_stencil_desc>(h); });
  sampler_states_.clear([](uintptr_t h) {
    glDeleteSamplers(1, &from_handle<gl_sampler>(h)->name);
    delete from_handle<gl_sampler>(h);
  });
  // The four names were generated in one call, so the first one tells whether they all exist.
  if (constants_.buffers[0]) glDeleteBuffers(GL_BLOCK_COUNT, constants_.buffers);
  if (ring_.name) glDeleteBuffers(1, &ring_.name);
  if (vertex_array_) glDeleteVertexArrays(1, &vertex_array_);
}

// ---- states ----

uint32_t gl_device::state_count(gfx_state state) const {
  // A handle is the address of one live record, which belongs to one of the four caches. The
  // others add 0, so the sum is that record's count without needing to know its kind.
  return blend_states_.count(state) + rasterizer_states_.count(state) + depth_stencil_states_.count(state) +
         sampler_states_.count(state);
}

// Blend, rasterizer and depth-stencil records are copies of their descriptions, applied at bind.
template <typename Desc>
gfx_state gl_device::copy_record(gfx_state_cache<Desc>& cache, const Desc& desc, const char* full_text) {
  bool full = false;
  // The non-throwing `new` turns a failed allocation into handle 0 instead of an exception. The
  // failure text is set for a full pool and not for that case.
  gfx_state s = cache.acquire(
      desc, [](const Desc& x) { return handle_of(new (std::nothrow) Desc(x)); }, &full);
  if (full) set_failure(full_text);
  return s;
}

gfx_state gl_device::create_blend_state(const gfx_blend_desc& d) {
  // These limits are the sizes of the lookup tables, ten factors and three operations, because
  // `apply_blend` indexes them unchecked. An operation of 3 is refused with handle 0, and binding
  // handle 0 later selects the default blending.
  if (d.source > 9 || d.destination > 9 || d.alpha_source > 9 || d.alpha_destination > 9 || d.operation > 2 ||
      d.alpha_operation > 2) {
    set_failure("The blend description has an unknown factor or operation.");
    return 0;
  }
  return copy_record(blend_states_, d, "The blend state pool is full.");
}

gfx_state gl_device::create_rasterizer_state(const gfx_rasterizer_desc& d) {
  // Accepted kinds are fill 1 (lines) or 2 (solid), cull 0 (back), 1 (front) or 2 (none), and
  // depth bias 0 to 4.
  if (d.depth_bias > 4 || d.cull > 2 || d.fill < 1 || d.fill > 2) {
    set_failure("The rasterizer description has an unknown fill, cull or depth-bias kind.");
    return 0;
  }
  return copy_record(rasterizer_states_, d, "The rasterizer state pool is full.");
}

// Nothing is refused here because `apply_depth_stencil` looks its codes up with `pick`: an unknown
// comparison becomes GL_ALWAYS and an unknown stencil operation GL_KEEP.
gfx_state gl_device::create_depth_stencil_state(const gfx_depth_stencil_desc& d) {
  return copy_record(depth_stencil_states_, d, "The depth-stencil state pool is full.");
}

gfx_state gl_device::create_sampler_state(const gfx_sampler_desc& d) {
  // Unlike the other three state kinds, a sampler owns a GL object, so making one needs a current
  // context. When that is a worker's, `finish_if_worker` completes the commands before the handle
  // leaves this method, so that the drawing context can bind the sampler.
  if (!ensure_context()) return 0;
  bool full = false;
  gfx_state s = sampler_states_.acquire(
      d,
      [this](const gfx_sampler_desc& x) {
        gl_sampler* sampler = new (std::nothrow) gl_sampler;
        if (sampler) {
          sampler->desc = x;
          sampler->name = make_sampler(x, anisotropy_);
        }
        return handle_of(sampler);
      },
      &full);
  if (full) set_failure("The sampler state pool is full.");
  finish_if_worker();
  return s;
}

void gl_device::release_blend_state(gfx_state state) {
  // The bound pointer is dropped before the record is freed, or the next `apply_all_states` would
  // read freed memory. GL keeps the settings already sent, and `applied_states_` stays correct
  // because it holds a copy of the description, not a pointer.
  blend_states_.release(state, [this](uintptr_t h) {
    if (blend_ == from_handle<gfx_blend_desc>(h)) blend_ = nullptr;
    delete from_handle<gfx_blend_desc>(h);
  });
}

void gl_device::release_rasterizer_state(gfx_state state) {
  rasterizer_states_.release(state, [this](uintptr_t h) {
    if (rasterizer_ == from_handle<gfx_rasterizer_desc>(h)) rasterizer_ = nullptr;
    delete from_handle<gfx_rasterizer_desc>(h);
  });
}

void gl_device::release_depth_stencil_state(gfx_state state) {
  depth_stencil_states_.release(state, [this](uintptr_t h) {
    if (depth_stencil_ == from_handle<gfx_depth_stencil_desc>(h)) depth_stencil_ = nullptr;
    delete from_handle<gfx_depth_stencil_desc>(h);
  });
}

void gl_device::release_sampler_state(gfx_state state) {
  sampler_states_.release(state, [this](uintptr_t h) {
    gl_sampler* sampler = from_handle<gl_sampler>(h);
    if (ensure_context()) glDeleteSamplers(1, &sampler->name);
    delete sampler;
  });
}

void gl_device::apply_blend(const gfx_blend_desc& d) {
  // `was` refers to the stored record itself, so all comparisons must come before the assignment
  // at the end. Two records that differ only in `write_mask` cost a single glColorMask. Code that
  // changes these GL settings elsewhere has to clear `applied_states_.valid`, or a needed call may
  // be skipped here.
  const gfx_blend_desc& was = applied_states_.blend;
  bool all = !applied_states_.valid;
  if (all || d.enable != was.enable) enable(GL_BLEND, d.enable != 0);
  if (all || d.source != was.source || d.destination != was.destination || d.alpha_source != was.alpha_source ||
      d.alpha_destination != was.alpha_destination) {
    glBlendFuncSeparate(FACTORS[d.source], FACTORS[d.destination], ALPHA_FACTORS[d.alpha_source],
                        ALPHA_FACTORS[d.alpha_destination]);
  }
  if (all || d.operation != was.operation || d.alpha_operation != was.alpha_operation) {
    glBlendEquationSeparate(OPERATIONS[d.operation], OPERATIONS[d.alpha_operation]);
  }
  // Mask bits: red 1, blue 2, green 4, alpha 8.
  if (all || d.write_mask != was.write_mask) {
    // The green and blue bits are in the opposite order to GL's arguments. A mask of 5 (red 1 plus
    // green 4) becomes glColorMask(true, true, false, false).
    uint8_t m = d.write_mask;
    glColorMask((m & 1) != 0, (m & 4) != 0, (m & 2) != 0, (m & 8) != 0);
  }
  applied_states_.blend = d;
}

void gl_device::apply_rasterizer(const gfx_rasterizer_desc& d) {
  const gfx_rasterizer_desc& was = applied_states_.rasterizer;
  bool all = !applied_states_.valid;
  if (all || d.fill != was.fill) glPolygonMode(GL_FRONT_AND_BACK, d.fill == 1 ? GL_LINE : GL_FILL);
  if (all || d.cull != was.cull) {
    // With cull 2 the face choice is left as it was, since GL ignores it while culling is off.
    // Going from 2 back to 0 or 1 counts as a change, so the face is sent again then.
    enable(GL_CULL_FACE, d.cull != 2);
    if (d.cull != 2) glCullFace(d.cull == 1 ? GL_FRONT : GL_BACK);
  }
  if (all || d.depth_bias != was.depth_bias) {
    uint32_t kind = d.depth_bias < 5 ? d.depth_bias : 0;
    // Kind 2 becomes glPolygonOffset(4, 1), which pushes depth away; kinds 1 and 3 become
    // glPolygonOffset(-2, 0), which pulls sloped faces nearer. GL has separate switches for filled
    // and line polygons, and both are set so that the bias also holds in wireframe.
    bool biased = BIAS_UNITS[kind] != 0 || BIAS_SLOPES[kind] != 0;
    enable(GL_POLYGON_OFFSET_FILL, biased);
    enable(GL_POLYGON_OFFSET_LINE, biased);
    glPolygonOffset(BIAS_SLOPES[kind], BIAS_UNITS[kind]);
  }
  if (all || d.scissor != was.scissor) enable(GL_SCISSOR_TEST, d.scissor != 0);
  if (all || d.multisample != was.multisample) enable(GL_MULTISAMPLE, d.multisample != 0);
  if (all || d.antialiased_lines != was.antialiased_lines) enable(GL_LINE_SMOOTH, d.antialiased_lines != 0);
  applied_states_.rasterizer = d;
}

void gl_device::apply_depth_stencil(const gfx_depth_stencil_desc& d, uint32_t reference) {
  const gfx_depth_stencil_desc& was = applied_states_.depth_stencil;
  bool all = !applied_states_.valid;
  if (all || d.depth_enable != was.depth_enable) enable(GL_DEPTH_TEST, d.depth_enable != 0);
  if (all || d.depth_write != was.depth_write) glDepthMask(d.depth_write ? GL_TRUE : GL_FALSE);
  if (all || d.depth_compare != was.depth_compare) glDepthFunc(pick(COMPARES, 8, d.depth_compare, GL_ALWAYS));
  if (all || d.stencil_enable != was.stencil_enable) enable(GL_STENCIL_TEST, d.stencil_enable != 0);
  // Stencil values have 8 bits here. The masked value is both compared and stored, so references
  // that differ only in higher bits cause no GL call.
  uint32_t ref = reference & 0xFF;
  if (all || d.write_mask != was.write_mask) glStencilMask(d.write_mask);
  const gfx_stencil_face* faces[2] = {&d.front, &d.back};
  const gfx_stencil_face* was_faces[2] = {&was.front, &was.back};
  const GLenum sides[2] = {GL_FRONT, GL_BACK};
  for (int i = 0; i < 2; ++i) {
    const gfx_stencil_face& f = *faces[i];
    const gfx_stencil_face& w = *was_faces[i];
    // One GL call carries the comparison, the reference and the read mask, so a change in one of
    // them resends all three. Changing just the reference from 1 to 2 gives two calls, one for
    // each side.
    if (all || f.compare != w.compare || d.read_mask != was.read_mask || ref != applied_states_.stencil_reference) {
      glStencilFuncSeparate(sides[i], pick(COMPARES, 8, f.compare, GL_ALWAYS), GLint(ref), d.read_mask);
    }
    if (all || f.fail != w.fail || f.depth_fail != w.depth_fail || f.pass != w.pass) {
      glStencilOpSeparate(sides[i], pick(STENCIL_OPS, 5, f.fail, GL_KEEP), pick(STENCIL_OPS, 5, f.depth_fail, GL_KEEP),
                          pick(STENCIL_OPS, 5, f.pass, GL_KEEP));
    }
  }
  // Stored after the loop because both faces compare against the old read mask and reference;
  // updating them earlier would hide the change from the back face.
  applied_states_.depth_stencil = d;
  applied_states_.stencil_reference = ref;
}

void gl_device::apply_all_states() {
  // Clearing the flag makes the three calls below send their full state, whatever the stored
  // copies say. It is set again after the last of them, since until then part of the stored copy
  // is stale.
  applied_states_.valid = false;
  apply_blend(blend_ ? *blend_ : DEFAULT_BLEND);
  apply_rasterizer(rasterizer_ ? *rasterizer_ : DEFAULT_RASTERIZER);
  apply_depth_stencil(depth_stencil_ ? *depth_stencil_ : DEFAULT_DEPTH_STENCIL, stencil_reference_);
  applied_states_.valid = true;
}

void gl_device::set_blend_state(gfx_state state) {
  if (!ensure_context()) return;
  // The pointer is borrowed: the cache owns the record, and `release_blend_state` clears the
  // pointer when the record goes. Handle 0 binds the defaults. The handle is not looked up, so it
  // must be a live one from `create_blend_state`.
  blend_ = from_handle<gfx_blend_desc>(state);
  apply_blend(blend_ ? *blend_ : DEFAULT_BLEND);
}

void gl_device::set_rasterizer_state(gfx_state state) {
  if (!ensure_context()) return;
  rasterizer_ = from_handle<gfx_rasterizer_desc>(state);
  apply_rasterizer(rasterizer_ ? *rasterizer_ : DEFAULT_RASTERIZER);
}

void gl_device::set_depth_stencil_state(gfx_state state, uint32_t stencil_reference) {
  if (!ensure_context()) return;
  depth_stencil_ = from_handle<gfx_depth_stencil_desc>(state);
  // Kept beside the record because it is not part of the description, and `apply_all_states` needs
  // it to send the stencil function again.
  stencil_reference_ = stencil_reference & 0xFF;
  apply_depth_stencil(depth_stencil_ ? *depth_stencil_ : DEFAULT_DEPTH_STENCIL, stencil_reference_);
}

void gl_device::set_sampler_state(uint32_t slot, gfx_state state) {
  if (slot >= GFX_SLOT_COUNT || !ensure_context()) return;
  gl_sampler* sampler = from_handle<gl_sampler>(state);
  // A bound sampler object overrides the filter and wrap settings of the texture in that unit.
  // Name 0 gives the unit back to the texture's own settings.
  glBindSampler(slot, sampler ? sampler->name : 0);
}

// ---- constants ----

void gl_device::write_constants(gl_block block, uint32_t first, const void* data, uint32_t count, uint32_t registers) {
  // A write that does not fit is refused as a whole, leaving the CPU copy and the dirty flag
  // untouched.
  if (!gfx_constants_fit(first, count, registers)) {
    set_failure("A constant write past its block is refused.");
    return;
  }
  if (!data || count == 0) return;
  bool floats = block == GL_VS_FLOATS || block == GL_PS_FLOATS;
  if (floats) {
    float* shadow = block == GL_VS_FLOATS ? constants_.vs_floats : constants_.ps_floats;
    // A register is 4 floats or 16 bytes: `first` 9 and `count` 1 write floats 36 to 39.
    memcpy(shadow + size_t(first) * 4, data, size_t(count) * 16);
  } else {
    // One 32-bit value per register, kept in the x of a 16-byte std140 element.
    int32_t* shadow = block == GL_VS_INTS ? constants_.vs_ints : constants_.ps_ints;
    const int32_t* values = static_cast<const int32_t*>(data);
    // The source values are packed but the registers are 4 integers apart: with `first` 2,
    // values[0] goes to index 8 and values[1] to index 12. The other three integers of each
    // register stay 0.
    for (uint32_t i = 0; i < count; ++i) shadow[size_t(first + i) * 4] = values[i];
  }
  // Nothing is sent to GL here. `prepare_draw` uploads a dirty block once, however many writes
  // came before the draw, so setting constants needs no current context.
  constants_.dirty[block] = true;
}

void gl_device::set_vs_bool_constants(uint32_t first, const int32_t* data, uint32_t count) {
  write_constants(GL_VS_INTS, first, data, count, GFX_INT_REGISTERS);
}
// Here `count` means registers of four floats, while the integer setters take one value per
// register.
void gl_device::set_vs_float_constants(uint32_t first, const float* data, uint32_t count) {
  write_constants(GL_VS_FLOATS, first, data, count, GFX_FLOAT_REGISTERS);
}
void gl_device::set_ps_bool_constants(uint32_t first, const int32_t* data, uint32_t count) {
  write_constants(GL_PS_INTS, first, data, count, GFX_INT_REGISTERS);
}
void gl_device::set_ps_float_constants(uint32_t first, const float* data, uint32_t count) {
  write_constants(GL_PS_FLOATS, first, data, count, GFX_FLOAT_REGISTERS);
}

// Pixel integer register 0 switches the test on; pixel float register 9 holds reference / 255.
void gl_device::set_alpha_test(bool enable_test, uint32_t reference) {
  int32_t on = enable_test ? 1 : 0;
  // A reference of 128 is stored as about 0.502, the scale of a normalised alpha. Both values live
  // in the ordinary constant blocks, so a caller that writes pixel integer register 0 or float
  // register 9 directly replaces them.
  const float ref[4] = {float(reference & 0xFF) / 255.0f, 0, 0, 0};
  write_constants(GL_PS_INTS, 0, &on, 1, GFX_INT_REGISTERS);
  write_constants(GL_PS_FLOATS, 9, ref, 1, GFX_FLOAT_REGISTERS);
}

// ---- formats and streams ----

gfx_vertex_format gl_device::create_vertex_format(uint32_t index, const gfx_vertex_element* elements, uint32_t count) {
  if (count == 0 || !elements) return 0;  // formats without elements draw nothing
  // GL 3.3 guarantees 16 vertex attributes, and each element takes the location equal to its
  // index.
  if (count > GL_MAX_ELEMENTS) {
    set_failure("A vertex format has more elements than GL has attributes.");
    return 0;
  }
  gl_vertex_format* f = new (std::nothrow) gl_vertex_format;
  if (!f) return 0;
  f->index = index;
  f->count = count;
  memcpy(f->elements, elements, sizeof(gfx_vertex_element) * count);
  return handle_of(f);
}

void gl_device::release_vertex_format(gfx_vertex_format format) {
  gl_vertex_format* f = from_handle<gl_vertex_format>(format);
  if (!f) return;
  if (format_ == f) format_ = nullptr;
  // This matters beyond tidiness: a later format could be allocated at the same address, and
  // `attribute_kinds_match` would then take it for the one already checked.
  if (checked_format_ == f) checked_format_ = nullptr;
  delete f;
}

void gl_device::set_vertex_format(gfx_vertex_format format) {
  format_ = from_handle<gl_vertex_format>(format);
  layout_dirty_ = true;
}

void gl_device::set_index_buffer(const gfx_buffer& buffer) {
  index_buffer_ = from_handle<gl_buffer>(buffer.buffer);
  // An index format of 4 means 4-byte indices; other values are read as 2-byte ones.
  index_size_ = buffer.index_format == 4 ? 4 : 2;
}

// A geometry stream's frequency is the instance count of the draws that follow.
void gl_device::set_stream_source(uint32_t stream, uint32_t frequency, const gfx_buffer& buffer, uint32_t offset,
                                  uint32_t stride, bool instance_data) {
  if (stream >= GFX_STREAM_COUNT) return;
  streams_[stream] = {from_handle<gl_buffer>(buffer.buffer), offset, stride, frequency, instance_data};
  // Instance streams do not touch the count. Stream 0 set with frequency 50, followed by an
  // instance stream, still draws 50 instances. A frequency of 0 selects the plain, non-instanced
  // draw calls.
  if (!instance_data) geometry_frequency_ = frequency;
  layout_dirty_ = true;
}

uint32_t gl_device::instance_count() const { return geometry_frequency_; }

// Attribute i reads element i of the bound format from its stream. Elements of stream 4, or of a
// stream marked as instance data, advance once per instance, starting `first_instance` records in.
void gl_device::setup_attributes(uint32_t first_instance) {
  uint32_t count = format_ ? format_->count : 0;
  uint32_t enabled = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const gfx_vertex_element& e = format_->elements[i];
    const gl_stream& s = streams_[e.stream < GFX_STREAM_COUNT ? e.stream : 0];
    // The attribute then stays out of `enabled` and is switched off below, so the shader reads
    // GL's constant current value for it instead of a buffer.
    if (!s.buffer) continue;
    bool per_instance = e.stream == GFX_INSTANCE_STREAM || s.instance_data;
    // With stream offset 64, element offset 12, stride 32 and first instance 3, a per-instance
    // element starts at 64 + 12 + 96 = 172. The sum is 64-bit so that large instance numbers do
    // not wrap.
    uint64_t offset = uint64_t(s.offset) + e.offset + (per_instance ? uint64_t(first_instance) * s.stride : 0);
    const void* pointer = reinterpret_cast<const void*>(uintptr_t(offset));
    // glVertexAttribPointer records whichever buffer is bound at the time of the call, so this
    // must come before the switch. It also means the binding can be reset after the loop without
    // losing the layout.
    glBindBuffer(GL_ARRAY_BUFFER, s.buffer->name);
    GLsizei stride = GLsizei(s.stride);
    switch (e.type) {
      case GFX_FLOAT1:
      case GFX_FLOAT2:
      case GFX_FLOAT3:
      case GFX_FLOAT4:
        // The four float types have consecutive values, so the difference plus one is the
        // component count: GFX_FLOAT3 gives 3.
        glVertexAttribPointer(i, GLint(e.type - GFX_FLOAT1 + 1), GL_FLOAT, GL_FALSE, stride, pointer);
        break;
      case GFX_UNORM8X4: glVertexAttribPointer(i, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer); break;
      case GFX_COLOR8X4:  // bytes blue, green, red, alpha arrive as red, green, blue, alpha
        glVertexAttribPointer(i, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer);
        break;
      case GFX_UINT8X4: glVertexAttribIPointer(i, 4, GL_UNSIGNED_BYTE, stride, pointer); break;
      case GFX_SINT16X2: glVertexAttribIPointer(i, 2, GL_SHORT, stride, pointer); break;
      case GFX_SINT16X4: glVertexAttribIPointer(i, 4, GL_SHORT, stride, pointer); break;
      case GFX_PACKED32:  // 10-10-10-2 bits read as whole numbers
        glVertexAttribPointer(i, 4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE, stride, pointer);
        break;
    }
    glVertexAttribDivisor(i, per_instance ? 1 : 0);
    enabled |= 1u << i;
  }
  for (uint32_t i = 0; i < GL_MAX_ELEMENTS; ++i) {
    uint32_t bit = 1u << i;
    // The exclusive or leaves the bits that differ from the last layout. Going from 0111 to 0011
    // makes one call, which disables attribute 2. While the switches are not known, all 16 are
    // set.
    bool changed = !attributes_known_ || ((enabled ^ enabled_attributes_) & bit) != 0;
    if (changed && (enabled & bit)) glEnableVertexAttribArray(i);
    if (changed && !(enabled & bit)) glDisableVertexAttribArray(i);
  }
  enabled_attributes_ = enabled;
  attributes_known_ = true;
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  layout_first_instance_ = first_instance;
  layout_dirty_ = false;
}

bool gl_device::prepare_draw(uint32_t first_instance, bool base_instance) {
  if (!ensure_context()) return false;
  if (!on_main_context()) {
    set_failure("Draws run on the GL device's main context.");
    return false;
  }
  if (!format_) return false;  // formats 13 and 24 (or none bound) draw nothing
  if (!vertex_shader_ || !pixel_shader_) {
    set_failure("A draw needs a vertex and a pixel shader.");
    return false;
  }
  GLuint program = program_for(vertex_shader_, pixel_shader_);
  if (!program) return false;
  // `current_program_` must equal the program GL has in use. `attribute_kinds_match`, called next,
  // reads it too, so the update has to come first.
  if (program != current_program_) {
    glUseProgram(program);
    current_program_ = program;
  }
  if (!attribute_kinds_match()) return false;
  const void* shadows[GL_BLOCK_COUNT] = {constants_.vs_floats, constants_.vs_ints, constants_.ps_floats,
                                         constants_.ps_ints};
  const GLsizeiptr sizes[GL_BLOCK_COUNT] = {sizeof(constants_.vs_floats), sizeof(constants_.vs_ints),
                                            sizeof(constants_.ps_floats), sizeof(constants_.ps_ints)};
  for (uint32_t block = 0; block < GL_BLOCK_COUNT; ++block) {
    if (!constants_.dirty[block]) continue;
    // A new store each time: the draws before keep reading the old one.
    glBindBuffer(GL_UNIFORM_BUFFER, constants_.buffers[block]);
    glBufferData(GL_UNIFORM_BUFFER, sizes[block], shadows[block], GL_STREAM_DRAW);
    constants_.dirty[block] = false;
  }
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  // The first instance must be applied once. With the base-instance path GL adds it, so the
  // pointers start at instance 0. Otherwise a first instance of 10 moves the per-instance pointers
  // by 10 strides, and the layout is built again whenever that number changes.
  uint32_t offset_instance = base_instance ? 0 : first_instance;
  if (layout_dirty_ || layout_first_instance_ != offset_instance) setup_attributes(offset_instance);
  drew_ = true;
  return true;
}

// An attribute the format gives as whole numbers must be read as whole numbers and a float one as
// floats: GL leaves a mismatch undefined (the bits come through as the other kind, negative
// texture coordinates as NaN), so such a draw is refused with the location, once a pair.
bool gl_device::attribute_kinds_match() {
  // The last pair that matched is remembered, so repeated draws with the same program and format
  // skip the loop.
  if (current_program_ == checked_program_ && format_ == checked_format_) return true;
  auto found = attribute_kinds_.find(current_program_);
  if (found == attribute_kinds_.end()) return true;
  for (uint32_t i = 0; i < format_->count && i < 32; ++i) {
    gfx_vertex_type type = gfx_vertex_type(format_->elements[i].type);
    // These are the types `setup_attributes` sends with glVertexAttribIPointer, and the two lists
    // must agree. GFX_PACKED32 is absent because GL converts its whole numbers to floats.
    bool integer = type == GFX_UINT8X4 || type == GFX_SINT16X2 || type == GFX_SINT16X4;
    uint32_t bit = 1u << i;
    if ((integer && (found->second.floating & bit)) || (!integer && (found->second.integer & bit))) {
      char text[160];
      snprintf(text, sizeof(text), "The vertex shader reads attribute %u as %s; the vertex format gives %s.", i,
               integer ? "floats" : "whole numbers", integer ? "whole numbers" : "floats");
      set_failure(text);
      // The program is in the upper 32 bits and the location in the lower: program 7 with location
      // 2 gives 0x700000002. The failure text is set on each refused draw, while stderr gets one
      // line per key.
      uint64_t pair = uint64_t(current_program_) << 32 | i;
      if (mismatches_said_.insert(pair).second) fprintf(stderr, "zvk: warning: draw refused: %s\n", text);
      return false;
    }
  }
  checked_program_ = current_program_;
  checked_format_ = format_;
  return true;
}

// ---- draws ----

void gl_device::draw(gfx_primitive kind, uint32_t first_vertex, uint32_t primitive_count, uint32_t first_instance) {
  uint64_t vertices = gfx_vertex_count(kind, primitive_count);
  uint32_t instances = instance_count();
  bool base = base_instance_ && instances > 0 && first_instance > 0;
  // GL takes the vertex count as a signed 32-bit number, hence the upper limit. Without instancing
  // the first instance is passed as 0, so it cannot shift the per-instance attributes.
  if (vertices == 0 || vertices > INT32_MAX || !prepare_draw(instances > 0 ? first_instance : 0, base)) return;
  GLenum mode = MODES[kind];
  if (instances == 0)
    glDrawArrays(mode, GLint(first_vertex), GLsizei(vertices));
  else if (base)
    glDrawArraysInstancedBaseInstance(mode, GLint(first_vertex), GLsizei(vertices), GLsizei(instances), first_instance);
  else
    glDrawArraysInstanced(mode, GLint(first_vertex), GLsizei(vertices), GLsizei(instances));
}

void gl_device::draw_indexed(gfx_primitive kind, int32_t base_vertex, uint32_t min_index, uint32_t vertex_count,
                             uint32_t first_index, uint32_t primitive_count, uint32_t first_instance) {
  uint64_t indices = gfx_vertex_count(kind, primitive_count);
  if (!index_buffer_) {
    set_failure("An indexed draw needs an index buffer.");
    return;
  }
  // The sum is 64-bit so it cannot wrap past the check: 12 two-byte indices from index 6 end at
  // byte 36, and a 36-byte buffer is enough. Since the size is a 32-bit number and an index takes
  // at least 2 bytes, passing also means the count fits GLsizei.
  uint64_t end = (uint64_t(first_index) + indices) * index_size_;
  if (end > index_buffer_->size) {
    set_failure("An indexed draw reads past its index buffer.");
    return;
  }
  uint32_t instances = instance_count();
  bool base = base_instance_ && instances > 0 && first_instance > 0;
  if (indices == 0 || !prepare_draw(instances > 0 ? first_instance : 0, base)) return;
  // The element buffer binding belongs to the vertex array, not to the context as a whole, so it
  // is set on the array the draw uses.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_->name);
  GLenum mode = MODES[kind];
  GLenum type = index_size_ == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  const void* at = reinterpret_cast<const void*>(uintptr_t(first_index) * index_size_);
  if (instances == 0) {
    // The range is inclusive and counts index values before `base_vertex` is added: minimum 10
    // with 4 vertices gives 10 to 13.
    GLuint last = vertex_count > 0 ? min_index + vertex_count - 1 : min_index;
    glDrawRangeElementsBaseVertex(mode, min_index, last, GLsizei(indices), type, at, base_vertex);
  } else if (base) {
    glDrawElementsInstancedBaseVertexBaseInstance(mode, GLsizei(indices), type, at, GLsizei(instances), base_vertex,
                                                  first_instance);
  } else {
    glDrawElementsInstancedBaseVertex(mode, GLsizei(indices), type, at, GLsizei(instances), base_vertex);
  }
}

// The vertices go into the ring behind the last draw's; a draw that does not fit starts the ring
// again with a discard. Stream 0 is the ring for this draw and the caller's again afterwards.
void gl_device::draw_user(gfx_primitive kind, uint32_t primitive_count, const void* vertices, uint32_t stride) {
  char reason[128];
  if (!gfx_user_draw_fits(kind, primitive_count, stride, reason, sizeof(reason))) {
    set_failure(reason);
    return;
  }
  uint32_t size = uint32_t(gfx_vertex_count(kind, primitive_count) * stride);
  if (size == 0 || !vertices || !ensure_context() || !on_main_context()) return;
  if (ring_offset_ + size > GFX_USER_VERTEX_BYTES) {
    ring_discard_ = true;
    ring_offset_ = 0;
  }
  glBindBuffer(GL_ARRAY_BUFFER, ring_.name);
  // Unsynchronised mapping does not wait for the GPU. That works because the offset only moves
  // forward between discards, so the bytes written were not handed to an earlier draw. On a
  // restart the invalidate flag gives the buffer new contents, and earlier draws keep reading the
  // old ones.
  GLbitfield access = GL_MAP_WRITE_BIT | (ring_discard_ ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_UNSYNCHRONIZED_BIT);
  void* p = glMapBufferRange(GL_ARRAY_BUFFER, ring_offset_, size, access);
  if (!p) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    set_failure("The user-vertex ring could not be mapped.");
    return;
  }
  memcpy(p, vertices, size);
  glUnmapBuffer(GL_ARRAY_BUFFER);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Cleared after a successful map, so a failed one leaves a pending discard in force for the next
  // call.
  ring_discard_ = false;
  gl_stream saved = streams_[0];
  uint32_t saved_frequency = geometry_frequency_;
  streams_[0] = {&ring_, ring_offset_, stride, 0, false};
  // Frequency 0 makes this a plain draw even when the caller has instancing set up. Streams other
  // than 0 remain the caller's, so elements that name them still read from those.
  geometry_frequency_ = 0;
  layout_dirty_ = true;
  // The draw starts at vertex 0 because the ring offset is already in the attribute pointers as
  // the stream's offset.
  if (prepare_draw(0, false)) glDrawArrays(MODES[kind], 0, GLsizei(size / stride));
  ring_offset_ += size;
  streams_[0] = saved;
  geometry_frequency_ = saved_frequency;
  // The attributes still point into the ring, so the next draw must build its layout again from
  // the restored stream.
  layout_dirty_ = true;
}

// ---- queries ----

gfx_query gl_device::create_query() {
  if (!ensure_context()) return 0;
  gl_query* q = new (std::nothrow) gl_query;
  if (!q) return 0;
  glGenQueries(1, &q->name);
  finish_if_worker();
  return handle_of(q);
}

void gl_device::release_query(gfx_query query) {
  gl_query* q = from_handle<gl_query>(query);
  if (!q) return;
  if (ensure_context()) glDeleteQueries(1, &q->name);
  delete q;
}

void gl_device::begin_query(gfx_query query) {
  gl_query* q = from_handle<gl_query>(query);
  if (!q || !ensure_context()) return;
  // GL allows one active samples-passed query at a time, so begin and end calls must pair up
  // without nesting.
  glBeginQuery(GL_SAMPLES_PASSED, q->name);
  q->generation = generation_;
  q->issued = true;
}

void gl_device::end_query(gfx_query query) {
  gl_query* q = from_handle<gl_query>(query);
  // `issued` stays set after the end, because `query_result` uses it to tell that there is
  // something to ask for.
  if (!q || !q->issued || !ensure_context()) return;
  glEndQuery(GL_SAMPLES_PASSED);
}

// Samples that passed, or -1 while not ready. A query never begun, or begun before the back buffer
// was made again, has no result to wait for: -1 at once.
int32_t gl_device::query_result(gfx_query query, bool wait) {
  gl_query* q = from_handle<gl_query>(query);
  if (!q || !q->issued || q->generation != generation_ || !ensure_context()) return -1;
  GLuint ready = 0;
  glGetQueryObjectuiv(q->name, GL_QUERY_RESULT_AVAILABLE, &ready);
  if (!ready && !wait) return -1;
  GLuint samples = 0;
  glGetQueryObjectuiv(q->name, GL_QUERY_RESULT, &samples);  // waits until ready
  // Dropping the top bit keeps the count from turning negative, so -1 can mean "no result" and
  // nothing else.
  return int32_t(samples & 0x7FFFFFFF);
}
