#include <gtest/gtest.h>

#include <vector>

#include "render/assets/damage_spheres.h"

namespace {

struct damage_fixture : testing::Test {
  void SetUp() override { damage_spheres_init(); }
  void TearDown() override { damage_spheres_init(); }

  static damage_sphere sphere(float radius, float strength = 0.4f, uint8_t cap = 255) {
    damage_sphere s;
    s.radius = radius;
    s.strength = strength;
    s.cap = cap;
    return s;
  }
};

// The vehicle's vertex layout: a position followed by the rest of a 52-byte vertex.
struct vertex {
  vector3 position;
  uint8_t rest[40];
};
static_assert(sizeof(vertex) == 52);

}  // namespace

TEST_F(damage_fixture, painting_falls_off_linearly_and_stops_at_the_cap) {
  struct {
    float distance;  // from the centre, in units of the radius 2
    uint8_t before, cap;
    float strength;
    uint8_t after;
  } cases[] = {
      {0.5f, 0, 255, 0.4f, 51},      // half-way: 0.2 of 255
      {0.0f, 0, 255, 0.4f, 102},     // the centre takes the whole strength
      {1.0f, 10, 255, 0.4f, 10},     // the edge is outside
      {0.0f, 100, 120, 0.4f, 120},   // raised up to the cap only
      {0.0f, 120, 120, 0.4f, 120},   // at the cap: never changed
      {0.0f, 200, 120, 0.4f, 200},   // above the cap: never lowered
      {0.25f, 250, 255, 0.9f, 255},  // clamped to fully damaged
  };
  for (const auto& t : cases) {
    std::vector<vertex> vertices(3);
    vertices[1].position = {2.0f * t.distance, 0, 0};
    vertices[0].position = vertices[2].position = {10, 10, 10};
    std::vector<uint8_t> damage = {7, t.before, 7};
    damage_sphere s = sphere(2.0f, t.strength, t.cap);
    damage_paint_sphere(&vertices[0].position, 3, sizeof(vertex), s, damage.data());
    EXPECT_EQ(damage[1], t.after) << t.distance << " " << int(t.before);
    EXPECT_EQ(damage[0], 7);
    EXPECT_EQ(damage[2], 7);
  }
}

TEST_F(damage_fixture, values_convert_between_bytes_and_floats) {
  EXPECT_EQ(damage_value_from_float(1.2f), 255);
  EXPECT_EQ(damage_value_from_float(-0.5f), 0);
  EXPECT_EQ(damage_value_from_float(0.2f), 51);
  EXPECT_EQ(damage_value_from_float(NAN), 0);
  EXPECT_FLOAT_EQ(damage_value_to_float(1), 0.003921569f);
  EXPECT_FLOAT_EQ(damage_value_to_float(255), 1.0f);
}

TEST_F(damage_fixture, a_full_pool_refuses_until_an_owner_evicts_its_smallest) {
  damage_sphere_ring truck, car;
  for (int i = 0; i < DAMAGE_SPHERE_COUNT - 3; ++i) ASSERT_TRUE(damage_sphere_add(sphere(5.0f), &truck));
  for (float radius : {3.0f, 1.0f, 1.0f}) ASSERT_TRUE(damage_sphere_add(sphere(radius), &car));
  EXPECT_FALSE(damage_sphere_add(sphere(2.0f), &car));
  EXPECT_EQ(damage_spheres_free_count(), 0);

  // The first of the two smallest goes; the ring keeps its order.
  const damage_sphere* second = car.head->next;
  const damage_sphere* third = second->next;
  ASSERT_TRUE(damage_sphere_evict_smallest(&car));
  EXPECT_EQ(damage_sphere_ring_count(&car), 2);
  EXPECT_EQ(car.head->next, third);
  EXPECT_TRUE(damage_sphere_add(sphere(2.0f), &car));
  EXPECT_FLOAT_EQ(car.head->previous->radius, 2.0f);

  damage_spheres_release(&truck);
  EXPECT_EQ(truck.head, nullptr);
  EXPECT_EQ(damage_spheres_free_count(), DAMAGE_SPHERE_COUNT - 3);
  damage_spheres_release(&car);
  EXPECT_EQ(damage_spheres_free_count(), DAMAGE_SPHERE_COUNT);
  EXPECT_FALSE(damage_sphere_evict_smallest(&car));
}
