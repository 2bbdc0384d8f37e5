/*
 * Turns the contacts of a walking human's character proxy into game state, reactions and impulses.
 * process_constraints rewrites the solver's planes and notes in the human_record what the human
 * stands on and which wall it faces; character_interaction settles a meeting of two humans;
 * object_interaction lets a body hurt the human and decides the impulse that body receives. They
 * share the human's flags and its controller: a wall noted during the constraints changes friction
 * there and pushing later, and counted upper-body touches lead to an attached object.
 */
#include "physics/character_listener.h"

#include <cmath>

#include "app/match_state.h"
#include "base/geometry.h"
#include "physics/character_controller_state.h"
#include "physics/character_hooks.h"
#include "physics/character_shapes.h"
#include "physics/human_proxy_state.h"
#include "physics/physics_tweaks.h"
#include "physics/ragdoll_impulses.h"
#include "physics/rigid_body.h"
#include "physics/thrown_items.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_system.h"
#include "services/script_services.h"
#include "world/camera_hooks.h"
#include "world/mover_rules.h"
#include "world/object.h"
#include "world/script_event_ids.h"

namespace {

constexpr uint8_t OBJECT_TYPE_ITEM = 1;
constexpr uint8_t OBJECT_TYPE_VEHICLE = 3;
constexpr uint8_t OBJECT_TYPE_DEBRIS = 5;
constexpr uint8_t OBJECT_TYPE_TURRET = 6;
constexpr int VOICE_LINE_CHARGED = 123;

bool is_entity(kit_object_id id) { return kit_object_broad_phase_type(id) == KIT_BROAD_PHASE_ENTITY; }

object* owner_of(kit_object_id id) { return id == KIT_NO_OBJECT ? nullptr : physics_entity_owner(id); }

// The proxy is traced to its game object through its phantom, whose owner is the human.
object* proxy_owner(kit_character_proxy* proxy) { return owner_of(kit_character_proxy_phantom(proxy)); }

human_record* living_human(object* obj) {
  human_record* h = human_get(obj);
  return h && !h->dead ? h : nullptr;
}

// The wall, standing and moving-ground part of one contact.
void note_contact(human_record* h, object* me, const kit_character_contact& c, kit_surface_constraint* plane, float u) {
  bool entity = is_entity(c.object);
  object* obj = owner_of(c.object);
  // The most upright surface wins, and a tie keeps the earlier one. With best_up starting at 0.7,
  // normals of 0.8, 0.95 and 0.9 in turn leave the second recorded.
  if (entity && obj && obj != me && c.normal.y > h->standing.best_up) {
    h->standing.position = vector3_of(c.position);
    h->standing.object = obj->handle;
    h->standing.part = obj->get_body_index(c.object);
    h->standing.best_up = c.normal.y;
    h->standing.shape_key = kit_key_path_innermost(c.path);
  }
  human_record* other_human = human_get(obj);
  // What must not carry the character along: humans in a ragdoll state, items, movers, debris, and
  // owned objects that are not entities.
  bool carried_not =
      (other_human && other_human->ragdoll_state != 0) ||
      (obj && (obj->type == OBJECT_TYPE_ITEM || obj->type == OBJECT_TYPE_MOVER || obj->type == OBJECT_TYPE_DEBRIS)) ||
      (!entity && obj);
  // Cleared before the speed test below, so that these objects do not count as moving ground
  // either. The test compares squares: 0.25 means a speed of 0.5.
  if (carried_not) plane->velocity = {};
  if (vector3_length_squared(vector3_of(plane->velocity)) > 0.25f) h->flags |= HUMAN_FLAG_MOVING_GROUND;
  // An upward part under 0.35 means a surface steeper than about 70 degrees, overhangs included.
  if (entity && u < 0.35f && !(obj && obj->type == OBJECT_TYPE_ZONE)) {
    mover_rules* rules = mover_rules_get(obj);
    bool exempt = rules && rules->wall_exempt;
    // A wall has to be nearly still (a squared speed under 0.1 is about 0.32) and roughly in
    // front: the dot under -0.4 puts the facing within about 66 degrees of straight into it.
    if (!exempt && vector3_length_squared(vector3_of(kit_body_linear_velocity(c.object))) < 0.1f && h->wall_qualifies &&
        vector3_dot(vector3_of(c.normal), h->facing) < -0.4f) {
      h->wall_normal = vector3_normalized_safe(vector3_of(c.normal));
      h->flags |= HUMAN_FLAG_WALL;
      // Set or cleared with each wall found, so the flag and wall_normal both describe the last
      // one that qualified.
      if (obj && obj->subtype == 4) {
        h->flags |= HUMAN_FLAG_WALL_IS_VEHICLE;
      } else {
        h->flags &= ~HUMAN_FLAG_WALL_IS_VEHICLE;
      }
    }
  }
}

}  // namespace

