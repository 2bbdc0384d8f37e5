#pragma once
// The AI driving record every vehicle carries: plain data only. The driving layer of the AI
// (ai/driving/) owns its behaviour; the vehicle object resets and releases it through its hooks.

#include <cstdint>

#include "base/curves.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

struct route_node;

// `ai_drive_record.mode`.
constexpr int32_t AI_DRIVE_MODE_OFF = 0;
constexpr int32_t AI_DRIVE_MODE_ON = 1;

// `drive_flags`.
constexpr uint8_t AI_DRIVE_HURRY = 0x01;  // the vehicle is in a hurry (its drivers drive off fast)
constexpr uint8_t AI_DRIVE_STOPPING = 0x02;
constexpr uint8_t AI_DRIVE_CAP_ON = 0x04;
constexpr uint8_t AI_DRIVE_HELD = 0x08;
constexpr uint8_t AI_DRIVE_SWERVE = 0x40;
constexpr uint8_t AI_DRIVE_LATERAL_OFFSET = 0x80;
// `request_flags`.
constexpr uint8_t AI_REQUEST_WAS_FORWARD = 0x01;
constexpr uint8_t AI_REQUEST_LOCKED = 0x02;
constexpr uint8_t AI_REQUEST_NO_SWERVE = 0x04;
constexpr uint8_t AI_REQUEST_NO_LATERAL_OFFSET = 0x08;
constexpr uint8_t AI_REQUEST_REINFORCEMENT = 0x10;
constexpr uint8_t AI_REQUEST_FLANK_LEFT = 0x20;      // an armed chase flanks its target's left
constexpr uint8_t AI_REQUEST_ALTERNATE_SIDE = 0x40;  // successive assigned chasers alternate
constexpr uint8_t AI_REQUEST_UNREACHABLE = 0x80;
// `manoeuvre_flags`.
constexpr uint8_t AI_MANOEUVRE_ALARMED = 0x01;
constexpr uint8_t AI_MANOEUVRE_ROUTE_END = 0x02;
constexpr uint8_t AI_MANOEUVRE_DRIVER_OPTION = 0x04;
constexpr uint8_t AI_MANOEUVRE_HOLD_ALTITUDE = 0x08;
constexpr uint8_t AI_MANOEUVRE_PLAYER_NEAR = 0x10;
constexpr uint8_t AI_MANOEUVRE_TURNING = 0x20;
constexpr uint8_t AI_MANOEUVRE_TURN_SLOWING = 0x40;
constexpr uint8_t AI_MANOEUVRE_TURN_FORWARD = 0x80;
// `control_flags`.
constexpr uint8_t AI_CONTROL_PIVOT = 0x01;
constexpr uint8_t AI_CONTROL_TURN_REVERSE = 0x02;
constexpr uint8_t AI_CONTROL_BOLD = 0x04;
constexpr uint8_t AI_CONTROL_NORMAL = 0x08;

// `curve_piece.piece_flags`.
constexpr uint16_t PIECE_ROAD_ATTR_0 = 0x0001;
constexpr uint16_t PIECE_DRIVABLE = 0x0008;
constexpr uint16_t PIECE_FREE = 0x0080;
constexpr uint16_t PIECE_CLOSED = 0x0100;
constexpr uint16_t PIECE_LANE_A = 0x0200;
constexpr uint16_t PIECE_AVOID_LEAD = 0x0800;
constexpr uint16_t PIECE_LANE_B = 0x1000;
constexpr uint16_t PIECE_LANE_C = 0x2000;

// The head a drivable curve piece shows: a route node or a road piece of the road network. Its
// points and handles form a Bezier spline with parameter 0..count-1. Road pieces also name the
// pieces that may follow, their two siblings beside them and their rank in the road network.
struct curve_piece {
  vector3* points = nullptr;
  vector3* out_handles = nullptr;
  vector3* in_handles = nullptr;
  int16_t count = 0;
  uint16_t piece_flags = 0;
  float length = 0.0f;
  int16_t link_count = 0;
  curve_piece* const* links = nullptr;
  curve_piece* sibling_a = nullptr;
  curve_piece* sibling_b = nullptr;
  int32_t rank = 0;
};

