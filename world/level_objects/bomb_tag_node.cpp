/*
 * Runs a hunt over one pool of nodes that play two roles: tags to be found on foot, and bomb spots
 * whose item is picked up by car. The per-frame pass measures distances, sends a near tag to the
 * find handler and asks a hook to pick up a near bomb; the pick-up handler then arms the car.
 * Role, pair number and the two flags are saved, while the bomb item, its light and the map icon
 * are made again from them after a load or at stream-in. The armed pair is one value shared by the
 * whole pool.
 */
#include "world/level_objects/bomb_tag_node.h"

#include <cstdio>
#include <cstring>

#include "app/gameflow.h"
#include "app/statistics.h"
#include "app/telemetry.h"
#include "base/message.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/level_object_frame.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_bftp_node", BFTP_NODE_TYPE, BFTP_NODE_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_bftp_node, BFTP_NODE_CAPACITY> g_pool("object_bftp_node");

int32_t g_armed_pair = -1;

bool live(const object_bftp_node* n) { return n->handle != OBJECT_HANDLE_NONE && !n->is_being_destroyed(); }
bool collected(const object_bftp_node* n) { return (n->flags & BFTP_COLLECTED) != 0; }
bool enabled(const object_bftp_node* n) { return (n->flags & BFTP_ENABLED_BOMB) != 0; }
// The test against none matters when there is no local player: two empty handles would otherwise
// compare equal and pass.
bool local(object_handle player) { return player != OBJECT_HANDLE_NONE && player == local_player_handle(); }

struct bftp_fields {
  bool tag_node = false;
  int32_t pair_number = 0;
  uint8_t flags = 0;
};
// A property the block lacks keeps its default, so an empty block reads as a bomb spot of pair 0,
// neither collected nor enabled.
bftp_fields read_fields(const prop_block* block) {
  bftp_fields f;
  level_object_read_bool(block, pk_tag_node, &f.tag_node);
  level_object_read_i32(block, pk_pair_number, &f.pair_number);
  bool on = false;
  if (level_object_read_bool(block, pk_collected, &on) && on) f.flags |= BFTP_COLLECTED;
  // The shared variable is set back to false inside the call; without that, a block with no
  // enabled property would inherit the collected value.
  if (level_object_read_bool(block, pk_enabled_bomb, &(on = false)) && on) f.flags |= BFTP_ENABLED_BOMB;
  return f;
}

// The handle is cleared even when its object is already gone, so a second call does nothing.
void destroy_handle(object_handle* h) {
  if (object* o = object_from_handle(*h)) object_destroy(o, &world_main(), false);
  *h = OBJECT_HANDLE_NONE;
}

void destroy_first_child(object* o) {
  if (o->first_child) object_destroy(o->first_child, &world_main(), false);
}

// The localised text with its first "%d" replaced by the number (the number after it when the
// text has none). The text is data: it is never used as a format.
void text_with_count(char* out, size_t size, const char* text, int count) {
  // With "Find %d more" and a count of 2, the marker is 5 characters in: the first 5 are copied,
  // then "2", then the text from 2 characters past the marker, giving "Find 2 more".
  const char* at = strstr(text, "%d");
  if (!at) {
    snprintf(out, size, "%s %d", text, count);
    return;
  }
  snprintf(out, size, "%.*s%d%s", static_cast<int>(at - text), text, count, at + 2);
}

// A negative count means a message without a number. If the text has no translation, its id is
// shown instead.
void show(const char* id, int count = -1) {
  const char* text = interface_services_get().activity_loc_text_by_name(id, nullptr);
  char message[128];
  if (count >= 0)
    text_with_count(message, sizeof message, text ? text : id, count);
  else
    snprintf(message, sizeof message, "%s", text ? text : id);
  interface_services_get().secondary_message(message, BFTP_MESSAGE_SECONDS);
}

void metrics(uint8_t kind, const vector3& at) {
  const float xyz[3] = {at.x, at.y, at.z};
  telemetry_bomb_tag(kind, xyz);
}

}  // namespace

void object_bftp_node::release() { g_pool.release(this); }
object_bftp_node* bftp_node_from_object(object* o) { return level_object_cast(o, g_pool, BFTP_NODE_TYPE); }

int32_t bftp_armed_pair() { return g_armed_pair; }
void bftp_set_armed_pair(int32_t pair) { g_armed_pair = pair; }

int object_bftp_node::get_save_kind() { return LEVEL_OBJECT_SAVE_PROPERTIES; }

