#pragma once
// The house's soldiers stand in the demo zone file (content/demo/demo_08_08.xml), by the house's
// north side. The game runs of the tests leave them out with this switch
// unless a scene asks for them, so that the scenes staging another story on the demo territory
// run as if they were not placed at all.
#include <string>
#include <vector>

inline const char* const HOUSE_SOLDIERS_LEAVE_OUT[] = {"-leave_out", "0x880001c0,0x880001c1,0x880001c2"};

// The switch's words, to put after the program's name.
inline std::vector<std::string> house_soldiers_left_out() {
  return {HOUSE_SOLDIERS_LEAVE_OUT[0], HOUSE_SOLDIERS_LEAVE_OUT[1]};
}
