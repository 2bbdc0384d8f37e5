#pragma once
// `rl_terrain_occluder`: a vertical rectangle of the world's zone data that hides what lies behind
// it. Each `update` rebuilds, for the viewpoint, the volume it hides: four planes (the rectangle,
// the upper edge seen from the viewpoint, the two vertical edges); there is no plane along the
// lower edge, so everything below and behind it counts as hidden too. A rectangle is worth using
// when |normal . d| x area >= 500, d the direction from the camera to its upper edge's middle.

#include "render/scene/occluder.h"

constexpr uint32_t RL_TERRAIN_OCCLUDER_TAG = 0x59564738u;
constexpr uint32_t RL_TERRAIN_OCCLUDER_CAPACITY = 300;
constexpr float RL_OCCLUDER_USEFUL_AREA = 500.0f;

class rl_object_pool;

class rl_terrain_occluder final : public rl_occluder {
 public:
  // From the pool (null when empty), listed in the current scene's occluder list.
  static rl_terrain_occluder* create();
  // Back to the pool (at the next hand-off while the render thread draws).
  void release() override;

  void update(const vector3& viewpoint) override;
  bool hides_box(const bbox& box) const override;
  bool hides_entity(rl_scene_entity* entity) const override;
  bool may_hide_entity(rl_scene_entity* entity) const override;
  bool is_useful(const vector3& camera_position) const override;
  // Another rectangle by its two upper corners (its lower ones do not count): hidden when both lie
  // in the hidden volume, partly hidden when exactly one does. The corners come from the other's
  // shape fields, so a rectangle not built yet is judged by where it stands. Another kind of
  // occluder is judged as the base does.
  bool hides_other_occluder(const rl_occluder& other) const override;
  bool partly_hides_other_occluder(const rl_occluder& other) const override;
  // A partition sector by its bounds: wholly inside the hidden volume (the sphere, or else the
  // box), or not wholly outside it.
  bool hides_sector(const bounding_volume& sector_bounds) const override;
  bool may_hide_sector(const bounding_volume& sector_bounds) const override;
  // Refining against another rectangle changes nothing in this one: the base's refine serves.
  // A new occluder of the same rectangle (not built), bounds, position and orientation, re-filed
  // in its partition when it has one and is not hidden; null when the pool is empty. The
  // argument is not used.
  rl_terrain_occluder* clone(const rl_occluder* other) override;

  float x0 = 0, z0 = 0, x1 = 0, z1 = 0, bottom = 0, top = 0;
  vector3 top0, top1;
  view_frustum hidden;
  vector3 viewpoint;
  vector3 normal;
  bool built = false;
  vector3 side_normals[4];
  plane rectangle_plane;
  vector3 centre;

  rl_terrain_occluder();

 private:
  void build_shape();
  // How many of the other rectangle's upper corners (0, 1 or 2) lie in the hidden volume.
  int upper_corners_hidden(const rl_terrain_occluder& other) const;
};

rl_object_pool& rl_terrain_occluder_pool();

// The zone loading's set-up from an occluder record (bottom, top, x0, z0, x1, z1): shape written
// (not built), world bounds the rectangle's box, position its centre, identity orientation.
void rl_terrain_occluder_setup(rl_terrain_occluder* occluder, const float record[6]);
