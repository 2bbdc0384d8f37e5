#pragma once
// What a mover's bullet overrides give for a hit: the effect row entry (-1 keeps the hit material's)
// and whether a script point on the hit piece chose it (then the effect plays at the point's tag on
// the mover). Destruction answers it; the level's impact effects read it.

#include <cstdint>

struct impact_override {
  int32_t effect = -1;
  bool has_table = false;
  bool at_script_point = false;
  int tag = -1;
};
