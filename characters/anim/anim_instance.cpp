#include "characters/anim/anim_instance.h"

#include <algorithm>
#include <cstring>

#include "base/message.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"
#include "characters/anim/anim_root_motion.h"
#include "characters/anim/anim_tables.h"
#include "characters/anim/rig_instances.h"
#include "render/assets/mesh_libraries.h"
#include "render/assets/morph_library.h"
#include "render/resources/mesh.h"
#include "render/resources/morph.h"
#include "render/resources/scene_entity.h"
#include "render/resources/skin_instance.h"
#include "world/prop_block.h"

namespace {

constexpr float DEFAULT_CHARACTER_HEIGHT = 1.8f;
constexpr uint32_t PLAY_ON_OWNER_FLAG = 0x10;
constexpr uint32_t PLAY_ON_OWNER_EXCLUSIVE = 0x20 | 0x40;
constexpr float FRAMES_PER_SECOND = 30.0f;

anim_instance g_records[ANIM_INSTANCES_MAX];
anim_instance* g_free = nullptr;
anim_instance* g_used = nullptr;
int g_free_count = 0;
int g_attached_count = 0;
bool g_built = false;
float g_character_height = DEFAULT_CHARACTER_HEIGHT;

void used_link(anim_instance* r) {
  r->previous = nullptr;
  r->next = g_used;
  if (g_used) g_used->previous = r;
  g_used = r;
  ++g_attached_count;
}

void used_unlink(anim_instance* r) {
  if (r->previous)
    r->previous->next = r->next;
  else if (g_used == r)
    g_used = r->next;
  if (r->next) r->next->previous = r->previous;
  r->next = r->previous = nullptr;
  --g_attached_count;
}

void ensure_built() {
  if (!g_built) anim_instances_init();
}

// Undoes a partial attach: the skin (with its bones) and the player go back.
void attach_undo(anim_instance* instance) {
  if (instance->skin) instance->skin->release();
  instance->skin = nullptr;
  anim_player_free(instance->player);
  instance->player = -1;
  instance->has_skin = 0;
  instance->rig = nullptr;
}

float largest_extent(const vector3& min, const vector3& max) {
  return std::max({max.x - min.x, max.y - min.y, max.z - min.z});
}

// The curves of the player as morph-target weights through the mesh's morph container.
void apply_morph_curves(anim_instance* instance) {
  const anim_curve_output* curves = nullptr;
  const int count = std::min(anim_player_get_curves(instance->player, &curves), ANIM_INSTANCE_MORPH_CURVES_MAX);
  if (instance->skin->morph) rl_skin_instance_clear_morph_targets(instance->skin);
  if (count <= 0 || !curves) return;
  const rl_morph_container* container = anim_instance_morph_container(instance);
  if (!container) return;
  for (int i = 0; i < count; ++i) {
    const int32_t target = rl_morph_container_find_target(container, curves[i].id);
    if (target >= 0) rl_skin_instance_set_morph(instance->skin, container, target, curves[i].value);
  }
}

// Takes the first free record (the caller checked there is one) around `controller`.
anim_instance* take_free(anim_controller* controller, float value) {
  anim_instance* r = g_free;
  g_free = r->next;
  --g_free_count;
  *r = anim_instance{};
  r->controller = controller;
  r->owner_value = value;
  r->in_use = true;
  return r;
}

}  // namespace

void anim_instances_init() {
  g_free = g_used = nullptr;
  g_free_count = g_attached_count = 0;
  for (int i = ANIM_INSTANCES_MAX - 1; i >= 0; --i) {
    anim_instance& r = g_records[i];
    if (g_built && r.in_use) continue;
    r = anim_instance{};
    r.next = g_free;
    g_free = &r;
    ++g_free_count;
  }
  g_built = true;
}

void anim_instances_clear() {
  for (anim_instance& r : g_records)
    if (r.in_use) anim_instance_free(&r);
  g_built = false;
  anim_instances_init();
}

int anim_instances_free_count() {
  ensure_built();
  return g_free_count;
}

