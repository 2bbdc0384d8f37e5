/*
 * Spawns vehicles, characters, turrets and squads at nodes placed in the level and remembers what
 * a node made. A winning roll against the day or night probability sets SPAWN_NODE_WANTS and a bit
 * in g_pass.pending; spawn_wanted then spawns those nodes, and a request that is not ready sets
 * the flag again for a later pass. spawn_nodes_update runs this on a random timer, and
 * spawn_nodes_process_now runs it at once with process_now set. g_links ties spawned objects to
 * nodes, so a node read again from its block finds what it made. The last part keeps the player's
 * respawn vehicle.
 */
#include "world/level_objects/spawn_nodes.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/calendar.h"
#include "app/match_state.h"
#include "app/mission_flow.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/random.h"
#include "base/text.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/population.h"
#include "world/level_objects/spawn_node_hooks.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_life.h"
#include "world/object_attach.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info VEHICLE_INFO = {"object_vehicle_spawn_node", VEHICLE_SPAWN_NODE_TYPE,
                                                  VEHICLE_SPAWN_NODE_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
constexpr level_object_class_info NPC_INFO = {"object_npc_spawn_node", NPC_SPAWN_NODE_TYPE, NPC_SPAWN_NODE_CAPACITY,
                                              LEVEL_OBJECT_KIND_PLACED};
constexpr level_object_class_info TURRET_INFO = {"object_turret_spawn_node", TURRET_SPAWN_NODE_TYPE,
                                                 TURRET_SPAWN_NODE_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
constexpr level_object_class_info SQUAD_NODE_INFO = {"object_squad_spawn_node", SQUAD_SPAWN_NODE_TYPE,
                                                     SQUAD_SPAWN_NODE_CAPACITY, LEVEL_OBJECT_KIND_PLACED};

// The infos above, these pools and the alloc and used functions below are joined in
// spawn_node_classes_install. A node's release() must hand it back to the pool it was taken from.
level_object_pool<object_vehicle_spawn_node, VEHICLE_SPAWN_NODE_CAPACITY> g_vehicle_nodes("object_vehicle_spawn_node");
level_object_pool<object_npc_spawn_node, NPC_SPAWN_NODE_CAPACITY> g_npc_nodes("object_npc_spawn_node");
level_object_pool<object_turret_spawn_node, TURRET_SPAWN_NODE_CAPACITY> g_turret_nodes("object_turret_spawn_node");
level_object_pool<object_squad_spawn_node, SQUAD_SPAWN_NODE_CAPACITY> g_squad_nodes("object_squad_spawn_node");

object* vehicle_node_alloc() { return g_vehicle_nodes.alloc(); }
int vehicle_nodes_used() { return g_vehicle_nodes.used(); }
object* npc_node_alloc() { return g_npc_nodes.alloc(); }
int npc_nodes_used() { return g_npc_nodes.used(); }
object* turret_node_alloc() { return g_turret_nodes.alloc(); }
int turret_nodes_used() { return g_turret_nodes.used(); }
object* squad_node_alloc() { return g_squad_nodes.alloc(); }
int squad_nodes_used() { return g_squad_nodes.used(); }

// Object types the nodes look at.
constexpr uint8_t VEHICLE_OBJECT_TYPE = 3;
constexpr uint8_t TURRET_OBJECT_TYPE = 6;
constexpr uint8_t DELIVERY_NODE_OBJECT_TYPE = 43;
constexpr uint8_t SAFEHOUSE_OBJECT_TYPE = 48;
constexpr uint8_t AMBUSH_REGION_OBJECT_TYPE = 21;
constexpr uint8_t ROADBLOCK_NODE_OBJECT_TYPE = 30;
constexpr uint8_t PATROL_OBJECT_TYPE = 14;
constexpr uint8_t BOUNDING_BOX_OBJECT_TYPE = 44;
constexpr uint8_t ACTION_NODE_TYPE = 28;
constexpr uint8_t BUILDING_MOVER_SUBTYPE = 1;
constexpr uint8_t NAVPOINT_KIND_PEDESTRIAN = 2;

// Squad flags, human flags and request bits the squad request carries.
constexpr uint32_t HUMAN_FLAG_RAID_SPAWN = 1u << 13;
constexpr uint32_t HUMAN_FLAG_MINER = 1u << 17;
constexpr uint32_t HUMAN_FLAGS_VIP = (1u << 5) | (1u << 11);
constexpr uint32_t HUMAN_FLAGS_RADIO = (1u << 5) | (1u << 12);
constexpr uint32_t REQUEST_WORD4_RADIO = 0x70000000u;
constexpr uint32_t ORDERS_REQUEST_TIED_UP = 0x4;
// Vehicle request flags: always, with a parent, for a high-tag node; the multiplayer set; and the
// second flag word's bit for an immediate pass.
constexpr uint32_t VEHICLE_REQUEST_FLAGS = 0x143;
constexpr uint32_t VEHICLE_REQUEST_MULTI_FLAGS = 0x43;
constexpr uint32_t VEHICLE_REQUEST_PARENT = 0x4;
constexpr uint32_t VEHICLE_REQUEST_HIGH_TAG = 0x10;
constexpr uint32_t VEHICLE_REQUEST_NOW = 1u << 23;
constexpr uint32_t CHARACTER_REQUEST_NOW = 0x1;
constexpr uint32_t CHARACTER_REQUEST_HOSTAGE = 0x2;

constexpr float STREAM_OUT_PLAYER_DISTANCE = 100.0f;
constexpr float STREAM_OUT_VEHICLE_RADIUS = 20.0f;
constexpr float STREAM_OUT_NPC_RADIUS = 30.0f;

// The pass's globals.
struct pass_state {
  // One bit for each kind of node. It is set by a winning roll or a host's stream-in, and
  // spawn_wanted drops it once no node of the kind wants to spawn, which spares later passes the
  // walk.
  uint8_t pending = 0;
  timestamp timer;
  // Starts at -1, which equals neither day (0) nor night (1); spawn_nodes_reset sets the true
  // value so that the first update does not take it for a change.
  int night = -1;
  // The alert of the previous pass; reroll_for_alert acts below level 2 only when the level
  // differs from it.
  int last_alert = 0;
  // Set for the length of one update by spawn_nodes_process_now. It makes nodes in range roll
  // again, marks the requests as immediate and opens the player's respawn nodes.
  bool process_now = false;
  bool suppressed = false;
  bool walkers_allowed = true;
  // Refuses a team's squads when they are spawned, after the roll has been won; nodes with a high
  // tag are not held by it.
  bool team_block[TEAMS_MAX] = {};
  // Empty means no vehicle is chosen. It is used up by the respawn node that spawns it and cleared
  // in any case after an immediate pass.
  char respawn_vehicle[64] = {};
};
pass_state g_pass;

// missing: the node link of vehicles, npcs and turrets; the links live here, one entry per spawned
// or adopted object.
constexpr int NODE_LINKS_MAX = 512;
struct node_link {
  object_handle spawned = OBJECT_HANDLE_NONE;
  object_handle node = OBJECT_HANDLE_NONE;
};
node_link g_links[NODE_LINKS_MAX];

spawn_node_hooks& hooks() { return spawn_node_hooks_get(); }

bool mission_running() { return mission_flow.running_mission >= 0; }
bool multi_client() { return multi_match_active() && !multi_is_host(); }
bool night_now() { return !is_daytime(clock_hour); }

const object* player_object() { return object_from_handle(local_player_handle()); }

float distance_to_player(const vector3& p) {
  const object* player = player_object();
  // Without a player the distance is infinite: nodes that go by range are out of it, and the
  // stream-out clean-up counts the player as far away.
  return player ? vector3_distance(player->position, p) : INFINITY;
}

// A living object of the type (a human for type 0 must be an npc).
object* living(object_handle handle, uint8_t type) {
  object* o = object_from_handle(handle);
  // An object already on its way out counts as gone, so a node can replace it without waiting for
  // the destruction to finish.
  if (!o || o->type != type || o->is_being_destroyed() || o->is_dead()) return nullptr;
  if (type == OBJECT_TYPE_HUMAN && o->subtype != OBJECT_SUBTYPE_NPC) return nullptr;
  return o;
}

// A living vehicle (as the vehicles report it).
bool vehicle_alive(object_handle handle) {
  spawn_vehicle_view v;
  // The default hook answers false, so until the game installs its vehicles no vehicle counts as
  // alive and nodes hold none.
  return handle != OBJECT_HANDLE_NONE && spawn_node_hooks_get().vehicle(handle, &v) && v.alive;
}

// The object of the type that carries the node's link and stands within the radius.
object_handle find_linked(object_handle node, uint8_t type, const vector3& at, float radius) {
  // Serves nodes read again from their block: the handle they held is lost then, but the link
  // survives. An object that has wandered outside the radius is not taken back.
  for (const node_link& l : g_links) {
    if (l.node != node || l.spawned == OBJECT_HANDLE_NONE) continue;
    const object* o = type == VEHICLE_OBJECT_TYPE ? (vehicle_alive(l.spawned) ? object_from_handle(l.spawned) : nullptr)
                                                  : living(l.spawned, type);
    if (o && vector3_distance(o->position, at) <= radius) return o->handle;
  }
  return OBJECT_HANDLE_NONE;
}

void destroy_handle(object_handle handle) {
  if (object* o = object_from_handle(handle))
    if (!o->is_being_destroyed()) object_destroy(o, &world_main(), false);
}

// The node's parent is missing, or it and all its parents are streamed in.
bool parents_active(const object* node) {
  // A parent handle that no longer resolves ends the walk and counts as active here; parent_alive
  // is the test that refuses a node whose parent has gone.
  for (const object* p = object_from_handle(node->parent_handle); p; p = object_from_handle(p->parent_handle))
    if (!p->is_streamed_in()) return false;
  return true;
}

// A node with a parent needs it to exist and be alive.
bool parent_alive(const object* node) {
  if (node->parent_handle == OBJECT_HANDLE_NONE) return true;
  object* p = object_from_handle(node->parent_handle);
  // Unlike parents_active this looks at the direct parent alone and asks for life, not for being
  // streamed in.
  return p && !p->is_dead() && !p->is_being_destroyed();
}

uint8_t parent_type(const object* node) {
  const object* p = object_from_handle(node->parent_handle);
  return p ? p->type : OBJECT_TYPE_NONE;
}

// Looks at bits 16 to 23: 0x00ff0003 passes, 0x00850003 does not. Both have a high tag for
// spawn_node_is_high_tag, which starts at 0x80, so a runtime handle is a high one too.
bool handle_runtime_tag(object_handle handle) { return ((handle >> 16) & 0xffu) == 0xffu; }

// ---- readers ----

float read_probability(const prop_block* block, const prop_key& key, float fallback) {
  float p = fallback;
  level_object_read_float(block, key, &p);
  // The clamp keeps the meaning of the roll's ends: a block that says 1.5 wins each draw like 1,
  // and a negative value loses like 0.
  return std::clamp(p, 0.0f, 1.0f);
}

void read_probabilities(const prop_block* block, spawn_node_common* node) {
  node->spawn_prob = read_probability(block, pk_spawn_prob, 1.0f);
  // The day value is read first because it is the default of the night one: a block with 0.4 for
  // the day and nothing for the night gives 0.4 for both.
  node->night_spawn_prob = read_probability(block, pk_night_spawn_prob, node->spawn_prob);
}

bool read_flag(const prop_block* block, const prop_key& key) {
  bool on = false;
  level_object_read_bool(block, key, &on);
  return on;
}

// What a squad node's block says before the world is asked (names resolved by the caller).
struct squad_node_block {
  char definition[64] = "";
  bool squad_vehicle = false;
  char vehicle_type[64] = "";
  int32_t default_orders = 0;
  int32_t respawn_speed = RESPAWN_SPEED_NONE;
  uint32_t flags = 0;  // bits 4..8, 11, 12, 15 as named in the block
  int32_t map_icon_type = -1;
};

bool read_squad_node_block(const prop_block* block, squad_node_block* out) {
  // Nothing here touches a node or looks up the definition, so spawn_node_block_check can run the
  // same reader on a bare block. When the answer is false the output still holds what was read,
  // which the node's error message prints.
  level_object_read_string(block, pk_squad_def, out->definition, sizeof out->definition);
  out->squad_vehicle = read_flag(block, pk_squad_vehicle);
  level_object_read_string(block, pk_vehicle_type, out->vehicle_type, sizeof out->vehicle_type);
  char name[64] = "";
  if (level_object_read_string(block, pk_default_orders, name, sizeof name)) {
    // A name that is not in the table becomes 0, the default orders. A number is kept as it stands
    // and can fail the range test at the end; it is read only when the block has no name.
    out->default_orders = std::max(orders_kind_from_name(name), 0);
  } else {
    level_object_read_i32(block, pk_default_orders_id, &out->default_orders);
  }
  name[0] = '\0';
  if (level_object_read_string(block, pk_respawn_speed, name, sizeof name))
    out->respawn_speed = std::max(respawn_speed_from_name(name), 0);
  const struct {
    const prop_key& key;
    uint32_t bit;
  } named[] = {{pk_no_reassignment, SQUAD_NODE_NO_REASSIGNMENT},     {pk_raid_spawn, SQUAD_NODE_RAID_SPAWN},
               {pk_hands_off_raid_squad, SQUAD_NODE_HANDS_OFF_RAID}, {pk_miner_persona, SQUAD_NODE_MINER},
               {pk_safehouse_vip, SQUAD_NODE_SAFEHOUSE_VIP},         {pk_special_npc, SQUAD_NODE_SPECIAL_NPC},
               {pk_special_vehicle, SQUAD_NODE_SPECIAL_VEHICLE},     {pk_radio_operator, SQUAD_NODE_RADIO_OPERATOR}};
  for (const auto& n : named)
    if (read_flag(block, n.key)) out->flags |= n.bit;
  level_object_read_i32(block, pk_map_icon_type, &out->map_icon_type);
  return out->default_orders >= 0 && out->default_orders <= ORDERS_KIND_MAX;
}

// ---- rolls ----

// The common roll: answers true on a win (bit 3 and the pending bit set).
bool roll(spawn_node_common* node, bool object_exists, uint8_t pending_bit) {
  // The flag goes on even when nothing is drawn. A node whose object exists, or one on a
  // multiplayer client, is then left alone until the flag is cleared or an immediate pass comes.
  node->flags |= SPAWN_NODE_ROLLED;
  if (object_exists || multi_client()) return false;
  // A draw in [0, 1) below the probability: 0 never wins, 1 always does.
  if (random_unit_float() < spawn_node_probability(*node)) {
    node->flags |= SPAWN_NODE_WANTS;
    g_pass.pending |= pending_bit;
    return true;
  }
  return false;
}

// A team-1 node in a liberated district rolls no more, until the campaign is complete.
bool liberated_refusal(object_handle node, int32_t team, const vector3& at) {
  // The cheap tests come first, so the hooks are asked only about team-1 nodes without a high tag.
  // With the default hooks no district is liberated and nothing is refused.
  return team == 1 && !spawn_node_is_high_tag(node) && hooks().district_liberated_at(at) &&
         !hooks().campaign_completed();
}

// The squad of the node while it lives.
object_squad* living_squad(const object_squad_spawn_node* node) {
  object_squad* s = squad_from_handle(node->squad);
  // Returns the squad only while it can still fight; a dead or dying one makes the node free for a
  // new squad.
  return s && !s->is_being_destroyed() && !squad_is_dead(s) ? s : nullptr;
}

// ---- collecting the nodes of a kind (the pass may destroy objects while it walks) ----

template <uint16_t N>
int collect(uint8_t type, object_handle (&out)[N]) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[type];
  int n = 0;
  for (int i = 0; i < list.count && n < N; ++i)
    if (const object* o = w.objects[list.items[i]]) out[n++] = o->handle;
  return n;
}