bool object_bftp_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) {
    // The spot of the bomb the player carries is written as not collected: a game loaded from
    // this save offers the bomb again.
    const bool carried = !tag_node && pair_number == g_armed_pair;
    // The enabled flag goes out unchanged even for a carried bomb. A carried spot with flags 0x3
    // is thus read back as 0x2, which passes the test for showing and spawning the bomb again.
    return level_object_write_bool(block, pk_tag_node, tag_node) &&
           level_object_write_i32(block, pk_pair_number, pair_number) &&
           level_object_write_bool(block, pk_collected, collected(this) && !carried) &&
           level_object_write_bool(block, pk_enabled_bomb, enabled(this));
  }
  light = bomb = OBJECT_HANDLE_NONE;
  on_map = false;
  const bftp_fields f = read_fields(block);
  tag_node = f.tag_node;
  pair_number = f.pair_number;
  flags = f.flags;
  // Reading any node clears the armed pair, whatever its own pair number, so a pair saved as
  // carried does not stay armed after the load.
  g_armed_pair = -1;
  // Only the map icon is added here; the item itself waits for stream_in_out.
  if (!tag_node && enabled(this) && !collected(this)) bftp_node_show_on_map(this);
  return true;
}

bool object_bftp_node::stream_in_out(bool in) {
  if (in) {
    // The collected flag outlives the streaming of the node, so a found tag drops its first child
    // again whenever it comes in.
    if (tag_node && collected(this)) destroy_first_child(this);
    // The check for an empty bomb handle keeps a second item from being made when
    // bftp_node_enable_bomb has already spawned one.
    if (!tag_node && enabled(this) && !collected(this) && bomb == OBJECT_HANDLE_NONE) bftp_node_spawn_bomb(this);
    return true;
  }
  const bool kept = object::stream_in_out(false);
  // Both handles end up empty, which is what lets the next stream-in spawn a fresh bomb.
  destroy_handle(&bomb);
  destroy_handle(&light);
  return kept;
}

// Collected spots are passed over, so a pair whose bomb was already taken gives null and its tag
// enables nothing.
object_bftp_node* bftp_node_find_bomb_spot(int32_t pair_number) {
  for (object_bftp_node* n = g_pool.first(); n; n = g_pool.next(n))
    if (live(n) && !n->tag_node && n->pair_number == pair_number && !collected(n)) return n;
  return nullptr;
}

object_bftp_node* bftp_node_find_by_bomb(object_handle bomb) {
  if (bomb == OBJECT_HANDLE_NONE) return nullptr;
  for (object_bftp_node* n = g_pool.first(); n; n = g_pool.next(n))
    if (live(n) && n->bomb == bomb) return n;
  return nullptr;
}

int bftp_node_count_found_tags() {
  int found = 0;
  for (object_bftp_node* n = g_pool.first(); n; n = g_pool.next(n))
    if (live(n) && n->tag_node && collected(n)) ++found;
  return found;
}

// The on_map flag keeps the icon from being added twice, and the pick-up uses it to decide whether
// there is an icon to remove.
void bftp_node_show_on_map(object_bftp_node* node) {
  if (!node || node->tag_node || node->on_map) return;
  interface_services_get().activity_map_icon_add(node->handle, BFTP_MAP_ICON_KIND);
  node->on_map = true;
}

