/*
 * Keeps a fixed pool of proxy slots, each bound to one controller from creation to destruction,
 * and steps those controllers through begin, casts and finish. During the casts the collector's
 * add_point sorts each contact: dropped, set aside as soft, or passed on as blocking. The finish
 * solves with the blocking ones and then turns the soft ones into impulses on the bodies. The
 * posture is chosen from the human's record and picks one of the controller's shapes, on which it
 * holds references until it is destroyed.
 */
#include "physics/character_proxy.h"

#include "base/message.h"
#include "physics/character_hooks.h"
#include "physics/character_listener.h"
#include "physics/character_phantom.h"
#include "physics/human_proxy_state.h"
#include "physics/physics_membership.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "world/object.h"

namespace {

constexpr uint32_t PROPERTY_RAGDOLL_BODY = 1;

struct proxy_slot {
  hk_custom_character_proxy proxy;
  character_listener listener;
  bool used = false;
};
// Controllers keep raw pointers to a slot's proxy and listener, so the slots live in a static
// array and never move.
proxy_slot g_slots[CHARACTER_PROXY_CAPACITY];
int g_slots_used = 0;

// A new ground box for the controller when the fit changed.
void refit_ground_box(character_controller* c, const vector3& centre, const vector3& half) {
  // character_update_posture comes here on every call in the ground posture, so a fit within 1e-4
  // of the last one returns before a new box is built.
  if (vector3_nearly_equal(centre, c->ground_centre, 1e-4f) && vector3_nearly_equal(half, c->ground_half, 1e-4f))
    return;
  kit_shape* box = character_ground_box_create(centre, half);
  if (!box) return;  // the old fit stays
  // The new box goes into the shapes entry first, so that character_set_shape sees it differ from
  // phantom_shape and swaps it in. The old box is released last because the phantom uses it until
  // that swap.
  kit_shape* old = c->shapes[CHARACTER_POSTURE_GROUND];
  c->shapes[CHARACTER_POSTURE_GROUND] = box;
  c->ground_centre = centre;
  c->ground_half = half;
  if (c->posture == CHARACTER_POSTURE_GROUND) character_set_shape(c, CHARACTER_POSTURE_GROUND);
  if (old) kit_shape_remove_reference(old);
}

bool is_entity(kit_object_id id) { return kit_object_broad_phase_type(id) == KIT_BROAD_PHASE_ENTITY; }

void add_property_once(kit_object_id id, uint32_t key) {
  if (!physkit_entity_has_property(id, key)) physkit_entity_add_property(id, key, 1);
}

}  // namespace