// Each node of the class, walked over the handles taken before the first call of `f`.
template <uint16_t N, typename C, typename F>
void each_node(uint8_t type, C cast, F&& f) {
  object_handle handles[N];
  const int n = collect(type, handles);
  // The handle is resolved just before the call, so a node that has gone since the list was taken
  // is passed over. Nodes created during the walk wait for the next one.
  for (int i = 0; i < n; ++i)
    if (auto* node = cast(object_from_handle(handles[i]))) f(node);
}

template <typename F>
void each_vehicle_node(F&& f) {
  each_node<VEHICLE_SPAWN_NODE_CAPACITY>(VEHICLE_SPAWN_NODE_TYPE, vehicle_spawn_node_from_object, f);
}
template <typename F>
void each_npc_node(F&& f) {
  each_node<NPC_SPAWN_NODE_CAPACITY>(NPC_SPAWN_NODE_TYPE, npc_spawn_node_from_object, f);
}
template <typename F>
void each_turret_node(F&& f) {
  each_node<TURRET_SPAWN_NODE_CAPACITY>(TURRET_SPAWN_NODE_TYPE, turret_spawn_node_from_object, f);
}
template <typename F>
void each_squad_node(F&& f) {
  each_node<SQUAD_SPAWN_NODE_CAPACITY>(SQUAD_SPAWN_NODE_TYPE, squad_spawn_node_from_object, f);
}

// ---- the pass's steps ----

void reroll_for_alert(int alert) {
  // From level 2 up this runs in each pass while the alert lasts, so team-2 squads that appear in
  // between are let go as well. Squads carrying the high-tag flag are spared.
  if (alert >= 2) {
    squads_each([](object_squad* s) {
      if (squad_get_team(s) == 2 && !(s->squad_flags & SQUAD_NODE_HIGH_TAG))
        squad_release_members(s, 0, OBJECT_HANDLE_NONE, true);
    });
  } else if (alert != g_pass.last_alert) {
    each_squad_node([](object_squad_spawn_node* node) {
      // Below level 2 a change of level gives the remaining nodes a new chance. Team-2 nodes are
      // left out, and so are nodes whose speed is under slow, since those do not respawn.
      if ((node->flags & SQUAD_NODE_TEAM_2) || node->respawn_speed < RESPAWN_SPEED_SLOW) return;
      if (random_unit_float() < spawn_node_probability(*node)) squad_spawn_node_respawn_timer(node, true);
    });
  }
  // Stored at the high levels too, so a fall from 3 to 1 counts as a change in the next pass.
  g_pass.last_alert = alert;
}

// Rolls a node that came into range (or every pass while processing now); out of range it loses
// its roll.
template <typename T, typename R>
void roll_in_range(T* node, bool in_range, R roll_fn) {
  if (!in_range) {
    // Losing the flag out of range makes the next approach a fresh draw; while the player stays in
    // range a lost roll is not repeated by ordinary passes.
    node->flags &= ~SPAWN_NODE_ROLLED;
    return;
  }
  if (!(node->flags & SPAWN_NODE_ROLLED) || g_pass.process_now) roll_fn(node);
}

