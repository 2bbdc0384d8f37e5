/*
 * Runs a throw from the request to the moment the projectile leaves the hand. Starting a throw
 * checks the human and the weapon, stores the item and velocity on the human and plays an
 * animation in the held-action group. The per-frame update then watches that group: its markers
 * attach the item to a hand or release it, and a player whose path gets blocked releases early
 * from the last clear point. The release launches the projectile, empties the hand and uses up
 * ammunition. The throw item and the released mark on the human tie these steps together and are
 * cleared when the animation ends. Dropping an unreleased throw or a carried object follows
 * separate paths.
 */
#include "characters/human_throw.h"

#include <algorithm>
#include <cmath>

#include "app/match_state.h"
#include "base/geometry.h"
#include "base/hook_table.h"
#include "base/math_scalar.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_root_motion.h"
#include "characters/anim/anim_triggers.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_base_state.h"
#include "characters/human_equipment.h"
#include "characters/human_locomotion.h"
#include "characters/human_look.h"
#include "characters/human_movement.h"
#include "characters/human_pending_steps.h"
#include "characters/human_queries.h"
#include "characters/inventory.h"
#include "characters/stimuli.h"
#include "physics/casts.h"
#include "physics/rigid_body.h"
#include "services/multiplayer_services.h"
#include "world/inventory_items.h"
#include "world/object.h"
#include "world/object_attach.h"
#include "world/object_moved.h"
#include "world/world.h"

namespace {

constexpr int MARKER_IMPACT_START = 9;
constexpr int MARKER_IMPACT_END = 12;
constexpr int MARKER_TAG_START = 17;
constexpr int CLEAR_CHECK_FRAME = 8;
constexpr int OFF_HAND_HELD_FRAME = 12;
constexpr float MOVING_THROW_LIMIT = 0.7f;
constexpr float TURN_AWAY_LIMIT = 0.85f;
constexpr float CAMERA_BEHIND_LIMIT = -0.707f;
constexpr float TURN_TO_CAMERA_S = 0.2f;
constexpr float TURN_TO_FORWARD_S = 0.1f;
constexpr float AIM_SEGMENT_LENGTH = 20.0f;
// Compared with a squared length, so it stands for a distance of 0.5.
constexpr float AHEAD_SQUARED_MIN = 0.25f;
constexpr float CLEAR_PATH_SCALE = 1.5f;
constexpr uint32_t THROW_PLAY_FLAGS = 0x20;
constexpr int HEADING_KIND_TURN = 1;
constexpr int HEADING_KIND_PLACE = 2;
constexpr int32_t ALERT_REFRESH_MS = 5000;
// Bits 22 and 23 of the state flags hold a count of throws from 0 to 3.
constexpr uint32_t NETWORK_THROW_SHIFT = 22;
constexpr uint32_t NETWORK_THROW_MASK = 0x3u << NETWORK_THROW_SHIFT;
constexpr float CARRY_DROP_CONE = 0.866f;
constexpr float CARRY_DROP_SPEED_MIN = 2.0f;
constexpr float CARRY_DROP_SPEED_MAX = 3.0f;
constexpr uint32_t ITEM_ROW_WORN_SHIELD = 0x2000;
constexpr uint8_t ITEM_OBJECT_TYPE = 1;
constexpr int ACTION_STATE_SEATED = 9;
constexpr int BASE_STATE_SEATED_B = 15;

object_handle no_launch(human*, object*, const vector3&, const matrix33&, const vector3&) { return OBJECT_HANDLE_NONE; }
bool no_camera(matrix33*, vector3*) { return false; }
float no_speed(const weapon_info*) { return 0.0f; }
uint32_t no_projectile_flags(const weapon_info*) { return 0; }
void no_sound(const human*, const weapon_info*, bool) {}
void no_weapon_use(human*, object*) {}
bool no_reload(object*) { return false; }
void no_reload_step(object*) {}
int32_t no_kind(const weapon_info*) { return -1; }
bool no_charge(object*) { return false; }

// The defaults keep every call valid with nothing installed: no projectile is launched, the throw
// speed is 0 and there is no camera, so a local player aims by its own orientation.
constexpr throw_services THROW_DEFAULTS = {
    .launch = no_launch,
    .camera_frame = no_camera,
    .throw_speed = no_speed,
    .projectile_flags = no_projectile_flags,
    .play_sound = no_sound,
    .weapon_used = no_weapon_use,
    .reload_running = no_reload,
    .reload_clear = no_reload_step,
    .reload_finish = no_reload_step,
    .row_kind = no_kind,
    .item_is_loaded_charge = no_charge,
};
throw_services g_services = THROW_DEFAULTS;

equipment_services& equip() { return equipment_services_get(); }

enum hand_mode { HAND_IN_HAND, HAND_RIGHT, HAND_LEFT, HAND_OFF_HAND_ITEM };

bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }
bool is_local(const human* h) { return h->is_local_player || h->handle == local_player_handle(); }

// False without a controller too, which makes the update treat the throw as over.
bool group_plays(const human* h, int group) {
  const anim_controller* c = human_anim_controller(h);
  return c && anim_controller_find_slot(group, c) >= 0;
}

const weapon_info* row_of(object* weapon) { return weapon ? equip().weapon_row_of(weapon) : nullptr; }

