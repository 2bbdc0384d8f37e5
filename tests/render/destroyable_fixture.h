#pragma once
// A null-device renderer with the destroyable and kd-tree pools and the recompile thread running.

#include <gtest/gtest.h>

#include "base/mempool.h"
#include "render/core/mesh_recompile.h"
#include "render/resources/destroyable_model_instance.h"
#include "tests/render/building_mesh.h"
#include "tests/render/render_fixture.h"

namespace render_test {

// A null-device renderer, the destroyable and kd-tree pools, and the recompile thread.
struct destroyable_fixture : renderer_fixture {
  static_mempool memory{8u << 20, "rl factory"};

  void SetUp() override {
    renderer_fixture::SetUp();
    ASSERT_TRUE(rl_destroyable_pools_init(&memory));
    ASSERT_TRUE(mesh_recompile_start());
    mesh_recompile_set_yielding(false);
  }
  void TearDown() override {
    mesh_recompile_stop();
    mesh_recompile_set_yielding(true);
    rl_destroyable_pools_reset();
    renderer_fixture::TearDown();
  }
  // The thread works through its queue; the hand-off installs what it finished.
  static void hand_off() {
    mesh_recompile_hold();
    mesh_recompile_drain();
    mesh_recompile_release();
  }
};

}  // namespace render_test
