/*
 * Keeps a fixed pool of groups, edits each group's sorted member list and its filter list, and
 * files a published copy of both with the particle renderer when the group is drawn. Edits touch
 * `members` and `filters`; publish copies them into the `filed` arrays, and draw works from those
 * arrays plus the group's render settings and pass value. Coronas have no lasting list, so they
 * have to be filed after publish, which resets their count, and before the draw. Placement is a
 * separate step that gives the scene the group's sphere and visibility.
 */
#include "render/scene/particle_group.h"

#include <new>

#include "render/core/registrations.h"
#include "render/core/rl_render_command.h"
#include "render/scene/particle_renderer.h"
#include "render/scene/particles_instance.h"
#include "render/scene/scene_membership.h"

namespace {

struct group_pool {
  alignas(rl_renderable_particles_instance_group) unsigned char storage[sizeof(rl_renderable_particles_instance_group) *
                                                                        RL_PARTICLES_GROUP_POOL];
  int32_t free[RL_PARTICLES_GROUP_POOL];
  int32_t free_count = RL_PARTICLES_GROUP_POOL;
  group_pool() {
    // The stack is filled from the highest slot down, so pops from its end hand out slot 0 first,
    // then 1: with 512 slots, free[511] is 0 and free[0] is 511.
    for (int32_t i = 0; i < RL_PARTICLES_GROUP_POOL; ++i) free[i] = RL_PARTICLES_GROUP_POOL - 1 - i;
  }
  int32_t slot_of(const void* object) const {
    const auto* bytes = static_cast<const unsigned char*>(object);
    if (bytes < storage || bytes >= storage + sizeof storage) return -1;
    const size_t offset = size_t(bytes - storage);
    // An address inside the storage that is not the start of a group also answers -1, so a stray
    // pointer cannot be turned into a slot.
    return offset % sizeof(rl_renderable_particles_instance_group) == 0
               ? int32_t(offset / sizeof(rl_renderable_particles_instance_group))
               : -1;
  }
};

// Built on first call, so it does not depend on the order in which static objects are initialised.
group_pool& groups() {
  static group_pool pool;
  return pool;
}

// The class in the factory's class registry (its objects live in the pool above).
rl_factory_class_desc g_group_class;
[[maybe_unused]] const bool GROUP_CLASS_REGISTERED = [] {
  rl_factory_register_own_pool_class(&g_group_class, "rl_renderable_particles_instance_group", RL_PARTICLES_GROUP_TAG,
                                     sizeof(rl_renderable_particles_instance_group), RL_PARTICLES_GROUP_POOL);
  return true;
}();

bool has_live_particles(const particle_system_record* system) {
  return system != nullptr && (system->particle_count > 0 || system->prebuilt_count > 0);
}

}  // namespace

rl_renderable_particles_instance_group::rl_renderable_particles_instance_group() {
  list_selector = RL_PARTICLES_GROUP_LIST;
  local_bounds.radius = 0.0f;
  local_bounds.half_extents = {};
}

void rl_renderable_particles_instance_group::draw(rl_draw_context*, const rl_view*, uint32_t) {
  rl_particles_group_draw(this);
}

rl_renderable_particles_instance_group* rl_renderable_particles_instance_group_new() {
  group_pool& p = groups();
  if (p.free_count == 0) return nullptr;
  // The count is lowered before the read: with 512 free it reads free[511], and 511 remain.
  const int32_t slot = p.free[--p.free_count];
  return new (p.storage + size_t(slot) * sizeof(rl_renderable_particles_instance_group))
      rl_renderable_particles_instance_group();
}

int32_t rl_particles_groups_available() { return groups().free_count; }

void rl_renderable_particles_instance_group::release() {
  group_pool& p = groups();
  const int32_t slot = p.slot_of(this);
  // A full free list means no group is out; pushing one more slot would write past the end of
  // `free`.
  if (slot < 0 || p.free_count >= RL_PARTICLES_GROUP_POOL) return;
  if (rl_render_commands_deferred()) {
    // One command per group: a second release before the queued one runs would otherwise give the
    // same slot back twice. The flag is false again when the slot's next group is constructed.
    if (release_queued) return;
    release_queued = true;
    rl_queue_render_command(RL_CMD_RELEASE_OBJECT, reinterpret_cast<uintptr_t>(static_cast<rl_base_object*>(this)));
    return;
  }
  // The group was made by placement new, so its destructor is called by hand, and before the slot
  // can be handed out again.
  this->~rl_renderable_particles_instance_group();
  p.free[p.free_count++] = slot;
}

// The list stays sorted from high to low id. With ids 9, 5, 5, 2, a new 5 stops at index 1, ahead
// of both older fives, and 5, 5, 2 each move up one place.
bool rl_particles_group_add_instance(rl_renderable_particles_instance_group* group,
                                     rl_renderable_particles_instance* renderable, uint16_t sort_id) {
  if (!group || !renderable || group->member_count >= RL_PARTICLES_GROUP_MEMBERS) return false;
  int32_t at = 0;
  while (at < group->member_count && group->members[at].sort_id > sort_id) ++at;
  // Moves from the back, so that no entry is overwritten before it has been copied.
  for (int32_t i = group->member_count; i > at; --i) group->members[i] = group->members[i - 1];
  group->members[at] = {renderable, sort_id};
  ++group->member_count;
  return true;
}

