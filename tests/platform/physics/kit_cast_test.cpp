// Ray and linear casts and the queries, against analytic answers and against Bullet's own casts on
// the same shapes.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <vector>

#include "platform/physics/kit_query.h"
#include "tests/platform/physics/kit_fixture.h"

namespace {

// Bullet's own world ray test on one Bullet shape: the closest fraction and the innermost index.
struct bullet_ray : btCollisionWorld::RayResultCallback {
  int index = -1;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
};

bullet_ray bullet_cast(btCollisionShape* shape, const btVector3& at, const btVector3& from, const btVector3& to) {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &configuration);
  btCollisionObject object;
  object.setCollisionShape(shape);
  object.setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
  world.addCollisionObject(&object);
  bullet_ray result;
  world.rayTest(from, to, result);
  world.removeCollisionObject(&object);
  return result;
}

// Refuses one object, one child key, and records what it was asked; may start a cast itself.
class recording_filter : public kit_filter {
 public:
  kit_object_id refused_object = 0;  // never an id
  uint32_t refused_key = KIT_KEY_NONE;
  kit_world* nested_world = nullptr;
  int nested_refused = 0;
  bool collidable_pair(const kit_collidable& a, const kit_collidable& b) override {
    return a.object != refused_object && b.object != refused_object;
  }
  bool child_against_collidable(const kit_collidable&, const kit_collidable&, uint32_t key, uint32_t) override {
    return key != refused_key;
  }
  bool child_pair(const kit_collidable&, uint32_t, uint32_t, const kit_collidable&, uint32_t, uint32_t) override {
    return true;
  }
  bool ray_against_collidable(uint32_t, const kit_collidable& c) override {
    if (nested_world) {
      kit_closest_ray_collector inner;
      nested_refused += !kit_world_ray_cast(nested_world, kit_ray_input{{0, 9, 0}, {0, -9, 0}}, &inner);
    }
    return c.object != refused_object;
  }
  bool ray_against_child(uint32_t, const kit_collidable&, uint32_t key, uint32_t) override {
    return key != refused_key;
  }
};

class kit_cast_test : public kit_test {
 protected:
  recording_filter filter_;
  kit_world* w_ = nullptr;
  void SetUp() override {
    kit_test::SetUp();
    kit_world_info info = weightless();
    info.filter = &filter_;
    w_ = world(info);
  }
  kit_object_id fixed(kit_shape* s, kit_vec3 p) { return add(w_, body_info(s, p, KIT_MOTION_FIXED)); }
};

kit_ray_input down_ray(float x = 0.0f, float z = 0.0f) { return {{x, 10.0f, z}, {x, -10.0f, z}}; }

}  // namespace

// A body just added is seen as the step will see it: the same broad-phase box, so a ray that
// Bullet's narrow phase takes at a box's edge, and a box query in the broad phase's margin, answer
// the same before and after the world's first step.
TEST_F(kit_cast_test, bodies_just_added_are_seen_as_after_a_step) {
  kit_object_id b = fixed(box({0.5f, 0.5f, 0.5f}, 0.04f), {0, 0, 0});
  const kit_ray_input grazing{{-0.209f, 20.0f, 0.3115f}, {-0.639f, -5.0f, -0.2725f}};
  auto seen = [&](bool* ray_hit, bool* in_box) {
    kit_closest_ray_collector closest;
    ASSERT_TRUE(kit_world_ray_cast(w_, grazing, &closest)) << kit_last_error();
    *ray_hit = closest.has_hit();
    kit_array<kit_object_id> found;
    ASSERT_TRUE(kit_world_query_aabb(w_, {0.55f, 0.55f, 0.55f}, {0.6f, 0.6f, 0.6f}, &found));
    *in_box = found.count() == 1 && found[0] == b;
  };
  bool ray_before = false, box_before = false, ray_after = false, box_after = false;
  seen(&ray_before, &box_before);
  run(w_, 1);
  seen(&ray_after, &box_after);
  EXPECT_EQ(ray_before, ray_after);
  EXPECT_EQ(box_before, box_after);
  EXPECT_TRUE(box_after);
}