// Decides whether a character shoves the object aside. Humans qualify at once; movers and debris
// need rules that allow it and a valid, movable body. `force` skips only the mass and size limits,
// not those conditions.
bool object_is_pushed_away(object* obj, bool force) {
  if (!obj) return false;
  if (obj->type == OBJECT_TYPE_HUMAN) return true;
  if (obj->type != OBJECT_TYPE_MOVER && obj->type != OBJECT_TYPE_DEBRIS) return false;
  mover_rules* rules = mover_rules_get(obj);
  if (!rules || !rules->allow_push_away) return false;
  if (!physkit_body_is_valid(obj->body) || !physkit_body_is_movable(obj->body)) return false;
  // A mass equal to the limit is already too heavy.
  if (!force && !(physkit_body_get_mass(obj->body) < g_physics_tweaks.character_collision_push_away_mass)) return false;
  if (force) return true;
  kit_vec3 min, max;
  if (!kit_body_get_aabb(obj->body, &min, &max)) return false;
  // The longest edge of the bounding box counts, so a thin plank of 0.1 by 0.2 by 3 is judged as
  // 3.
  float edge = std::fmax(max.x - min.x, std::fmax(max.y - min.y, max.z - min.z));
  return edge < g_physics_tweaks.character_collision_push_away_dim;
}

// Contact i of the manifold belongs to constraint i, and each plane is edited in place before the
// solver uses it. Without a human in proxy mode the planes stay as they came.
void character_listener::process_constraints(kit_character_proxy*, const kit_character_contact* manifold, int count,
                                             kit_constraint_list* constraints) {
  object* me = controller ? controller->owner : nullptr;
  human_record* h = human_get(me);
  if (!h || !h->proxy_mode) return;
  h->standing = human_standing_record{};
  // The standing record is rebuilt on each call. The floor of 0.7 admits only surfaces up to about
  // 45 degrees from level; if no contact beats it, the record names no object from this call.
  h->standing.best_up = 0.7f;
  bool player = human_is_player(me);
  // Fixed before the loop: walls added below have no contact in the manifold and must not be
  // visited.
  int planes = count < constraints->count ? count : constraints->count;
  for (int i = 0; i < planes; ++i) {
    kit_surface_constraint* plane = &constraints->items[i];
    const kit_character_contact& c = manifold[i];
    float u = vector3_dot(vector3_of(plane->normal), up);
    // Runs before the friction is chosen, because a wall noted here already changes `keep` for
    // this plane and the following ones.
    note_contact(h, me, c, plane, u);
    plane->priority = 1;
    object* obj = owner_of(c.object);
    float limit = (h->flags & HUMAN_FLAG_NO_ADJUST) || human_get(obj) ? CHARACTER_HUMAN_SLOPE_LIMIT : wall_limit;
    plane->extra_down_static_friction = 0.0f;
    // The band of slopes too steep to walk. Near-vertical, overhanging and walkable planes take
    // the else branch and lose their friction.
    if (u > 0.01f && u < limit) {
      if (h->movement_state == 1 || h->movement_state == 2 || (h->standing.flags & 2)) {
        plane->extra_up_static_friction = 0.0f;
      } else if (player) {
        float keep = (h->flags & HUMAN_FLAG_WALL) ? 0.45f : 0.25f;
        // Steeper slopes give more friction. For u = 0.5 without a wall this is (1 - 0.5 - 0.25) *
        // 15 = 3.75, with a wall 0.75; for u = 0.8 it is negative and becomes 0.
        float extra = (1.0f - u - keep) * 15.0f;
        plane->extra_up_static_friction = extra > 0.0f && !(h->standing.flags & 0x12) ? extra : 0.0f;
      } else {
        plane->extra_up_static_friction = 0.0f;
      }
      if (!player) {
        // A wall in place of the slope: the character cannot climb it.
        kit_surface_constraint wall = *plane;
        // Dropping the height leaves the horizontal push: a normal of (0.8, 0.6, 0) becomes (1, 0,
        // 0). The length test skips a normal with no horizontal part. The sloped plane itself
        // stays in the list beside the wall.
        vector3 n{plane->normal.x, 0.0f, plane->normal.z};
        if (vector3_normalize_safe_length(n) > 0.0f) {
          wall.normal = kit_vec(n);
          constraints->add(wall);
        }
      }
    } else {
      plane->static_friction = 0.0f;
      plane->extra_up_static_friction = 0.0f;
    }
  }
}

