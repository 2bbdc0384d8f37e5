#pragma once
// Story characters: an old man who tells a story at an action node and goes back to his own goals
// when the line ends; a character who answers a technology upgrade with one line (a line outside
// 0..128 plays nothing) and ends after 1 s, its line and its animation; a driver who brings the
// player's allies to the player under drop-off orders, sounds its horn once for a second the first
// time the player comes within 20 m, stops there, gets out and releases its squad.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"
#include "world/object_handle.h"

class npc;
struct ai_drive_record;
struct ai_scripted_state;

constexpr int32_t CUSTOM_KIND_OLD_COOT_RAMBLE = 5;
constexpr int32_t CUSTOM_KIND_TECH_RESPONSE = 6;
constexpr int ORDERS_KIND_DROP_OFF = 17;

constexpr int32_t STORY_ACTION_COST = 100;
constexpr int32_t STORY_RAMBLE_WAIT_MS = 750;
constexpr int STORY_RAMBLE_GROUP = 1;
constexpr int STORY_RAMBLE_PRIORITY = 6;
constexpr int32_t STORY_UPGRADE_MS = 1000;
constexpr int32_t STORY_UPGRADE_LINE_MAX = 128;
constexpr int STORY_UPGRADE_PRIORITY = 7;
constexpr int STORY_LINE_REPEATS_KEPT = 5;
constexpr float STORY_HORN_RANGE_SQUARED = 400.0f;  // 20 m
constexpr int32_t STORY_HORN_MS = 1000;
constexpr float STORY_DROP_OFF_ARRIVAL = 10.0f;
constexpr int32_t STORY_DROP_OFF_LINE = 4;

constexpr int STORY_HORN_PENDING = 1;  // the drop-off's stage until the horn has sounded
constexpr int STORY_HORN_DONE = 0;
// The drop-off driver's horn: while pending, the first time the player is within 20 m it sounds
// for a second; then it stops and never sounds again.
void story_horn_step(ai_scripted_state& c, float player_distance_squared, object_handle car);

// The drop-off's start: the car's AI driving is switched on (its current mode left, the held and
// swerve flags cleared, the mode remembered as the previous one), the action timer unset and the
// horn pending.
void story_drop_off_start(ai_drive_record* car, ai_scripted_state& c);

// The drop-off point for a player standing at `player`: the centre of the foot cell nearest it,
// or, when that cell is blocked or there is none, of the cell of the nearest mesh border point;
// false when neither exists.
bool story_drop_off_point(const vector3& player, vector3* out);

// Since start-up: stories told to their end, drop-offs made, horn blows started.
int story_rambles_told();
int story_drop_offs();
int story_horn_blows();

class coot_ramble_action : public civilian_row_action {
 public:
  coot_ramble_action() : civilian_row_action("coot_ramble_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class tech_upgrade_response : public civilian_row_action {
 public:
  tech_upgrade_response() : civilian_row_action("tech_upgrade_response") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class drop_off_vehicle_action : public civilian_row_action {
 public:
  drop_off_vehicle_action() : civilian_row_action("drop_off_vehicle_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};