// Finds the inventory entry that holds this very weapon object. The entries form a ring, so the
// walk ends on coming back to the head, and the entry count bounds it as well.
inventory_entry* inventory_record_of(const human* h, const object* weapon) {
  if (!h || !weapon || !h->inventory) return nullptr;
  inventory_entry* e = h->inventory;
  for (int i = 0; i < INVENTORY_ENTRIES; ++i, e = e->next) {
    if (e->held == weapon->handle) return e;
    if (e->next == h->inventory) break;
  }
  return nullptr;
}

// The weapon being thrown, when it still is one the human throws from its inventory.
object* thrown_weapon(human* h, const inventory_entry** record) {
  // Looked up again from the handle on each call, because the weapon may be destroyed or leave the
  // inventory while the animation plays.
  object* weapon = weapon_object_from_handle(h->throw_item);
  if (!weapon) return nullptr;
  if (weapon_row_view_get(row_of(weapon)).ammo_type != WEAPON_ROW_AMMO_THROWN) return nullptr;
  const inventory_entry* e = inventory_record_of(h, weapon);
  if (!e) return nullptr;
  if (record) *record = e;
  return weapon;
}

// The opposite-hand flag is tested first and so wins even for the equipped weapon. HAND_IN_HAND
// means the weapon is already held, so nothing needs to be attached or detached for the throw.
hand_mode hand_mode_of(const human* h, object* weapon, const weapon_row_view& view) {
  if (view.flags & WEAPON_ROW_DRAW_PROJECTILE_IN_OPPOSITE_HAND) return HAND_OFF_HAND_ITEM;
  if (weapon == human_get_weapon(h)) return HAND_IN_HAND;
  return (view.flags & WEAPON_ROW_HELD_IN_LEFT_HAND) ? HAND_LEFT : HAND_RIGHT;
}

int marker_frame(const anim_controller* c, int group, int marker) {
  // Marker times are turned into frames at 30 per second. The added 0.01 keeps a product such as
  // 8.9999 from being cut to 8. A marker that is absent, or falls in frame 0, gives the default
  // frame 8.
  const float t = anim_controller_marker_time(group, c, 0, marker);
  if (t <= 0.0f) return CLEAR_CHECK_FRAME;
  const int frame = static_cast<int>(t * 30.0f + 0.01f);
  return frame <= 0 ? CLEAR_CHECK_FRAME : frame;
}

// With the height removed and the length normalised, the dot product of two results is the cosine
// of the angle between their headings.
vector3 ground_plane(const vector3& v) { return vector3_normalized_safe(vector3{v.x, 0.0f, v.z}); }

// The camera frame for the local player; the human's own frame otherwise.
matrix33 aim_frame(const human* h, vector3* position) {
  matrix33 m = h->orientation;
  vector3 p = h->position;
  // The orientation is taken from the human again on failure, in case the hook wrote to the matrix
  // before it answered false.
  if (!(is_local(h) && g_services.camera_frame(&m, &p))) m = h->orientation;
  if (position) *position = p;
  return m;
}

void start_turn(human* h, const vector3& direction, float seconds) {
  anim_controller* c = human_anim_controller(h);
  // A zero direction has no heading to turn to, so the human keeps its facing.
  if (!c || vector3_is_zero(direction)) return;
  matrix33 target;
  matrix33_from_forward(target, direction);
  // The human's own position is passed for both places, so the blend is given a turn and no shift.
  anim_controller_blend_heading_to_partner(HUMAN_GROUP_HELD_ACTION, c, target, h->orientation, h->position, h->position,
                                           seconds);
}

bool play_throw(human* h, int action) {
  anim_controller* c = human_anim_controller(h);
  // A negative action, which human_choose_throw_action returns when no throw fits, is refused here
  // without reaching the controller.
  return c && action >= 0 && anim_play_action(c, action, HUMAN_GROUP_HELD_ACTION, THROW_PLAY_FLAGS, 1.0f, 1.0f) >= 0;
}

bool center_ray_hits(human* h, const vector3& direction) {
  vector3 eye;
  human_get_eye_point(h, &eye);
  physics_ray_request r;
  // The ray starts halfway between the feet and the eyes. The filter leaves out the human itself,
  // otherwise its own body could be the hit.
  r.from = (h->position + eye) * 0.5f;
  r.to = r.from + direction * THROW_PLACE_DISTANCE;
  r.filter_info = COLLISION_INFO_SIGHT_RAY;
  r.filter_data = h;
  r.filter_callback = [](object* obj, void* data) { return obj != data; };
  physics_hit_list hits;
  return physics_ray_cast(&r, &hits);
}

