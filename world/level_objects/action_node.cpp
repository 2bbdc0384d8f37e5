/*
 * Runs the points in the level where a human can play an action. A node holds a set of reasons for
 * being closed in `disabled`; while that is zero it can show a hotspot, and the first reason set
 * releases a non-player user and removes the hotspot. Reading the property block resolves the
 * node's type, which then decides references, props, permitted users and links. Streaming in
 * starts the recheck timer, and `action_nodes_update` uses it to set or clear the blocked reason.
 * Searches walk the fixed pool and filter by box, distance, team and user.
 */
#include "world/level_objects/action_node.h"

#include <algorithm>
#include <cmath>

#include "base/byte_stream.h"
#include "base/geometry.h"
#include "base/random.h"
#include "services/interface_services.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/object_attach.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_action_node", ACTION_NODE_OBJECT_TYPE, ACTION_NODE_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
// Queries here collect into arrays of ACTION_NODE_CAPACITY handles, the size of this pool, so such
// a query can't run out of room.
level_object_pool<action_node, ACTION_NODE_CAPACITY> g_pool("object_action_node");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

constexpr uint8_t OBJECT_TYPE_ITEM = 1;
constexpr float UPRIGHT_TOLERANCE = 0.0001f;
constexpr float IN_PLACE_SQ = 0.01f;
// The cosine of 0.087265 rad (about 5 degrees): a reference tilted further is not upright.
const float TILT_LIMIT = std::cos(0.087265f);

// The nodes' timers draw from a generator of their own, so that placing nodes leaves the game's
// shared sequence (what destruction and effects draw) as it was.
mt_random_generator& node_random() {
  // The seed is fixed, so the same order of draws gives the same delays in every run.
  static mt_random_generator generator(0x6e6f6465u);
  return generator;
}

// Both ends are included: for 2000 to 4000 the span is 2001, so a draw of 2000 gives 4000 ms and a
// draw of 2001 wraps back to 2000 ms. `max_ms` must not be below `min_ms`, or the span no longer
// describes the range.
void set_random(timestamp& t, int32_t min_ms, int32_t max_ms) {
  const uint32_t span = static_cast<uint32_t>(max_ms - min_ms) + 1u;
  timestamp_set(t, min_ms + static_cast<int32_t>(node_random().next() % span));
}

// The two timers of the per-frame pass.
timestamp g_prop_timer;
timestamp g_marker_timer;

// With a unit up vector the dot product is simply up.y, so 0.99 (about 8 degrees) is tilted and
// 0.999 (about 2.6 degrees) is not.
bool tilted(const object* o) { return vector3_dot(o->orientation.up, {0.0f, 1.0f, 0.0f}) < TILT_LIMIT; }

// The orientation made upright: right and forward flattened, up (0, 1, 0), orthonormalised.
void make_upright(matrix33& m) {
  m.right.y = 0.0f;
  m.forward.y = 0.0f;
  m.up = {0.0f, 1.0f, 0.0f};
  matrix33_orthonormalize_safe(m);
}

// Leaves an orientation alone when its up vector is already within the tolerance on each axis, so
// that reading a node back doesn't change it through needless renormalising.
bool needs_upright(const matrix33& m) {
  return std::fabs(m.up.x) >= UPRIGHT_TOLERANCE || std::fabs(m.up.y - 1.0f) >= UPRIGHT_TOLERANCE ||
         std::fabs(m.up.z) >= UPRIGHT_TOLERANCE;
}

// The first key whose buffer holds at least one whole handle wins; the two lists are never merged.
// Trailing bytes are dropped, so 10 bytes give 2 handles. Use `out` only when the count is above
// zero.
int link_handles(const prop_block* block, const uint8_t** out) {
  for (const prop_key* key : {&pk_obj_links, &pk_links}) {
    const uint16_t size = block ? prop_block_get_buffer_view(*key, block, out) : 0;
    if (size >= 4) return size / 4;
  }
  return 0;
}

// Empty handles are skipped and the rest packed together, so `links[0..link_count)` holds no
// OBJECT_HANDLE_NONE. The cap counts kept handles, not handles read.
void read_links(action_node* n, const prop_block* block) {
  const uint8_t* bytes = nullptr;
  const int count = link_handles(block, &bytes);
  n->link_count = 0;
  for (int i = 0; i < count && n->link_count < ACTION_NODE_LINKS_MAX; ++i) {
    const object_handle h = load_le32(bytes + 4 * i);
    if (h != OBJECT_HANDLE_NONE) n->links[n->link_count++] = h;
  }
}

