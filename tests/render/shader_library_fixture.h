#pragma once
// A renderer over the null device with an empty shader library whose files come from a scratch
// folder: tests write shader files there (`write`) and then load the library.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "base/cfile.h"
#include "render/core/rl_shader_library.h"
#include "tests/base/scratch_dir.h"
#include "tests/render/render_fixture.h"

namespace render_test {

struct shader_library_fixture : renderer_fixture {
  scratch_dir dir;
  std::unique_ptr<uint8_t[]> pool_block{new uint8_t[RL_SHADER_BASE_POOL_SIZE]};
  rl_shader_library* library = nullptr;

  void SetUp() override {
    renderer_fixture::SetUp();
    renderer.shader_base_pool.attach(pool_block.get(), RL_SHADER_BASE_POOL_SIZE, "shader base mempool", 1, 8);
    cf_init(dir.path.c_str());
    library = rl_shader_library::create();
    ASSERT_NE(library, nullptr);
  }
  void TearDown() override {
    library->release();
    EXPECT_EQ(rl_shader_live_count(), 0);
    cf_shutdown();
    renderer.shader_base_pool.attach(nullptr, 0, "shader base mempool", 1, 8);
    renderer_fixture::TearDown();
  }
  void write(const char* name, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen((dir.path + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
};

}  // namespace render_test