// Both sides must be living humans. After the reaction the outcomes are tried in order,
// knock-down, shove, stumble, and at most one of them happens.
void character_listener::character_interaction(kit_character_proxy* proxy, kit_character_proxy* other,
                                               const kit_character_contact&) {
  object* first = proxy_owner(proxy);
  object* second = proxy_owner(other);
  human_record* a = living_human(first);
  human_record* b = living_human(second);
  if (!a || !b) return;
  character_hooks_get().character_reaction(a, second);
  if (character_hooks_get().charge_test(a, b)) {
    character_hooks_get().enter_ragdoll(b);
    character_hooks_get().play_voice_line(b, VOICE_LINE_CHARGED);
    return;
  }
  bool charging = a->movement_state == 10 && b->movement_state != 6 && b->movement_state != 7;
  if (charging && b->proxy_mode && b->controller) {
    vector3 dir = second->position - first->position;
    dir.y = 0.0f;
    vector3_normalize_safe(dir);
    vector3 v = vector3_of(kit_character_proxy_velocity(proxy));
    float speed = vector3_length(v);
    float cosine = speed > 0.0f ? vector3_dot(dir, v) / speed : 0.0f;
    if (cosine > 0.0f) {
      // The shove is the charger's speed, capped at 5, times how directly it heads for the other.
      // At speed 8 and 60 degrees off that gives 0.5 * 5 = 2.5. It is only stored here, with the
      // flag marking it as pending.
      b->controller->pending_push = dir * (cosine * std::fmin(speed, 5.0f));
      b->controller->flags |= CHARACTER_PENDING_PUSH;
    }
    // A charger moving away gives no shove, yet still skips the stumble test below.
    return;
  }
  if (b->proxy_mode && character_hooks_get().player_push_test(a, b)) character_hooks_get().stumble(b, 1, 20.0f);
}

namespace {

// Step 3: whether the contact touches the upper half of a standing character; may raise the
// strength to the ragdoll minimum for a touch near the top.
bool upper_body_touch(character_controller* c, human_record* h, object* me, object* obj, const vector3& point,
                      float* strength) {
  bool standing = h->ragdoll_state == 0 || h->ragdoll_state == 4;
  // The body's up axis may lean about 11 degrees at most. Objects light enough to be pushed aside
  // do not count as touches.
  if (!standing || !(me->orientation.up.y > 0.98f) || !h->proxy_mode || object_is_pushed_away(obj, false)) return false;
  vector3 a, b;
  float radius = 0.0f;
  character_get_shape_segment(c, &a, &b, &radius);
  if (c->posture == 7) b.y -= 0.3f;
  // From the middle of the shape's segment to its end b, offset from the human's position; the
  // contact is tested against this half only.
  vector3 from = me->position + (a + b) * 0.5f;
  vector3 to = me->position + b;
  vector3 hit;
  if (!segment_sphere_intersect(hit, from, to, point, 0.6f * radius)) return false;
  // Six touches must already be counted before an object is attached, and an existing attachment
  // is not replaced. The count grows at the end of object_interaction, after this test.
  if (obj->type != OBJECT_TYPE_ZONE && h->attached_object == OBJECT_HANDLE_NONE && c->upper_body_contacts > 5) {
    h->attached_object = obj->handle;
    h->flags |= HUMAN_FLAG_ATTACHED_TOUCHED;
  }
  if (segment_sphere_intersect(hit, from, to, point, 0.24f * radius))
    *strength = g_physics_tweaks.character_collision_ragdoll_min;
  return true;
}

// Step 4: a knock-down, stumble or ragdoll from the impact; false when the human went limp.
bool react_to_impact(human_record* h, object* me, int kind, float strength, const vector3& point, float height) {
  const physics_tweak_values& t = g_physics_tweaks;
  bool limp = h->dead || h->ragdoll_state != 0;
  // With ragdoll_test set, strength is ignored and only a human already dead or in a ragdoll state
  // goes down. Otherwise kinds 6 and 7, the low hits, need only pass the stumble minimum.
  bool ragdoll = h->ragdoll_test ? limp
                                 : limp || strength > t.character_collision_ragdoll_min ||
                                       (kind > 5 && strength > t.character_collision_stumble_min);
  bool approach = true;
  if (ragdoll) {
    // missing: the hit impulse at the contact and the general impulse that follow a ragdoll's entry
    // from a collision.
    character_hooks_get().enter_ragdoll(h);
    approach = false;
  } else {
    // A contact less than 0.9 above the human's position staggers at full strength however weak
    // the impact.
    bool hard = strength > t.character_collision_stumble_min || height < 0.9f;
    character_hooks_get().stumble(h, kind, hard ? 100.0f : 0.0f);
  }
  if (object_is_local_player(me)) {
    vector3 side = point - me->position;
    // The sign along the right axis picks the side; a contact exactly in the middle counts as
    // right.
    bool left = vector3_dot(side, me->orientation.right) < 0.0f;
    camera_hooks_get().shake_start_by_name(left ? "shard_impact_left" : "shard_impact_right", strength / h->max_health);
  }
  return approach;
}

}  // namespace

