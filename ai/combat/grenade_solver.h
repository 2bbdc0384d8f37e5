#pragma once
// The grenade throw solver: turns "throw this grenade at this target" into a launch velocity, or
// refuses. Three modes (at the target, at its last known position, at its vehicle) and three kinds
// (a lob timed to the fuse, a direct arc at near full speed, a bounce that lands short on walkable
// ground). The geometric tests the kinds share are cached per solve; nothing survives a call.

#include <cstdint>

#include "base/vector.h"

class npc;
class human;
class object;
class cover_node;
struct weapon_info;
struct explosion_info;
struct nav_cell;
struct ai_awareness_entry;

constexpr int THROW_MODE_TARGET = 0;
constexpr int THROW_MODE_LAST_KNOWN = 1;
constexpr int THROW_MODE_VEHICLE = 2;
constexpr int THROW_MODE_COUNT = 3;

constexpr int THROW_KIND_LOB = 0;
constexpr int THROW_KIND_DIRECT = 1;
constexpr int THROW_KIND_BOUNCE = 2;
constexpr int THROW_KIND_COUNT = 3;

constexpr float THROW_GRAVITY = 9.8f;
constexpr float THROW_RANGE_SHARE = 0.9f;          // of the fuse range
constexpr float THROW_BLAST_MARGIN = 1.5f;         // added to the knock-down radius
constexpr float THROW_COVER_SEARCH_RADIUS = 5.0f;  // nodes the target may hide behind
constexpr int THROW_COVER_CANDIDATES = 10;
constexpr float THROW_COVER_HEIGHT = 1.5f;
constexpr float THROW_BACKSTOP_DISTANCE = 5.0f;
constexpr float THROW_LINE_RAISE = 0.5f;
constexpr float THROW_LEAD_SHARE = 0.75f;        // of the fuse time
constexpr float THROW_TEAM3_LEAD_SPEED = 10.0f;  // a Vururedo leads a vehicle by distance / 10
constexpr float THROW_DIRECT_HEIGHT_TOLERANCE = 0.01f;

// The tests cached in a context (one bit each).
enum throw_test : uint8_t {
  THROW_TEST_LINE_CLEAR = 0x01,
  THROW_TEST_LOB_ARC_CLEAR = 0x02,
  THROW_TEST_LANDING_ON_MESH = 0x04,
  THROW_TEST_HALF_PATH_CLEAR = 0x08,
  THROW_TEST_BACKSTOP = 0x10,
};

constexpr int THROW_KIND_LIST_CAPACITY = 4;

// One solve's record.
struct throw_context {
  npc* thrower = nullptr;
  const weapon_info* info = nullptr;
  float fuse_time = 0.0f;  // seconds
  float fuse_range = 0.0f;
  float start_speed = 0.0f;
  int32_t mode = -1;
  human* target = nullptr;
  ai_awareness_entry* entry = nullptr;  // the thrower's list-1 entry for the target
  vector3 target_point;
  uint8_t aim_at_last_known = 0;
  cover_node* node = nullptr;
  int32_t cover_pose = -1;
  int32_t cover_kind = -1;
  float blast_radius_squared = 0.0f;
  vector3 release_point;
  vector3 aim_point;
  vector3 launch_velocity;
  uint8_t tests_computed = 0;
  uint8_t tests_hold = 0;
  nav_cell* landing_cell = nullptr;
  vector3 landing_point;
  int8_t kinds[THROW_KIND_LIST_CAPACITY] = {};
  int32_t kind_count = 0;
};

// The only entry point: a launch velocity (m/s, world) for throwing the grenade at the target in
// the mode, leading the target with `lead`; `out_kind` (optional) gets the kind, -1 on a refusal.
bool grenade_throw_solve(npc* thrower, object* grenade, human* target, int mode, bool lead, vector3* out_velocity,
                         int* out_kind);

// The grenade row's explosion for the AI (its AI explosion, else its explosion); null when none.
const explosion_info* grenade_explosion(const weapon_info* info);
// Where the grenade leaves the NPC's hand, by cover pose or stance.
vector3 throw_release_point(const npc* n);

// Builds the cone cosines of the kind table (start-up); true.
bool grenade_solver_init();
// Test seam: without scatter the kinds draw no distance jitter and launch along the computed
// direction (the flight time, speed and touch-down draws still vary).
void grenade_solver_set_scatter(bool on);

// The solver's steps, open for the tests and the bench.
bool throw_context_build(throw_context* c, npc* thrower, object* grenade, human* target, int mode, bool lead);
bool throw_friendly_in_blast(const throw_context* c);
bool throw_aim_at_cover(throw_context* c);
bool throw_try_kinds(throw_context* c, int* out_kind);
bool throw_test_holds(throw_context* c, throw_test test);
