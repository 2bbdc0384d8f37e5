#pragma once
// What the lost-target and hold-position behaviours ask of the cover layer: a cover search toward a
// threat (through the cover node search), the node's rating against a point, taking a node as the
// NPC's cover and rejecting a node for a while.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class npc;
class cover_node;

constexpr int32_t COVER_REJECT_MS = 12000;
constexpr uint8_t COVER_REJECT_WAIT_ENDED = 1;
constexpr uint8_t COVER_REJECT_NO_POSE = 5;
constexpr uint8_t COVER_REJECT_NO_STEP_MODE = 6;

// A cover search request of these behaviours: the threat point (and an optional second one), the
// desired distance, whether the NPC's current node is excluded, the cap of the minimum squared
// distance (negative: none).
struct combat_cover_request {
  vector3 threat{0.0f, 0.0f, 0.0f};
  bool has_second_threat = false;
  vector3 second_threat{0.0f, 0.0f, 0.0f};
  float desired_distance = 0.0f;
  bool exclude_current = false;
  float min_distance_squared_cap = -1.0f;
};
// The node the cover search chooses for the request, or null.
cover_node* combat_cover_search(npc* n, const combat_cover_request& request);
// 0 not usable, 1 protects only, 2 protects and can fire (with the two rating options).
int combat_cover_rate_against(const cover_node* node, const npc* n, const vector3& point, bool check_other_user,
                              bool check_line);
// The NPC takes the node as its cover node (leaving its old one when it differs) and the pose as
// the one its plan takes there.
void combat_cover_adopt(npc* n, object_handle node, int pose);
// Marks the node out of use for 12000 ms with the reason bits, only when its reject time is set
// and elapsed or has less than that left.
void combat_cover_reject(cover_node* node, uint8_t reason);