// The numbered steps run in order, and `approach` links them: a ragdoll or a vehicle hit clears
// it, which rules out the stopping impulse of step 7. An early return leaves the result as it was
// passed in.
void character_listener::object_interaction(kit_character_proxy*, const kit_object_interaction_event& event,
                                            kit_object_interaction_result* result) {
  object* me = controller ? controller->owner : nullptr;
  object* obj = owner_of(event.body);
  human_record* h = human_get(me);
  // 1. Nothing for bodies without an owner or characters that are not humans.
  if (!obj || !h) return;
  kit_object_id body = event.body;
  vector3 point = vector3_of(event.contact.position);
  vector3 n = vector3_of(event.contact.normal);
  vector3 point_velocity = vector3_of(kit_body_point_velocity(body, event.contact.position));
  // The slower of contact-point and linear speed keeps spin from counting as impact: a body
  // turning in place with its rim at 6 has a linear speed of 0, so w is zero.
  float s = std::fmin(vector3_length(point_velocity), vector3_length(vector3_of(kit_body_linear_velocity(body))));
  vector3 w = s > 0.01f ? vector3_normalized_safe(point_velocity) * s : vector3{};
  vector3 hv{h->velocity.x, 0.0f, h->velocity.z};
  bool approach = true;
  // 2. Items.
  if (obj->type == OBJECT_TYPE_ITEM) {
    item_record* item = item_get(obj);
    if (obj->subtype == ITEM_SUBTYPE_THROWN || !item) return;
    if (obj->subtype == ITEM_SUBTYPE_WEAPON) {
      if (item->touch_allowed && !(item->flags & ITEM_FLAG_SPENT)) thrown_item_hooks_get().weapon_touched(item, me);
      return;
    }
    if (item->flag_byte & 1) result->impulse = {};
    return;
  }
  // 3. Movers, debris and turrets hitting the human.
  bool upper_touch = false;
  mover_rules* rules = mover_rules_get(obj);
  if ((obj->type == OBJECT_TYPE_MOVER || obj->type == OBJECT_TYPE_DEBRIS || obj->type == OBJECT_TYPE_TURRET) &&
      !h->immune) {
    float height = point.y - me->position.y;
    bool backwards = vector3_dot(h->velocity, h->facing) < 0.0f;
    // The kind follows the contact's height: 1.8 gives 5, 1.2 gives 0, and 0.5 gives 7 when the
    // human moves backwards, else 6.
    int kind = height > 1.65f ? 5 : height < 0.9f ? (backwards ? 7 : 6) : 0;
    float strength = character_hooks_get().object_impact_strength(h, obj, point, n, w);
    // Must follow the hook, since it may overwrite the strength that the reaction below uses.
    if (controller) upper_touch = upper_body_touch(controller, h, me, obj, point, &strength);
    if (rules && rules->contact_event)
      script_services_get().raise_event(SCRIPT_EVENT_MOVER_TOUCHES_HUMAN, obj->handle, me->handle);
    // 4. The human's reaction.
    bool counts = !multi_match_active() || object_is_local_player(me);
    bool protected_npc = me->subtype == OBJECT_SUBTYPE_NPC && h->protected_npc;
    if (strength > 0.0f && counts && !protected_npc) approach = react_to_impact(h, me, kind, strength, point, height);
  }
  // 5. Movers that cannot move or are not pushable.
  if (obj->type == OBJECT_TYPE_MOVER && (!physkit_body_is_movable(body) || !rules || !rules->pushable)) {
    result->impulse = {};
  } else {
    // 6. Vehicles hit the human.
    if (obj->type == OBJECT_TYPE_VEHICLE) {
      float hs = vector3_length_squared(h->velocity);
      // c is the cosine between both motions, 0 if either is nearly still. With s = 10 and a
      // factor of 1, running along with the vehicle gives 9.5, running at it 10.5.
      float c = hs > 0.01f && s > 0.01f ? vector3_dot(vector3_normalized_safe(w), h->velocity) / std::sqrt(hs) : 0.0f;
      character_hooks_get().take_impact(h, point, n, std::fmax(0.0f, s - 0.5f * h->vehicle_hit_factor * c), obj);
      approach = false;
    }
    // 7. Pushing.
    float mass = kit_body_mass(body);
    if (!(event.projected_velocity > 0.0f)) {
      result->impulse = {};
    } else if (h->immune) {
      result->impulse = kit_vec(-vector3_of(kit_body_linear_velocity(body)));
    } else if (approach && s > vector3_length(hv)) {
      // Cancels the body's motion along the normal: for mass 20 and a normal speed of -3 the
      // impulse is 60 along n.
      result->impulse = kit_vec(n * -(mass * vector3_dot(n, w)));
      // A ragdolled human's bodies also take the walker's approach along the normal.
      human_record* limp = obj->type == OBJECT_TYPE_HUMAN ? human_get(obj) : nullptr;
      if (limp && limp->ragdoll_slot >= 0) {
        vector3 root = ragdoll_get_root_velocity(limp->ragdoll_slot);
        ragdoll_set_velocity(limp->ragdoll_slot, n * vector3_dot(hv - root, n));
      }
    } else if (obj->type != OBJECT_TYPE_VEHICLE &&
               (object_is_pushed_away(obj, false) || (object_is_local_player(me) && h->movement_state == 5) ||
                (h->flags & HUMAN_FLAG_WALL_IS_VEHICLE))) {
      vector3 d = point - me->position;
      d.y = 0.0f;
      vector3_normalize_safe(d);
      vector3 f = h->facing;
      // Facing is flipped when it points away from the contact, so its share of the impulse cannot
      // pull the object towards the human.
      if (vector3_dot(f, d) < 0.0f) f = -f;
      const physics_tweak_values& t = g_physics_tweaks;
      // Scaled by mass, so light and heavy objects gain the same speed.
      vector3 impulse = (d * std::fmax(vector3_dot(hv, d), 0.0f) + f * t.character_collision_push_away_rvec_factor) *
                        (mass * t.character_collision_push_away_impulse_factor);
      if (obj->type == OBJECT_TYPE_HUMAN) impulse *= 0.5f;
      result->impulse = kit_vec(impulse);
      // Applied at the centre of mass, the push adds no spin.
      result->position = kit_body_center_of_mass_world(body);
    } else if (n.y <= 0.0f) {
      vector3 impulse = vector3_normalized_safe(hv - w) * (obj->type == OBJECT_TYPE_VEHICLE ? 10.0f : 75.0f);
      // Bodies lighter than 1 get less: an inverse mass of 4 turns 75 into 18.75.
      if (event.object_inverse_mass > 1.0f) impulse *= 1.0f / event.object_inverse_mass;
      float limit = vector3_length(vector3_of(event.object_impulse));
      // The impulse never exceeds the length of the one the event reports; a body whose push was
      // cut to it is marked once with the property.
      if (vector3_length(impulse) > limit) {
        impulse = vector3_normalized_safe(impulse) * limit;
        if (!physkit_entity_has_property(body, PHYSICS_PROPERTY_PUSHED_BY_CHARACTER))
          physkit_entity_add_property(body, PHYSICS_PROPERTY_PUSHED_BY_CHARACTER, 1);
      }
      result->impulse = kit_vec(impulse);
    } else {
      // A normal pointing upwards means the body lies under the character, which does not shove
      // what it stands on.
      result->impulse = {};
    }
  }
  // 8. The upper-body contact counter.
  if (upper_touch && h->proxy_mode && controller) ++controller->upper_body_contacts;
}