bool start_player_throw(human* h, object* weapon, const weapon_info* row, const weapon_row_view& view) {
  // The velocity is stored in the aim frame, y up and z forward, and is only rotated into the
  // world by release_throw. The aim can therefore still change during the animation.
  h->throw_velocity = vector3{0.0f, std::sin(THROW_PITCH), std::cos(THROW_PITCH)} * g_services.throw_speed(row);
  vector3 hand;
  matrix33 hand_orientation;
  human_get_throw_hand_transform(h, &hand, &hand_orientation, weapon);
  const matrix33 camera = aim_frame(h, nullptr);
  const vector3 camera_forward = ground_plane(camera.forward);
  const uint32_t pflags = g_services.projectile_flags(row);
  if (pflags & WEAPON_ROW_PROJECTILE_PLACEABLE) {
    // An item that can be placed but not tossed is placed even with nothing in front of it. One
    // that can do both is placed only when the ray hits something within reach.
    const bool always = !(pflags & WEAPON_ROW_PROJECTILE_TOSSABLE);
    const bool hit = center_ray_hits(h, h->orientation.forward);
    if (hit || always) {
      human_refresh_alert_timer(h, ALERT_REFRESH_MS, false);
      play_throw(h, anim_action_from_name("place item"));
      // The item that can only be placed gets no speed of its own; the other keeps a scaled part
      // of its throw.
      h->throw_velocity = always ? vector3{} : h->throw_velocity * THROW_PLACE_SCALE;
      h->heading_request.action_group = HUMAN_GROUP_HELD_ACTION;
      h->heading_request.kind = HEADING_KIND_PLACE;
      h->heading_request.heading_offset = 0.0f;
      h->heading_request.direction = !vector3_is_zero(h->move_direction) ? h->move_direction : h->orientation.forward;
      return true;
    }
  }
  human_refresh_alert_timer(h, ALERT_REFRESH_MS, false);
  const int action =
      human_holds_non_inventory_item(h) ? anim_action_from_name("throw item") : human_choose_throw_action(h, row);
  if (!play_throw(h, action)) {
    // No animation means no release. The throw item set by human_start_throw is cleared by the
    // next update, which finds the held-action group idle.
    h->busy_timer = timestamp{};
    return false;
  }
  // Applied only after the placing branch has returned, so a placed item is not scaled by it.
  h->throw_velocity = h->throw_velocity * THROW_PLAYER_SCALE;
  human_heading_request& r = h->heading_request;
  r.action_group = HUMAN_GROUP_HELD_ACTION;
  r.kind = HEADING_KIND_TURN;
  r.heading_offset = 0.0f;
  const int throw_item_action = anim_action_from_name("throw item");
  // "throw item" is the standing throw, so it takes the branch that faces the aim even if a move
  // direction is set.
  if (!vector3_is_zero(h->move_direction) && action != throw_item_action) {
    r.direction = h->move_direction;
    static const char* const moving_throws[4] = {"move throw forward", "move throw back", "move throw left",
                                                 "move throw right"};
    // The axes stand in the same order as the action names above, and one index serves both.
    const vector3 axes[4] = {camera_forward, -camera_forward, -ground_plane(camera.right), ground_plane(camera.right)};
    for (int i = 0; i < 4; ++i) {
      if (action != anim_action_from_name(moving_throws[i])) continue;
      // The animation and the real movement may disagree. When a forward throw plays while the
      // human moves 60 degrees off the camera, the dot product is 0.5, below 0.7, and the request
      // takes the camera's forward instead.
      if (vector3_dot(ground_plane(h->move_direction), axes[i]) < MOVING_THROW_LIMIT) r.direction = axes[i];
      h->human_flags[1] |= HUMAN_F1_THROW_TURN;
    }
    const bool crouched = (h->locomotion_flags & LOCO_CROUCHED) != 0;
    // A crouched human moving backwards plays the forward throw, so with the camera more than 135
    // degrees behind, the body has to be turned to it. The offset records how far the camera's
    // heading lies from the movement.
    if (crouched && view.weapon_class == WEAPON_ROW_CLASS_THROWN_CHARGE && !human_is_in_cover(h) &&
        vector3_dot(camera_forward, ground_plane(h->orientation.forward)) < CAMERA_BEHIND_LIMIT) {
      r.heading_offset =
          std::atan2(camera_forward.x, camera_forward.z) - std::atan2(h->move_direction.x, h->move_direction.z);
      start_turn(h, camera_forward, TURN_TO_CAMERA_S);
    }
  } else {
    // A standing throw turns the local player to the camera within 0.1 s. Other players have no
    // camera here and use their own facing.
    r.direction = is_local(h) ? camera_forward : ground_plane(h->orientation.forward);
    start_turn(h, r.direction, TURN_TO_FORWARD_S);
  }
  return true;
}

// Step 4 of the update: the local player's turn away from a throw.
void update_throw_turn(human* h) {
  human_heading_request& r = h->heading_request;
  // Nothing happens until the heading request has been used up, meaning its group is -1 again, and
  // a turn direction has been stored.
  if (!is_local(h) || r.action_group != -1 || vector3_is_zero(h->throw_turn_direction)) return;
  const int action = anim_controller_get_action(HUMAN_GROUP_HELD_ACTION, human_anim_controller(h));
  const bool plain = action == anim_action_from_name("throw item") || action == anim_action_from_name("toss item");
  const bool away =
      vector3_dot(ground_plane(h->throw_turn_direction), ground_plane(h->orientation.forward)) < TURN_AWAY_LIMIT;
  // The standing throws end their turn as soon as the human wants to move. The others end it when
  // the body faces more than about 32 degrees away from the throw, or when the human stops.
  const bool stop = plain ? h->desired_speed > 0.0f : (away || h->desired_speed == 0.0f);
  if (stop) {
    anim_stop_action(HUMAN_GROUP_UPPER_BODY_TURN, human_anim_controller(h), 0);
    // The zero direction marks the turn as finished, so this step does not stop the animation
    // again on later frames.
    h->throw_turn_direction = vector3{};
  }
  // missing: the camera's reference orientation; the direction is not turned by the camera's
  // heading change.
}

void set_off_hand_held(human* h, bool held) {
  object* off = object_from_handle(h->off_hand_item_handle);
  if (off) equip().item_set_held(off, h, held);
}