// A segment of the driving window. Segments taken from route nodes copy the node's points and
// handles, so that the node can go back to the pool at once without changing the curve in use.
constexpr int DRIVE_SEGMENT_POINTS = 4;
constexpr uint8_t DRIVE_SEGMENT_FINAL = 0x01;
constexpr uint8_t DRIVE_SEGMENT_PLANNED = 0x04;
struct drive_segment {
  bezier_spline spline;
  vector3 points[DRIVE_SEGMENT_POINTS];
  vector3 out_handles[DRIVE_SEGMENT_POINTS];
  vector3 in_handles[DRIVE_SEGMENT_POINTS];
  float length = 0.0f;
  float speed_limit = 0.0f;
  const curve_piece* source = nullptr;
  int16_t last_param = 0;
  uint8_t segment_flags = 0;
  uint8_t owns_points = 0;  // the spline runs over the copies above
};

// Where a point projects on the window: segment index, curve parameter and the arc length left to
// that segment's end.
struct drive_track {
  int32_t index = 0;
  float param = 0.0f;
  float distance = 0.0f;
};

constexpr int DRIVE_SEGMENTS = 5;
constexpr uint8_t DRIVE_SEGMENTS_VALID = 0x01;
struct drive_segment_list {
  drive_segment entries[DRIVE_SEGMENTS];
  const curve_piece* last_handled_source = nullptr;
  drive_track position_track;
  drive_track front_track;
  int16_t entry_count = 0;
  uint8_t list_flags = 0;
};

// `route_request.flags`.
constexpr uint16_t ROUTE_MESH_SECOND_POINT = 0x0001;
constexpr uint16_t ROUTE_ON_MOVER_LANE = 0x0002;
constexpr uint16_t ROUTE_BIT_2 = 0x0004;
constexpr uint16_t ROUTE_ROAD_FOLLOWING = 0x0008;
constexpr uint16_t ROUTE_REINFORCEMENT = 0x0010;
constexpr uint16_t ROUTE_LANE_SIDE = 0x0020;
constexpr uint16_t ROUTE_ROAD_INCREASING = 0x0080;
constexpr uint16_t ROUTE_JUNCTIONS = 0x0100;

// The route request: the two ends with their navigation cell handles, the planning result, the
// road followed and the parameter along it, and the route flags.
struct route_request {
  vector3 start;
  int32_t start_cells[2] = {-1, -1};
  vector3 destination;
  int32_t destination_cells[2] = {-1, -1};
  int32_t result = 0;
  object_handle road = OBJECT_HANDLE_NONE;
  float road_param = 0.0f;
  uint16_t flags = 0;
};

// A recently failed route plan (kinds 2 no route from the start, 3 none to the end, 4 none
// between them).
struct failed_route {
  vector3 start;
  vector3 end;
  int32_t kind = 0;
};
constexpr int FAILED_ROUTES = 5;

constexpr int AVOID_OBSTACLES = 10;
struct avoid_probe {
  float half_width_angle = 0.0f;
  float margin = 0.0f;
  vector3 box_min, box_max;
  vector3 box_position;
  vector3 box_forward;
  uint8_t avoiding = 0;
  uint8_t obstacle_count = 0;
  object_handle obstacle_handles[AVOID_OBSTACLES] = {};
  timestamp obstacle_until[AVOID_OBSTACLES];
  timestamp scan_timer;
};

struct ai_drive_record {
  // ---- what the vehicle classes keep here ----
  float initial_speed = 0.0f;
  float height = 0.0f;  // a flyer's height above the ground when it streamed in
  float max_braking_decel = 0.0f;
  float max_radial_accel = 0.0f;
  float max_curvature = 0.0f;
  uint32_t flags = 0;
  // The two steering values of this frame and the previous one.
  float steering[2] = {};
  float previous_steering[2] = {};
  // The two timers non-player characters wait for before they use the vehicle (unset: passed).
  timestamp npc_use_time;
  timestamp npc_use_time2;

