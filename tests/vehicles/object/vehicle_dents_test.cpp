// Dents from hits: the vehicle keeps twenty (the smallest goes first), bullets and blows bend a
// part at most half way, glass within reach shatters, walkers take none, and an empty dent pool
// leaves no dents until its records return.
#include <gtest/gtest.h>

#include <vector>

#include "render/resources/dents.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_dents.h"
#include "vehicles/vehicle_parts.h"
#include "world/object_classes.h"

namespace {

class vehicle_dents : public vehicle_interaction_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    vehicle_interaction_test::SetUp();
  }
  static int index_of(vehicle* v, const vehicle_part* p) { return vehicle_part_index(v, p); }
  static float smallest_radius(const vehicle* v) {
    float r = 1e9f;
    for (const dent_record* d = v->dents.head; d; d = d->next) r = std::min(r, d->radius);
    return r;
  }
};

TEST_F(vehicle_dents, twenty_one_hits_keep_twenty_dents_and_drop_the_smallest_radius) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  // Radii 1.0 .. 3.0; the 21st is larger than the first, which is the smallest.
  for (int i = 0; i < 21; ++i)
    vehicle_add_dent(VEHICLE_DAMAGE_EXPLOSION, v, nullptr, 0, v->position, 1.0f + 0.1f * i, 100);
  EXPECT_EQ(v->dent_count, VEHICLE_DENTS_MAX);
  EXPECT_EQ(v->dents.count, VEHICLE_DENTS_MAX);
  EXPECT_FLOAT_EQ(smallest_radius(v), 1.1f) << "the first hit's dent was dropped";
  // The strength is the amount x 85 / the row's maximum hit points.
  EXPECT_FLOAT_EQ(v->dents.head->strength, 100.0f * 85.0f / v->info->max_hitpoints);
  vehicle_apply_pending_dents(v);
  EXPECT_EQ(v->pending_dents.count, 0) << "the waiting dents went to the render side";
}

TEST_F(vehicle_dents, hit_kinds_set_the_deformation_limit_of_a_sliding_part) {
  struct case_row {
    int kind;
    uint8_t most;
  } const cases[] = {{VEHICLE_DAMAGE_BULLET, 128}, {VEHICLE_DAMAGE_MELEE, 128}, {VEHICLE_DAMAGE_EXPLOSION, 255}};
  for (const case_row& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    vehicle* v = car();
    ASSERT_NE(v, nullptr);
    vehicle_part* door = part(v, "Door_L");
    door->flags |= VEHICLE_PART_DEFORM_SLIDES;
    const int parts[] = {index_of(v, door)};
    // Strong hits right on the door: only the limit holds them back.
    for (int i = 0; i < 5; ++i) vehicle_add_dent(c.kind, v, parts, 1, door->world_position, 2.0f, 5000);
    EXPECT_EQ(door->deformation, c.most);
    EXPECT_NE(door->flags & VEHICLE_PART_DENTED, 0u);
    object_destroy(v, w_, false);
  }
}

TEST_F(vehicle_dents, a_dent_shatters_the_glass_it_reaches_and_impacts_and_walkers_take_none) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_part* glass = part(v, "Windscreen");
  const int parts[] = {index_of(v, glass)};
  vehicle_add_dent(VEHICLE_DAMAGE_IMPACT, v, parts, 1, glass->world_position, 1.0f, 10);
  EXPECT_EQ(v->dent_count, 0) << "hit kind 0 dents nothing";
  EXPECT_EQ(glass->flags & VEHICLE_PART_SHATTERED, 0u);
  vehicle_add_dent(VEHICLE_DAMAGE_BULLET, v, parts, 1, glass->world_position, 1.0f, 1);
  EXPECT_NE(glass->flags & VEHICLE_PART_SHATTERED, 0u) << "a weak dent still shatters the glass";
  v->subtype = VEHICLE_SUBTYPE_WALKER;  // the rule looks at the class only
  vehicle_add_dent(VEHICLE_DAMAGE_EXPLOSION, v, nullptr, 0, v->position, 1.0f, 100);
  EXPECT_EQ(v->dent_count, 1) << "a walker takes no dents";
  v->subtype = VEHICLE_SUBTYPE_AUTOMOBILE;
}

TEST_F(vehicle_dents, with_the_pool_empty_hits_leave_no_dents_until_records_return) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  dent_list hoard;
  while (dent_list_add(dent_record{}, &hoard)) {
  }
  EXPECT_EQ(dent_records_in_use(), DENT_RECORDS);
  vehicle_add_dent(VEHICLE_DAMAGE_EXPLOSION, v, nullptr, 0, v->position, 1.0f, 100);
  EXPECT_EQ(v->dent_count, 0);
  dent_list_release(&hoard);
  vehicle_add_dent(VEHICLE_DAMAGE_EXPLOSION, v, nullptr, 0, v->position, 1.0f, 100);
  EXPECT_EQ(v->dent_count, 1);
}

}  // namespace