// A node without links adds no record and still succeeds; reading a block without the record gives
// zero links again.
bool write_links(const action_node* n, prop_block* block) {
  if (n->link_count <= 0) return true;
  prop_record* record = prop_block_add(block, pk_obj_links, static_cast<uint16_t>(4 * n->link_count), PROP_TYPE_BUFFER);
  if (!record) return false;
  uint8_t* at = prop_record_value(record);
  // Written low byte first to match `load_le32` in `read_links`: 0x11223344 becomes 44 33 22 11 on
  // any platform.
  for (int i = 0; i < n->link_count; ++i)
    for (int b = 0; b < 4; ++b) *at++ = static_cast<uint8_t>(static_cast<uint32_t>(n->links[i]) >> (8 * b));
  return true;
}

// Falls back to state 0 when the type lacks the requested state. The result is still null for a
// type with no states, so callers must test it.
const action_node_anim_state* state_of(const action_node* n, int state) {
  const action_node_anim_state* s = action_node_type_state(n->node_type, state);
  return s ? s : action_node_type_state(n->node_type, 0);
}

// The reference of the type's snap_to_target, or for "script_point_enable" types the parent's
// "Action_Node" tag; its transform. False when it is missing or not streamed in.
bool reference_transform(action_node* n, vector3* position, matrix33* orientation) {
  // Both outputs are filled from the reference first, so each later way out with true leaves a
  // valid transform even when the parent or its tag is missing.
  object* ref = action_node_get_reference_object(n, n->node_type->snap_to_target);
  if (!ref || !ref->is_streamed_in()) return false;
  *position = ref->position;
  *orientation = ref->orientation;
  if (!(n->node_type->flags & ANT_SCRIPT_POINT_ENABLE)) return true;
  object* parent = object_from_handle(n->parent_handle);
  if (!parent) return true;
  // The tag search is done once per parent: the index is kept with the parent's handle and looked
  // up again only when that handle changes. A failed search is remembered too, as a negative
  // index.
  if (n->tag_parent != parent->handle) {
    n->tag_index = parent->find_tag("Action_Node");
    n->tag_parent = parent->handle;
  }
  if (n->tag_index >= 0) parent->get_tag_transform(n->tag_index, position, orientation, nullptr, nullptr);
  return true;
}

object_handle user_of(const action_node* n) { return level_node_hooks_get().action_node_user(n->handle); }

// A player is deliberately passed over here: closing a node does not pull a player off it.
void release_user(action_node* n) {
  const object_handle user = user_of(n);
  if (user == OBJECT_HANDLE_NONE || handle_is_player(user)) return;
  level_node_hooks_get().human_release_action_node(user, n->handle);
}

// Sets reason bits; the first reason releases the user and removes the hotspot.
void add_reasons(action_node* n, uint32_t bits) {
  if (!bits) return;
  // This test must come before the bits are merged in, because afterwards `disabled` is never
  // zero. A second reason on a closed node only adds its bit.
  if (n->disabled == 0) {
    release_user(n);
    action_node_remove_hotspot(n);
  }
  n->disabled |= bits;
}

// The hotspot returns only with the last reason. With `disabled` at 0x5, clearing 0x4 leaves 0x1
// and no hotspot; clearing 0x1 as well brings it back. The bits must go first, since
// `action_node_create_hotspot` refuses a node that is still disabled.
void clear_reasons(action_node* n, uint32_t bits) {
  if (!(n->disabled & bits)) return;
  n->disabled &= ~bits;
  if (n->disabled == 0) action_node_create_hotspot(n);
}

// Filter for walks over the pool, where a node may have no handle or be on its way to destruction.
bool in_world(const action_node* n) {
  return n->type == ACTION_NODE_OBJECT_TYPE && n->handle != OBJECT_HANDLE_NONE && !n->is_being_destroyed();
}

// A timer that was never set counts as passed, so a node without a cooldown is usable.
bool cooldown_passed(const action_node* n) {
  return !timestamp_valid(n->cooldown_timer) || timestamp_elapsed(n->cooldown_timer);
}

// Whether a human uses a node of the required type among the node's links.
bool required_in_use(const action_node* n, const action_node_type* required) {
  for (int i = 0; i < n->link_count; ++i) {
    const action_node* linked = action_node_of(n->links[i]);
    if (linked && linked->node_type == required && user_of(linked) != OBJECT_HANDLE_NONE) return true;
  }
  return false;
}

