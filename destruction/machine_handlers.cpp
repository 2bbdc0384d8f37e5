// The machines' handlers and per-frame callbacks.
#include <strings.h>

#include <cmath>
#include <cstdio>

#include "base/math_scalar.h"
#include "base/random.h"
#include "destruction/chunk_file.h"
#include "destruction/destruction_tweaks.h"
#include "destruction/level_object_services.h"
#include "destruction/machine_handlers.h"
#include "destruction/object_mover.h"
#include "destruction/zvk_mover.h"
#include "services/audio_services.h"
#include "world/human_actor.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/object_attach.h"
#include "world/script_event_ids.h"
#include "world/script_listeners.h"
#include "world/world.h"

namespace {

constexpr float TWO_PI = 6.28318531f;
constexpr int RING_MAX = 64;
// Must match the blade's row in machine_movers.cpp: machine_engine_end finds by this name the
// blade that the row sets up with machine_grinder.
constexpr const char* BLADE_NAME = "0101machine_big_mining_a_blade";

machine_mover_hooks& hooks() { return machine_mover_hooks_get(); }

// The handles of a constraint or dependent ring (at most 64), so that hits may change the ring.
int ring_handles(object* first, object_handle* out, bool links, int* kinds) {
  int count = 0;
  for (object* member = first; member && count < RING_MAX;) {
    int kind = -1;
    object_handle linked = destruction_level_object_services_get().linked_object(member, &kind);
    // With links set, the linked handle is stored even when it is none, so out stays in step with
    // kinds. Without it, a member that links to nothing stands for itself.
    out[count] = links ? linked : (linked == OBJECT_HANDLE_NONE ? member->handle : linked);
    if (kinds) kinds[count] = kind;
    ++count;
    member = member->tie_next;
    if (member == first) break;
  }
  return count;
}

void hit(object* target, float damage) {
  target->take_hit(OBJECT_HANDLE_NONE, damage, &target->position, nullptr, OBJECT_HANDLE_NONE, MACHINE_HIT_KIND, 0);
}

// Every general mover that the mover's dependents name takes the rotor hit.
void hit_dependents(object* mover) {
  // Each handle is resolved just before its hit, so a target destroyed by an earlier hit comes
  // back null and machine_is_general rejects it.
  object_handle named[RING_MAX];
  int count = ring_handles(mover->first_dependent, named, false, nullptr);
  for (int i = 0; i < count; ++i)
    if (object* target = object_from_handle(named[i]); machine_is_general(target)) hit(target, MACHINE_ROTOR_HIT);
}

// The windmill's constraints of kind 1 lead to the movers whose dependents are hit.
void hit_through_constraints(object* windmill) {
  object_handle linked[RING_MAX];
  int kinds[RING_MAX];
  int count = ring_handles(windmill->first_constraint, linked, true, kinds);
  for (int i = 0; i < count; ++i)
    if (object* mover = kinds[i] == 1 ? object_from_handle(linked[i]) : nullptr) hit_dependents(mover);
}

bool add_entry(object_mover* m, machine_entry_callback callback, int listener = -1) {
  machine_mover_entry entry;
  entry.mover = m->handle;
  entry.listener = listener;
  entry.callback = callback;
  return machine_mover_entry_add(entry) >= 0;
}

// The listener goes first: removing the entry shifts later ones down, after which e would point at
// another entry. An index of -1, as machine_mover_entry_find gives for no match, does nothing.
void remove_entry_and_listener(int index) {
  if (machine_mover_entry* e = machine_mover_entry_at(index)) {
    script_listener_remove(e->listener);
    machine_mover_entry_remove(index);
  }
}

// The body test comes first because the default velocity hook reads obj->body untested.
bool body_moves(object* obj) { return obj->body != BODY_NONE && !vector3_is_zero(hooks().body_linear_velocity(obj)); }

// Share of hit points lost: 25 left of 100 gives 1 - 0.25 = 0.75. Clamping turns negative hit
// points into 1 and a surplus into 0; a missing record or a maximum of zero counts as undamaged.
float damage_fraction(const level_object_state* s) {
  if (!s || !s->info || s->info->hitpoints <= 0) return 0.0f;
  return float_clamp(1.0f - static_cast<float>(s->hitpoints) / static_cast<float>(s->info->hitpoints), 0.0f, 1.0f);
}

// The same test as in machine_mover_effects_start, repeated for the console because it fills its
// slots directly.
bool keeps_transform(object_mover* m) {
  const level_object_state* s = machine_state(m);
  return machine_is_general(m) && s && s->info && (s->info->flags & LEVEL_OBJECT_DYNAMIC_LINK_AFFECTS_EFFECTS) &&
         (m->mover_flags & MOVER_TRANSFORM_SET);
}

bool blade_level(const object* m) { return fabsf(m->orientation.right.y) < MACHINE_LEVEL_BLADE; }

const char* props_name(object_mover* m) {
  const level_object_state* s = machine_state(m);
  return s && s->info && s->info->name ? s->info->name : "";
}

// ---- per-frame callbacks ----

void blade_frame(int index) {
  // Null means the entry is already gone and index may name its successor, so the callback has to
  // return at once.
  object_mover* m = machine_entry_mover(index);
  if (!m) return;
  if (!machine_is_zvk(m)) {
    machine_mover_entry_remove(index);
    return;
  }
  machine_mover_entry* e = machine_mover_entry_at(index);
  level_object_state* s = machine_state(m);
  if (!timestamp_elapsed(e->time)) {
    // Near the end of the countdown the linked movers are hit once; the zeroed hit points keep the
    // following frames from repeating it.
    if (timestamp_time_left(e->time) <= MACHINE_BLADE_HIT_LEFT_MS && s && s->hitpoints != 0) {
      hit_through_constraints(m);
      s->hitpoints = 0;
    }
    return;
  }
  object_destroy_dependents(m);
  machine_mover_effects_stop(m);
  machine_mover_entry_remove(index);
}

// Waits until the rotor moves at speed 1 or more, then hits it once and ends. Comparing squares
// avoids a root: (0.6, 0, 0.7) gives 0.85 and waits, (0.8, 0, 0.7) gives 1.13 and hits. A rotor
// without a body ends the wait with no hit.
void rotor_frame(int index) {
  machine_mover_entry* e = machine_mover_entry_at(index);
  object* rotor = object_from_handle(e->mover);
  if (!rotor || rotor->body == BODY_NONE) {
    machine_mover_entry_remove(index);
    return;
  }
  if (vector3_length_squared(hooks().body_linear_velocity(rotor)) < 1.0f) return;
  hit(rotor, MACHINE_ROTOR_HIT);
  machine_mover_entry_remove(index);
}

// The first tilted frame arms the timer, and a tilted frame after it has run out stops the
// effects. An upright tank leaves before the timer is read, so righting itself does not reset it.
void tank_frame(int index) {
  object_mover* m = machine_entry_mover(index);
  if (!m || m->orientation.up.y >= MACHINE_UPRIGHT) return;
  machine_mover_entry* e = machine_mover_entry_at(index);
  if (!timestamp_valid(e->time)) {
    timestamp_set(e->time, MACHINE_TANK_TIP_MS);
    return;
  }
  if (!timestamp_elapsed(e->time)) return;
  machine_mover_effects_stop(m);
  machine_mover_entry_remove(index);
}

// The effects last while the vent is streamed in, has a body and rests; losing one of these stops
// them and ends the watch.
void vent_frame(int index) {
  object_mover* m = machine_entry_mover(index);
  if (!m || (m->is_streamed_in() && m->body != BODY_NONE && !body_moves(m))) return;
  machine_mover_effects_stop(m);
  machine_mover_entry_remove(index);
}

void speaker_frame(int index) {
  object_mover* m = machine_entry_mover(index);
  if (!m || !body_moves(m)) return;
  const level_object_state* s = machine_state(m);
  // The first movement costs the mover its record's full hit points, whatever it has left.
  hit(m, s && s->info ? static_cast<float>(s->info->hitpoints) : 0.0f);
  machine_mover_entry_remove(index);
}

void grinder_frame(int index) {
  object_mover* m = machine_entry_mover(index);
  if (!m) return;
  bool present = m->is_streamed_in() && m->body != BODY_NONE;
  // While these conditions hold, the body is activated again each frame so that physics does not
  // put the blade to sleep.
  if (present && destruction_level_object_services_get().motor_running(m) && blade_level(m)) {
    hooks().body_activate(m);
    return;
  }
  remove_entry_and_listener(index);
  machine_mover_effects_stop(m);
  if (level_object_state* s = machine_state(m)) {
    // A blade that stopped or tilted while present loses the running mark; one that is streamed
    // out or has no body gets it set.
    if (present)
      s->flags &= static_cast<uint8_t>(~LEVEL_OBJECT_GRINDER_RUNS);
    else
      s->flags |= LEVEL_OBJECT_GRINDER_RUNS;
  }
}

// A human touching the blade while its motor runs is ground, thrown and marked.
int grinder_touch(int /*event*/, uint32_t handle, uint32_t other, float /*value*/, uint32_t /*data*/) {
  object* blade = object_from_handle(handle);
  human_actor* h = human_actor_from_handle(other);
  if (!blade || !h || !destruction_level_object_services_get().motor_running(blade)) return 0;
  float damage = h->is_player ? g_destruction_tweaks.excavator_player_damage : h->hit_points;
  float after = hooks().limit_repeated_damage(h, damage);
  if (after > 0.0f) hooks().human_damage(h, after, MACHINE_HIT_KIND);
  vector3 centre = human_centre(h);
  if (hooks().ragdoll_enter(h)) {
    vector3 pivot = blade->position;
    // The result is ignored: when no pivot is given, as with the default service, the blade's
    // position set above stays in use.
    destruction_level_object_services_get().constraint_pivot(blade, &pivot);
    vector3 radial = vector3_normalized_safe(centre - pivot);
    vector3 spin = vector3_normalized_safe(hooks().body_angular_velocity(blade));
    // The direction in which the blade carries the touched point: spin (0, 1, 0) and radial (1, 0,
    // 0) give (0, 0, -1). Swapping the operands would throw the human the other way.
    vector3 tangent = vector3_normalized_safe(vector3_cross(spin, radial));
    vector3 radial_part = radial * g_destruction_tweaks.excavator_radial_damage_vel_scalar;
    // With no damage left after the limit, the human is still pushed outwards but gets neither the
    // tangential throw nor the impulse at the eye.
    if (after > 0.0f) {
      hooks().ragdoll_impulse(h, radial_part + tangent * g_destruction_tweaks.excavator_tangent_damage_vel_scalar);
      hooks().ragdoll_point_impulse(h, radial_part, human_eye(h));
    } else {
      hooks().ragdoll_impulse(h, radial_part);
    }
  }
  hooks().grinder_impact(centre);
  return 0;
}

}  // namespace

