#pragma once
// Running totals of what destruction did since start-up, for the exit line, tests and benchmarks.

#include <cstdint>

struct destruction_counts {
  uint32_t requests_handled = 0;       // requests that reached their kind's handler
  uint32_t pieces_broken_off = 0;      // pieces that left their building in a fracture
  uint32_t parts_created = 0;          // new building parts (fragments of several pieces)
  uint32_t piece_movers = 0;           // general movers made from single pieces
  uint32_t pieces_removed = 0;         // pieces taken out of the world (shattered or cleaned up)
  uint32_t debris_cleanups = 0;        // runs of the debris cleanup
  uint32_t debris_movers_removed = 0;  // piece movers it took out of the world
  uint32_t debris_parts_removed = 0;   // building parts it took out of the world
  uint32_t debris_pieces_removed = 0;  // the pieces they carried (also in pieces_removed)
};

destruction_counts& destruction_counts_get();
void destruction_counts_reset();