// Touches only the blocked bit; nodes closed by damage, use or script stay closed however often
// this runs.
void recheck(action_node* n) {
  const bool blocked = action_node_is_blocked(n);
  if (blocked && !(n->disabled & ACTION_NODE_BLOCKED))
    add_reasons(n, ACTION_NODE_BLOCKED);
  else if (!blocked)
    clear_reasons(n, ACTION_NODE_BLOCKED);
}

void leave_common(action_node* n, object_handle human) {
  // The release is called directly because `add_reasons` would skip a player, and would release
  // nobody if the node already had a reason. The used-up bit then keeps the node closed until that
  // reason is cleared.
  if (!(n->node_type->flags & ANT_REUSABLE)) {
    level_node_hooks_get().human_release_action_node(human, n->handle);
    add_reasons(n, ACTION_NODE_USED_UP);
  }
  // Sent for reusable and single-use nodes alike, after the node's state has been settled.
  level_node_hooks_get().script_event(SCRIPT_EVENT_ACTION_NODE, n->handle, human, 0);
}

}  // namespace

void action_node::release() { g_pool.release(this); }

action_node* action_node_from_object(object* o) { return level_object_cast(o, g_pool, ACTION_NODE_OBJECT_TYPE); }
// Null for an empty handle, a handle that no longer resolves, or an object that is not an action
// node, so stored links can be followed without further checks.
action_node* action_node_of(object_handle handle) {
  return handle == OBJECT_HANDLE_NONE ? nullptr : action_node_from_object(object_from_handle(handle));
}

bool action_node::serialize_prop_block(prop_block* block, bool read) {
  // The base part goes first because the code below works on `orientation` and `parent_handle`.
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) {
    if (!node_type || !level_object_write_string(block, pk_animation_type, node_type->name) ||
        !level_object_write_i32(block, pk_disabled, static_cast<int32_t>(disabled)))
      return false;
    const struct {
      const prop_key& key;
      uint16_t bit;
    } booleans[] = {{pk_high_priority, ACTION_NODE_HIGH_PRIORITY},
                    {pk_infinite_duration, ACTION_NODE_HOLD},
                    {pk_run_to, ACTION_NODE_RUN_TO}};
    // Only flags that are on are written; reading treats a missing key as off.
    for (const auto& b : booleans)
      if ((node_flags & b.bit) && !level_object_write_bool(block, b.key, true)) return false;
    return write_links(this, block);
  }
  if (needs_upright(orientation)) make_upright(orientation);
  char name[128];
  node_type =
      level_object_read_string(block, pk_animation_type, name, sizeof name) ? action_node_type_find(name) : nullptr;
  // The rest of the code takes its rules from the type, so a node of unknown type is rejected here
  // instead of being kept half set up.
  if (!node_type) {
    msg_set("action node: no known \"animation_type\"");
    return false;
  }
  // Such a type takes its transform from the parent, so the parent has to exist before the node is
  // read.
  if (node_type->snap_to_target == ACTION_NODE_REF_PARENT && !object_from_handle(parent_handle)) {
    msg_set("action node of type \"%s\": its parent object does not exist", node_type->name);
    return false;
  }
  int32_t reasons = 0;
  disabled = level_object_read_i32(block, pk_disabled, &reasons) ? static_cast<uint32_t>(reasons) : 0u;
  // Assigned, not merged, so flags from an earlier read are dropped; the optional flags below must
  // be added after this.
  node_flags = parent_handle != OBJECT_HANDLE_NONE ? ACTION_NODE_HAD_PARENT : 0;
  bool on = false;
  if (level_object_read_bool(block, pk_high_priority, &on) && on) node_flags |= ACTION_NODE_HIGH_PRIORITY;
  if (level_object_read_bool(block, pk_infinite_duration, &(on = false)) && on) node_flags |= ACTION_NODE_HOLD;
  if (level_object_read_bool(block, pk_run_to, &(on = false)) && on) node_flags |= ACTION_NODE_RUN_TO;
  read_links(this, block);
  // Zero makes these two timers elapse at once. The recheck timer is left unset instead, which
  // keeps the node out of the recheck pass until it streams in.
  timestamp_set(cooldown_timer, 0);
  timestamp_set(action_timer, 0);
  recheck_timer = stream_timer = timestamp{};
  tag_index = -1;
  // These handles belong to the running session and are not in the block: the tag is searched
  // again, and the hotspot and prop are created again when needed.
  tag_parent = hotspot = prop = OBJECT_HANDLE_NONE;
  return true;
}

// A node with a parent is saved with its properties, a free-standing one by reference.
int action_node::get_save_kind() {
  return parent_handle != OBJECT_HANDLE_NONE ? LEVEL_OBJECT_SAVE_PROPERTIES : LEVEL_OBJECT_SAVE_REFERENCE;
}

