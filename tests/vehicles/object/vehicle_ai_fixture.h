#pragma once
// The demo car's interaction record (the interaction fixture) with characters that think: every
// non-player character gets its AI record, and the behaviour rows of the action registry are
// built, so that AI steps that drive, board or leave run on real cars.

#include <gtest/gtest.h>

#include "ai/action_registry_build.h"
#include "ai/behaviour_rows.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/action_registry.h"
#include "characters/ai_services.h"
#include "characters/npc.h"
#include "tests/ai/real_ai_records.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/occupant_dispatch.h"

class vehicle_ai_test : public vehicle_interaction_test {
 protected:
  void SetUp() override {
    use_real_ai_records();
    ai_awareness_pool_init();
    vehicle_interaction_test::SetUp();
    vehicle_occupant_tables_install();
    ai_behaviour_rows_enable(true);
    ASSERT_TRUE(ai_action_registry_build()) << message();
  }
  void TearDown() override {
    ai_action_registry_release();
    ai_behaviour_rows_enable(false);
    vehicle_interaction_test::TearDown();
    character_ai_services_reset();
  }
  static ai_action* action(const char* class_name) {
    const int k = ai_action_row_find(class_name);
    return k >= 0 ? ai_actions().actions[k] : nullptr;
  }
  // The demo car at the point, streamed in, its seat claims as the interaction pass leaves them
  // (no pass runs here; nothing contests a seat).
  vehicle* car_at(const vector3& at) {
    vehicle* v = make("automobile", "test_car", at);
    EXPECT_NE(v, nullptr) << message();
    if (!v) return nullptr;
    stream_in(v);
    v->interaction.flags &= static_cast<uint8_t>(~INTERACTION_CLAIMS_DIRTY);
    return v;
  }
  // Seats the character at once (forced and immediate); true when it sits in the seat.
  static bool seat(human* h, vehicle* v, int key) {
    const vehicle_enter_request request{key, 0, -1, REQUEST_IMMEDIATE | REQUEST_FORCED};
    if (!human_enter_vehicle(h, v, &request)) return false;
    const int index = vehicle_get_seat_index(h, &v->interaction);
    // The characters have no rig: put in, the next step sends them straight in.
    if (index >= 0 && v->interaction.occupants[index].action == OCCUPANT_ACTION_PUT_IN)
      vehicle_occupant_update_action(&v->interaction, index);
    v->interaction.flags &= static_cast<uint8_t>(~INTERACTION_CLAIMS_DIRTY);
    return index >= 0 && v->interaction.occupants[index].role == OCCUPANT_SEATED;
  }
  // A thinking character of the team at the point.
  npc* thinker(const vector3& at, int team) {
    object* o = create("npc", at, zone_);
    npc* n = o ? npc_from_handle(o->handle) : nullptr;
    EXPECT_TRUE(n && n->ai_info);
    if (n) n->team = team;
    return n;
  }
};
