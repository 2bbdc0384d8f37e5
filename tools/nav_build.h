#pragma once
// The navigation builder: meshes each zone's ground from its terrain's height grid, one mesh per
// agent kind, leaving out the cells that slope too much or come within the agent's radius of a
// mover's box, and marking the cells of blocked and crossable boxes. Zones side by side share
// their rim vertices exactly, since every zone meshes the same grid lines.

#include <string>
#include <vector>

#include "base/vector.h"
#include "tools/nav_writer.h"
#include "tools/terrain_writer.h"

struct nav_agent_settings {
  float radius = 0.5f;  // cells within this of an obstacle are left out
  float height = 2.0f;  // obstacles lower than the step or higher above the ground than this are ignored
  float step = 0.5f;
  float slope = 45.0f;  // degrees
  float cell = 4.0f;    // grid spacing in metres
};

struct nav_box {
  vector3 min, max;
};

struct nav_zone_source {
  std::string name;
  terrain_desc terrain;            // the height map and origin
  std::vector<nav_box> obstacles;  // world boxes (the zone's movers)
  std::vector<nav_box> blocked, crossable;
};

struct nav_build_settings {
  nav_agent_settings kinds[2];  // foot, vehicle
};

// The zone's navigation section; false with a reason naming the zone and kind.
bool nav_build_zone(const nav_zone_source& zone, const nav_build_settings& settings, std::vector<uint8_t>* out);

// Reads a territory description: the settings and each zone's sources (terrain and zone
// descriptions resolved beside it). False with a reason.
bool nav_territory_read(const std::string& desc_file, nav_build_settings* settings, std::vector<nav_zone_source>* out);
