#pragma once
// Detours: the footprint of one resting obstacle on the ground plane, a convex polygon of at most
// six points in the x-z plane around the object, widened by a safety margin, with the height of
// the object's box. The obstacle pass builds one when an obstacle comes to rest; the detour groups
// merge overlapping footprints into outlines that block the cells under them.
//
// The detour table's in-use list holds the detours that belong to no group yet; a grouped detour
// is linked into its group's member ring instead, through the same next and previous links.

#include <cstdint>

#include "ai/navigation/nav_fixed_table.h"
#include "base/matrix.h"
#include "base/vector.h"

struct nav_obstacle;
struct nav_detour_group;

constexpr int NAV_DETOURS_MAX = 512;
constexpr int NAV_DETOUR_POINTS_MAX = 6;

// Detour flags.
constexpr uint8_t NAV_DETOUR_VEHICLE = 1u << 0;      // a whole vehicle or a vehicle part
constexpr uint8_t NAV_DETOUR_MOVER_LARGE = 1u << 1;  // the mover's flags bit 2 was set
constexpr uint8_t NAV_DETOUR_MOVER_SPENT = 1u << 2;  // the mover's damage record count was 0 or less

// Footprint margins and the human's box.
constexpr float NAV_DETOUR_HUMAN_HALF = 0.25f;
constexpr float NAV_DETOUR_HUMAN_HEIGHT = 1.9f;
constexpr float NAV_DETOUR_HUMAN_MARGIN = 0.3125f;
constexpr float NAV_DETOUR_MARGIN = 0.6f;
// Outline cleaning: points closer than this to their successor drop out; so do points where the
// edge directions barely turn (dot product at least NAV_DETOUR_STRAIGHT).
constexpr float NAV_DETOUR_CLOSE = 0.05f;
constexpr float NAV_DETOUR_STRAIGHT = 0.999f;

// A point of the ground plane.
struct nav_xz {
  float x = 0.0f;
  float z = 0.0f;
};

struct nav_detour {
  uint16_t next = NAV_LIST_NONE;
  uint16_t previous = NAV_LIST_NONE;
  uint8_t flags = 0;
  uint8_t vertex_count = 0;
  uint8_t object_type = 0;
  uint8_t object_subtype = 0;
  // The footprint, running round its interior so that for consecutive edges e1 and e2,
  // e1.x * e2.z - e1.z * e2.x is negative.
  nav_xz vertices[NAV_DETOUR_POINTS_MAX] = {};
  vector3 box_min;  // x and z from the vertices, y from the object's box
  vector3 box_max;
  // The owning group; null while ungrouped; nav_detour_visited() while an outline is traced.
  nav_detour_group* group = nullptr;
  // Added to every vertex wherever outlines and crossings read them; 0 when built.
  nav_xz jitter;
};

using nav_detour_table = nav_fixed_table<nav_detour, NAV_DETOURS_MAX>;

// The detour table (its in-use list is the ungrouped list).
nav_detour_table& nav_detours();
// The head of the ungrouped list (NAV_LIST_NONE when empty).
uint16_t& nav_detour_ungrouped_head();
// The detour at an index; null for none or out of range.
nav_detour* nav_detour_at(int index);
// The index of a detour of the table; -1 otherwise.
int nav_detour_index(const nav_detour* detour);
// The group pointer of a detour marked while an outline is traced (all ones, never dereferenced).
nav_detour_group* nav_detour_visited();
// Vertex i (wrapping) of a detour with its jitter added.
nav_xz nav_detour_point(const nav_detour& detour, int i);

// The detour table as at a game's start (every record free in index order, nothing ungrouped),
// and the vehicle rows whose footprints are adjusted looked up by name (by the AI).
void nav_detour_footprints_reset();

// Builds the detour of an obstacle that has none and appends it to the ungrouped list; stores its
// index, the object's position as the last position and the fresh state flags in the obstacle.
// False (nothing done) when the object no longer exists, its type has no footprint or the detour
// table is full.
bool nav_detour_build(nav_obstacle* obstacle);

// What a whole vehicle's footprint adjustments depend on: its kind, its row among the adjusted
// ones, whether the local player rides it, and whether its flag bit 10 turns the adjustments off.
struct nav_vehicle_footprint_kind {
  bool walker = false;
  bool flamer = false;      // row "walker_flamer"
  bool walker_min = false;  // rows "walker_min", "walker_min2", "walker_min3"
  bool raider = false;      // row "mar_raider_1" (its rear carries part obstacles of its own)
  bool ridden = false;
  bool no_adjustments = false;
};
// Adjusts a whole vehicle's local box and margin (NAV_DETOUR_MARGIN before) by its kind.
void nav_detour_vehicle_adjust(const nav_vehicle_footprint_kind& kind, vector3* box_min, vector3* box_max,
                               float* margin);

// Where a footprint comes from: the object's local box, where it stands, the margin and the
// detour flags. Navigation fills it for humans, movers, items and turrets; a vehicle's comes from
// the AI (nav_ai_services.h), which finds it starting from the object's place, NAV_DETOUR_MARGIN
// and no flags.
struct nav_footprint_source {
  vector3 min, max, position;
  matrix33 orientation;
  float margin = NAV_DETOUR_MARGIN;
  uint8_t flags = 0;
};

// Fills the vertex count, the vertices and the box of a detour from an oriented box: its top-view
// silhouette (at most six points), cleaned and widened by the margin. A degenerate box (no face
// turned upward) yields no vertices.
void nav_detour_footprint(const vector3& box_min, const vector3& box_max, const vector3& position,
                          const matrix33& orientation, float margin, nav_detour* detour);
