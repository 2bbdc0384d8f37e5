/*
 * Implements four kinds of placed node, each kept in its own fixed-capacity pool: mission starts,
 * player starts, raid nodes and riding shotgun nodes. For mission starts,
 * mission_start_nodes_frame chooses between activating and deactivating them all, and g_switch
 * lets a pass run only when the choice changes; the passes handle map icons, markers and the hold
 * on child nodes. Raid and riding shotgun nodes carry a completed bit that their property blocks
 * save and their availability tests read. start_node_classes_install hands the pools to the level
 * object registry.
 */
#include "world/level_objects/start_nodes.h"

#include "app/gameflow.h"
#include "app/mission_flow.h"
#include "base/message.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/node_walk.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/name_tables.h"
#include "world/prop_keys.h"
#include "world/team.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info MISSION_INFO = {"object_mission_start_node", MISSION_START_NODE_TYPE,
                                                  MISSION_START_NODE_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
constexpr level_object_class_info PLAYER_START_INFO = {"player_start", OBJECT_TYPE_PLAYER_START, PLAYER_START_CAPACITY,
                                                       LEVEL_OBJECT_KIND_PLACED};
constexpr level_object_class_info RAID_INFO = {"object_raid_node", RAID_NODE_TYPE, RAID_NODE_CAPACITY,
                                               LEVEL_OBJECT_KIND_PLACED};
constexpr level_object_class_info SHOTGUN_INFO = {"object_riding_shotgun_node", RIDING_SHOTGUN_NODE_TYPE,
                                                  RIDING_SHOTGUN_NODE_CAPACITY, LEVEL_OBJECT_KIND_PLACED};

// Each pool takes its capacity from the same constant as its class info above, so the registered
// figure and the real storage agree.
level_object_pool<object_mission_start_node, MISSION_START_NODE_CAPACITY> g_missions("object_mission_start_node");
level_object_pool<player_start, PLAYER_START_CAPACITY> g_starts("player_start");
level_object_pool<object_raid_node, RAID_NODE_CAPACITY> g_raids("object_raid_node");
level_object_pool<object_riding_shotgun_node, RIDING_SHOTGUN_NODE_CAPACITY> g_shotguns("object_riding_shotgun_node");

// The switch of the activate-all and deactivate-all passes: which of them ran last.
enum { SWITCH_NONE, SWITCH_ACTIVATED, SWITCH_DEACTIVATED };
// Starts at none so that the first pass of either kind runs.
int g_switch = SWITCH_NONE;

bool mission_running() { return script_services_get().mission_running(); }

// The texts and flags a mission start node reads; false when "mission_info" is absent.
struct mission_start_fields {
  char mission[48] = "";
  bool enabled = true;
  bool autostart = false;
};
bool read_mission_fields(const prop_block* block, mission_start_fields* out) {
  // The results of both flag reads are ignored because the flags are optional; only the mission
  // name decides the return value.
  level_object_read_bool(block, pk_enabled, &out->enabled);
  level_object_read_bool(block, pk_autostart, &out->autostart);
  return level_object_read_string(block, pk_mission_info, out->mission, sizeof out->mission);
}

// Releases (on) or holds the action nodes and squad spawn nodes hanging from the node.
void set_dependents(object* node, bool release) {
  // Counts every child, not just the two kinds handled, so the limit bounds the walk over the
  // whole list.
  int n = 0;
  for (object* c = node->first_child; c && n < MISSION_START_DEPENDENTS_MAX; c = c->next_sibling, ++n) {
    if (action_node* a = action_node_from_object(c)) {
      if (release)
        action_node_enable(a, MISSION_START_HOLD_REASON);
      else
        action_node_disable(a, MISSION_START_HOLD_REASON);
    } else if (object_squad_spawn_node* s = squad_spawn_node_from_object(c)) {
      // A spawn node takes a plain disabled flag, the opposite sense of release, while an action
      // node is held and released under a named reason.
      spawn_node_set_disabled(s, !release);
    }
    // The sibling list may be a ring, so the walk ends on coming back to the first child as well
    // as on null.
    if (c->next_sibling == node->first_child) break;
  }
}

void stop_marker(object_mission_start_node* node) {
  if (node->marker_effect == OBJECT_HANDLE_NONE) return;
  // Clearing the handle afterwards makes a second stop do nothing and lets make_marker create a
  // new effect.
  activity_hooks_get().effect_stop(node->marker_effect);
  node->marker_effect = OBJECT_HANDLE_NONE;
}

