/*
 * Puts humans on turrets and takes them off again, and keeps a free-standing gun's operator in
 * place behind it. The link has two ends: the human's status holds the turret's handle, and the
 * turret, reached through the hook table, holds its operator's handle. Mounting sets both ends and
 * dismounting clears both. The pre-update then starts the entry move and keeps the animation group
 * matched to the gun, while the post-update turns the operator's distance from its spot into root
 * motion. Turret facts come from a view filled by a hook, which is a snapshot and must be read
 * again after anything that may change the operator.
 */
#include "characters/human_cover_turrets.h"

#include <algorithm>

#include "base/hook_table.h"
#include "base/matrix.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_layers.h"
#include "characters/anim/anim_root_motion.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_services.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "world/world.h"

namespace {

bool no_view(object*, human_turret_view*) { return false; }
void no_operator(object*, human*) {}
void no_turret(object*) {}
void no_camera_enter(object*, bool) {}
void no_camera_leave(object*, bool) {}
void no_reuse_timer(object*, int32_t) {}

// The default view hook reports failure, so until real hooks are installed no turret can be
// mounted and the queries find no operator through the view.
const human_turret_hooks DEFAULT_HOOKS = {no_view,   no_operator,     no_turret,       no_turret,
                                          no_turret, no_camera_enter, no_camera_leave, no_reuse_timer};
human_turret_hooks g_hooks = DEFAULT_HOOKS;

// The layers of the operator's turret pose: the two shuffles and the five aim layers.
constexpr int POSE_LAYERS[] = {HUMAN_TURRET_SHUFFLE_LEFT_LAYER, HUMAN_TURRET_LAYER_FIRST,
                               HUMAN_TURRET_LAYER_FIRST + 1,    HUMAN_TURRET_LAYER_FIRST + 2,
                               HUMAN_TURRET_LAYER_FIRST + 3,    HUMAN_TURRET_LAYER_FIRST + 4,
                               HUMAN_TURRET_SHUFFLE_RIGHT_LAYER};

bool is_player(const human* h) { return h && h->subtype == OBJECT_SUBTYPE_PLAYER; }

object* turret_object(object_handle handle) {
  object* obj = handle == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(handle);
  // A handle to an object of another type counts as no turret, so callers need no type check of
  // their own.
  return obj && obj->type == HUMAN_TURRET_OBJECT_TYPE ? obj : nullptr;
}

// On false the view may be unfilled, so callers must leave before reading it.
bool view_of(object* turret, human_turret_view* out) { return turret && g_hooks.view(turret, out); }

bool alive(object* turret) { return !turret->is_dead() && !turret->is_being_destroyed(); }

bool plays_group(human* h, int group) {
  const anim_controller* c = human_anim_controller(h);
  return c && anim_controller_find_slot(group, c) >= 0;
}

// The point the operator stands on: `distance` from the turret against the flat direction.
vector3 operator_spot(const vector3& turret_position, const vector3& flat_direction) {
  vector3 spot = turret_position - flat_direction * HUMAN_TURRET_OPERATOR_DISTANCE;
  // The height is the turret's, even if the direction passed in is not quite flat. Callers that
  // want the operator's own height replace it.
  spot.y = turret_position.y;
  return spot;
}

matrix33 facing(const vector3& flat_direction) {
  matrix33 m;
  matrix33_from_forward(m, flat_direction);
  return m;
}

// The local player sitting in the vehicle takes over a gun another human left.
void hand_vehicle_turret_over(human* leaving, object* turret, object_handle vehicle) {
  player* local = local_player_get();
  // The leaving human is excluded, so a gun is not handed straight back to the one who gave it up.
  if (!local || local == leaving || vehicle == OBJECT_HANDLE_NONE || local->is_dead()) return;
  // missing: the vehicles' seat roles and seat changes in this hand-over; a local player in the
  // vehicle takes the gun.
  if (local->vehicle_handle != vehicle) return;
  human_mount_turret(local, turret, true, false);
}

void leave_zoom(human* h, const human_turret_view& v) {
  if (!is_player(h) || (v.row_flags & HUMAN_TURRET_ROW_ZOOM_PERSISTS)) return;
  player* p = static_cast<player*>(h);
  if (p->zoom_mode != PLAYER_ZOOM_NONE) player_leave_zoom(p);
}

// The operator walks into place at a free-standing turret with the "equip" move.
void start_operating(human* h, const human_turret_view& v, anim_controller* c) {
  if (v.anim_group >= 0) c->anim_group = v.anim_group;
  anim_play_action(c, HUMAN_ACTION_EQUIP, HUMAN_GROUP_TURRET_ENTRY, HUMAN_TURRET_EQUIP_FLAGS, 1.0f, 1.0f);
  const vector3 d = vector3_normalized_xz_safe(v.muzzle_forward);
  // A muzzle pointing straight up or down has no flat direction; the move then plays without
  // alignment.
  if (!vector3_is_zero(d)) {
    object* turret = turret_object(h->status.turret);
    const matrix33 target = facing(d);
    // The move starts where the operator stands and ends on its spot behind the gun; the ground
    // keeps its height, as after the physics step.
    const vector3 spot = operator_spot(turret->position, d);
    anim_controller_align_position(HUMAN_GROUP_TURRET_ENTRY, c, h->position, h->orientation, spot.x, h->position.y,
                                   spot.z, -1.0f);
    anim_controller_blend_heading(HUMAN_GROUP_TURRET_ENTRY, c, h->orientation, target, HUMAN_TURRET_HEADING_BLEND);
  }
  h->desired_speed = -1.0f;
  // This state is what keeps the pre-update from starting the entry move again on the next frame.
  h->movement_state = HUMAN_ACTION_TURRET;
  h->action_sub_state = HUMAN_SUB_STILL;
}

}  // namespace