  // ---- the driving record ----
  int32_t mode = AI_DRIVE_MODE_OFF;
  int32_t previous_mode = AI_DRIVE_MODE_OFF;
  timestamp reset_delay;
  uint8_t drive_flags = 0;
  uint8_t request_flags = 0;
  uint8_t manoeuvre_flags = 0;
  uint8_t control_flags = 0;
  float stop_speed = 0.0f;
  float stop_decel = 0.0f;
  float speed_cap = 0.0f;
  float vehicle_value = 0.0f;
  avoid_probe probe;
  timestamp repath_timer;
  timestamp swerve_timer, swerve_rebound_timer;
  timestamp action_timer;
  timestamp stuck_since, backup_since, contact_timer;
  vector3 stuck_position;
  timestamp stuck_aux_timer;
  float push_boost = 0.0f;
  timestamp push_boost_timer;
  int32_t shove_count = 0;
  timestamp shove_timer;
  object_handle own_handle = OBJECT_HANDLE_NONE;
  object_handle action_handle_a = OBJECT_HANDLE_NONE, action_handle_b = OBJECT_HANDLE_NONE;
  object_handle yield_to = OBJECT_HANDLE_NONE;
  timestamp yield_until;
  object_handle action_handle_c = OBJECT_HANDLE_NONE;
  timestamp flank_timer;  // the armed chase keeps the side it flanks on for a while
  vector3 steer_target;
  float target_curvature = 0.0f;
  float lookahead = 0.0f;
  float lane_shift = 0.0f;
  float lateral_offset = 0.0f;
  float wheelbase = 0.0f;
  float steer_curvature = 0.0f;
  float last_speed = 0.0f;
  float desired_speed = 0.0f;
  float last_accelerator = 0.0f, last_steering = 0.0f;
  float default_brake_decel = 0.0f, default_radial_accel = 0.0f;
  float min_turn_curvature = 0.0f;
  float brake_decel = 0.0f, radial_accel = 0.0f;
  float turn_curvature = 0.0f;
  route_node* route_nodes = nullptr;
  drive_segment_list segments;
  route_request request;
  float flyer_height = 0.0f;
  float flyer_obstacle_lift = 0.0f, flyer_cruise_height = 0.0f, flyer_attack_offset = 0.0f, flyer_terrain_lift = 0.0f;
  float flyer_default_height = 0.0f;
  float flyer_hold_height = 0.0f;
  int32_t plan_failures = 0;
  int16_t junction_index = -1;
  failed_route failed_routes[FAILED_ROUTES];
  int32_t failed_route_count = 0, failed_route_newest = 0;
  // Kept for the blocked-road and checkpoint readers: how long the vehicle has been blocked and
  // by whom, the checkpoint navpoint it heads for and its timer, the flyer's throttle.
  timestamp blocked_timer;
  object_handle blockers[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  object_handle checkpoint_navpoint = OBJECT_HANDLE_NONE;
  timestamp checkpoint_timer;
  float flyer_throttle = 0.0f;
  // A non-player driver's drive: when a failing plan began (its grace), when the route is due for
  // a replan, the replan lock, failed replans in a row, the braking state toward the goal and the
  // substitute goal a search handed back (in use while override_active is set).
  timestamp planning_wait;
  timestamp route_refresh_time;
  timestamp replan_lock;
  timestamp slow_since;  // the car has driven slower than its blocked speed since
  int32_t replan_failures = 0;
  uint8_t braking = 0;
  uint8_t special_roads = 0;
  uint8_t override_active = 0;
  float braking_distance = 0.0f;
  float braking_decel = 0.0f;
  float braking_target_speed = 0.0f;
  vector3 override_target;
};