level_object_state* machine_state(object_mover* mover) { return mover ? hooks().level_state(mover) : nullptr; }
// Null is accepted here and in machine_is_general, so results of object_from_handle can be passed
// unchecked.
bool machine_is_zvk(const object* obj) { return obj && obj->type == OBJECT_TYPE_MOVER && obj->subtype == 1; }
bool machine_is_general(const object* obj) { return obj && obj->type == OBJECT_TYPE_MOVER && obj->subtype == 0; }

// Also removes the entry's listener. The type test is what permits the downcast at the end.
object_mover* machine_entry_mover(int index) {
  machine_mover_entry* e = machine_mover_entry_at(index);
  object* obj = e ? object_from_handle(e->mover) : nullptr;
  if (!obj || obj->type != OBJECT_TYPE_MOVER) {
    remove_entry_and_listener(index);
    return nullptr;
  }
  return static_cast<object_mover*>(obj);
}

void machine_effect_slot_start(object_mover* mover, int which, const vector3& position, const matrix33& orientation,
                               object* attach_to) {
  level_object_state* s = machine_state(mover);
  // A filled slot is left alone, so repeated starts do not pile up effects or lose a handle.
  if (!s || !s->info || s->effects[which] != OBJECT_HANDLE_NONE) return;
  int row = s->info->custom_effects[which].effect;
  if (row >= 0) s->effects[which] = hooks().effect_start(row, position, orientation, attach_to);
}

