#include <cstdint>

#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_render.h"
#include "physics/collision_filter.h"
#include "render/assets/mesh_libraries.h"
#include "services/interface_services.h"
#include "weapons/item.h"
#include "weapons/item_body.h"
#include "weapons/item_render.h"
#include "weapons/item_table.h"
#include "world/object_attach.h"
#include "world/object_moved.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

// The item's object operations that reach above its record: the stream-in with its render
// instances (weapons/item_render.h), its props and its body (weapons/item_body.h), the stream-out,
// the removal and the return to the pool that release the render instances, and the per-frame
// render update and highlight. The record, its properties and its damage (weapons/item.h) stay
// below them.

namespace {

constexpr int AMMO_BOX_ICON = 13;
constexpr collision_filter_info MOVER_FILTER = COLLISION_INFO_GENERAL_MOVER;

// The item's "$ground" tag, when its mesh has one, moved onto the placed position.
void sit_on_ground_tag(item* it) {
  if (!it->mesh) return;
  const int tag = static_mesh_tag_find("$ground", &it->mesh->tag_list);
  if (tag < 0) return;
  const matrix43 t = static_mesh_tag_transform(tag, &it->mesh->tag_list);
  const vector3 position = it->position - vector3_rotated(t.position, it->orientation);
  matrix33 orientation;
  matrix33_multiply(orientation, t.orientation, it->orientation);
  it->set_transform(position, orientation, false);
}

// Once per item: the row's props with a tag, each an item of the prop's row at its tag.
void create_props(item* it) {
  if (it->flags & ITEM_PROPS_CREATED) return;
  it->flags |= ITEM_PROPS_CREATED;
  for (int i = 0; i < it->info->prop_count; ++i) {
    const item_prop& p = it->info->props[i];
    const item_info* row = item_info_find(p.file);
    if (!p.tag || !row) continue;
    prop_block block;
    if (!item_create_props_init(&block, it->position, it->orientation, row, 0x6006, COLLISION_INFO_ITEM, -1.0f))
      continue;
    object* child = object_create(&world_main(), object_type_id("item"), &block, nullptr, OBJECT_HANDLE_NONE);
    item* prop = item_from_object(child);
    if (!prop) continue;
    prop->prop_type = p.type;
    object_attach_to_tag(it, prop, it->find_tag(p.tag), -1, false, false);
  }
}

void stream_in(item* it) {
  const item_info* row = it->info;
  if (!row->character_mesh_name) {
    it->mesh = static_mesh_find(row->static_mesh_name, it->container);
    sit_on_ground_tag(it);
  }
  if (row->pickup_mesh_name) it->pickup_mesh = static_mesh_find(row->pickup_mesh_name, it->container);
  it->render_created = true;
  item_render_create(it);
  create_props(it);
  if (it->flags2 & ITEM2_AMMO_BOX) {
    it->flags2 |= ITEM2_AMMO_ICON;
    interface_services_get().weapons_map_icon_add(it->handle, AMMO_BOX_ICON);
  }
  if (!(it->flags & ITEM_NO_BODY)) item_create_physics_body(it);
  // An item streaming in on another character takes that character's tint flag.
  if (const human* h = human_of(object_from_handle(it->parent_handle));
      h && !h->is_local_player && !object_is_local_player(h))
    item_set_render_flag(it, ITEM_RENDER_PARENT, h->human_flags[3] & HUMAN_F3_TEAM_TINT);
  if (row->item_flags & ITEM_INFO_SPIN) timestamp_set(it->spin_timer, 2500);
  object_mark_moved(it, false);
  timestamp_set(it->touch_timer, 0);
  if (row->touch_script == ITEM_TOUCH_GIVE_SALVAGE && it->salvage_material >= 0) {
    it->material_effect = item_services_get().material_effect_add(it, row->material_effect, -1, 0);
    timestamp_set(it->touch_timer, 1000);
  }
  if (it->collision_filter == MOVER_FILTER && !(it->flags & ITEM_NO_BODY) && it->nav_obstacle == -1)
    it->nav_obstacle = item_services_get().nav_obstacle_register(it->handle);
}

void stream_out(item* it) {
  if (it->material_effect >= 0) item_services_get().material_effect_remove(it->material_effect);
  it->material_effect = -1;
  if (it->nav_obstacle != -1) item_services_get().nav_obstacle_release(it->nav_obstacle);
  it->nav_obstacle = -1;
  item_render_release(it);
  it->mesh = nullptr;
  it->pickup_mesh = nullptr;
  it->flags2 &= ~ITEM2_HIGH_RES;
  it->render_created = false;
  item_remove_physics_body(it);
  if (it->flags2 & ITEM2_AMMO_ICON) interface_services_get().weapons_map_icon_remove(it->handle);
  it->flags2 &= ~ITEM2_AMMO_ICON;
}

void free_anim_controller(item* it) {
  item_render_release(it);
  if (it->anim) anim_controller_free(it->anim);
  it->anim = nullptr;
}

}  // namespace

bool item::stream_in_out(bool in) {
  if (!info) return false;
  if (in) {
    stream_in(this);
    return true;
  }
  stream_out(this);
  return object::stream_in_out(false);
}

void item::detach_all() {
  item_remove_physics_body(this);
  if (material_effect >= 0) item_services_get().material_effect_remove(material_effect);
  material_effect = -1;
  free_anim_controller(this);
  object::detach_all();
}

void item::update_render() { item_render_update(this); }

bool item::set_highlight(int level) {
  if (level < 0 || level > 3) return false;
  highlight = static_cast<uint8_t>(1u << level);
  item_render_highlight(this);
  return true;
}

bool item::clear_highlight() {
  highlight = 0;
  item_render_highlight(this);
  return true;
}

void item::release() {
  free_anim_controller(this);
  release_fn_(this);
}