bool action_node::stream_in_out(bool in) {
  if (in) {
    timestamp_set(stream_timer, 0);
    action_node_create_hotspot(this);
    // The random delay spreads the rechecks of nodes that stream in together over different
    // frames.
    set_random(recheck_timer, 2000, 4000);
    return true;
  }
  level_node_hooks_get().nav_object_remove(this);
  action_node_remove_hotspot(this);
  return object::stream_in_out(false);
}

void action_node::get_local_bbox(vector3* min, vector3* max) { node_cube_at({}, 1.0f, min, max); }

void action_node::get_world_bbox(vector3* min, vector3* max) { node_cube_at(position, 1.0f, min, max); }

// A node does not outlive the parent it is attached to.
void action_node::on_parent_event(int event) {
  if (event == PARENT_EVENT_DESTROYED) object_destroy(this, &world_main(), false);
}

object_handle action_node_get_user(const action_node* node) { return node ? user_of(node) : OBJECT_HANDLE_NONE; }

// Never below 1, even for a null node or a type without states, so a pick among variants always
// has variant 0.
int32_t action_node_variant_count(const action_node* node) {
  return node && node->node_type ? std::max(node->node_type->state_count, 1) : 1;
}

int32_t action_node_pick_variant(const action_node* node) {
  const int32_t count = action_node_variant_count(node);
  return count > 1 ? random_int_range(0, count - 1) : 0;
}

// Teams 0 and 2 share one permission flag; a team outside 0 to 3 is refused everywhere.
bool action_node_allows_team(const action_node* node, int team) {
  if (!node || !node->node_type) return false;
  const uint32_t flags = node->node_type->flags;
  switch (team) {
    case 1: return flags & ANT_ALLOW_VIZ;
    case 0:
    case 2: return flags & ANT_ALLOW_KORRID;
    case 3: return flags & ANT_ALLOW_VURUREDO;
    default: return false;
  }
}

bool action_node_allows_player(const action_node* node) {
  return node && node->node_type && (node->node_type->flags & ANT_ALLOW_PLAYER);
}

// Player nodes and other humans' nodes exclude each other: once a type allows the player, everyone
// else is refused, even if their team's flag is set.
bool action_node_allows_human(const action_node* node, object_handle human) {
  if (!node || !node->node_type) return false;
  if (handle_is_player(human)) return action_node_allows_player(node);
  if (action_node_allows_player(node)) return false;
  node_human_info info;
  return level_node_hooks_get().human_info(human, &info) && action_node_allows_team(node, info.team);
}

namespace {

// What a spawn node parent keeps: a vehicle node's vehicle, a character node's character, a squad
// node's squad leader (the squad itself while it has none); none for any other parent.
object* spawned_through(object* parent) {
  if (object_vehicle_spawn_node* v = vehicle_spawn_node_from_object(parent)) return object_from_handle(v->vehicle);
  if (object_npc_spawn_node* c = npc_spawn_node_from_object(parent)) return object_from_handle(c->npc);
  object_squad_spawn_node* q = squad_spawn_node_from_object(parent);
  object_squad* s = q ? squad_from_handle(q->squad) : nullptr;
  if (!s) return nullptr;
  if (object* leader = object_from_handle(squad_get_leader(s))) return leader;
  return s;
}

}  // namespace

bool action_node_usable(const action_node* node) { return node && node->disabled == 0 && cooldown_passed(node); }

// A node or type that is missing counts as blocked. The result is not stored here; `recheck` turns
// it into the blocked reason.
bool action_node_is_blocked(action_node* node) {
  if (!node || !node->node_type) return true;
  const action_node_type* type = node->node_type;
  if (!(type->flags & ANT_NO_HEADINGS))
    if (const object* parent = object_from_handle(node->parent_handle); parent && tilted(parent)) return true;
  if (const action_node_type* required = action_node_type_required(type); required && !required_in_use(node, required))
    return true;
  // The prop has to be in place before anyone enters, so the node stays blocked until
  // `action_node_spawn_prop` has run and the prop lies within reach.
  if (type->prop_creation_time == ACTION_NODE_PROP_BEFORE_ENTRY && !action_node_get_prop(node)) return true;
  // A missing reference does not block by itself; only one that exists but is dead, streamed out
  // or tilted does.
  if (object* ref = action_node_get_reference_object(node, type->snap_to_target))
    if (ref->is_dead() || !ref->is_streamed_in() || tilted(ref)) return true;
  return false;
}

