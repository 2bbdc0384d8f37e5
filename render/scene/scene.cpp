#include "render/scene/scene.h"

#include "render/core/rl_render_command.h"
#include "render/resources/scene_entity.h"

namespace {

rl_scene* g_default_scene = nullptr;

rl_scene_entity* entity_of(uintptr_t argument) { return reinterpret_cast<rl_scene_entity*>(argument); }

// The queued commands repeat the calls at the hand-off: an add goes to the current scene, a
// remove to the entity's own. Installed at static initialisation.
struct scene_command_handlers {
  scene_command_handlers() {
    rl_render_command_set_handler(RL_CMD_SCENE_ADD_ENTITY, [](uintptr_t argument) {
      if (argument != 0) rl_scene_add_entity(rl_scene_default(), entity_of(argument));
    });
    rl_render_command_set_handler(RL_CMD_SCENE_REMOVE_ENTITY, [](uintptr_t argument) {
      if (argument != 0) rl_scene_remove_entity(entity_of(argument)->scene, entity_of(argument));
    });
  }
} g_scene_command_handlers;

bool hidden(const rl_scene_entity* entity) { return (entity->flags & RL_ENTITY_HIDDEN) != 0; }

}  // namespace

rl_scene* rl_scene_default() { return g_default_scene; }

void rl_scene_set_default(rl_scene* scene) { g_default_scene = scene; }

void rl_scene_add_entity(rl_scene* scene, rl_scene_entity* entity) {
  if (entity == nullptr) return;
  if (rl_render_commands_deferred()) {
    entity->scene = scene;
    rl_queue_render_command(RL_CMD_SCENE_ADD_ENTITY, reinterpret_cast<uintptr_t>(entity));
    return;
  }
  if (scene == nullptr) return;
  // A hidden entity keeps the partition too, so that showing it later files it there.
  rl_partition_system* partition = scene->partitions[0];
  if (partition != nullptr && !hidden(entity)) partition->insert(entity);
  if (partition != nullptr) entity->partition = partition;
  ++scene->entity_count;
  entity->scene = scene;
}

void rl_scene_remove_entity(rl_scene* scene, rl_scene_entity* entity) {
  if (entity == nullptr) return;
  if (rl_render_commands_deferred()) {
    rl_queue_render_command(RL_CMD_SCENE_REMOVE_ENTITY, reinterpret_cast<uintptr_t>(entity));
    return;
  }
  if (entity->partition != nullptr && !hidden(entity)) entity->partition->remove(entity);
  entity->partition = nullptr;
  if (scene != nullptr) --scene->entity_count;
  entity->scene = nullptr;
}

void rl_scene_entity_moved(rl_scene_entity* entity) {
  if (entity == nullptr || entity->partition == nullptr || hidden(entity)) return;
  if (rl_render_commands_deferred()) {
    rl_queue_render_command(RL_CMD_SCENE_REMOVE_ENTITY, reinterpret_cast<uintptr_t>(entity));
    rl_queue_render_command(RL_CMD_SCENE_ADD_ENTITY, reinterpret_cast<uintptr_t>(entity));
    return;
  }
  entity->partition->insert(entity);
}
