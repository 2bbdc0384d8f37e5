#pragma once
// The "object_action_node" level object (type 28): a placed spot where a character plays a piece of
// ambient behaviour described by its action node type (action_node_types.h). Nodes may be linked
// into chains; the character keeps its claimed chain and its current node
// (characters/action_node_claims.h). Disable reasons take a node out of use: blocked, used up,
// building damage, a destroyed mover, and reasons callers give.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "world/level_objects/action_node_types.h"
#include "world/level_objects/node_geometry.h"
#include "world/object.h"

constexpr uint8_t ACTION_NODE_OBJECT_TYPE = 28;
constexpr uint16_t ACTION_NODE_CAPACITY = 608;
constexpr int ACTION_NODE_LINKS_MAX = 8;
constexpr int ACTION_NODE_QUERY_MAX = 64;
// node_flags.
constexpr uint16_t ACTION_NODE_HIGH_PRIORITY = 0x1;
constexpr uint16_t ACTION_NODE_HOLD = 0x2;  // infinite duration: the user stays until released
constexpr uint16_t ACTION_NODE_RUN_TO = 0x4;
constexpr uint16_t ACTION_NODE_HAD_PARENT = 0x8;
// Disable reasons (bit n for reason n).
constexpr uint32_t ACTION_NODE_BLOCKED = 0x1;
constexpr int ACTION_NODE_REASON_SAFEHOUSE = 4;
constexpr int ACTION_NODE_REASON_ANIM_REFUSED = 5;
constexpr uint32_t ACTION_NODE_USED_UP = 0x40;
constexpr uint32_t ACTION_NODE_DAMAGED = 0x80;
constexpr uint32_t ACTION_NODE_MOVER_DESTROYED = 0x100;
// Readiness distances of a non-player character and of a player.
constexpr float ACTION_NODE_NPC_REACH = 1.0f;
constexpr float ACTION_NODE_PLAYER_REACH = 1.5f;
constexpr float ACTION_NODE_PROP_REACH = 4.0f;
constexpr float ACTION_NODE_PROP_PLAYER_RANGE = 150.0f;

class action_node : public object {
 public:
  const char* get_class_name() override { return "object_action_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  bool stream_in_out(bool in) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  void get_world_bbox(vector3* min, vector3* max) override;
  void on_parent_event(int event) override;
  void release() override;

  const action_node_type* node_type = nullptr;
  timestamp cooldown_timer;
  timestamp recheck_timer;
  timestamp action_timer;
  timestamp stream_timer;
  uint16_t node_flags = 0;
  uint32_t disabled = 0;
  int32_t tag_index = -1;
  object_handle tag_parent = OBJECT_HANDLE_NONE;
  object_handle hotspot = OBJECT_HANDLE_NONE;
  object_handle prop = OBJECT_HANDLE_NONE;
  object_handle links[ACTION_NODE_LINKS_MAX] = {};
  int32_t link_count = 0;
};

// The action node the handle names, or null for none or another class.
action_node* action_node_of(object_handle handle);
action_node* action_node_from_object(object* o);

// The human that has the node in its claimed chain or as its current node; none for none.
object_handle action_node_get_user(const action_node* node);
// The number of anim states of the node's type (at least 1), and one drawn at random.
int32_t action_node_variant_count(const action_node* node);
int32_t action_node_pick_variant(const action_node* node);

bool action_node_allows_team(const action_node* node, int team);
bool action_node_allows_human(const action_node* node, object_handle human);
bool action_node_allows_player(const action_node* node);
bool action_node_usable(const action_node* node);  // no disable reasons, cooldown passed
bool action_node_is_blocked(action_node* node);
// Kind 0 the node, 1 its parent, 2 the object its parent spawned; null for none.
object* action_node_get_reference_object(action_node* node, uint8_t kind);
// Where a character starts at the node with anim state `state` and the node's transform for it.
bool action_node_get_entry_point(action_node* node, int state, vector3* out);
bool action_node_get_anim_transform(action_node* node, int state, matrix33* out);
bool action_node_is_at_entry_point(action_node* node, int state, const vector3& position);
// The prop item when it lies within 4 m of the node; null otherwise.
object* action_node_get_prop(const action_node* node);
// A non-player character is ready within 1.0 m of the entry point, a player within 1.5 m.
bool action_node_npc_ready(action_node* node, const object* character);
bool action_node_player_in_reach(action_node* node, const object* character);

void action_node_disable(action_node* node, int reason);
void action_node_enable(action_node* node, int reason);
void action_node_create_hotspot(action_node* node);
void action_node_remove_hotspot(action_node* node);
void action_node_spawn_prop(action_node* node);
// The prop the node shows while available goes (its handle becomes none); restoring makes it again
// at the node once nothing disables the node and its type has a prop.
void action_node_remove_attachment(action_node* node);
void action_node_restore_attachment(action_node* node);

// Candidate nodes for a non-player character within the radius; their count (at most capacity).
int action_node_find_for_human(object_handle human, float radius, bool patrol, bool ambient_peds, object_handle* out,
                               int capacity);
// Nodes a player may use within the radius; their count.
int action_node_find_player_nodes(const vector3& position, float radius, object_handle* out, int capacity);
// A chain from the node for the human, appended to out (count in and out); false when no chain
// completes.
bool action_node_collect_chain(object_handle human, action_node* node, object_handle* out, int* count, int capacity);
// The character finishes the node (exit) or abandons it (leave): a node that is not reusable is
// used up and the user gives its chain back.
void action_node_on_user_exit(action_node* node, object_handle human);
void action_node_on_user_leave(action_node* node, object_handle human);

// The per-frame pass (prop spawning, ground markers, blocked rechecks).
void action_nodes_update();
void action_nodes_on_destruction(const node_damage_region& region);
void action_nodes_on_mover_destroyed(object* mover);
// Handles of action nodes whose world boxes overlap the box; their count.
int action_node_query_box(const vector3& min, const vector3& max, object_handle* out, int capacity);

// The reader without a world object (the zone-stream harness): a sum of what was read.
uint32_t action_node_block_check(const prop_block* block);

bool action_node_class_install();