object* action_node_get_reference_object(action_node* node, uint8_t kind) {
  if (!node) return nullptr;
  switch (kind) {
    case ACTION_NODE_REF_NODE: return node;
    case ACTION_NODE_REF_PARENT: return object_from_handle(node->parent_handle);
    case ACTION_NODE_REF_SPAWN_CHILD: return spawned_through(object_from_handle(node->parent_handle));
    default: return nullptr;
  }
}

// `out` is written only on success. The state's offset is taken along the reference's own axes:
// from (10, 0, 5) with forward (1, 0, 0), an offset of (0, 0, 2) gives (12, 0, 5).
bool action_node_get_entry_point(action_node* node, int state, vector3* out) {
  if (!node || !node->node_type || node->disabled || !out) return false;
  vector3 position;
  matrix33 orientation;
  if (!reference_transform(node, &position, &orientation)) return false;
  const action_node_anim_state* s = state_of(node, state);
  // Without a heading the animation may start from any side, so the offset is not applied and the
  // reference position itself is the entry point.
  if (!s || s->anim_heading == ACTION_NODE_NO_HEADING) {
    *out = position;
    return true;
  }
  const vector3& o = s->anim_offset;
  *out = position + orientation.right * o.x + orientation.up * o.y + orientation.forward * o.z;
  return true;
}

bool action_node_get_anim_transform(action_node* node, int state, matrix33* out) {
  if (!node || !node->node_type || node->disabled || !out) return false;
  vector3 position;
  matrix33 orientation;
  if (!reference_transform(node, &position, &orientation)) return false;
  // Made upright before the turn, so that the heading is applied about the vertical and a slightly
  // leaning reference does not lean the character.
  make_upright(orientation);
  const action_node_anim_state* s = state_of(node, state);
  if (s && s->anim_heading != ACTION_NODE_NO_HEADING && s->anim_heading != 0.0f)
    node_turn_about_up(orientation, s->anim_heading);
  *out = orientation;
  return true;
}

bool action_node_is_at_entry_point(action_node* node, int state, const vector3& position) {
  vector3 entry;
  return action_node_get_entry_point(node, state, &entry) && vector3_distance_squared(entry, position) <= 1.0f;
}

// Gives the prop only while it is still usable at the node: a handle that doesn't resolve, an
// object of another type, or a prop moved beyond reach all give null. `node->prop` itself is not
// cleared.
object* action_node_get_prop(const action_node* node) {
  if (!node || node->prop == OBJECT_HANDLE_NONE) return nullptr;
  object* prop = object_from_handle(node->prop);
  if (!prop || prop->type != OBJECT_TYPE_ITEM) return nullptr;
  const float reach = ACTION_NODE_PROP_REACH * ACTION_NODE_PROP_REACH;
  return vector3_distance_squared(prop->position, node->position) <= reach ? prop : nullptr;
}

bool action_node_npc_ready(action_node* node, const object* character) {
  if (!node || !character) return false;
  vector3 entry;
  // A disabled node or a missing reference has no entry point; the distance is then measured to
  // the node itself.
  if (!action_node_get_entry_point(node, 0, &entry)) entry = node->position;
  return vector3_distance_squared(entry, character->position) <= ACTION_NODE_NPC_REACH * ACTION_NODE_NPC_REACH;
}

bool action_node_player_in_reach(action_node* node, const object* character) {
  if (!node || !character) return false;
  return vector3_distance_squared(node->position, character->position) <=
         ACTION_NODE_PLAYER_REACH * ACTION_NODE_PLAYER_REACH;
}

// `reason` is a bit number, not a mask: 3 sets 0x8. The range check keeps the shift within 32
// bits.
void action_node_disable(action_node* node, int reason) {
  if (!node || !node->node_type || reason < 0 || reason > 31) return;
  if (reason == ACTION_NODE_REASON_SAFEHOUSE && (node->node_type->flags & ANT_NOT_DISABLED_WITH_SAFEHOUSE)) return;
  add_reasons(node, 1u << reason);
}

void action_node_enable(action_node* node, int reason) {
  if (!node || reason < 0 || reason > 31) return;
  clear_reasons(node, 1u << reason);
}