// Three boxes stacked along y (surfaces at 0.55 above each centre): the closest ray takes the top
// one, the all-hits ray all three in order, each at the analytic fraction and at Bullet's own.
TEST_F(kit_cast_test, rays_through_stacked_boxes) {
  kit_object_id boxes[3];
  const float centres[3] = {0.0f, 2.0f, 4.0f};
  for (int i = 0; i < 3; ++i) boxes[i] = fixed(box({0.5f, 0.5f, 0.5f}, 0.05f), {0, centres[i], 0});
  btBoxShape bullet_box(btVector3(0.55f, 0.55f, 0.55f));
  bullet_box.setMargin(0.05f);

  kit_closest_ray_collector closest;
  ASSERT_TRUE(kit_world_ray_cast(w_, down_ray(), &closest)) << kit_last_error();
  ASSERT_TRUE(closest.has_hit());
  EXPECT_EQ(closest.hit.root, boxes[2]);
  EXPECT_NEAR(closest.hit.normal.y, 1.0f, 1e-4f);
  EXPECT_EQ(closest.hit.path.depth, 0);

  kit_all_ray_collector all;
  ASSERT_TRUE(kit_world_ray_cast(w_, down_ray(), &all));
  all.sort();
  ASSERT_EQ(all.hits.count(), 3);
  for (int i = 0; i < 3; ++i) {
    float centre = centres[2 - i];
    EXPECT_EQ(all.hits[i].root, boxes[2 - i]);
    EXPECT_NEAR(all.hits[i].fraction, (10.0f - (centre + 0.55f)) / 20.0f, 1e-4f);
    bullet_ray own = bullet_cast(&bullet_box, btVector3(0, centre, 0), btVector3(0, 10, 0), btVector3(0, -10, 0));
    EXPECT_NEAR(all.hits[i].fraction, own.m_closestHitFraction, 1e-6f);
  }

  // The filter refuses the top box per collidable: the middle one is closest.
  filter_.refused_object = boxes[2];
  closest.reset();
  ASSERT_TRUE(kit_world_ray_cast(w_, down_ray(), &closest));
  EXPECT_EQ(closest.hit.root, boxes[1]);

  // A collector that stops after its first hit gets one.
  struct first_only : kit_ray_collector {
    int hits = 0;
    void add_hit(const kit_ray_hit&) override {
      ++hits;
      early_out_fraction = 0.0f;
    }
  } first;
  ASSERT_TRUE(kit_world_ray_cast(w_, down_ray(), &first));
  EXPECT_EQ(first.hits, 1);
}

// Boxes inside a list, one turned by a transform wrapper: a ray across both meets each at the exact
// fraction, with the turned face's normal in the world and the child's key.
TEST_F(kit_cast_test, rays_meet_turned_boxes_in_a_list_at_their_faces) {
  const float angle = 0.5f;
  kit_shape* cube = box({0.5f, 0.5f, 0.5f}, 0.0f);
  kit_transform turned;
  turned.rotation = kit_rotation_from_quat({0, 0, std::sin(angle / 2), std::cos(angle / 2)});
  kit_shape* children[2] = {keep(kit_shape_create_transform(cube, turned)),
                            keep(kit_shape_create_translate(cube, {3, 0, 0}))};
  kit_object_id body = fixed(keep(kit_shape_create_list(children, nullptr, 2)), {0, 1, 0});
  const kit_ray_input across{{-5, 1, 0.1f}, {5, 1, 0.1f}};
  kit_all_ray_collector all;
  ASSERT_TRUE(kit_world_ray_cast(w_, across, &all)) << kit_last_error();
  all.sort();
  ASSERT_EQ(all.hits.count(), 2);
  // The turned cube's -x face, reached along the ray at 5 - 0.5 / cos(angle).
  EXPECT_NEAR(all.hits[0].fraction, (5.0f - 0.5f / std::cos(angle)) / 10.0f, 1e-5f);
  EXPECT_NEAR(all.hits[0].normal.x, -std::cos(angle), 1e-5f);
  EXPECT_NEAR(all.hits[0].normal.y, -std::sin(angle), 1e-5f);
  EXPECT_NEAR(all.hits[1].fraction, 0.75f, 1e-5f);
  EXPECT_NEAR(all.hits[1].normal.x, -1.0f, 1e-5f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(all.hits[i].root, body);
    ASSERT_EQ(all.hits[i].path.depth, 1);
    EXPECT_EQ(all.hits[i].path.keys[0], uint32_t(i));
  }
  kit_closest_ray_collector closest;
  ASSERT_TRUE(kit_world_ray_cast(w_, across, &closest));
  EXPECT_NEAR(closest.hit.fraction, all.hits[0].fraction, 1e-6f);
}

