#pragma once
// The render group of one particle effect: the effect's particle renderables ordered by their
// 16-bit sort id (highest first, so emitters draw in emitter order), its corona count, tint, fade,
// serial and bounding sphere. Groups come from a pool of 512, one per effect instance; a release
// while the render thread draws is queued as render command 6.
//
// MINIMAL: the effects' render preparation does not file groups with the scene yet; until it calls
// `rl_particles_group_draw`, the particle renderer gets its systems from the effects directly.

#include <cstdint>

#include "base/vector.h"
#include "render/core/rl_base_object.h"

class rl_renderable_particles_instance;
struct particle_filter_entry;

constexpr uint32_t RL_PARTICLES_GROUP_TAG = 0x74f67cc2;
constexpr int32_t RL_PARTICLES_GROUP_POOL = 512;
// Renderables one group holds; a full group refuses further ones.
constexpr int32_t RL_PARTICLES_GROUP_MEMBERS = 32;
// Renderable filters one group holds.
constexpr int32_t RL_PARTICLES_GROUP_FILTERS = 8;
constexpr uint8_t RL_DRAW_CATEGORY_PARTICLES = 5;

class rl_renderable_particles_instance_group final : public rl_base_object {
 public:
  // Back to the pool, or queued as render command 6 while render commands are deferred.
  void release() override;

  struct member {
    rl_renderable_particles_instance* renderable = nullptr;
    uint16_t sort_id = 0;
  };

  uint32_t debug_tag = RL_PARTICLES_GROUP_TAG;
  uint16_t serial = 0;
  uint8_t draw_category = RL_DRAW_CATEGORY_PARTICLES;
  bool particle_group = true;
  float fade = 1.0f;
  float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  vector3 centre;  // the bounding volume: a sphere (half extents all equal to the radius)
  float radius = 0.0f;
  member members[RL_PARTICLES_GROUP_MEMBERS];
  int32_t member_count = 0;
  particle_filter_entry* filters[RL_PARTICLES_GROUP_FILTERS] = {};
  int32_t filter_count = 0;
  int32_t corona_count = 0;
  bool release_queued = false;
  // What each member takes when the group is drawn: two render settings and the pass value, the
  // particle renderer's list its systems are added to.
  uint32_t render_settings[2] = {0, 0};
  int32_t pass_value = 0;
};

// A group from the pool (null when it is empty).
rl_renderable_particles_instance_group* rl_renderable_particles_instance_group_new();
int32_t rl_particles_groups_available();
// Inserts the renderable before the first member whose sort id is not greater than its own (equal
// ids keep the newest first); false when the group is full or an argument is null.
bool rl_particles_group_add_instance(rl_renderable_particles_instance_group* group,
                                     rl_renderable_particles_instance* renderable, uint16_t sort_id);
// Takes the renderable out when it is there.
void rl_particles_group_remove_instance(rl_renderable_particles_instance_group* group,
                                        rl_renderable_particles_instance* renderable);
// Appends a renderable filter to the group (false when the group holds its limit or an argument is
// null), and takes one out when it is there.
bool rl_particles_group_add_filter(rl_renderable_particles_instance_group* group, particle_filter_entry* filter);
void rl_particles_group_remove_filter(rl_renderable_particles_instance_group* group, particle_filter_entry* filter);
// Hands the group's members to the particle renderer (made on first use): each takes the group's
// render settings and pass value; one whose system has an emitter and live particles (either count
// above 0) is added to the pass value's list while that list has room. Every filter of the group
// takes the pass value and joins the renderer's filter list while it has room. Answers the systems
// added.
int32_t rl_particles_group_draw(rl_renderable_particles_instance_group* group);
