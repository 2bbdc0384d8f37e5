#pragma once
// Which guard node a soldier guarding an object should take: a first choice, another node of its
// own group, or a node of another group. Nodes hang from the guarded object (its direct children);
// a group byte of 0 means no group, and ungrouped free nodes always win. Grouped nodes are spread
// over the groups: the groups with the fewest occupants (other live NPCs holding their nodes) are
// preferred, the nearest free node of those wins.

#include <cstdint>

class guard_node;
class npc;
class object;

constexpr int GUARD_NODES_MAX = 256;
constexpr int GUARD_GROUPS_RANKED = 16;

enum guard_search_mode : int {
  GUARD_SEARCH_FIRST = 0,
  GUARD_SEARCH_OTHER_NODE = 1,
  GUARD_SEARCH_OTHER_GROUP = 2,
};

// The guard nodes among the object's direct children, in ring order, at most `capacity`.
int guard_nodes_of(object* o, guard_node** out, int capacity);
// The node for the mode among the nodes of `guarded` (null when there is none).
guard_node* guard_node_search_of(object* guarded, npc* n, int mode);
// The same for the object the NPC's squad guards.
guard_node* guard_node_search(npc* n, int mode);
// The search of marksmen: a node within 1 m of the NPC at once, else a random one among the
// highest (no more than 1.5 m below the highest) of the guarded object's nodes available to it,
// `exclude` left out.
guard_node* guard_node_pick_high(npc* n, const guard_node* exclude);
// The node may be used at all (neither of its two out-of-use bits is set).
bool guard_node_usable(const guard_node* node);