namespace {

class two_pieces : public kit_collection_source {
 public:
  kit_shape* shapes[2] = {};
  uint32_t first_key() override { return 100; }
  uint32_t next_key(uint32_t key) override { return key == 100 ? 200 : KIT_KEY_NONE; }
  kit_shape* child_shape(uint32_t key) override { return shapes[key / 100 - 1]; }
};

}  // namespace

// The key path of a hit: a list's child index, a mesh triangle, a collection's own key, and both
// levels of a list inside a list; Bullet's own innermost index agrees where it has one. Refused and
// disabled children let the ray through to the next child.
TEST_F(kit_cast_test, hit_keys_name_children_triangles_and_game_keys) {
  kit_shape* ball = sphere(0.5f);
  kit_shape* placed[3];
  for (int i = 0; i < 3; ++i) placed[i] = keep(kit_shape_create_translate(ball, {2.0f * i, 0, 0}));
  kit_shape* list = keep(kit_shape_create_list(placed, nullptr, 3));
  kit_shape* inner_and_ball[2] = {keep(kit_shape_create_translate(list, {0, 0, 4})), placed[0]};
  kit_shape* nested = keep(kit_shape_create_list(inner_and_ball, nullptr, 2));
  const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
  const uint16_t triangles[] = {0, 2, 1, 1, 2, 3};
  kit_triangle_mesh_info mesh_info;
  mesh_info.vertices = vertices;
  mesh_info.vertex_count = 4;
  mesh_info.triangles = triangles;
  mesh_info.triangle_count = 2;
  kit_shape* mesh = keep(kit_shape_create_triangle_mesh(mesh_info));
  two_pieces source;
  source.shapes[0] = placed[0];
  source.shapes[1] = placed[2];
  kit_shape* collection = keep(kit_shape_create_bv_tree(keep(kit_shape_create_collection(&source))));

  // Each shape at its own x far from the others.
  struct row {
    kit_shape* shape;
    float body_x;
    float ray_x, ray_z;
    std::vector<uint32_t> path;
  };
  const row rows[] = {
      {list, 0, 4, 0, {2}},           {mesh, 20, 20.8f, 0.8f, {1}}, {mesh, 20, 20.2f, 0.2f, {0}},
      {collection, 40, 44, 0, {200}}, {nested, 60, 62, 4, {0, 1}},
  };
  for (const row& r : rows) fixed(r.shape, {r.body_x, 0, 0});
  for (const row& r : rows) {
    kit_closest_ray_collector hit;
    ASSERT_TRUE(kit_world_ray_cast(w_, down_ray(r.ray_x, r.ray_z), &hit));
    ASSERT_TRUE(hit.has_hit()) << r.ray_x;
    ASSERT_EQ(hit.hit.path.depth, int(r.path.size())) << r.ray_x;
    for (size_t k = 0; k < r.path.size(); ++k) EXPECT_EQ(hit.hit.path.keys[k], r.path[k]) << r.ray_x;
  }

  // Bullet's own index on the same list and mesh.
  btSphereShape bullet_ball(0.5f);
  btCompoundShape bullet_list;
  for (int i = 0; i < 3; ++i)
    bullet_list.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(2.0f * i, 0, 0)), &bullet_ball);
  EXPECT_EQ(bullet_cast(&bullet_list, {0, 0, 0}, {4, 10, 0}, {4, -10, 0}).index, 2);
  btTriangleIndexVertexArray arrays(2, const_cast<int*>(reinterpret_cast<const int*>(triangles)), 6, 4,
                                    const_cast<float*>(vertices), 12);
  arrays.getIndexedMeshArray()[0].m_indexType = PHY_SHORT;
  btBvhTriangleMeshShape bullet_mesh(&arrays, true);
  EXPECT_EQ(bullet_cast(&bullet_mesh, {0, 0, 0}, {0.8f, 10, 0.8f}, {0.8f, -10, 0.8f}).index, 1);

  // A refused child and a disabled one are passed through; a ray at list child 1 from the side
  // goes on to child 2.
  kit_ray_input side{{-5, 0, 0}, {10, 0, 0}};
  kit_closest_ray_collector hit;
  filter_.refused_key = 0;
  ASSERT_TRUE(kit_world_ray_cast(w_, side, &hit));
  EXPECT_EQ(kit_key_path_innermost(hit.hit.path), 1u);
  ASSERT_TRUE(kit_shape_list_set_child_enabled(list, 1, false));
  hit.reset();
  ASSERT_TRUE(kit_world_ray_cast(w_, side, &hit));
  EXPECT_EQ(kit_key_path_innermost(hit.hit.path), 2u);
  EXPECT_NEAR(hit.hit.fraction, (5.0f + 4.0f - 0.5f) / 15.0f, 1e-3f);
}