// The slot is marked used only once the kit's proxy exists, so an earlier refusal leaves the pool
// as it was. Refusals after the reset go through character_proxy_destroy to release the shapes and
// phantom. The reset drops old pointers without releasing them, so a live controller has to be
// destroyed before it is created again.
bool character_proxy_create(character_controller* c, object* human, collision_filter_info filter_info) {
  if (!character_posture_shape(false, CHARACTER_POSTURE_GROUND)) {
    msg_set("character shapes are not made");
    return false;
  }
  proxy_slot* slot = nullptr;
  for (proxy_slot& s : g_slots) {
    if (!s.used) {
      slot = &s;
      break;
    }
  }
  if (!slot) {
    msg_set("character proxies full (%d)", CHARACTER_PROXY_CAPACITY);
    return false;
  }
  // 1. Timers unset; the posture set with a reference on each shape.
  *c = character_controller{};
  c->owner = human;
  c->human = human ? human->handle : OBJECT_HANDLE_NONE;
  c->player_set = human && human->type == OBJECT_TYPE_HUMAN && human->subtype == OBJECT_SUBTYPE_PLAYER;
  for (int i = 0; i < CHARACTER_POSTURE_COUNT; ++i) {
    // The posture shapes are shared between controllers. Taking a reference here lets
    // character_proxy_destroy release every entry the same way, whether it is a shared shape or a
    // ground box refitted for this controller.
    c->shapes[i] = character_posture_shape(c->player_set, i);
    if (c->shapes[i]) kit_shape_add_reference(c->shapes[i]);
  }
  // 2. The phantom in posture 0 at the human's placement.
  kit_transform at;
  if (human) {
    at.rotation = kit_rotation_from_matrix33(human->orientation);
    at.translation = kit_vec(human->position);
  }
  c->phantom = kit_phantom_create_shape(KIT_PHANTOM_CACHING_SHAPE, c->shapes[0], at, filter_info);
  c->phantom_shape = c->shapes[0];
  if (c->phantom == KIT_NO_OBJECT) {
    msg_set("character phantom refused: %s", kit_last_error());
    character_proxy_destroy(c);
    return false;
  }
  kit_phantom_set_listener(c->phantom, character_phantom_overlap_listener());
  // The property holds the human's address, not its handle, so it is meaningful only while the
  // human exists.
  if (human)
    physkit_entity_add_property(c->phantom, PHYSICS_PROPERTY_OWNER, uint64_t(reinterpret_cast<uintptr_t>(human)));
  // 3. The proxy.
  kit_character_info info;
  info.position = at.translation;
  info.shape_phantom = c->phantom;
  info.dynamic_friction = 1.0f;
  info.static_friction = 0.0f;
  slot->proxy.kit = kit_character_proxy_create(info);
  if (!slot->proxy.kit) {
    msg_set("character proxy refused: %s", kit_last_error());
    character_proxy_destroy(c);
    return false;
  }
  slot->used = true;
  ++g_slots_used;
  c->proxy = &slot->proxy;
  slot->proxy.soft_contacts.clear();
  slot->proxy.start_collector.controller = slot->proxy.cast_collector.controller = c;
  slot->proxy.start_collector.soft_contacts = slot->proxy.cast_collector.soft_contacts = &slot->proxy.soft_contacts;
  physics_phantom_add(c->phantom);
  timestamp_set(c->timers[CHARACTER_TIMER_SLIDE], 5000);
  c->filter_info = filter_info;
  // 4. The listener.
  slot->listener = character_listener{};
  slot->listener.human = c->human;
  slot->listener.controller = c;
  c->listener = &slot->listener;
  kit_character_proxy_add_listener(c->proxy->kit, c->listener);
  return true;
}

void character_proxy_set_filter_info(character_controller* c, collision_filter_info filter_info) {
  if (!c || c->phantom == KIT_NO_OBJECT) return;
  c->filter_info = filter_info;
  // The phantom already has this filter, so the costlier refresh of its pairs in the world is
  // skipped.
  if (kit_object_filter_info(c->phantom) == filter_info) return;
  kit_object_set_filter_info(c->phantom, filter_info);
  if (kit_world* world = kit_object_world(c->phantom))
    kit_world_update_filter(world, c->phantom, KIT_FILTER_UPDATE_FULL_CHECK, KIT_FILTER_COLLECTIONS_IGNORE);
}

void character_proxy_set_in_world(character_controller* c, bool in_world) {
  // The last test is true when the flag already agrees with the request: for in_world true and
  // out_of_world false it compares false with false and returns.
  if (!c || c->phantom == KIT_NO_OBJECT || c->out_of_world == !in_world) return;
  c->out_of_world = !in_world;
  if (in_world) {
    // A removal still pending is simply cancelled, as the phantom has not left yet. Only when
    // there was none to cancel and the phantom is in no world is it added again.
    if (physics_phantom_removal_cancel(c->phantom) < 0 && !kit_object_world(c->phantom))
      physics_phantom_add(c->phantom);
    return;
  }
  // An add still pending is withdrawn and that is enough; otherwise a phantom already in the world
  // gets a removal.
  if (physics_phantom_list_remove(c->phantom) >= 0) return;
  if (kit_object_world(c->phantom)) physics_phantom_remove(c->phantom, false);
}

bool character_proxy_in_world(const character_controller* c) { return c && !c->out_of_world; }

// Also cleans up after a create that failed halfway, so each part is tested before it is released
// and nulled after; a second call therefore does nothing. The controller itself must not be null.
void character_proxy_destroy(character_controller* c) {
  if (c->proxy) {
    if (c->listener) kit_character_proxy_remove_listener(c->proxy->kit, c->listener);
    kit_character_proxy_destroy(c->proxy->kit);
    c->proxy->kit = nullptr;
    c->proxy->soft_contacts.clear();
    for (proxy_slot& s : g_slots) {
      if (&s.proxy == c->proxy) {
        s.used = false;
        --g_slots_used;
      }
    }
  }
  c->proxy = nullptr;
  c->listener = nullptr;
  if (c->phantom != KIT_NO_OBJECT) {
    // The phantom can stay in the world until a pending removal is carried out; with no listener
    // it no longer reports overlaps to the game in the meantime.
    kit_phantom_set_listener(c->phantom, nullptr);
    if (kit_object_world(c->phantom)) {
      if (!c->out_of_world) physics_phantom_remove(c->phantom, true);  // else its removal is pending
    } else {
      // It may still be waiting to enter the world, so it is taken off the pending list before the
      // controller's reference goes.
      physics_phantom_list_remove(c->phantom);
    }
    kit_object_remove_reference(c->phantom);
    c->phantom = KIT_NO_OBJECT;
    c->out_of_world = false;
  }
  for (kit_shape*& s : c->shapes) {
    if (s) kit_shape_remove_reference(s);
    s = nullptr;
  }
}