HOOK_TABLE_DEFINE(human_turret_hooks, g_hooks, DEFAULT_HOOKS);

human_turret_hooks& human_turret_hooks_get() { return g_hooks; }
void human_turret_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

object* human_get_turret_to_use(const human* h) {
  object* turret = h ? turret_object(h->status.turret) : nullptr;
  human_turret_view v;
  if (!view_of(turret, &v)) return nullptr;
  // An operator handle that no longer resolves to a human does not block the turret.
  if (v.operator_handle != OBJECT_HANDLE_NONE && v.operator_handle != h->handle && human_from_handle(v.operator_handle))
    return nullptr;
  return v.usable && v.has_rounds && alive(turret) ? turret : nullptr;
}

object* human_get_operated_turret(const human* h) {
  object* turret = h ? turret_object(h->status.turret) : nullptr;
  human_turret_view v;
  // Both ends must agree: the human names the turret and the turret names the human. A human whose
  // link is set but who is not the registered operator gets null.
  return view_of(turret, &v) && v.operator_handle == h->handle ? turret : nullptr;
}

bool turret_can_be_used_by(object* turret, const human* h) {
  human_turret_view v;
  if (!h || !view_of(turret, &v)) return false;
  if (!v.usable || !v.has_rounds || !alive(turret) || v.on_vehicle) return false;
  if (v.row_flags & HUMAN_TURRET_ROW_UNUSABLE) return false;
  return v.operator_handle == OBJECT_HANDLE_NONE || v.operator_handle == h->handle;
}

human* turret_get_operator(object* turret) {
  human_turret_view v;
  return view_of(turret, &v) ? human_from_handle(v.operator_handle) : nullptr;
}

human* turret_find_operator(object* turret) {
  if (human* op = turret_get_operator(turret)) return op;
  if (!turret) return nullptr;
  // The fallback finds a living human that names this turret although the turret does not name it
  // back.
  return human_find_living([&](human* h) { return h->status.turret == turret->handle; });
}

