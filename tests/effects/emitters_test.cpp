// Emitter classes: where particles are born and the direction they leave in; the shape data each
// class reads; the registry that the template loader creates them through.
#include "effects/vfx/emitters.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/random.h"
#include "effects/vfx/filter_classes.h"
#include "effects/vfx/vfx_class_registry.h"

namespace {

// An emitter frame turned a quarter about Z, scaled by `scale`, away from the origin.
vfx_emitter_frame turned_frame(float scale) {
  // The axes carry the scale as their length, so with `scale` 3 local up is (-3, 0, 0) and is not
  // a unit vector.
  vfx_emitter_frame f;
  f.orientation.right = vector3{0.0f, 1.0f, 0.0f} * scale;
  f.orientation.up = vector3{-1.0f, 0.0f, 0.0f} * scale;
  f.orientation.forward = vector3{0.0f, 0.0f, 1.0f} * scale;
  f.position = {10.0f, 20.0f, 30.0f};
  // The spawn position lies one unit off the frame position on each axis, so a test can tell which
  // of the two an emitter starts from.
  f.spawn_position = {11.0f, 21.0f, 31.0f};
  return f;
}

TEST(vfx_emitters, a_point_emitter_without_spread_emits_along_its_local_up) {
  random_seed(7);
  vfx_particle_system_emitter_point point;
  const vfx_emitter_frame frame = turned_frame(1.0f);
  // Local up is (-1, 0, 0) in this frame, which is where the expected direction comes from. The
  // draw is repeated so that a random part in the position or direction would show.
  for (int i = 0; i < 20; ++i) {
    vfx_emit_particle p;
    point.emit_position(p, frame);
    point.emit_direction(p, frame);
    EXPECT_EQ(vector3_distance(p.position, frame.spawn_position), 0.0f);
    EXPECT_NEAR(p.direction.x, -1.0f, 1e-6f);
    EXPECT_NEAR(p.direction.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p.direction.z, 0.0f, 1e-6f);
  }
}

// The roll of a cone draw: the quarter turn picked from u and the series on the rest agree with
// the library's cosine and sine of 2 pi u on every quarter, at its edges and just below a full turn.
TEST(vfx_emitters, the_roll_of_a_cone_draw_matches_the_library_turn_on_every_quarter) {
  // The values take in the quarter edges, both sides of an eighth, a point just past three
  // eighths, and the largest float below 1.
  const float cases[] = {0.0f, 0.03f, 0.1249f, 0.125f, 0.2f,   0.25f, 0.3751f,
                         0.5f, 0.6f,  0.7499f, 0.75f,  0.875f, 0.99f, 0.99999994f};
  for (const float u : cases) {
    float c = 0.0f, s = 0.0f;
    vfx_unit_turn(u, &c, &s);
    // The reference angle is worked out in double, so its own rounding stays far below the 1e-6
    // allowed.
    const double roll = 2.0 * 3.14159265358979323846 * double(u);
    EXPECT_NEAR(c, std::cos(roll), 1e-6) << "u " << u;
    EXPECT_NEAR(s, std::sin(roll), 1e-6) << "u " << u;
  }
  // Draws about a frame: unit length, within the cone, the generator moved by two numbers each.
  const matrix33 frame = vfx_cone_frame({0.0f, 1.0f, 0.0f});
  vfx_random_seed(99);
  // A second generator with the same seed retraces the numbers behind each draw, so the cosine can
  // be predicted instead of only bounded.
  mt19937_inline replay(99);
  for (int i = 0; i < 200; ++i) {
    const vector3 d = vfx_random_in_cone(frame, 0.9f, 1.0f);
    // The first number sets the cosine, evenly between 0.9 and 1: a draw of 0.5 gives 0.95. The
    // frame's axis is +Y, so that cosine is `d.y`.
    const float cosine = 0.9f + replay.unit_float() * 0.1f;
    // The second number is drawn and dropped to keep step; without it the replay would be out of
    // line from the second draw on.
    replay.unit_float();
    EXPECT_NEAR(vector3_length(d), 1.0f, 1e-5f);
    EXPECT_NEAR(d.y, cosine, 1e-5f) << "draw " << i;
  }
}

TEST(vfx_emitters, a_sphere_puts_particles_on_its_radius_times_the_scale) {
  random_seed(11);
  vfx_particle_system_emitter_sphere sphere;
  sphere.radius = 2.0f;
  const vfx_emitter_frame frame = turned_frame(3.0f);
  for (int i = 0; i < 50; ++i) {
    vfx_emit_particle p;
    sphere.emit_position(p, frame);
    // Radius 2 times scale 3 gives 6, measured from the spawn position. The direction must still
    // have length one, so the scale may not leak into it.
    EXPECT_NEAR(vector3_distance(p.position, frame.spawn_position), 6.0f, 1e-4f);
    EXPECT_NEAR(vector3_length(p.direction), 1.0f, 1e-5f);
  }
}

TEST(vfx_emitters, a_cylinder_without_spread_emits_radially_in_its_local_xz_plane) {
  random_seed(13);
  vfx_particle_system_emitter_cylinder cylinder;
  // `prepare` comes before the first emission, and a cylinder with its default fields must come
  // out of it with spread off.
  cylinder.prepare();
  EXPECT_FALSE(cylinder.spread_active);
  const vfx_emitter_frame frame = turned_frame(1.0f);
  for (int i = 0; i < 50; ++i) {
    vfx_emit_particle p;
    // `emit_position` fills in the direction as well here; `emit_direction` is not called.
    cylinder.emit_position(p, frame);
    EXPECT_NEAR(vector3_dot(p.direction, frame.orientation.up), 0.0f, 1e-5f) << "no part along the axis";
    EXPECT_NEAR(vector3_length(p.direction), 1.0f, 1e-5f);
    // The direction points from the axis to the particle.
    vector3 radial = p.position - frame.position;
    // Takes out the part along the axis. This works because `up` has length one at scale 1; a
    // longer axis would remove too much.
    radial -= frame.orientation.up * vector3_dot(radial, frame.orientation.up);
    // The dot product with a unit direction equals the full length only when both point the same
    // way: at 60 degrees a radial of length 2 would give 1.
    EXPECT_NEAR(vector3_dot(radial, p.direction), vector3_length(radial), 1e-4f);
  }
}

TEST(vfx_emitters, each_class_reads_its_shape_data_and_refuses_data_that_does_not_fit) {
  const float data[3] = {0.5f, 1.5f, 2.5f};
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  vfx_particle_system_emitter_box box;
  // The result is the number of bytes used, not the number offered: the plane and the cylinder
  // take 8 of the same 12. Too few bytes give -1.
  EXPECT_EQ(box.read_properties(bytes, sizeof data), 12);
  EXPECT_EQ(box.half_extents.z, 2.5f);
  EXPECT_EQ(box.read_properties(bytes, 8), -1);
  vfx_particle_system_emitter_point point;
  EXPECT_EQ(point.read_properties(bytes, 0), 0);
  vfx_particle_system_emitter_plane plane;
  EXPECT_EQ(plane.read_properties(bytes, sizeof data), 8);
  EXPECT_EQ(plane.half_depth, 1.5f);
  vfx_particle_system_emitter_cylinder cylinder;
  EXPECT_EQ(cylinder.read_properties(bytes, sizeof data), 8);
  vfx_particle_system_emitter_sphere sphere;
  EXPECT_EQ(sphere.read_properties(bytes, 4), 4);
  EXPECT_EQ(sphere.radius, 0.5f);
}

TEST(vfx_emitters, the_registry_holds_the_eleven_classes_with_their_pools) {
  EXPECT_EQ(vfx_class_count(), 11);
  const struct {
    uint32_t id;
    int32_t pool;
    bool emitter;
  } classes[] = {
      {VFX_EMITTER_PLANE_ID, 200, true}, {VFX_EMITTER_POINT_ID, 1220, true},   {VFX_EMITTER_SPHERE_ID, 400, true},
      {VFX_EMITTER_BOX_ID, 150, true},   {VFX_EMITTER_CYLINDER_ID, 425, true}, {VFX_FILTER_GRAVITY_ID, 5, false},
      {VFX_FILTER_WIND_ID, 50, false},   {VFX_FILTER_MAGNET_ID, 200, false},   {VFX_FILTER_TURBULENCE_ID, 100, false},
      {VFX_FILTER_VORTEX_ID, 10, false}, {VFX_FILTER_ORIENTOR_ID, 100, false},
  };
  for (const auto& c : classes) {
    const vfx_class_desc* d = vfx_class_find(c.id);
    ASSERT_NE(d, nullptr) << std::hex << c.id;
    EXPECT_EQ(d->create_emitter != nullptr, c.emitter);
    // The free count is read first and later checks are relative to it, so objects still held
    // elsewhere do not upset them.
    const int32_t free = c.emitter ? vfx_emitter_pool_available(c.id) : vfx_filter_pool_available(c.id);
    EXPECT_LE(free, c.pool);
    if (c.emitter) {
      vfx_particle_system_emitter* e = d->create_emitter();
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->class_id, c.id);
      EXPECT_EQ(vfx_emitter_pool_available(c.id), free - 1);
      e->release();
    } else {
      vfx_particle_system_filter* f = d->create_filter();
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->class_id, c.id);
      EXPECT_TRUE(f->orientation_dirty);
      EXPECT_EQ(vfx_filter_pool_available(c.id), free - 1);
      f->release();
    }
    EXPECT_EQ(c.emitter ? vfx_emitter_pool_available(c.id) : vfx_filter_pool_available(c.id), free);
  }
  // A gravity filter's pool of five runs out.
  vfx_particle_system_filter* taken[6] = {};
  const vfx_class_desc* gravity = vfx_class_find(VFX_FILTER_GRAVITY_ID);
  // Takes as many as are free now, at most five, so the six slots of `taken` suffice. The next
  // create must return null, and all are then released for later users of the pool.
  const int32_t before = vfx_filter_pool_available(VFX_FILTER_GRAVITY_ID);
  for (int32_t i = 0; i < before; ++i) taken[i] = gravity->create_filter();
  EXPECT_EQ(gravity->create_filter(), nullptr);
  for (int32_t i = 0; i < before; ++i) taken[i]->release();
}

}  // namespace
