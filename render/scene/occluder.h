#pragma once
// `rl_occluder`: a scene entity that hides what lies behind it from the camera. It lists itself in
// its scene's occluder list at construction and leaves it at destruction; the visibility pass
// updates each listed occluder with the camera position and asks it what it hides.
// MINIMAL: only what the terrain occluder needs of the occluder base (the list membership, the
// distance query and the abstract tests); the rest of the base comes with the visibility manager.

#include "base/geometry.h"
#include "render/resources/scene_entity.h"

class rl_occluder : public rl_scene_entity {
 public:
  // Listed in the scene it joined (a full list leaves it unlisted); kind occluder.
  rl_occluder();
  ~rl_occluder() override;

  // Slot 5: the distance query (squared distance from the viewpoint to the world box into
  // `distance`); the kinds rebuild their volume after it.
  virtual void update(const vector3& viewpoint);
  virtual bool hides_box(const bbox& box) const = 0;
  virtual bool hides_entity(rl_scene_entity* entity) const = 0;
  virtual bool may_hide_entity(rl_scene_entity* entity) const = 0;
  virtual bool is_useful(const vector3& camera_position) const = 0;

  bool listed = false;
};
