/*
 * Hands out the fixed ragdoll slots and carries a ragdoll from its build to its removal. An
 * acquire picks a slot, builds the ragdoll into it and matches it to the human's pose. The
 * pre-step pass then puts the bodies into the world, adds the joints and ramps up their limits,
 * and the post-step pass takes off marked limbs. A non-null owner_rig means the slot is in use,
 * while the owner handle leads back to the human. Pool start-up has to run first, as it fills the
 * table and installs the passes as world hooks.
 */
#include "physics/ragdoll_slots.h"

#include "app/match_state.h"
#include "base/geometry.h"
#include "base/message.h"
#include "physics/human_proxy_state.h"
#include "physics/physics_hooks.h"
#include "physics/physics_kit_view.h"
#include "physics/physics_membership.h"
#include "physics/physics_world_state.h"
#include "physics/ragdoll_build.h"
#include "physics/ragdoll_pose.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr int32_t STIFFNESS_RAMP_MS = 500;
constexpr int32_t CONTACT_DECAY = 15;
// Below the lowest real score of 0, so the search can also use it as its starting best.
constexpr int STEAL_NEVER = -1;
constexpr int RAGDOLL_STATE_LYING = 4;
constexpr int RAGDOLL_STATE_5 = 5;

// The limbs' bodies and joints (in the order of the limb marks).
struct limb_parts {
  int bodies[2];
  int joints[2];
};
// Indexed by ragdoll_limb: limb 0, the right leg, takes bodies 4 and 6 with the hip and knee
// joints. Bodies 0 to 3 belong to no limb, so the head and the root stay whatever is severed.
constexpr limb_parts LIMBS[4] = {
    {{4, 6}, {RAGDOLL_JOINT_RIGHT_HIP, RAGDOLL_JOINT_RIGHT_KNEE}},
    {{5, 7}, {RAGDOLL_JOINT_LEFT_HIP, RAGDOLL_JOINT_LEFT_KNEE}},
    {{8, 10}, {RAGDOLL_JOINT_RIGHT_SHOULDER, RAGDOLL_JOINT_RIGHT_ELBOW}},
    {{9, 11}, {RAGDOLL_JOINT_LEFT_SHOULDER, RAGDOLL_JOINT_LEFT_ELBOW}},
};

// The record gives its handles no default, so they are set to the "none" values here. Otherwise
// ragdoll_destroy_bodies could take an untouched entry for a live handle.
void clear_arrays(ragdoll_slot* s) {
  for (body_handle& b : s->bodies) b = BODY_NONE;
  for (physkit_constraint& c : s->joints) c = PHYSKIT_NO_CONSTRAINT;
}

object* owner_object(const ragdoll_slot* slot) {
  human_record* h = human_record_from_handle(slot->owner);
  return h;
}

// The steal score of a slot in use: higher is stolen first, -1 never.
int steal_score(const ragdoll_slot* slot) {
  // The parts below add up to 18 at most, so a slot whose owner is gone, dying or not human
  // outranks the rest with 20. An unprotected dead NPC scores at least 6 + 6 = 12. A living player
  // in a match may score 0, which still beats STEAL_NEVER.
  human_record* h = human_record_from_handle(slot->owner);
  object* obj = h;
  if (!obj || obj->is_being_destroyed() || obj->type != OBJECT_TYPE_HUMAN) return 20;
  if (obj->subtype == OBJECT_SUBTYPE_PLAYER && !multi_match_active()) return STEAL_NEVER;
  if (obj->subtype == OBJECT_SUBTYPE_NPC && h->protected_npc) return STEAL_NEVER;
  int score = 0;
  if (h->ragdoll_state == RAGDOLL_STATE_5) score += 1;
  if (!(obj->flags_c & 0x80)) score += 1;
  if (h->steal_query) score += 2;
  if (h->steal_flag) score += 2;
  if (h->dead) score += 6;
  if (obj->subtype != OBJECT_SUBTYPE_PLAYER) score += 6;
  return score;
}