void machine_effect_slot_stop(object_mover* mover, int which) {
  level_object_state* s = machine_state(mover);
  if (!s || s->effects[which] == OBJECT_HANDLE_NONE) return;
  hooks().effect_stop(s->effects[which]);
  s->effects[which] = OBJECT_HANDLE_NONE;
}

void machine_effect_slot_destroy(object_mover* mover, int which) {
  level_object_state* s = machine_state(mover);
  if (!s || s->effects[which] == OBJECT_HANDLE_NONE) return;
  // The effect may already be gone, so its handle is resolved first; the slot is emptied either
  // way.
  if (object_from_handle(s->effects[which])) hooks().effect_destroy(s->effects[which]);
  s->effects[which] = OBJECT_HANDLE_NONE;
}

int machine_start(object_mover* m, int, float) {
  machine_mover_effects_start(m);
  return 0;
}

int machine_stop(object_mover* m, int, float) {
  machine_mover_effects_stop(m);
  return 0;
}

int machine_group_check(object_mover* m, int, float) {
  if (!machine_is_zvk(m)) return 0;
  const chunk_tag* tags = nullptr;
  int count = hooks().chunk_tags(m, &tags);
  if (count < 1 || !tags) return 0;
  // The extra 8 bytes hold the 7 characters of "_parent" and the terminator, and snprintf cuts a
  // longer result. A parent "tower" gives the group "tower_parent".
  char group[sizeof tags[0].parent + 8];
  snprintf(group, sizeof group, "%s_parent", tags[0].parent);
  auto* building = static_cast<zvk_mover*>(m);
  if (hooks().group_lost_fraction(building, group) > MACHINE_GROUP_LOST) {
    machine_effect_slot_stop(m, 0);
    machine_effect_slot_stop(m, 1);
    return MACHINE_HANDLER_REMOVE;
  }
  level_object_state* s = machine_state(m);
  // Effect 1 also depends on the second tag's group, where the slightest loss stops it; effect 0
  // and this handler carry on.
  if (s && s->effects[1] != OBJECT_HANDLE_NONE && count >= 2) {
    snprintf(group, sizeof group, "%s_parent", tags[1].parent);
    if (hooks().group_lost_fraction(building, group) > 0.0f) machine_effect_slot_stop(m, 1);
  }
  return 0;
}

