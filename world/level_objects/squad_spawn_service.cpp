/*
 * Builds a squad from a spawn request in a fixed order: settle the place and definition, make the
 * orders record, fill a temporary property block, create the object from it, then write the
 * results into the request. The orders come before the block because the block carries their id.
 * The request also records what was made, and the release functions work from its handles and
 * orders id.
 */
#include "world/level_objects/squad_spawn_service.h"

#include "base/message.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/squad.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

bool write_raw(prop_block* block, const prop_key& key, const void* value, uint16_t size) {
  return prop_block_set_value(block, key.hash, value, size);
}

// The squad's property block; false when the block runs out of room.
bool write_block(const squad_spawn_info& info, const vector3& at, int definition_index, int32_t orders_id,
                 prop_block* block) {
  bool ok = prop_block_make_transform(at, block, info.orientation, nullptr) &&
            level_object_write_i32(block, pk_squad_def_index, definition_index) &&
            level_object_write_i32(block, pk_orders, orders_id) &&
            level_object_write_i32(block, pk_squad_flags, static_cast<int32_t>(info.squad_flags)) &&
            write_raw(block, pk_npc_flags, info.npc_flags, sizeof info.npc_flags) &&
            write_raw(block, pk_human_flags, info.human_flags, sizeof info.human_flags) &&
            write_raw(block, pk_vehicle_flags, info.vehicle_flags, sizeof info.vehicle_flags) &&
            level_object_write_float(block, pk_vehicle_hp_mult, info.vehicle_hp_mult) &&
            level_object_write_i32(block, pk_map_icon_type, info.map_icon_type);
  // Node and group are optional: their keys are left out of the block when the request has none.
  if (ok && info.node != OBJECT_HANDLE_NONE)
    ok = level_object_write_i32(block, pk_node_handle, static_cast<int32_t>(info.node));
  if (ok && info.group) ok = level_object_write_i32(block, pk_vehicle_ref, spawn_vehicle_group_index(info.group));
  return ok;
}

}  // namespace

squad_spawn_info* squad_spawn_info_init(squad_spawn_info* info) {
  if (!info) return nullptr;
  *info = squad_spawn_info{};
  orders_info_init(&info->orders);
  return info;
}

object_squad* squad_get_or_spawn(squad_spawn_info* info) {
  if (!info) return nullptr;
  if (object_squad* held = squad_from_handle(info->squad)) return held;
  const object* spawn_object = object_from_handle(info->spawn_object);
  // A spawn object that still resolves overrides the request's position, but the orientation is
  // taken from the request either way.
  const vector3 at = spawn_object ? spawn_object->position : info->position;
  const int definition_index = squad_definition_pool_index(info->definition);
  if (definition_index < 0 || vector3_is_zero(at)) {
    msg_set("squad spawn: the request has no %s", definition_index < 0 ? "squad definition" : "position");
    return nullptr;
  }
  // The team is filled in on a copy: with team -1 and a definition of team 2, the orders get team
  // 2 while the request keeps -1.
  orders_info descriptor = info->orders;
  if (descriptor.team < 0) descriptor.team = info->definition->team;
  const int32_t orders_id = orders_create(descriptor);
  if (orders_id == -1) {
    msg_set("squad spawn: no orders for \"%s\" (kind %d, team %d)", info->definition->name, descriptor.kind,
            descriptor.team);
    return nullptr;
  }
  world& w = world_main();
  prop_block block;
  object_squad* s = nullptr;
  // A failed block write and a failed creation both leave s null, so one check below handles both.
  if (write_block(*info, at, definition_index, orders_id, &block))
    s = squad_from_object(
        object_create(&w, object_type_id("object_squad"), &block, zone_from_position(&w, at), OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  if (!s) {
    orders_free_by_id(orders_id);
    return nullptr;
  }
  s->owner = info->parent;
  squad_vehicle_make_if_ready(s, at, info->orientation);
  // Results are stored only on success, and the vehicle is read after the attempt to make it.
  info->squad = s->handle;
  info->vehicle = s->vehicle;
  info->orders_id = orders_id;
  return s;
}

void squad_spawn_release_orders(squad_spawn_info* info) {
  if (!info) return;
  orders_free_by_id(info->orders_id);
  info->orders_id = -1;
}

void squad_release(squad_spawn_info* info) {
  if (!info) return;
  squad_spawn_release_orders(info);
  // A squad that is already gone no longer resolves and is skipped.
  if (object_squad* s = squad_from_handle(info->squad)) squad_destroy_with_vehicle(s);
  info->squad = info->vehicle = OBJECT_HANDLE_NONE;
}
