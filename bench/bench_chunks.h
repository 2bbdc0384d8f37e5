#pragma once
// Chunk descriptions the destruction benchmarks share: a block of touching 1 m concrete boxes.

#include "tools/chunk_writer.h"

namespace bench {

// The order in which the block's pieces are listed (the benchmarks name pieces by index).
enum class grid_order { y_z_x, x_y_z };  // outermost axis first

// nx x ny x nz boxes of 1 m from the origin, in one group, linked where they touch when asked.
inline chunk_destroyable_desc box_grid(int nx, int ny, int nz, const char* group, grid_order order, bool auto_links) {
  chunk_destroyable_desc block;
  block.groups.push_back({group, matrix33()});
  const int outer = order == grid_order::y_z_x ? ny : nx;
  const int inner = order == grid_order::y_z_x ? nx : nz;
  for (int a = 0; a < outer; ++a)
    for (int b = 0; b < (order == grid_order::y_z_x ? nz : ny); ++b)
      for (int c = 0; c < inner; ++c) {
        const int x = order == grid_order::y_z_x ? c : a;
        const int y = order == grid_order::y_z_x ? a : b;
        const int z = order == grid_order::y_z_x ? b : c;
        chunk_piece_desc p;
        p.position = {x + 0.5f, y + 0.5f, z + 0.5f};
        p.material = "concrete";
        block.pieces.push_back(p);
      }
  block.auto_links = auto_links;
  return block;
}

}  // namespace bench