// A sphere of radius 0.5 cast at walls (faces at x = 10 and x = 15): the closest hit, both walls
// in order, and a cast against a list that leaves out a wall in the way.
TEST_F(kit_cast_test, sphere_casts_hit_walls_at_the_analytic_fraction) {
  kit_shape* slab = box({0.5f, 5.0f, 5.0f}, 0.0f);
  kit_object_id near_wall = fixed(slab, {10.5f, 0, 0});
  kit_object_id far_wall = fixed(slab, {15.5f, 0, 0});
  kit_object_id in_the_way = fixed(slab, {5.5f, 0, 0});
  kit_linear_cast_input cast;
  cast.shape = sphere(0.5f);
  cast.to = {20, 0, 0};

  kit_closest_cast_collector closest;
  ASSERT_TRUE(kit_world_linear_cast(w_, cast, &closest)) << kit_last_error();
  EXPECT_EQ(closest.hit.root[1], in_the_way);
  EXPECT_NEAR(closest.hit.fraction, (5.0f - 0.5f) / 20.0f, 0.01f);
  EXPECT_NEAR(closest.hit.normal.x, -1.0f, 1e-3f);

  const kit_object_id walls[] = {far_wall, near_wall};
  kit_all_cast_collector all;
  ASSERT_TRUE(kit_linear_cast_against(w_, cast, walls, 2, &all)) << kit_last_error();
  all.sort();
  ASSERT_EQ(all.hits.count(), 2);
  EXPECT_EQ(all.hits[0].root[1], near_wall);
  EXPECT_NEAR(all.hits[0].fraction, (10.0f - 0.5f) / 20.0f, 0.01f);
  EXPECT_NEAR(all.hits[0].position.x, 10.0f, 0.01f);
  EXPECT_EQ(all.hits[1].root[1], far_wall);
  EXPECT_NEAR(all.hits[1].fraction, (15.0f - 0.5f) / 20.0f, 0.01f);

  // The caster's own body is never hit; the filter is asked about the caster.
  cast.caster = in_the_way;
  closest.reset();
  ASSERT_TRUE(kit_world_linear_cast(w_, cast, &closest));
  EXPECT_EQ(closest.hit.root[1], near_wall);
  EXPECT_EQ(closest.hit.root[0], in_the_way);
  filter_.refused_object = near_wall;
  closest.reset();
  ASSERT_TRUE(kit_world_linear_cast(w_, cast, &closest));
  EXPECT_EQ(closest.hit.root[1], far_wall);
}

