/*
 * Tracks which safehouse holds the player and keeps each one's nodes, map icon and HUD message in
 * step with its state. safehouses_update_pass works out the globals afresh from the player's
 * position, then player_outside, player_inside and player_hidden carry out the effects in that
 * order. Disable reasons form a bit mask, and safehouse_disable and safehouse_enable act on the
 * contents only when it changes between zero and non-zero. Loading sets the mask; streaming in
 * fills the child lists and applies the mask to the nodes. Containment, bounding box and contents
 * switching all rest on one walk over the trigger regions.
 */
#include "world/level_objects/safehouse.h"

#include <cmath>
#include <cstring>

#include "app/match_state.h"
#include "app/metrics.h"
#include "app/telemetry.h"
#include "base/clock.h"
#include "base/hash.h"
#include "base/message.h"
#include "services/interface_services.h"
#include "world/alert_notes.h"
#include "world/districts.h"
#include "world/human_actor.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/level_region_hooks.h"
#include "world/level_objects/population.h"
#include "world/level_objects/region_shapes.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/trigger_region.h"
#include "world/level_objects/upgrade_node.h"
#include "world/object_attach.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/zone_grid.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_safehouse", SAFEHOUSE_TYPE, SAFEHOUSE_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_safehouse, SAFEHOUSE_CAPACITY> g_pool("object_safehouse");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

constexpr uint8_t OBJECT_TYPE_VEHICLE_SPAWN_NODE = 25;
constexpr uint8_t OBJECT_TYPE_ACTION_NODE = 28;
constexpr uint8_t OBJECT_TYPE_SQUAD_SPAWN_NODE = 29;
constexpr uint8_t MOVER_SUBTYPE_BUILDING = 1;
constexpr uint8_t SAFEHOUSE_CELL = 200;
constexpr int ATTITUDE_UNFRIENDLY = 1;
// Orders kinds whose squads are released near the safehouse, and the kind that attacks a target.
constexpr int ORDERS_KIND_ATTACK = 2;
constexpr uint32_t RELEASED_ORDERS_KINDS = (1u << 0) | (1u << 2) | (1u << 3) | (1u << 7) | (1u << 8) | (1u << 9);

// The result of the last pass. The next pass compares it with the new handle to tell entering from
// staying.
object_handle g_current = OBJECT_HANDLE_NONE;
bool g_player_in_safehouse = false;
bool g_respawned = false;

bool active(const object_safehouse* s) { return s->is_streamed_in(); }
bool low_tag(const object* o) { return !region_handle_is_high_tag(o->handle); }

uint32_t read_reasons(const prop_block* block, bool* visible, uint32_t* name_id) {
  *visible = false;
  level_object_read_bool(block, pk_visible, visible);
  uint32_t reasons = 0;
  bool enabled = true;
  // An explicit enabled property wins, as the flags are read only when it is absent. With enabled
  // true and flags 5 the result is 0, with enabled false it is 1, and with flags 5 alone it is 5.
  if (!level_object_read_bool(block, pk_enabled, &enabled)) level_object_read_u32(block, pk_disabled_flags, &reasons);
  if (!enabled) reasons |= 1u << SAFEHOUSE_REASON_PROPERTY;
  *name_id = 0;
  char tag[128];
  if (level_object_read_string(block, pk_display_name_tag, tag, sizeof tag))
    *name_id = name_crc(tag);
  else
    level_object_read_u32(block, pk_display_name_hash, name_id);
  return reasons;
}

// Hands over live objects only: empty slots and objects being destroyed are skipped. The list is
// held by reference and its count read again at each step, so a callback that adds or removes
// objects of this type changes the walk.
template <typename F>
void each_of_type(uint8_t type, F&& f) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[type];
  for (int i = 0; i < list.count; ++i)
    if (object* o = w.objects[list.items[i]]; o && !o->is_being_destroyed()) f(o);
}

template <typename F>
void each_safehouse(F&& f) {
  each_of_type(SAFEHOUSE_TYPE, [&](object* o) {
    if (object_safehouse* s = safehouse_from_object(o)) f(s);
  });
}

// Everything of a type inside the safehouse's box whose position also lies in one of its regions.
template <typename F>
void each_inside(object_safehouse* s, uint8_t type, F&& f) {
  // The box is a cheap first cut and the region test decides, since the box also covers the gaps
  // between regions.
  bbox box;
  s->get_world_bbox(&box.min, &box.max);
  each_of_type(type, [&](object* o) {
    if (bbox_contains_point(box, o->position) && safehouse_contains_point(o->position, s)) f(o);
  });
}

