/*
 * Moves entities in and out of a scene's partitions, either at once or through the render command
 * queue. The add and remove functions ask deferred() before they touch a partition: while commands
 * are deferred they queue their own command and return, and its handler later calls the same
 * function again to do the work. That work goes through file and unfile, which keep the entity's
 * partition pointer in step with the partition, while the callers keep the scene's counts.
 */
#include "render/scene/scene_membership.h"

#include "render/core/rl_render_command.h"
#include "render/resources/scene_entity.h"
#include "render/scene/occluder.h"
#include "render/scene/scene.h"

namespace {

rl_scene_entity* entity_of(uintptr_t argument) { return reinterpret_cast<rl_scene_entity*>(argument); }
uintptr_t argument_of(rl_scene_entity* entity) { return reinterpret_cast<uintptr_t>(entity); }

bool hidden(const rl_scene_entity* entity) { return (entity->flags & RL_ENTITY_HIDDEN) != 0; }

rl_partition_system* partition_of(rl_scene* scene, int slot) {
  return scene != nullptr ? scene->partitions[slot] : nullptr;
}

// Files the entity in the partition unless it is hidden, and remembers the partition.
void file(rl_partition_system* partition, rl_scene_entity* entity) {
  if (partition == nullptr) return;
  if (!hidden(entity)) partition->insert(entity);
  entity->partition = partition;
}

// Takes the entity out of its partition unless it is hidden, and forgets the partition.
void unfile(rl_scene_entity* entity) {
  // The hidden flag is read as it stands now, so whoever changes it on a filed entity must insert
  // or remove the entity at the same time, or this test no longer matches what the partition
  // holds.
  if (entity->partition != nullptr && !hidden(entity)) entity->partition->remove(entity);
  entity->partition = nullptr;
}

// Installed at static initialisation.
struct scene_command_handlers {
  scene_command_handlers() { rl_scene_install_command_handlers(); }
} g_scene_command_handlers;

// Queues the command when deferred; true when it did.
bool deferred(uint32_t kind, rl_scene_entity* entity) {
  if (!rl_render_commands_deferred()) return false;
  rl_queue_render_command(kind, argument_of(entity));
  return true;
}

}  // namespace

void rl_scene_install_command_handlers() {
  // The handlers have to run once commands are no longer deferred; otherwise the function called
  // here would queue the command again instead of acting.
  rl_render_command_set_handler(RL_CMD_SCENE_ADD_ENTITY, [](uintptr_t a) {
    if (a != 0) rl_scene_add_entity(rl_scene_default(), entity_of(a));
  });
  rl_render_command_set_handler(RL_CMD_SCENE_REMOVE_ENTITY, [](uintptr_t a) {
    // The scene is read when the command runs, not when it was queued, so an add queued earlier
    // has stored it by then.
    if (a != 0) rl_scene_remove_entity(entity_of(a)->scene, entity_of(a));
  });
  rl_render_command_set_handler(RL_CMD_SCENE_ADD_LIGHT, [](uintptr_t a) {
    if (a != 0) rl_scene_add_light(rl_scene_default(), entity_of(a));
  });
  rl_render_command_set_handler(RL_CMD_SCENE_DETACH_LIGHT, [](uintptr_t a) {
    if (a != 0) rl_scene_detach_light(rl_scene_default(), entity_of(a));
  });
  rl_render_command_set_handler(RL_CMD_ADD_LOW_LOD, [](uintptr_t a) {
    if (a != 0) rl_scene_add_low_lod_instance(rl_scene_default(), entity_of(a));
  });
  rl_render_command_set_handler(RL_CMD_REMOVE_LOW_LOD, [](uintptr_t a) {
    if (a != 0) rl_scene_remove_low_lod_instance(entity_of(a));
  });
  rl_render_command_set_handler(RL_CMD_ADD_LANDMARK, [](uintptr_t a) {
    if (a != 0) rl_scene_add_landmark_instance(rl_scene_default(), entity_of(a));
  });
  rl_render_command_set_handler(RL_CMD_REMOVE_LANDMARK, [](uintptr_t a) {
    if (a != 0) rl_scene_remove_landmark_instance(entity_of(a));
  });
}