// Step 5: whether the player's path from the hand is clear; false with the hit normal when not.
bool clear_path(human* h, object* item, const vector3& hand, vector3* normal) {
  vector3 lo, hi;
  item->get_local_bbox(&lo, &hi);
  const matrix33 camera = aim_frame(h, nullptr);
  physics_ray_request r;
  // The sweep starts where the hand was on the last frame that was found clear, so a wall the hand
  // has since passed through is still hit.
  r.from = h->throw_clear_point;
  // It ends beyond the hand by 1.5 times the diagonal of the item's box. A box of 0.2 by 0.2 by
  // 0.1 has a diagonal of 0.3 and adds 0.45.
  r.to = hand + camera.forward * (CLEAR_PATH_SCALE * vector3_length(hi - lo));
  r.radius = std::max(0.0f, hi.x - lo.x);
  r.filter_info = COLLISION_INFO_WEAPON_CAST;
  // The callback receives a single pointer, so the item and the thrower travel in an array. It is
  // kept per thread so that casts on different threads do not overwrite each other's pair.
  static thread_local object* skip[2];
  skip[0] = item;
  skip[1] = h;
  r.filter_data = skip;
  r.filter_callback = [](object* obj, void* data) {
    object** s = static_cast<object**>(data);
    return obj != s[0] && obj != s[1];
  };
  physics_hit_list hits;
  // A zero start means that no clear point has been stored yet, and the path then counts as clear.
  if (vector3_is_zero(r.from) || !physics_linear_cast(&r, &hits)) return true;
  *normal = hits[0].normal;
  return false;
}

void charge_ammunition(human* h, object* weapon, inventory_entry* record, const weapon_row_view& view) {
  // Ammunition left in the weapon means the entry stays. A thrown charge also keeps its entry when
  // empty.
  if (equip().weapon_has_ammo(weapon) || view.weapon_class == WEAPON_ROW_CLASS_THROWN_CHARGE) return;
  if (!is_player(h)) {
    // An NPC's entry counts its pieces: 3 becomes 2, and the last piece removes the entry itself.
    if (record->count > 1) {
      --record->count;
    } else {
      inventory_remove_entry(h, record, false, false);
    }
    return;
  }
  // With another entry to fall back on, the player's hand is emptied before this one is used up.
  // The previous entry is selected at the end.
  if (inventory_count(h) > 1) {
    human_set_equipped_entry(h, nullptr);
    h->next_inventory_entry = nullptr;
  }
  // MINIMAL: the multiplayer networking subsystem: the match's weapon-removal message to the host;
  // the record is used up on every machine.
  inventory_use_ammo(h, record, 1);
  // missing: the player's weapon history and selection; the previous entry is selected when it is
  // not the equipped one.
  if (h->previous_inventory_entry && h->previous_inventory_entry != h->equipped_entry && inventory_count(h) > 0)
    human_select_inventory_entry(h, h->previous_inventory_entry);
}

void release_throw(human* h, object* weapon, inventory_entry* record, const vector3& from, bool along_normal,
                   const vector3& normal) {
  const weapon_info* row = row_of(weapon);
  const weapon_row_view view = weapon_row_view_get(row);
  // Works on a copy, so the stored aim-frame velocity is not changed by the rotation.
  vector3 velocity = h->throw_velocity;
  vector3 hand;
  matrix33 hand_orientation;
  human_get_throw_hand_transform(h, &hand, &hand_orientation, weapon);
  if (is_player(h)) {
    g_services.weapon_used(h, weapon);
    vector3 camera_position;
    const matrix33 camera = aim_frame(h, &camera_position);
    velocity = vector3_rotated(velocity, camera);
    if (is_local(h)) {
      vector3 closest;
      // The hand stands beside the line of sight. Its distance to the first 20 units of the
      // camera's line is added as speed along the camera's right, so a gap of 0.4 adds 0.4.
      segment_closest_point(closest, hand, camera_position, camera_position + camera.forward * AIM_SEGMENT_LENGTH);
      velocity += camera.right * vector3_distance(hand, closest);
    }
    vector3 body;
    human_get_body_velocity(h, &body);
    velocity += body * THROW_BODY_VELOCITY_SHARE;
  } else {
    // An NPC's velocity is used in world axes as its caller gave it, so it is not rotated. Only
    // the share of the body's own motion is added.
    vector3 body;
    human_get_body_velocity(h, &body);
    velocity += body * THROW_BODY_VELOCITY_SHARE;
  }
  // In a match only the local player's throw launches a projectile here. The sound, the emptied
  // hand and the ammunition below still follow for the others.
  if (!multi_match_active() || is_local(h)) {
    // A throw cut short by an obstacle drops its aim: the direction comes from the hit normal,
    // reversed, and half the speed remains, so 10 becomes 5.
    if (along_normal) velocity = -normal * (vector3_length(velocity) * 0.5f);
    const object_handle projectile = g_services.launch(h, weapon, from, hand_orientation, velocity);
    if (!is_player(h)) character_ai_services_get().npc_thrown(h, projectile);
    if (projectile != OBJECT_HANDLE_NONE && view.weapon_class == WEAPON_ROW_CLASS_SINGULARITY_BOMB)
      raise_bomb_set_stimulus(projectile, h->handle);
  }
  // The animation goes on after the release, and this mark keeps the following updates from
  // launching a second time.
  h->throw_released = true;
  g_services.play_sound(h, row, true);
  const hand_mode mode = hand_mode_of(h, weapon, view);
  if (mode == HAND_LEFT || mode == HAND_RIGHT) {
    object_detach_child(weapon, h);
    equip().item_set_held(weapon, h, false);
  } else if (mode == HAND_OFF_HAND_ITEM) {
    set_off_hand_held(h, false);
  }
  // Comes last because it may remove the inventory entry or change the equipped weapon, both of
  // which the steps above depend on.
  charge_ammunition(h, weapon, record, view);
}

}  // namespace