// missing: the characters' story-VIP flags (so no squad is a story VIP's) and the population's
// ambient spawn entries with a safehouse mark; those steps of the switch do nothing.
void switch_contents(object_safehouse* s, bool off) {
  // Nodes are found by position, not by parentage, so a node inside the regions is switched even
  // when it is no child of the safehouse. The hook takes the "off" sense while upgrade_node_switch
  // takes the "on" sense, hence the !off below.
  level_region_hooks& hooks = level_region_hooks_get();
  for (uint8_t type : {OBJECT_TYPE_VEHICLE_SPAWN_NODE, OBJECT_TYPE_SQUAD_SPAWN_NODE})
    each_inside(s, type, [&](object* o) {
      if (low_tag(o)) hooks.spawn_node_switch(o->handle, off);
    });
  each_inside(s, OBJECT_TYPE_ACTION_NODE, [&](object* o) {
    action_node* node = action_node_from_object(o);
    if (!node || !low_tag(o)) return;
    off ? action_node_disable(node, ACTION_NODE_REASON_SAFEHOUSE)
        : action_node_enable(node, ACTION_NODE_REASON_SAFEHOUSE);
  });
  each_inside(s, UPGRADE_NODE_TYPE, [&](object* o) {
    if (low_tag(o)) upgrade_node_switch(upgrade_node_from_object(o), !off);
  });
  s->contents_pending = false;
}

// icon_shown makes repeated calls harmless: loading and enabling may both ask for the icon, yet
// one add is matched by one remove.
void icon_show(object_safehouse* s) {
  if (s->icon_shown) return;
  interface_services_get().region_map_icon_add(s->handle, SAFEHOUSE_ICON_KIND, true);
  s->icon_shown = true;
}
void icon_hide(object_safehouse* s) {
  if (!s->icon_shown) return;
  interface_services_get().region_map_icon_remove(s->handle);
  s->icon_shown = false;
}

void lists_clear(object_safehouse* s) { s->vehicle_node_count = s->mover_count = s->region_count = 0; }

// Starts from empty lists, so streaming in again does not append. Children past an array's size
// are left out: of nine trigger regions, the first eight make up the area while the list is in
// use.
void lists_fill(object_safehouse* s) {
  lists_clear(s);
  for (object* c = s->first_child; c; c = object_next_child(s, c)) {
    if (c->type == OBJECT_TYPE_MOVER && c->subtype == MOVER_SUBTYPE_BUILDING) {
      if (s->mover_count < SAFEHOUSE_MOVERS) s->movers[s->mover_count++] = c->handle;
    } else if (c->type == OBJECT_TYPE_VEHICLE_SPAWN_NODE) {
      if (s->vehicle_node_count < SAFEHOUSE_VEHICLE_NODES) s->vehicle_nodes[s->vehicle_node_count++] = c->handle;
    } else if (c->type == TRIGGER_REGION_TYPE) {
      if (s->region_count < SAFEHOUSE_REGIONS) s->regions[s->region_count++] = c->handle;
    }
  }
}

// The regions of a safehouse: its list once it streamed in, else its trigger region children.
template <typename F>
bool any_region(const object_safehouse* s, F&& f) {
  // A non-empty list is final: handles that no longer resolve are skipped without falling back to
  // the children. The callback returns true to stop the walk, as the containment test does on a
  // hit, or false to visit every region, as get_world_bbox does.
  if (s->region_count > 0) {
    for (int i = 0; i < s->region_count; ++i)
      if (trigger_region* r = trigger_region_from_handle(s->regions[i]); r && f(r)) return true;
    return false;
  }
  for (object* c = s->first_child; c; c = object_next_child(s, c))
    if (trigger_region* r = trigger_region_from_object(c); r && f(r)) return true;
  return false;
}

