// The GL frame's peer: a plain GL program that asks the driver for the same amount of work as the
// demo frame at the same size: 45,640 lit triangles in 200 draws into a half-float colour target
// with depth and stencil, (with an explosion in view, 8 full-screen layers of smoke blended over
// them,) then 19 full-screen passes, each one texture read of the last image, and the copy to the
// window. The game's frame over this one is the share of the driver's time
// that the renderer's own choices (target sizes, sample counts, clears) cost.
#include "bench/render_frame_peer.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The grid is stretched over the whole target, and TILES_X * TILES_Y must stay equal to
// RENDER_PEER_DRAWS, or the frame's triangle total drifts: 200 draws of 45640 / 200 = 228
// triangles give exactly 45640.
constexpr int TILES_X = 20, TILES_Y = 10;  // one draw per tile: 200 draws
constexpr int TILE_TRIANGLES = RENDER_PEER_TRIANGLES / RENDER_PEER_DRAWS;

// `tile` carries an offset in xy and a scale in zw, so one unit-square patch in one buffer serves
// every draw and only the uniform changes between them.
const char* const GEOMETRY_VERTEX =
    "#version 330 core\n"
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 1) in vec3 normal;\n"
    "uniform vec4 tile;\n"
    "out vec3 v_normal;\n"
    "void main() {\n"
    "  gl_Position = vec4(tile.xy + position.xy * tile.zw, position.z, 1.0);\n"
    "  v_normal = normal;\n"
    "}\n";
// The normal is normalised per pixel because the patch stores it unnormalised and interpolation
// changes its length. The light term runs from 0 to 1 over a floor of 0.2, so the brightest colour
// is (0.9, 0.8, 0.7).
const char* const GEOMETRY_PIXEL =
    "#version 330 core\n"
    "in vec3 v_normal;\n"
    "out vec4 colour;\n"
    "void main() {\n"
    "  float light = max(dot(normalize(v_normal), normalize(vec3(0.3, 0.8, 0.5))), 0.0);\n"
    "  colour = vec4(vec3(0.2) + vec3(0.7, 0.6, 0.5) * light, 1.0);\n"
    "}\n";
// Corners come from gl_VertexID alone: 0 to 3 give (0,0), (1,0), (0,1), (1,1), which as a triangle
// strip fill the target. No attribute is read, so any bound vertex array will do.
const char* const PASS_VERTEX =
    "#version 330 core\n"
    "out vec2 v_uv;\n"
    "void main() {\n"
    "  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
    "  v_uv = corner;\n"
    "  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";
// `image` is not set from the C++ side, so it keeps its default of texture unit 0, the unit that
// the glBindTexture calls in render_peer_frame act on.
const char* const PASS_PIXEL =
    "#version 330 core\n"
    "uniform sampler2D image;\n"
    "in vec2 v_uv;\n"
    "out vec4 colour;\n"
    "void main() { colour = texture(image, v_uv) * 0.999; }\n";

// Returns 0 when the text does not compile, a name GL gives to no shader, so link can test for it.
GLuint compile(GLenum stage, const char* text) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint link(const char* vertex_text, const char* pixel_text) {
  const GLuint vertex = compile(GL_VERTEX_SHADER, vertex_text), pixel = compile(GL_FRAGMENT_SHADER, pixel_text);
  if (vertex == 0 || pixel == 0) return 0;
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, pixel);
  glLinkProgram(program);
  // The linked program keeps what it needs. A shader still attached is only marked here and goes
  // away with the program, so no shader names have to be stored.
  glDeleteShader(vertex);
  glDeleteShader(pixel);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// A bumpy patch of TILE_TRIANGLES triangles over the unit square (position, normal per vertex).
std::vector<float> patch_vertices() {
  // With 228 triangles: 114 quads, 10 columns, 11 rows, so the grid holds 220 triangles and the
  // loop after it adds the other 8. The total matches TILE_TRIANGLES whatever the rounding.
  const int quads = TILE_TRIANGLES / 2;
  const int columns = int(std::sqrt(double(quads)));
  const int rows = quads / columns;
  std::vector<float> out;
  auto vertex = [&out](float x, float y) {
    // z stays between 0.4 and 0.6, inside the clip range, so no part of a tile is clipped away in
    // depth.
    const float z = 0.5f + 0.1f * std::sin(x * 9.0f) * std::cos(y * 7.0f);
    // The normal is (-dz/dx, -dz/dy, 1) of the height above; its factors 0.9 and 0.7 are 0.1 times
    // the 9 and 7 inside the sine and cosine and must change with them.
    const float nx = -0.9f * std::cos(x * 9.0f) * std::cos(y * 7.0f),
                ny = 0.7f * std::sin(x * 9.0f) * std::sin(y * 7.0f);
    out.insert(out.end(), {x, y, z, nx, ny, 1.0f});
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const float x0 = float(c) / columns, x1 = float(c + 1) / columns;
      const float y0 = float(r) / rows, y1 = float(r + 1) / rows;
      vertex(x0, y0), vertex(x1, y0), vertex(x0, y1);
      vertex(x1, y0), vertex(x1, y1), vertex(x0, y1);
    }
  // The remainder of the division, as degenerate-free small triangles in the corner.
  for (int t = rows * columns * 2; t < TILE_TRIANGLES; ++t) vertex(0, 0), vertex(0.01f, 0), vertex(0, 0.01f);
  return out;
}