// Casts that start alike, walked together, get exactly the hits each gets alone: short sphere
// sweeps along the six axes from points among nested lists of boxes (a turned one, a disabled one,
// a refused key), all-hits collectors and a closest one that stops early.
TEST_F(kit_cast_test, casts_that_start_alike_get_the_hits_each_gets_alone) {
  kit_shape* cube = box({0.5f, 0.5f, 0.5f}, 0.0f);
  kit_transform turned;
  turned.rotation = kit_rotation_from_quat({0, 0.3826834f, 0, 0.9238795f});
  turned.translation = {1.2f, 0, 0};
  kit_shape* row_cubes[3] = {keep(kit_shape_create_translate(cube, {0, 0, 0})),
                             keep(kit_shape_create_transform(cube, turned)),
                             keep(kit_shape_create_translate(cube, {0, 0, 1.1f}))};
  kit_shape* row = keep(kit_shape_create_list(row_cubes, nullptr, 3));
  kit_shape* rows[3] = {row, keep(kit_shape_create_translate(row, {0, 1.1f, 0})),
                        keep(kit_shape_create_translate(cube, {-1.1f, 0, 0}))};
  kit_shape* block = keep(kit_shape_create_list(rows, nullptr, 3));
  ASSERT_TRUE(kit_shape_list_set_child_enabled(row, 2, true));
  const kit_object_id bodies[] = {fixed(block, {0, 0, 0}), fixed(cube, {0.6f, -1.2f, 0}), fixed(block, {8, 0, 0})};
  const kit_vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const kit_vec3 starts[] = {{0.6f, 0.3f, 0.2f}, {0.6f, -0.6f, 0.55f}, {-0.55f, 0.55f, 0}, {8.6f, 1.1f, 1.1f}};
  auto same = [](const kit_cast_hit& a, const kit_cast_hit& b) {
    return a.fraction == b.fraction && a.root[1] == b.root[1] && a.path[1].depth == b.path[1].depth &&
           std::equal(a.path[1].keys, a.path[1].keys + KIT_KEY_PATH_DEPTH, b.path[1].keys) &&
           a.position.x == b.position.x && a.normal.y == b.normal.y;
  };
  kit_shape* ball = sphere(0.3f);
  int hits_seen = 0;
  for (int round = 0; round < 2; ++round) {
    filter_.refused_key = round == 0 ? KIT_KEY_NONE : 1;
    ASSERT_TRUE(kit_shape_list_set_child_enabled(row, 0, round == 0));
    for (const kit_vec3& start : starts) {
      kit_linear_cast_input casts[6];
      kit_all_cast_collector alone[6], together[6];
      kit_closest_cast_collector closest_alone, closest_together;
      kit_cast_collector* into[6];
      for (int a = 0; a < 6; ++a) {
        casts[a].shape = ball;
        casts[a].from.translation = start;
        casts[a].to = {start.x + 0.6f * axes[a].x, start.y + 0.6f * axes[a].y, start.z + 0.6f * axes[a].z};
        ASSERT_TRUE(kit_linear_cast_against(w_, casts[a], bodies, 3, &alone[a])) << kit_last_error();
        into[a] = &together[a];
      }
      ASSERT_TRUE(kit_linear_cast_against(w_, casts[5], bodies, 3, &closest_alone));
      into[5] = &closest_together;
      ASSERT_TRUE(kit_linear_casts_against(w_, casts, 6, bodies, 3, into)) << kit_last_error();
      into[5] = &together[5];
      ASSERT_TRUE(kit_linear_casts_against(w_, casts + 5, 1, bodies, 3, into + 5)) << kit_last_error();
      for (int a = 0; a < 6; ++a) {
        ASSERT_EQ(alone[a].hits.count(), together[a].hits.count()) << "axis " << a;
        for (int i = 0; i < alone[a].hits.count(); ++i) EXPECT_TRUE(same(alone[a].hits[i], together[a].hits[i]));
        hits_seen += alone[a].hits.count();
      }
      ASSERT_EQ(closest_alone.has_hit(), closest_together.has_hit());
      if (closest_alone.has_hit()) {
        EXPECT_TRUE(same(closest_alone.hit, closest_together.hit));
      }
    }
  }
  EXPECT_GE(hits_seen, 20) << "the probes meet the boxes";
  // Casts that start apart are refused.
  kit_linear_cast_input apart[2];
  apart[0].shape = apart[1].shape = ball;
  apart[1].from.translation = {1, 0, 0};
  kit_all_cast_collector first, second;
  kit_cast_collector* into[2] = {&first, &second};
  EXPECT_FALSE(kit_linear_casts_against(w_, apart, 2, bodies, 3, into));
}