void roll_nodes() {
  each_npc_node([](object_npc_spawn_node* node) {
    const float range = (node->flags & NPC_NODE_HOSTAGE) ? HOSTAGE_NODE_RANGE : NPC_NODE_RANGE;
    roll_in_range(node, distance_to_player(node->position) <= range, npc_spawn_node_roll);
  });
  each_vehicle_node([](object_vehicle_spawn_node* node) {
    // A respawn node gets its own range only in an immediate pass, which is also the only time
    // vehicle_spawn_node_spawn lets it make the player's vehicle.
    const bool near = (node->flags & VEHICLE_NODE_PLAYER_RESPAWN) && g_pass.process_now;
    const float range = near ? PLAYER_RESPAWN_NODE_RANGE : VEHICLE_NODE_RANGE;
    roll_in_range(node, distance_to_player(node->position) <= range, vehicle_spawn_node_roll);
  });
  each_squad_node([](object_squad_spawn_node* node) {
    roll_in_range(node, node->is_streamed_in(), squad_spawn_node_roll);
    // The timer comes after the roll. When it has run out it clears the rolled flag, so the roll
    // it allows is drawn in the next pass and not in this one.
    if (node->is_streamed_in()) squad_spawn_node_respawn_timer(node, false);
  });
  each_turret_node(
      [](object_turret_spawn_node* node) { roll_in_range(node, node->is_streamed_in(), turret_spawn_node_roll); });
}

template <typename T>
bool may_spawn(const T* node) {
  // A node that wants to spawn but is not streamed in, or hangs under a parent that is not, keeps
  // its flag and is tried again in later passes.
  return (node->flags & SPAWN_NODE_WANTS) && node->is_streamed_in() && parents_active(node);
}

void spawn_wanted() {
  bool wanting = false;
  const auto after = [&wanting](uint8_t bit) {
    // The bit goes only when a second walk has found no node still wanting. The second walk is
    // needed because a spawn that is not ready sets the flag again; wanting is reset here for the
    // next kind.
    if (!wanting) g_pass.pending &= static_cast<uint8_t>(~bit);
    wanting = false;
  };
  if (g_pass.pending & SPAWN_PENDING_NPCS) {
    each_npc_node([](object_npc_spawn_node* node) {
      if (may_spawn(node)) npc_spawn_node_spawn(node);
    });
    each_npc_node([&wanting](object_npc_spawn_node* node) { wanting |= (node->flags & SPAWN_NODE_WANTS) != 0; });
    after(SPAWN_PENDING_NPCS);
  }
  if (g_pass.pending & SPAWN_PENDING_VEHICLES) {
    each_vehicle_node([](object_vehicle_spawn_node* node) {
      if (may_spawn(node)) vehicle_spawn_node_spawn(node);
    });
    each_vehicle_node(
        [&wanting](object_vehicle_spawn_node* node) { wanting |= (node->flags & SPAWN_NODE_WANTS) != 0; });
    after(SPAWN_PENDING_VEHICLES);
  }
  if (g_pass.pending & SPAWN_PENDING_SQUADS) {
    each_squad_node([](object_squad_spawn_node* node) {
      // Squad nodes are tested for the flag alone, without may_spawn. The arguments stand for no
      // particular reason (-1) and icon mode 0, which adds no icon flags.
      if (node->flags & SPAWN_NODE_WANTS) squad_spawn_node_spawn(node, -1, 0);
    });
    each_squad_node([&wanting](object_squad_spawn_node* node) { wanting |= (node->flags & SPAWN_NODE_WANTS) != 0; });
    after(SPAWN_PENDING_SQUADS);
  }
  if (g_pass.pending & SPAWN_PENDING_TURRETS) {
    each_turret_node([](object_turret_spawn_node* node) {
      if (may_spawn(node)) turret_spawn_node_spawn(node);
    });
    each_turret_node([&wanting](object_turret_spawn_node* node) { wanting |= (node->flags & SPAWN_NODE_WANTS) != 0; });
    after(SPAWN_PENDING_TURRETS);
  }
}

// The player's last vehicle stands within 6 m of the node.
bool player_vehicle_near(const object* node) {
  spawn_vehicle_view v;
  const object_handle last = hooks().player_last_vehicle();
  // Stops a node from putting a vehicle on top of the one the player has just left. With no last
  // vehicle, or one the hook cannot describe, nothing is blocked.
  return last != OBJECT_HANDLE_NONE && hooks().vehicle(last, &v) &&
         vector3_distance(v.position, node->position) <= PLAYER_VEHICLE_BLOCK_RADIUS;
}

// The player-vehicle-respawn node nearest the player, null when none.
object_vehicle_spawn_node* nearest_respawn_node() {
  const object* player = player_object();
  if (!player) return nullptr;
  object_vehicle_spawn_node* best = nullptr;
  float best_distance = INFINITY;
  each_vehicle_node([&](object_vehicle_spawn_node* node) {
    if (!(node->flags & VEHICLE_NODE_PLAYER_RESPAWN)) return;
    const float d = vector3_distance(node->position, player->position);
    // The strict comparison keeps the first of two nodes at equal distance, so repeated calls in a
    // pass agree on one node and a single respawn vehicle is made.
    if (d < best_distance) {
      best_distance = d;
      best = node;
    }
  });
  return best;
}

// The squad node's orders from its parent and default kind; false when a required parent is missing.
bool squad_node_orders(const object_squad_spawn_node* node, orders_info* out, uint32_t* request_flags) {
  const object* parent = object_from_handle(node->parent_handle);
  int kind = node->default_orders;
  const object* target = node;
  vector3 at = node->position;
  if (kind == ORDERS_KIND_DEFAULT) {
    if (!parent) return msg_set("squad spawn node 0x%08x: default orders need a parent", node->handle), false;
    // Default orders take their kind from the parent: a patrol gives patrol, an action node
    // follow, a building or a bounding box defend. Other parents leave defend with the node itself
    // as the target.
    kind = ORDERS_KIND_DEFEND;
    if (parent->type == PATROL_OBJECT_TYPE) {
      kind = ORDERS_KIND_PATROL;
      target = parent;
      at = parent->position;
    } else if ((parent->type == OBJECT_TYPE_MOVER && parent->subtype == BUILDING_MOVER_SUBTYPE) ||
               parent->type == BOUNDING_BOX_OBJECT_TYPE) {
      // The building or box becomes what is defended, but the position stays the node's own,
      // unlike in the branches that move it to the parent.
      target = parent;
    } else if (parent->type == ACTION_NODE_TYPE) {
      kind = ORDERS_KIND_FOLLOW;
      target = parent;
      at = parent->position;
    } else if (const navpoint* n = navpoint_from_object(const_cast<object*>(parent));
               n && n->navpoint_type == NAVPOINT_KIND_PEDESTRIAN) {
      kind = 8;
      target = parent;
      at = parent->position;
    }
  } else if (kind != ORDERS_KIND_TERRORIZE && kind != ORDERS_KIND_WAIT && kind != ORDERS_KIND_ROADBLOCK &&
             kind != ORDERS_KIND_TIED_UP) {
    // Terrorize, wait, roadblock and tied up are carried out at the node itself; the kinds that
    // reach this line name something to act on, so they fail without a parent.
    if (!parent) return msg_set("squad spawn node 0x%08x: orders %d need a parent", node->handle, kind), false;
    target = parent;
    at = parent->position;
  }
  out->kind = kind;
  out->target = target->handle;
  out->position = at;
  out->team = squad_spawn_node_team(node);
  // The node's squads stay with their icon when emptied (flags bit 0 clear).
  out->flags = 0;
  // Tied-up squads need a request bit besides their orders, so the flag is added to what the
  // caller already has in the word.
  if (kind == ORDERS_KIND_TIED_UP) *request_flags |= ORDERS_REQUEST_TIED_UP;
  return true;
}

void squad_request_flags(const object_squad_spawn_node* node, int map_icon_mode, squad_spawn_info* info) {
  const uint32_t f = node->flags;
  if (f & SQUAD_NODE_NO_REASSIGNMENT) info->squad_flags |= SQUAD_NO_REASSIGNMENT;
  // Reads the orders' kind, so squad_node_orders has to fill the orders before this is called.
  if (info->orders.kind == ORDERS_KIND_ROADBLOCK) info->squad_flags |= SQUAD_ALWAYS_BOARD;
  if (f & SQUAD_NODE_HANDS_OFF_RAID) info->squad_flags |= SQUAD_HANDS_OFF_RAID;
  if (map_icon_mode == 1) info->squad_flags |= SQUAD_ICON_MODE_1;
  // Mode 2 includes the bit of mode 1; other modes add neither.
  if (map_icon_mode == 2) info->squad_flags |= SQUAD_ICON_MODE_1 | SQUAD_ICON_MODE_2;
  if (f & SQUAD_NODE_IS_HIGH_TAG) info->squad_flags |= SQUAD_NODE_HIGH_TAG;
  // The mission bit needs both a high tag and a running mission, so a squad spawned before the
  // mission starts does not get it.
  if ((f & SQUAD_NODE_IS_HIGH_TAG) && mission_running()) info->squad_flags |= SQUAD_MISSION;
  if (f & SQUAD_NODE_RAID_SPAWN) info->human_flags0 |= HUMAN_FLAG_RAID_SPAWN;
  if (f & SQUAD_NODE_MINER) info->human_flags0 |= HUMAN_FLAG_MINER;
  if (f & SQUAD_NODE_SAFEHOUSE_VIP) info->human_flags0 |= HUMAN_FLAGS_VIP;
  if (f & SQUAD_NODE_RADIO_OPERATOR) {
    info->human_flags0 |= HUMAN_FLAGS_RADIO;
    info->request_word4 |= REQUEST_WORD4_RADIO;
  }
}

void link_forget(object_handle spawned) {
  for (node_link& l : g_links)
    if (l.spawned == spawned) l = node_link{};
}