int anim_instances_attached_count() { return g_attached_count; }

anim_instance* anim_instances_first_attached() { return g_used; }

anim_instance* anim_instance_alloc(float value, const char* set_name) {
  ensure_built();
  if (!g_free) {
    msg_set("No free animation instance (%d in use)", ANIM_INSTANCES_MAX);
    return nullptr;
  }
  anim_controller* c = anim_controller_alloc(set_name);
  if (!c) return nullptr;
  if (!c->base_set) {  // the controller left the reason
    anim_controller_free(c);
    return nullptr;
  }
  return take_free(c, value);
}

anim_instance* anim_instance_alloc_around(anim_controller* controller, float value) {
  ensure_built();
  if (!controller) {
    msg_set("No controller to make an animation instance around");
    return nullptr;
  }
  if (!g_free) {
    msg_set("No free animation instance (%d in use)", ANIM_INSTANCES_MAX);
    return nullptr;
  }
  anim_instance* r = take_free(controller, value);
  r->owns_controller = false;
  return r;
}

void anim_instance_free(anim_instance* instance) {
  if (!instance || !instance->in_use) return;
  anim_instance_detach(instance);
  if (instance->owns_controller) anim_controller_free(instance->controller);
  *instance = anim_instance{};
  instance->next = g_free;
  g_free = instance;
  ++g_free_count;
}

bool anim_instance_attach(anim_instance* instance, const rig_instance* rig, int32_t bone_reserve) {
  if (!instance || !instance->in_use || !rig) {
    msg_set("Animation instance attach without an instance or a rig instance");
    return false;
  }
  if (instance->has_skin) {
    msg_set("Animation instance for \"%s\" already has a skin", rig->name);
    return false;
  }
  const rl_mesh* mesh = rig->mesh ? rig->mesh->block.mesh : nullptr;
  if (!mesh) {
    msg_set("Rig instance \"%s\" has no mesh", rig->name);
    return false;
  }
  instance->has_skin = 1;
  instance->rig = rig;
  instance->player = anim_player_alloc(rig->rig, rig->map_key);
  if (instance->player < 0) {
    attach_undo(instance);
    return false;
  }
  const int32_t bones = static_cast<int32_t>(rig->bone_count);
  if (!rl_skin_instance_can_alloc_bones(bones, bone_reserve)) {
    msg_set("No room in the renderer's bone pool for %d bones of \"%s\"", bones, rig->name);
    attach_undo(instance);
    return false;
  }
  instance->skin = rl_skin_instance_new();
  if (!instance->skin) {
    msg_set("No free skin instance for \"%s\"", rig->name);
    attach_undo(instance);
    return false;
  }
  instance->skin->init(const_cast<rl_mesh*>(mesh), rig->mesh->block.materials.map, 0);
  if (!rl_skin_instance_alloc_bones(instance->skin, bones, bone_reserve)) {
    msg_set("No room in the renderer's bone pool for %d bones of \"%s\"", bones, rig->name);
    attach_undo(instance);
    return false;
  }
  instance->skin->bone_count = bones;
  rl_mesh_instance_refresh_bounds(instance->skin);
  vector3 min, max;
  bounding_volume_to_bbox(instance->skin->local_bounds, min, max);
  instance->radius = largest_extent(min, max);
  instance->controller->player = instance->player;
  used_link(instance);
  return true;
}

const rl_morph_container* anim_instance_morph_container(const anim_instance* instance) {
  const rig_instance* rig = instance ? instance->rig : nullptr;
  if (!rig) return nullptr;
  const char* name = rig->mesh && rig->mesh->name[0] ? rig->mesh->name : rig->name;
  return mesh_morph_container(mesh_morph_slot_index(name, static_cast<const stream2_container*>(rig->owner)));
}