float distance_xz_squared(const vector3& a, const vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

bool selectable(const object_safehouse* s) { return s->disable_reasons == 0 && safehouse_is_usable(s); }

// Metrics event 20: nine values of 4, 4, 1, 4, 1, 4, 4, 4 and 4 bytes.
void record_entry(const vector3& at) {
  const metrics_run_state& run = metrics_run_state_current;
  const int64_t now = timer_get_time(1000);
  const uint32_t run_id = run.run_id;
  // The clock is 64 bits wide; only the difference is cut to the 4 bytes that the record holds.
  const uint32_t since_start = static_cast<uint32_t>(now - run.run_start_ms);
  const uint8_t liberation = multi_match_active() ? 0 : telemetry_liberation_percent();
  const uint32_t context = telemetry_player_context();
  // missing: the territory's index (from the world's territories) and the content packages' episode
  // in the record; it names the base territory 0.
  const uint8_t territory = multi_match_active() ? 0xff : 0;
  const uint32_t since_load = static_cast<uint32_t>(now - run.game_loaded_ms);
  const float x = at.x, y = at.y, z = at.z;
  // The values go out as untyped pointers, so the three arrays must agree index by index: entry 2
  // is the one-byte liberation with width 1, and entries 6 to 8 are the position, flagged as
  // floats.
  const void* values[9] = {&run_id, &since_start, &liberation, &context, &territory, &since_load, &x, &y, &z};
  constexpr uint8_t WIDTHS[9] = {4, 4, 1, 4, 1, 4, 4, 4, 4};
  constexpr uint8_t FLAGS[9] = {0, 0, 0, 0, 0, 0, METRICS_VALUE_FLOAT, METRICS_VALUE_FLOAT, METRICS_VALUE_FLOAT};
  const int handle = log_record_event(SAFEHOUSE_METRICS_EVENT, 9, values, WIDTHS, FLAGS);
  if (handle >= 0) log_close_record(handle);
}

bool unfriendly(int32_t team, int32_t player_team) {
  return level_area_hooks_get().team_attitude(team, player_team) <= ATTITUDE_UNFRIENDLY;
}

// A squad of an unfriendly team goes when it attacks the player, or when it has released kinds of
// orders (or none) and a living member stands within 80 m of the safehouse.
bool squad_released_by(object_squad* squad, const object_safehouse* s, object_handle player) {
  // Kind -1 stands for no orders and skips the mask. Kinds above 31 are turned away before the
  // shift, which would be undefined for them. Kind 2 aimed at the player returns true at any
  // distance; aimed elsewhere it is in the mask, so distance decides; kind 1 is not in the mask
  // and returns false.
  const orders* orders = squad_get_orders(squad);
  const int kind = orders ? orders->kind : -1;
  if (kind == ORDERS_KIND_ATTACK && orders->target == player) return true;
  if (kind >= 0 && (kind > 31 || !(RELEASED_ORDERS_KINDS & (1u << kind)))) return false;
  level_area_hooks& hooks = level_area_hooks_get();
  for (int i = 0; i < squad->member_count; ++i) {
    level_area_character c;
    // One living member in reach is enough. The squared distance is compared with 80 * 80 = 6400,
    // and handles that no longer resolve are passed over.
    const object* m = object_from_handle(squad->members[i]);
    if (m && hooks.character_info(m->handle, &c) && c.alive &&
        vector3_distance_squared(m->position, s->position) <= SAFEHOUSE_RELEASE_RADIUS * SAFEHOUSE_RELEASE_RADIUS)
      return true;
  }
  return false;
}

// The player has just hidden: pursuers near the safehouse give up, hostile squads near it or after
// the player are released, and every unfriendly npc forgets the player.
void player_hidden(const object_safehouse* s, const object* player) {
  level_area_hooks& area = level_area_hooks_get();
  level_region_hooks& hooks = level_region_hooks_get();
  level_area_character me;
  // Without character data the player counts as team 0, so the attitude tests below still have a
  // team to work with.
  const int32_t player_team = area.character_info(player->handle, &me) ? me.team : 0;
  for (int i = 0; i < human_count(); ++i) {
    const human_actor* h = human_at(i);
    level_area_character c;
    // The order matters: h is tested before its handle is read, and character_info must fill c
    // before npc and alive are looked at.
    if (!h || h->handle == player->handle || !area.character_info(h->handle, &c) || !c.npc || !c.alive) continue;
    if (!unfriendly(c.team, player_team)) continue;
    if (vector3_distance_squared(h->position, s->position) <= SAFEHOUSE_RELEASE_RADIUS * SAFEHOUSE_RELEASE_RADIUS)
      hooks.npc_give_up_pursuit(h->handle);
  }
  squads_each([&](object_squad* squad) {
    if (squad->is_being_destroyed() || !unfriendly(squad_get_team(squad), player_team)) return;
    if (squad_released_by(squad, s, player->handle)) squad_release_members(squad, 0, OBJECT_HANDLE_NONE, true);
  });
  // A second walk without the 80 m limit: giving up the pursuit is for npcs nearby, forgetting the
  // player is for those at any distance.
  for (int i = 0; i < human_count(); ++i) {
    const human_actor* h = human_at(i);
    level_area_character c;
    if (h && h->handle != player->handle && area.character_info(h->handle, &c) && c.npc && c.alive &&
        unfriendly(c.team, player_team))
      hooks.ai_forget(h->handle, player->handle);
  }
}

// MINIMAL: the activities subsystem: the activities' alert reset; entering lowers the alert to its
// floor only.
int alert_floor() { return world_alert_floor_level(); }

// Runs on every pass while the player is inside, so the alert is pushed back whenever it climbs.
// With a floor of 2, level 4 becomes 2 and level 1 stays. Respawning vehicles and recording the
// event happen on entry alone.
void player_inside(object_safehouse* s, bool entered, const object* player) {
  const int floor = alert_floor();
  if (alert_level() > floor) world_alert_set_to_level(floor);
  if (entered) {
    safehouse_respawn_vehicles(s);
    record_entry(player->position);
  }
  // With a floor of 1 the player is inside, and safehouse_current says so, but does not count as
  // hidden and player_hidden does not run.
  g_player_in_safehouse = floor == 0;
  // message_shown stays set after the message has run its time, which gives one message per visit.
  // While the HUD allows no messages the flag stays clear, and the next pass tries again.
  if (interface_services_get().hud_messages_allowed() && !s->message_shown) {
    s->message_id = interface_services_get().hud_message_show(
        interface_services_get().region_loc_text_by_hash(s->name_id), SAFEHOUSE_MESSAGE_SECONDS);
    s->message_shown = true;
  }
  if (g_respawned) interface_services_get().region_tool_tip_show("Safehouse_Respawn", SAFEHOUSE_RESPAWN_TIP_MS);
}

// Called on each pass for every safehouse not found to hold the player, disabled ones included.
// While the HUD allows no messages, message_shown stays set and the hiding waits for a later pass.
void player_outside(object_safehouse* s) {
  if (interface_services_get().hud_messages_allowed() && s->message_shown) {
    interface_services_get().hud_message_hide(s->message_id, SAFEHOUSE_MESSAGE_FADE);
    s->message_shown = false;
    s->message_id = -1;
  }
  // The pass never turns this off again. It makes the safehouse usable, and so a candidate for the
  // nearest searches, before the player has ever entered it.
  if (!s->visible && interface_services_get().fog_lifted(s->position)) s->visible = true;
}

}  // namespace

