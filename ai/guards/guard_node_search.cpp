/*
 * Chooses a guard node among the direct children of the guarded object. The main search returns
 * the nearest free ungrouped node if there is one; otherwise it tallies the grouped nodes, ranks
 * the groups by how many other live NPCs hold nodes in them, and decides by mode whether the guard
 * stays, changes node or changes group. The marksmen's search ignores groups and goes by height.
 * Neither search claims the node it returns.
 */
#include "ai/guards/guard_node_search.h"

#include <algorithm>
#include <cfloat>

#include "ai/perception/ai_helpers.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/npc.h"
#include "world/level_objects/guard_node.h"
#include "world/object_attach.h"

namespace {

constexpr float AT_NODE_SQUARED = 1.0f;
constexpr float HIGH_BAND = 1.5f;
// One slot for each value of the group byte, so a node's group can index the table directly.
constexpr int GROUPS = 256;

// A group whose nodes are all taken is seen but has no best node, so the two fields must be tested
// separately.
struct group_stats {
  int occupants = 0;
  float best_distance = FLT_MAX;
  guard_node* best = nullptr;
  bool seen = false;
};

bool claim_running(const guard_node* node) { return !timestamp_elapsed(node->hold_timer); }

// A claim left by a dead or vanished holder does not count towards the group's occupants.
bool held_by_live_npc(const guard_node* node) {
  npc* holder = npc_from_handle(node->holder);
  return holder && !holder->is_dead();
}

void compete(group_stats& g, guard_node* node, float distance) {
  g.seen = true;
  if (distance < g.best_distance) {
    g.best_distance = distance;
    g.best = node;
  }
}

// Among the nodes of the held node's group other than it, the one whose handle lies furthest
// below the held one's (as unsigned 32-bit numbers), so the guards walk the group in turn.
guard_node* other_in_group(guard_node* const* nodes, int count, const guard_node* held, npc* n) {
  guard_node* best = nullptr;
  uint32_t best_gap = 0;
  for (int i = 0; i < count; ++i) {
    guard_node* node = nodes[i];
    if (node == held || node->group != held->group || !guard_node_is_available(n->handle, node)) continue;
    // The subtraction wraps, so handles above the held one give the largest gaps. Holding 5 among
    // 3, 4 and 7, the gaps are 2, 1 and 4294967294, so 7 is next; from 7 the largest gap is 4,
    // which leads back to 3.
    const uint32_t gap = static_cast<uint32_t>(held->handle) - static_cast<uint32_t>(node->handle);
    if (!best || gap > best_gap) {
      best = node;
      best_gap = gap;
    }
  }
  return best;
}

}  // namespace

bool guard_node_usable(const guard_node* node) {
  return node && !(node->guard_flags & (GUARD_NODE_UNUSABLE | GUARD_NODE_DESTROYED));
}

int guard_nodes_of(object* o, guard_node** out, int capacity) {
  if (!o || !out) return 0;
  int count = 0;
  object* child = o->first_child;
  // The siblings form a ring with no null at its end, so the child count is what stops the walk.
  // Nodes beyond the capacity are left out.
  for (int left = object_child_count(o); left > 0 && child && count < capacity; --left, child = child->next_sibling)
    if (guard_node* node = guard_node_from_object(child)) out[count++] = node;
  return count;
}

guard_node* guard_node_search(npc* n, int mode) {
  return n ? guard_node_search_of(ai_get_squad_target_object(n->ai_info), n, mode) : nullptr;
}