bool human_mount_turret(human* h, object* turret, bool animate, bool keep_weapon) {
  human_turret_view v;
  if (!h || !view_of(turret, &v)) return false;
  if (h->movement_state == HUMAN_ACTION_JUMP_START || h->movement_state == HUMAN_ACTION_AIRBORNE) return false;
  if (h->status.turret != OBJECT_HANDLE_NONE && h->status.turret != turret->handle) {
    human_dismount_turret(h);
    // The dismount may have changed this turret's state as well, so the earlier snapshot is not
    // relied on.
    view_of(turret, &v);
  }
  if (!v.has_rounds || !alive(turret)) return false;
  human* current = human_from_handle(v.operator_handle);
  if (is_player(h)) {
    human* other = turret_find_operator(turret);
    // A player displaces a non-player operator, but not another player. The view and the current
    // operator are read again afterwards, because the dismount clears the operator and the check
    // below would otherwise refuse the mount.
    if (other && other != h && !is_player(other)) {
      human_dismount_turret(other);
      view_of(turret, &v);
      current = human_from_handle(v.operator_handle);
    } else if (!current) {
      g_hooks.reset_weapons(turret);
    }
  }
  // A taken turret is refused, except that its own operator gets true with nothing set up again.
  if (current) return current == h;
  h->status.turret = turret->handle;
  if (!v.on_vehicle) human_stop_body(h);
  g_hooks.set_operator(turret, h);
  // The human is already the operator here, so false does not mean the mount was refused: it is
  // returned when a weapon is equipped and keep_weapon is not set.
  if (!animate) return keep_weapon || !h->equipped_entry;
  human_put_away_weapon(h);
  human_set_equipped_entry(h, nullptr);
  if (h->is_local_player) g_hooks.camera_enter(turret, (v.row_flags & HUMAN_TURRET_ROW_ALIGN_CAMERA) != 0);
  return true;
}

void human_dismount_turret(human* h) {
  if (!h) return;
  object* turret = human_get_operated_turret(h);
  human_turret_view v;
  // A human that is not the registered operator only drops its link; its movement state and weapon
  // stay untouched.
  if (!turret || !view_of(turret, &v)) {
    h->status.turret = OBJECT_HANDLE_NONE;
    return;
  }
  leave_zoom(h, v);
  g_hooks.clear_operator_state(turret);
  anim_controller* c = human_anim_controller(h);
  if (!v.on_vehicle) {
    timestamp_set(h->turret_pose_timer, HUMAN_TURRET_POSE_CLEAR_MS);
    h->desired_speed = -1.0f;
    h->movement_state = HUMAN_ACTION_ON_FOOT;
    h->action_sub_state = HUMAN_SUB_STILL;
    h->crouch_state = 0;
  } else {
    // A vehicle gun's aim layers are cleared at once, whereas the free-standing branch sets a
    // timer and returns the human to the on-foot state.
    human_clear_turret_aim_states(h);
  }
  if (is_player(h) && !v.on_vehicle) {
    if (c) anim_play_action(c, HUMAN_ACTION_UNEQUIP, HUMAN_GROUP_HELD_ACTION, HUMAN_TURRET_UNEQUIP_FLAGS, 1.0f, 1.0f);
    h->heading_request.action_group = HUMAN_GROUP_HELD_ACTION;
    h->heading_request.direction = h->orientation.forward;
    h->heading_request.kind = 2;
  }
  // The equipped entry is emptied before the player's previous inventory entry is selected further
  // down; the other order would wipe out that selection.
  human_set_equipped_entry(h, nullptr);
  g_hooks.clear_operator(turret);
  if (is_player(h)) {
    if (h->is_local_player) g_hooks.camera_leave(turret, !v.on_vehicle);
    if (!v.on_vehicle && h->previous_inventory_entry) human_select_inventory_entry(h, h->previous_inventory_entry);
    human_refresh_alert_timer(h, HUMAN_TURRET_ALERT_MS, true);
  }
  if (!v.on_vehicle) {
    // Any pitch or roll picked up at the gun is dropped by rebuilding the orientation from the
    // flat forward. Looking straight up or down leaves no flat direction, and the orientation is
    // kept.
    const vector3 flat = vector3_normalized_xz_safe(h->orientation.forward);
    if (!vector3_is_zero(flat)) h->orientation = facing(flat);
  }
  // The link must be gone before the hand-over: the mount searches living humans by this handle
  // and would still find the leaving human as the operator.
  h->status.turret = OBJECT_HANDLE_NONE;
  if (v.on_vehicle && !h->is_local_player) hand_vehicle_turret_over(h, turret, v.vehicle);
}