HOOK_TABLE_DEFINE(throw_services, g_services, THROW_DEFAULTS);

throw_services& throw_services_get() { return g_services; }
void throw_services_reset() { g_services = THROW_DEFAULTS; }

// Checks a throw and begins it. A player's `velocity` argument is ignored, since the speed and
// pitch are worked out here, while an NPC has to supply one. True means the throw is under way and
// human_update_throw will carry it on.
bool human_start_throw(human* h, object* weapon, const vector3* velocity, bool roll) {
  if (!h || !weapon || !inventory_record_of(h, weapon)) return false;
  if (!is_player(h) && !velocity) return false;
  const weapon_info* row = row_of(weapon);
  // missing: weapon handling's aiming counter; a firing human is not told apart.
  if (!multiplayer_services_get().weapon_use_allowed(h, row, THROW_USE_KIND)) return false;
  if (!equip().weapon_has_ammo(weapon)) return false;
  // A held action, a melee attack in the air or a suppressed landing already has the body, so a
  // second throw cannot cut in.
  if (group_plays(h, HUMAN_GROUP_HELD_ACTION) || group_plays(h, HUMAN_GROUP_AIR_MELEE) ||
      group_plays(h, HUMAN_GROUP_NO_LANDING))
    return false;
  const weapon_row_view view = weapon_row_view_get(row);
  // A player with both hands on a carried object cannot throw. A cooldown that was never set does
  // not count as running.
  if (is_player(h) && (h->carried_object != OBJECT_HANDLE_NONE ||
                       (timestamp_valid(h->throw_cooldown) && !timestamp_elapsed(h->throw_cooldown))))
    return false;
  // In a match a player may own two projectiles at a time; with two out, a further bomb is
  // refused.
  if (is_player(h) && multi_match_active() && view.weapon_class == WEAPON_ROW_CLASS_SINGULARITY_BOMB &&
      equip().projectile_count_owned(h) >= 2)
    return false;
  // These two fields are set before the animation is chosen, because the update finds the weapon
  // through them once the group plays.
  h->throw_item = weapon->handle;
  h->throw_released = false;
  g_services.play_sound(h, row, false);
  if (!is_player(h)) {
    h->throw_velocity = *velocity;
    const int action = roll ? anim_action_from_name("grenade roll") : human_choose_throw_action(h, row);
    play_throw(h, action);
    // Each NPC throw advances the two-bit count, which goes from 3 back to 0, so two throws in a
    // row leave different bits.
    const uint32_t counter = (((h->human_state_flags & NETWORK_THROW_MASK) >> NETWORK_THROW_SHIFT) + 1) & 0x3u;
    h->human_state_flags = (h->human_state_flags & ~NETWORK_THROW_MASK) | (counter << NETWORK_THROW_SHIFT);
    return true;
  }
  return start_player_throw(h, weapon, row, view);
}

bool human_try_melee_attack(human* h, object* weapon, const vector3& vector, bool roll) {
  return human_start_throw(h, weapon, &vector, roll);
}

bool human_try_melee_attack(object* weapon, uint32_t) {
  const weapon_info* row = weapon ? row_of(weapon) : nullptr;
  if (!row || weapon_row_view_get(row).ammo_type != WEAPON_ROW_AMMO_THROWN) return false;
  // The thrower is taken from the weapon's parent, so the weapon has to be attached to a human.
  // The zero vector satisfies the check for an NPC, whose throw then gets only its body's motion.
  return human_try_melee_attack(human_of(object_from_handle(weapon->parent_handle)), weapon, vector3{}, false);
}