// The owner lets go of its ragdoll and, unless a match is on, is destroyed.
void drop_owner(ragdoll_slot* slot, bool destroy) {
  // The owner may already be gone, and then there is nothing to let go of. Its slot fields are
  // cleared before destroy_owner, so its destruction no longer finds a slot on it.
  human_record* h = human_record_from_handle(slot->owner);
  if (!h) return;
  h->ragdoll_slot = -1;
  h->ragdoll_state = 0;
  h->secondary_ragdoll = OBJECT_HANDLE_NONE;
  if (destroy && !multi_match_active()) physics_kit().destroy_owner(h);
}

// A free slot wins over stealing, and the first one found is taken. Failing that, the highest
// score is stolen; the strict comparison gives a tie to the lower index. When no slot may be taken
// the result is -1.
int free_or_stolen_slot() {
  for (int i = 0; i < ragdoll_slot_table_count(); ++i) {
    ragdoll_slot* s = ragdoll_slot_get(i);
    if (s && !s->owner_rig) return i;
  }
  int best = -1, best_score = STEAL_NEVER;
  for (int i = 0; i < ragdoll_slot_table_count(); ++i) {
    ragdoll_slot* s = ragdoll_slot_get(i);
    int score = s ? steal_score(s) : STEAL_NEVER;
    if (score > best_score) {
      best = i;
      best_score = score;
    }
  }
  if (best >= 0) {
    // The owner is dropped first because the release clears the handle that leads to it.
    drop_owner(ragdoll_slot_get(best), true);
    ragdoll_release(best);
  }
  return best;
}

// Only a change reaches the joints: the ramp ends at 1 and stays there.
void set_stiffness(ragdoll_slot* slot, float stiffness) {
  if (stiffness == slot->limit_stiffness) return;
  slot->limit_stiffness = stiffness;
  for (int j = 0; j < slot->joint_count; ++j) {
    // remove_limb leaves empty entries below joint_count, so each one is tested.
    if (slot->joints[j] != PHYSKIT_NO_CONSTRAINT) kit_constraint_set_limit_stiffness(slot->joints[j], stiffness);
  }
}

// The filter of the bodies: a lying owner on a body takes that body's filter unless it is one of
// the predefined world, human and ragdoll infos.
collision_filter_info chosen_filter(const ragdoll_slot* slot) {
  human_record* h = human_record_from_handle(slot->owner);
  // A missing link on the way to the ground's body, such as an object without one, falls back to
  // the ragdoll's own filter.
  if (!h || h->ragdoll_state != RAGDOLL_STATE_LYING || !h->proxy_mode) return COLLISION_INFO_RAGDOLL_BONE;
  object* ground = object_from_handle(h->standing.object);
  if (!ground || ground->body == BODY_NONE) return COLLISION_INFO_RAGDOLL_BONE;
  collision_filter_info info = physkit_body_get_filter_info(ground->body);
  if (info == COLLISION_INFO_DEFAULT_BODY || info == COLLISION_INFO_HUMAN || info == COLLISION_INFO_LIMB_PROBE ||
      info == COLLISION_INFO_RAGDOLL_37) {
    return COLLISION_INFO_RAGDOLL_BONE;
  }
  return info;
}

// The pass that puts the bodies into the world stops there: joints follow on the next pass unless
// joints_now had them made at once, and the ramp is applied from then on. The filter is set
// earlier, so the bodies already carry it when they enter.
void pre_step_slot(int index, ragdoll_slot* slot) {
  slot->landing_mark = false;
  // Decays by 15 a pass without going negative: 40 becomes 25, then 10, then 0.
  slot->general_contacts = slot->general_contacts > CONTACT_DECAY ? slot->general_contacts - CONTACT_DECAY : 0;
  ragdoll_set_filter_info(index, chosen_filter(slot));
  if (!slot->in_world) {
    ragdoll_add_to_world(slot);
    return;
  }
  if (!slot->joints_added) ragdoll_add_joints(index);
  if (timestamp_valid(slot->ignore_timer) && timestamp_elapsed(slot->ignore_timer)) {
    ragdoll_clear_ignored_object(index);
  }
  // The limits go from 0 to full over 500 ms since the acquire: 250 ms gives 0.5, and 800 ms gives
  // 1.6, clamped to 1.
  float s = static_cast<float>(timestamp_time_since(slot->stiffness_timer)) / static_cast<float>(STIFFNESS_RAMP_MS);
  set_stiffness(slot, s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s));
}