void turret_operator_pre_update(object* turret) {
  human_turret_view v;
  if (!view_of(turret, &v) || !v.has_weapon) return;
  human* op = human_from_handle(v.operator_handle);
  anim_controller* c = op ? human_anim_controller(op) : nullptr;
  if (!c) return;
  // While the equip group plays, the entry move is held back, so it does not cut into that
  // animation.
  if (!v.on_vehicle && op->movement_state != HUMAN_ACTION_TURRET && !plays_group(op, HUMAN_GROUP_EQUIP)) {
    start_operating(op, v, c);
    return;
  }
  if (op->movement_state != HUMAN_TURRET_SCRIPTED_STATE && v.anim_group >= 0 && c->anim_group != v.anim_group)
    c->anim_group = v.anim_group;
}

void turret_operator_post_update(object* turret, float frame_time) {
  human_turret_view v;
  if (!view_of(turret, &v) || v.on_vehicle) return;
  human* op = human_from_handle(v.operator_handle);
  if (!op || plays_group(op, HUMAN_GROUP_TURRET_ENTRY) || plays_group(op, HUMAN_GROUP_EQUIP)) return;
  // The direction runs from the operator to the turret, not along the muzzle, so the operator is
  // drawn to the right distance on the side where it already stands.
  const vector3 d = vector3_normalized_xz_safe(turret->position - op->position);
  if (vector3_is_zero(d)) return;
  op->human_flags[1] |= HUMAN_F1_ADD_ROOT_MOTION;
  // A paused frame moves nothing: the offset is only turned into a velocity over a real frame.
  vector3 offset = operator_spot(turret->position, d) - op->position;
  offset.y = 0.0f;
  // The velocity covers the whole offset in one frame: 0.3 units over 0.02 s gives 15 units per
  // second.
  op->root_motion_velocity = frame_time > 0.0f ? offset * (1.0f / frame_time) : vector3{};
  op->orientation = facing(d);
}

void human_clear_turret_aim_states(human* h) {
  anim_controller* c = h ? human_anim_controller(h) : nullptr;
  if (!c) return;
  for (int layer : POSE_LAYERS) anim_controller_set_layer(c, 0.0f, 0, layer, layer);
}

int turrets_near_point(const vector3& centre, float radius, object_handle out[TURRETS_NEAR_MAX]) {
  world& w = world_main();
  // The negated comparison also rejects a NaN radius, which a plain test for less than zero would
  // let through.
  if (!out || !w.objects || !(radius >= 0.0f)) return 0;
  const world_object_list& list = w.type_lists[HUMAN_TURRET_OBJECT_TYPE];
  int count = 0;
  for (int i = 0; i < list.count && count < TURRETS_NEAR_MAX; ++i) {
    object* turret = w.objects[list.items[i]];
    if (!turret) continue;
    vector3 min, max;
    turret->get_world_bbox(&min, &max);
    // Clamping the centre to the box gives the box's nearest point, so a large turret counts by
    // its edge. With a box from 0 to 3 on x and a centre at x = 5 that is level on the other axes,
    // the distance is 2, and a radius of 2 just includes it. A centre inside the box has distance
    // 0.
    const vector3 closest{std::clamp(centre.x, min.x, max.x), std::clamp(centre.y, min.y, max.y),
                          std::clamp(centre.z, min.z, max.z)};
    if (vector3_distance_squared(closest, centre) <= radius * radius) out[count++] = turret->handle;
  }
  return count;
}
