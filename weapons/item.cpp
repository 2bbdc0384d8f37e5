/*
 * Implements items as pooled world objects built from a property block and a row of the item
 * table. The world allocates them through the functions that item_class_install registers;
 * read_props then resets the fields and fills them from block and row, and write_props stores them
 * again. Bullet, melee, explosion and collision damage meet in take_damage, which lowers the
 * hitpoints and may set off item_explode. Settings such as hidden and alpha pass down to attached
 * items. g_live mirrors the pool so that items_destroy_all can reach the items in use.
 */
#include "weapons/item.h"

#include <cmath>

#include "app/stream2.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_instance.h"
#include "characters/human.h"
#include "characters/human_equipment.h"
#include "destruction/explosion_requests.h"
#include "physics/collision_filter.h"
#include "physics/projectile_contact.h"
#include "physics/rigid_body.h"
#include "render/assets/mesh_libraries.h"
#include "render/resources/mesh.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "weapons/item_table.h"
#include "weapons/weapon_table.h"
#include "world/object_attach.h"
#include "world/object_classes.h"
#include "world/object_moved.h"
#include "world/object_pool.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr float HALF_BOX = 0.1f;
constexpr float PI = 3.14159265f;
constexpr uint8_t ITEM_CONTAINER_PRIORITY = 200;
constexpr float SHIELD_FORCE_SHARE = 0.25f;
constexpr uint8_t SUBTYPE_WEAPON = 7;
constexpr float ANGULAR_PUSH_SCALE = 0.0002f;
constexpr collision_filter_info MOVER_FILTER = COLLISION_INFO_GENERAL_MOVER;

int32_t no_effect(const void*, int, int32_t, uint32_t) { return -1; }
void no_effect_remove(int32_t) {}
int32_t no_obstacle(object_handle) { return -1; }
void no_obstacle_release(int32_t) {}
void no_melee_hit(object*, float, const vector3&, const vector3&, object_handle) {}

// Defaults for items without their neighbours; the game installs the effects', the navigation's
// and the characters' own.
const item_services DEFAULT_SERVICES{no_effect, no_effect_remove, no_obstacle, no_obstacle_release, no_melee_hit};
item_services g_services = DEFAULT_SERVICES;

object_class_pool<item, ITEM_POOL_SIZE> g_pool("item pool");
// The records in use, in no order and with null gaps. It is as long as the pool, so a record just
// taken finds a place.
item* g_live[ITEM_POOL_SIZE] = {};

// Asked for null, it finds the first gap, which is how pool_alloc picks a place.
int live_slot(const item* it) {
  for (int i = 0; i < ITEM_POOL_SIZE; ++i)
    if (g_live[i] == it) return i;
  return -1;
}

// A full pool gives null and a message. The function bound here runs when the record is released:
// it empties the g_live place before giving the record back, so the list never points at a record
// the pool may hand out again.
object* pool_alloc(const world_class_row* row) {
  item* it = g_pool.take();
  if (!it) {
    msg_set("item: all %d item records are in use", ITEM_POOL_SIZE);
    return nullptr;
  }
  it->bind_class(row, [](object* obj) {
    int slot = live_slot(static_cast<item*>(obj));
    if (slot >= 0) g_live[slot] = nullptr;
    g_pool.give_back(obj);
  });
  int slot = live_slot(nullptr);
  if (slot >= 0) g_live[slot] = it;
  return it;
}

int pool_used() { return static_cast<int>(g_pool.pool().used_count()); }

// The size comes from the type of out, so that type must match what the block stores. Callers
// often set a default first and ignore the answer, relying on a missing key to leave the default
// standing.
template <typename T>
bool read_value(const prop_key& key, const prop_block* block, T* out) {
  return prop_block_get_value(key.hash, block, out, sizeof(T));
}

bool read_bool(const prop_key& key, const prop_block* block) {
  uint8_t value = 0;
  return prop_block_get_value(key.hash, block, &value, 1) && value != 0;
}

