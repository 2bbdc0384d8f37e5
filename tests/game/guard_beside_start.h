#pragma once
// The demo zone file posts its guard at the site, 50 m north of the player start. The game runs of
// the tests load him with this switch where he stood before, beside the start (his record's old
// transform), unless a scene asks for his post: the scenes staged on the demo territory meet him
// there as they were made.
#include <string>
#include <vector>

inline const char* const DEMO_GUARD_BESIDE_START[] = {"-object_at",
                                                      "0x88000030 73 10 -123 -0.919 0 0.394 0 1 0 -0.394 0 -0.919"};

// The switch's words, to put after the program's name.
inline std::vector<std::string> demo_guard_beside_start() {
  return {DEMO_GUARD_BESIDE_START[0], DEMO_GUARD_BESIDE_START[1]};
}
