#pragma once
// The render group of one particle effect: a renderable instance of the scene (draw category 5)
// holding the effect's particle renderables ordered by their 16-bit sort id (highest first, so
// emitters draw in emitter order), its renderable filters, tint, fade, serial and bounding sphere.
// The scene's visibility pass culls the group by its bounds; the scene renderer draws a visible
// group in its translucent step, which files the group's systems, filters and coronas with the
// particle renderer. Groups come from a pool of 512, one per effect instance; a release while the
// render thread draws is queued as render command 6.
//
// The members and filters change on the main thread (child emitters start and die mid-frame);
// what the render thread files is the copy the hand-off publishes (`rl_particles_group_publish`).

#include <cstdint>

#include "base/vector.h"
#include "render/resources/renderable_instance.h"

class rl_renderable_particles_instance;
struct particle_filter_entry;
struct particle_corona;
struct particle_system_record;

constexpr uint32_t RL_PARTICLES_GROUP_TAG = 0x74f67cc2;
constexpr int32_t RL_PARTICLES_GROUP_POOL = 512;
// Renderables one group holds; a full group refuses further ones.
constexpr int32_t RL_PARTICLES_GROUP_MEMBERS = 32;
// Renderable filters one group holds.
constexpr int32_t RL_PARTICLES_GROUP_FILTERS = 8;
// Coronas one group files a frame.
constexpr int32_t RL_PARTICLES_GROUP_CORONAS = 8;
constexpr uint8_t RL_DRAW_CATEGORY_PARTICLES = 5;
// The pass value that files each system into the list its own render flags choose.
constexpr int32_t RL_PARTICLES_GROUP_OWN_LIST = -1;
// The scene renderer's list a group is drawn from (the translucent step's main list).
constexpr uint32_t RL_PARTICLES_GROUP_LIST = 1;

class rl_renderable_particles_instance_group final : public rl_renderable_instance {
 public:
  rl_renderable_particles_instance_group();
  // Back to the pool, or queued as render command 6 while render commands are deferred.
  void release() override;
  // The scene renderer's draw of a visible group: `rl_particles_group_draw`.
  void draw(rl_draw_context* context, const rl_view* view, uint32_t draw_flags) override;

  struct member {
    rl_renderable_particles_instance* renderable = nullptr;
    uint16_t sort_id = 0;
  };
  // A member as the hand-off published it: the renderable and the draw record it files (null:
  // nothing to draw this frame).
  struct filed_member {
    rl_renderable_particles_instance* renderable = nullptr;
    particle_system_record* system = nullptr;
  };

  uint32_t debug_tag = RL_PARTICLES_GROUP_TAG;
  uint16_t serial = 0;
  uint8_t draw_category = RL_DRAW_CATEGORY_PARTICLES;
  bool particle_group = true;
  float fade = 1.0f;
  float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // the effect's tint (the base's three-channel tint is unused)
  vector3 centre;                            // the bounding volume: a sphere (half extents all equal to the radius)
  float radius = 0.0f;
  member members[RL_PARTICLES_GROUP_MEMBERS];
  int32_t member_count = 0;
  particle_filter_entry* filters[RL_PARTICLES_GROUP_FILTERS] = {};
  int32_t filter_count = 0;
  int32_t corona_count = 0;
  bool release_queued = false;
  // What each member takes when the group is drawn: two render settings, and the pass value: the
  // particle renderer's list its systems are added to (RL_PARTICLES_GROUP_OWN_LIST: each its own).
  uint32_t render_settings[2] = {0, 0};
  int32_t pass_value = RL_PARTICLES_GROUP_OWN_LIST;
  // The copy the render thread reads, written at the hand-off.
  filed_member filed[RL_PARTICLES_GROUP_MEMBERS];
  int32_t filed_count = 0;
  particle_filter_entry* filed_filters[RL_PARTICLES_GROUP_FILTERS] = {};
  int32_t filed_filter_count = 0;
  particle_corona* filed_coronas[RL_PARTICLES_GROUP_CORONAS] = {};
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

// The hand-off (render thread idle): the members in ring order and the filters become what the
// next draw files; each member files the record `system_of` answers for its renderable (its owner
// when `system_of` is null). The filed coronas are cleared.
using rl_particles_group_system_fn = particle_system_record* (*)(rl_renderable_particles_instance* renderable,
                                                                 void* data);
void rl_particles_group_publish(rl_renderable_particles_instance_group* group,
                                rl_particles_group_system_fn system_of = nullptr, void* data = nullptr);
// Adds a corona to what the next draw files; false when the group holds its limit.
bool rl_particles_group_file_corona(rl_renderable_particles_instance_group* group, particle_corona* corona);
// Places the group in the scene at the hand-off: its bounding sphere, and shown or hidden in its
// partition.
void rl_particles_group_place(rl_renderable_particles_instance_group* group, const vector3& centre, float radius,
                              bool shown);

// Hands the published members to the particle renderer (made on first use): each renderable takes
// the group's render settings; a record with live particles (either count above 0) is added to
// the pass value's list (or its own) while that list has room. Every published filter takes the
// pass value and joins the renderer's filter list while it has room; the coronas join its corona
// list. Answers the systems added.
int32_t rl_particles_group_draw(rl_renderable_particles_instance_group* group);