bool vehicle_is_group_type(const object_vehicle_spawn_node* node, const spawn_vehicle_view& v) {
  return vehicle_group_has_type(node->group, v.type);
}

// Whether one of the group's types is a walker.
bool group_has_walker(const spawn_vehicle_group* group) {
  const char* types[VEHICLE_GROUP_TYPES_MAX];
  // One walker among the types is enough to mark the whole group, since the type that will be
  // drawn is not known when the node is read.
  const int n = vehicle_group_types(group, types, VEHICLE_GROUP_TYPES_MAX);
  for (int i = 0; i < n; ++i)
    if (hooks().vehicle_type_is_walker(types[i])) return true;
  return false;
}

// One of the group's types, uniformly drawn (no draw for a group of one); null for none.
const char* group_any_type(const spawn_vehicle_group* group) {
  const char* types[VEHICLE_GROUP_TYPES_MAX];
  const int n = vehicle_group_types(group, types, VEHICLE_GROUP_TYPES_MAX);
  if (n <= 0) return nullptr;
  // Both ends of the range can be drawn, hence n - 1. Skipping the draw for a single type leaves
  // the random sequence untouched.
  return types[n == 1 ? 0 : random_int_range(0, n - 1)];
}

// Spawns a vehicle of the type for the node through the population's request; 0, 1 or 2.
int run_vehicle_request(object_vehicle_spawn_node* node, const char* type, uint32_t flags) {
  squad_vehicle_request request;
  request.group = node->group;
  request.vehicle_type = type;
  request.position = node->position;
  request.orientation = node->orientation;
  request.flags = flags;
  // The flag and the start node go together: a request without a parent has neither.
  if (node->parent_handle != OBJECT_HANDLE_NONE) request.flags |= VEHICLE_REQUEST_PARENT;
  request.start_node = node->parent_handle;
  if (g_pass.process_now) request.vehicle_flags[1] |= VEHICLE_REQUEST_NOW;
  const int answer = squad_vehicle_request_run(&request);
  // Only 0 means a vehicle was made, and only then does the node take the handle and the link. The
  // callers read 1 as not ready yet and any other answer as refused.
  if (answer == 0) {
    node->vehicle = request.vehicle;
    hooks().vehicle_mark_spawned(request.vehicle);
    spawn_node_link_set(request.vehicle, node->handle);
  }
  return answer;
}

}  // namespace

// ---- casts and names ----

bool spawn_node_is_high_tag(object_handle handle) { return ((handle >> 16) & 0xffu) >= 0x80u; }

float spawn_node_probability(const spawn_node_common& node) {
  // The hour is read at the moment of the draw, so the same node can answer differently before and
  // after nightfall.
  return night_now() ? node.night_spawn_prob : node.spawn_prob;
}

object_vehicle_spawn_node* vehicle_spawn_node_from_object(object* o) {
  return level_object_cast(o, g_vehicle_nodes, VEHICLE_SPAWN_NODE_TYPE);
}
object_npc_spawn_node* npc_spawn_node_from_object(object* o) {
  return level_object_cast(o, g_npc_nodes, NPC_SPAWN_NODE_TYPE);
}
object_turret_spawn_node* turret_spawn_node_from_object(object* o) {
  return level_object_cast(o, g_turret_nodes, TURRET_SPAWN_NODE_TYPE);
}
object_squad_spawn_node* squad_spawn_node_from_object(object* o) {
  return level_object_cast(o, g_squad_nodes, SQUAD_SPAWN_NODE_TYPE);
}
object_squad_spawn_node* squad_spawn_node_from_handle(object_handle handle) {
  return squad_spawn_node_from_object(object_from_handle(handle));
}

void object_vehicle_spawn_node::release() { g_vehicle_nodes.release(this); }
void object_npc_spawn_node::release() { g_npc_nodes.release(this); }
void object_turret_spawn_node::release() { g_turret_nodes.release(this); }
void object_squad_spawn_node::release() { g_squad_nodes.release(this); }

int orders_kind_from_name(const char* name) {
  // The position in the table is the orders' kind, so entries must not be moved. Kinds that are
  // null here have no name and can be asked for only through the numeric id.
  static const char* const kind_names[ORDERS_KIND_MAX + 1] = {
      "Default",      "Defend",   "Attack", nullptr,     nullptr,  nullptr,     nullptr,
      nullptr,        nullptr,    "Fodder", "Terrorize", "Wait",   "Roadblock", "Trapped",
      "Trapped Jail", "Drive By", "Fly By", "Drop-off",  "Tied Up"};
  // A null name skips the loop and gives -1, as an unknown one does. Case is ignored, so "drive
  // by" finds 15.
  for (int i = 0; name && i <= ORDERS_KIND_MAX; ++i)
    if (kind_names[i] && strcasecmp(kind_names[i], name) == 0) return i;
  return -1;
}

int respawn_speed_from_name(const char* name) {
  static const char* const speed_names[] = {"None", "Slow", "Medium", "Fast"};
  for (int i = 0; name && i < 4; ++i)
    if (strcasecmp(speed_names[i], name) == 0) return i;
  return -1;
}

// Hours 6 to 17 are day; 18 is already night.
bool is_daytime(int hour) { return hour >= 6 && hour < 18; }

object_handle spawn_node_link(object_handle spawned) {
  for (const node_link& l : g_links)
    if (l.spawned == spawned && spawned != OBJECT_HANDLE_NONE) return l.node;
  return OBJECT_HANDLE_NONE;
}

void spawn_node_link_set(object_handle spawned, object_handle node) {
  if (spawned == OBJECT_HANDLE_NONE) return;
  // An object has one link at a time: the old one goes before the new one is written, and giving
  // no node simply removes it.
  link_forget(spawned);
  if (node == OBJECT_HANDLE_NONE) return;
  // A free entry, else one whose object is gone.
  for (node_link& l : g_links)
    if (l.spawned == OBJECT_HANDLE_NONE || !object_from_handle(l.spawned)) {
      l = node_link{spawned, node};
      return;
    }
}

// ---- vehicle nodes ----

bool object_vehicle_spawn_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) return true;
  // Reading starts the node afresh, so flags and the vehicle left from an earlier read cannot leak
  // into the new state; find_linked brings the vehicle back at the end.
  flags = 0;
  vehicle = OBJECT_HANDLE_NONE;
  read_probabilities(block, this);
  char name[64] = "";
  level_object_read_string(block, pk_spawn_set, name, sizeof name);
  group = spawn_vehicle_group_find(name);
  // A node without a group has nothing to spawn, so the read fails here and the code further on
  // can use the group without testing it.
  if (!group) return msg_set("vehicle spawn node 0x%08x: no vehicle spawn group \"%s\"", handle, name), false;
  if (read_flag(block, pk_special_vehicle)) flags |= VEHICLE_NODE_SPECIAL;
  if (read_flag(block, pk_disable_ambient_parking)) flags |= VEHICLE_NODE_NO_PARKING;
  if (parent_type(this) == DELIVERY_NODE_OBJECT_TYPE) flags |= VEHICLE_NODE_DELIVERY_PARENT;
  if (read_flag(block, pk_player_vehicle_respawn)) flags |= VEHICLE_NODE_PLAYER_RESPAWN;
  if (group_has_walker(group)) flags |= VEHICLE_NODE_WALKER;
  // In a match the host spawns without a roll, so the group's vehicle is asked for as soon as the
  // node is read.
  if (multi_match_active()) population_request_resources(group->vehicle_type);
  vehicle = find_linked(handle, VEHICLE_OBJECT_TYPE, position, NODE_LINK_RADIUS);
  return true;
}

bool object_vehicle_spawn_node::stream_in_out(bool in) {
  object::stream_in_out(in);
  if (is_being_destroyed()) return true;
  if (in) {
    if (!multi_match_active()) {
      vehicle_spawn_node_roll(this);
    } else if (multi_is_host()) {
      // A host's node wants its vehicle on each stream-in, whatever its probability. A client does
      // nothing, as the host decides.
      flags |= SPAWN_NODE_WANTS;
      g_pass.pending |= SPAWN_PENDING_VEHICLES;
    }
    return true;
  }
  // Leaving the area takes the parked vehicle along, but only if the player is at least 100 m away
  // and the vehicle within 20 m of its node. One driven 25 m off stays, as does the player's
  // mission vehicle while a mission runs.
  if (!multi_match_active() && distance_to_player(position) >= STREAM_OUT_PLAYER_DISTANCE) {
    const object* v = vehicle_alive(vehicle) ? object_from_handle(vehicle) : nullptr;
    if (v && vector3_distance(v->position, position) <= STREAM_OUT_VEHICLE_RADIUS &&
        !(mission_running() && hooks().player_mission_vehicle(vehicle)))
      destroy_handle(vehicle);
  }
  // Cleared on leaving so that the next stream-in draws again.
  flags &= ~SPAWN_NODE_ROLLED;
  return true;
}

void object_vehicle_spawn_node::on_parent_event(int event) {
  if (event == PARENT_EVENT_DESTROYED) object_destroy(this, &world_main(), false);
}

void vehicle_spawn_node_roll(object_vehicle_spawn_node* node) {
  // A wreck does not count as existing: the node forgets it and may roll a replacement, unlike a
  // character node, which waits for the body to go.
  const bool exists = vehicle_alive(node->vehicle);
  if (!exists) node->vehicle = OBJECT_HANDLE_NONE;
  roll(node, exists, SPAWN_PENDING_VEHICLES);
}