// A node going with its level takes its marker at once instead of letting it fade.
void drop_marker(object_mission_start_node* node) {
  if (node->marker_effect == OBJECT_HANDLE_NONE) return;
  object_destroy_by_handle(node->marker_effect, &world_main(), false);
  node->marker_effect = OBJECT_HANDLE_NONE;
}

void make_marker(object_mission_start_node* node) {
  // Repeated calls never stack markers. A node activated while streamed out gets no marker here;
  // stream_in_out makes it when the node streams in.
  if (node->marker_effect != OBJECT_HANDLE_NONE || !node->is_streamed_in()) return;
  node->marker_effect =
      activity_marker_create(MARKER_MISSION_START, node->position, node->orientation, OBJECT_HANDLE_NONE);
}

template <typename T, uint16_t N>
void for_each(level_object_pool<T, N>& pool, void (*fn)(T*)) {
  // The next entry is looked up after fn has run, so fn must not release the node it is given.
  // Entries without a handle or on their way out are skipped.
  for (T* o = pool.first(); o; o = pool.next(o))
    if (o->handle != OBJECT_HANDLE_NONE && !o->is_being_destroyed()) fn(o);
}

// Completion down the chain: the node and every raid node below it.
void complete_down(object* o) {
  object_raid_node* r = raid_node_from_object(o);
  // A child that is not a raid node ends the descent on its branch: a raid node below an action
  // node below this one is not marked.
  if (!r) return;
  r->completed |= START_NODE_COMPLETED;
  object* first = o->first_child;
  for (object* c = first; c; c = c->next_sibling) {
    complete_down(c);
    if (c->next_sibling == first) break;
  }
}

// True only when the completed bit is clear and the district at the node's position is not freed;
// either condition rules the node out.
bool freed_or_completed(const object* node, uint8_t completed) {
  if (completed & START_NODE_COMPLETED) return false;
  return !activity_hooks_get().district_freed(node->position);
}

// Searches depth first and returns the first patrol met: each child is tested before its own
// children, and those before the next sibling. The starting object itself is not tested.
object* patrol_below(object* o) {
  object* first = o->first_child;
  for (object* c = first; c; c = c->next_sibling) {
    if (patrol_from_object(c)) return c;
    if (object* found = patrol_below(c)) return found;
    if (c->next_sibling == first) break;
  }
  return nullptr;
}

}  // namespace

// ---- mission start nodes ----

void object_mission_start_node::release() { g_missions.release(this); }

object_mission_start_node* mission_start_node_from_object(object* o) {
  return level_object_cast(o, g_missions, MISSION_START_NODE_TYPE);
}
object_mission_start_node* mission_start_node_from_handle(object_handle handle) {
  return mission_start_node_from_object(object_from_handle(handle));
}

bool object_mission_start_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) {
    // A mission index that resolves to no record is written as an empty name.
    const mission_record* m = mission_at(mission);
    return level_object_write_string(block, pk_mission_info, m ? m->name : "");
  }
  if (game_is_multiplayer()) {
    msg_set("mission start node 0x%08x: there are no mission start nodes in a match", handle);
    return false;
  }
  mission_start_fields fields;
  if (!read_mission_fields(block, &fields)) {
    msg_set("mission start node 0x%08x: no \"mission_info\"", handle);
    return false;
  }
  mission = mission_index_from_name(fields.mission);
  mission_record* m = mission_at(mission);
  // Refusing an unknown mission here means a node that loads has a record to point back from.
  if (!m) {
    msg_set("mission start node 0x%08x: no mission \"%s\"", handle, fields.mission);
    return false;
  }
  enabled = fields.enabled;
  autostart = fields.autostart;
  // These fields must be set before the activation below, which reads enabled, autostart, shown
  // and the marker handle.
  marker_effect = OBJECT_HANDLE_NONE;
  shown = false;
  // The record holds one node only: if two nodes name the same mission, the one read last is kept.
  m->start_node = handle;
  // A node loaded after the activate-all pass has run would be missed, since that pass returns
  // early until the switch changes, so the node activates itself.
  if (!mission_running()) mission_start_node_activate(this);
  return true;
}