int character_proxy_count() { return g_slots_used; }

vector3 character_proxy_get_position(const character_controller* c) {
  return c->proxy ? vector3_of(kit_character_proxy_position(c->proxy->kit)) : vector3{};
}

void character_proxy_set_position(character_controller* c, const vector3& position) {
  if (c->proxy) kit_character_proxy_set_position(c->proxy->kit, kit_vec(position));
}

vector3 character_proxy_get_velocity(const character_controller* c) {
  return c->proxy ? vector3_of(kit_character_proxy_velocity(c->proxy->kit)) : vector3{};
}

void character_proxy_set_velocity(character_controller* c, const vector3& velocity) {
  if (c->proxy) kit_character_proxy_set_velocity(c->proxy->kit, kit_vec(velocity));
}

void character_proxy_place(character_controller* c, const vector3& position) {
  if (!c->proxy) return;
  kit_character_proxy_set_position(c->proxy->kit, kit_vec(position));
  kit_character_proxy_set_velocity(c->proxy->kit, kit_vec3{});
  // The fixed ground keeps its contacts until the next integrate replaces them, as for any move.
  const int dropped = kit_character_proxy_drop_contacts(c->proxy->kit, true);
  human_record* h = human_get(c->owner);
  // Standing is forgotten only if a contact was really dropped; a human on fixed ground alone
  // drops none and keeps its record.
  if (h && dropped > 0) h->standing = human_standing_record{};
}

// The tests are in order of precedence and the first match wins, so moving one changes results:
// movement state 12 with stance 1 gives 4, although stance 1 by itself gives 1.
int character_posture_for_human(object* human) {
  human_record* h = human_get(human);
  if (!h) return 0;
  int rs = h->ragdoll_state;
  // Ragdoll state 4 never gives the ground posture here, even for the dead. States 0, 2 and 3 give
  // it only when dead, and any other state, such as 1, gives it dead or alive.
  if ((h->dead && rs != 4) || (rs != 0 && rs != 2 && rs != 3 && rs != 4)) return CHARACTER_POSTURE_GROUND;
  // The conditional binds looser than the or, so either stance 1 or the low crouch flag gives 4.
  if (h->movement_state == 12) return h->stance == 1 || (h->flags & HUMAN_FLAG_CROUCH_LOW) ? 4 : 3;
  if (h->low_posture) return 6;
  // With either exception the human does not get 7 but falls through to the pose and stance tests
  // below.
  if (h->movement_state == 1) {
    bool supported_jump =
        h->action_kind == 14 && h->proxy_mode && h->controller && (h->controller->flags & CHARACTER_SUPPORTED);
    bool player_step = human_is_player(human) && (h->flags & HUMAN_FLAG_PLAYER_STEP);
    if (!supported_jump && !player_step) return 7;
  }
  if (h->pose_value == 8) return 2;
  if (h->movement_state == 8 || h->movement_state == 9) return h->action_kind == 11 ? 0 : 5;
  if (h->stance == 1) return 1;
  if (h->stance == 2) return 2;
  return 0;
}

void character_update_posture(character_controller* c, object* human) {
  int posture = character_posture_for_human(human);
  if (posture != c->posture) {
    // This has to come before character_set_shape, which overwrites the posture being left.
    if (c->posture == 7 && posture == 0) {
      if (human_record* h = human_get(human)) character_hooks_get().set_crouching(h);
    }
    character_set_shape(c, posture);
  }
  // Checked even when the posture has not changed, since the human's box may have. A box from (-1,
  // 0, -0.5) to (1, 0.4, 0.5) gives centre (0, 0.2, 0) and half size (1, 0.2, 0.5).
  if (c->posture == CHARACTER_POSTURE_GROUND) {
    if (human_record* h = human_get(human))
      refit_ground_box(c, (h->ground_box_min + h->ground_box_max) * 0.5f,
                       (h->ground_box_max - h->ground_box_min) * 0.5f);
  }
}