bool anim_instance_remake_skin(anim_instance* instance, const character_mesh* mesh) {
  if (!instance || !instance->skin) {
    msg_set("No skin to make anew");
    return false;
  }
  rl_mesh* render_mesh = mesh ? mesh->block.mesh : nullptr;
  if (!render_mesh) {
    msg_set("No mesh to make the skin of \"%s\" over", instance->rig ? instance->rig->name : "");
    return false;
  }
  rl_skin_instance* old = instance->skin;
  if (old->mesh == render_mesh) return true;
  rl_skin_instance* skin = rl_skin_instance_new();
  if (!skin) {
    msg_set("No free skin instance to switch the mesh of \"%s\"", instance->rig ? instance->rig->name : "");
    return false;
  }
  skin->init(render_mesh, mesh->block.materials.map, 0);
  // The new skin takes the old one's palette (a held one included), so the switch never needs room.
  skin->bones = old->bones;
  skin->bone_capacity = old->bone_capacity;
  skin->bone_count = old->bone_count;
  old->bones = nullptr;
  old->bone_count = 0;
  skin->copy_display_state(*old);
  rl_mesh_instance_refresh_bounds(skin);
  old->release();
  instance->skin = skin;
  return true;
}

void anim_instance_detach(anim_instance* instance) {
  if (!instance || !instance->has_skin) return;
  attach_undo(instance);
  if (instance->controller) instance->controller->player = -1;
  used_unlink(instance);
}

void anim_instance_sync_skin(const vector3& box_max, const vector3& box_min, anim_instance* instance,
                             const vector3& position, const matrix33& orientation, int32_t lod, bool skip_bones) {
  if (!instance || !instance->skin) return;
  rl_skin_instance* skin = instance->skin;
  bounding_volume bounds;
  bbox_to_bounding_volume(box_min, box_max, bounds);
  skin->set_local_bounds(bounds);
  skin->set_position(position);
  skin->set_orientation(orientation);
  if (skip_bones) return;
  const matrix43* matrices = anim_player_get_skin_matrices(instance->player);
  const int count = anim_player_get_bone_count(instance->player);
  if (matrices && count > 0) rl_skin_instance_set_bones(skin, count, matrices);
  apply_morph_curves(instance);
  const rl_mesh* mesh = skin->mesh;
  const int32_t levels = mesh && mesh->data ? static_cast<int32_t>(mesh->data->lod_count) : 0;
  if (levels > 0) skin->lod = std::clamp(lod, 0, levels - 1);
}

void anim_instance_get_bbox(const anim_instance* instance, vector3* min, vector3* max) {
  *min = *max = vector3{};
  if (instance && instance->skin) bounding_volume_to_bbox(instance->skin->local_bounds, *min, *max);
}

void anim_instance_get_pose_bbox(const anim_instance* instance, vector3* max, vector3* min) {
  matrix43* model = nullptr;
  const int count = instance ? anim_player_get_bone_count(instance->player) : 0;
  if (instance && anim_player_get_model_matrices(instance->player, &model) && model && count > 0) {
    *min = *max = model[0].position;
    for (int i = 1; i < count; ++i) {
      const vector3& p = model[i].position;
      *min = {std::min(min->x, p.x), std::min(min->y, p.y), std::min(min->z, p.z)};
      *max = {std::max(max->x, p.x), std::max(max->y, p.y), std::max(max->z, p.z)};
    }
    return;
  }
  *min = {-0.5f, 0.0f, -0.5f};
  *max = {0.5f, g_character_height, 0.5f};
}

void anim_instance_get_sphere(const anim_instance* instance, vector3* centre, float* radius) {
  *centre = vector3{};
  *radius = 0.0f;
  if (!instance || !instance->skin) return;
  *centre = instance->skin->local_bounds.centre;
  *radius = instance->skin->local_bounds.radius;
}

void anim_instances_frame() {
  anim_lib_age_buffers(true);
  for (anim_instance* r = g_used; r; r = r->next) anim_player_clear_bone_states(r->player);
}