object_handle vehicle_spawn_node_spawn(object_vehicle_spawn_node* node) {
  // The wish is taken back first, so each refusal below ends it until a new roll; the places that
  // want another try set it again.
  node->flags &= ~SPAWN_NODE_WANTS;
  if ((node->flags & SPAWN_NODE_DISABLED_ANY) || node->is_being_destroyed()) return OBJECT_HANDLE_NONE;
  const bool high = spawn_node_is_high_tag(node->handle);
  if (!high) {
    if (player_vehicle_near(node)) return OBJECT_HANDLE_NONE;
    // The near-player and walker refusals apply to ordinary nodes; those with a high tag spawn
    // regardless.
    if ((node->flags & VEHICLE_NODE_WALKER) && !g_pass.walkers_allowed) return OBJECT_HANDLE_NONE;
  }
  if (vehicle_alive(node->vehicle)) return node->vehicle;
  if (!parent_alive(node)) return OBJECT_HANDLE_NONE;
  const bool respawn = (node->flags & VEHICLE_NODE_PLAYER_RESPAWN) != 0;
  const char* type = nullptr;
  if (respawn) {
    // A respawn node needs an immediate pass, a chosen vehicle and to be the nearest of its sort.
    // Otherwise several in range would each produce the player's vehicle.
    if (!g_pass.process_now || !g_pass.respawn_vehicle[0] || nearest_respawn_node() != node) return OBJECT_HANDLE_NONE;
    type = g_pass.respawn_vehicle;
  } else {
    // The population's choice from the group (a special node's by the group's special choice);
    // while none of its types is ready the node waits, as for a request not ready yet.
    type = vehicle_node_type_for(node->group, (node->flags & VEHICLE_NODE_SPECIAL) != 0, mission_running());
    if (!type) {
      // Only the flag is set here: the pending bit is still on, since spawn_wanted drops it after
      // counting the nodes that want to spawn.
      node->flags |= SPAWN_NODE_WANTS;
      return OBJECT_HANDLE_NONE;
    }
  }
  uint32_t flags = VEHICLE_REQUEST_FLAGS;
  if (high) flags |= VEHICLE_REQUEST_HIGH_TAG;
  const int answer = run_vehicle_request(node, type, flags);
  // With 1 the node tries again in the next pass. Another refusal leaves the flag off, and the
  // node waits for its next roll.
  if (answer == 1) node->flags |= SPAWN_NODE_WANTS;
  if (answer != 0) return OBJECT_HANDLE_NONE;
  if (respawn) {
    hooks().player_set_last_vehicle(node->vehicle);
    // Emptying the name keeps a later node from making the same vehicle again.
    g_pass.respawn_vehicle[0] = '\0';
  }
  return node->vehicle;
}

bool vehicle_spawn_node_spawn_multi(object_vehicle_spawn_node* node) {
  if (!multi_match_active() || !multi_is_host()) return false;
  if (vehicle_alive(node->vehicle)) return false;
  // A type of the group's loaded ones.
  const char* type = vehicle_node_type_for(node->group, false, mission_running());
  // While no type of the group is loaded the answer is set to 1 by hand, as if the request itself
  // were not ready, and the caller gets false.
  const int answer = type ? run_vehicle_request(node, type, VEHICLE_REQUEST_MULTI_FLAGS) : 1;
  if (answer == 0) return true;
  // missing: the blocked spot's clean-up (unoccupied vehicles, loose items, debris and effects in
  // the node's box, through the spatial queries of those classes); the spot stays as it is.
  return false;
}

void vehicle_spawn_node_track_parked(object_vehicle_spawn_node* node) {
  constexpr uint32_t SKIP = SPAWN_NODE_DISABLED_ANY | VEHICLE_NODE_NO_PARKING | VEHICLE_NODE_DELIVERY_PARENT;
  // These nodes take no foreign vehicles: disabled ones, those marked against parking, children of
  // delivery nodes and safehouses, and ones with a high tag.
  if ((node->flags & SKIP) || spawn_node_is_high_tag(node->handle) || parent_type(node) == SAFEHOUSE_OBJECT_TYPE)
    return;
  spawn_vehicle_view v;
  if (node->vehicle != OBJECT_HANDLE_NONE) {
    // A vehicle driven out of the parking radius is let go and its link removed, so the node
    // counts as empty for the roll later in the same pass. A vehicle the hook cannot describe
    // stays held.
    if (hooks().vehicle(node->vehicle, &v) && vector3_distance(v.position, node->position) > PARKED_RADIUS) {
      link_forget(node->vehicle);
      node->vehicle = OBJECT_HANDLE_NONE;
    }
    // A node that held a vehicle adopts none in this pass, even when it has just let its own go.
    return;
  }
  object_handle near[16];
  const int n = hooks().vehicles_near(node->position, PARKED_RADIUS, near, 16);
  for (int i = 0; i < n; ++i) {
    // A vehicle must be alive, empty, without a link and of a type the node could have spawned.
    // The link test keeps two neighbouring nodes from claiming the same one.
    if (!hooks().vehicle(near[i], &v) || !v.alive || v.occupied || spawn_node_link(near[i]) != OBJECT_HANDLE_NONE ||
        !vehicle_is_group_type(node, v))
      continue;
    node->vehicle = near[i];
    spawn_node_link_set(near[i], node->handle);
    return;
  }
}

bool vehicle_spawn_node_in_range(const vector3& point, const object_vehicle_spawn_node* node) {
  return node && vector3_distance(point, node->position) <= VEHICLE_NODE_RANGE;
}

// ---- character nodes ----

bool object_npc_spawn_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) return true;
  flags = 0;
  npc = OBJECT_HANDLE_NONE;
  read_probabilities(block, this);
  char name[64] = "";
  level_object_read_string(block, pk_spawn_set, name, sizeof name);
  character_spawn_group group;
  // An unknown group fails the read. The found group is a local, so the parts needed later are
  // copied into the node.
  if (!character_spawn_group_find(name, &group))
    return msg_set("npc spawn node 0x%08x: no character spawn group \"%s\"", handle, name), false;
  character = group.character;
  group_team = group.team;
  group_checksum = group.checksum;
  if (read_flag(block, pk_special_npc)) flags |= NPC_NODE_SPECIAL;
  if (read_flag(block, pk_dead_body)) flags |= NPC_NODE_DEAD_BODY;
  if (group.hostage) {
    flags |= NPC_NODE_HOSTAGE;
    // With both chances at 0 the draw cannot be won, so the passes leave a hostage node empty; its
    // character needs a direct call to npc_spawn_node_spawn.
    spawn_prob = night_spawn_prob = 0.0f;
  }
  npc = find_linked(handle, OBJECT_TYPE_HUMAN, position, NODE_LINK_RADIUS);
  return true;
}

bool object_npc_spawn_node::stream_in_out(bool in) {
  object::stream_in_out(in);
  if (is_being_destroyed()) return true;
  if (in) {
    npc_spawn_node_roll(this);
    return true;
  }
  const object* n = object_from_handle(npc);
  // The character goes only if the player is at least 100 m from the node and it stands within 30
  // m of it, so one that has walked further off stays in the world.
  if (n && distance_to_player(position) >= STREAM_OUT_PLAYER_DISTANCE &&
      vector3_distance(n->position, position) <= STREAM_OUT_NPC_RADIUS)
    destroy_handle(npc);
  flags &= ~SPAWN_NODE_ROLLED;
  return true;
}

void object_npc_spawn_node::on_parent_event(int event) {
  if (event == PARENT_EVENT_DESTROYED) object_destroy(this, &world_main(), false);
}

void npc_spawn_node_roll(object_npc_spawn_node* node) {
  // A body counts as existing as long as its object is there, so a killed character is not
  // replaced before its body has been removed.
  const bool exists = object_from_handle(node->npc) != nullptr;
  if (!exists) node->npc = OBJECT_HANDLE_NONE;
  if (!exists && liberated_refusal(node->handle, node->group_team, node->position)) {
    // Marked as rolled without a draw, so the refusal holds until the node goes out of range and
    // is not asked for again in each pass.
    node->flags |= SPAWN_NODE_ROLLED;
    return;
  }
  roll(node, exists, SPAWN_PENDING_NPCS);
}

object_handle npc_spawn_node_spawn(object_npc_spawn_node* node) {
  node->flags &= ~SPAWN_NODE_WANTS;
  if ((node->flags & SPAWN_NODE_DISABLED_ANY) || node->is_being_destroyed()) return OBJECT_HANDLE_NONE;
  object* current = object_from_handle(node->npc);
  // A living character is kept, and for a dead-body node a dead one too, since the body is what
  // the node was meant to show.
  if (current && !current->is_being_destroyed() && (!current->is_dead() || (node->flags & NPC_NODE_DEAD_BODY)))
    return node->npc;
  if (!parent_alive(node)) return OBJECT_HANDLE_NONE;
  const void* character = node->character;
  // A group that names no character leaves the choice to the population, by team. When that has
  // none either, the node gives up until its next roll.
  if (!character) character = population_character_for_team(node->group_team, false);
  if (!character) return OBJECT_HANDLE_NONE;
  character_spawn_request request;
  request.position = node->position;
  request.orientation = node->orientation;
  request.anchor = node->parent_handle;
  if (g_pass.process_now) request.flags |= CHARACTER_REQUEST_NOW;
  if (node->flags & NPC_NODE_HOSTAGE) request.flags |= CHARACTER_REQUEST_HOSTAGE;
  request.characters[0] = character;
  request.count = 1;
  const int answer = character_spawn_request_run(&request);
  // Another try is wanted only for 1. The clean-up below also runs in that case, so repeated tries
  // do not leave half-made characters behind.
  if (answer == 1) node->flags |= SPAWN_NODE_WANTS;
  // A refused request may still have made the character: the node owns it and lets it go.
  if (answer != 0 && request.created[0] != OBJECT_HANDLE_NONE)
    object_destroy_by_handle(request.created[0], &world_main(), false);
  if (answer != 0 || request.created[0] == OBJECT_HANDLE_NONE) return OBJECT_HANDLE_NONE;
  node->npc = request.created[0];
  if (object* made = object_from_handle(node->npc)) made->flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
  // The link comes before the kill, so the body can be found again through it when the node is
  // read anew.
  spawn_node_link_set(node->npc, node->handle);
  // A "dead_body" node's character is made and killed at once: the node keeps its body.
  if (node->flags & NPC_NODE_DEAD_BODY) hooks().character_kill(node->npc);
  return node->npc;
}