bool character_set_shape(character_controller* c, int posture) {
  // A refused posture leaves both the shape and c->posture as they were.
  if (posture < 0 || posture >= CHARACTER_POSTURE_COUNT || !c->shapes[posture]) return false;
  // Shapes are compared, not posture numbers: a refitted ground box must be swapped in under the
  // same posture, while two postures with the same shape need no swap.
  if (c->phantom_shape != c->shapes[posture]) {
    // Region shapes report no enter or leave events while the shape changes.
    add_property_once(c->phantom, PHYSICS_PROPERTY_NO_REGION_ENTER);
    add_property_once(c->phantom, PHYSICS_PROPERTY_NO_REGION_LEAVE);
    kit_phantom_set_shape(c->phantom, c->shapes[posture]);
    c->phantom_shape = c->shapes[posture];
    // Leave events are held back only during the swap, but the enter property stays on until
    // character_end_frame removes it. That is why it is added only if absent: a second swap in the
    // frame finds it there.
    physkit_entity_remove_property(c->phantom, PHYSICS_PROPERTY_NO_REGION_LEAVE);
    if (c->proxy) kit_character_proxy_set_position(c->proxy->kit, kit_character_proxy_position(c->proxy->kit));
  }
  c->posture = posture;
  return true;
}

void character_expand_phantom_bounds(character_controller*, float) {
  // Nothing to grow: the kit's proxy gathers its collidables over the box of its whole path (start
  // to target, widened by the keep distances) at every begin, which is what the grown broad-phase
  // box gave the casts. The kit keeps no box of its own for a shape phantom.
}

void character_end_frame(object* human, character_controller* c) {
  if (human_record* h = human_get(human)) {
    if (human->subtype == OBJECT_SUBTYPE_NPC && h->state_count < 32 && !(h->state_bits & 0x20) &&
        !(h->flags & HUMAN_FLAG_8000))
      h->flags &= ~HUMAN_FLAG_100000;
    // add_point sets this flag when a cast touches the attached object. A frame with a touch
    // clears the flag and keeps the attachment; the next frame without one drops the attachment,
    // and the object is treated like any other again. This must therefore run after the frame's
    // integration.
    if (h->flags & HUMAN_FLAG_ATTACHED_TOUCHED) {
      h->flags &= ~HUMAN_FLAG_ATTACHED_TOUCHED;
    } else {
      h->attached_object = OBJECT_HANDLE_NONE;
    }
  }
  if (c->phantom != KIT_NO_OBJECT) physkit_entity_remove_property(c->phantom, PHYSICS_PROPERTY_NO_REGION_ENTER);
}

// ---- the collectors ----

void character_proxy_cd_point_collector::add_point(const kit_character_point& point) {
  object* me = controller ? controller->owner : nullptr;
  human_record* h = human_get(me);
  kit_object_id other = point.root[1];
  bool entity = is_entity(other);
  object* obj = physics_entity_owner(other);
  // A soft contact is never handed to the base collector, so it cannot stop the character; it
  // waits for character_push_soft_contacts.
  auto keep_soft = [&] {
    if (soft_contacts) soft_contacts->push({point, other});
  };
  if (entity && obj) {
    // 1. The attached object never blocks; nor, in a vehicle's situations, a vehicle mover.
    if (h && h->attached_object != OBJECT_HANDLE_NONE && obj->handle == h->attached_object) {
      h->flags |= HUMAN_FLAG_ATTACHED_TOUCHED;
      return;
    }
    if (h && h->vehicle_related && obj->type == OBJECT_TYPE_MOVER && obj->subtype == 1) return;
  }
  // 2. Ragdoll limbs are soft; a lying owner's ragdoll gets its landing mark.
  if (entity && kit_object_has_property(other, PROPERTY_RAGDOLL_BODY)) {
    human_record* limp = human_get(obj);
    // The owner's own ragdoll gets no mark, though its limbs are still kept as soft contacts
    // below.
    if (limp && limp->ragdoll_state == 4 && obj != me) limp->ragdoll_landing_mark = true;
    keep_soft();
    return;
  }
  // 3. What the character pushes aside.
  if (entity && obj && obj != me && object_is_pushed_away(obj, h && h->movement_state == 5) && point.normal.y < 0.95f) {
    // A normal with y of 0.95 or more is within about 18 degrees of straight up: the character is
    // on top of the object, which then blocks and can carry it even if it is light enough to push.
    keep_soft();
    return;
  }
  // 4. Other characters block only close by or while an animation asks.
  if (!entity) {
    // Something that is not an entity and has no human record skips this rule and blocks like the
    // rest.
    human_record* oh = human_get(obj);
    if (oh) {
      // The limit below is 0.22 squared, measured flat from the proxy to the contact point: a
      // point 0.2 away gives 0.04 and blocks, one 0.3 away gives 0.09 and is dropped unless an
      // animation asks.
      vector3 at = controller && controller->proxy ? character_proxy_get_position(controller) : vector3{};
      bool block = (h && h->anim_tag_990) || oh->anim_tag_990 ||
                   vector3_distance_squared_xz(vector3_of(point.position), at) < 0.0484f;
      if (!block) return;
    }
  }
  // 5. Everything else blocks.
  kit_character_collector::add_point(point);
}