void rl_scene_add_entity(rl_scene* scene, rl_scene_entity* entity) {
  if (entity == nullptr) return;
  // Stored before the deferral test, so that rl_scene_entity_remove accepts an entity whose add is
  // still queued. At the hand-off the add handler stores the default scene over it.
  entity->scene = scene;
  if (deferred(RL_CMD_SCENE_ADD_ENTITY, entity) || scene == nullptr) return;
  if (entity->kind == RL_KIND_OCCLUDER) {
    static_cast<rl_occluder*>(entity)->list_in(scene);
    return;
  }
  file(partition_of(scene, RL_SCENE_PARTITION_ENTITIES), entity);
  ++scene->entity_count;
}

void rl_scene_remove_entity(rl_scene* scene, rl_scene_entity* entity) {
  if (entity == nullptr || deferred(RL_CMD_SCENE_REMOVE_ENTITY, entity)) return;
  unfile(entity);
  if (scene != nullptr) --scene->entity_count;
  entity->scene = nullptr;
}

void rl_scene_entity_remove(rl_scene_entity* entity) {
  if (entity != nullptr && entity->scene != nullptr) rl_scene_remove_entity(entity->scene, entity);
}

void rl_scene_entity_moved(rl_scene_entity* entity) {
  if (entity == nullptr || entity->partition == nullptr || hidden(entity)) return;
  if (!rl_render_commands_deferred()) {
    // Inserted again without a remove, so insert itself has to cope with an entity that is already
    // filed.
    entity->partition->insert(entity);
    return;
  }
  // The render thread may be walking the partition: out and in again at the hand-off, through
  // the pair of commands that matches the partition the entity is filed in.
  rl_scene* scene = entity->scene != nullptr ? entity->scene : rl_scene_default();
  // The entity pair is the fallback when no other partition matches. Out must be queued before in:
  // the removal forgets the partition and the add sets it again, with the count ending where it
  // began. The other way round the entity would end up unfiled.
  uint32_t out = RL_CMD_SCENE_REMOVE_ENTITY, in = RL_CMD_SCENE_ADD_ENTITY;
  if (scene != nullptr && entity->partition == scene->partitions[RL_SCENE_PARTITION_LIGHTS]) {
    out = RL_CMD_SCENE_DETACH_LIGHT, in = RL_CMD_SCENE_ADD_LIGHT;
  } else if (scene != nullptr && entity->partition == scene->partitions[RL_SCENE_PARTITION_LOW_LOD]) {
    out = RL_CMD_REMOVE_LOW_LOD, in = RL_CMD_ADD_LOW_LOD;
  } else if (scene != nullptr && entity->partition == scene->partitions[RL_SCENE_PARTITION_LANDMARKS]) {
    out = RL_CMD_REMOVE_LANDMARK, in = RL_CMD_ADD_LANDMARK;
  }
  rl_queue_render_command(out, argument_of(entity));
  rl_queue_render_command(in, argument_of(entity));
}

void rl_scene_add_light(rl_scene* scene, rl_scene_entity* light) {
  if (light == nullptr || deferred(RL_CMD_SCENE_ADD_LIGHT, light) || scene == nullptr) return;
  file(partition_of(scene, RL_SCENE_PARTITION_LIGHTS), light);
  ++scene->light_count;
}

void rl_scene_detach_light(rl_scene* scene, rl_scene_entity* light) {
  if (light == nullptr || deferred(RL_CMD_SCENE_DETACH_LIGHT, light)) return;
  unfile(light);
  // Only the count needs a scene; the light has already left its partition through its own
  // pointer.
  if (scene == nullptr) scene = rl_scene_default();
  if (scene != nullptr) --scene->light_count;
}

void rl_scene_add_low_lod_instance(rl_scene* scene, rl_scene_entity* instance) {
  if (instance == nullptr || deferred(RL_CMD_ADD_LOW_LOD, instance)) return;
  // With a null scene partition_of gives null, and file returns without touching the instance.
  file(partition_of(scene, RL_SCENE_PARTITION_LOW_LOD), instance);
}

void rl_scene_remove_low_lod_instance(rl_scene_entity* instance) {
  if (instance == nullptr || deferred(RL_CMD_REMOVE_LOW_LOD, instance)) return;
  unfile(instance);
}

void rl_scene_add_landmark_instance(rl_scene* scene, rl_scene_entity* instance) {
  if (instance == nullptr || deferred(RL_CMD_ADD_LANDMARK, instance)) return;
  file(partition_of(scene, RL_SCENE_PARTITION_LANDMARKS), instance);
}

void rl_scene_remove_landmark_instance(rl_scene_entity* instance) {
  if (instance == nullptr || deferred(RL_CMD_REMOVE_LANDMARK, instance)) return;
  unfile(instance);
}