// The row named by the block: "item_info" (a row index), else "item_type" or "weapon_type".
const item_info* row_of(const prop_block* block) {
  // An index in the block settles the matter: a bad one fails at once instead of falling back to
  // the names. Only a block without an index is searched by name, the item type before the weapon
  // type.
  int32_t index = -1;
  if (read_value(pk_item_info, block, &index)) {
    const item_info* row = item_info_at(index);
    if (!row) msg_set("item: the row index %d is not in the item table (%d rows)", index, item_info_count());
    return row;
  }
  const char* name = prop_block_get_text(pk_item_type, block);
  if (!name) name = prop_block_get_text(pk_weapon_type, block);
  const item_info* row = item_info_find(name);
  if (!row) msg_set("item: no item row \"%s\"", name ? name : "(none)");
  return row;
}

// The item's container: "item_srid" (its slot in the streaming name table), else the container of
// the row's name. A slot that names no container fails the read; a row without a container leaves
// the item without one (its meshes are found among the loose ones).
bool read_container(item* it, const prop_block* block) {
  uint32_t slot = STREAM2_NAME_NONE;
  stream2_container* c = nullptr;
  if (read_value(pk_item_srid, block, &slot)) {
    if (!(c = stream2_name_table_container(slot))) {
      msg_set("item: \"item_srid\" %u of \"%s\" names no container", slot, it->info->name);
      return false;
    }
  } else {
    c = stream2_container_find(it->info->name);
  }
  // Having no container is a success here, and so is finding the one the item already holds, which
  // happens when its properties are read again.
  if (!c || it->container == c) return true;
  if (object_set_stream_container(c, ITEM_CONTAINER_PRIORITY, it)) return true;
  msg_set("item: \"%s\" cannot take the container %s", it->info->name, c->name);
  return false;
}

// Every attached child of type 1.
template <typename Fn>
void for_each_child_item(object* it, Fn fn) {
  // The child count bounds the walk as well as the null link, so it ends even if the sibling list
  // closes on itself. The next link is read after fn returns, so fn must not detach or destroy the
  // child it is given.
  object* child = it->first_child;
  for (int n = object_child_count(it); n > 0 && child; --n, child = child->next_sibling)
    if (item* c = item_from_object(child)) fn(c);
}

void box_of(const static_mesh* mesh, vector3* min, vector3* max) {
  // Only submesh 0 is measured.
  rl_mesh_get_submesh_bbox(mesh->block.mesh, 0, min, max);
}

void push(item* it, const vector3& impulse, const vector3& point) {
  // An item without a body, or with one that can't move, ignores the push.
  if (it->body == BODY_NONE || !physkit_body_is_movable(it->body)) return;
  physkit_body_apply_point_impulse(it->body, impulse, point);
}

// The explosion's orientation: forward along the item's up, turned a quarter turn about its right
// axis and by a random angle about its up axis.
matrix33 explosion_orientation(const item* it) {
  // Turns a copy, so the item's own orientation is untouched.
  matrix33 m = it->orientation;
  matrix33_rotate_about_right(m, PI * 0.5f);
  matrix33_rotate_about_up(m, random_unit_float() * 2.0f * PI);
  return m;
}

static_assert(ITEM_DAMAGE_BY_COLLISIONS == ITEM_COLLISION_DAMAGE, "the physics layer reads the same bit");

}  // namespace

HOOK_TABLE_DEFINE(item_services, g_services, DEFAULT_SERVICES);

item::item() {
  // Starting both positions equal keeps the first velocity from being measured against a stale
  // point.
  last_position = position;
  // The physics view points back at the item that contains it, so an item must stay at its
  // address; a plain copy would carry a pointer to the old one.
  physics_view.owner = this;
}

item* item_from_object(object* obj) {
  if (!obj || obj->type != OBJECT_TYPE_ITEM) return nullptr;
  return dynamic_cast<item*>(obj);
}

static_assert(MELEE_HIT_SLEDGEHAMMER == WEAPON_CLASS_MELEE_SLEDGEHAMMER);
// Without a striking weapon the kind is -1.
int melee_hit_kind(const weapon_info* striker) { return striker ? striker->weapon_class : -1; }

item_record* item_physics_record(object* obj) {
  item* it = item_from_object(obj);
  return it ? &it->physics_view : nullptr;
}

bool item_class_install() {
  world_class_pool pool;
  pool.alloc = pool_alloc;
  pool.used = pool_used;
  pool.pool_bytes = object_class_pool<item, ITEM_POOL_SIZE>::BYTES;
  pool.capacity = ITEM_POOL_SIZE;
  return world_class_pool_install("item", pool);
}

