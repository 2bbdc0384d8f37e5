#pragma once
// `rl_renderable_instance`: a scene entity that draws. It refers to a mesh, carries a tint, an
// opacity, an outline and a per-instance shader constant, and owns a ring of material effects.
// Construction joins the current default scene; destruction leaves it and detaches every effect
// and listener. The virtual operations keep the renderer's slot order (0 destroy .. 21
// get_material_map); the instance classes replace those they need.

#include <cstdint>

#include "render/resources/material_effect.h"
#include "render/resources/scene_entity.h"

struct rl_mesh;
struct rl_material_map;
class rl_batched_pass;
struct rl_draw_context;
struct rl_draw_entry_buffer;

// Told when the instance it listens to is destroyed (then unlinked).
class rl_instance_listener {
 public:
  virtual ~rl_instance_listener() = default;
  virtual void instance_destroyed(rl_renderable_instance* instance) = 0;

  rl_instance_listener* next = nullptr;
  rl_instance_listener* previous = nullptr;
};

// The most effects `sort_effects` hands out.
constexpr int RL_MAX_SORTED_EFFECTS = 256;

class rl_renderable_instance : public rl_scene_entity {
 public:
  rl_renderable_instance();
  ~rl_renderable_instance() override;

  // Slot 4: ages the effect ring on the renderer's frame clock; effects whose time is over leave
  // the ring, their group, and are released.
  void on_visible(const rl_view* view) override;
  // 5
  virtual void draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) = 0;
  // 6
  virtual void draw_default(rl_draw_context* context, const rl_view* view, uint32_t, uint32_t draw_flags) {
    draw(context, view, draw_flags);
  }
  // 7
  virtual void prepare_frame() {}
  // 8
  virtual void submit_batched(rl_batched_pass*, rl_draw_entry_buffer*) {}
  // 9: index count of a sub-mesh; -1 and nothing written here.
  virtual int32_t get_submesh_range(const uint16_t**, int32_t*, int32_t*, int32_t) { return -1; }
  // 10
  virtual int32_t get_lod(uint32_t) { return -1; }
  // 11
  virtual void get_submesh_vertex_range(int32_t*, int32_t*, int32_t) {}
  // 12
  virtual void collect_individual_draws(rl_draw_entry_buffer*) {}
  // 13: a decal for the request, appended to the ring and filed under the group (a fresh group
  // for -1); answers the group id. While the render thread draws the request is queued for the
  // hand-off. Without a decal: overflow flag 0x10 and -1, the ring unchanged.
  virtual int32_t add_material_effect(const decal_request* request, int32_t group_id);
  // 14: the effects with this id (every effect for -1) move, in ring order, to the target's ring.
  virtual void move_material_effects(rl_renderable_instance* target, int32_t effect_id);
  // 15: unlinks an effect of this ring and clears its owner and links; it is not released.
  virtual void remove_material_effect(rl_decal* effect);
  // 16
  virtual void clear_material_effects();
  // 17
  virtual void draw_material_effects(rl_draw_context*, int32_t, rl_decal* const*) {}
  // 18: stores the mesh and takes its bounds as the local bounds.
  virtual void set_mesh(rl_mesh* new_mesh);
  // 19
  virtual rl_mesh* get_mesh() { return mesh; }
  // 20
  virtual void set_material_map(rl_material_map*) {}
  // 21
  virtual rl_material_map* get_material_map() { return nullptr; }

  // Shows or hides the instance, moving it into or out of its partition. While the render thread
  // draws, a change that would touch the partition is refused (false, with a reason): make it at
  // the hand-off. Without a partition only the hidden bit changes.
  bool set_visible(bool visible);
  bool hidden() const { return (flags & RL_ENTITY_HIDDEN) != 0; }
  // Takes over opacity, material variant, hidden state, flags, list selector and sort key. False
  // when the hidden state could not follow (see set_visible); the flag word keeps this instance's
  // hidden bit then.
  bool copy_display_state(const rl_renderable_instance& source);
  // Copies the ring into `out` in ring order (at most 256) and sorts the copies by material
  // handle, then group id. Answers the count.
  int32_t sort_effects(rl_decal* out[RL_MAX_SORTED_EFFECTS]) const;

  void add_listener(rl_instance_listener* listener);
  void remove_listener(rl_instance_listener* listener);

  int32_t effect_count() const;

  float instance_constant[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float tint[3] = {1.0f, 1.0f, 1.0f};
  rl_mesh* mesh = nullptr;
  float opacity = 1.0f;
  int16_t material_variant = 0;
  rl_decal* effects = nullptr;  // head of the ring
  rl_instance_listener* listeners = nullptr;
  uint32_t list_selector = 0;
  uint16_t sort_key = 0;
  uint8_t outline_intensity = 255;
  uint8_t outline_colour = 255;  // 255: no outline

 protected:
  void link_effect(rl_decal* effect);
};

// The mesh's bounding volume, from the mesh code (false when it has none).
using rl_mesh_bounds_fn = bool (*)(const rl_mesh* mesh, bounding_volume* out);
// The mesh code installs it at start-up; without a source `set_mesh` keeps the local bounds.
void rl_mesh_bounds_set_source(rl_mesh_bounds_fn source);
