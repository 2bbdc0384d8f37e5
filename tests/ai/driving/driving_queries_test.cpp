// The debris box query: the world's debris list is walked up to 100 pieces and the spatial query
// answers above that; both find the same pieces in a turned box.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/driving/driving_queries.h"
#include "base/clock.h"
#include "physics/physics_world.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects/debris.h"
#include "world/object_classes.h"
#include "world/spatial_index.h"

namespace {

// Compares two queries over the same debris, so the expected list is built once and must hold on
// both sides of the 100-piece limit. Pieces are placed relative to the centre of one zone, and the
// query sorts the handles it finds because the order of the results is not under test.
class debris_query_test : public world_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    world_test::SetUp();
    game_clock_reset();
    debris_hooks_reset();
    // The index's partitions get their sweeps when a level starts.
    spatial_index_level_start();
    zone_ = zone("terr_07_07");
    origin_ = {(zone_->bounds_min.x + zone_->bounds_max.x) * 0.5f, 5.0f,
               (zone_->bounds_min.z + zone_->bounds_max.z) * 0.5f};
  }
  // Pieces are destroyed and their pending deletes run before the index's level ends and the world
  // goes.
  void TearDown() override {
    debris_destroy_all();
    world_run_pending(w_, PENDING_DELETE);
    debris_hooks_reset();
    spatial_index_level_end();
    world_test::TearDown();
  }
  // A failed creation is reported without ending the test and yields OBJECT_HANDLE_NONE.
  object_handle piece(vector3 offset) {
    debris_create_info info;
    info.position = origin_ + offset;
    info.mass = 1.0f;
    info.kept = 1;
    object_debris* d = debris_create(info, zone_);
    EXPECT_NE(d, nullptr) << message();
    return d ? d->handle : OBJECT_HANDLE_NONE;
  }
  std::vector<object_handle> query() {
    // Pieces were created just before, so pending index changes are flushed before querying.
    spatial_index_flush_all();
    matrix33 turned;
    matrix33_rotation_y(turned, 0.6f);
    object_handle out[256];
    const int n = debris_query_obb(origin_, turned, {4.0f, 2.0f, 4.0f}, out, 256);
    std::vector<object_handle> found(out, out + n);
    std::sort(found.begin(), found.end());
    return found;
  }
  world_zone* zone_ = nullptr;
  vector3 origin_;
};

TEST_F(debris_query_test, the_walk_and_the_spatial_query_find_the_same_pieces) {
  std::vector<object_handle> inside;
  // Offsets run from x -2 to 2 at z 1, at most 2.24 from the centre, so they lie within the half
  // extents of 4 at whatever turn.
  for (int i = 0; i < 5; ++i) inside.push_back(piece({static_cast<float>(i) - 2.0f, 0.0f, 1.0f}));
  // The integer division makes rows of ten, from 30 to 57 on both axes, far beyond the box's
  // corners at about 5.7.
  for (int i = 0; i < 95; ++i) piece({30.0f + static_cast<float>(i % 10) * 3.0f, 0.0f, 30.0f + (i / 10) * 3.0f});
  std::sort(inside.begin(), inside.end());
  ASSERT_EQ(w_->type_lists[DEBRIS_TYPE].count, 100);
  EXPECT_EQ(query(), inside) << "100 pieces: the list is walked";
  piece({60.0f, 0.0f, 60.0f});
  ASSERT_EQ(w_->type_lists[DEBRIS_TYPE].count, 101);
  EXPECT_EQ(query(), inside) << "101 pieces: the spatial query answers";
}

}  // namespace