int items_used() { return pool_used(); }

void item::get_local_bbox(vector3* min, vector3* max) {
  // The pickup mesh counts only while the item has no parent; once attached, the normal mesh gives
  // the box.
  const static_mesh* shown = pickup_mesh && parent_handle == OBJECT_HANDLE_NONE ? pickup_mesh : mesh;
  if (render_created && shown && shown->block.mesh) {
    box_of(shown, min, max);
    return;
  }
  *min = vector3{-HALF_BOX, -HALF_BOX, -HALF_BOX};
  *max = vector3{HALF_BOX, HALF_BOX, HALF_BOX};
}

void item::get_world_bbox(vector3* min, vector3* max) {
  vector3 local_min, local_max;
  get_local_bbox(&local_min, &local_max);
  const vector3 centre = vector3_to_world((local_min + local_max) * 0.5f, position, orientation);
  const vector3 half = (local_max - local_min) * 0.5f;
  vector3 extent;
  for (int axis = 0; axis < 3; ++axis) {
    const vector3 row = axis == 0 ? orientation.right : axis == 1 ? orientation.up : orientation.forward;
    const float e = std::fabs(row.x) * half.x + std::fabs(row.y) * half.y + std::fabs(row.z) * half.z;
    (axis == 0 ? extent.x : axis == 1 ? extent.y : extent.z) = e;
  }
  *min = centre - extent;
  *max = centre + extent;
}

bool item::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  return read ? read_props(block) : write_props(block);
}

namespace {

// Rows with a character mesh animate through a controller of the row's set; none free fails the
// creation. A read again (a loaded state) keeps the controller it has.
bool take_anim_controller(item* it) {
  if (!it->info->character_mesh_name || it->anim) return true;
  if ((it->anim = anim_controller_alloc(it->info->anim_set))) return true;
  msg_set("item: no animation controller is free for \"%s\"", it->info->name);
  return false;
}

}  // namespace

// Sets every default before looking into the block, so that an absent key leaves a known value and
// a second read keeps nothing of the first. The table row is applied after the block, which lets
// it overrule the stored mass, filter and flags. On false the item is only partly filled.
bool item::read_props(prop_block* block) {
  flags = 0;
  flags2 = 0;
  alpha = 1.0f;
  mass_override = 1.0f;
  clip_fraction = 0.0f;
  last_position = position;
  collision_filter = COLLISION_INFO_ITEM;
  info = nullptr;
  tint_b = 255;
  owner = OBJECT_HANDLE_NONE;
  nav_obstacle = -1;
  read_value(pk_mass_override, block, &mass_override);
  read_value(pk_flags, block, &flags);
  // Added after the stored flags are read, since that read would overwrite them. Either spelling
  // of the respawn key will do.
  if (read_bool(pk_respawn, block) || read_bool(pk_respawns, block)) flags |= ITEM_RESPAWNS;
  if (read_bool(pk_preplaced, block)) flags |= ITEM_PREPLACED;
  read_value(pk_ctype, block, &collision_filter);
  shadow = 1;
  // Everything below uses the row, so reading stops here without one.
  if (!(info = creation_row(block)) || !read_container(this, block)) return false;
  hitpoints = info->hitpoints;
  // Keeps only the low six bits of the row's flags. take_damage looks up the explode bit in the
  // row itself, not in this field.
  damage_flags = info->damage_flags & 0x3f;
  if (info->item_flags & ITEM_INFO_COLLIDE_AS_MOVER) {
    // write_props leaves out a mass of 0 or less, so this value isn't stored; the row sets it
    // again on the next read.
    mass_override = -1.0f;
    collision_filter = MOVER_FILTER;
  }
  // Drops the active bit along with setting the no-body one, so the two can't stand together
  // whatever flags were stored.
  if (info->item_flags & ITEM_INFO_IGNORE_PHYSICS) flags = (flags | ITEM_NO_BODY) & ~ITEM_BODY_ACTIVE;
  if (info->item_flags & ITEM_INFO_IS_AMMO_BOX) flags2 |= ITEM2_AMMO_BOX | ITEM2_AMMO_ICON;
  deletion_timer = respawn_timer = touch_timer = fade_timer = spin_timer = timestamp();
  int32_t ms = 0;
  // The block holds the milliseconds left rather than a point in time, so the timer is started
  // afresh from now.
  if (read_value(pk_deletion_timer, block, &ms)) timestamp_set(deletion_timer, ms);
  touch_arg1 = touch_arg2 = 0.0f;
  prop_type = -1;
  read_value(pk_item_prop_type, block, &prop_type);
  // Type 1 is the one prop type that isn't given both render bits here; an absent key leaves -1
  // and so gets them.
  if (prop_type != 1) flags |= ITEM_RENDER_A | ITEM_RENDER_B;
  salvage_material = -1;
  // -1 means no salvage material. The two salvage touch scripts fall back to material 0 when the
  // block names none, while other items stay at -1.
  if (!read_value(pk_salvage_material, block, &salvage_material) &&
      (info->touch_script == ITEM_TOUCH_GIVE_SALVAGE || info->touch_script == ITEM_TOUCH_FUEL_CELL))
    salvage_material = 0;
  // Comes last, so that a read failing earlier takes no controller.
  return take_anim_controller(this);
}