void remove_limb(ragdoll_slot* slot, const limb_parts& limb) {
  // Joints go before bodies, so none is left tied to a body that has been released.
  for (int j : limb.joints) {
    physkit_constraint_remove(slot->joints[j]);
    slot->joints[j] = PHYSKIT_NO_CONSTRAINT;
  }
  for (int b : limb.bodies) {
    // Nothing here clears the limb's mark, so later passes come back and find these entries empty.
    if (slot->bodies[b] == BODY_NONE) continue;
    if (!physkit_body_is_active(slot->bodies[b])) physkit_body_activate(slot->bodies[b]);
    physkit_rigid_body_release(slot->bodies[b]);
    slot->bodies[b] = BODY_NONE;
  }
}

void install_hooks() {
  // Starts from the hooks already installed and replaces just the ragdoll ones, so the others
  // survive the install.
  physics_world_hooks hooks = physics_world_hooks_get();
  hooks.ragdolls_pre_step = ragdolls_pre_step;
  hooks.ragdolls_post_step = ragdolls_post_step;
  hooks.ragdoll_pool_reset = ragdoll_pool_reset;
  hooks.ragdolls_release = ragdolls_release_all;
  hooks.ragdolls_reclaim = ragdolls_reclaim;
  physics_world_hooks_install(&hooks);
}

}  // namespace

// The table must be filled before the loop, which uses the looked-up slots without a null test.
// The hooks come last, once the slots are ready for the passes.
void ragdoll_pool_init() {
  ragdoll_slot_table_init();
  for (int i = 0; i < RAGDOLL_SLOT_COUNT; ++i) clear_arrays(ragdoll_slot_get(i));
  install_hooks();
}

// The bodies are destroyed while their handles are still in the slot; clearing owner_rig is what
// frees it. Humans are not told, so their own slot index is left as it was.
void ragdoll_pool_reset() {
  for (int i = 0; i < ragdoll_slot_table_count(); ++i) {
    ragdoll_slot* s = ragdoll_slot_get(i);
    if (!s) continue;
    ragdoll_destroy_bodies(s);
    s->owner_rig = nullptr;
    s->owner = OBJECT_HANDLE_NONE;
    s->body_count = -1;
    s->joint_count = 0;
  }
  g_ragdoll_counters.in_use = 0;
}

void ragdolls_release_all() {
  for (int i = 0; i < ragdoll_slot_table_count(); ++i) {
    ragdoll_slot* s = ragdoll_slot_get(i);
    if (!s) continue;
    ragdoll_destroy_bodies(s);
    s->owner_rig = nullptr;
    s->body_count = -1;
    s->joint_count = 0;
  }
}

// On success the human and the slot refer to each other, but the bodies still wait for the
// pre-step pass to enter the world. Returns -1 for a human without an animation player, when no
// slot may be taken, or when the build fails. A stolen slot's former owner has lost its ragdoll
// even if the build then fails.
int ragdoll_acquire(human_record* human, uint8_t joints_now) {
  if (!human || !human->anim) {
    msg_set("ragdoll: no human or no animation player");
    return -1;
  }
  int index = free_or_stolen_slot();
  if (index < 0) {
    msg_set("ragdoll: every slot is in use and none may be taken");
    return -1;
  }
  ragdoll_slot* slot = ragdoll_slot_get(index);
  ragdoll_destroy_bodies(slot);
  if (!ragdoll_build(index, human)) {
    // A failed build may leave some bodies behind; they are destroyed and the slot stays free. The
    // counters have not been touched yet, so there is nothing to take back.
    ragdoll_destroy_bodies(slot);
    slot->owner_rig = nullptr;
    return -1;
  }
  ++g_ragdoll_counters.in_use;
  ++g_ragdoll_counters.created;
  slot->owner_rig = human->anim;
  for (bool& m : slot->limb_marks) m = false;
  slot->landing_mark = false;
  // A reused slot still holds its last ragdoll's marks, ignored object and contacts, which would
  // otherwise act on the new one.
  slot->ignored_object = OBJECT_HANDLE_NONE;
  slot->ignore_timer = timestamp{};
  slot->joints_now = joints_now;
  slot->general_contacts = 0;
  slot->vehicle_contacts = 0;
  timestamp_set(slot->active_timer, RAGDOLL_ACTIVE_MS);
  // Zero offset: this is the moment the stiffness ramp counts from.
  timestamp_set(slot->stiffness_timer, 0);
  slot->owner = human->handle;
  human->ragdoll_slot = index;
  ragdoll_fill_pose_cache(index, human->anim);
  ragdoll_match_pose(index, human->position, human->orientation, human->velocity, 0.0f, false, false);
  return index;
}

