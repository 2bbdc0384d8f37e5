// The game's physics wiring: what the collision handlers ask of destruction reaches it.
#include "game/physics_wiring.h"

#include <gtest/gtest.h>

#include "destruction/material_effect_requests.h"
#include "physics/collision_damage.h"
#include "physics/contact_record.h"
#include "render/scene/render_world.h"
#include "world/camera_position.h"
#include "world/object.h"

namespace {

constexpr uint8_t TYPE_MOVER = 2;
constexpr uint8_t SUBTYPE_BUILDING = 1;
constexpr object_handle ROCK = 0x01000001;

// The test only needs an object that can stand in a contact. Its instances are members of the
// fixture, so release() does nothing and their storage ends with the fixture.
class contact_object : public object {
 public:
  const char* get_class_name() override { return "contact_object"; }
  void release() override {}
  float get_mass() override { return 50.0f; }
};

// The hook lambdas capture nothing, so the fixture's building reaches them through this pointer.
// It is set in SetUp and nulled in TearDown, before the member it points to goes away.
object* g_building = nullptr;

class physics_wiring_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the test body installs hooks of its own, so that TearDown can put back whatever
    // was there.
    saved_ = collision_damage_hooks_get();
    material_effect_hooks_reset();
    material_effect_clear();
    camera_set_world_position({0.0f, 0.0f, 0.0f});
    camera_view_clear();
    // Every contact reaches an effect size and plays effect row 5: the building's own tables answer
    // (for whatever hits it).
    material_effect_hooks& effects = material_effect_hooks_get();
    effects.object_impact_threshold = [](object*) { return 1.0f; };
    effects.object_effect = [](object*, int, int) { return int32_t{5}; };
    effects.object_from_handle = [](object_handle) { return g_building; };
    rock_.handle = ROCK;
    g_building = &building_;
  }
  void TearDown() override {
    collision_damage_hooks_install(saved_);
    camera_view_reset();
    material_effect_clear();
    material_effect_hooks_reset();
    g_building = nullptr;
  }

  // A building standing still hit by a moving object.
  contact_record building_hit() {
    building_.type = TYPE_MOVER;
    building_.subtype = SUBTYPE_BUILDING;
    contact_record c;
    c.first = &building_;
    c.second = &rock_;
    c.point_count = 1;
    // The numbers agree with each other: the building's 0 minus the rock's -6 gives a relative
    // velocity of +6 along y, and that is also the separating speed, well over the 1.0 the
    // threshold hook answers.
    c.points[0].second_velocity = {0.0f, -6.0f, 0.0f};
    c.points[0].relative_velocity = {0.0f, 6.0f, 0.0f};
    c.points[0].separating_speed = 6.0f;
    return c;
  }

  collision_damage_hooks saved_{};
  contact_object building_, rock_;
};

TEST_F(physics_wiring_test, a_movers_impact_after_the_step_asks_destruction_for_its_material_effect) {
  // Empty hooks come first, so the count of 0 shows that the request counted later comes from the
  // installed wiring. The same record is used both times.
  collision_damage_hooks_install(collision_damage_hooks{});
  const contact_record c = building_hit();
  mover_impact(c);
  EXPECT_EQ(material_effect_request_count(), 0) << "the physics layer alone plays nothing";
  physics_wiring_install_hooks();
  mover_impact(c);
  EXPECT_EQ(material_effect_request_count(), 1);
}

}  // namespace
