#pragma once
// Scene membership: the scene that entities join, the partition that files them, and the
// operations that add, remove and re-file an entity. While the render thread draws (render
// commands deferred) these only queue render commands 0 and 2, which repeat them at the hand-off.
//
// MINIMAL: the render scene and its quadtree and kd-tree partitions are not built; the scene here
// holds its four partition slots and its entity count, and `rl_partition_system` is the interface
// the partitions will implement.

#include <cstdint>

#include "render/core/rl_base_object.h"

class rl_scene_entity;

class rl_partition_system : public rl_base_object {
 public:
  // Slot 3: files the entity (also re-files an entity that moved).
  virtual void insert(rl_scene_entity* entity) = 0;
  // Slot 4.
  virtual void remove(rl_scene_entity* entity) = 0;
};

constexpr int RL_SCENE_PARTITION_COUNT = 4;

struct rl_scene {
  // Entities and instances, lights, low-detail terrain pieces, landmarks.
  rl_partition_system* partitions[RL_SCENE_PARTITION_COUNT] = {};
  int32_t entity_count = 0;
};

// The scene new entities join (null when none).
rl_scene* rl_scene_default();
void rl_scene_set_default(rl_scene* scene);

// While deferred: stores the scene in the entity and queues command 0. Otherwise files the entity
// in the scene's first partition unless it is hidden (a hidden one remembers the partition for
// when it is shown), counts it and stores the scene.
void rl_scene_add_entity(rl_scene* scene, rl_scene_entity* entity);
// While deferred: queues command 2. Otherwise takes the entity out of its partition (unless
// hidden), forgets the partition, uncounts it and clears its scene.
void rl_scene_remove_entity(rl_scene* scene, rl_scene_entity* entity);
// Re-files an entity that moved. While deferred the partition is left alone: commands 2 and 0 are
// queued, which take the entity out and file it again at the hand-off.
void rl_scene_entity_moved(rl_scene_entity* entity);