// A ray into one body's shape in its own frame, the broad-phase box query, key queries in the
// three volumes, and one body's contacts.
TEST_F(kit_cast_test, queries_answer_per_body_and_per_child) {
  kit_shape* ball = sphere(0.5f);
  kit_shape* placed[4];
  for (int i = 0; i < 4; ++i) placed[i] = keep(kit_shape_create_translate(ball, {2.0f * i, 0, 0}));
  kit_shape* list = keep(kit_shape_create_list(placed, nullptr, 4));
  kit_body_info turned = body_info(list, {100, 0, 0}, KIT_MOTION_FIXED);
  turned.rotation = {0, 0.70710678f, 0, 0.70710678f};  // the list's x axis along world -z
  kit_object_id row = add(w_, turned);

  kit_closest_ray_collector own;
  ASSERT_TRUE(kit_body_ray_cast(row, kit_ray_input{{6, 5, 0}, {6, -5, 0}}, &own));
  EXPECT_EQ(kit_key_path_innermost(own.hit.path), 3u);
  EXPECT_NEAR(own.hit.fraction, 0.45f, 1e-3f);

  kit_array<kit_object_id> found;
  ASSERT_TRUE(kit_world_query_aabb(w_, {99, -1, -7}, {101, 1, -5}, &found));
  ASSERT_EQ(found.count(), 1);
  EXPECT_EQ(found[0], row);
  found.clear();
  ASSERT_TRUE(kit_world_query_aabb(w_, {0, -1, 0}, {1, 1, 1}, &found));
  EXPECT_EQ(found.count(), 0);

  struct volume_row {
    int kind;  // 0 box, 1 oriented box, 2 sphere
    std::vector<uint32_t> keys;
  };
  kit_transform diagonal;
  diagonal.rotation = kit_rotation_from_quat({0, 0, 0.38268343f, 0.92387953f});  // 45 degrees about z
  diagonal.translation = {3, 0, 0};
  const volume_row volumes[] = {{0, {1, 2}}, {1, {1, 2}}, {2, {0, 1}}};
  for (const volume_row& v : volumes) {
    kit_array<uint32_t> keys;
    bool ok = v.kind == 0   ? kit_shape_keys_in_aabb(list, {1.8f, -1, -1}, {4.2f, 1, 1}, &keys)
              : v.kind == 1 ? kit_shape_keys_in_obb(list, diagonal, {0.9f, 0.2f, 0.2f}, &keys)
                            : kit_shape_keys_in_sphere(list, {1, 0.6f, 0}, 0.7f, &keys);
    ASSERT_TRUE(ok);
    ASSERT_EQ(keys.count(), int(v.keys.size())) << v.kind;
    for (int i = 0; i < keys.count(); ++i) EXPECT_EQ(keys[i], v.keys[size_t(i)]) << v.kind;
  }

  // A box resting on the ground: every contact has the ground below, pushing up.
  kit_world* heavy = world();
  kit_object_id floor = ground(heavy);
  kit_object_id crate = add(heavy, body_info(box({0.5f, 0.5f, 0.5f}), {0, 0.56f, 0}));
  run(heavy, 30);
  kit_array<kit_body_contact> contacts;
  ASSERT_TRUE(kit_body_get_contacts(crate, &contacts));
  ASSERT_GE(contacts.count(), 3);
  for (int i = 0; i < contacts.count(); ++i) {
    EXPECT_EQ(contacts[i].other, floor);
    EXPECT_NEAR(contacts[i].normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(contacts[i].position.y, 0.0f, 0.02f);
  }
}

// Casts are refused from a filter callback of another cast and from a step hook.
TEST_F(kit_cast_test, casts_inside_filters_and_hooks_are_refused) {
  fixed(box({0.5f, 0.5f, 0.5f}), {0, 0, 0});
  filter_.nested_world = w_;
  kit_closest_ray_collector hit;
  ASSERT_TRUE(kit_world_ray_cast(w_, down_ray(), &hit));
  EXPECT_TRUE(hit.has_hit());
  EXPECT_EQ(filter_.nested_refused, 1);
  filter_.nested_world = nullptr;

  struct casting_hook : kit_world_listener {
    int refused = 0;
    void post_collide(kit_world* world, float) override {
      kit_closest_ray_collector c;
      refused += !kit_world_ray_cast(world, down_ray(), &c);
      kit_array<kit_object_id> ids;
      refused += !kit_world_query_aabb(world, {-1, -1, -1}, {1, 1, 1}, &ids);
    }
  } hook;
  ASSERT_TRUE(kit_world_add_listener(w_, &hook));
  run(w_, 1);
  EXPECT_EQ(hook.refused, 2);
  EXPECT_TRUE(kit_world_remove_listener(w_, &hook));
}