object_handle bftp_node_spawn_bomb(object_bftp_node* node) {
  if (!node) return OBJECT_HANDLE_NONE;
  world& w = world_main();
  prop_block block;
  object* item = nullptr;
  // If either property cannot be added, item stays null and takes the same failure path as a
  // failed creation; the block is freed in both cases.
  if (prop_block_make_transform(node->position, &block, node->orientation, nullptr) &&
      prop_block_add_string(BFTP_BOMB_ITEM, &block, pk_item_type))
    item =
        object_create(&w, object_type_id("item"), &block, zone_from_position(&w, node->position), OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  if (!item) {
    msg_set("bomb tag node 0x%08x: the bomb could not be made", node->handle);
    return OBJECT_HANDLE_NONE;
  }
  node->bomb = item->handle;
  node->light = activity_hooks_get().light_attach(item->handle, BFTP_LIGHT_EFFECT, BFTP_LIGHT_TAG);
  return node->bomb;
}

// The flag is set even when the spot is streamed out. The icon appears at once, and the bomb
// follows when the spot streams in.
void bftp_node_enable_bomb(object_bftp_node* node) {
  if (!node || node->tag_node || collected(node)) return;
  node->flags |= BFTP_ENABLED_BOMB;
  bftp_node_show_on_map(node);
  if (node->is_streamed_in() && node->bomb == OBJECT_HANDLE_NONE) bftp_node_spawn_bomb(node);
}

void bftp_node_reset(object_bftp_node* node) {
  if (!node) return;
  // Collected must be cleared first, because bftp_node_enable_bomb returns early on a collected
  // spot.
  node->flags &= static_cast<uint8_t>(~BFTP_COLLECTED);
  if (!node->tag_node) bftp_node_enable_bomb(node);
}

void bftp_node_enable_pair_bomb(object_bftp_node* tag) {
  if (!tag) return;
  object_bftp_node* spot = bftp_node_find_bomb_spot(tag->pair_number);
  if (spot && !enabled(spot)) bftp_node_enable_bomb(spot);
}

void bftp_node_mark_collected(object_bftp_node* node) {
  if (!node) return;
  node->flags |= BFTP_COLLECTED;
  // The pair number doubles as the handbook entry, for tags and bomb spots alike.
  if (!game_is_multiplayer()) interface_services_get().handbook_unlock(node->pair_number);
}

void bftp_node_on_tag_found(object_handle player, object_bftp_node* node) {
  if (!node || !node->tag_node || collected(node) || !local(player)) return;
  // Marking comes before counting so that this tag is included. The 6th find gives 6 % 3 = 0 and
  // enables a bomb; the 7th gives 1 and the message says 2 more; the 8th gives 2 and uses the
  // fixed text for one remaining.
  bftp_node_mark_collected(node);
  const int n = bftp_node_count_found_tags() % 3;
  if (n == 0) {
    interface_services_get().activity_tool_tip("MOAB_Located");
    // The spot is chosen by the pair number of the tag that completed the three; the pair numbers
    // of the other two play no part.
    bftp_node_enable_pair_bomb(node);
    show("HM_BFTP_SPAWN_BOMB");
  } else {
    interface_services_get().activity_tool_tip("Blast_from_the_Past");
    if (n == 2)
      show("HM_BFTP_TAG_FOUND");
    else
      show("HM_BFTP_TAGS_FOUND", 3 - n);
  }
  audio_services_get().foley("bftp_tag_found");
  // The node itself stays in the pool, since its collected flag is what the count and the save
  // rely on.
  destroy_first_child(node);
  stat_increment(BFTP_TAG_STAT);
  metrics(0, node->position);
  interface_services_get().handbook_request();
}

// Nothing is changed until the checks have passed, so a refused pick-up leaves the bomb and its
// spot as they were for another try.
bool bftp_node_on_bomb_picked_up(object_handle player, object_handle bomb) {
  activity_hooks& hooks = activity_hooks_get();
  if (!local(player) || activity_services_get().car_bomb_running()) return false;
  if (!game_is_multiplayer() && !activity_services_get().car_bomb_accepted()) return false;
  object_bftp_node* spot = bftp_node_find_by_bomb(bomb);
  if (!spot || spot->tag_node) return false;
  activity_player_view view;
  if (!hooks.local_player(&view) || view.car == OBJECT_HANDLE_NONE) {
    show("HM_BFTP_GET_A_CAR");
    return false;
  }
  if (hooks.car_bomb_armed(view.car) == 1) {
    show("HM_BFTP_CAR_ALREADY_ARMED");
    return false;
  }
  bftp_node_mark_collected(spot);
  hooks.car_arm(view.car);
  if (spot->on_map) interface_services_get().activity_map_icon_remove(spot->handle);
  spot->on_map = false;
  audio_services_get().foley("bftp_bomb_loaded");
  // From here until the pair changes, saving writes this spot as not collected, although its flag
  // is set.
  g_armed_pair = spot->pair_number;
  metrics(1, spot->position);
  interface_services_get().activity_tool_tip("Blast");
  // The item goes last, after the spot has been found through its handle and marked collected.
  destroy_handle(&spot->bomb);
  destroy_handle(&spot->light);
  return true;
}

void bftp_nodes_update() {
  if (game_is_multiplayer()) return;
  activity_player_view view;
  if (!activity_hooks_get().local_player(&view)) return;
  const bool in_car = view.car != OBJECT_HANDLE_NONE;
  for (object_bftp_node* n = g_pool.first(); n; n = g_pool.next(n)) {
    if (!live(n) || collected(n)) continue;
    if (n->tag_node) {
      // Both limits are squared distances, which avoids a square root: 2.25 is a reach of 1.5 and
      // 25 is a reach of 5.
      if (!in_car && vector3_distance_squared(n->position, view.position) <= BFTP_TAG_RADIUS_SQUARED)
        bftp_node_on_tag_found(view.player, n);
      continue;
    }
    // A streamed-out spot has an empty bomb handle, so the look-up gives null and the spot is
    // skipped.
    const object* bomb = object_from_handle(n->bomb);
    if (!in_car || !enabled(n) || !bomb) continue;
    // The car's position is measured here, not the player's. The spot's flags change later, in
    // bftp_node_on_bomb_picked_up.
    if (vector3_distance_squared(bomb->position, view.car_position) <= BFTP_BOMB_RADIUS_SQUARED)
      activity_hooks_get().item_pick_up(view.player, n->bomb);
  }
}

uint32_t bftp_node_block_check(const prop_block* block) {
  const bftp_fields f = read_fields(block);
  // A collected tag of pair 5 gives 5 + 1 + 1 = 7.
  return static_cast<uint32_t>(f.pair_number) + f.flags + f.tag_node;
}

bool bftp_node_class_install() {
  return level_object_class_register(
      CLASS_INFO, [] { return static_cast<object*>(g_pool.alloc()); }, [] { return g_pool.used(); },
      level_object_pool<object_bftp_node, BFTP_NODE_CAPACITY>::BYTES);
}