void object_safehouse::release() { g_pool.release(this); }

object_safehouse* safehouse_from_object(object* o) { return level_object_cast(o, g_pool, SAFEHOUSE_TYPE); }
object_safehouse* safehouse_from_handle(object_handle handle) {
  return safehouse_from_object(object_from_handle(handle));
}

bool object_safehouse::serialize_prop_block(prop_block* block, bool read) {
  if (!read) {
    // Of the reasons only the property bit is written, so the others do not survive a save: a mask
    // of 5 (bits 0 and 2) is stored as 1.
    return object::serialize_prop_block(block, false) && level_object_write_bool(block, pk_visible, visible) &&
           level_object_write_i32(block, pk_disabled_flags,
                                  static_cast<int32_t>(disable_reasons & (1u << SAFEHOUSE_REASON_PROPERTY))) &&
           level_object_write_i32(block, pk_display_name_hash, static_cast<int32_t>(name_id));
  }
  if (!object::serialize_prop_block(block, true)) return false;
  lists_clear(this);
  const uint32_t reasons = read_reasons(block, &visible, &name_id);
  // Zeroed so that safehouse_disable sees the first set bit as a change from enabled; with an old
  // mask left in, it would return early and leave contents and icon as they were. For reasons 5,
  // bit 0 does the switching and bit 2 is merely added.
  disable_reasons = 0;
  for (int bit = 0; bit < 32; ++bit)
    if (reasons & (1u << bit)) safehouse_disable(this, bit);
  contents_pending = true;
  if (disable_reasons == 0) icon_show(this);
  message_shown = false;
  message_id = -1;
  return true;
}

