// The camera on the GL device in a virtual X server: a wire box drawn with the view-projection
// that `rl_camera_set` made current lands on the pixels `rl_project_to_screen` gives for its
// corners. The device's own draws are not built on this device yet, so the box goes through a
// small GL program of the test that reads the same matrix the camera uploads to registers 0-3.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/gfx/gl/gl_device.h"
#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"
#include "render/device/rl_gfx_device.h"
#include "tests/render/gl_suite.h"
#include "tests/render/x_server_once.h"
#include "tools/png_image.h"

namespace {

constexpr uint32_t WIDTH = 320, HEIGHT = 180;

rl_device* gl_device() { return render_test::make_gl_device(WIDTH, HEIGHT); }

GLuint compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  return ok ? shader : 0;
}

// White lines through a row-vector view-projection (the registers hold its columns). The device
// keeps row 0 of its targets at the top, as Direct3D does, so clip y is turned over.
GLuint line_program() {
  GLuint vs = compile(GL_VERTEX_SHADER,
                      "#version 330 core\n"
                      "layout(location = 0) in vec3 position;\n"
                      "uniform mat4 view_projection;\n"
                      "void main() {\n"
                      "  gl_Position = view_projection * vec4(position, 1.0);\n"
                      "  gl_Position.y = -gl_Position.y;\n"
                      "}\n");
  GLuint fs = compile(GL_FRAGMENT_SHADER,
                      "#version 330 core\n"
                      "out vec4 colour;\n"
                      "void main() { colour = vec4(1.0); }\n");
  if (vs == 0 || fs == 0) return 0;
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  return ok ? program : 0;
}

bool lit(const gfx_image& image, int x, int y) {
  if (x < 0 || y < 0 || x >= int(image.width) || y >= int(image.height)) return false;
  return image.rgba[(size_t(y) * image.width + x) * 4] > 128;
}

TEST(camera_capture, wire_box_covers_the_projected_corners) {
  if (!render_test::x_server_for_process()) GTEST_SKIP() << "no display and no Xvfb";
  const char* previous_driver = getenv("SDL_VIDEODRIVER");
  std::string restore = previous_driver ? previous_driver : "";
  setenv("SDL_VIDEODRIVER", "x11", 1);

  rl_renderer renderer;
  renderer.device_creators[0] = gl_device;
  if (!rl_bind_thread_context(&renderer) || !renderer.main_device->is_enabled()) {
    GTEST_SKIP() << "no GL 3.3 core context";
  }
  gfx_device* gfx = static_cast<rl_gfx_device*>(renderer.main_device)->gfx();
  gfx_texture texture = gfx->create_render_texture(WIDTH, HEIGHT, 1, 8, 1, 0);
  gfx_color_target target = gfx->create_render_target_view(texture);
  gfx->set_render_targets(target, {});
  const float black[4] = {0, 0, 0, 1};
  gfx->clear(black, GFX_CLEAR_COLOR, 1.0f, 0);

  // A 2 m box away from the world origin, seen from above and to one side.
  rl_state_manager* state = rl_context_state_manager();
  state->render_origin = {100, 0, 50};
  rl_camera* camera = render_test::camera_looking_at(WIDTH, HEIGHT, {100.8f, 1.6f, 44.5f}, vector3{100, 0, 50}, 50.0f);
  ASSERT_NE(camera, nullptr);

  const vector3 min{99, -1, 49}, max{101, 1, 51};
  vector3 corners[BBOX_CORNER_COUNT];
  bbox_corners(corners, min, max);
  // Edges of the box: each face ring and the joins between them, relative to the render origin.
  float lines[24][3];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    const int pairs[3][2] = {{i, (i + 1) % 4}, {i + 4, (i + 1) % 4 + 4}, {i, i + 4}};
    for (const auto& pair : pairs) {
      for (int end : pair) {
        vector3 p = corners[end] - state->render_origin;
        lines[n][0] = p.x;
        lines[n][1] = p.y;
        lines[n][2] = p.z;
        ++n;
      }
    }
  }
  GLuint program = line_program();
  ASSERT_NE(program, 0u);
  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(lines), lines, GL_STATIC_DRAW);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  glEnableVertexAttribArray(0);
  glUseProgram(program);
  glUniformMatrix4fv(glGetUniformLocation(program, "view_projection"), 1, GL_FALSE, &state->view_projection.m[0][0]);
  glViewport(0, 0, WIDTH, HEIGHT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glDrawArrays(GL_LINES, 0, n);
  glFinish();

  gfx_image image;
  ASSERT_TRUE(gfx_gl_capture(gfx, &target, &image)) << gfx->failure();
  ASSERT_EQ(image.width, WIDTH);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);

  int missed = 0;
  for (const vector3& corner : corners) {
    float x, y, depth;
    ASSERT_TRUE(rl_project_to_screen(corner, false, &x, &y, &depth));
    bool covered = false;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx)
        covered = covered || lit(image, int(std::floor(x)) + dx, int(std::floor(y)) + dy);
    }
    missed += covered ? 0 : 1;
    EXPECT_TRUE(covered) << "corner (" << corner.x << ", " << corner.y << ", " << corner.z << ") at pixel (" << x
                         << ", " << y << ")";
  }
  // Nothing is drawn outside the box's projected rectangle.
  float bx, by, bw, bh;
  ASSERT_EQ(rl_project_box_to_viewport(min, max, &bx, &by, &bw, &bh), 1);
  int outside = 0, inside = 0;
  for (uint32_t y = 0; y < HEIGHT; ++y) {
    for (uint32_t x = 0; x < WIDTH; ++x) {
      if (!lit(image, int(x), int(y))) continue;
      bool within = x + 1.5f >= bx && x - 1.5f <= bx + bw && y + 1.5f >= by && y - 1.5f <= by + bh;
      (within ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  if (missed > 0 || outside > 0) png_write("/tmp/zvk_camera_capture.png", {image.width, image.height, image.rgba});

  camera->release();
  gfx->set_render_targets({}, {});
  gfx->release_render_target_view(target);
  gfx->release_texture(texture);
  rl_release_thread_context(&renderer);
  rl_renderer_destroy(&renderer);
  setenv("SDL_VIDEODRIVER", restore.empty() ? "dummy" : restore.c_str(), 1);
}

}  // namespace
