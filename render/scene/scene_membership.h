#pragma once
// Scene membership: entities, lights, low-detail and landmark instances join and leave the
// scene's partitions. While the render thread draws (render commands deferred) every operation
// only queues its render command, which repeats it at the next hand-off in the order issued:
// 0 add entity, 1 add light, 2 remove entity, 3 detach light, 8/9 add/remove low-detail instance,
// 10/11 add/remove landmark instance. Otherwise it acts at once. A hidden entity (not partitioned)
// remembers its partition without being filed, so that showing it later files it there.

#include <cstdint>

class rl_scene_entity;
class rl_scene;

// Installs the handlers of the commands above (done at static initialisation): each repeats its
// operation at the hand-off on the current scene (a removal on the entity's own scene).
void rl_scene_install_command_handlers();

// Stores the scene in the entity at once; then files it in the entity partition, remembers the
// partition and counts it. An occluder joins the scene's occluder list instead (not counted).
void rl_scene_add_entity(rl_scene* scene, rl_scene_entity* entity);
// Takes the entity out of its partition (unless hidden), forgets the partition, uncounts it and
// clears its scene.
void rl_scene_remove_entity(rl_scene* scene, rl_scene_entity* entity);
// Removes the entity from the scene it is in, if any.
void rl_scene_entity_remove(rl_scene_entity* entity);
// Re-files an entity that moved (in a partition and not hidden). While deferred the partition is
// left alone: commands 2 and 0 take the entity out and file it again at the hand-off.
void rl_scene_entity_moved(rl_scene_entity* entity);

// Files the light in the light partition, remembers the partition and counts it.
void rl_scene_add_light(rl_scene* scene, rl_scene_entity* light);
// Takes the light out of its partition (unless hidden), forgets the partition and uncounts it
// (the current scene's count when the light has no scene).
void rl_scene_detach_light(rl_scene* scene, rl_scene_entity* light);

// Low-detail terrain pieces and landmarks: filed in their partitions without a count.
void rl_scene_add_low_lod_instance(rl_scene* scene, rl_scene_entity* instance);
void rl_scene_remove_low_lod_instance(rl_scene_entity* instance);
void rl_scene_add_landmark_instance(rl_scene* scene, rl_scene_entity* instance);
void rl_scene_remove_landmark_instance(rl_scene_entity* instance);