bool item::write_props(prop_block* block) {
  const int32_t index = info ? info->index : -1;
  // The chain stops at the first write that fails, and the block then holds only part of the item.
  // Both the row's index and its name are stored; row_of prefers the index.
  bool ok = (mass_override <= 0.0f || prop_block_set_value(block, pk_mass_override.hash, &mass_override, 4)) &&
            prop_block_set_value(block, pk_ctype.hash, &collision_filter, 4) &&
            prop_block_set_value(block, pk_flags.hash, &flags, 4) &&
            prop_block_set_value(block, pk_item_info.hash, &index, 4) &&
            (!info || prop_block_add_string(info->name, block, pk_item_type)) &&
            prop_block_set_value(block, pk_item_prop_type.hash, &prop_type, 4);
  if (ok && timestamp_valid(deletion_timer)) {
    // Stores the time left, so an item saved with 1500 ms to go has 1500 ms again after loading.
    // An unset timer writes no key.
    const int32_t left = timestamp_time_left(deletion_timer);
    ok = prop_block_set_value(block, pk_deletion_timer.hash, &left, 4);
  }
  if (ok && salvage_material >= 0) ok = prop_block_set_value(block, pk_salvage_material.hash, &salvage_material, 4);
  if (ok && container) {
    const uint32_t slot = stream2_name_table_find(container->name);
    // A container missing from the name table writes no slot; read_container then searches by the
    // row's name.
    if (slot != STREAM2_NAME_NONE) ok = prop_block_set_value(block, pk_item_srid.hash, &slot, 4);
  }
  return ok;
}

int item::get_save_kind() { return SAVE_KIND_PROPERTIES; }

int item::find_tag(const char* name) { return mesh ? static_mesh_tag_find(name, &mesh->tag_list) : -1; }

void item::get_tag_transform(int tag, vector3* out_position, matrix33* out_orientation, const vector3* base_position,
                             const matrix33* base_orientation) {
  if (!mesh || tag < 0) {
    object::get_tag_transform(tag, out_position, out_orientation, base_position, base_orientation);
    return;
  }
  matrix43 parent;
  // Either base can be given without the other; the missing one is taken from the item itself.
  matrix43_set(parent, base_position ? *base_position : position, base_orientation ? *base_orientation : orientation);
  const matrix43 world_tag = static_mesh_tag_world_transform(tag, &mesh->tag_list, parent);
  *out_position = world_tag.position;
  *out_orientation = world_tag.orientation;
}

bool item::get_tag_local_transform(int tag, vector3* offset, matrix33* out_orientation) {
  // Without a mesh, or with a tag outside its list, the base class answers. The offset must not be
  // null, but the orientation may be.
  if (!mesh || tag < 0 || tag >= static_cast<int>(mesh->tag_list.count))
    return object::get_tag_local_transform(tag, offset, out_orientation);
  const matrix43 t = static_mesh_tag_transform(tag, &mesh->tag_list);
  *offset = t.position;
  if (out_orientation) *out_orientation = t.orientation;
  return true;
}