// ---- turret nodes ----

bool object_turret_spawn_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) return true;
  flags = 0;
  turret = OBJECT_HANDLE_NONE;
  read_probabilities(block, this);
  turret_type[0] = '\0';
  level_object_read_string(block, pk_turret_type, turret_type, sizeof turret_type);
  // The type is checked when the block is read, so a misspelt one fails the load and not a later
  // spawn.
  if (!hooks().turret_type_known(turret_type))
    return msg_set("turret spawn node 0x%08x: no turret type \"%s\"", handle, turret_type), false;
  rotation_limit = 0.0f;
  level_object_read_float(block, pk_rotation_limit, &rotation_limit);
  if (handle_runtime_tag(handle)) {
    // Nodes made during play carry this tag; the flags mark them as such and keep them apart from
    // those the zone's own state covers.
    flags |= TURRET_NODE_RUNTIME_HANDLE;
    flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
  }
  turret = find_linked(handle, TURRET_OBJECT_TYPE, position, NODE_LINK_RADIUS);
  return true;
}

bool object_turret_spawn_node::stream_in_out(bool in) {
  object::stream_in_out(in);
  if (is_being_destroyed()) return true;
  if (in) {
    if (!multi_match_active()) {
      turret_spawn_node_roll(this);
    } else if (multi_is_host()) {
      // As with vehicles, a host's turret appears without a roll and a client waits for the host.
      flags |= SPAWN_NODE_WANTS;
      g_pass.pending |= SPAWN_PENDING_TURRETS;
    }
    return true;
  }
  flags &= ~SPAWN_NODE_ROLLED;
  return true;
}

// Nodes that a roadblock laid out go with it.
void object_turret_spawn_node::on_parent_event(int event) {
  if (event == PARENT_EVENT_DESTROYED) object_destroy(this, &world_main(), false);
}

void turret_spawn_node_roll(object_turret_spawn_node* node) {
  // A destroyed turret whose object is still there counts as existing, so a wreck is not replaced
  // by an ordinary roll.
  const bool exists = object_from_handle(node->turret) != nullptr;
  if (!exists) node->turret = OBJECT_HANDLE_NONE;
  roll(node, exists, SPAWN_PENDING_TURRETS);
}

object_handle turret_spawn_node_spawn(object_turret_spawn_node* node) {
  node->flags &= ~SPAWN_NODE_WANTS;
  // A disabled node answers with the turret it already has, where the vehicle and character nodes
  // answer none.
  if ((node->flags & SPAWN_NODE_DISABLED_ANY) || node->is_being_destroyed()) return node->turret;
  if (living(node->turret, TURRET_OBJECT_TYPE)) return node->turret;
  // Whatever is left of the old turret is cleared away before the new one is made, so that two do
  // not stand in one place.
  destroy_handle(node->turret);
  node->turret = OBJECT_HANDLE_NONE;
  if (!parent_alive(node)) return OBJECT_HANDLE_NONE;
  const object_handle made = hooks().turret_create(node->turret_type, node->position, node->orientation,
                                                   node->rotation_limit, node->parent_handle);
  object* t = object_from_handle(made);
  if (!t) return OBJECT_HANDLE_NONE;
  // The new turret is flagged to go when it streams out, so stream_in_out needs no clean-up of its
  // own for it.
  t->flags_a |= OBJECT_A_NOT_IN_ZONE_STATE | OBJECT_A_REMOVE_ON_STREAM_OUT;
  node->turret = made;
  spawn_node_link_set(made, node->handle);
  return made;
}

// ---- squad nodes ----

void object_squad_spawn_node::get_local_bbox(vector3* min, vector3* max) {
  // Until a parent event has measured the children, the node has the plain object's box.
  if (!has_local_box) {
    object::get_local_bbox(min, max);
    return;
  }
  *min = local_box.min;
  *max = local_box.max;
}

bool object_squad_spawn_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) return true;
  flags = 0;
  squad = last_vehicle = OBJECT_HANDLE_NONE;
  orders = -1;
  respawn_time = timestamp{};
  has_local_box = false;
  read_probabilities(block, this);
  squad_node_block b;
  // The values are read into a separate block first and checked, so that flags can be derived from
  // them together below.
  if (!read_squad_node_block(block, &b))
    return msg_set("squad spawn node 0x%08x: default orders %d outside 0..%d", handle, b.default_orders,
                   ORDERS_KIND_MAX),
           false;
  definition = squad_definition_from_name(b.definition);
  if (!definition) return msg_set("squad spawn node 0x%08x: no squad definition \"%s\"", handle, b.definition), false;
  // The vehicle type in the block counts only when the squad is meant to have a vehicle. An
  // unknown group is no error here: the squad simply goes on foot.
  vehicle_group = b.squad_vehicle ? spawn_vehicle_group_find(b.vehicle_type) : nullptr;
  default_orders = b.default_orders;
  respawn_speed = b.respawn_speed;
  map_icon_type = b.map_icon_type;
  spawn_kind = definition->team < 0 ? 0 : definition->team;
  const bool high = spawn_node_is_high_tag(handle);
  flags = b.flags & ~SQUAD_NODE_NO_REASSIGNMENT;
  // The bit is taken out and put back by rule: a high tag or a safehouse VIP sets it even when the
  // block does not ask for it.
  if (high || (b.flags & (SQUAD_NODE_NO_REASSIGNMENT | SQUAD_NODE_SAFEHOUSE_VIP))) flags |= SQUAD_NODE_NO_REASSIGNMENT;
  if (high) flags |= SQUAD_NODE_IS_HIGH_TAG;
  if (!vehicle_group) flags &= ~SQUAD_NODE_SPECIAL_VEHICLE;
  // A cached form of the team test for nodes without a high tag; the alert rules use it to keep
  // team-2 squads away from level 2 up.
  if (!high && definition->team == 2) flags |= SQUAD_NODE_TEAM_2;
  if (handle_runtime_tag(handle)) {
    // The node itself and its parents are searched, so a squad node counts as part of a roadblock
    // at whatever depth it hangs.
    for (const object* o = this; o; o = object_from_handle(o->parent_handle))
      if (o->type == ROADBLOCK_NODE_OBJECT_TYPE) flags |= SQUAD_NODE_ROADBLOCK;
    flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
  }
  // Squads of an ambush region do not come from the passes: with both chances at 0 no draw can be
  // won.
  if (parent_type(this) == AMBUSH_REGION_OBJECT_TYPE) spawn_prob = night_spawn_prob = 0.0f;
  if (flags & SQUAD_NODE_RADIO_OPERATOR) {
    // A radio operator goes alone and on foot, so the other roles and the vehicle are dropped.
    // This has to come before the VIP test, which then no longer applies to a node that names
    // both.
    flags &= ~(SQUAD_NODE_MINER | SQUAD_NODE_SAFEHOUSE_VIP | SQUAD_NODE_SPECIAL_NPC | SQUAD_NODE_SPECIAL_VEHICLE);
    vehicle_group = nullptr;
  }
  if (flags & SQUAD_NODE_SAFEHOUSE_VIP) {
    // A VIP is not left to chance: the rolls cannot bring one, and the roles that would change the
    // person or add a vehicle are removed.
    spawn_prob = night_spawn_prob = 0.0f;
    flags &= ~(SQUAD_NODE_RAID_SPAWN | SQUAD_NODE_MINER | SQUAD_NODE_SPECIAL_NPC | SQUAD_NODE_SPECIAL_VEHICLE);
    flags |= SQUAD_NODE_NO_REASSIGNMENT;
    vehicle_group = nullptr;
  }
  // A living squad that names the node is the node's squad.
  squads_each([this](object_squad* s) {
    // Squads outlive their nodes, so a node read again looks for one that still carries its
    // handle; the first living match is kept. Without this the next roll would add a second squad.
    if (squad == OBJECT_HANDLE_NONE && s->node_handle == handle && !s->is_being_destroyed() && !squad_is_dead(s))
      squad = s->handle;
  });
  return true;
}

bool object_squad_spawn_node::stream_in_out(bool in) {
  object::stream_in_out(in);
  if (is_being_destroyed()) return true;
  if (in) {
    squad_spawn_node_roll(this);
    return true;
  }
  // The next stream-in is then a new roll, which finds the squad still alive if it was kept.
  flags &= ~SPAWN_NODE_ROLLED;
  // missing: the objects' keep flag; every node detaches its squad here.
  if (!spawn_node_is_high_tag(handle)) return true;
  object_squad* s = squad_from_handle(squad);
  squad = OBJECT_HANDLE_NONE;
  if (!s) return true;
  squad_drop_orders(s, orders);
  if (s->squad_flags & SQUAD_VIRTUAL) squad_destroy(s);
  return true;
}

void object_squad_spawn_node::on_destroy() {
  object::on_destroy();
  if (object_squad* s = squad_from_handle(squad))
    if ((s->squad_flags & SQUAD_VIRTUAL) && !s->is_being_destroyed()) squad_destroy(s);
  squad = OBJECT_HANDLE_NONE;
  orders_free_by_id(orders);
  orders = -1;
}