// Picks the action and also changes the human: the locomotion flags are computed afresh and the
// alert timer is extended. start_player_throw reads those flags afterwards, so the call has to
// come before its crouch test.
int human_choose_throw_action(human* h, const weapon_info* row) {
  if (!h) return -1;
  h->locomotion_flags = human_compute_locomotion_flags(h, -1, h->action_sub_state);
  human_refresh_alert_timer(h, ALERT_REFRESH_MS, true);
  if (h->movement_state == ACTION_STATE_SEATED) {
    const matrix33 camera = aim_frame(h, nullptr);
    const vector3 f = ground_plane(h->orientation.forward);
    const vector3 c = ground_plane(camera.forward);
    // Rounding can push the dot product of two unit vectors slightly past 1, and acos would then
    // give NaN; the clamp prevents it.
    const float angle = std::acos(std::clamp(vector3_dot(f, c), -1.0f, 1.0f));
    if (angle <= PI / 4.0f) return anim_action_from_name("throw item drive");
    // A seated human cannot throw behind itself. Up to 45 degrees uses the front throw, up to 135
    // a side throw, and beyond that -1 makes play_throw refuse.
    if (angle > 3.0f * PI / 4.0f) return -1;
    const bool left = vector3_dot(vector3_cross(f, c), vector3{0.0f, 1.0f, 0.0f}) > 0.0f;
    return anim_action_from_name(left ? "throw item drive left" : "throw item drive right");
  }
  // missing: the stored throw action of the player's cover; a human in cover throws as in the open.
  const int weapon_class = weapon_row_view_get(row).weapon_class;
  // Bombs and grenades have one action each, whatever the human's movement; the tests below serve
  // the other classes.
  if (weapon_class == WEAPON_ROW_CLASS_SINGULARITY_BOMB) return anim_action_from_name("plant bomb");
  if (weapon_class == WEAPON_ROW_CLASS_THROWN_GRENADE) return anim_action_from_name("grenade throw");
  const uint32_t f = h->locomotion_flags;
  const bool crouched = (f & LOCO_CROUCHED) != 0;
  const bool moving = (f & (LOCO_WALKING | LOCO_RUNNING)) != 0;
  // Movement states 1 and 2 use the moving throws even with no walking or running flag, so a human
  // there without a direction flag plays the forward one.
  const bool airborne = h->movement_state == 1 || h->movement_state == 2;
  if (!moving && !airborne) return anim_action_from_name(crouched ? "crouch throw" : "throw item");
  // Sideways is tested before backwards, so moving back and to the right plays the right throw.
  if (f & LOCO_RIGHT) return anim_action_from_name("move throw right");
  if (f & LOCO_LEFT) return anim_action_from_name("move throw left");
  if (f & (LOCO_BACK | LOCO_BACKPEDAL))
    return anim_action_from_name(crouched ? "move throw forward" : "move throw back");
  return anim_action_from_name("move throw forward");
}

void human_update_held_items(human* h) {
  if (!h) return;
  object* weapon = human_get_weapon(h);
  if (!weapon) {
    // The hand may be empty because the throw used up the last piece. The update must still run
    // until the animation ends, or the throw item would never be cleared.
    if (h->throw_item != OBJECT_HANDLE_NONE) human_update_throw(h);
    return;
  }
  // missing: weapon handling's auto-reload; an empty magazine is not reloaded here.
  if (h->throw_item != OBJECT_HANDLE_NONE) {
    human_update_throw(h);
    return;
  }
  // missing: the items' "moved into the world" mark; a remote-charge holder's hands are not emptied
  // here.
}

void human_update_throw(human* h) {
  if (!h) return;
  anim_controller* c = human_anim_controller(h);
  // The end of the held action ends the throw, released or not, and frees the human for the next
  // one.
  if (!group_plays(h, HUMAN_GROUP_HELD_ACTION)) {
    h->throw_released = false;
    h->throw_item = OBJECT_HANDLE_NONE;
    return;
  }
  if (!weapon_object_from_handle(h->throw_item)) {
    h->throw_item = OBJECT_HANDLE_NONE;
    return;
  }
  const inventory_entry* record = nullptr;
  object* weapon = thrown_weapon(h, &record);
  // After the release there is nothing to do but wait for the group to finish.
  if (!weapon || h->throw_released) return;
  const weapon_row_view view = weapon_row_view_get(row_of(weapon));
  const hand_mode mode = hand_mode_of(h, weapon, view);
  // The start of the impact is the normal moment of release. The impact's end marker, looked at
  // only when there is no release, puts the item into the hand it is thrown from.
  bool release =
      anim_controller_marker_triggered(HUMAN_GROUP_HELD_ACTION, c, anim_standard_marker(MARKER_IMPACT_START));
  if (!release &&
      anim_controller_marker_triggered(HUMAN_GROUP_HELD_ACTION, c, anim_standard_marker(MARKER_IMPACT_END))) {
    if (mode == HAND_RIGHT) {
      human_attach_thrown_item_right(weapon, h, true);
    } else if (mode == HAND_LEFT) {
      // A seated human takes a left-hand item in its main hand as well.
      const bool seated = h->movement_state == ACTION_STATE_SEATED || h->movement_state == BASE_STATE_SEATED_B;
      if (seated) {
        human_attach_thrown_item_right(weapon, h, true);
      } else {
        human_attach_thrown_item(weapon, h, true);
      }
    } else if (mode == HAND_OFF_HAND_ITEM && equip().remote_charge_can_place(h, 1)) {
      set_off_hand_held(h, true);
    }
  }
  // Runs before the hand is read and on the release frame too, since the turn is independent of
  // the projectile.
  update_throw_turn(h);
  if (is_local(h) && vector3_is_zero(h->throw_turn_direction) && mode == HAND_OFF_HAND_ITEM &&
      anim_controller_get_frame(HUMAN_GROUP_HELD_ACTION, c) >= OFF_HAND_HELD_FRAME &&
      equip().remote_charge_can_place(h, 1))
    set_off_hand_held(h, true);
  vector3 hand;
  matrix33 hand_orientation;
  human_get_throw_hand_transform(h, &hand, &hand_orientation, weapon);
  vector3 from = hand;
  bool along_normal = false;
  vector3 normal;
  if (is_player(h)) {
    const int frame = anim_controller_get_frame(HUMAN_GROUP_HELD_ACTION, c);
    // The path is not checked in the opening frames, while the hand is still coming round. A
    // non-inventory item waits for its own marker: at 0.5 s the check begins after frame 15, and
    // for others after frame 8.
    const int check_after = (view.flags & WEAPON_ROW_NON_INVENTORY)
                                ? marker_frame(c, HUMAN_GROUP_HELD_ACTION, anim_standard_marker(MARKER_TAG_START))
                                : CLEAR_CHECK_FRAME;
    // The order matters: the costly sweep runs only when the frame has come and the hand is not
    // behind the player. A blocked path releases at once from the last clear point, so the item
    // does not start inside or beyond the obstacle.
    if (frame > check_after && human_throw_point_is_ahead(h, hand) && !clear_path(h, weapon, hand, &normal)) {
      release = true;
      from = h->throw_clear_point;
      along_normal = (view.flags & WEAPON_ROW_NON_INVENTORY) != 0;
    } else if (!release) {
      // Stored only on frames that neither release nor find an obstacle, so the next sweep starts
      // from a point known to be on the near side.
      h->throw_clear_point = hand;
      return;
    }
  }
  // An NPC arrives here on every frame without a path check and waits for the marker. The record
  // was found through a const lookup, but the release has to change its count or remove it.
  if (release) release_throw(h, weapon, const_cast<inventory_entry*>(record), from, along_normal, normal);
}

