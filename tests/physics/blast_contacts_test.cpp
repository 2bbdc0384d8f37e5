/*
 * Blast queries and single-body rays are run against boxes placed in a physics world. Each box
 * gets an owner with a handle and a material, and the contacts that come back are matched to their
 * boxes through that handle. The tests place the boxes far apart, so that one scene stays out of
 * another's reach.
 */
#include "physics/blast_contacts.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/physics/query_fixture.h"

namespace {

// An owner whose surface material is its own.
class material_owner : public owner_object {
 public:
  uint8_t get_hit_material(uint32_t, int, body_handle) override { return material; }
  uint8_t material = 3;
};

class blast_contacts_test : public query_test {
 protected:
  // Makes an owner that the fixture keeps and returns a plain pointer to it for the body to carry.
  material_owner* surface(object_handle handle, uint8_t material) {
    surfaces_.push_back(std::make_unique<material_owner>());
    material_owner* o = surfaces_.back().get();
    o->handle = handle;
    o->material = material;
    return o;
  }
  // Held by pointer, so the owners' addresses stay valid while the vector grows.
  std::vector<std::unique_ptr<material_owner>> surfaces_;
};

TEST_F(blast_contacts_test, a_blast_collects_the_nearest_surface_point_of_each_body_within_reach) {
  material_owner* slab = surface(0x101, 3);
  // Sizes are half extents: centre 10 plus 1 puts the top face at 11.
  box({100, 10, 100}, {4, 1, 4}, slab);
  box({130, 10, 100}, {1, 1, 1}, surface(0x102, 3));  // out of reach
  blast_contact points[BLAST_CONTACTS_MAX];
  ASSERT_EQ(physics_blast_contacts({101, 12.5f, 100}, 2.0f, points, BLAST_CONTACTS_MAX), 1);
  const blast_contact& p = points[0];
  EXPECT_EQ(p.object, slab->handle);
  EXPECT_NEAR(p.position.y, 11.0f, 0.05f) << "on the slab's top face";
  EXPECT_NEAR(p.position.x, 101.0f, 0.05f) << "straight under the blast";
  EXPECT_NEAR(p.normal.y, 1.0f, 0.01f) << "the face's normal, out of the slab";
  // t is the distance as a share of the radius: 12.5 - 11 = 1.5, and 1.5 / 2 = 0.75.
  EXPECT_NEAR(p.t, 0.75f, 0.03f);
  EXPECT_EQ(p.material, 3);
  EXPECT_EQ(physics_blast_contacts({101, 12.5f, 100}, 0.0f, points, BLAST_CONTACTS_MAX), 0) << "no radius";
  EXPECT_EQ(physics_blast_contacts({101, 12.5f, 100}, 2.0f, points, 0), 0) << "no room";
}

TEST_F(blast_contacts_test, one_object_keeps_one_point_per_material_the_nearer) {
  // One owner, two bodies of one material beside the blast: the nearer body's point stays; a second
  // owner's point is kept beside it.
  material_owner* wall = surface(0x201, 5);
  box({200, 10, 198}, {3, 3, 0.5f}, wall);     // its face 1.5 m from the blast
  box({200, 10, 202.8f}, {3, 3, 0.5f}, wall);  // its face 2.3 m away
  material_owner* other = surface(0x202, 5);
  // Its face at x 202.4 is 2.4 m away, within the radius of 3.
  box({202.9f, 10, 200}, {0.5f, 3, 3}, other);
  blast_contact points[BLAST_CONTACTS_MAX];
  ASSERT_EQ(physics_blast_contacts({200, 10, 200}, 3.0f, points, BLAST_CONTACTS_MAX), 2);
  // The order of the two points is not part of the test, so the wall's is picked by handle.
  const blast_contact& near = points[0].object == wall->handle ? points[0] : points[1];
  EXPECT_EQ(near.object, wall->handle);
  EXPECT_NEAR(near.position.z, 198.5f, 0.05f) << "the nearer face";
  EXPECT_NEAR(near.normal.z, 1.0f, 0.01f);
  // 1.5 m of 3 m; the farther face would give 2.3 / 3 = 0.77.
  EXPECT_NEAR(near.t, 0.5f, 0.02f);
}

TEST_F(blast_contacts_test, a_ray_into_a_bodys_own_shape_finds_its_face_in_world_space) {
  const kit_object_id body = box({300, 10, 300}, {1, 1, 1}, surface(0x301, 1));
  vector3 point, normal;
  ASSERT_TRUE(physics_body_shape_ray(body, {300.5f, 15, 300}, {300.5f, 5, 300}, &point, &normal));
  EXPECT_NEAR(point.y, 11.0f, 0.01f);
  EXPECT_NEAR(point.x, 300.5f, 0.01f);
  EXPECT_NEAR(normal.y, 1.0f, 0.01f);
  EXPECT_FALSE(physics_body_shape_ray(body, {305, 15, 300}, {305, 5, 300}, &point, &normal)) << "beside the box";
  // A missing body is refused rather than looked up.
  EXPECT_FALSE(physics_body_shape_ray(BODY_NONE, {300, 15, 300}, {300, 5, 300}, &point, &normal));
}

}  // namespace
