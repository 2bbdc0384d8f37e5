#pragma once
// Inside the physics kit: the record behind a kit_world pointer (kit_world.h), with its Bullet
// world, and the records it keeps: region volumes, contact points and touching pairs, islands. The
// world's lock and its listener fan-out. Only the kit's own sources include this header.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_types.h"

class kit_action;
class kit_region_listener;
struct kit_body;
struct kit_phantom;
struct kit_constraint_record;

// ---- region volumes ----
struct kit_region {
  kit_object_id body = KIT_NO_OBJECT;
  kit_region_listener* listener = nullptr;
  kit_vector<kit_object_id> inside;  // sorted
};

// ---- the world ----
class kit_dynamics_world;
class kit_contact_solver;
struct kit_pair_state;

struct kit_contact_record {
  kit_world* world = nullptr;
  kit_pair_state* pair = nullptr;
  kit_object_id body[2] = {KIT_NO_OBJECT, KIT_NO_OBJECT};
  uint32_t key[2] = {KIT_KEY_NONE, KIT_KEY_NONE};
  kit_contact_record* next_free = nullptr;
};

struct kit_pair_state {
  kit_object_id body[2] = {KIT_NO_OBJECT, KIT_NO_OBJECT};  // lower id first
  int touching = 0;                                        // accepted points alive
  bool change_mass = false;
  float inverse_mass_factor[2] = {1.0f, 1.0f};  // for body[0], body[1]
  bool end_pending = false;
};

struct kit_island {
  bool active = false;
  int first = 0;  // into kit_world::island_bodies
  int count = 0;
  int constraints = 0;  // touching pairs and joints
  int joints = 0;
  int contact_points = 0;
};

using kit_pair_map = std::unordered_map<uint64_t, kit_pair_state, std::hash<uint64_t>, std::equal_to<uint64_t>,
                                        kit_allocator<std::pair<const uint64_t, kit_pair_state>>>;

struct kit_world {
  kit_world_info info;
  btDefaultCollisionConfiguration* configuration = nullptr;
  btCollisionDispatcher* dispatcher = nullptr;
  btBroadphaseInterface* broadphase = nullptr;
  btOverlapFilterCallback* overlap_filter = nullptr;
  btOverlappingPairCallback* ghost_pairs = nullptr;  // tells phantoms of their pairs
  kit_contact_solver* solver = nullptr;
  kit_dynamics_world* dynamics = nullptr;
  kit_filter* filter = nullptr;
  kit_world_listener* listeners[KIT_LISTENER_CAPACITY] = {};
  int listener_count = 0;
  kit_vector<kit_body*> bodies;
  kit_vector<kit_phantom*> phantoms;
  kit_vector<kit_region> regions;
  kit_vector<kit_action*> actions;
  kit_vector<kit_constraint_record*> constraints;
  // Step state.
  bool stepping = false;
  // From collision detection to the end of the contact pass: a pair that loses its last point may
  // gain a new one before the pass ends, so its end waits.
  bool collision_pass = false;
  // Above 0 while Bullet or the kit walks the pairs and manifolds (the hooks called from there run
  // inside): filter refreshes wait, and nothing that would drop pairs may run.
  int lock_depth = 0;
  bool destroying = false;
  // Above 0 while a cast or query runs (its filter callbacks run inside): casts started there are
  // refused.
  int querying = 0;
  float step_length = 0.0f;
  // Contacts.
  kit_vector<kit_contact_record*> record_chunks;
  kit_contact_record* free_records = nullptr;
  kit_pair_map pairs;
  kit_vector<uint64_t> ending_pairs;
  // Manifolds noted during collision detection, and those the contact pass reads.
  kit_vector<btPersistentManifold*> fresh_manifolds;
  kit_vector<btPersistentManifold*> reading_manifolds;
  kit_vector<kit_contact_record*> gone_points;  // dropped during collision detection, not told of yet
  int mass_changed_pairs = 0;
  // At most the velocity limits of every body in the world (never raised): a body moving slower
  // needs no look at its own limits after the solve.
  float lowest_linear_limit = INFINITY;
  float lowest_angular_limit = INFINITY;
  struct deferred_refresh {
    kit_object_id object;
    int collection_mode;
  };
  kit_vector<deferred_refresh> deferred_refreshes;
  // The island view, built on first use after a step.
  bool islands_valid = false;
  kit_vector<kit_island> islands[2];  // inactive, active
  kit_vector<kit_object_id> island_bodies;
};

// How many world locks are held in the process: shapes shared between worlds change only at 0.
extern int kit_worlds_locked;

// Holds the world's pairs still for a scope; refreshes asked for meanwhile run when the outermost
// lock ends outside the collision pass.
class kit_world_lock {
 public:
  explicit kit_world_lock(kit_world* world) : world_(world) {
    ++world->lock_depth;
    ++kit_worlds_locked;
  }
  ~kit_world_lock();
  kit_world_lock(const kit_world_lock&) = delete;
  kit_world_lock& operator=(const kit_world_lock&) = delete;

 private:
  kit_world* world_;
};

// Listener fan-out.
template <class F>
void kit_world_notify(kit_world* world, F&& call) {
  if (world->destroying) return;
  for (int i = 0; i < world->listener_count; ++i) call(world->listeners[i]);
}