void rl_particles_group_remove_instance(rl_renderable_particles_instance_group* group,
                                        rl_renderable_particles_instance* renderable) {
  if (!group || !renderable) return;
  for (int32_t i = 0; i < group->member_count; ++i) {
    if (group->members[i].renderable != renderable) continue;
    // Closes the gap while keeping the order, which the sorted insertion relies on. Only the first
    // entry for the renderable goes.
    for (int32_t j = i + 1; j < group->member_count; ++j) group->members[j - 1] = group->members[j];
    --group->member_count;
    return;
  }
}

bool rl_particles_group_add_filter(rl_renderable_particles_instance_group* group, particle_filter_entry* filter) {
  if (!group || !filter || group->filter_count >= RL_PARTICLES_GROUP_FILTERS) return false;
  group->filters[group->filter_count++] = filter;
  return true;
}

void rl_particles_group_remove_filter(rl_renderable_particles_instance_group* group, particle_filter_entry* filter) {
  if (!group || !filter) return;
  for (int32_t i = 0; i < group->filter_count; ++i) {
    if (group->filters[i] != filter) continue;
    for (int32_t j = i + 1; j < group->filter_count; ++j) group->filters[j - 1] = group->filters[j];
    --group->filter_count;
    return;
  }
}

void rl_particles_group_publish(rl_renderable_particles_instance_group* group, rl_particles_group_system_fn system_of,
                                void* data) {
  if (group == nullptr) return;
  // Null renderables are skipped, so the filed entries are packed and an index in `filed` need not
  // match one in `members`.
  group->filed_count = 0;
  for (int32_t i = 0; i < group->member_count; ++i) {
    rl_renderable_particles_instance* renderable = group->members[i].renderable;
    if (renderable == nullptr) continue;
    particle_system_record* system = system_of != nullptr ? system_of(renderable, data) : renderable->owner;
    group->filed[group->filed_count++] = {renderable, system};
  }
  group->filed_filter_count = group->filter_count;
  for (int32_t i = 0; i < group->filter_count; ++i) group->filed_filters[i] = group->filters[i];
  group->corona_count = 0;
}

bool rl_particles_group_file_corona(rl_renderable_particles_instance_group* group, particle_corona* corona) {
  if (group == nullptr || corona == nullptr || group->corona_count >= RL_PARTICLES_GROUP_CORONAS) return false;
  group->filed_coronas[group->corona_count++] = corona;
  return true;
}

void rl_particles_group_place(rl_renderable_particles_instance_group* group, const vector3& centre, float radius,
                              bool shown) {
  if (group == nullptr) return;
  group->centre = centre;
  group->radius = radius;
  bounding_volume bounds;
  bounds.radius = radius;
  bounds.half_extents = {radius, radius, radius};
  // Bounds and position are both set before the world bounds are refreshed from them; the scene
  // hears of the move last, when visibility is settled too.
  group->set_local_bounds(bounds);
  group->set_position(centre);
  rl_scene_entity_refresh_world_bounds(group);
  group->set_visible(shown);
  rl_scene_entity_moved(group);
}

int32_t rl_particles_group_draw(rl_renderable_particles_instance_group* group) {
  if (group == nullptr) return 0;
  if (group->filed_count == 0 && group->filed_filter_count == 0 && group->corona_count == 0) return 0;
  rl_particle_renderer* renderer = rl_particle_renderer::get();
  if (renderer == nullptr) return 0;
  const int32_t pass = group->pass_value;
  // A pass value outside the list range, such as -1, sends each system to the list its own flags
  // choose.
  const bool pass_valid = pass >= 0 && pass < PARTICLE_LIST_COUNT;
  int32_t added = 0;
  for (int32_t i = 0; i < group->filed_count; ++i) {
    const rl_renderable_particles_instance_group::filed_member& m = group->filed[i];
    // The renderable takes the settings even when its system has nothing to draw this time.
    m.renderable->words[0] = int32_t(group->render_settings[0]);
    m.renderable->words[1] = int32_t(group->render_settings[1]);
    if (!has_live_particles(m.system)) continue;
    const particle_list_id list =
        pass_valid ? particle_list_id(pass) : rl_particle_list_of_flags(m.system->render_flags);
    // A refused system is left out of the count, and the loop goes on, because the next system may
    // belong to another list.
    if (rl_particle_renderer_add(renderer, list, m.system)) ++added;
  }
  for (int32_t i = 0; i < group->filed_filter_count; ++i) {
    group->filed_filters[i]->pass_value = pass;
    // Filters share one list, so the first refusal ends the loop.
    if (!rl_particle_renderer_add_filter(renderer, group->filed_filters[i])) break;
  }
  for (int32_t i = 0; i < group->corona_count; ++i) rl_particle_renderer_add_corona(renderer, group->filed_coronas[i]);
  return added;
}
