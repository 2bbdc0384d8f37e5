#include "weapons/turret_life.h"

#include <cmath>

#include "base/message.h"
#include "base/text.h"
#include "destruction/building_damage.h"
#include "services/script_services.h"
#include "weapons/item.h"
#include "weapons/shot_record.h"
#include "weapons/turret.h"
#include "weapons/turret_rig.h"
#include "weapons/turret_table.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"
#include "world/world.h"

// The turret's object operations, which reach its rig and its weapons: the creation block read
// with both weapons made, the stream-in that builds the rig and the stream-out that releases it,
// the box and tags the rig answers, the removal that destroys the weapons, and the hits, damage
// and death. The record and its queries (weapons/turret.h) stay below them.

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453f;
constexpr float TWO_PI = 6.2831853f;
// 15 degrees, converted as the table converts it, so that a limit of exactly 15 is not small.
constexpr float SMALL_ARC = 15.0f * DEGREES_TO_RADIANS;
// Items of a turret's weapons: no body of their own, active, drawn.
constexpr uint32_t TURRET_WEAPON_ITEM_FLAGS = 0x6006;
constexpr uint8_t OBJECT_A_TURRET_OWNED = OBJECT_A_NOT_IN_ZONE_STATE;

template <typename T>
bool read_value(const prop_key& key, const prop_block* block, T* out) {
  return prop_block_get_value(key.hash, block, out, sizeof(T));
}

object* parent_of(const object* obj) {
  return obj->parent_handle == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(obj->parent_handle);
}

// "tinfo" (a row index), else the row named by "turret_type".
const turret_info* row_of(const prop_block* block) {
  int32_t index = -1;
  if (read_value(pk_tinfo, block, &index)) {
    const turret_info* row = turret_info_at(index);
    if (!row) msg_set("turret: the row index %d is not in the turret table (%d rows)", index, turret_info_count());
    return row;
  }
  const char* name = prop_block_get_text(pk_turret_type, block);
  const turret_info* row = turret_info_find(name);
  if (!row) msg_set("turret: no turret row \"%s\"", name ? name : "(none)");
  return row;
}

// A weapon of the row created at the turret and hung from its tag, held by the turret.
object_handle create_weapon(turret* t, const weapon_info* row, int tag) {
  prop_block block;
  const int32_t index = row ? row->index : -1;
  if (!row ||
      !item_create_props_init(&block, t->position, t->orientation, row->item, TURRET_WEAPON_ITEM_FLAGS, 0, -1.0f) ||
      !prop_block_set_value(&block, pk_wep_info.hash, &index, 4))
    return OBJECT_HANDLE_NONE;
  weapon* w = weapon_from_object(object_create(&world_main(), object_type_id("weapon"), &block,
                                               zone_from_handle(t->handle, &world_main()), OBJECT_HANDLE_NONE));
  if (!w) return OBJECT_HANDLE_NONE;
  object_attach_to_tag(t, w, tag, -1, true, false);
  w->flags_a |= OBJECT_A_TURRET_OWNED;
  w->flags |= ITEM_HELD;
  w->turret = t->handle;
  return w->handle;
}

void destroy_weapon(turret* t, object_handle& handle) {
  object* w = handle == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(handle);
  handle = OBJECT_HANDLE_NONE;
  if (!w || w->is_being_destroyed()) return;
  if (w->parent_handle == t->handle) object_detach_from_parent(w);
  object_destroy(w, &world_main(), false);
}

// Names the weapon the turret could not make, with the reason its creation left.
bool weapon_refused(const turret_info* row, const char* which) {
  char reason[THREAD_MESSAGE_SIZE];
  str_ncopy(reason, thread_scratch_text(), sizeof reason);
  msg_set("turret %s: its %s weapon could not be made: %s", row->name, which, reason[0] ? reason : "no weapon row");
  return false;
}

bool invulnerable(const turret* t) { return t->info && (t->info->flags & TURRET_INVULNERABLE); }

}  // namespace

void turret::get_local_bbox(vector3* min, vector3* max) { turret_rig_get_bbox(this, min, max); }

