// Shaders and programs of the GL device. Shader files hold GLSL 330 core without a version line;
// the device puts its prelude before each: the constant blocks, the clip-space mapping of the
// vertex stage and the alpha-test epilogue of the pixel stage. A program is linked per pair of
// vertex and pixel shader on first use and kept until either shader is released.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gfx/gl/gl_device_impl.h"

namespace {

// Block names and their binding points (the order of `gl_block`).
const char* const BLOCK_NAMES[GL_BLOCK_COUNT] = {"zvk_vs_floats", "zvk_vs_ints", "zvk_ps_floats", "zvk_ps_ints"};

// Every register of a block is 16 bytes (std140 arrays): integer register r is element r's x.
const char VERTEX_PRELUDE[] =
    "#version 330 core\n"
    "layout(std140) uniform zvk_vs_floats { vec4 vs_c[256]; };\n"
    "layout(std140) uniform zvk_vs_ints { ivec4 vs_b[16]; };\n"
    "bool zvk_vs_bool(int r) { return vs_b[r].x != 0; }\n"
    // The renderer's projections give z from 0 to 1 and y up the screen; targets store their top
    // row first, so y is mirrored and z is mapped onto GL's -w..w.
    "vec4 zvk_position(vec4 p) { return vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w); }\n"
    "#line 1\n";

const char PIXEL_PRELUDE[] =
    "#version 330 core\n"
    "layout(std140) uniform zvk_ps_floats { vec4 ps_c[256]; };\n"
    "layout(std140) uniform zvk_ps_ints { ivec4 ps_b[16]; };\n"
    "layout(location = 0) out vec4 zvk_target;\n"
    "bool zvk_ps_bool(int r) { return ps_b[r].x != 0; }\n"
    // Alpha test as the Direct3D 10 device emulates it: integer register 0 switches it on, float
    // register 9 holds reference / 255; what lies below the reference is discarded.
    "void zvk_output(vec4 color) {\n"
    "  if (ps_b[0].x != 0 && color.a < ps_c[9].x) discard;\n"
    "  zvk_target = color;\n"
    "}\n"
    "#line 1\n";

std::string info_log(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  std::string log(size_t(length > 0 ? length : 1), '\0');
  if (program)
    glGetProgramInfoLog(object, GLsizei(log.size()), nullptr, log.data());
  else
    glGetShaderInfoLog(object, GLsizei(log.size()), nullptr, log.data());
  log.resize(strlen(log.c_str()));
  return log;
}

uint64_t program_key(GLuint vertex, GLuint pixel) { return uint64_t(vertex) << 32 | pixel; }

}  // namespace

const char* gfx_gl_shader_prelude(bool pixel) { return pixel ? PIXEL_PRELUDE : VERTEX_PRELUDE; }

GLuint gl_device::compile(GLenum stage, const void* code, uint32_t size) {
  if (!code || size == 0) {
    set_failure("A shader needs its GLSL source.");
    return 0;
  }
  if (!ensure_context()) return 0;
  const char* text = static_cast<const char*>(code);
  const char* sources[2] = {stage == GL_FRAGMENT_SHADER ? PIXEL_PRELUDE : VERTEX_PRELUDE, text};
  GLint lengths[2] = {-1, GLint(strnlen(text, size))};
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 2, sources, lengths);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (!compiled) {
    std::string text_log = "GLSL compile error: " + info_log(shader, false);
    set_failure(text_log.c_str());
    glDeleteShader(shader);
    return 0;
  }
  finish_if_worker();
  return shader;
}

gfx_vertex_shader gl_device::create_vertex_shader(const void* code, uint32_t size) {
  return {compile(GL_VERTEX_SHADER, code, size), 0};
}

gfx_pixel_shader gl_device::create_pixel_shader(const void* code, uint32_t size) {
  return compile(GL_FRAGMENT_SHADER, code, size);
}

namespace {

bool integer_attribute_type(GLenum type) {
  switch (type) {
    case GL_INT:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4:
    case GL_UNSIGNED_INT:
    case GL_UNSIGNED_INT_VEC2:
    case GL_UNSIGNED_INT_VEC3:
    case GL_UNSIGNED_INT_VEC4: return true;
    default: return false;
  }
}

}  // namespace

// Which attribute locations the linked program reads as whole numbers and which as floats.
gl_device::gl_attribute_kinds gl_device::attribute_kinds_of(GLuint program) {
  gl_attribute_kinds kinds;
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[64];
    GLint size = 0;
    GLenum type = 0;
    glGetActiveAttrib(program, GLuint(i), sizeof(name), nullptr, &size, &type, name);
    GLint location = glGetAttribLocation(program, name);
    if (location < 0 || location >= 32) continue;  // built-ins such as gl_VertexID have none
    (integer_attribute_type(type) ? kinds.integer : kinds.floating) |= 1u << location;
  }
  return kinds;
}

// The linked program of the pair, made on first use; 0 with the link log as failure.
GLuint gl_device::program_for(GLuint vertex, GLuint pixel) {
  std::lock_guard<std::mutex> hold(programs_lock_);
  auto found = programs_.find(program_key(vertex, pixel));
  if (found != programs_.end()) return found->second;
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, pixel);
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    std::string text_log = "GLSL link error: " + info_log(program, true);
    set_failure(text_log.c_str());
    glDeleteProgram(program);
    program = 0;
  } else {
    glUseProgram(program);
    for (uint32_t block = 0; block < GL_BLOCK_COUNT; ++block) {
      GLuint index = glGetUniformBlockIndex(program, BLOCK_NAMES[block]);
      if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, block);
    }
    // Sampler uniforms s0..s15 read texture units 0..15.
    for (uint32_t unit = 0; unit < GFX_SLOT_COUNT; ++unit) {
      char name[16];
      snprintf(name, sizeof(name), "s%u", unit);
      GLint location = glGetUniformLocation(program, name);
      if (location >= 0) glUniform1i(location, GLint(unit));
    }
    glUseProgram(current_program_);
    attribute_kinds_[program] = attribute_kinds_of(program);
  }
  programs_[program_key(vertex, pixel)] = program;
  return program;
}

// Deletes every program made with the shader.
void gl_device::forget_programs(GLuint shader) {
  std::lock_guard<std::mutex> hold(programs_lock_);
  for (auto it = programs_.begin(); it != programs_.end();) {
    if (GLuint(it->first >> 32) == shader || GLuint(it->first) == shader) {
      if (it->second == current_program_) {
        glUseProgram(0);
        current_program_ = 0;
      }
      if (it->second == checked_program_) checked_program_ = 0;
      attribute_kinds_.erase(it->second);
      if (it->second) glDeleteProgram(it->second);
      it = programs_.erase(it);
    } else {
      ++it;
    }
  }
}

void gl_device::set_vertex_shader(const gfx_vertex_shader& shader) { vertex_shader_ = GLuint(shader.shader); }
void gl_device::set_pixel_shader(gfx_pixel_shader shader) { pixel_shader_ = GLuint(shader); }

void gl_device::release_vertex_shader(const gfx_vertex_shader& shader) {
  if (!shader.shader || !ensure_context()) return;
  forget_programs(GLuint(shader.shader));
  if (vertex_shader_ == shader.shader) vertex_shader_ = 0;
  glDeleteShader(GLuint(shader.shader));
}

void gl_device::release_pixel_shader(gfx_pixel_shader shader) {
  if (!shader || !ensure_context()) return;
  forget_programs(GLuint(shader));
  if (pixel_shader_ == shader) pixel_shader_ = 0;
  glDeleteShader(GLuint(shader));
}