void item::on_parent_event(int event) {
  // An attached item goes when its parent is destroyed; other events are ignored.
  if (event == PARENT_EVENT_DESTROYED) object_destroy(this, &world_main(), false);
}

const item_info* item::creation_row(const prop_block* block) { return row_of(block); }

bool item::take_bullet_hit(float damage, const vector3& point, const vector3& impulse, object_handle attacker) {
  bool damaged = false;
  if (damage_flags & ITEM_DAMAGE_BY_BULLETS) {
    damaged = take_damage(damage, ITEM_DAMAGE_BULLET, point, impulse, attacker, false);
    // The activity is told the full damage of the bullet, not the part the hitpoints could absorb.
    activity_services_get().weapons_activity_damage(this, attacker, damage);
  }
  // The push doesn't depend on the damage flag, so an item that bullets can't hurt still moves.
  push(this, impulse, point);
  return damaged;
}

bool item::take_melee_hit(float damage, const vector3& point, const vector3& force, object_handle attacker,
                          const weapon_info*) {
  if (info && (info->item_flags & (ITEM_INFO_IS_PERSONAL_SHIELD | ITEM_INFO_IS_VIRTUAL_SHIELD))) {
    // A shield takes no damage: its holder takes the hit with a quarter of the force.
    object* holder = object_from_handle(owner != OBJECT_HANDLE_NONE ? owner : parent_handle);
    if (holder) g_services.holder_take_melee_hit(holder, damage, point, force * SHIELD_FORCE_SHARE, attacker);
    return false;
  }
  push(this, force, point);
  return (damage_flags & ITEM_DAMAGE_BY_MELEE) && take_damage(damage, ITEM_DAMAGE_MELEE, point, force, attacker, false);
}

bool item::take_damage(float amount, int, const vector3&, const vector3&, object_handle, bool forced) {
  // On a client nothing is subtracted unless forced, yet the hit is answered as taken.
  if (multiplayer_services_get().is_client() && !forced) return true;
  if (hitpoints <= 0) return false;
  // Compared as a float first, so a huge amount never reaches the cast to an integer. The cast
  // drops fractions: with 10 hitpoints, 12.7 takes 10, 3.9 takes 3 and 0.9 takes none, though the
  // last still answers true. Negative amounts are raised to 0 and can't heal.
  int32_t taken = amount >= static_cast<float>(hitpoints) ? hitpoints : static_cast<int32_t>(amount);
  if (taken < 0) taken = 0;
  hitpoints -= taken;
  // Reached at 0 only once, because an item without hitpoints is refused above; a second hit can't
  // explode it again.
  if (hitpoints == 0 && (info->damage_flags & ITEM_DAMAGE_CAN_EXPLODE) && info->explosion) item_explode(this);
  return true;
}

void item::set_held(object*, bool held) {
  if (held)
    flags |= ITEM_HELD;
  else
    flags &= ~ITEM_HELD;
  object_mark_moved_recursive(this, false);
}

bool item_create_props_init(prop_block* block, const vector3& position, const matrix33& orientation,
                            const item_info* row, uint32_t flags, uint32_t filter, float mass,
                            int32_t salvage_material) {
  if (!row) {
    msg_set("item: no row to create an item of");
    return false;
  }
  const int32_t index = row->index;
  // A negative salvage material writes no key, which leaves the choice to read_props. False may
  // leave the block partly filled.
  return prop_block_make_transform(position, block, orientation, nullptr) &&
         prop_block_set_value(block, pk_item_info.hash, &index, 4) &&
         prop_block_set_value(block, pk_flags.hash, &flags, 4) &&
         prop_block_set_value(block, pk_ctype.hash, &filter, 4) &&
         prop_block_set_value(block, pk_mass_override.hash, &mass, 4) &&
         (salvage_material < 0 || prop_block_set_value(block, pk_salvage_material.hash, &salvage_material, 4));
}