// Does not touch the human, so callers that want it to let go use drop_owner beforehand. A slot
// that is already free also returns true.
bool ragdoll_release(int index) {
  ragdoll_slot* slot = ragdoll_slot_get(index);
  if (!slot) return false;
  // Tested before owner_rig is cleared, so releasing a free slot does not count down twice.
  if (slot->owner_rig && g_ragdoll_counters.in_use > 0) --g_ragdoll_counters.in_use;
  slot->owner_rig = nullptr;
  slot->owner = OBJECT_HANDLE_NONE;
  ragdoll_destroy_bodies(slot);
  return true;
}

// Joints are removed while the bodies they connect still exist. Each handle is overwritten with
// its "none" value, so a repeated call finds nothing to release. The owner fields are left to the
// caller.
void ragdoll_destroy_bodies(ragdoll_slot* slot) {
  if (!slot) return;
  for (physkit_constraint& c : slot->joints) {
    if (c != PHYSKIT_NO_CONSTRAINT) physkit_constraint_remove(c);
    c = PHYSKIT_NO_CONSTRAINT;
  }
  for (body_handle& b : slot->bodies) {
    if (b != BODY_NONE) physkit_rigid_body_release(b);
    b = BODY_NONE;
  }
  slot->in_world = false;
  slot->joints_added = false;
}

void ragdoll_add_to_world(ragdoll_slot* slot) {
  if (!slot || !slot->owner_rig) return;
  for (body_handle b : slot->bodies) {
    // The adds are queued and the flush below carries them out together; bodies that are already
    // in a world are passed over.
    if (b != BODY_NONE && !kit_object_world(b)) physics_entity_add(b, true, true);
  }
  physics_entity_add_flush();
  // Comes after the flush, because the bodies have to be in the world before joints are placed
  // between them.
  if (slot->joints_now) ragdoll_add_joints(ragdoll_slot_index(slot));
  for (int i = 0; i < RAGDOLL_BODY_COUNT; ++i) {
    body_handle b = slot->bodies[i];
    if (b == BODY_NONE) continue;
    if (slot->ignored_object != OBJECT_HANDLE_NONE) physkit_entity_set_ignore_object(b, slot->ignored_object);
    // Body 1 is the root and stays visible to region volumes. The others are marked quiet, so a
    // ragdoll is reported once per crossing and not once per body.
    if (i == 1) continue;
    physkit_entity_add_property(b, PHYSICS_PROPERTY_NO_REGION_ENTER, 1);
    physkit_entity_add_property(b, PHYSICS_PROPERTY_NO_REGION_LEAVE, 1);
  }
  slot->in_world = true;
}

void ragdoll_add_joints(int index) {
  ragdoll_slot* slot = ragdoll_slot_in_use(index);
  if (!slot || slot->joints_added) return;
  if (!ragdoll_create_joints(slot)) msg_set("ragdoll %d: a joint was refused", index);
  // Set even when a joint was refused, so the pre-step pass does not try again every step.
  slot->joints_added = true;
  // A reused slot may still hold 1 from its last ragdoll. Without this reset, set_stiffness would
  // see no change when the ramp is already at 1 and leave the new joints slack.
  slot->limit_stiffness = 0.0f;  // as the joints were made
}

