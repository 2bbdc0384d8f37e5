#pragma once
// Human spawn requests: a group of up to ten characters created together near a point. A run
// checks that the request can go (single player, zone loaded, every type held or pending and its
// container loaded), then places each member by a fixed cascade (the exact point, the seats of a
// vehicle, the nodes under a spawn location object, npc spawn nodes, a navpoint's links, the
// cells of a region, a best-first search over the navigation mesh) and creates it with its
// creation properties. Answers: 0 created, 1 not possible yet (retry later), 2 failed. A request
// that fails after some members were created leaves them in the world: the caller owns them
// through the members' object handles.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

struct character_info;
struct nav_cell;

constexpr int HUMAN_SPAWN_MEMBERS_MAX = 10;
constexpr int32_t HUMAN_SPAWN_MANAGER_AMBIENT = 1;
constexpr int32_t HUMAN_SPAWN_MANAGER_NODES = 2;

// Request flags.
constexpr uint8_t HUMAN_SPAWN_USE_COVER = 0x01;
constexpr uint8_t HUMAN_SPAWN_USE_GUARD = 0x02;
constexpr uint8_t HUMAN_SPAWN_USE_NPC_NODES = 0x04;
constexpr uint8_t HUMAN_SPAWN_USE_ACTION_NODES = 0x08;
constexpr uint8_t HUMAN_SPAWN_KEEP = 0x10;   // the characters are not despawnable
constexpr uint8_t HUMAN_SPAWN_EXACT = 0x20;  // the first member exactly at the position

// Member flags.
constexpr uint8_t HUMAN_MEMBER_DONE = 0x01;
constexpr uint8_t HUMAN_MEMBER_TYPE_READY = 0x02;
constexpr uint8_t HUMAN_MEMBER_PLACED = 0x04;

// The standing box of the spot tests and the least distance to another NPC.
constexpr float HUMAN_SPOT_HALF_WIDTH = 0.5f;
constexpr float HUMAN_SPOT_HEIGHT = 1.9f;
constexpr float HUMAN_SPOT_NPC_DISTANCE_SQ = 1.0f;
constexpr int HUMAN_SPOT_HITS_MAX = 16;
// The capsule test's down ray and the highest floor it accepts above the point.
constexpr float HUMAN_SPOT_RAY_HEIGHT = 2.33f;
constexpr float HUMAN_SPOT_STEP_MAX = 0.43f;
// The grid of offsets tried around a cell's centre and its spacing.
constexpr int HUMAN_SPAWN_GRID_POINTS = 49;
constexpr float HUMAN_SPAWN_GRID_STEP = 1.5f;
// The mesh search: the cells of its first box, its queue and its depth.
constexpr int HUMAN_SPAWN_MESH_CELLS = 128;
constexpr int HUMAN_SPAWN_MESH_QUEUE = 512;
constexpr int HUMAN_SPAWN_MESH_DEPTH = 5;
constexpr int HUMAN_SPAWN_REGION_CELLS = 256;
constexpr float HUMAN_SPAWN_PATH_STEP = 1.25f;
constexpr int HUMAN_SPAWN_NODES_MAX = 64;
constexpr int HUMAN_SPAWN_NODE_SCAN_MAX = 100;
constexpr float HUMAN_SPAWN_NODE_BOX = 10.0f;
constexpr int HUMAN_SPAWN_COVER_MAX = 512;
constexpr int HUMAN_SPAWN_NAVPOINTS_MAX = 512;
constexpr float HUMAN_SPAWN_COVER_GROUP_HEIGHT = 1.5f;
constexpr int HUMAN_SPAWN_GUARD_MAX = 512;
// Action nodes: the candidates of the general cascade within 30 m (each of its two lists at most
// 608), those of a location object within 35 m (at most 512).
constexpr int HUMAN_SPAWN_ACTION_NODES_MAX = 608;
constexpr float HUMAN_SPAWN_ACTION_RANGE = 30.0f;
constexpr int HUMAN_SPAWN_LOCATION_ACTIONS_MAX = 512;
constexpr float HUMAN_SPAWN_LOCATION_ACTION_RANGE = 35.0f;

struct human_spawn_member {
  const character_info* character_type = nullptr;
  int32_t load_out = -1;  // the squad loadout index, -1 none
  object_handle object = OBJECT_HANDLE_NONE;
  vector3 position;
  matrix33 orientation;
  uint32_t nav_cell[2] = {0xffffffffu, 0xffffffffu};
  uint8_t flags = 0;
};

struct human_spawn_request {
  vector3 position;  // zero: none given
  object_handle region = OBJECT_HANDLE_NONE;
  human_spawn_member members[HUMAN_SPAWN_MEMBERS_MAX];
  int32_t member_count = 0;
  int32_t manager = HUMAN_SPAWN_MANAGER_NODES;
  int16_t zone_cell = 0;
  object_handle vehicle = OBJECT_HANDLE_NONE;
  int32_t first_seat = 0;
  object_handle navpoint = OBJECT_HANDLE_NONE;
  object_handle location = OBJECT_HANDLE_NONE;
  object_handle ignore = OBJECT_HANDLE_NONE;
  int32_t ambient_behavior = -1;
  uint32_t npc_flags[3] = {};
  uint32_t human_flags[4] = {};
  uint8_t flags = 0;
  matrix33 orientation;
  int32_t action_group = 0;  // the ambient action (index) whose action nodes the members may take
};

void human_spawn_request_init(human_spawn_request* request, int32_t manager);
// Adds a member of the type; false when the request holds ten already.
bool human_spawn_request_add(human_spawn_request* request, const character_info* type, int32_t load_out = -1);
int human_spawn_request_run(human_spawn_request* request);
bool human_spawn_request_spawn(human_spawn_request* request);
bool human_spawn_request_valid(const human_spawn_request* request);
// The member's character (created now when not tried before), or null.
object_handle human_spawn_member_create(human_spawn_request* request, human_spawn_member* member);
// For scripts: one character of the type put straight into the vehicle's seat; null when the type
// is not ready or the run fails.
object_handle human_spawn_fill_vehicle_seat(const character_info* type, object_handle vehicle, int32_t seat);

// A member is failed when it was tried and has no character; the request is complete when every
// member was tried or has a character.
bool human_spawn_member_failed(const human_spawn_member& member);
bool human_spawn_request_complete(const human_spawn_request& request);
// Destroys every character the request created (a caller that gives up on a failed request).
void human_spawn_request_destroy_created(human_spawn_request* request);

// The spot tests: a standing box (any hit but the ignore object or its descendants fails) or a
// standing capsule (a single building piece under a low floor lifts the point onto it), then no
// NPC within 1 m.
bool human_spot_box_test(const vector3& point, object_handle ignore);
bool human_spot_capsule_test(vector3* point, object_handle ignore);

// Offset k (0..48) of the search grid, in metres.
void human_spawn_grid_offset(int k, float* x, float* z);

// How many cells the last mesh search took from its queue and the deepest link count it reached
// (for tests).
int human_spawn_last_mesh_visits();
int human_spawn_last_mesh_depth();