// May be called repeatedly: it does nothing while a hotspot exists, and nothing for a disabled or
// streamed-out node.
void action_node_create_hotspot(action_node* node) {
  if (!node || !node->node_type || node->disabled || !node->is_streamed_in() || node->hotspot != OBJECT_HANDLE_NONE)
    return;
  const action_node_type* type = node->node_type;
  object* ref = action_node_get_reference_object(node, type->snap_to_target);
  // When nothing has been spawned through the parent, a parent of this type serves as the
  // reference itself; otherwise no hotspot is made.
  if (!ref && type->snap_to_target == ACTION_NODE_REF_SPAWN_CHILD)
    if (object* parent = object_from_handle(node->parent_handle); parent && parent->type == 25) ref = parent;
  if (!ref) return;
  level_node_hooks& hooks = level_node_hooks_get();
  if (type->flags & ANT_GROUND_MARKER_HIGHLIGHT) {
    const action_node_anim_state* s = action_node_type_state(type, 0);
    const vector3 o = s ? s->anim_offset : vector3{};
    const vector3 world =
        ref->position + ref->orientation.right * o.x + ref->orientation.up * o.y + ref->orientation.forward * o.z;
    // The marker takes its offset in the node's axes, while the point was built in the
    // reference's, so the world difference is projected back. For a node at (10, 0, 0) with
    // forward (0, 0, 1), a point at (10, 0, 2) becomes (0, 0, 2).
    const vector3 d = world - node->position;
    const matrix33& m = node->orientation;
    node->hotspot = interface_services_get().node_target_marker_add(
        node->handle, {vector3_dot(d, m.right), vector3_dot(d, m.up), vector3_dot(d, m.forward)});
    return;
  }
  if (type->hotspot_effect < 0) return;
  const vector3& o = type->hotspot_offset;
  const vector3 at =
      ref->position + ref->orientation.right * o.x + ref->orientation.up * o.y + ref->orientation.forward * o.z;
  node->hotspot = hooks.hotspot_effect_start(type->hotspot_effect, at, ref->orientation);
}

void action_node_remove_hotspot(action_node* node) {
  if (!node || node->hotspot == OBJECT_HANDLE_NONE) return;
  level_node_hooks& hooks = level_node_hooks_get();
  // `hotspot` holds either a marker or an effect handle, and the type's flag tells which. It has
  // to be the same test as at creation, or the handle goes to the wrong service.
  if (node->node_type && (node->node_type->flags & ANT_GROUND_MARKER_HIGHLIGHT))
    interface_services_get().node_target_marker_remove(node->hotspot);
  else
    hooks.hotspot_effect_stop(node->hotspot);
  node->hotspot = OBJECT_HANDLE_NONE;
}

namespace {

// The type's prop placed by its offset from the reference object.
void place_prop(action_node* node) {
  const action_node_type* type = node->node_type;
  object* ref = action_node_get_reference_object(node, type->prop_offset_object);
  if (!ref) return;
  const vector3& o = type->prop_offset;
  const vector3 at =
      ref->position + ref->orientation.right * o.x + ref->orientation.up * o.y + ref->orientation.forward * o.z;
  // The turns build on each other in the order right, up, forward; another order would give a
  // different pose.
  matrix33 m = ref->orientation;
  if (type->prop_rotation[0] > 0.0f) matrix33_rotate_about_right(m, type->prop_rotation[0]);
  if (type->prop_rotation[1] > 0.0f) matrix33_rotate_about_up(m, type->prop_rotation[1]);
  if (type->prop_rotation[2] > 0.0f) matrix33_rotate_about_forward(m, type->prop_rotation[2]);
  node->prop = level_node_hooks_get().ambient_prop_create(type->prop_type, at, m);
}

}  // namespace

// Waits for the local player to come within range. A prop that has left the node's reach no longer
// counts, so a new one is placed and `node->prop` then refers to that.
void action_node_spawn_prop(action_node* node) {
  if (!node || !node->node_type || !node->node_type->prop_type || action_node_get_prop(node)) return;
  const object* player = object_from_handle(local_player_handle());
  const float range = ACTION_NODE_PROP_PLAYER_RANGE * ACTION_NODE_PROP_PLAYER_RANGE;
  if (!player || vector3_distance_squared(player->position, node->position) > range) return;
  place_prop(node);
}

void action_node_remove_attachment(action_node* node) {
  if (!node || node->prop == OBJECT_HANDLE_NONE) return;
  // Resolved directly and not through `action_node_get_prop`, so a prop that was moved out of
  // reach is destroyed as well.
  if (object* prop = object_from_handle(node->prop)) object_destroy(prop, &world_main(), false);
  node->prop = OBJECT_HANDLE_NONE;
}

// Unlike `action_node_spawn_prop`, this ignores the player's distance but requires the node to be
// enabled.
void action_node_restore_attachment(action_node* node) {
  if (!node || node->disabled != 0 || !node->node_type || !node->node_type->prop_type || action_node_get_prop(node))
    return;
  place_prop(node);
}

