#pragma once
// Vehicles with the demo car's interaction record (read before the rows that name it), the hooks
// the game installs for the record, a ground box, and the foleys the doors play.

#include <cstring>
#include <vector>

#include "app/table_check.h"
#include "tests/vehicles/object/vehicle_fixture.h"
#include "vehicles/interaction/interaction_hooks.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle_hooks.h"

constexpr float VEHICLE_TEST_FRAME = 1.0f / 30.0f;

// The foleys the interaction hooks were asked to play.
inline std::vector<int> g_foleys;

class vehicle_interaction_test : public vehicle_world_test {
 protected:
  void SetUp() override {
    // The demo car's interaction record, whose transitions name the doors' close sounds, read
    // before the rows that name it.
    xml_node* table = xtbl_open_text(vehicle_content_text("vehicle_interactions.xtbl").c_str());
    ASSERT_NE(table, nullptr);
    table_problems problems;
    ASSERT_TRUE(vehicle_interactions_read(&vehicle_interactions(), table, -1, &problems)) << message();
    xtbl_close(table);
    // The interaction record's hooks, as the game installs them.
    vehicle_object_hooks& hooks = vehicle_object_hooks_get();
    hooks.interaction_reset = vehicle_interaction_reset;
    hooks.interaction_resolve_parts = vehicle_interaction_parts_resolve;
    hooks.interaction_release = vehicle_interaction_release;
    vehicle_world_test::SetUp();
    ASSERT_NE(vehicle_table_records()[vehicle_info_index_by_name("test_car")].vehicle_interaction, nullptr);
    g_foleys.clear();
    vehicle_interaction_hooks_get().foley_play_3d = [](int foley, const vector3&) { g_foleys.push_back(foley); };
    ground_ = add_ground();
  }
  void TearDown() override {
    vehicle_interaction_hooks_reset();
    vehicle_object_hooks_reset();
    physkit_rigid_body_release(ground_);
    vehicle_world_test::TearDown();
  }

  vehicle* car() {
    vehicle* v = make("automobile", "test_car", {0.0f, 0.6f, 0.0f});
    EXPECT_NE(v, nullptr) << message();
    if (v) stream_in(v);
    return v;
  }
  static vehicle_part* part(vehicle* v, const char* name) {
    for (uint32_t i = 0; i < v->model.part_count; ++i)
      if (strcmp(v->model.parts[i].def->name, name) == 0) return &v->model.parts[i];
    ADD_FAILURE() << "no part " << name;
    return nullptr;
  }
  body_handle ground_ = BODY_NONE;
};