bool object_props_init_with_transform(prop_block* block, const vector3& position, const matrix33& orientation,
                                      const char* row_name, uint32_t flags, uint32_t filter, float mass) {
  // Stores the row by name instead of index, so a wrong name is noticed only when the item is
  // created from the block.
  return prop_block_make_transform(position, block, orientation, nullptr) &&
         prop_block_add_string(row_name ? row_name : "", block, pk_item_type) &&
         prop_block_set_value(block, pk_flags.hash, &flags, 4) &&
         prop_block_set_value(block, pk_ctype.hash, &filter, 4) &&
         prop_block_set_value(block, pk_mass_override.hash, &mass, 4);
}

vector3 item_last_frame_velocity(const item* it) {
  // A frame of no time (a paused clock) gives no velocity rather than a division by zero.
  const float step = frame_time_step();
  // Written as a negated comparison so that a step that isn't a number is turned away too. A move
  // of 0.5 in a step of 0.05 gives a speed of 10.
  if (!it || !(step > 0.0f)) return vector3{};
  return (it->position - it->last_position) * (1.0f / step);
}

void item_remove_physics_body(item* it) {
  if (!it || it->body == BODY_NONE) return;
  physkit_rigid_body_release(it->body);
  // Clearing the handle keeps later code from using the released body, and makes a second call do
  // nothing.
  object_set_body(it, BODY_NONE);
}

void item_set_owner(item* it, object_handle owner, bool remove_body) {
  if (!it) return;
  it->owner = owner;
  // The physics view keeps its own copy of the owner, so the two must change together.
  it->physics_view.owner_handle = owner;
  if (!remove_body) return;
  item_remove_physics_body(it);
  object_mark_moved_recursive(it, true);
}

void item_set_hidden(item* it, bool hidden) {
  if (!it) return;
  it->hidden = hidden;
  // Reaches items attached to attached items as well, through the recursion.
  for_each_child_item(it, [hidden](item* c) { item_set_hidden(c, hidden); });
}

void item_set_alpha(item* it, float alpha) {
  if (!it) return;
  it->alpha = alpha;
  object_mark_moved(it, false);
  for_each_child_item(it, [alpha](item* c) { item_set_alpha(c, alpha); });
}

void item_set_clip_fraction(item* it, float fraction) {
  if (!it) return;
  it->clip_fraction = fraction;
  for_each_child_item(it, [fraction](item* c) { item_set_clip_fraction(c, fraction); });
}

// True only when a bit really changed, which lets callers skip work for an unchanged item.
bool item_set_render_flag(item* it, uint32_t flag, bool on) {
  if (!it || !(flag & (ITEM_RENDER_A | ITEM_RENDER_B | ITEM_RENDER_PARENT))) return false;
  const uint32_t flags = on ? it->flags | flag : it->flags & ~flag;
  if (flags == it->flags) return false;
  it->flags = flags;
  return true;
}

bool item_set_tint(item* it, bool enable, uint8_t tint_a, uint8_t tint_b) {
  if (!it) return false;
  // Done before the tints are compared, because the flag must be set or cleared even when both
  // tints already match.
  const bool changed = item_set_render_flag(it, ITEM_RENDER_PARENT, enable);
  if (!changed && it->tint_a == tint_a && it->tint_b == tint_b) return false;
  it->tint_a = tint_a;
  it->tint_b = tint_b;
  return true;
}

void object_set_children_tint(object* obj, bool enable, uint8_t tint_a, uint8_t tint_b, bool force) {
  if (!obj) return;
  for_each_child_item(obj, [=](item* c) {
    // The object passed in isn't tinted itself. An item is marked as moved only when its tint
    // changed or force is set, but its children are visited either way, since they may differ from
    // it.
    if (item_set_tint(c, enable, tint_a, tint_b) || force) object_mark_moved(c, false);
    object_set_children_tint(c, enable, tint_a, tint_b, force);
  });
}

float item_get_render_radius(const item* it) {
  // The animated character's sphere is used only when there is no mesh to measure.
  if (it && (!it->mesh || !it->mesh->block.mesh) && it->character_instance) {
    vector3 centre;
    float radius = 0.0f;
    anim_instance_get_sphere(it->character_instance, &centre, &radius);
    return radius;
  }
  if (!it || !it->mesh || !it->mesh->block.mesh) return 0.0f;
  vector3 min, max;
  box_of(it->mesh, &min, &max);
  // Half the box's diagonal: a box of 2 by 1 by 2 has a diagonal of 3 and a radius of 1.5.
  return vector3_length(max - min) * 0.5f;
}