guard_node* guard_node_search_of(object* guarded, npc* n, int mode) {
  if (!guarded || !n) return nullptr;
  guard_node* nodes[GUARD_NODES_MAX];
  const int count = guard_nodes_of(guarded, nodes, GUARD_NODES_MAX);
  if (count == 0) return nullptr;

  // Free ungrouped nodes first, the nearest.
  guard_node* nearest = nullptr;
  float nearest_d = FLT_MAX;
  for (int i = 0; i < count; ++i) {
    guard_node* node = nodes[i];
    if (node->group != 0 || !guard_node_is_available(n->handle, node)) continue;
    const float d = vector3_distance_squared(node->position, n->position);
    if (d < nearest_d) {
      nearest_d = d;
      nearest = node;
    }
  }
  if (nearest) return nearest;

  // The table is shared between calls, so it is cleared here and one search must finish before
  // another starts. Being static, it can be read by the sorting lambda without a capture.
  static group_stats groups[GROUPS];
  std::fill(groups, groups + GROUPS, group_stats{});
  guard_node* held = nullptr;
  for (int i = 0; i < count; ++i) {
    guard_node* node = nodes[i];
    if (node->group == 0) continue;
    group_stats& g = groups[node->group];
    const float d = vector3_distance_squared(node->position, n->position);
    // The guard's own claim is not counted as an occupant, so it does not make its own group look
    // fuller. Its node competes only in the other-group mode, where it may serve as the fallback.
    if (guard_node_usable(node) && node->holder == n->handle && claim_running(node)) {
      held = node;
      g.seen = true;
      if (mode == GUARD_SEARCH_OTHER_GROUP) compete(g, node, d);
    } else if (guard_node_is_available(n->handle, node)) {
      compete(g, node, d);
    } else if (guard_node_usable(node) && claim_running(node) && held_by_live_npc(node)) {
      g.seen = true;
      ++g.occupants;
    }
  }

  int ranked[GROUPS];
  int ranked_count = 0;
  // Starts at 1 because group 0 means no group.
  for (int i = 1; i < GROUPS; ++i)
    if (groups[i].seen) ranked[ranked_count++] = i;
  if (ranked_count == 0) return nullptr;
  // The stable sort keeps equally occupied groups in ascending group number, which decides which
  // of them survive the cut to 16.
  std::stable_sort(ranked, ranked + ranked_count,
                   [](int a, int b) { return groups[a].occupants < groups[b].occupants; });
  ranked_count = std::min(ranked_count, GUARD_GROUPS_RANKED);
  const int fewest = groups[ranked[0]].occupants;

  // The guard stays with its group only while no ranked group has fewer occupants. With one
  // comrade there and an empty group elsewhere, it moves on even in the first-choice mode.
  if (held && groups[held->group].occupants <= fewest) {
    if (mode == GUARD_SEARCH_FIRST) return held;
    if (mode == GUARD_SEARCH_OTHER_NODE) return groups[held->group].best ? other_in_group(nodes, count, held, n) : held;
  }

  // The nearest best node of the least occupied groups; in the other-group mode the guard's own
  // group only when no other group gives one.
  guard_node* choice = nullptr;
  guard_node* own_best = nullptr;
  float choice_d = FLT_MAX;
  // The ranking lets the loop stop at the first fuller group. With empty groups at 9 m and 4 m and
  // a group of one at 1 m, the node at 4 m wins.
  for (int i = 0; i < ranked_count && groups[ranked[i]].occupants == fewest; ++i) {
    const group_stats& g = groups[ranked[i]];
    if (!g.best) continue;
    if (mode == GUARD_SEARCH_OTHER_GROUP && held && ranked[i] == held->group) {
      own_best = g.best;
      continue;
    }
    if (!choice || g.best_distance < choice_d) {
      choice = g.best;
      choice_d = g.best_distance;
    }
  }
  return choice ? choice : own_best;
}

guard_node* guard_node_pick_high(npc* n, const guard_node* exclude) {
  if (!n) return nullptr;
  guard_node* nodes[GUARD_NODES_MAX];
  const int count = guard_nodes_of(ai_get_squad_target_object(n->ai_info), nodes, GUARD_NODES_MAX);
  guard_node* open[GUARD_NODES_MAX];
  int open_count = 0;
  for (int i = 0; i < count; ++i) {
    guard_node* node = nodes[i];
    if (node == exclude || !guard_node_is_available(n->handle, node)) continue;
    // A guard already standing at an available node keeps it whatever its height; passing that
    // node as the excluded one is how a caller makes the guard move.
    if (vector3_distance_squared(node->position, n->position) <= AT_NODE_SQUARED) return node;
    open[open_count++] = node;
  }
  if (open_count == 0) return nullptr;
  std::stable_sort(open, open + open_count,
                   [](const guard_node* a, const guard_node* b) { return a->position.y > b->position.y; });
  // Counts the leading nodes within 1.5 m of the highest. Heights 10, 9, 8.5 and 8.4 give a band
  // of 3, and the draw is then among those three.
  int band = 1;
  while (band < open_count && open[band]->position.y >= open[0]->position.y - HIGH_BAND) ++band;
  return open[band == 1 ? 0 : random_int_range(0, band - 1)];
}
