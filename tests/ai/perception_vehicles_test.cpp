// The vehicle scan's note of one vehicle: heavy walkers far off, automobiles near an NPC on foot
// with their collision estimate, and the hazard of one driving straight at the NPC; read through
// the vehicle services with a stand-in vehicle object.
#include <gtest/gtest.h>

#include "ai/perception/perception.h"
#include "characters/vehicle_services.h"
#include "physics/vehicle_contact.h"
#include "tests/ai/awareness_fixture.h"
#include "world/object_hierarchy.h"

namespace perception_vehicles_cases {
namespace {

using awareness_testing::awareness_test;

// A vehicle as the scan sees it: type, subtype, a box of 2 x 1.5 x 4 m, a class and a velocity.
class stand_in_vehicle : public object {
 public:
  const char* get_class_name() override { return "test_vehicle"; }
  void release() override {}
  void get_local_bbox(vector3* min, vector3* max) override {
    *min = {-1.0f, -0.75f, -2.0f};
    *max = {1.0f, 0.75f, 2.0f};
  }
  int vehicle_class = 0;
  vector3 velocity;
};

stand_in_vehicle* as_stand_in(object* o) { return static_cast<stand_in_vehicle*>(o); }

class perception_vehicles_test : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    n_ = thinker();
    character_vehicle_services& vs = character_vehicle_services_get();
    vs.vehicle_class = [](object* v) { return as_stand_in(v)->vehicle_class; };
    vs.vehicle_velocity = [](object* v) { return as_stand_in(v)->velocity; };
    vs.vehicle_seat_count = [](object*) { return 1; };
    vs.vehicle_get_occupant = [](const object*, int) -> human* { return nullptr; };
  }
  void TearDown() override {
    character_vehicle_services_reset();
    awareness_test::TearDown();
  }
  // A vehicle straight ahead of the NPC (+z) at the distance.
  stand_in_vehicle& vehicle(uint8_t subtype, float ahead, int vehicle_class = 0, vector3 velocity = {}) {
    v_.type = OBJECT_TYPE_VEHICLE;
    v_.subtype = subtype;
    v_.handle = 0x7a000001;
    v_.position = n_->position + vector3{0.0f, 0.0f, ahead};
    v_.vehicle_class = vehicle_class;
    v_.velocity = velocity;
    return v_;
  }
  const ai_awareness_entry* fact(int kind) { return ai_awareness_head(aw(n_), kind); }

  npc* n_ = nullptr;
  stand_in_vehicle v_;
};

TEST_F(perception_vehicles_test, vehicle_facts_by_kind_and_distance_as_a_table) {
  struct row {
    const char* name;
    uint8_t subtype;
    int vehicle_class;
    float ahead;
    bool noted;
    float value;
    uint32_t flags;  // bits that must be set
  };
  const row rows[] = {
      {"a walker 100 m away: heavy, still", VEHICLE_SUBTYPE_WALKER, 0, 100.0f, true, 16.67f, AI_PF_HEAVY | AI_PF_STILL},
      {"a heavy automobile class 40 m away: within its near band", VEHICLE_SUBTYPE_AUTOMOBILE, 3, 40.0f, true, 6.67f,
       AI_PF_HEAVY | AI_AW_F_NEAR},
      {"a walker 121 m away: beyond its far band", VEHICLE_SUBTYPE_WALKER, 0, 121.0f, false, 0.0f, 0},
      {"an automobile 30 m away, the NPC on foot", VEHICLE_SUBTYPE_AUTOMOBILE, 0, 30.0f, true, 13.33f, 0},
      {"an automobile 51 m away", VEHICLE_SUBTYPE_AUTOMOBILE, 0, 51.0f, false, 0.0f, 0},
  };
  for (const row& r : rows) {
    ai_awareness_clear_kind(aw(n_), AI_AW_VEHICLE);
    ai_awareness_pool_put_list(&aw(n_)->pending);
    EXPECT_EQ(ai_note_vehicle(aw(n_), &vehicle(r.subtype, r.ahead, r.vehicle_class)), r.noted) << r.name;
    const ai_awareness_entry* e = fact(AI_AW_VEHICLE);
    ASSERT_EQ(e != nullptr, r.noted) << r.name;
    if (!e) continue;
    EXPECT_NEAR(e->value, r.value, 0.02f) << r.name;
    EXPECT_EQ(e->flags & r.flags, r.flags) << r.name;
    EXPECT_EQ((e->flags & AI_PF_HEAVY) != 0, r.vehicle_class == 3 || r.subtype == VEHICLE_SUBTYPE_WALKER) << r.name;
  }
  EXPECT_EQ(fact(AI_AW_HAZARD), nullptr) << "no vehicle drove at the NPC";
}

TEST_F(perception_vehicles_test, an_automobile_driving_at_the_npc_is_a_hazard_and_one_driving_past_is_not) {
  // 30 m away at 10 m/s, heading past 5 m to the side: the estimate finds no hit.
  stand_in_vehicle& past = vehicle(VEHICLE_SUBTYPE_AUTOMOBILE, 30.0f, 0, {0.0f, 0.0f, -10.0f});
  past.position.x += 5.0f;
  ai_note_vehicle(aw(n_), &past);
  EXPECT_EQ(fact(AI_AW_HAZARD), nullptr);
  // 8 m away heading straight at the NPC: within 10 m it warns without a sight test.
  ai_note_vehicle(aw(n_), &vehicle(VEHICLE_SUBTYPE_AUTOMOBILE, 8.0f, 0, {0.0f, 0.0f, -10.0f}));
  const ai_awareness_entry* hazard = fact(AI_AW_HAZARD);
  ASSERT_NE(hazard, nullptr);
  EXPECT_EQ(hazard->handle, v_.handle);
  const ai_awareness_entry* seen = fact(AI_AW_VEHICLE);
  ASSERT_NE(seen, nullptr);
  EXPECT_LT(seen->value, 10.0f) << "within the near band the value is the estimate's distance scaled";
}

}  // namespace
}  // namespace perception_vehicles_cases