// Finds where the thrown object leaves the body. An item object in the off hand comes first, then
// the weapon itself, and a bare hand tag serves when neither gives a place. It fails only on null
// arguments.
bool human_get_throw_hand_transform(human* h, vector3* out_position, matrix33* out_orientation, object* weapon) {
  if (!h || !out_position || !out_orientation) return false;
  object* off = object_from_handle(h->off_hand_item_handle);
  if (off && off->type == ITEM_OBJECT_TYPE) {
    *out_position = off->position;
    *out_orientation = off->orientation;
    return true;
  }
  if (!weapon) weapon = human_get_weapon(h);
  if (!weapon) {
    h->get_tag_transform(h->main_hand_tag, out_position, out_orientation, nullptr, nullptr);
    return true;
  }
  const uint32_t flags = weapon_row_view_get(row_of(weapon)).flags;
  if (!(flags & WEAPON_ROW_DRAW_PROJECTILE_IN_OPPOSITE_HAND)) {
    *out_position = weapon->position;
    *out_orientation = weapon->orientation;
    return true;
  }
  // The flag asks for the hand that does not hold the weapon: a weapon held in the left hand gives
  // the main hand's tag, any other the off hand's.
  const int tag = (flags & WEAPON_ROW_HELD_IN_LEFT_HAND) ? h->main_hand_tag : h->off_hand_tag;
  h->get_tag_transform(tag, out_position, out_orientation, nullptr, nullptr);
  return true;
}

// Tells whether a point is not clearly behind the aim. Points closer than 0.5 on the ground count
// as ahead in any direction: 0.4 behind gives 0.16, below 0.25, and passes, while 0.6 behind gives
// 0.36 and fails.
bool human_throw_point_is_ahead(const human* h, const vector3& point) {
  if (!h) return false;
  const vector3 aim = aim_frame(h, nullptr).forward;
  // With the height set to zero here, the slope of the aim has no effect on the sign of the dot
  // product.
  const vector3 d{point.x - h->position.x, 0.0f, point.z - h->position.z};
  return !(vector3_dot(d, aim) < 0.0f && vector3_length_squared(d) >= AHEAD_SQUARED_MIN);
}

namespace {

void attach_at(object* item, human* h, bool attach, int tag) {
  if (!item || !h) return;
  if (!attach) {
    object_detach_child(item, h);
    equip().item_set_held(item, h, false);
    return;
  }
  // The item's own "weapon_handle" tag is laid on the hand's tag, so the grip and not the item's
  // origin sits in the hand.
  object_attach_to_tag(h, item, tag, equip().item_find_tag(item, "weapon_handle"), false, true);
  object_mark_moved_recursive(item, true);
  // The weapon's pending effects are the weapons' own; none are stopped here.
  equip().item_set_held(item, h, true);
}

}  // namespace

void human_attach_thrown_item(object* item, human* h, bool attach) {
  // The null test is needed here although attach_at has one, because the tag is read from the
  // human before the call.
  if (h) attach_at(item, h, attach, h->off_hand_tag);
}

void human_attach_thrown_item_right(object* item, human* h, bool attach) {
  if (h) attach_at(item, h, attach, h->main_hand_tag);
}

void human_throw_origin(const human* h, vector3* out) {
  if (!h || !out) return;
  // missing: the head bone of a posed human as the origin; the point stands above the position.
  *out = h->position + vector3{0.0f, THROW_ORIGIN_HEIGHT, 0.0f};
}