bool object_safehouse::stream_in_out(bool in) {
  if (in) {
    // The lists come first, so the switch tests the same regions as later containment checks. The
    // switch then runs whatever the mask is, which catches up with reasons added or removed while
    // streamed out.
    lists_fill(this);
    switch_contents(this, disable_reasons != 0);
    return object::stream_in_out(true);
  }
  // The base call comes first, so safehouse_enable looks at the streamed state it leaves. The
  // lists are empty by then, so no vehicle is respawned from here. If the streamed reason was the
  // only one, the icon comes back.
  const bool result = object::stream_in_out(false);
  lists_clear(this);
  if (disable_reasons & (1u << SAFEHOUSE_REASON_STREAMED)) safehouse_enable(SAFEHOUSE_REASON_STREAMED, this);
  return result;
}

// Drops what refers to this object before the base class detaches it. Without the reset, g_current
// would name a departed safehouse until the next pass.
void object_safehouse::detach_all() {
  icon_hide(this);
  if (g_current == handle) g_current = OBJECT_HANDLE_NONE;
  object::detach_all();
}

void object_safehouse::get_world_bbox(vector3* min, vector3* max) {
  // The unit cube gives a safehouse without regions a box of some size: at (10, 0, 10) it runs
  // from (9.5, -0.5, 9.5) to (10.5, 0.5, 10.5). Region boxes can only enlarge it.
  bbox box{position - vector3{0.5f, 0.5f, 0.5f}, position + vector3{0.5f, 0.5f, 0.5f}};
  any_region(this, [&](trigger_region* r) {
    bbox_min_max_add_bbox(box.min, box.max, r->region_box);
    return false;
  });
  *min = box.min;
  *max = box.max;
}

void object_safehouse::get_local_bbox(vector3* min, vector3* max) {
  bbox world_bbox;
  get_world_bbox(&world_bbox.min, &world_bbox.max);
  bbox local;
  bbox_to_local(local, orientation, position, world_bbox);
  *min = local.min;
  *max = local.max;
}

object_handle safehouse_current() { return g_current; }
bool player_in_safehouse() { return g_player_in_safehouse; }
bool& safehouse_respawned() { return g_respawned; }

void safehouses_world_load() {
  g_current = OBJECT_HANDLE_NONE;
  g_player_in_safehouse = false;
  g_respawned = false;
}

// A null safehouse or a reason outside 0 to 31 is ignored, which keeps the shift within the mask.
// The icon goes at once, but the nodes are touched only while streamed in; otherwise stream_in_out
// deals with them later.
void safehouse_disable(object_safehouse* safehouse, int reason) {
  if (!safehouse || reason < 0 || reason > 31) return;
  const bool first = safehouse->disable_reasons == 0;
  safehouse->disable_reasons |= 1u << reason;
  if (!first) return;
  if (active(safehouse))
    switch_contents(safehouse, true);
  else
    safehouse->contents_pending = true;
  icon_hide(safehouse);
}

void safehouse_enable(int reason, object_safehouse* safehouse) {
  if (!safehouse || reason < 0 || reason > 31) return;
  // Mask 5 without reason 0 is 4, still disabled; without reason 2 as well it is 0, and the
  // contents come on. The earlier state is kept so that a call on an enabled safehouse does not
  // switch and respawn again.
  const bool had = safehouse->disable_reasons != 0;
  safehouse->disable_reasons &= ~(1u << reason);
  if (!had || safehouse->disable_reasons != 0) return;
  if (active(safehouse)) {
    switch_contents(safehouse, false);
    safehouse_respawn_vehicles(safehouse);
  } else {
    safehouse->contents_pending = true;
  }
  icon_show(safehouse);
}

// missing: the content packages' episode 1; a safehouse is usable once visible.
bool safehouse_is_usable(const object_safehouse* safehouse) { return safehouse && safehouse->visible; }

bool safehouse_contains_point(const vector3& point, const object_safehouse* safehouse) {
  return safehouse && any_region(safehouse, [&](trigger_region* r) { return trigger_region_contains_point(r, point); });
}

object_safehouse* safehouse_nearest(const vector3& point) {
  object_safehouse* best = nullptr;
  float best_d2 = 0.0f;
  each_safehouse([&](object_safehouse* s) {
    const float d2 = distance_xz_squared(s->position, point);
    // The first candidate is taken at any distance, so the initial 0 in best_d2 is never compared.
    // On a tie the earlier one in the type list stays.
    if (selectable(s) && (!best || d2 < best_d2)) best = s, best_d2 = d2;
  });
  return best;
}

