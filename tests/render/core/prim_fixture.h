#pragma once
// The null-device renderer with the shipped primitive shaders loaded (from the content build)
// and the primitive renderer made and initialised on the test's thread, which draws at once.

#include <memory>

#include "base/cfile.h"
#include "base/message.h"
#include "render/core/primitive_renderer.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_thread_states.h"
#include "tests/build_paths.h"
#include "tests/render/render_fixture.h"

namespace render_test {

struct prim_fixture : renderer_fixture {
  std::unique_ptr<uint8_t[]> pool_block;
  rl_shader_library* library = nullptr;
  rl_primitive_renderer* prim = nullptr;

  void SetUp() override {
    renderer_fixture::SetUp();
    pool_block.reset(new uint8_t[RL_SHADER_BASE_POOL_SIZE]);
    renderer.shader_base_pool.attach(pool_block.get(), RL_SHADER_BASE_POOL_SIZE, "shader base mempool", 1, 8);
    cf_init(build_paths::data_dir().c_str());
    library = rl_shader_library::create();
    ASSERT_TRUE(library->load()) << thread_scratch_text();
    ASSERT_GE(rl_shader_find("rl_prim_2d"), 0) << "build the content first";
    prim = rl_primitive_renderer::create();
    ASSERT_NE(prim, nullptr);
    ASSERT_TRUE(prim->init());
    rl_state_set_screen_size(1280, 720);
    gfx->clear_log();
  }

  void TearDown() override {
    if (prim != nullptr) prim->release();
    if (library != nullptr) library->release();
    cf_shutdown();
    renderer_fixture::TearDown();
    renderer.shader_base_pool.attach(nullptr, 0, "shader base mempool", 1, 8);
  }

  rl_primitive_renderer_state* batch() { return rl_context_primitive_state(); }
};

}  // namespace render_test
