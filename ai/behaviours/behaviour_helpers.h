#pragma once
// Small lookups the scripted, despawn and patrol behaviours share with other callers: walking an
// awareness list over the humans or vehicles it names, whether another character stands at a
// point, a building piece's destruction data and making a projectile from a filled block. The
// typed box queries of guard nodes and road paths are guard_node_box_query and
// road_path_box_query (ai/navigation/nav_helpers.h), which walk the list up to 100 objects and ask the
// spatial query above that; the team hostility test is the characters'
// human_team_attitude_is_hostile (characters/teams.h); the projectile block is the projectiles'
// projectile_make_props (weapons/projectile.h).

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
class vehicle;
struct ai_awareness;
struct ai_awareness_entry;
struct npc_ai_info;
class prop_block;
struct zvk_destroyable_shape;

constexpr float NPC_NEAR_POINT_SQUARED = 2.25f;  // 1.5 m, horizontally

// Whether a non-player character other than `self` stands within 1.5 m of the point horizontally.
bool npc_near_point(object_handle self, const vector3& point);

// A walk over one awareness list: the entry it stands at and what that entry resolved to. The
// walk ends (null) when the list's ring comes round; every entry is looked up again by handle,
// so one whose object went away is skipped.
struct awareness_iterator {
  const ai_awareness* awareness = nullptr;
  ai_awareness_entry* entry = nullptr;
  human* found_human = nullptr;
  vehicle* found_vehicle = nullptr;
};
// Starts on list `kind` at the first entry naming a living human; that human or null.
human* human_iter_begin(const npc_ai_info* info, int kind, awareness_iterator* it);
// From the current entry on, the first that names a human (living or not); null at the end.
human* human_iter_next(awareness_iterator* it);
// Past the current entry, then human_iter_next.
human* human_iter_advance(awareness_iterator* it);
// The same for entries naming vehicles.
vehicle* vehicle_iter_next(awareness_iterator* it);
vehicle* vehicle_iter_advance(awareness_iterator* it);

// The destruction data of a building piece whose shape is the destroyable kind; null for anything
// else (vehicles, humans, a mover whose shape is not held).
zvk_destroyable_shape* object_destroyable_data(object* obj);
// Creates a projectile in the main world from a block filled by projectile_make_props; null when
// refused.
object* object_create_from_props(prop_block* block);