void ragdoll_set_filter_info(int index, collision_filter_info info) {
  ragdoll_slot* slot = ragdoll_slot_in_use(index);
  // Body 0 speaks for all of them, since they are given their filter together and no limb removal
  // takes the head. This makes the call from each pre-step pass cheap when nothing has changed.
  if (!slot || slot->bodies[0] == BODY_NONE || kit_object_filter_info(slot->bodies[0]) == info) return;
  kit_world* world = physics_world_get();
  for (body_handle b : slot->bodies) {
    if (b == BODY_NONE) continue;
    kit_object_set_filter_info(b, info);
    // A body in the world may have collision pairs judged by the old filter, so the world is told
    // to check them again. One still outside needs just the new value.
    if (world && kit_object_world(b) == world) {
      kit_world_update_filter(world, b, KIT_FILTER_UPDATE_FULL_CHECK, KIT_FILTER_COLLECTIONS_IGNORE);
    }
  }
}

void ragdoll_set_ignored_object(int index, object_handle handle) {
  ragdoll_slot* slot = ragdoll_slot_in_use(index);
  if (!slot) return;
  timestamp_set(slot->ignore_timer, RAGDOLL_IGNORE_MS);
  slot->ignored_object = handle;
  // Before the bodies are in the world the handle is just stored; ragdoll_add_to_world applies it
  // when they enter.
  if (!slot->in_world) return;
  for (body_handle b : slot->bodies) {
    if (b != BODY_NONE) physkit_entity_set_ignore_object(b, handle);
  }
}

void ragdoll_clear_ignored_object(int index) {
  ragdoll_slot* slot = ragdoll_slot_in_use(index);
  if (!slot) return;
  for (body_handle b : slot->bodies) {
    if (b != BODY_NONE && physkit_entity_has_ignore_object(b)) physkit_entity_clear_ignore_object(b);
  }
  slot->ignore_timer = timestamp{};
}

void ragdoll_mark_limb(int index, ragdoll_limb limb) {
  ragdoll_slot* slot = ragdoll_slot_in_use(index);
  // The range test guards the index into limb_marks and later into LIMBS. The mark is just a
  // request, carried out by the post-step pass.
  if (slot && limb >= RAGDOLL_LIMB_RIGHT_LEG && limb <= RAGDOLL_LIMB_LEFT_ARM) slot->limb_marks[limb] = true;
}

void ragdolls_pre_step() {
  for (int i = 0; i < ragdoll_slot_table_count(); ++i) {
    if (ragdoll_slot* slot = ragdoll_slot_in_use(i)) pre_step_slot(i, slot);
  }
}

void ragdolls_post_step() {
  for (int i = 0; i < ragdoll_slot_table_count(); ++i) {
    ragdoll_slot* slot = ragdoll_slot_in_use(i);
    // A limb marked before the bodies entered the world keeps its mark and is removed after a
    // later step.
    if (!slot || !slot->in_world) continue;
    for (int limb = 0; limb < 4; ++limb) {
      if (slot->limb_marks[limb]) remove_limb(slot, LIMBS[limb]);
    }
  }
}

// Takes back the slots not held by players. Slots without an owner rig are just emptied of
// leftover bodies; if the owner no longer resolves, drop_owner does nothing and the slot is still
// released.
void ragdolls_reclaim() {
  for (int i = 0; i < ragdoll_slot_table_count(); ++i) {
    ragdoll_slot* slot = ragdoll_slot_get(i);
    if (!slot) continue;
    if (!slot->owner_rig) {
      ragdoll_destroy_bodies(slot);
      continue;
    }
    object* owner = owner_object(slot);
    if (owner && owner->type == OBJECT_TYPE_HUMAN && owner->subtype == OBJECT_SUBTYPE_PLAYER) continue;
    drop_owner(slot, true);
    ragdoll_release(i);
  }
}

