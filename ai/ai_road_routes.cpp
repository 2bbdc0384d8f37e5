/*
 * Keeps two small fixed arrays in the npc's AI record: a queue of road steps still to drive and a
 * history of roads already driven. Steps are pushed at the back; the head is read, then advanced
 * node by node, and each advance writes the node being left into the history. Both arrays are
 * packed from the front, and the first empty road handle marks their end.
 */
#include "ai/ai_road_routes.h"

#include "ai/npc_ai_info.h"
#include "characters/npc.h"
#include "world/level_objects/path_road.h"

namespace {

// The length is stored nowhere; it is counted up to the first empty handle, so a gap in the middle
// would hide the steps behind it.
int count_of(const ai_road_step* steps) {
  int n = 0;
  while (n < AI_ROAD_STEPS_MAX && steps[n].road != OBJECT_HANDLE_NONE) ++n;
  return n;
}

void remove_first(ai_road_step* steps) {
  for (int i = 1; i < AI_ROAD_STEPS_MAX; ++i) steps[i - 1] = steps[i];
  // The freed last slot must go back to an empty road, or a full array would still count as full
  // after the shift.
  steps[AI_ROAD_STEPS_MAX - 1] = ai_road_step{};
}

}  // namespace

// The link lies between a node and the next higher one: at node 3 heading for 6 it is link 3,
// heading for 1 it is link 2. A one-way break refuses only the travel direction it blocks. The
// queue is left unchanged, and out may be null when just the answer is wanted.
bool ai_road_route_head(const npc_ai_info* info, ai_road_route_head_step* out) {
  if (!info || info->road_queue[0].road == OBJECT_HANDLE_NONE) return false;
  const ai_road_step& step = info->road_queue[0];
  object_path_road* road = path_road_from_handle(step.road);
  if (!road) return false;
  // The segment the step leaves its current node by.
  const int link = step.current < step.end ? step.current : step.current - 1;
  const int restriction = path_road_get_link_kind(road, link);
  if (restriction == ROAD_BREAK_BOTH) return false;
  if (restriction == ROAD_BREAK_BACKWARD && step.current < step.end) return false;
  if (restriction == ROAD_BREAK_FORWARD && step.current > step.end) return false;
  if (path_road_has_link(road, link)) return false;
  if (out) *out = {road, step.current, path_road_get_node(road, step.current)};
  return true;
}

// A step {road, 2, 4} takes three calls: they note nodes 2, 3 and 4, and the third removes it.
// Steps with end below current count downwards.
void ai_road_route_advance(npc_ai_info* info) {
  if (!info || info->road_queue[0].road == OBJECT_HANDLE_NONE) return;
  ai_road_step& step = info->road_queue[0];
  ai_road_route_note_visited(step.road, info, step.current);
  if (step.current == step.end)
    remove_first(info->road_queue);
  else
    step.current = static_cast<int16_t>(step.current + (step.current < step.end ? 1 : -1));
}

void ai_road_route_note_visited(object_handle road, npc_ai_info* info, int node) {
  if (!info) return;
  int n = count_of(info->road_visited);
  if (n == AI_ROAD_STEPS_MAX) {
    remove_first(info->road_visited);
    --n;
  }
  // Nodes on the same road in a row share one entry: current takes the newest node while end keeps
  // the first, so noting 2, 3 and 4 leaves {road, 4, 2}.
  if (n > 0 && info->road_visited[n - 1].road == road) {
    info->road_visited[n - 1].current = static_cast<int16_t>(node);
    return;
  }
  info->road_visited[n] = {road, static_cast<int16_t>(node), static_cast<int16_t>(node)};
}

bool ai_road_route_push(npc_ai_info* info, object_handle road, int current, int end) {
  if (!info || road == OBJECT_HANDLE_NONE) return false;
  const int n = count_of(info->road_queue);
  if (n == AI_ROAD_STEPS_MAX) return false;
  // Both nodes are narrowed to 16 bits and not checked against the road, so the caller has to pass
  // valid ones.
  info->road_queue[n] = {road, static_cast<int16_t>(current), static_cast<int16_t>(end)};
  return true;
}

int ai_road_route_count(const npc_ai_info* info) { return info ? count_of(info->road_queue) : 0; }
int ai_road_visited_count(const npc_ai_info* info) { return info ? count_of(info->road_visited) : 0; }

bool ai_on_route_road(const npc_ai_info* info) {
  const npc* n = info ? info->owner : nullptr;
  if (!n) return false;
  // With an empty queue, or a head road that is too far away, the test falls through to the wider
  // search below.
  if (const object_path_road* road = path_road_from_handle(info->road_queue[0].road)) {
    vector3 nearest;
    if (path_road_find_nearest_param(road, n->position, &nearest, true) >= 0.0f &&
        vector3_distance_squared(nearest, n->position) <= AI_ROUTE_ON_ROAD_SQUARED)
      return true;
  }
  vector3 nearest;
  float param = -1.0f;
  const object_path_road* near = path_road_find_near(n->position, false, &nearest, &param, AI_ROUTE_NEAR_ROAD_RADIUS,
                                                     false, nullptr, nullptr, false);
  // A road found nearby counts only when it does not carry ROAD_FLAG_AMBIENT.
  return near && !(near->flags & ROAD_FLAG_AMBIENT);
}
