#pragma once
// The ambient pedestrian spawner: on alternate frames of the population update it compares the
// district's ambient pedestrians with its target, sends one away when the count is near the target
// and places a new one at a pedestrian navpoint in the direction the player is about to look or walk,
// out of view but close along the walkways. At the start of play it places a first batch.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"

class navpoint;
struct human_spawn_request;

constexpr int AMBIENT_PEDS_FAST_MIN_MS = 250;
constexpr int AMBIENT_PEDS_FAST_MAX_MS = 500;
constexpr int AMBIENT_PEDS_SLOW_MIN_MS = 500;
constexpr int AMBIENT_PEDS_SLOW_MAX_MS = 1000;
// From this many characters in the world the pass slows down; from the second it stops.
constexpr int AMBIENT_PEDS_SLOW_NPCS = 75;
constexpr int AMBIENT_PEDS_STOP_NPCS = 90;
constexpr float AMBIENT_PEDS_REGION_HALF = 50.0f;
constexpr int AMBIENT_PEDS_LIST_MAX = 100;
// A character nearer than this (squared metres) to the player is sent away only when none is farther.
constexpr float AMBIENT_PEDS_RETIRE_NEAR_SQ = 20.0f;
constexpr float AMBIENT_PEDS_TURN_COS = 0.99996192f;  // 0.5 degrees
constexpr float AMBIENT_PEDS_CAMERA_MOVED = 0.02f;
constexpr float AMBIENT_PEDS_CONE_COS = 0.70712f;  // 45 degrees
constexpr int AMBIENT_PEDS_SEARCH_MAX = 256;
constexpr int AMBIENT_PEDS_CANDIDATES_MAX = 512;
constexpr int AMBIENT_PEDS_KEPT = 4;
constexpr float AMBIENT_PEDS_WALK_MAX = 200.0f;
constexpr int32_t AMBIENT_PEDS_BEHAVIOUR_LIST = 2;
// The first batch: navpoints within 150 m, none two within 20 m of each other.
constexpr float AMBIENT_PEDS_FIRST_RADIUS = 150.0f;
constexpr float AMBIENT_PEDS_FIRST_SPACING = 20.0f;
constexpr int AMBIENT_PEDS_FIRST_MAX = 512;
// The request's marks: the characters' ambient mark (word 1) and the inside-a-safehouse mark of the
// human flags (word 0).
constexpr uint32_t AMBIENT_PED_NPC_F1 = 0x40;
constexpr uint32_t AMBIENT_PED_IN_SAFEHOUSE_H0 = 1u << 17;

// The camera as the spawn direction reads it: now and at its previous update.
struct ambient_camera_view {
  vector3 position{0.0f, 0.0f, 0.0f};
  vector3 previous_position{0.0f, 0.0f, 0.0f};
  matrix33 orientation;
  matrix33 previous_orientation;
};

// What the spawner asks of the game; the defaults ask the game's, tests put fakes in.
struct ambient_peds_services {
  int (*npc_count)();
  // A raid activity (the kinds 8 and 9 of the activities) is current.
  bool (*raid_current)();
  int (*alert_level)();
  void (*camera)(ambient_camera_view* out);
  // Runs a filled spawn request (human_spawn_request_run).
  int (*request_run)(human_spawn_request* request);
  // One pedestrian at the navpoint (ambient_ped_spawn_at).
  int (*spawn_at)(navpoint* at);
};
ambient_peds_services& ambient_peds_services_get();
void ambient_peds_services_reset();

void ambient_peds_update();
void ambient_peds_initial_spawn();
// Builds and runs one spawn request at the navpoint: 0 created, 1 not possible yet, 2 failed (also
// when no current type is ready).
int ambient_ped_spawn_at(navpoint* at);
// The pass's timer expires at once (the population's reset).
void ambient_peds_reset();

// The pass's period for the number of characters in the world, drawn from the population's
// generator: 250..500 ms below 75, else 500..1000 ms.
int32_t ambient_peds_period(int npc_count);

// The direction of the next spawn from the camera's turn and motion (axes of its current heading,
// flattened); `draw` picks one of forward, back, right and left when none applies.
vector3 ambient_spawn_direction(const ambient_camera_view& camera, int (*draw)(int count));

// What the last pass did (tests and the console).
struct ambient_peds_pass_report {
  bool ran = false;
  bool retired = false;
  int candidates = 0;  // kept after the walking-distance trim
  bool spawned = false;
  int in_direction = 0;
};
const ambient_peds_pass_report& ambient_peds_last_pass();
