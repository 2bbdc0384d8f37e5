#pragma once
// Geometry the action, cover and guard nodes share: the degree tables, a damaged region of a
// building (a box in its own frame) and the tests of points and boxes against it.

#include "base/matrix.h"
#include "base/vector.h"

// Cosine and sine of an integer angle in degrees, from a table of one entry per degree; the angle
// is clamped to -180..180.
float cos_deg(int degrees);
float sin_deg(int degrees);

// A damaged region as the destruction code reports it: a box in the frame of a transform.
struct node_damage_region {
  vector3 local_min;
  vector3 local_max;
  vector3 position;
  matrix33 orientation;
};

// The region with its box grown by `lower` at its lower corner and `upper` at its upper corner.
node_damage_region node_region_grown(const node_damage_region& region, const vector3& lower, const vector3& upper);
// Whether the world point lies inside the region's oriented box (touching counts).
bool node_region_contains(const node_damage_region& region, const vector3& point);
// The axis-aligned world box around the region.
void node_region_world_box(const node_damage_region& region, vector3* min, vector3* max);
// Turns the orientation about its own up row by `radians` (right and forward turn, up stays).
void node_turn_about_up(matrix33& m, float radians);
// A cube of half size `half` about the point (nodes' boxes do not turn with them).
void node_cube_at(const vector3& position, float half, vector3* min, vector3* max);
// An upright frame whose forward is `direction` flattened to the horizontal plane ((1, 0, 0) when
// it is vertical).
matrix33 node_upright_frame(const vector3& direction);
