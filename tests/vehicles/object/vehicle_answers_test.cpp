// What the vehicles answer the characters, the AI and their own zone check of a vehicle's row and
// riders: its class is the row's special type, and any player of the world aboard keeps it, not
// only the local one; and the marks a squad puts on its vehicle.

#include "vehicles/vehicle_answers.h"
#include "ai/ai_script_services.h"
#include "characters/human.h"
#include "characters/player.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "vehicles/tables/vehicle_info_record.h"

namespace {

class vehicle_answers : public vehicle_interaction_test {
 protected:
  void TearDown() override {
    local_player_set_handle(OBJECT_HANDLE_NONE);
    vehicle_interaction_test::TearDown();
  }
  human* character(const char* class_name, const vector3& at) {
    object* o = create(class_name, at, zone_);
    return o ? human_from_handle(o->handle) : nullptr;
  }
};

TEST_F(vehicle_answers, a_vehicles_class_is_its_rows_special_type) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  const int32_t saved = v->info->special_vehicle_type;
  for (const int32_t type :
       {SPECIAL_VEHICLE_NONE, SPECIAL_VEHICLE_TANK, SPECIAL_VEHICLE_ARTILLERY_TANK, SPECIAL_VEHICLE_BOMBER}) {
    v->info->special_vehicle_type = type;
    EXPECT_EQ(vehicle_answer_class(v), type);
  }
  v->info->special_vehicle_type = saved;
  human* walker_by = character("npc", {3.0f, 0.0f, 3.0f});
  ASSERT_NE(walker_by, nullptr);
  EXPECT_EQ(vehicle_answer_class(walker_by), 0) << "not a vehicle";
  EXPECT_EQ(vehicle_answer_class(nullptr), 0);
}

TEST_F(vehicle_answers, any_player_aboard_keeps_the_vehicle_and_a_non_player_does_not) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* local = character("player", {6.0f, 0.0f, 6.0f});
  human* other = character("player", {-6.0f, 0.0f, 6.0f});
  human* rider = character("npc", {6.0f, 0.0f, -6.0f});
  ASSERT_TRUE(local && other && rider) << message();
  local_player_set_handle(local->handle);
  EXPECT_FALSE(vehicle_answer_player_aboard(v)) << "nobody aboard";
  rider->vehicle_handle = v->handle;
  EXPECT_FALSE(vehicle_answer_player_aboard(v)) << "a non-player aboard";
  other->vehicle_handle = v->handle;
  EXPECT_TRUE(vehicle_answer_player_aboard(v)) << "a player other than the local one aboard";
  other->vehicle_handle = OBJECT_HANDLE_NONE;
  local->vehicle_handle = v->handle;
  EXPECT_TRUE(vehicle_answer_player_aboard(v)) << "the local player aboard";
  local->vehicle_handle = rider->vehicle_handle = OBJECT_HANDLE_NONE;
  EXPECT_FALSE(vehicle_answer_player_aboard(nullptr));
}

// A squad's marks land on its vehicle's own flags: the priority target makes its riders priority
// targets, and not usable keeps NPCs out; the squad's other bits (0, 7 released) change nothing.
TEST_F(vehicle_answers, a_squads_priority_target_and_not_usable_marks_land_on_its_vehicles_flags) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* rider = character("npc", {6.0f, 0.0f, -6.0f});
  ASSERT_NE(rider, nullptr);
  rider->vehicle_handle = v->handle;
  const struct {
    uint32_t bits;
    uint64_t flag;
  } cases[] = {{SQUAD_VEHICLE_PRIORITY_TARGET, VEH_F_PRIORITY_TARGET},
               {SQUAD_VEHICLE_NOT_USABLE, VEH_F_NPCS_MAY_NOT_USE},
               {(1u << 0) | (1u << 7), 0}};
  for (const auto& c : cases) {
    const uint64_t before = v->veh_flags;
    EXPECT_TRUE(vehicle_set_squad_flags(v->handle, c.bits, true));
    EXPECT_EQ(v->veh_flags, before | c.flag) << c.bits;
    EXPECT_EQ(ai_is_priority_target(rider), c.flag == VEH_F_PRIORITY_TARGET) << c.bits;
    EXPECT_TRUE(vehicle_set_squad_flags(v->handle, c.bits, false));
    EXPECT_EQ(v->veh_flags, before & ~c.flag) << c.bits;
  }
  EXPECT_FALSE(vehicle_set_squad_flags(rider->handle, SQUAD_VEHICLE_PRIORITY_TARGET, true)) << "not a vehicle";
  rider->vehicle_handle = OBJECT_HANDLE_NONE;
}

}  // namespace
