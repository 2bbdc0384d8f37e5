/*
 * Tracks which action nodes a human has claimed and which one it is using, all in fields of the
 * human record. A claim checks the chain before writing it, use begins only on a node the human
 * holds, and releasing the first node moves the next one up. The variant belongs to the first node
 * in the list, so it is drawn again when a new chain is stored or the front moves on.
 */
#include "characters/action_node_claims.h"

#include <algorithm>

#include "base/timestamp.h"
#include "characters/human.h"
#include "world/level_objects/action_node.h"

namespace {

bool alive(const human* h) { return h && h->hit_points > 0.0f; }

object_handle current_node(const human* h) { return static_cast<object_handle>(h->current_action_node); }

bool list_holds(const human* h, object_handle node) {
  for (int i = 0; i < h->action_node_count; ++i)
    if (h->action_node_list[i] == node) return true;
  return false;
}

// Reads entry 0, so the list must already be filled.
void draw_variant(human* h) {
  h->action_node_variant = action_node_pick_variant(action_node_of(h->action_node_list[0]));
}

}  // namespace

void human_reset_action_nodes(human* h) {
  if (!h) return;
  h->action_node_count = 0;
  h->action_node_variant = 0;
  h->action_node_reserved = 0;
  h->action_node_flag = 1;
  h->current_action_node = -1;
  h->action_node_timer = timestamp{};
}

bool human_claim_action_node(human* h, const object_handle* handles, int count) {
  if (!h || !handles || count <= 0) return false;
  // Claiming the same chain again succeeds without a new draw, so the variant already chosen
  // stays.
  if (human_holds_action_node_list(h, handles, count)) return true;
  // Every node resolves and is free (or this human's); the working list drops nodes past its room.
  const int n = std::min(count, ACTION_NODE_CLAIM_WORKING_LIST);
  for (int i = 0; i < n; ++i) {
    const action_node* node = action_node_of(handles[i]);
    if (!node) return false;
    const object_handle user = action_node_get_user(node);
    // A node whose user is this human passes, so a new chain may overlap the old one.
    if (node->disabled != 0 || (user != OBJECT_HANDLE_NONE && user != h->handle)) return false;
  }
  // The first write comes only after the checks have passed, which keeps the old list intact on
  // failure.
  h->action_node_count = 0;
  for (int i = 0; i < n && h->action_node_count < h->action_node_capacity; ++i)
    h->action_node_list[h->action_node_count++] = handles[i];
  draw_variant(h);
  return true;
}

// Only the first node can be released; any other handle is ignored. With A, B, C claimed,
// releasing A leaves B, C and a count of 2, but if B no longer resolves the whole list is dropped.
// The node in use is not touched.
void human_release_action_node(human* h, object_handle node) {
  if (!h || h->action_node_count <= 0 || h->action_node_list[0] != node) return;
  std::copy(h->action_node_list + 1, h->action_node_list + h->action_node_count, h->action_node_list);
  --h->action_node_count;
  if (h->action_node_count > 0 && action_node_of(h->action_node_list[0]))
    draw_variant(h);
  else
    h->action_node_count = 0;
}

// The node in use still counts as held after it leaves the list. A human without hit points holds
// nothing.
bool human_holds_action_node(const human* h, object_handle node) {
  if (!alive(h) || node == OBJECT_HANDLE_NONE) return false;
  return list_holds(h, node) || current_node(h) == node;
}

// Order matters: a claimed A, B does not match B, A.
bool human_holds_action_node_list(const human* h, const object_handle* handles, int count) {
  if (!alive(h) || !handles || count != h->action_node_count) return false;
  return std::equal(handles, handles + count, h->action_node_list);
}

action_node* human_first_action_node(const human* h) {
  if (!h || h->action_node_count <= 0) return nullptr;
  return action_node_of(h->action_node_list[0]);
}

bool human_at_first_action_node(const human* h) {
  return human_first_action_node(h) && h->action_node_list[0] == current_node(h);
}

bool human_is_using_action_node(const human* h, object_handle node) {
  return h && node != OBJECT_HANDLE_NONE && current_node(h) == node;
}

int32_t human_action_node_variant(const human* h, object_handle node) {
  if (!h || h->action_node_count <= 0 || h->action_node_list[0] != node) return 0;
  return std::max(h->action_node_variant, 0);
}

bool human_begin_action_node_use(human* h, object_handle node, int32_t duration_ms) {
  if (!human_holds_action_node(h, node)) return false;
  h->current_action_node = static_cast<int32_t>(node);
  // A negative duration counts as 0.
  timestamp_set(h->action_node_timer, std::max(duration_ms, 0));
  return true;
}

bool human_action_node_use_done(const human* h, object_handle node) {
  if (!human_is_using_action_node(h, node)) return false;
  const action_node* n = action_node_of(node);
  // A node with this flag does not finish by time, however long ago the timer ran out. A node that
  // no longer resolves still goes by the timer.
  if (n && (n->node_flags & ACTION_NODE_HOLD)) return false;
  return timestamp_valid(h->action_node_timer) && timestamp_elapsed(h->action_node_timer);
}

bool human_can_use_action_node(object_handle node, const human* h) {
  action_node* n = action_node_of(node);
  if (!n || !h) return false;
  if (h->subtype == OBJECT_SUBTYPE_NPC) return action_node_npc_ready(n, h);
  if (h->subtype == OBJECT_SUBTYPE_PLAYER) return action_node_player_in_reach(n, h);
  return false;
}