// Lets go of an unreleased throw, sending the item off in a random direction. False means that no
// projectile was launched.
bool human_drop_thrown_item(human* h) {
  if (!h || h->throw_item == OBJECT_HANDLE_NONE || h->throw_released) return false;
  // Another player's drop is not carried out on this machine.
  if (is_player(h) && !is_local(h)) return false;
  const inventory_entry* record = nullptr;
  object* weapon = thrown_weapon(h, &record);
  if (!weapon) return false;
  const weapon_row_view view = weapon_row_view_get(row_of(weapon));
  const hand_mode mode = hand_mode_of(h, weapon, view);
  // The item counts as in the hand only when it hangs on this human and on the exact tag of that
  // hand.
  const bool attached_right =
      weapon->attach && weapon->attach->parent == h->handle && weapon->attach->parent_tag == h->main_hand_tag;
  const bool attached_left =
      weapon->attach && weapon->attach->parent == h->handle && weapon->attach->parent_tag == h->off_hand_tag;
  // The animation had not yet put the item into the hand, so there is nothing to drop: the throw
  // is cancelled and the item stays in the inventory.
  if ((mode == HAND_RIGHT && !attached_right) || (mode == HAND_LEFT && !attached_left)) {
    h->throw_item = OBJECT_HANDLE_NONE;
    h->throw_released = false;
    anim_stop_action(HUMAN_GROUP_UPPER_BODY, human_anim_controller(h), 0);
    return false;
  }
  if (mode == HAND_RIGHT || mode == HAND_LEFT) {
    object_detach_child(weapon, h);
    equip().item_set_held(weapon, h, false);
  } else if (mode == HAND_OFF_HAND_ITEM) {
    set_off_hand_held(h, false);
  }
  // A bomb is taken out of the hand but does not become a loose projectile.
  if (view.weapon_class == WEAPON_ROW_CLASS_SINGULARITY_BOMB) return false;
  vector3 hand;
  matrix33 hand_orientation;
  human_get_throw_hand_transform(h, &hand, &hand_orientation, weapon);
  vector3 direction{random_float_range(-1.0f, 1.0f), random_float_range(-1.0f, 1.0f), random_float_range(-1.0f, 1.0f)};
  direction = vector3_normalized_safe(direction);
  vector3 body;
  human_get_body_velocity(h, &body);
  // The random part can be anything from 0 up to the drop limit. The body's velocity is added
  // whole, unlike in a throw, where only a share counts.
  const vector3 velocity = direction * random_float_range(0.0f, THROW_DROP_SPEED_MAX) + body;
  const object_handle projectile = g_services.launch(h, weapon, hand, hand_orientation, velocity);
  inventory_entry* entry = const_cast<inventory_entry*>(record);
  if (!equip().weapon_has_ammo(weapon)) {
    const bool charge = view.weapon_class == WEAPON_ROW_CLASS_THROWN_CHARGE;
    if (is_player(h) && !charge) {
      // The weapon history moves up by one: with A as previous and B before it, A is equipped and
      // B becomes the previous one. This comes before the removal below, so the entry being
      // removed is no longer the equipped one.
      inventory_entry* previous = h->previous_inventory_entry;
      human_set_equipped_entry(h, previous);
      h->next_inventory_entry = previous;
      h->previous_inventory_entry = h->previous_inventory_entry_2;
    }
    // Outside a match the empty entry goes at once; a thrown charge keeps its entry in either
    // case.
    if (!charge && !multi_match_active()) inventory_remove_entry(h, entry, false, false);
  } else if (mode == HAND_OFF_HAND_ITEM) {
    set_off_hand_held(h, true);
  }
  h->throw_item = OBJECT_HANDLE_NONE;
  h->throw_released = false;
  anim_stop_action(HUMAN_GROUP_UPPER_BODY, human_anim_controller(h), 0);
  // A dead NPC's drop is not reported to the AI as a throw.
  if (!is_player(h) && !h->is_dead() && projectile != OBJECT_HANDLE_NONE)
    character_ai_services_get().npc_thrown(h, projectile);
  return true;
}

void human_drop_carried_object(human* h) {
  if (!h) return;
  object* it = object_from_handle(h->carried_object);
  if (!it || it->type != ITEM_OBJECT_TYPE) return;
  // A worn shield has its own removal routine and is not flung away.
  if (equip().item_row_flags(equip().item_row_of(it)) & ITEM_ROW_WORN_SHIELD) {
    human_remove_worn_shield(h);
    return;
  }
  // A direction within 30 degrees of the forward axis, drawn until one falls inside the cone.
  const vector3 forward = vector3_normalized_safe(h->orientation.forward);
  // Stays in use when all 16 draws miss. The cone covers about 7 percent of all directions, so
  // with an even spread roughly one drop in three goes straight ahead.
  vector3 direction = forward;
  for (int tries = 0; tries < 16; ++tries) {
    vector3 d{random_float_range(-1.0f, 1.0f), random_float_range(-1.0f, 1.0f), random_float_range(-1.0f, 1.0f)};
    d = vector3_normalized_safe(d);
    if (vector3_dot(d, forward) >= CARRY_DROP_CONE) {
      direction = d;
      break;
    }
  }
  // The 2 to 3 units of speed are relative to the body, whose own velocity is added whole, so an
  // item dropped while running keeps up with the runner.
  vector3 velocity = direction * random_float_range(CARRY_DROP_SPEED_MIN, CARRY_DROP_SPEED_MAX);
  vector3 body;
  human_get_body_velocity(h, &body);
  velocity += body;
  // Cleared before the item is detached, so the human no longer names it as carried during the
  // steps that follow.
  h->carried_object = OBJECT_HANDLE_NONE;
  object_detach_child(it, h);
  equip().item_set_held(it, nullptr, false);
  // The velocity can only be given to an existing body; when none is made the item is still
  // detached and no longer held.
  if (equip().item_create_physics_body(it) && it->body != BODY_NONE)
    physkit_body_set_linear_velocity(it->body, velocity);
}

void raise_bomb_set_stimulus(object_handle projectile, object_handle thrower) {
  // The projectile is the source of the stimulus and the thrower is named separately as the
  // placer, so whoever receives it can tell the bomb from the one who set it.
  npc_sound_info_bomb_set s;
  s.source = projectile;
  s.placer = thrower;
  npc_sound_info_bomb_set_queue(s);
}
