// A static mesh's collision model: its shapes enter the shape registry when the mesh loads and
// leave it when the mesh unloads; a damaged model leaves the mesh without collision.
#include <gtest/gtest.h>

#include "base/message.h"
#include "physics/shape_registry.h"
#include "physics/static_mesh_collision.h"
#include "render/assets/mesh_libraries.h"
#include "tests/physics/collision_samples.h"
#include "tests/physics/physics_fixture.h"
#include "tools/asset_file_writer.h"
#include "tools/collision_writer.h"

namespace {

// Loads a small box mesh with a chosen collision block and compares the shape registry's free
// count before and after. The collision hooks installed in SetUp stay in place until TearDown has
// cleared the meshes, because releasing shapes goes through them.
class static_mesh_collision_test : public physics_test {
 protected:
  void SetUp() override {
    physics_test::SetUp();
    const static_mesh_collision_hooks hooks = {static_mesh_collision_build, static_mesh_collision_release};
    static_mesh_collision_hooks_install(&hooks);
  }
  void TearDown() override {
    // The meshes go first, while the release hook is installed and the physics fixture still
    // stands; later their shapes could not be given back.
    mesh_libraries_clear();
    static_mesh_collision_hooks_install(nullptr);
    physics_test::TearDown();
  }
  // Returns the loader's own result, which is true even for a damaged collision block, so a test
  // has to look at the mesh to learn whether it got shapes.
  bool load(const std::vector<uint8_t>& collision) {
    mesh_file_desc d;
    mesh_geometry g;
    g.add_box({0, 0, 0}, {1, 1, 1});
    g.store(&d.mesh);
    d.mesh.lods.push_back({{}, {0, 0, 0}, {1, 1, 1}, {{0, 0, 36, {0, 8}}}});
    d.collision = collision;
    EXPECT_TRUE(mesh_file_write(d, &cpu_, &gpu_));
    return static_mesh_load("crate.csmesh_pc", nullptr, cpu_.data(), static_cast<uint32_t>(cpu_.size()), gpu_.data(),
                            static_cast<uint32_t>(gpu_.size()));
  }
  std::vector<uint8_t> cpu_, gpu_;
};

}  // namespace

TEST_F(static_mesh_collision_test, shapes_are_registered_for_the_mesh_and_released_with_it) {
  const int free_before = shape_registry_free_count();
  std::vector<collision_shape_desc> shapes = sample_collision_shapes();
  // Two shapes fix the expected drop in free slots at exactly 2.
  shapes.resize(2);
  ASSERT_TRUE(load(collision_block_bytes(shapes))) << thread_scratch_text();
  const static_mesh* m = static_mesh_find("crate", nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->collision_shapes.size(), 2u);
  EXPECT_EQ(m->collision, m->collision_shapes[0]);
  EXPECT_NE(shape_registry_get(m->collision), nullptr);
  EXPECT_EQ(shape_registry_free_count(), free_before - 2);
  // Unloading takes the file name, while the lookup above takes the bare name.
  static_mesh_unload("crate.csmesh_pc", nullptr);
  EXPECT_EQ(shape_registry_free_count(), free_before);
}

TEST_F(static_mesh_collision_test, a_damaged_model_leaves_the_mesh_without_collision) {
  const int free_before = shape_registry_free_count();
  std::vector<uint8_t> block = collision_block_bytes(sample_collision_shapes());
  block.resize(block.size() / 2);
  ASSERT_TRUE(load(block)) << thread_scratch_text();
  const static_mesh* m = static_mesh_find("crate", nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->collision, -1);
  EXPECT_TRUE(m->collision_shapes.empty());
  // An unchanged count also rules out shapes left registered from the readable half.
  EXPECT_EQ(shape_registry_free_count(), free_before);
}