int action_node_find_for_human(object_handle human, float radius, bool patrol, bool ambient_peds, object_handle* out,
                               int capacity) {
  const object* h = object_from_handle(human);
  node_human_info info;
  if (!h || !out || !level_node_hooks_get().human_info(human, &info)) return 0;
  const vector3 reach{radius, radius, radius};
  object_handle found[ACTION_NODE_CAPACITY];
  const int count = action_node_query_box(h->position - reach, h->position + reach, found, ACTION_NODE_CAPACITY);
  int kept = 0;
  for (int i = 0; i < count && kept < capacity; ++i) {
    const action_node* n = action_node_of(found[i]);
    if (!n || !n->node_type || n->disabled || !cooldown_passed(n)) continue;
    // The box query also returns nodes in its corners, up to about 1.73 times the radius away, so
    // the real distance is checked here.
    if (vector3_distance_squared(n->position, h->position) > radius * radius) continue;
    const uint32_t flags = n->node_type->flags;
    // Link targets are not offered on their own; they are reached through
    // `action_node_collect_chain`.
    if ((flags & ANT_LINK_TARGET) || ((flags & ANT_MALE_ONLY) && info.female)) continue;
    if (!action_node_allows_team(n, info.team)) continue;
    const object_handle user = user_of(n);
    // A node the human already uses stays in the result.
    if (user != OBJECT_HANDLE_NONE && user != human) continue;
    // `patrol` takes precedence over `ambient_peds`; with neither, the type's ambient action must
    // equal the human's.
    const bool fits = patrol         ? (flags & ANT_ALLOW_PATROL) != 0
                      : ambient_peds ? (flags & ANT_ALLOW_AMBIENT_PEDS) != 0
                                     : n->node_type->ambient_action_type == info.ambient_action_type;
    if (fits) out[kept++] = n->handle;
  }
  return kept;
}

int action_node_find_player_nodes(const vector3& position, float radius, object_handle* out, int capacity) {
  if (!out) return 0;
  const vector3 reach{radius, radius, radius};
  object_handle found[ACTION_NODE_CAPACITY];
  const int count = action_node_query_box(position - reach, position + reach, found, ACTION_NODE_CAPACITY);
  int kept = 0;
  for (int i = 0; i < count && kept < capacity; ++i) {
    const action_node* n = action_node_of(found[i]);
    if (n && action_node_allows_player(n) && action_node_usable(n) &&
        vector3_distance_squared(n->position, position) <= radius * radius)
      out[kept++] = n->handle;
  }
  return kept;
}

// Appends a whole chain of linked nodes or nothing: on success `out` ends with one node per link
// type, on failure `*count` is back at its old value. Each node must be usable and free, or used
// by this human.
bool action_node_collect_chain(object_handle human, action_node* node, object_handle* out, int* count, int capacity) {
  if (!node || !out || !count || *count >= capacity || *count < 0 || !node->node_type) return false;
  if (!action_node_usable(node)) return false;
  const object_handle user = user_of(node);
  if (user != OBJECT_HANDLE_NONE && user != human) return false;
  out[(*count)++] = node->handle;
  const action_node_type* link = action_node_type_link(node->node_type);
  if (!link) return true;
  action_node* candidates[ACTION_NODE_LINKS_MAX];
  int left = 0;
  for (int i = 0; i < node->link_count; ++i) {
    action_node* linked = action_node_of(node->links[i]);
    if (linked && linked != node && linked->node_type == link) candidates[left++] = linked;
  }
  // Each step follows the link type, and chains of link types are cut below five at loading, so
  // the recursion is at most five deep.
  while (left > 0) {
    // Draws without repeating: the last candidate fills the gap. With 3 left and pick 0, candidate
    // 2 moves to slot 0 and 2 remain, so each is tried at most once.
    const int pick = random_int_range(0, left - 1);
    action_node* next = candidates[pick];
    candidates[pick] = candidates[--left];
    // Each branch works on its own copy, so a failed attempt leaves nothing behind in `out`.
    object_handle copy[ACTION_NODE_QUERY_MAX];
    const int limit = std::min(capacity, ACTION_NODE_QUERY_MAX);
    int copy_count = std::min(*count, limit);
    std::copy(out, out + copy_count, copy);
    if (action_node_collect_chain(human, next, copy, &copy_count, limit)) {
      std::copy(copy, copy + copy_count, out);
      *count = copy_count;
      return true;
    }
  }
  // The type demands a link but no candidate completed the chain, so this node's own entry is
  // taken back too.
  --*count;
  return false;
}