bool object_mission_start_node::stream_in_out(bool in) {
  if (in) {
    // Autostart nodes get neither marker nor icon; mission_start_node_activate turns them away
    // too.
    if (mission_start_node_is_available(this) && !autostart) make_marker(this);
    return true;
  }
  // The base class streams out first, and the destroy test reads the state after that: a node
  // being destroyed loses its marker at once, one merely streaming out stops the effect.
  const bool kept = object::stream_in_out(false);
  if (is_being_destroyed())
    drop_marker(this);
  else
    stop_marker(this);
  return kept;
}

void object_mission_start_node::detach_all() {
  // The icon is keyed by the node's handle, so it is removed before the base class detaches the
  // node.
  if (shown) interface_services_get().activity_map_icon_remove(handle);
  shown = false;
  drop_marker(this);
  object::detach_all();
}

bool mission_start_node_is_available(const object_mission_start_node* node) {
  if (!node || !node->enabled || mission_running() || !activity_services_get().none_active()) return false;
  const mission_record* m = mission_at(node->mission);
  // Done outranks unlocked: a mission with both flags is refused, even with mission_unlock_all on.
  if (!m || (m->flags & MISSION_FLAG_DONE)) return false;
  return (m->flags & MISSION_FLAG_UNLOCKED) || mission_unlock_all;
}

void mission_start_node_activate(object_mission_start_node* node) {
  if (!mission_start_node_is_available(node) || node->autostart) return;
  // The shown flag keeps a repeated activation from adding a second icon; the marker has its own
  // guard, and the dependents are released again each time.
  if (!node->shown) {
    interface_services_get().activity_map_icon_add(node->handle, MISSION_START_ICON_KIND);
    node->shown = true;
  }
  make_marker(node);
  set_dependents(node, true);
}

// Unlike activation, this does not test availability, so the dependents of a disabled or autostart
// node are held as well.
void mission_start_node_deactivate(object_mission_start_node* node) {
  if (!node) return;
  if (node->shown) interface_services_get().activity_map_icon_remove(node->handle);
  node->shown = false;
  stop_marker(node);
  set_dependents(node, false);
}

void mission_start_nodes_activate_all() {
  // Once this pass has run, a node that becomes available later, say by its mission being
  // unlocked, is not picked up by it until a deactivate pass or mission_start_nodes_clear_switch
  // resets the switch.
  if (g_switch == SWITCH_ACTIVATED) return;
  g_switch = SWITCH_ACTIVATED;
  for_each(g_missions, mission_start_node_activate);
}

void mission_start_nodes_deactivate_all() {
  if (g_switch == SWITCH_DEACTIVATED) return;
  g_switch = SWITCH_DEACTIVATED;
  for_each(g_missions, mission_start_node_deactivate);
}

// Forces the next pass to run even if it is the same kind as the last. Nodes already shown keep
// their single icon and marker.
void mission_start_nodes_clear_switch() { g_switch = SWITCH_NONE; }

void mission_start_nodes_frame() {
  // Can be called repeatedly at little cost: while the answer stays the same, the chosen pass
  // returns at its switch test.
  if (!mission_running() && activity_services_get().none_active())
    mission_start_nodes_activate_all();
  else
    mission_start_nodes_deactivate_all();
}

// ---- player starts ----

void player_start::release() { g_starts.release(this); }
player_start* player_start_from_object(object* o) { return level_object_cast(o, g_starts, OBJECT_TYPE_PLAYER_START); }

namespace {

// The first table name of a team, null for none.
const char* team_name(int32_t team) {
  const team_name_entry* teams = team_name_table();
  for (int i = 0; i < TEAM_NAME_ENTRIES; ++i)
    if (teams[i].team == team) return teams[i].name;
  return nullptr;
}

}  // namespace

namespace {

// The player start's flags with their keys, in field order.
struct start_flag {
  const prop_key* key;
  bool player_start::*field;
};
// Reading and writing both walk this table, so a flag added here is loaded and saved without
// further code.
const start_flag START_FLAGS[] = {{&pk_indoor, &player_start::indoor},
                                  {&pk_initial_spawn, &player_start::initial_spawn},
                                  {&pk_respawn, &player_start::respawn},
                                  {&pk_checkpoint_respawn, &player_start::checkpoint_respawn},
                                  {&pk_activity_respawn, &player_start::activity_respawn}};

void read_start_fields(player_start* s, const prop_block* block) {
  for (const start_flag& f : START_FLAGS) {
    // Reset for each flag so that a missing key gives false, not the field's old value. This
    // matters for the reused scratch object in start_nodes_block_check.
    bool on = false;
    level_object_read_bool(block, *f.key, &on);
    s->*f.field = on;
  }
  char text[48];
  s->mp_team = level_object_read_string(block, pk_mp_team, text, sizeof text) ? team_from_name(text) : -1;
  s->mission_index = -1;
  // Depends on the flags having been read above: the mission is looked up only for a checkpoint
  // respawn and is otherwise -1.
  if (s->checkpoint_respawn && level_object_read_string(block, pk_mission_info, text, sizeof text))
    s->mission_index = mission_index_from_name(text);
  s->loaded = 1;
}

}  // namespace