void turret::get_tag_transform(int tag, vector3* out_position, matrix33* out_orientation, const vector3*,
                               const matrix33*) {
  turret_rig_get_tag_transform(this, tag, out_position, out_orientation);
}

bool turret::serialize_prop_block(prop_block* block, bool read) {
  if (!read) {
    const int32_t index = turret_info_index(info);
    return generic_world_object::serialize_prop_block(block, false) &&
           prop_block_set_value(block, pk_tinfo.hash, &index, 4) &&
           prop_block_set_value(block, pk_attach_tag.hash, &attach_tag, 4);
  }
  return generic_world_object::serialize_prop_block(block, true) && read_props(block);
}

bool turret::read_props(prop_block* block) {
  flags_a |= OBJECT_A_TURRET_OWNED;
  reset_state();
  aim_point = position + orientation.forward * 10.0f + vector3{0.0f, 1.0f, 0.0f};
  const object* parent = parent_of(this);
  if (parent && parent->type == OBJECT_TYPE_VEHICLE) flags |= TURRET_F_ON_VEHICLE;
  info = row_of(block);
  if (!info) return false;
  read_limits(block);
  hit_points = info->hit_points > 0 ? static_cast<uint32_t>(info->hit_points) : 0;
  attach_tag = -1;
  if ((flags & TURRET_F_ON_VEHICLE) && !read_value(pk_attach_tag, block, &attach_tag)) {
    msg_set("turret %s: a vehicle turret without \"attach_tag\"", info->name);
    return false;
  }
  return create_weapons(block);
}

void turret::read_limits(const prop_block* block) {
  float limit = 0.0f;
  if (read_value(pk_rotation_limit, block, &limit)) {
    yaw_max = limit * DEGREES_TO_RADIANS;
    yaw_min = -yaw_max;
  } else {
    yaw_max = info->yaw_max;
    yaw_min = info->yaw_min;
  }
  // A relative tolerance: 180 x 0.017453 falls just short of pi.
  const float d = yaw_max - yaw_min;
  if (d >= TWO_PI - 0.0001f * std::fmax(std::fmax(std::fabs(d), TWO_PI), 1.0f)) flags |= TURRET_F_FULL_CIRCLE;
  pitch_max = info->pitch[1].max;
  pitch_min = info->pitch[1].min;
  has_direction_limits = (info->flags & TURRET_HAS_DIRECTION_LIMITS) ? 1 : 0;
  has_side_limits = (info->flags & TURRET_HAS_SIDE_LIMITS) ? 1 : 0;
  const float widest = std::fmax(std::fmax(std::fabs(yaw_max), std::fabs(yaw_min)),
                                 std::fmax(std::fabs(pitch_max), std::fabs(pitch_min)));
  if (widest < SMALL_ARC) flags |= TURRET_F_SMALL_ARC;
}

bool turret::create_weapons(const prop_block* block) {
  primary_weapon = create_weapon(this, info->primary_weapon, TURRET_TAG_TOP);
  secondary_weapon = OBJECT_HANDLE_NONE;
  if (primary_weapon == OBJECT_HANDLE_NONE) return weapon_refused(info, "primary");
  if (info->secondary_weapon) {
    secondary_weapon = create_weapon(this, info->secondary_weapon, TURRET_TAG_SECONDARY);
    if (secondary_weapon == OBJECT_HANDLE_NONE) {
      destroy_weapon(this, primary_weapon);  // a turret that fails to load leaves nothing behind
      return weapon_refused(info, "secondary");
    }
  }
  object_handle owner = OBJECT_HANDLE_NONE;
  if (read_value(pk_weapon_owner, block, &owner)) {
    for (object_handle h : {primary_weapon, secondary_weapon})
      if (item* it = item_from_object(h == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(h)))
        item_set_owner(it, owner, false);
  }
  // MINIMAL: the multiplayer networking subsystem: a turret's registration for replication; none is
  // made.
  return true;
}

