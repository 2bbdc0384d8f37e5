#pragma once
// The AI's answers to navigation's obstacle questions about humans and vehicles
// (nav_ai_services.h): whether one is exempt from blocking or moving too fast to block, and a
// vehicle's footprint box with the walker and raider adjustments.

class object;
struct nav_footprint_source;
struct vehicle_mesh_part;

// A human is exempt while ragdolled, in a vehicle or in move mode 2 or 3; a vehicle while not
// simulated, for a missing or detached part, or a walker of another kind or carrying the local
// player in its seat 0.
bool nav_agent_obstacle_exempt(object* obj, int part);
// A human faster than 0.01; a vehicle whose chassis is faster than 0.3 (0.2 with a detour).
bool nav_agent_obstacle_moving(object* obj, bool has_detour);
// The whole vehicle's box (its body's shape, else its own box with the flyer's fixed extents) with
// its adjustments, or the part's box grown by 0.5 along z at the part's place; the vehicle flag.
bool nav_vehicle_footprint(object* obj, int part, nav_footprint_source* out);
// Looks up the rows "mar_raider_1", "walker_flamer", "walker_min", "walker_min2" and "walker_min3".
void nav_vehicle_footprint_rows_find();
// The margin of a vehicle part's footprint: none for a part of the kind "Door", else
// NAV_DETOUR_MARGIN.
float nav_detour_part_margin(const vehicle_mesh_part* part);
