// The shader library on the GL device (under an X server, Xvfb of our own when none is set): the
// shipped shaders of the content build load and draw; a shader that does not compile is refused
// with the compiler's log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/cfile.h"
#include "base/message.h"
#include "platform/gfx/gl/gl_device.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/device/rl_gfx_device.h"
#include "tests/base/scratch_dir.h"
#include "tests/build_paths.h"
#include "tests/render/x_server_once.h"
#include "tools/shader_writer.h"

namespace {

// Takes no arguments so that it can be stored in device_creators[0], from which the renderer makes
// its main device.
rl_device* gl_device() { return render_test::make_gl_device(64, 64); }

class shader_library_gl : public testing::Test {
 protected:
  // Runs once ahead of the tests. A missing display is only recorded here, and each SetUp turns
  // the recorded reason into a skip.
  static void SetUpTestSuite() {
    if (!render_test::x_server_for_process()) skip_reason = "no display and no Xvfb";
    // The last argument, 1, overwrites a value already in the environment. The variable belongs to
    // the whole process, so TearDownTestSuite sets it to dummy and later suites do not inherit
    // x11.
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  static void TearDownTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void SetUp() override {
    if (!skip_reason.empty()) GTEST_SKIP() << skip_reason;
    renderer_ = std::make_unique<rl_renderer>();
    // The creator must be in place before the context is bound, because main_device is read
    // straight after the bind.
    renderer_->device_creators[0] = gl_device;
    ASSERT_TRUE(rl_bind_thread_context(renderer_.get())) << thread_scratch_text();
    // googletest runs TearDown even after a skip in SetUp, but library_ is still null here and
    // TearDown returns at once. The context and the renderer therefore have to be taken down in
    // this branch.
    if (!renderer_->main_device->is_enabled()) {
      rl_release_thread_context(renderer_.get());
      rl_renderer_destroy(renderer_.get());
      GTEST_SKIP() << "no GL 3.3 core context: " << thread_scratch_text();
    }
    pool_block_.reset(new uint8_t[RL_SHADER_BASE_POOL_SIZE]);
    renderer_->shader_base_pool.attach(pool_block_.get(), RL_SHADER_BASE_POOL_SIZE, "shader base mempool", 1, 8);
    library_ = rl_shader_library::create();
  }
  void TearDown() override {
    if (!library_) return;
    library_->release();
    cf_shutdown();
    rl_release_thread_context(renderer_.get());
    rl_renderer_destroy(renderer_.get());
    // Members are destroyed in reverse order of declaration, so pool_block_ frees its memory
    // before renderer_ goes. Detaching leaves the pool with no pointer into the freed block.
    renderer_->shader_base_pool.attach(nullptr, 0, "shader base mempool", 1, 8);
  }

  static inline std::string skip_reason;
  std::unique_ptr<rl_renderer> renderer_;
  std::unique_ptr<uint8_t[]> pool_block_;
  rl_shader_library* library_ = nullptr;
};

TEST_F(shader_library_gl, the_shipped_shaders_load_and_bind) {
  cf_init(build_paths::data_dir().c_str());
  ASSERT_TRUE(library_->load()) << thread_scratch_text();
  for (const char* name : {"rl_prim_2d", "rl_prim_2d_tex", "rl_prim_3d", "rl_prim_3d_tex", "rl_prim_2d_bink",
                           "rl_debug_highlight", "rl_blit"}) {
    EXPECT_GE(rl_shader_find(name), 0) << name << " (build the content first)";
  }
  EXPECT_EQ(library_->highlight, rl_shader_find("rl_debug_highlight"));
  rl_state_manager* state = rl_context_state_manager();
  state->shader_type = 0;
  state->shader_variant = 0;
  int32_t blit = rl_shader_find("rl_blit");
  // Asks for group 3 at offset 0 with type and variant both 0, so the slot for files without a
  // suffix is the one wanted.
  ASSERT_TRUE(rl_shader_library_bind(library_, blit, 3, 0));
  const rl_state_block& pending = renderer_->main_device->data().pending;
  EXPECT_NE(pending.vertex_shader.shader, 0u);
  EXPECT_NE(pending.pixel_shader, 0u);
  EXPECT_NE(pending.samplers[0], 0u);
}

TEST_F(shader_library_gl, a_shader_that_does_not_compile_is_refused_with_the_compilers_log) {
  scratch_dir dir;
  cf_init(dir.path.c_str());
  shader_pack pack;
  pack.vertex = {{"v", "void main() { gl_Position = zvk_position(vec4(0.0)); }\n", 0}};
  // The pack itself is well formed and only the GLSL names an unknown identifier, so the refusal
  // has to come from the compiler and not from the file checks.
  pack.pixel = {{"p", "void main() { zvk_output(vec4(not_declared)); }\n", 0}};
  pack.techniques = {{0, 0, 1}};
  std::vector<uint8_t> bytes = shader_pack_write(pack);
  FILE* f = fopen((dir.path + "broken.fxo_gl").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  // Closing flushes the buffered bytes to disk, which the load below depends on.
  fclose(f);
  rl_shader* shader = rl_shader::create();
  EXPECT_FALSE(rl_shader_load(shader, "broken.fxo_gl"));
  std::string message = thread_scratch_text();
  EXPECT_NE(message.find("broken.fxo_gl: pixel shader 0: GLSL compile error"), std::string::npos) << message;
  EXPECT_NE(message.find("not_declared"), std::string::npos) << message;
  // A failed load leaves the shader object with the caller, who still has to release it.
  shader->release();
}

}  // namespace