void object_squad_spawn_node::on_parent_event(int event) {
  if (event == PARENT_EVENT_DESTROYED) {
    object_destroy(this, &world_main(), false);
    return;
  }
  // The box of the node and its children (256 at most), relative to the node.
  bbox box = world_box;
  int taken = 0;
  // Reached for events other than the parent's destruction. The world boxes are joined first and
  // brought to the node by subtracting its position: an edge at x = 10 with the node at 12 becomes
  // -2. The node's rotation is not taken out.
  for (object* c = first_child; c && taken < SQUAD_NODE_CHILDREN_MAX; c = object_next_child(this, c), ++taken) {
    box.min = vector3{std::min(box.min.x, c->world_box.min.x), std::min(box.min.y, c->world_box.min.y),
                      std::min(box.min.z, c->world_box.min.z)};
    box.max = vector3{std::max(box.max.x, c->world_box.max.x), std::max(box.max.y, c->world_box.max.y),
                      std::max(box.max.z, c->world_box.max.z)};
  }
  local_box.min = box.min - position;
  local_box.max = box.max - position;
  has_local_box = true;
}

void squad_spawn_node_roll(object_squad_spawn_node* node) {
  const bool exists = living_squad(node) != nullptr;
  if (!exists) node->squad = OBJECT_HANDLE_NONE;
  const int32_t team = squad_spawn_node_team(node);
  // Suppression and liberation stop new squads only: when one is alive the roll goes ahead and
  // merely marks the node.
  if (!exists && (g_pass.suppressed || liberated_refusal(node->handle, team, node->position))) {
    node->flags |= SPAWN_NODE_ROLLED;
    return;
  }
  roll(node, exists, SPAWN_PENDING_SQUADS);
}

object_handle squad_spawn_node_spawn(object_squad_spawn_node* node, int32_t reason, int map_icon_mode) {
  if (!node) return OBJECT_HANDLE_NONE;
  node->flags &= ~SPAWN_NODE_WANTS;
  if ((node->flags & SPAWN_NODE_DISABLED_ANY) || node->is_being_destroyed()) return node->squad;
  // Checked again here because the alert can rise between the roll and the spawn, for instance
  // while the node waits for its characters.
  if ((node->flags & SQUAD_NODE_TEAM_2) && alert_level() >= 2) return OBJECT_HANDLE_NONE;
  const int32_t team = squad_spawn_node_team(node);
  if (!spawn_node_is_high_tag(node->handle) && team >= 0 && team < TEAMS_MAX && g_pass.team_block[team])
    return OBJECT_HANDLE_NONE;
  if (living_squad(node)) return node->squad;
  node->squad = OBJECT_HANDLE_NONE;
  // A squad whose character types are not in memory yet waits for them (the spawn type policies
  // preload the nearest waiting node's types).
  if (!population_spawn_hooks_get().squad_node_types_ready(node)) {
    // The flag goes back on, so the pass asks again, and nothing of the node besides the lost
    // squad has been changed.
    node->flags |= SPAWN_NODE_WANTS;
    return OBJECT_HANDLE_NONE;
  }
  squad_spawn_info info;
  if (!squad_node_orders(node, &info.orders, &info.request_flags)) return OBJECT_HANDLE_NONE;
  info.position = node->position;
  info.orientation = node->orientation;
  // A respawned squad arrives from a reinforcement position away from the node. If none is found
  // the due flag stays set, so the next try looks for one again. An immediate pass puts the squad
  // at the node itself.
  if ((node->flags & SQUAD_NODE_RESPAWN_DUE) && !g_pass.process_now &&
      !reinforcement_position_find(team, node->position, node->vehicle_group != nullptr, &info.position,
                                   &info.orientation))
    return OBJECT_HANDLE_NONE;
  node->flags &= ~SQUAD_NODE_RESPAWN_DUE;
  info.group = node->vehicle_group;
  info.definition = node->definition;
  info.node = node->handle;
  info.reason = reason;
  info.map_icon_type = node->map_icon_type;
  squad_request_flags(node, map_icon_mode, &info);
  const int answer = squad_spawn_request_run(&info);
  // A request that is not ready is repeated in the next pass. The due flag is already cleared by
  // then, so that try starts from the node's own position.
  if (answer == 1) node->flags |= SPAWN_NODE_WANTS;
  object_squad* s = answer == 0 ? squad_from_handle(info.squad) : nullptr;
  if (!s) return OBJECT_HANDLE_NONE;
  // The timer is cleared only after a spawn; the next pass that finds the squad dead starts a new
  // delay.
  node->respawn_time = timestamp{};
  s->flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
  node->squad = s->handle;
  if (s->vehicle != OBJECT_HANDLE_NONE) node->last_vehicle = s->vehicle;
  // The previous orders are freed unless the new squad was given the same ones, in which case -1
  // is passed so that orders in use are not freed.
  orders_free_by_id(node->orders == info.orders_id ? -1 : node->orders);
  node->orders = info.orders_id;
  return node->squad;
}

void squad_spawn_node_respawn_timer(object_squad_spawn_node* node, bool now) {
  if (now) {
    timestamp_set(node->respawn_time, 0);
  } else if (mission_running() || node->respawn_speed <= RESPAWN_SPEED_NONE) {
    return;
  }
  if (living_squad(node)) return;
  // The first call without a squad starts the delay and later ones watch it. Once it has run out
  // the flags are set again in each pass until a spawn clears the time, so a lost roll is followed
  // by another.
  if (timestamp_valid(node->respawn_time)) {
    if (timestamp_elapsed(node->respawn_time)) {
      node->flags &= ~SPAWN_NODE_ROLLED;
      node->flags |= SQUAD_NODE_RESPAWN_DUE;
    }
    return;
  }
  // The clamp keeps the speed inside the delay table, also for a node without a speed that got
  // here by force.
  const int speed = std::clamp(node->respawn_speed, RESPAWN_SPEED_NONE, RESPAWN_SPEED_FAST);
  timestamp_set(node->respawn_time, RESPAWN_DELAY_MS[speed]);
}

void squad_spawn_node_reroll(object_squad_spawn_node* node) {
  if (node->flags & SQUAD_NODE_IS_HIGH_TAG) return;
  // Used when day turns to night or back: the new probability decides whether the node may bring a
  // squad or has to let its present one go. Nodes with a high tag keep theirs.
  if (random_unit_float() < spawn_node_probability(*node))
    squad_spawn_node_respawn_timer(node, true);
  else
    squad_spawn_node_release_squad(node);
}

object_squad* squad_spawn_node_assign_squad(object_handle squad, object_squad_spawn_node* node) {
  object_squad* s = squad_from_handle(squad);
  if (!s || !node) return s;
  // Both sides are set together: the squad's handle of its node lets a node read again find it,
  // and the node's handle keeps it from spawning another.
  s->node_handle = node->handle;
  node->squad = s->handle;
  return s;
}

void squad_spawn_node_release_squad(object_squad_spawn_node* node) {
  // The squad is looked up before the handle is cleared, and the node is free before the members
  // are released.
  object_squad* s = living_squad(node);
  node->squad = OBJECT_HANDLE_NONE;
  if (s) squad_release_members(s, 0, OBJECT_HANDLE_NONE, true);
}

int32_t squad_spawn_node_team(const object_squad_spawn_node* node) {
  return node && node->definition ? node->definition->team : -1;
}

object_handle squad_spawn_node_vehicle(const object_squad_spawn_node* node) {
  if (!node) return OBJECT_HANDLE_NONE;
  if (const object_squad* s = squad_from_handle(node->squad))
    if (s->vehicle != OBJECT_HANDLE_NONE) return s->vehicle;
  return node->last_vehicle;
}

spawn_node_common* spawn_node_common_of(object* o) {
  if (auto* v = vehicle_spawn_node_from_object(o)) return v;
  if (auto* n = npc_spawn_node_from_object(o)) return n;
  if (auto* t = turret_spawn_node_from_object(o)) return t;
  if (auto* s = squad_spawn_node_from_object(o)) return s;
  return nullptr;
}

// Sets a bit of its own, apart from the one for missions, so the clear functions further down do
// not enable a node switched off here. Objects that are no spawn nodes are passed over.
void spawn_node_set_disabled(object* o, bool on) {
  spawn_node_common* common = spawn_node_common_of(o);
  if (!common) return;
  if (on)
    common->flags |= SPAWN_NODE_DISABLED;
  else
    common->flags &= ~SPAWN_NODE_DISABLED;
}

// ---- the pass ----

void spawn_nodes_reset() {
  // Each kind starts as pending, so the first pass looks at all four whether or not a roll was won
  // before it.
  g_pass.pending = SPAWN_PENDING_VEHICLES | SPAWN_PENDING_NPCS | SPAWN_PENDING_SQUADS | SPAWN_PENDING_TURRETS;
  timestamp_set(g_pass.timer, SPAWN_PASS_FIRST_MS);
  // Taking the present state here keeps the first update from treating it as a nightfall and
  // rolling the squads again.
  g_pass.night = night_now() ? 1 : 0;
  g_pass.suppressed = false;
  g_pass.walkers_allowed = true;
  for (bool& b : g_pass.team_block) b = false;
  for (node_link& l : g_links) l = node_link{};
}

