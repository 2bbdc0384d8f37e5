#pragma once
// Where every piece of a broken building is: still on the building, on a part that broke away,
// carried by a general mover, or gone from the world. Taken from the building family's shared
// piece states and checked against the live objects, so a piece that two owners claim, or that
// an owner claims without carrying it, shows up as unaccounted.

#include <cstdint>

struct world;

constexpr int CENSUS_CAPACITY = 16;

struct building_census {
  char name[64] = {};           // the building's chunk instance name (its chunk's name without one)
  uint32_t key = 0;             // the family's shape key
  uint32_t pieces = 0;          // the chunk's piece count
  uint32_t intact = 0;          // still owned by the building placed in the level
  uint32_t in_parts = 0;        // owned by building parts the fracture made
  uint32_t parts = 0;           // live building parts of the family
  uint32_t on_movers = 0;       // carried by live general movers
  uint32_t removed = 0;         // owned by nothing: destroyed, shattered or cleaned up with their carrier
  uint32_t unaccounted = 0;     // claims the live objects do not confirm
  bool building_alive = false;  // the placed building still exists
  float standing_top = 0.0f;    // world height of the top of the pieces it still holds (alive, any held)
};

// The census of every building family in the world that lost at least one piece, in the order
// the movers are listed; at most `capacity`. Returns the count.
int destruction_census_take(world* w, building_census* out, int capacity);

// The census kept from the last level release (for the exit line), and its count.
void destruction_census_keep(world* w);
const building_census* destruction_census_kept(int* count);
// The exit summary's lines of the kept census: where every piece of each broken building went.
void destruction_census_exit_lines();
void destruction_census_clear();