bool turret::stream_in_out(bool in) {
  if (in) {
    const object* vehicle = (flags & TURRET_F_ON_VEHICLE) ? parent_of(this) : nullptr;
    if (vehicle && vehicle->is_being_destroyed()) return false;
    if (!rig) {
      turret_rig* fresh = turret_rig_alloc();
      // A turret whose rig cannot be built stays without one: no aiming, its own transform for
      // every tag.
      if (fresh && !turret_rig_create(fresh, this, const_cast<object*>(vehicle))) turret_rig_free(fresh);
    }
    has_rig = rig != nullptr;
    turret_services_get().weapons_streamed_in(this);
    return true;
  }
  release_rig();
  turning_sound = -1;
  return true;
}

void turret::detach_all() {
  generic_world_object::detach_all();
  destroy_weapon(this, primary_weapon);
  destroy_weapon(this, secondary_weapon);
}

bool turret::take_hit(object_handle attacker, float damage, const vector3*, const vector3* direction, object_handle,
                      int kind, int) {
  if (kind == BUILDING_HIT_BULLET) {
    turret_apply_damage(this, static_cast<uint32_t>(damage > 0.0f ? damage * 0.25f : 0.0f), nullptr, nullptr);
    return true;
  }
  if (kind == BUILDING_HIT_MELEE) return turret_take_melee_hit(this, damage, direction ? *direction : vector3());
  (void)attacker;
  return true;
}

void turret::on_parent_event(int event) {
  if (event != PARENT_EVENT_DESTROYED) {
    // A weapon streamed in since the rig was built: its grips can be found now.
    if (rig && !rig->grips_resolved && turret_rig_find_grip_tags(rig, this)) rig->grips_resolved = 1;
    return;
  }
  release_rig();
  if (!is_being_destroyed()) object_destroy(this, &world_main(), false);
}

void turret::release_rig() {
  if (rig) {
    turret_rig* held = rig;
    turret_rig_release(held, this);
    turret_rig_free(held);
  }
  rig = nullptr;
  has_rig = false;
}

void turret_kill(turret* t, const vector3* push, const vector3*) {
  if (!t || invulnerable(t) || t->is_being_destroyed()) return;
  t->hit_points = 0;
  turret_eject_operator(t);
  turret_services_get().turning_sound_release(t);
  if (turret_rig* held = t->rig) {
    held->death_push = push ? *push : vector3{};
    turret_rig_destroy(held, t);
    turret_rig_free(held);
  }
  t->rig = nullptr;
  t->has_rig = false;
  const object_handle handle = t->handle;
  destroy_weapon(t, t->primary_weapon);
  destroy_weapon(t, t->secondary_weapon);
  object_destroy(t, &world_main(), false);
  script_services_get().raise_event(SCRIPT_EVENT_TURRET_DESTROYED, handle, OBJECT_HANDLE_NONE);
}

void turret_apply_damage(turret* t, uint32_t amount, const vector3* push, const vector3* second) {
  // MINIMAL: the multiplayer networking subsystem: the authority over a turret's damage; this
  // program always applies it.
  if (!t || invulnerable(t) || (t->flags & TURRET_F_ON_VEHICLE) || t->is_dead()) return;
  t->hit_points -= amount < t->hit_points ? amount : t->hit_points;
  if (t->hit_points == 0) turret_kill(t, push, second);
}

void turret_apply_collision_damage(turret* t, const vector3& direction, float magnitude) {
  if (!t || !(magnitude > 0.0f)) return;
  vector3 push = direction;
  if (vector3_length_squared(push) > 0.0f) push = vector3_normalized(push) * (0.5f * magnitude);
  turret_apply_damage(t, static_cast<uint32_t>(100.0f * magnitude), &push, nullptr);
}

bool turret_take_bullet_hit(turret* t, object*, float amount, const shot_record& hit) {
  if (!t) return false;
  turret_apply_damage(t, static_cast<uint32_t>(amount > 0.0f ? amount * 0.25f : 0.0f), nullptr, nullptr);
  // missing: the nano rifle's reconstructor shards on the turret's weapons and the operator's nano
  // hit; a nano round does a plain bullet's damage.
  (void)hit;
  return true;
}

bool turret_take_melee_hit(turret* t, float amount, const vector3& direction) {
  if (!t) return false;
  turret_apply_damage(t, static_cast<uint32_t>(amount > 0.0f ? amount : 0.0f), &direction, nullptr);
  return t->is_dead();  // a killed turret is deleted at the next pending pass, not now
}