int machine_random_turn(object_mover* m, int, float) {
  matrix33 turn;
  // Turning about the mover's own forward axis leaves that axis unchanged, so rotating right and
  // up is enough.
  matrix33_from_axis_angle(turn, m->orientation.forward, random_float_range(0.0f, TWO_PI));
  matrix33 turned = m->orientation;
  turned.right = vector3_rotated(m->orientation.right, turn);
  turned.up = vector3_rotated(m->orientation.up, turn);
  m->set_transform(m->position, turned, true);
  // Comes after set_transform because the effects are placed from the mover's current position and
  // orientation.
  machine_mover_effects_start(m);
  return 0;
}

int machine_blade_damage(object_mover* m, int, float) {
  // An entry already queued means the countdown is running; further damage must not restart it.
  if (!machine_is_zvk(m) || machine_mover_entry_find(m->handle) >= 0) return 0;
  machine_mover_entry entry;
  entry.mover = m->handle;
  entry.callback = blade_frame;
  timestamp_set(entry.time, MACHINE_BLADE_TIMER_MS);
  if (machine_mover_entry_add(entry) < 0) machine_mover_effects_start(m);
  return 0;
}

int machine_rotor_link(object_mover* m, int, float) {
  level_object_state* s = machine_state(m);
  if (!s) return 0;
  object_handle named[RING_MAX];
  int count = ring_handles(m->first_dependent, named, false, nullptr);
  // With several general movers the last one wins. machine_windmill_damage reads the handle back
  // from values[0] with the reverse cast.
  for (int i = 0; i < count; ++i)
    if (machine_is_general(object_from_handle(named[i]))) s->values[0] = static_cast<int32_t>(named[i]);
  return 0;
}

int machine_windmill_damage(object_mover* m, int, float value) {
  // A building event with value 0 is ignored and the handler keeps waiting. Past this line the
  // handler is given up whether or not a rotor was found, so later damage does not queue it again.
  if (machine_is_zvk(m) && value == 0.0f) return 0;
  level_object_state* s = machine_state(m);
  object* rotor = s ? object_from_handle(static_cast<object_handle>(s->values[0])) : nullptr;
  if (machine_is_general(rotor)) {
    machine_mover_entry entry;
    entry.mover = rotor->handle;
    entry.callback = rotor_frame;
    if (machine_mover_entry_add(entry) < 0) machine_mover_effects_start(m);
  }
  return MACHINE_HANDLER_REMOVE;
}

int machine_console_effects(object_mover* m, int, float) {
  if (keeps_transform(m)) return 0;
  // Slot 1 is left out here; machine_console_signal switches between it and slot 2.
  machine_effect_slot_start(m, 0, m->position, m->orientation, m);
  machine_effect_slot_start(m, 2, m->position, m->orientation, m);
  return 0;
}

int machine_console_end(object_mover* m, int, float) {
  for (int i = 0; i < LEVEL_OBJECT_CUSTOM_EFFECTS; ++i) machine_effect_slot_destroy(m, i);
  return 0;
}

int machine_console_signal(object_mover* m, int, float value) {
  // Value 1 destroys slot 2 and starts 3 - 2 = 1; other values destroy slot 1 and start slot 2.
  // Slot 0 is untouched.
  int gone = value == 1.0f ? 2 : 1;
  machine_effect_slot_destroy(m, gone);
  machine_effect_slot_start(m, 3 - gone, m->position, m->orientation, m);
  return 0;
}