object_safehouse* safehouse_nearest_in_district(const vector3& point) {
  const uint32_t district = district_handle_at(point);
  object_safehouse* best = nullptr;
  float best_d2 = 0.0f;
  each_safehouse([&](object_safehouse* s) {
    const float d2 = distance_xz_squared(s->position, point);
    if (selectable(s) && district_handle_at(s->position) == district && (!best || d2 < best_d2)) best = s, best_d2 = d2;
  });
  return best ? best : safehouse_nearest(point);
}

object_safehouse* safehouse_in_cell_200() {
  object_safehouse* last = nullptr;
  each_safehouse([&](object_safehouse* s) {
    if (zone_cell_byte_at(s->position) == SAFEHOUSE_CELL) last = s;
  });
  return last;
}

void safehouse_respawn_vehicles(object_safehouse* safehouse) {
  if (!safehouse) return;
  // Works from the list filled on streaming in, so it does nothing for a safehouse that is
  // streamed out.
  for (int i = 0; i < safehouse->vehicle_node_count; ++i)
    level_region_hooks_get().vehicle_node_respawn(safehouse->vehicle_nodes[i]);
}

// The old handle and flag are saved before the reset because entering and hiding are separate
// changes. Walking straight from one hiding place into another is an entry but not a new hiding; a
// floor that falls to 0 while the player stays inside is the reverse.
void safehouses_update_pass() {
  const bool was_hidden = g_player_in_safehouse;
  const object_handle before = g_current;
  g_current = OBJECT_HANDLE_NONE;
  g_player_in_safehouse = false;
  const object* player = object_from_handle(local_player_handle());
  object_safehouse* current = nullptr;
  each_safehouse([&](object_safehouse* s) {
    // Where areas overlap the last match becomes current, and earlier matches get neither the
    // inside nor the outside step. Without a player every safehouse takes the outside step.
    if (player && s->disable_reasons == 0 && safehouse_contains_point(player->position, s)) {
      current = s;
      return;
    }
    player_outside(s);
  });
  // Waits until the walk is over, so the message of a safehouse just left is hidden before a new
  // one is shown.
  if (current) {
    g_current = current->handle;
    player_inside(current, before != current->handle, player);
  }
  // Cleared only after player_inside could show the tip, and also when the player is in no
  // safehouse, so the tip cannot turn up on a later visit.
  g_respawned = false;
  if (current && g_player_in_safehouse && !was_hidden) player_hidden(current, player);
}

bool player_start_find_near(const object* obj, vector3* position, matrix33* orientation) {
  // The one case that leaves both outputs unwritten; every other path sets them, even when the
  // result is false.
  if (!obj) return false;
  for (object* c = obj->first_child; c; c = object_next_child(obj, c))
    if (c->type == OBJECT_TYPE_PLAYER_START) {
      *position = c->position;
      *orientation = c->orientation;
      return true;
    }
  const world* w = &world_main();
  const vector3 reach{PLAYER_START_SEARCH_RADIUS, PLAYER_START_SEARCH_RADIUS, PLAYER_START_SEARCH_RADIUS};
  constexpr int MAX_STARTS = 32;
  object_handle found[MAX_STARTS];
  // The box query yields at most 32 candidates. Its corners lie 50 * sqrt(3), about 86.6 m, away,
  // so the sphere test below does the final cut. The first to pass wins in query order, which need
  // not be the nearest.
  const int n = player_starts_in_box(w, obj->position - reach, obj->position + reach, found, MAX_STARTS);
  for (int i = 0; i < n; ++i) {
    object* start = player_start_from_handle(w, found[i]);
    if (!start) continue;
    vector3 min, max;
    start->get_world_bbox(&min, &max);
    if (!bbox_intersects_sphere(min, max, obj->position, PLAYER_START_SEARCH_RADIUS)) continue;
    *position = start->position;
    *orientation = start->orientation;
    return true;
  }
  *position = obj->position;
  *orientation = obj->orientation;
  return false;
}

// Shares read_reasons with loading, so it arrives at the same mask, but creates no object and
// discards the visibility and the name.
uint32_t safehouse_block_check(const prop_block* block) {
  bool visible = false;
  uint32_t name_id = 0;
  return read_reasons(block, &visible, &name_id);
}

bool safehouse_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<object_safehouse, SAFEHOUSE_CAPACITY>::BYTES);
}