bool player_start::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (read) {
    read_start_fields(this, block);
    return true;
  }
  bool ok = true;
  for (const start_flag& f : START_FLAGS) ok = ok && level_object_write_bool(block, *f.key, this->*f.field);
  // A team without a name in the table is left out of the block, and a missing key reads back as
  // -1.
  if (const char* team = team_name(mp_team)) ok = ok && level_object_write_string(block, pk_mp_team, team);
  if (const mission_record* m = mission_at(mission_index))
    ok = ok && level_object_write_string(block, pk_mission_info, m->name);
  return ok;
}

void player_start::get_local_bbox(vector3* min, vector3* max) {
  *min = {-0.5f, -0.5f, -0.5f};
  *max = {0.5f, 0.5f, 0.5f};
}

// The box follows the position but ignores orientation: at (10, 2, 5) it runs from (9.5, 1.5, 4.5)
// to (10.5, 2.5, 5.5).
void player_start::get_world_bbox(vector3* min, vector3* max) {
  *min = position + vector3{-0.5f, -0.5f, -0.5f};
  *max = position + vector3{0.5f, 0.5f, 0.5f};
}

// ---- raid nodes ----

void object_raid_node::release() { g_raids.release(this); }
object_raid_node* raid_node_from_object(object* o) { return level_object_cast(o, g_raids, RAID_NODE_TYPE); }

// Completion is the state that has to survive a save, so only a completed node asks for its
// properties to be written; the others are saved as a reference.
int object_raid_node::get_save_kind() {
  return (completed & START_NODE_COMPLETED) ? LEVEL_OBJECT_SAVE_PROPERTIES : LEVEL_OBJECT_SAVE_REFERENCE;
}

bool object_raid_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) {
    bool ok = level_object_write_string(block, pk_raid_type, raid_type ? raid_type->name : "");
    // The key is written only when the bit is set; on reading, a missing key means not completed.
    if (completed & START_NODE_COMPLETED) ok = ok && level_object_write_bool(block, pk_activity_completed, true);
    return ok;
  }
  char name[64];
  if (!level_object_read_string(block, pk_raid_type, name, sizeof name)) {
    msg_set("raid node 0x%08x: no \"raid_type\"", handle);
    return false;
  }
  raid_type = activity_services_get().record_find(ACTIVITY_TABLE_RAID, name);
  if (!raid_type) {
    msg_set("raid node 0x%08x: no raid \"%s\"", handle, name);
    return false;
  }
  // Reached only once the raid type has resolved, so a refused node is not put on the minimap.
  interface_services_get().minimap_mark(handle);
  bool done = false;
  completed = level_object_read_bool(block, pk_activity_completed, &done) && done ? START_NODE_COMPLETED : 0;
  return true;
}

void raid_node_set_completed(object_raid_node* node) {
  if (!node) return;
  complete_down(node);
  // The walk upward stops at the first parent that is not a raid node, and it marks parents
  // without descending again. With raid A above raids B and C, completing B marks B, the raid
  // nodes chained below it, and A, but not C.
  for (object_raid_node* up = raid_node_from_object(level_object_parent(node)); up;
       up = raid_node_from_object(level_object_parent(up)))
    up->completed |= START_NODE_COMPLETED;
}

bool raid_node_is_available(const object_raid_node* node) {
  if (!node) return false;
  // The alert test comes before the override, so at levels 2 and 3 raids stay unavailable even
  // with the override on. At other levels the override skips the completion and district tests.
  const int alert = alert_level();
  if (alert == 2 || alert == 3) return false;
  if (activity_services_get().override_on()) return true;
  return freed_or_completed(node, node->completed);
}

