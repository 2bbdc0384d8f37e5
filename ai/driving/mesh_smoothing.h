#pragma once
// Reworks the start of a mesh path for a vehicle: the first four waypoints' legs are split so that
// curves can form, and the corners are relaxed three times while every moved point stays on the
// mesh and every changed leg stays passable for the vehicle's size class. Later waypoints are kept.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_waypoints.h"
#include "base/vector.h"

constexpr int VEHICLE_PATH_SMOOTHED = 4;
constexpr int VEHICLE_PATH_WORK_POINTS = 10;
constexpr int VEHICLE_PATH_RELAX_PASSES = 3;
constexpr float VEHICLE_PATH_NO_SPLIT = 5.0f;
constexpr float VEHICLE_PATH_THIRDS = 30.0f;
// The waypoint flags read here: kept as it is, and carried through.
constexpr uint16_t VEHICLE_PATH_KEPT = NAV_POINT_TO_JUMP;
constexpr uint16_t VEHICLE_PATH_CARRIED = NAV_POINT_LINK_START;

struct vehicle_path_work_point {
  vector3 position;
  vector3 work;
  nav_handle cell = NAV_HANDLE_NONE;
  uint8_t fixed = 0;
  uint8_t carried = 0;
};

// The mesh services the smoothing relies on (the navigation's by default; tests give their own).
struct vehicle_path_mesh {
  // Whether a vehicle with this clearance passes straight from one point to the other.
  bool (*walk)(const vector3& from, nav_handle from_cell, const vector3& to, nav_handle to_cell, float clearance);
  // Points at fractions of the passable leg with their cells; false when the leg does not pass.
  bool (*place)(const vector3& from, nav_handle from_cell, const vector3& to, nav_handle to_cell, float clearance,
                const float* fractions, int count, vector3* points, nav_handle* cells);
  // The mesh cell under a point, starting from a hint; NAV_HANDLE_NONE when off the mesh.
  nav_handle (*find_cell)(const vector3& point, nav_handle hint);
};
const vehicle_path_mesh& vehicle_path_mesh_default();

// The walk test's clearance of a size class (0, 1 or 2; others count as 2).
float vehicle_path_clearance(int size_class);
void vehicle_path_smooth(nav_path_point** ring, int size_class,
                         const vehicle_path_mesh& mesh = vehicle_path_mesh_default());
void vehicle_path_subdivide(vehicle_path_work_point* points, int* count, int size_class, const vehicle_path_mesh& mesh);
void vehicle_path_relax(int iterations, vehicle_path_work_point* points, int count, int size_class,
                        const vehicle_path_mesh& mesh);
