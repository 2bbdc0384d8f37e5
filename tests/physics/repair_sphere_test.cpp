// The repair sphere finds the buildings around a point through the object spatial index.

#include <map>

#include "destruction/destruction_queue.h"
#include "tests/physics/query_fixture.h"
#include "world/spatial_index.h"

namespace {

// The resolve hook captures nothing, so it finds the objects through this map; a handle that is
// absent from it resolves to null.
std::map<object_handle, object*> g_buildings;

TEST_F(query_test, a_repair_sphere_queues_the_fixed_buildings_inside_in_their_own_frame) {
  ASSERT_TRUE(spatial_index_init(7872, 2000, 3272, 5120));
  spatial_index_level_start();
  destruction_queue_reset();
  // Measured from the sphere's centre (100.5, 10, 100) with radius 3, the fixed building's
  // position is 0.5 m away, the crate's about 1.12 m, the dynamic building's 1.5 m and the far
  // building's 29.5 m. Distance rules out only the last, so motion type and object type have to
  // exclude the other two.
  owner_object* fixed_building = owner(0x01020300, {100, 10, 100});
  owner_object* dynamic_building = owner(0x01020301, {102, 10, 100});
  owner_object* far_building = owner(0x01020302, {130, 10, 100});
  owner_object* crate = owner(0x01020303, {100, 10, 101});
  crate->type = 6;
  g_buildings.clear();
  for (owner_object* o : {fixed_building, dynamic_building, far_building, crate}) {
    if (o != crate) {
      o->type = 2;
      o->subtype = 1;
    }
    g_buildings[o->handle] = o;
    spatial_index_insert(SPATIAL_DYNAMIC, o, o->world_box.min, o->world_box.max, 0);
  }
  spatial_index_flush_all();
  destruction_queue_hooks hooks;
  hooks.resolve = [](object_handle h) { return g_buildings.count(h) ? g_buildings[h] : nullptr; };
  hooks.motion_type = [](object* o) { return o->handle == 0x01020301 ? 1 : 0; };
  destruction_queue_hooks_install(&hooks);
  EXPECT_EQ(destruction_queue_repair_sphere({100.5f, 10, 100}, 3.0f, 2, OBJECT_HANDLE_NONE), 1);
  ASSERT_EQ(destruction_queue_count(), 1);
  const destruction_request& r = *destruction_queue_at(0);
  EXPECT_EQ(r.kind, DESTRUCTION_REPAIR);
  EXPECT_EQ(r.target, fixed_building->handle);
  // The request holds the centre relative to the building: 100.5 - 100 = 0.5.
  EXPECT_FLOAT_EQ(r.position.x, 0.5f);
  EXPECT_FLOAT_EQ(r.amount.radius, 3.0f);
  EXPECT_EQ(r.info, 2);
  // hooks is a local, so it is uninstalled before it goes out of scope.
  destruction_queue_hooks_install(nullptr);
  destruction_queue_reset();
  spatial_index_level_end();
}

}  // namespace