bool raid_node_is_defensive(const object_raid_node* node) {
  return node && node->raid_type && node->raid_type->kind == 0;
}

// ---- riding shotgun nodes ----

void object_riding_shotgun_node::release() { g_shotguns.release(this); }
object_riding_shotgun_node* riding_shotgun_node_from_object(object* o) {
  return level_object_cast(o, g_shotguns, RIDING_SHOTGUN_NODE_TYPE);
}

int object_riding_shotgun_node::get_save_kind() {
  return (completed & START_NODE_COMPLETED) ? LEVEL_OBJECT_SAVE_PROPERTIES : LEVEL_OBJECT_SAVE_REFERENCE;
}

bool object_riding_shotgun_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  // Unlike a raid node, this writes the completed key whether the bit is set or not.
  if (!read)
    return level_object_write_string(block, pk_riding_shotgun_type,
                                     riding_shotgun_type ? riding_shotgun_type->name : "") &&
           level_object_write_bool(block, pk_riding_shotgun_completed, (completed & START_NODE_COMPLETED) != 0);
  char name[64] = "";
  level_object_read_string(block, pk_riding_shotgun_type, name, sizeof name);
  // An unresolved type does not refuse the node, so riding_shotgun_type can be null and users must
  // test it, as the write path above does.
  riding_shotgun_type = activity_services_get().record_find(ACTIVITY_TABLE_VEHICLE_RAIL, name);
  bool done = false;
  completed = level_object_read_bool(block, pk_riding_shotgun_completed, &done) && done ? START_NODE_COMPLETED : 0;
  marker_effect = OBJECT_HANDLE_NONE;
  return true;
}

bool riding_shotgun_node_is_available(const object_riding_shotgun_node* node) {
  if (!node) return false;
  // There is no alert test here, unlike for raids; the override alone is enough.
  if (activity_services_get().override_on()) return true;
  return freed_or_completed(node, node->completed);
}

void riding_shotgun_node_make_marker(object_riding_shotgun_node* node) {
  // Tests whether the marker object still exists, not just whether a handle is stored, so a marker
  // that has since gone is replaced.
  if (!node || object_from_handle(node->marker_effect)) return;
  node->marker_effect = activity_marker_create(MARKER_ACTIVITY_START, node->position, node->orientation, node->handle);
}

object* riding_shotgun_node_patrol(object_riding_shotgun_node* node) { return node ? patrol_below(node) : nullptr; }

// ---- the harness's reader and the classes ----

uint32_t start_nodes_block_check(const prop_block* block) {
  mission_start_fields fields;
  uint32_t sum = read_mission_fields(block, &fields) ? 1u + fields.enabled + fields.autostart : 0u;
  static player_start scratch;
  read_start_fields(&scratch, block);
  // Team and mission index are both -1 when absent, so the cast wraps: a block with none of these
  // keys sums to 4294967294.
  sum += static_cast<uint32_t>(scratch.mp_team + scratch.mission_index) + scratch.initial_spawn;
  char name[64];
  sum += level_object_read_string(block, pk_raid_type, name, sizeof name) ? 1u : 0u;
  sum += level_object_read_string(block, pk_riding_shotgun_type, name, sizeof name) ? 1u : 0u;
  return sum;
}

bool start_node_classes_install() {
  // Registration stops at the first class that fails, leaving the later ones unregistered; those
  // already registered are not undone.
  return level_object_class_register(
             MISSION_INFO, [] { return static_cast<object*>(g_missions.alloc()); }, [] { return g_missions.used(); },
             level_object_pool<object_mission_start_node, MISSION_START_NODE_CAPACITY>::BYTES) &&
         level_object_class_register(
             PLAYER_START_INFO, [] { return static_cast<object*>(g_starts.alloc()); }, [] { return g_starts.used(); },
             level_object_pool<player_start, PLAYER_START_CAPACITY>::BYTES) &&
         level_object_class_register(
             RAID_INFO, [] { return static_cast<object*>(g_raids.alloc()); }, [] { return g_raids.used(); },
             level_object_pool<object_raid_node, RAID_NODE_CAPACITY>::BYTES) &&
         level_object_class_register(
             SHOTGUN_INFO, [] { return static_cast<object*>(g_shotguns.alloc()); }, [] { return g_shotguns.used(); },
             level_object_pool<object_riding_shotgun_node, RIDING_SHOTGUN_NODE_CAPACITY>::BYTES);
}
