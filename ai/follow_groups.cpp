#include "ai/follow_groups.h"

#include "ai/movement_requests.h"
#include "base/message.h"
#include "characters/npc.h"

namespace {

ai_follow_record g_records[AI_FOLLOW_RECORDS_MAX];

ai_follow_record* record_of(object_handle follower) {
  for (ai_follow_record& r : g_records)
    if (r.follower != OBJECT_HANDLE_NONE && r.follower == follower) return &r;
  return nullptr;
}

}  // namespace

bool ai_follow_group_join(npc* follower, npc* leader, int mode) {
  if (!follower || !leader || follower == leader) {
    msg_set("follow group: a follower and another leader are needed");
    return false;
  }
  ai_follow_record* r = record_of(follower->handle);
  for (ai_follow_record& free : g_records)
    if (!r && free.follower == OBJECT_HANDLE_NONE) r = &free;
  if (!r) {
    msg_set("follow group: all %d records are in use", AI_FOLLOW_RECORDS_MAX);
    return false;
  }
  *r = {follower->handle, leader->handle, mode};
  return true;
}

void ai_follow_group_leave(npc* follower) {
  if (ai_follow_record* r = follower ? record_of(follower->handle) : nullptr) *r = ai_follow_record{};
}

const ai_follow_record* ai_follow_record_of(const npc* follower) {
  return follower ? record_of(follower->handle) : nullptr;
}

npc* ai_follow_group_leader(const npc* follower) {
  const ai_follow_record* r = ai_follow_record_of(follower);
  return r ? npc_from_handle(r->leader) : nullptr;
}

bool ai_follow_group_keep_up(npc* follower) {
  npc* leader = ai_follow_group_leader(follower);
  if (!leader || leader->is_dead() || !follower->ai_info) return false;
  const vector3 slot = leader->position - leader->orientation.forward * AI_FOLLOW_DISTANCE;
  if (vector3_distance_squared_xz(follower->position, slot) <= AI_FOLLOW_SLACK_SQUARED) return true;
  return ai_move_to(follower->ai_info, slot, 1, -1, 0, nullptr) < 3;
}

void ai_follow_groups_reset() {
  for (ai_follow_record& r : g_records) r = ai_follow_record{};
}
