#pragma once
// The actions of the ambient army event squads (ai/civilian/amb_viz_events.h). The driver of a
// drive-by squad cruises the roads to the player's road node and on; the driver of a dump squad
// does the same while its civilian rides along until he is thrown out in front of the player and
// dies; the driver of a harass squad charges the player and, once close, shouts and the squad
// notices him; a fly-by squad only has to reach its flight destination. Each acts only for the
// members of the running event of its own kind, until the event ends and releases the squads.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"

class npc;
class vehicle;

constexpr int32_t AMB_VIZ_SUSPEND_MS = 5000;
constexpr float AMB_VIZ_CRUISE_SPEED = 9.0f;
constexpr float AMB_VIZ_ROUTE_ADVANCE_SQUARED = 225.0f;  // 15 m
constexpr float AMB_VIZ_CHARGE_SQUARED = 1600.0f;        // 40 m
constexpr float AMB_VIZ_BRAKE_DISTANCE = 40.0f;
constexpr float AMB_VIZ_SHOUT_SQUARED = 225.0f;  // 15 m
constexpr int AMB_VIZ_SPOT_LINE = 91;            // "com_src_spot_enemy"
constexpr int32_t AMB_VIZ_BOARD_WAIT_MS = 2000;
constexpr float AMB_VIZ_DUMP_NEAR_SQUARED = 900.0f;  // 30 m
constexpr float AMB_VIZ_DUMP_THRESHOLD_MIN = 900.0f;
constexpr float AMB_VIZ_DUMP_THRESHOLD_MAX = 3600.0f;
constexpr float AMB_VIZ_DUMP_SPEED = 0.1f;
constexpr int32_t AMB_VIZ_DUMP_DEATH_MS = 1000;
constexpr float AMB_VIZ_DUMP_DAMAGE = 100000.0f;
constexpr int AMB_VIZ_DUMP_HIT_KIND = 3;

// The state word of the harass action and of the dumped civilian.
constexpr int32_t AMB_VIZ_HARASS_APPROACH = 0;
constexpr int32_t AMB_VIZ_HARASS_CHARGING = 1;
constexpr int32_t AMB_VIZ_HARASS_DONE = 2;
constexpr int32_t AMB_VIZ_CIV_BOARDING = 0;
constexpr int32_t AMB_VIZ_CIV_RIDING = 1;
constexpr int32_t AMB_VIZ_CIV_THROWN_OUT = 2;

// The member's car when it sits in a vehicle whose driver it is and is not leaving it; else null.
vehicle* amb_viz_driven_car(const npc* n);
// The shared road cruise: 0 failed, 2 running.
int amb_viz_road_cruise_step(npc* n, vehicle* car);

// A production rule: reaching the flight destination of the squad's orders serves the event goal.
class amb_viz_fly_by_action : public ai_production_rule {
 public:
  amb_viz_fly_by_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int update(npc* n) override;
};

// The drive-by and dump drivers share their entry and update.
class amb_viz_drive_by_action : public civilian_row_action {
 public:
  amb_viz_drive_by_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;

 protected:
  amb_viz_drive_by_action(const char* class_name, int32_t kind);
  int32_t kind_;
};

class amb_viz_dump_civ_action : public amb_viz_drive_by_action {
 public:
  amb_viz_dump_civ_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class amb_viz_harass_player_action : public amb_viz_drive_by_action {
 public:
  amb_viz_harass_player_action();
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class amb_viz_civ_be_dumped_action : public civilian_row_action {
 public:
  amb_viz_civ_be_dumped_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