void action_node_on_user_exit(action_node* node, object_handle human) {
  if (node && node->node_type) leave_common(node, human);
}

void action_node_on_user_leave(action_node* node, object_handle human) {
  if (node && node->node_type) leave_common(node, human);
}

void action_nodes_update() {
  // An unset timer runs the pass at once, so the first update after start doesn't wait.
  if (!timestamp_valid(g_prop_timer) || timestamp_elapsed(g_prop_timer)) {
    set_random(g_prop_timer, 1000, 2000);
    for (action_node* n = g_pool.first(); n; n = g_pool.next(n))
      if (in_world(n) && n->node_type && n->node_type->prop_creation_time == ACTION_NODE_PROP_BEFORE_ENTRY)
        action_node_spawn_prop(n);
  }
  if (!timestamp_valid(g_marker_timer) || timestamp_elapsed(g_marker_timer)) {
    // Repeated because a marker can't be made while its reference is missing, for instance before
    // anything has spawned; nodes that have one are skipped by `action_node_create_hotspot`.
    set_random(g_marker_timer, 1000, 2000);
    for (action_node* n = g_pool.first(); n; n = g_pool.next(n))
      if (in_world(n) && n->is_streamed_in() && n->node_type && (n->node_type->flags & ANT_GROUND_MARKER_HIGHLIGHT))
        action_node_create_hotspot(n);
  }
  for (action_node* n = g_pool.first(); n; n = g_pool.next(n)) {
    // A node that has not streamed in since it was read has an unset timer and is left out.
    if (!in_world(n) || !n->node_type || !timestamp_valid(n->recheck_timer) || !timestamp_elapsed(n->recheck_timer))
      continue;
    recheck(n);
    set_random(n->recheck_timer, 2000, 4000);
  }
}

void action_nodes_on_destruction(const node_damage_region& region) {
  // The region is enlarged because a node stands beside or on what breaks, not inside it. The box
  // query below only narrows the search; the node's position must then lie in the enlarged region.
  const node_damage_region grown = node_region_grown(region, {1.5f, 1.5f, 1.5f}, {1.5f, 0.25f, 1.5f});
  vector3 min, max;
  node_region_world_box(grown, &min, &max);
  object_handle found[ACTION_NODE_QUERY_MAX];
  const int count = action_node_query_box(min, max, found, ACTION_NODE_QUERY_MAX);
  for (int i = 0; i < count; ++i) {
    action_node* n = action_node_of(found[i]);
    if (n && n->node_type && (n->node_type->flags & ANT_DISABLE_BY_DESTRUCTION) &&
        node_region_contains(grown, n->position))
      add_reasons(n, ACTION_NODE_DAMAGED);
  }
}

void action_nodes_on_mover_destroyed(object* mover) {
  if (!mover) return;
  // Only direct children are visited; the nodes are closed, not destroyed, here.
  for (object* child = mover->first_child; child; child = object_next_child(mover, child))
    if (action_node* n = action_node_from_object(child)) add_reasons(n, ACTION_NODE_MOVER_DESTROYED);
}

// Stops when `out` is full, so a result equal to `capacity` may be incomplete. The order is that
// of the pool, not of distance.
int action_node_query_box(const vector3& min, const vector3& max, object_handle* out, int capacity) {
  int count = 0;
  for (action_node* n = g_pool.first(); n && count < capacity; n = g_pool.next(n)) {
    if (!in_world(n)) continue;
    vector3 box_min, box_max;
    n->get_world_bbox(&box_min, &box_max);
    if (bbox_overlap({box_min, box_max}, {min, max})) out[count++] = n->handle;
  }
  return count;
}

// Adds the values read from the block into a number to compare. A type string, reasons 4 and links
// 0x10 and 0x20 give 1 + 4 + 16 + 32 = 53. Empty link handles are counted too, and the unsigned
// sum may wrap.
uint32_t action_node_block_check(const prop_block* block) {
  char name[128];
  uint32_t sum = level_object_read_string(block, pk_animation_type, name, sizeof name) ? 1u : 0u;
  int32_t reasons = 0;
  if (level_object_read_i32(block, pk_disabled, &reasons)) sum += static_cast<uint32_t>(reasons);
  const uint8_t* bytes = nullptr;
  const int count = link_handles(block, &bytes);
  for (int i = 0; i < count; ++i) sum += load_le32(bytes + 4 * i);
  return sum;
}

bool action_node_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<action_node, ACTION_NODE_CAPACITY>::BYTES);
}