bool anim_instance_serialize(prop_block* props, anim_instance* instance, bool reading) {
  if (!props || !instance) return false;
  if (reading) {
    bool ok = true;
    if (prop_block_find(props, ANIM_INSTANCE_PROP_OWNER_BYTE))
      ok = prop_block_get_value(ANIM_INSTANCE_PROP_OWNER_BYTE, props, &instance->owner_byte, 1) && ok;
    if (prop_block_find(props, ANIM_INSTANCE_PROP_OWNER_VALUE))
      ok = prop_block_get_value(ANIM_INSTANCE_PROP_OWNER_VALUE, props, &instance->owner_value, 4) && ok;
    return ok;
  }
  prop_record* byte = prop_block_add(props, ANIM_INSTANCE_PROP_OWNER_BYTE, 1, PROP_TYPE_VALUE);
  if (byte) std::memcpy(prop_record_value(byte), &instance->owner_byte, 1);
  prop_record* value = prop_block_add(props, ANIM_INSTANCE_PROP_OWNER_VALUE, 4, PROP_TYPE_VALUE);
  if (value) std::memcpy(prop_record_value(value), &instance->owner_value, 4);
  return byte && value;
}

float anim_character_height() { return g_character_height; }

void anim_set_character_height(float height) { g_character_height = height; }

bool anim_change_anim_set(anim_instance* instance, const char* set, float blend, int state, int substate) {
  anim_controller* c = instance ? instance->controller : nullptr;
  if (!c) return false;
  const anim_set* found = set ? anim_set_find(set) : nullptr;
  if (!found) {
    msg_set("Unknown animation set \"%s\"", set ? set : "");
    return false;
  }
  c->base_set = c->current_set = found;
  if (state == -1) {
    state = c->base_slot ? c->base_slot->action : -1;
    substate = c->base_slot ? c->base_slot->action_group : -1;
  }
  if (state == -1) return true;
  anim_controller_set_base_state(c, blend, state, substate, -1, -1);
  return true;
}

void anim_set_base_state(anim_instance* instance, float blend, int state, int action_group, int transition_action,
                         int transition_group) {
  if (instance && instance->controller)
    anim_controller_set_base_state(instance->controller, blend, state, action_group, transition_action,
                                   transition_group);
}

int anim_base_state_id(const anim_instance* instance) {
  const anim_controller* c = instance ? instance->controller : nullptr;
  return c && c->base_slot ? c->base_slot->action : -1;
}

bool anim_base_state_is(const anim_instance* instance, int state) {
  return instance && anim_controller_base_is(instance->controller, state);
}

int anim_play_action_on_owner(anim_instance* instance, int action, int param, uint32_t flags, float speed) {
  if (!instance || !instance->controller) return -1;
  if ((flags & PLAY_ON_OWNER_EXCLUSIVE) == 0) flags |= PLAY_ON_OWNER_FLAG;
  return anim_play_action(instance->controller, action, param, flags, speed, 1.0f);
}

int anim_stop(anim_instance* instance, int action, int frames, bool by_action) {
  anim_controller* c = instance ? instance->controller : nullptr;
  if (!c) return -1;
  if (by_action) return anim_stop_action(action, c, frames);
  const int slot = anim_controller_find_slot(action, c);
  if (slot < 0) return -1;
  anim_player_stop_anim(c->player, c->slots[slot].play, static_cast<float>(frames) / FRAMES_PER_SECOND);
  return slot;
}

int anim_align_position(anim_instance* instance, int id, const vector3& reference_position,
                        const matrix33& reference_orientation, const vector3& target, float duration) {
  if (!instance) return -1;
  return anim_controller_align_position(id, instance->controller, reference_position, reference_orientation, target.x,
                                        target.y, target.z, duration);
}

int anim_blend_heading(anim_instance* instance, int id, matrix33& orientation, const matrix33& target, float duration) {
  if (!instance) return -1;
  return anim_controller_blend_heading(id, instance->controller, orientation, target, duration);
}

int anim_blend_heading_to_partner(anim_instance* instance, int id, const matrix33& target_orientation,
                                  matrix33& orientation, const vector3& target_position, const vector3& position,
                                  float duration) {
  if (!instance) return -1;
  return anim_controller_blend_heading_to_partner(id, instance->controller, target_orientation, orientation,
                                                  target_position, position, duration);
}
