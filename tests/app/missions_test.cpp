// The mission table's campaign completion: only missions with a start node count, and the
// campaign is complete once every one of them is done (never while none has a node).
#include <gtest/gtest.h>

#include <vector>

#include "app/mission_flow.h"

namespace {

struct mission_case {
  const char* label;
  std::vector<std::pair<bool, bool>> missions;  // {has a start node, done}
  bool completed;
};

TEST(missions, the_campaign_completes_with_the_last_mission_that_has_a_start_node) {
  const mission_case cases[] = {
      {"no missions", {}, false},
      {"done missions without a node", {{false, true}, {false, true}}, false},
      {"a node's mission still open", {{true, false}}, false},
      {"every node's mission done, one without a node open", {{true, true}, {false, false}, {true, true}}, true},
      {"one of two nodes' missions open", {{true, true}, {true, false}}, false},
  };
  for (const mission_case& c : cases) {
    missions_clear();
    for (size_t i = 0; i < c.missions.size(); ++i) {
      const char name[] = {'m', static_cast<char>('a' + i), '\0'};
      mission_record* m = mission_at(mission_add(name, c.missions[i].second ? MISSION_FLAG_DONE : 0));
      ASSERT_NE(m, nullptr) << c.label;
      if (c.missions[i].first) m->start_node = 0x00120034u + static_cast<uint32_t>(i);
    }
    EXPECT_EQ(missions_campaign_completed(), c.completed) << c.label;
  }
  missions_clear();
}

}  // namespace