void spawn_nodes_update() {
  const int night = night_now() ? 1 : 0;
  // Looked at in each call, ahead of the timer, so squads react to nightfall at once and not with
  // the next pass.
  if (night != g_pass.night) {
    g_pass.night = night;
    each_squad_node(squad_spawn_node_reroll);
  }
  if (!timestamp_elapsed(g_pass.timer)) return;
  timestamp_set_random(g_pass.timer, SPAWN_PASS_MIN_MS, SPAWN_PASS_MAX_MS);
  reroll_for_alert(std::clamp(alert_level(), 0, 3));
  // Parked vehicles are settled before the rolls: an adopted one makes its node count as full, and
  // one driven away frees its node for a draw. Spawning comes last, so winners of this pass can
  // appear in it.
  each_vehicle_node(vehicle_spawn_node_track_parked);
  roll_nodes();
  spawn_wanted();
}

void spawn_nodes_frame_pass(float) { spawn_nodes_update(); }

void spawn_nodes_process_now() {
  g_pass.process_now = true;
  // A zero delay lets the update run its pass in this call; the update then sets the timer to a
  // random delay again.
  timestamp_set(g_pass.timer, 0);
  spawn_nodes_update();
  // Dropped straight after the update, so requests made by later passes are no longer marked as
  // immediate.
  g_pass.process_now = false;
  squads_spawn_near_player();
  hooks().npcs_reset_spawn_bookkeeping();
  hooks().vehicles_reset_spawn_bookkeeping();
  // A vehicle that no respawn node took is forgotten, so it cannot turn up at a later respawn.
  g_pass.respawn_vehicle[0] = '\0';
}

void vehicle_spawn_nodes_clear_mission_disable() {
  each_vehicle_node([](object_vehicle_spawn_node* n) { n->flags &= ~SPAWN_NODE_DISABLED_MISSION; });
}
void npc_spawn_nodes_clear_mission_disable() {
  each_npc_node([](object_npc_spawn_node* n) { n->flags &= ~SPAWN_NODE_DISABLED_MISSION; });
}
void turret_spawn_nodes_clear_mission_disable() {
  each_turret_node([](object_turret_spawn_node* n) { n->flags &= ~SPAWN_NODE_DISABLED_MISSION; });
}
void squad_spawn_nodes_clear_mission_disable() {
  each_squad_node([](object_squad_spawn_node* n) { n->flags &= ~SPAWN_NODE_DISABLED_MISSION; });
  // Clearing the squads' mission disable lifts the general suppression too; the other three
  // functions leave it alone.
  g_pass.suppressed = false;
}

void spawn_nodes_set_suppressed(bool on) { g_pass.suppressed = on; }
void spawn_nodes_set_walkers_allowed(bool on) { g_pass.walkers_allowed = on; }
void spawn_nodes_set_team_block(int team, bool on) {
  if (team >= 0 && team < TEAMS_MAX) g_pass.team_block[team] = on;
}
uint8_t spawn_nodes_pending() { return g_pass.pending; }

// ---- the player's respawn vehicle ----

const char* player_respawn_vehicle() { return g_pass.respawn_vehicle[0] ? g_pass.respawn_vehicle : nullptr; }

void player_respawn_vehicle_set(const char* vehicle_type) {
  // Null and the empty string both clear the choice.
  str_ncopy(g_pass.respawn_vehicle, vehicle_type ? vehicle_type : "", sizeof g_pass.respawn_vehicle);
}

void player_respawn_vehicle_choose() {
  if (multi_match_active()) return;
  g_pass.last_alert = 0;
  g_pass.process_now = false;
  // A vehicle already chosen, for example from a saved game, is kept; otherwise the nearest
  // respawn node's group supplies a random one. It has to be chosen before the immediate pass, as
  // the node spawns nothing without a name.
  if (!g_pass.respawn_vehicle[0]) {
    if (const object_vehicle_spawn_node* node = nearest_respawn_node())
      player_respawn_vehicle_set(group_any_type(node->group));
  }
  // Asked for ahead of the spawn, so the vehicle has time to load before the node requests it.
  if (g_pass.respawn_vehicle[0]) population_request_resources(g_pass.respawn_vehicle);
  population_prepare_team_vehicle_groups(0);
  population_prepare_team_vehicle_groups(1);
}

bool player_respawn_vehicle_save(cfile* file) {
  const char* name = "";
  spawn_vehicle_view v;
  const object_handle last = hooks().player_last_vehicle();
  // The name stays empty for a vehicle that is gone, destroyed or nameless, and for walkers, so
  // the player does not get those back. The life test matters because the last vehicle's handle
  // may outlast it.
  if (last != OBJECT_HANDLE_NONE && hooks().vehicle(last, &v) && v.alive && v.type &&
      !hooks().vehicle_type_is_walker(v.type)) {
    const int32_t vehicle_class = hooks().vehicle_type_class(v.type);
    // Heavy classes 3 and 4 are not handed out again either.
    if (vehicle_class != 3 && vehicle_class != 4) name = v.type;
  }
  return cf_write_string16(name, file) && cf_write_byte(0, file);
}

bool player_respawn_vehicle_parse(const uint8_t* data, size_t size, char* name, size_t name_size, size_t* used) {
  if (size < 2) return msg_set("respawn vehicle: the record is cut short"), false;
  // The length is two bytes, low byte first: 5 and 0 mean five characters, and with the length and
  // one closing byte the record takes 8.
  const size_t n = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
  // Tested before the copy, so a false length cannot read past the data. The next test leaves room
  // for the closing zero: a buffer of 64 takes 63 characters.
  if (n + 3 > size) return msg_set("respawn vehicle: a name of %zu characters runs past the record", n), false;
  if (n >= name_size)
    return msg_set("respawn vehicle: a name of %zu characters (at most %zu)", n, name_size - 1), false;
  memcpy(name, data + 2, n);
  name[n] = '\0';
  // A zero inside the name would make the string shorter than the record says, so such a record is
  // refused instead of being cut.
  if (strlen(name) != n) return msg_set("respawn vehicle: the name holds a zero byte"), false;
  *used = n + 3;
  return true;
}

bool player_respawn_vehicle_load(cfile* file, uint32_t end) {
  const int64_t at = cf_tell(file);
  // Tested before the subtraction below, which would otherwise turn a negative rest into a huge
  // size.
  if (at < 0 || at > static_cast<int64_t>(end))
    return msg_set("respawn vehicle: the record lies past its section"), false;
  uint8_t bytes[2 + 64 + 1];
  const size_t left = static_cast<size_t>(static_cast<int64_t>(end) - at);
  // The length of the name is not known yet, so up to 67 bytes are read, which is enough for the
  // longest name allowed, but not beyond the end of the section.
  const size_t take = std::min(left, sizeof bytes);
  if (cf_read(bytes, take, file) != take) return msg_set("respawn vehicle: the record is cut short"), false;
  char name[64];
  size_t used = 0;
  if (!player_respawn_vehicle_parse(bytes, take, name, sizeof name, &used)) return false;
  // The read may have gone past the record, so the file is set to the byte behind it for whoever
  // reads next.
  if (!cf_seek(file, at + static_cast<int64_t>(used), SEEK_SET)) return false;
  // A vehicle the table no longer knows clears the choice without failing the load, and a respawn
  // node's group can supply one later.
  player_respawn_vehicle_set(name[0] && hooks().vehicle_type_known(name) ? name : "");
  return true;
}

// ---- the zone-stream harness ----

uint32_t spawn_node_block_check(const prop_block* block) {
  spawn_node_common common;
  // Runs the readers that the nodes themselves use on a block without making a node, and folds the
  // results into one number, so that a change in what is read shows in the sum.
  read_probabilities(block, &common);
  squad_node_block b;
  const bool ok = read_squad_node_block(block, &b);
  char name[64] = "";
  level_object_read_string(block, pk_spawn_set, name, sizeof name);
  character_spawn_group group;
  uint32_t sum = ok ? 1u : 2u;
  // Full chances by day and night add 100 and 10, so the two weigh differently and swapping them
  // alters the sum.
  sum += static_cast<uint32_t>(common.spawn_prob * 100.0f + common.night_spawn_prob * 10.0f);
  sum += b.flags + static_cast<uint32_t>(b.default_orders + b.respawn_speed + b.map_icon_type);
  sum += static_cast<uint32_t>(b.definition[0] + b.vehicle_type[0] + name[0]);
  // Each yes-or-no result adds one of two different bits, so a failed look-up leaves its own trace
  // and does not look like a skipped one.
  sum += character_spawn_group_find(name, &group) ? 4u : 8u;
  sum += spawn_vehicle_group_find(name) ? 16u : 32u;
  float rotation = 0.0f;
  level_object_read_float(block, pk_rotation_limit, &rotation);
  return sum + (std::isfinite(rotation) ? 64u : 128u);
}

bool spawn_node_classes_install() {
  // The chain stops at the first class that cannot be registered; those before it stay registered
  // and the caller gets false.
  return level_object_class_register(
             VEHICLE_INFO, vehicle_node_alloc, vehicle_nodes_used,
             level_object_pool<object_vehicle_spawn_node, VEHICLE_SPAWN_NODE_CAPACITY>::BYTES) &&
         level_object_class_register(NPC_INFO, npc_node_alloc, npc_nodes_used,
                                     level_object_pool<object_npc_spawn_node, NPC_SPAWN_NODE_CAPACITY>::BYTES) &&
         level_object_class_register(TURRET_INFO, turret_node_alloc, turret_nodes_used,
                                     level_object_pool<object_turret_spawn_node, TURRET_SPAWN_NODE_CAPACITY>::BYTES) &&
         level_object_class_register(SQUAD_NODE_INFO, squad_node_alloc, squad_nodes_used,
                                     level_object_pool<object_squad_spawn_node, SQUAD_SPAWN_NODE_CAPACITY>::BYTES);
}