// A texture and the framebuffer that draws into it, kept together because one pass writes the
// image and the next one samples it.
struct colour_target {
  GLuint texture = 0, framebuffer = 0;
};

// Pass 0 as `depth_stencil` for a colour-only target. The new texture and framebuffer are left
// bound on return.
colour_target make_target(int width, int height, GLuint depth_stencil) {
  colour_target t;
  glGenTextures(1, &t.texture);
  glBindTexture(GL_TEXTURE_2D, t.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
  // The texture has a single level, while GL's default minifying filter expects mipmaps; without
  // this line the texture would be incomplete and could not be sampled properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenFramebuffers(1, &t.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
  if (depth_stencil != 0)
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_stencil);
  return t;
}

// The clock's starting point is arbitrary, so only differences between two calls mean anything;
// being steady, it does not jump when the system time is set.
double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double process_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

}  // namespace

// The peer's window, context, targets and geometry, and the frames it has timed.
struct render_peer {
  int width = 0, height = 0, smoke_layers = 0;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint geometry = 0, pass = 0, depth_stencil = 0, vertex_array = 0, buffer = 0;
  colour_target scene, ping[2];
  GLint tile = -1;
  GLsizei vertex_count = 0;
  std::vector<double> times, cpu_times;
};

render_peer* render_peer_open(int width, int height, int smoke_layers) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* window = SDL_CreateWindow("zvk peer", 0, 0, width, height, SDL_WINDOW_OPENGL);
  SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
  if (context == nullptr) {
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Asks for swaps that do not wait for the display's refresh; otherwise the wall time would tend
  // to show the refresh interval and not the work.
  SDL_GL_SetSwapInterval(0);
  render_peer* peer = new render_peer;
  peer->width = width;
  peer->height = height;
  peer->smoke_layers = smoke_layers;
  peer->window = window;
  peer->context = context;
  peer->geometry = link(GEOMETRY_VERTEX, GEOMETRY_PIXEL);
  peer->pass = link(PASS_VERTEX, PASS_PIXEL);
  glGenRenderbuffers(1, &peer->depth_stencil);
  glBindRenderbuffer(GL_RENDERBUFFER, peer->depth_stencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  peer->scene = make_target(width, height, peer->depth_stencil);
  peer->ping[0] = make_target(width, height, 0);
  peer->ping[1] = make_target(width, height, 0);
  const std::vector<float> vertices = patch_vertices();
  glGenVertexArrays(1, &peer->vertex_array);
  glBindVertexArray(peer->vertex_array);
  glGenBuffers(1, &peer->buffer);
  // glVertexAttribPointer records the buffer bound at the time of the call, so this bind has to
  // come before it. Each vertex is 24 bytes, with the normal 12 bytes in. The vertex array stays
  // bound for the draws of every frame.
  glBindBuffer(GL_ARRAY_BUFFER, peer->buffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  peer->tile = glGetUniformLocation(peer->geometry, "tile");
  peer->vertex_count = GLsizei(vertices.size() / 6);
  if (peer->geometry == 0 || peer->pass == 0) {
    render_peer_close(peer);
    return nullptr;
  }
  return peer;
}

// Expects the peer's context to be current on the calling thread, as render_peer_open leaves it;
// nothing here makes it current again.
bool render_peer_frame(render_peer* peer, bool timed) {
  if (peer == nullptr) return false;
  const int width = peer->width, height = peer->height;
  const double start = now_ms(), cpu_start = process_cpu_ms();
  glBindFramebuffer(GL_FRAMEBUFFER, peer->scene.framebuffer);
  glViewport(0, 0, width, height);
  glEnable(GL_DEPTH_TEST);
  const float sky[4] = {0.5f, 0.6f, 0.8f, 1.0f};
  glClearBufferfv(GL_COLOR, 0, sky);
  glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
  glUseProgram(peer->geometry);
  for (int ty = 0; ty < TILES_Y; ++ty)
    for (int tx = 0; tx < TILES_X; ++tx) {
      // Clip space is 2 wide, so a tile is 0.1 by 0.2: tx = 0 starts at -1.0 and tx = 19 at 0.9,
      // ending at the right edge.
      glUniform4f(peer->tile, -1.0f + 2.0f * tx / TILES_X, -1.0f + 2.0f * ty / TILES_Y, 2.0f / TILES_X, 2.0f / TILES_Y);
      glDrawArrays(GL_TRIANGLES, 0, peer->vertex_count);
    }
  // The quads lie at depth 0.5. With the test still on, the first smoke layer would write that
  // depth and the later ones, being equal and not less, would be rejected, so their blending would
  // not be paid for.
  glDisable(GL_DEPTH_TEST);
  glUseProgram(peer->pass);
  // The smoke: each layer reads last frame's image (a texture that is not the target) and blends.
  glEnable(GL_BLEND);
  // The layer's colour is added whole and what lies beneath is scaled by one minus the layer's
  // alpha.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, peer->ping[0].texture);
  for (int l = 0; l < peer->smoke_layers; ++l) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisable(GL_BLEND);
  GLuint source = peer->scene.texture;
  // Pass 0 reads the scene and writes ping[0], pass 1 reads ping[0] and writes ping[1], and so on,
  // so a pass does not sample the texture it draws into, which GL leaves undefined. Pass 18 ends
  // in ping[0], the image the next frame's smoke reads.
  for (int p = 0; p < RENDER_PEER_PASSES; ++p) {
    glBindFramebuffer(GL_FRAMEBUFFER, peer->ping[p & 1].framebuffer);
    glBindTexture(GL_TEXTURE_2D, source);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    source = peer->ping[p & 1].texture;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, peer->ping[(RENDER_PEER_PASSES - 1) & 1].framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The destination's y coordinates run from height to 0, so the copy mirrors the image top to
  // bottom.
  glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  SDL_GL_SwapWindow(peer->window);
  // Waits for the GPU to complete the frame before the clocks are read. Without it the sample
  // would cover little more than queuing the commands, and unfinished work would spill into the
  // next frame's time.
  glFinish();
  if (timed) {
    peer->times.push_back(now_ms() - start);
    peer->cpu_times.push_back(process_cpu_ms() - cpu_start);
  }
  return true;
}

render_peer_result render_peer_figures(const render_peer* peer) {
  render_peer_result result;
  // With no timed frame the defaults go back, `ok` false among them, and the divisions and
  // indexing below are not reached.
  if (peer == nullptr || peer->times.empty()) return result;
  // Sorted as copies, since the peer is const and keeps its samples in frame order. For an even
  // count the median is the upper of the middle two: of 4 samples, index 2.
  std::vector<double> times = peer->times, cpu_times = peer->cpu_times;
  result.frames = int(times.size());
  for (double t : times) result.mean_ms += t;
  result.mean_ms /= double(times.size());
  std::sort(times.begin(), times.end());
  result.median_ms = times[times.size() / 2];
  result.min_ms = times.front();
  std::sort(cpu_times.begin(), cpu_times.end());
  result.cpu_median_ms = cpu_times[cpu_times.size() / 2];
  // The error flag is sticky and is first read here, so an error in setup or in an untimed frame
  // also clears `ok`. Reading it resets it.
  result.ok = glGetError() == GL_NO_ERROR;
  return result;
}

void render_peer_close(render_peer* peer) {
  if (peer == nullptr) return;
  // The GL objects are not deleted one by one; they go with the context, which is deleted while
  // its window still exists.
  SDL_GL_DeleteContext(peer->context);
  SDL_DestroyWindow(peer->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  delete peer;
}

render_peer_result render_peer_run(int width, int height, int warmup, int measured, int smoke_layers) {
  render_peer* peer = render_peer_open(width, height, smoke_layers);
  // With warmup 2 and measured 3, frames 0 and 1 are drawn untimed and 2 to 4 are kept. If opening
  // failed, the loop is skipped and the two calls below accept null, so the caller gets a result
  // with `ok` false.
  for (int frame = 0; frame < warmup + measured && peer != nullptr; ++frame) render_peer_frame(peer, frame >= warmup);
  const render_peer_result result = render_peer_figures(peer);
  render_peer_close(peer);
  return result;
}
