#pragma once
// Turning a raw route through cell-edge midpoints into one a character can follow: waypoints that
// can be skipped go (a binary search per stretch between fixed waypoints), the first corners are
// pulled toward the straight line between their neighbours, and the finished ring gets its
// directions and remaining lengths. All in place on waypoint rings; freed records go back to the
// pool.

#include <cstdint>

#include "ai/navigation/nav_waypoints.h"
#include "base/vector.h"

// Option byte 0.
constexpr uint8_t NAV_PATH_OPT_WALK_BIT1 = 0x08;
constexpr uint8_t NAV_PATH_OPT_WALK_BIT0 = 0x10;
constexpr uint8_t NAV_PATH_OPT_CORNERS_ALL = 0x80;
// Option byte 1.
constexpr uint8_t NAV_PATH_OPT_IGNORE_DETOURS = 0x01;
constexpr uint8_t NAV_PATH_OPT_PROBE = 0x02;
constexpr uint8_t NAV_PATH_OPT_CORNERS_4 = 0x10;
constexpr uint8_t NAV_PATH_OPT_ANY_BLOCKED = 0x40;
constexpr uint8_t NAV_PATH_OPT_CROSSABLE = 0x80;

constexpr float NAV_CORNER_BISECT_MIN_SQUARED = 4.0f;
constexpr float NAV_EDGE_MARGIN = 5.0f;
constexpr float NAV_FINALIZE_NEAR_SQUARED = 0.01f;

struct nav_path_options {
  uint8_t bytes[2] = {};
};

// The post-processing of a raw ring: smoothing, the first waypoint marked done, then the corner
// pass (no limit, 4 or 1 waypoints by the options). `length_budget` bounds the corner pass.
void nav_path_postprocess(nav_path_options options, nav_path_point** ring, bool margins, float length_budget);
void nav_path_smooth(nav_path_point** ring, const nav_path_options& options);
// Whether a walker gets from a to b directly (the straight walk test, or the move probe).
bool nav_path_can_skip(const nav_path_point* a, const nav_path_point* b, const nav_path_options& options);
// Pulls corners toward the line through their neighbours; the number of moved waypoints.
int nav_path_pull_corners(nav_path_point** ring, int limit, uint32_t walk_flags, bool margins, float length_budget);
// Bisects from p to q for a point in w's cell reached straight from the previous waypoint and
// reaching the next one; true with the point.
bool nav_path_corner_bisect(vector3* out, const nav_path_point* previous, const nav_path_point* w,
                            const nav_path_point* next, vector3 p, vector3 q, int direction, const vector3* margins,
                            uint32_t walk_flags, bool* found);
// The closest points of two infinite 3-D lines (a0->a1 and b0->b1) and their parameters; false when
// the lines are parallel.
bool segment_closest_points(const vector3& a0, const vector3& a1, const vector3& b0, const vector3& b1, float* out_s,
                            float* out_t, vector3* out_a, vector3* out_b);
// The follow-up of a ladder navpoint, near waypoints dropped, directions and remaining lengths. A
// zero-length segment gets the direction (0, 0, 1); a ring of one waypoint gets (0, 0, 1) and 0.
void nav_path_finalize(nav_path_point** ring);