int machine_core_start(object_mover* m, int, float) {
  machine_mover_effects_start(m);
  hooks().effect_intensity(m, damage_fraction(machine_state(m)));
  return 0;
}

int machine_core_damage(object_mover* m, int, float value) {
  hooks().effect_intensity(m, value);
  // The 2 is simply not MACHINE_HANDLER_REMOVE, the one result machine_mover_handle_event acts on,
  // so the handler stays until value is exactly 1.
  return value == 1.0f ? MACHINE_HANDLER_REMOVE : 2;
}

int machine_grinder(object_mover* m, int, float) {
  int listener = script_listener_add(SCRIPT_EVENT_MOVER_TOUCHES_HUMAN, m->handle, grinder_touch, 0);
  object* parent = object_from_handle(m->parent_handle);
  if (!parent || !hooks().attached_by_constraint(m) || !blade_level(m)) return 0;
  // From here the entry carries the listener's id, so that whatever ends the entry can remove
  // both. With the list full, the listener is withdrawn at once.
  if (!add_entry(m, grinder_frame, listener)) {
    script_listener_remove(listener);
    return 0;
  }
  // The parent's placement carries the blade's attachment offset into the world. The effects start
  // there unattached, so they do not turn with the blade.
  vector3 at =
      m->attach ? vector3_to_world(m->attach->relative_offset, parent->position, parent->orientation) : m->position;
  for (int i = 0; i < LEVEL_OBJECT_CUSTOM_EFFECTS; ++i)
    machine_effect_slot_start(m, i, at, parent->orientation, nullptr);
  if (level_object_state* s = machine_state(m)) s->flags |= LEVEL_OBJECT_GRINDER_RUNS;
  return 0;
}

int machine_engine_end(object_mover* m, int, float) {
  object* parent = object_from_handle(m->parent_handle);
  object* first = parent ? parent->first_child : nullptr;
  // Handles are copied first because the work below may change the child ring.
  object_handle children[RING_MAX];
  int count = 0;
  for (object* child = first; child && count < RING_MAX;) {
    children[count++] = child->handle;
    child = child->next_sibling;
    if (child == first) break;
  }
  for (int i = 0; i < count; ++i) {
    object* child = object_from_handle(children[i]);
    if (!child || child->type != OBJECT_TYPE_MOVER) continue;
    auto* blade = static_cast<object_mover*>(child);
    if (strcasecmp(props_name(blade), BLADE_NAME) != 0) continue;
    destruction_level_object_services_get().motor_off(blade);
    if (level_object_state* s = machine_state(blade)) s->flags &= static_cast<uint8_t>(~LEVEL_OBJECT_GRINDER_RUNS);
    machine_mover_effects_stop(blade);
    // A blade without an entry gives index -1, which is ignored. With the entry gone,
    // grinder_frame no longer runs for this blade and the mark stays as cleared above.
    remove_entry_and_listener(machine_mover_entry_find(blade->handle));
  }
  return 0;
}

int machine_speaker_event(object_mover* m, int event, float value) {
  audio_services_get().speaker_event(m, event, value);
  return 0;
}

int machine_tank_start(object_mover* m, int, float) {
  if (m->orientation.up.y < MACHINE_UPRIGHT) return 0;
  add_entry(m, tank_frame);
  machine_mover_effects_start(m);
  return 0;
}

// Leaves listeners alone, which suits tank and vent entries since add_entry gives them -1. An
// entry that holds a listener needs remove_entry_and_listener.
int machine_stop_remove_entry(object_mover* m, int, float) {
  machine_mover_effects_stop(m);
  machine_mover_entry_remove_by_handle(m->handle);
  return 0;
}

int machine_stop_remove_entry_zvk(object_mover* m, int event, float value) {
  return machine_is_zvk(m) ? machine_stop_remove_entry(m, event, value) : 0;
}

int machine_stack_start(object_mover* m, int, float) {
  // The type test must come first, as damage_percent is read through a zvk_mover cast. A building
  // damaged beforehand stays without effects.
  if (machine_is_zvk(m) && static_cast<zvk_mover*>(m)->damage_percent > 0.0f) return 0;
  machine_mover_effects_start(m);
  return 0;
}

// vent_frame stops what is started here once the vent moves or leaves.
int machine_vent_start(object_mover* m, int, float) {
  add_entry(m, vent_frame);
  machine_mover_effects_start(m);
  return 0;
}

int machine_speaker_start(object_mover* m, int, float) {
  add_entry(m, speaker_frame);
  machine_mover_effects_start(m);
  return 0;
}