int ragdoll_owners_in_box(const bbox& box, object_handle* out, int capacity) {
  int count = 0;
  for (int i = 0; i < ragdoll_slot_table_count() && count < capacity; ++i) {
    bbox b;
    if (!ragdoll_slot_in_use(i) || !ragdoll_bounds(i, &b)) continue;
    // Boxes that merely touch count as overlapping. The bounds are already grown by 0.15, so a
    // ragdoll ending at x = 9.9 is found by a box starting at x = 10.
    bool overlaps = b.min.x <= box.max.x && b.max.x >= box.min.x && b.min.y <= box.max.y && b.max.y >= box.min.y &&
                    b.min.z <= box.max.z && b.max.z >= box.min.z;
    if (overlaps) out[count++] = ragdoll_slot_get(i)->owner;
  }
  return count;
}

namespace {

// Whether a body's shape as built (a capsule from its origin to `shape_end`, the head a sphere at
// it) comes within `radius` of the centre.
bool body_touches_sphere(const ragdoll_slot* slot, int body, const vector3& centre, float radius) {
  vector3 position;
  matrix33 orientation;
  const body_handle b = slot->bodies[body];
  if (b == BODY_NONE || !physkit_body_get_transform(b, &position, &orientation)) return false;
  const ragdoll_body_entry& e = slot->table[body];
  const vector3 end = position + vector3_rotated(e.shape_end, orientation);
  // For the head both ends are the sphere's centre, so the segment shrinks to a point and the same
  // distance test serves both shapes.
  const vector3 start = body == 0 ? end : position;
  // Both radii are added and the squares compared, with no square root: 1.0 and 0.1 give a reach
  // of 1.1 and a limit of 1.21.
  const float reach = radius + e.radius;
  return point_segment_distance_squared(centre, start, end) <= reach * reach;
}

}  // namespace

int ragdoll_query_sphere(object_handle* out, int capacity, const vector3& centre, float radius) {
  // Written as a negated comparison so that a NaN radius is refused along with negative ones.
  if (!out || capacity <= 0 || !(radius >= 0.0f)) return 0;
  int count = 0;
  for (int i = 0; i < ragdoll_slot_table_count() && count < capacity; ++i) {
    const ragdoll_slot* slot = ragdoll_slot_in_use(i);
    if (!slot || slot->body_count <= 0) continue;
    for (int body = 0; body < slot->body_count && body < RAGDOLL_BODY_COUNT; ++body)
      if (body_touches_sphere(slot, body, centre, radius)) {
        out[count++] = slot->owner;
        // One touching body is enough; going on would write the same owner again.
        break;
      }
  }
  return count;
}

bool ragdoll_bounds(int index, bbox* out) {
  ragdoll_slot* slot = ragdoll_slot_in_use(index);
  if (!slot) return false;
  bool any = false;
  // Emptied before any body is read, so a false return for want of bodies leaves an empty box in
  // out, while an invalid slot leaves out untouched.
  bbox_set_empty(*out);
  for (body_handle b : slot->bodies) {
    vector3 position, min, max;
    matrix33 orientation;
    if (b == BODY_NONE || !physkit_body_get_transform(b, &position, &orientation) ||
        !physkit_body_shape_bbox_at(b, position, orientation, &min, &max)) {
      continue;
    }
    bbox_add_point(*out, min);
    bbox_add_point(*out, max);
    any = true;
  }
  if (!any) return false;
  out->min -= vector3{0.15f, 0.15f, 0.15f};
  out->max += vector3{0.15f, 0.15f, 0.15f};
  return true;
}

bool ragdoll_is_moving(int index) {
  ragdoll_slot* slot = ragdoll_slot_in_use(index);
  if (!slot) return false;
  // Bodies still waiting to enter the world count as moving, so a new ragdoll is not taken for one
  // that has come to rest.
  if (!slot->in_world) return true;
  for (body_handle b : slot->bodies) {
    if (b != BODY_NONE && physkit_body_is_active(b)) return true;
  }
  return false;
}

bool ragdoll_is_placing(int) { return false; }

bool ragdoll_is_in_world(int index) {
  ragdoll_slot* slot = ragdoll_slot_in_use(index);
  return slot && slot->in_world;
}