void item_add_hit_material_effect(item* it, int row, int32_t duration_ms) {
  if (!it || !it->render_created || multiplayer_services_get().is_client()) return;
  // An item holds the handle of one material effect, so the old effect goes first; otherwise its
  // handle would be overwritten and it could no longer be removed.
  if (it->material_effect >= 0) g_services.material_effect_remove(it->material_effect);
  it->material_effect = g_services.material_effect_add(it, row, duration_ms, it->shadow);
}

void item_disintegrate_shield(object* shield, const vector3&) {
  item* it = item_from_object(shield);
  if (!it) return;
  // The carrier is looked up before the drop, from the owner or, without one, the parent.
  human* carrier = human_from_handle(it->owner != OBJECT_HANDLE_NONE ? it->owner : it->parent_handle);
  if (human_has_shield(carrier)) human_drop_shield(carrier);
  it->flags2 |= ITEM2_FADING;
  // The timer and the material effect get the same duration, so that the item goes as its effect
  // ends.
  timestamp_set(it->deletion_timer, ITEM_SHIELD_DISINTEGRATE_MS);
  item_add_hit_material_effect(it, weapon_reconstructor_shards_effect(), ITEM_SHIELD_DISINTEGRATE_MS);
}

void item_apply_explosion(item* it, const vector3& impulse, float damage, object_handle attacker) {
  // An item without a body takes no damage from the blast either, not just no push.
  if (!it || it->body == BODY_NONE) return;
  physkit_body_apply_linear_impulse(it->body, impulse);
  // The spin is a small fraction of the same impulse, left out for items flagged to be pushed in a
  // straight line only.
  if (!(it->flags & ITEM_PUSH_LINEAR_ONLY)) physkit_body_apply_angular_impulse(it->body, impulse * ANGULAR_PUSH_SCALE);
  if (it->damage_flags & ITEM_DAMAGE_BY_EXPLOSIONS)
    it->take_damage(damage, ITEM_DAMAGE_EXPLOSION, it->position, impulse, attacker, false);
}

void item_explode(item* it) {
  if (!it || !it->info) return;
  if (it->flags2 & ITEM2_AMMO_ICON) interface_services_get().weapons_map_icon_remove(it->handle);
  // Clearing the bit with the icon means a later call won't remove the icon twice.
  it->flags2 &= ~ITEM2_AMMO_ICON;
  // A client leaves the destruction to others but still goes on to create the explosion.
  if (!multiplayer_services_get().is_client()) {
    object_mark_moved(it, true);
    object_destroy(it, &world_main(), false);
  }
  const matrix33 orientation = explosion_orientation(it);
  explosion_create(it->info->explosion, it, object_from_handle(it->owner), it->position, &orientation.forward, -1,
                   false, orientation);
}

uint32_t item_physics_flags(object* obj) {
  item* it = item_from_object(obj);
  // Gives the flag bit itself or 0, not 1 or 0.
  return it ? it->damage_flags & ITEM_DAMAGE_BY_COLLISIONS : 0;
}

void item_take_collision_damage(object* obj, float amount, const vector3& position, const vector3& normal) {
  item* it = item_from_object(obj);
  if (it && (it->damage_flags & ITEM_DAMAGE_BY_COLLISIONS))
    it->take_damage(amount, ITEM_DAMAGE_COLLISION, position, normal, OBJECT_HANDLE_NONE, false);
}

int item_cloth_flap_sound(const object* obj, vector3* position) {
  // The cast is there only because the lookup takes a non-const object; nothing is written through
  // it. The position is filled in only when a sound is returned.
  const item* it = item_from_object(const_cast<object*>(obj));
  if (!it || !it->info || it->info->cloth_sound < 0) return -1;
  if (position) *position = it->position;
  return it->info->cloth_sound;
}

void items_destroy_all() {
  for (item* it : g_live)
    if (it && it->handle != OBJECT_HANDLE_NONE) object_destroy(it, &world_main(), false);
  item_high_res_flush();
}

// The table is handed out for writing. Its entries are called without a null check, so an
// installer must leave none of them null.
item_services& item_services_get() { return g_services; }
void item_services_reset() { g_services = DEFAULT_SERVICES; }
