#pragma once
// `rl_occluder`: a scene entity that hides what lies behind it from the camera. It lists itself in
// its scene's occluder list at construction and leaves it at destruction; the visibility manager
// asks every listed occluder its distance to the camera, whether it is worth using, and what it
// hides (boxes, partition sectors, entities, other occluders). Each kind of occluder supplies the
// tests; the base answers the distance query and draws its debug box.
//
// The scene's list is changed without a lock: an occluder made while the render thread draws joins
// the list at the next hand-off (render command 0, the scene's entity addition), and its release
// waits for the hand-off as every pooled object's does.

#include <cstdint>

#include "base/geometry.h"
#include "render/resources/scene_entity.h"

// The occluder flag byte: set while the visibility manager's selection has marked it hidden by a
// nearer candidate.
constexpr uint8_t RL_OCCLUDER_MARKED = 0x01;

class rl_occluder : public rl_scene_entity {
 public:
  // Kind occluder, added to the current scene: listed in its occluder list now, or at the next
  // hand-off while render commands are deferred (unlisted, index -1, until then).
  rl_occluder();
  // Unlisted (the last entry moves into its place), then the scene entity's destruction.
  ~rl_occluder() override;

  // Enters the scene's occluder list (a full list leaves it unlisted with a reason); nothing when
  // it is listed already.
  void list_in(rl_scene* scene);

  // Slot 5: the distance query: the squared distance from the viewpoint to the world box (0
  // inside), stored in `distance`. Kinds that rebuild their volume for the viewpoint call this
  // first.
  virtual void update(const vector3& viewpoint);
  // Slot 6: the box lies wholly in the hidden volume.
  virtual bool hides_box(const bbox& box) const = 0;
  // Slot 7: the other occluder is hidden entirely (the selection drops it). By default: its world
  // box is hidden.
  virtual bool hides_other_occluder(const rl_occluder& other) const;
  // Slot 8: a partition sector's bounds are hidden. By default: their box is hidden.
  virtual bool hides_sector(const bounding_volume& sector_bounds) const;
  // Slot 9: the entity's world bounds are hidden (refreshed first when out of date).
  virtual bool hides_entity(rl_scene_entity* entity) const = 0;
  // Slot 10: worth using from this camera position.
  virtual bool is_useful(const vector3& camera_position) const = 0;
  // Slot 11: a chance to tighten this occluder against another (nothing by default).
  virtual void refine_against(const rl_occluder& other);
  // Slot 12: a copy of the same kind (null by default: the kind cannot clone).
  virtual rl_occluder* clone(const rl_occluder* other);
  // Slot 13: false when nothing of a sector's bounds can be hidden (the occluder then leaves the
  // walk below that sector). By default: true.
  virtual bool may_hide_sector(const bounding_volume& sector_bounds) const;
  // Slot 14: part of the entity's world bounds may be hidden.
  virtual bool may_hide_entity(rl_scene_entity* entity) const = 0;
  // Slot 15: the other occluder is partly hidden (false by default).
  virtual bool partly_hides_other_occluder(const rl_occluder& other) const;
  // Slot 16: the world box in the entity kind's debug colour.
  virtual void debug_draw();

  int32_t list_index = -1;     // in the scene's occluder list, -1 when unlisted
  uint8_t occluder_flags = 0;  // RL_OCCLUDER_ bits
};

// The debug colour of an entity kind (0 plain, 1 light, 2 renderable instance, 3 occluder), each
// channel quantised to 8 bits; alpha 1. Kinds beyond 3 get white.
vector4 rl_entity_kind_debug_colour(uint8_t kind);