// ---- integration ----

bool character_proxy_integrate_begin(character_controller* c, float time_step) {
  if (!c->proxy) return false;
  return kit_character_proxy_integrate_begin(c->proxy->kit, time_step);
}

bool character_proxy_integrate_casts(character_controller* c) {
  if (!c->proxy) return false;
  return character_cast_job_submit(c);
}

bool character_proxy_integrate_finish(character_controller* c) {
  if (!c->proxy) return false;
  bool ok = kit_character_proxy_integrate_finish(c->proxy->kit, &c->proxy->start_collector, &c->proxy->cast_collector);
  // Runs even when the finish failed, because the push is also what empties the list for the next
  // step.
  character_push_soft_contacts(c);
  return ok;
}

// A batch of one. It starts a new frame of cast jobs too, so the job counters restart from zero on
// each call.
bool character_proxy_integrate(character_controller* c, float time_step) {
  character_controller* one[1] = {c};
  return character_proxies_integrate(one, 1, time_step) == 1;
}

// All controllers cast before the first one finishes, so no cast depends on where an earlier
// finish put another character. The result counts only those that got through all three stages.
int character_proxies_integrate(character_controller* const* controllers, int count, float time_step) {
  // The begun array has one entry per pool slot; controllers beyond that number are not stepped.
  if (count > CHARACTER_PROXY_CAPACITY) count = CHARACTER_PROXY_CAPACITY;
  character_cast_jobs_frame_start();
  bool begun[CHARACTER_PROXY_CAPACITY] = {};
  for (int i = 0; i < count; ++i) begun[i] = character_proxy_integrate_begin(controllers[i], time_step);
  for (int i = 0; i < count; ++i) {
    // The entry is reused for the casts' result, so a failure in either stage skips the finish.
    if (begun[i]) begun[i] = character_proxy_integrate_casts(controllers[i]);
  }
  character_cast_jobs_wait();
  int done = 0;
  for (int i = 0; i < count; ++i) {
    if (begun[i] && character_proxy_integrate_finish(controllers[i])) ++done;
  }
  return done;
}

void character_push_soft_contacts(character_controller* c) {
  if (!c->proxy) return;
  kit_array<character_soft_contact>& list = c->proxy->soft_contacts;
  vector3 v = character_proxy_get_velocity(c);
  for (int i = 0; i < list.count(); ++i) {
    kit_object_id body = list[i].root;
    // The list holds bare ids gathered during the casts, so each is checked before its velocity
    // and mass are read.
    if (!physkit_body_is_valid(body)) continue;
    vector3 n = vector3_of(list[i].point.normal);
    // The closing speed along the normal, negative when the character moves into the body. With
    // normal (1, 0, 0), the character at (-2, 0, 0) and a resting body of mass 10, r is -2 and the
    // impulse is (-20, 0, 0), enough to bring the body to the character's speed.
    float r = vector3_dot(n, v - physkit_body_get_linear_velocity(body));
    if (r >= 0.0f) continue;
    // The push is flattened so that a sloped contact does not drive the body into the ground or
    // lift it; r keeps its full size.
    vector3 flat{n.x, 0.0f, n.z};
    vector3_normalize_safe(flat);
    physkit_body_apply_linear_impulse(body, flat * (physkit_body_get_mass(body) * r));
  }
  list.clear();
}
