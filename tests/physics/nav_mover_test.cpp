// Whether a mover matters to navigation: by its flags, its body's mass and its box.
#include <gtest/gtest.h>

#include "ai/navigation/nav_helpers.h"
#include "destruction/object_mover.h"
#include "physics/rigid_body.h"
#include "tests/physics/collision_fixture.h"

namespace {

class test_mover : public object_mover {
 public:
  const char* get_class_name() override { return "test_mover"; }
  void release() override {}
};

// Bodies made here belong to bodies_; a mover only borrows the handle, so tear-down releases them
// before the base fixture goes.
class nav_mover_test : public physics_shape_test {
 protected:
  void TearDown() override {
    for (body_handle b : bodies_) physkit_rigid_body_release(b);
    physics_shape_test::TearDown();
  }
  body_handle body_of_mass(float mass) {
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = {1.0f, 1.0f, 1.0f};
    info.mass = mass;
    info.position = {0, 50, 0};
    body_handle b = physkit_rigid_body_create(info);
    bodies_.push_back(b);
    return b;
  }
  std::vector<body_handle> bodies_;
};

TEST_F(nav_mover_test, movers_qualify_by_flags_mass_or_size_with_higher_bars_for_debris) {
  struct row {
    uint32_t flags;
    float mass, size;
    bool qualifies;
  };
  // Without MOVER_DEBRIS a mass of 100 or a size of 1.5 is enough. With it, 400 and 2.9 fail while
  // a mass of 500 or a size of 3.0 passes. MOVER_LARGE lets debris through at mass 1, but on its
  // own it does not lower the ordinary bars.
  const row rows[] = {
      {0, 99, 1.4f, false},
      {0, 100, 1.4f, true},
      {0, 99, 1.5f, true},
      {MOVER_DEBRIS, 400, 2.9f, false},
      {MOVER_DEBRIS, 500, 1.0f, true},
      {MOVER_DEBRIS, 10, 3.0f, true},
      {MOVER_DEBRIS | MOVER_LARGE, 1, 0.5f, true},
      {MOVER_LARGE, 99, 1.4f, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.flags << " " << r.mass << " " << r.size);
    test_mover m;
    m.position = {0, 50, 0};
    // The box is centred on the position and varies along x alone; y and z stay at 1.
    m.world_box = {m.position - vector3{r.size, 1, 1} * 0.5f, m.position + vector3{r.size, 1, 1} * 0.5f};
    m.mover_flags = r.flags;
    m.body = body_of_mass(r.mass);
    ASSERT_NE(m.body, BODY_NONE);
    EXPECT_EQ(mover_qualifies_for_navigation(&m), r.qualifies);
    m.body = BODY_NONE;
  }
  // The same flags qualify above at mass 1, so the missing body alone decides here.
  test_mover bodiless;
  bodiless.mover_flags = MOVER_DEBRIS | MOVER_LARGE;
  EXPECT_FALSE(mover_qualifies_for_navigation(&bodiless));
}

}  // namespace
