/*
 * Carries the humans of the world through the passes of a frame: thinking, rig and fades,
 * locomotion, post-physics and attachments, all reached through a replaceable pass table. The
 * per-human functions test is_being_destroyed first, and again after steps that can ask for
 * destruction, because the object stays in the list while it is walked. think_time links two
 * passes: thinking adds to it and the post-physics step clears it for active humans. Regeneration,
 * breath and night effects hang on the rig step and talk to the rest of the game through service
 * tables.
 */
#include "characters/human_passes.h"
#include "characters/human_pass_services.h"

#include <algorithm>

#include "app/calendar.h"
#include "app/difficulty.h"
#include "app/match_state.h"
#include "base/clock.h"
#include "base/hook_table.h"
#include "base/random.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_pose.h"
#include "characters/anim/anim_triggers.h"
#include "characters/anim_player.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_base_state.h"
#include "characters/human_burning.h"
#include "characters/human_controller_pass.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_damage.h"
#include "characters/human_death.h"
#include "characters/human_equipment.h"
#include "characters/human_face.h"
#include "characters/human_footsteps.h"
#include "characters/human_locomotion.h"
#include "characters/human_look.h"
#include "characters/human_movement.h"
#include "characters/human_pending_steps.h"
#include "characters/human_pose_schedule.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_services.h"
#include "characters/human_weapons.h"
#include "characters/limb_ik.h"
#include "characters/melee.h"
#include "characters/npc.h"
#include "characters/npc_update.h"
#include "characters/player.h"
#include "characters/player_respawn.h"
#include "characters/player_update.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "world/camera_position.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/object_moved.h"
#include "world/spatial_index.h"
#include "world/world.h"

namespace {

// Each row is an action with its range, lower end included and upper end excluded. The ranges
// overlap to offer a choice, and the 1.1 ends let a value of exactly 1.0 match.
constexpr human_facial_row FACIAL_TABLE[HUMAN_FACIAL_ROWS] = {
    {253, 0.0f, 0.3f}, {261, 0.0f, 0.3f}, {254, 0.0f, 0.5f}, {256, 0.0f, 0.5f}, {257, 0.0f, 0.5f},
    {255, 0.0f, 0.6f}, {262, 0.5f, 0.9f}, {258, 0.5f, 1.1f}, {259, 0.7f, 1.1f}, {260, 0.7f, 1.1f},
};
constexpr int FACIAL_FALL_MS = 500;
constexpr float FACIAL_START_WEIGHT = 0.05f;
constexpr int FACIAL_MIN_MS = 20000;
constexpr int FACIAL_MAX_MS = 30000;
constexpr int DEATH_RENDER_MS = 5000;
constexpr int ACTION_STATE_DYING = 4;
constexpr int ACTION_STATE_DYING_HELD = 11;
constexpr int ACTION_STATE_TURRET = 3;
constexpr int MOVE_MODE_RAGDOLL_HELD = 7;
constexpr int RAGDOLL_STATE_HELD = 4;
constexpr float RAGDOLL_DROP_SECONDS = 0.35f;
constexpr uint8_t OBJECT_TYPE_ACTION_NODE = 28;
constexpr uint8_t OBJECT_TYPE_VEHICLE = 3;
constexpr uint8_t VEHICLE_SUBTYPE_ALERT_CLEARED = 3;
constexpr uint8_t RENDER_CHANGE_FADE = 0x2;
constexpr uint8_t RENDER_CHANGE_DYING = 0x8;
constexpr int BREATH_MIN_MS = 3500;
constexpr int BREATH_MAX_MS = 4500;
constexpr float BREATH_CAMERA_DISTANCE = 40.0f;
constexpr int TEAM_BREATH_EXEMPT = 1;
constexpr float INSTANT_REGEN_FACTOR = 5.0f;
constexpr float UPGRADE_REGEN_FACTOR = 0.75f;
constexpr uint32_t UPGRADE_REGEN_BIT = 0x40;
constexpr int DIFFICULTY_PLAYER_REGEN_DELAY = 8;
constexpr int MATCH_KIND_TEAMS = 2;
constexpr int REGEN_STATISTIC = 0;
constexpr uint8_t HEADER_BYTE = 0;
constexpr int LONG_HEADER_BYTES = 3;
constexpr int EVENT_TAIL_BYTES = 5;

int g_breath_row = -2;  // -2: not looked up since the world started

// Designated initializers must follow the order of the struct's members, so a new pass has to be
// placed here as it is in human_pass_table.
constexpr human_pass_table PASS_DEFAULTS{.players_update = players_update_pass,
                                         .npcs_think = npcs_think_pass,
                                         .hazards = humans_burning_pass,
                                         .players_rig = players_rig_update_pass,
                                         .npcs_rig = npcs_rig_update_pass,
                                         .locomotion = humans_locomotion_pass,
                                         .root_motion = humans_root_motion_pass,
                                         .controllers = humans_character_controller_pass,
                                         .post_physics = humans_post_physics_pass,
                                         .players_weapons = players_weapon_pass,
                                         .attachments = humans_attachment_pass};
human_pass_table g_passes = PASS_DEFAULTS;

// ---- helpers ----

bool is_npc(const human* h) { return h->subtype == OBJECT_SUBTYPE_NPC; }
bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }

// Every human of the world in list order; destruction inside the walk is deferred.
void for_each_human(void (*visit)(human* h, float frame_time), float frame_time) {
  world& w = world_main();
  // Without an object table there is nothing to index, so a pass run at that point simply does
  // nothing.
  if (!w.objects) return;
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < list.count; ++i)
    if (human* h = human_of(w.objects[list.items[i]])) visit(h, frame_time);
}

void destroy_human(human* h) { object_destroy(h, &world_main(), false); }

void think_dead(human* h) {
  // A human already dying is marked for rendering during the first 5000 ms only. The elapsed time
  // is signed, so a death time ahead of the clock gives a negative value and is ignored.
  if (h->movement_state == ACTION_STATE_DYING || h->movement_state == ACTION_STATE_DYING_HELD) {
    const int32_t since = static_cast<int32_t>(real_clock_ms()) - h->death_time;
    if (h->death_time >= 0 && since >= 0 && since < DEATH_RENDER_MS) object_mark_dirty(h, RENDER_CHANGE_DYING);
  } else {
    // Reached while the action state is not yet a dying one, so death is begun here; a player gets
    // its own start of death on top.
    human_begin_death(h);
    if (player* p = player_from_handle(h->handle); p && is_player(h)) player_start_death(p);
    // An NPC that died in a ragdoll which has already come to rest is taken out of it.
    if (is_npc(h) && h->ragdoll_state != 0 && !human_ragdoll_is_moving(h)) human_exit_ragdoll(h, true);
  }
  // The weapon falls once the ragdoll has lasted over 0.35 s. Clearing next_inventory_entry makes
  // the condition fail afterwards, so the drop is not repeated.
  if (is_npc(h) && h->next_inventory_entry && h->ragdoll_state != 0 && h->ragdoll_duration > RAGDOLL_DROP_SECONDS) {
    human_drop_weapon(h);
    h->next_inventory_entry = nullptr;
  }
}

// Grows as control of the player's district shrinks: a ratio of 1 adds nothing, 0.4 adds 0.3 and 0
// adds 0.5.
float district_raise() {
  const uint32_t district = player_district();
  if (district == DISTRICT_NONE) return 0.0f;
  return (1.0f - district_viz_control_ratio(district)) * 0.5f;
}

// One timer drives the whole cycle: while it runs the weight rises and stays at 1, for 500 ms
// after it ends the weight falls, and then a new action is chosen. An unset timer keeps the cycle
// from starting.
void think_facial(human* h, float frame_time) {
  if (!timestamp_valid(h->facial_timer) || (h->human_flags[3] & HUMAN_F3_NO_FACIAL)) return;
  const int32_t left = timestamp_time_left(h->facial_timer);
  if (left > 0) {
    // From the starting 0.05 at 2 per second, full weight is reached in a little under half a
    // second.
    h->facial_weight = std::min(1.0f, h->facial_weight + 2.0f * frame_time);
    return;
  }
  // The time left is negative here, so its negation is the time since the end: 125 ms gives a
  // weight of 0.75.
  if (-left < FACIAL_FALL_MS) {
    h->facial_weight = 1.0f - static_cast<float>(-left) / FACIAL_FALL_MS;
    return;
  }
  h->facial_action = -1;
  h->facial_weight = 0.0f;
  float v = morale_get_fraction();
  const object_handle local = local_player_handle();
  // Only a human on foot that looks at the local player gets the district's raise. A morale of 0.4
  // with a raise of 0.3 gives 0.7, and the sum is capped at 1.
  if (h->movement_state == 0 && local != OBJECT_HANDLE_NONE && h->look_target == local)
    v = std::min(1.0f, v + district_raise());
  int32_t rows[HUMAN_FACIAL_ROWS];
  const int count = human_facial_rows_for(v, rows);
  // With no matching row the action stays -1 at weight 0, and the timer below still runs before
  // the next choice.
  if (count > 0) {
    h->facial_action = rows[random_int_range(0, count - 1)];
    h->facial_weight = FACIAL_START_WEIGHT;
  }
  timestamp_set_random(h->facial_timer, FACIAL_MIN_MS, FACIAL_MAX_MS);
}

// On foot this runs the move dispatch; in a vehicle movement is skipped and only the alert timer
// is looked after.
void think_move(human* h) {
  if (h->vehicle_handle == OBJECT_HANDLE_NONE) {
    // A dead human moves on only in move mode 7, the mode that human_update_move hands to the
    // ragdoll step.
    if (h->is_dead() && h->move_mode != MOVE_MODE_RAGDOLL_HELD) return;
    // A ragdoll state without the matching move mode is ended before the move update. State 4 is
    // left alone, as it may stand without that mode.
    if (h->ragdoll_state != 0 && h->move_mode != MOVE_MODE_RAGDOLL_HELD && h->ragdoll_state != RAGDOLL_STATE_HELD)
      human_exit_ragdoll(h, false);
    human_update_move(h);
    return;
  }
  const object* vehicle = object_from_handle(h->vehicle_handle);
  // An elapsed alert timer is cleared for a living NPC in a vehicle, or for anyone whose vehicle
  // has the given subtype.
  const bool clears =
      (vehicle && vehicle->type == OBJECT_TYPE_VEHICLE && vehicle->subtype == VEHICLE_SUBTYPE_ALERT_CLEARED) ||
      (is_npc(h) && !h->is_dead());
  timestamp& alert = h->status.timers[HUMAN_STATUS_ALERT_TIMER];
  if (clears && timestamp_elapsed(alert)) alert = timestamp{};
}

void think_action_node(human* h) {
  // Only the first node of the list is considered, and the human must be using that node or none
  // at all (-1).
  if (h->action_node_count <= 0 || !h->action_node_list) return;
  const object_handle first = h->action_node_list[0];
  object* node = object_from_handle(first);
  if (!node || node->type != OBJECT_TYPE_ACTION_NODE) return;
  if (h->current_action_node == -1 || static_cast<object_handle>(h->current_action_node) == first)
    action_node_update_user(node, h);
}

// With a turret the aim is updated while seated in a vehicle or in the turret action state.
// Without one, the aim states are cleared once when the pose timer elapses, and resetting the
// timer prevents a repeat.
void think_turret(human* h) {
  if (h->status.turret != OBJECT_HANDLE_NONE) {
    if (h->vehicle_handle != OBJECT_HANDLE_NONE || h->movement_state == ACTION_STATE_TURRET) human_update_turret_aim(h);
    return;
  }
  if (timestamp_elapsed(h->turret_pose_timer)) {
    human_clear_turret_aim_states(h);
    h->turret_pose_timer = timestamp{};
  }
}

// A running vehicle fade takes precedence and supplies the visibility directly; the human's own
// fade in or out is stepped only when there is none.
void fade_step(human* h) {
  human_vehicle_fade fade;
  const bool vehicle_fading = h->vehicle_handle != OBJECT_HANDLE_NONE &&
                              character_vehicle_services_get().vehicle_fade(h->vehicle_handle, &fade) && fade.running;
  // Checked before the visibility is changed, so the frame in which a fade reaches its end is
  // still marked for rendering.
  if ((h->human_flags[1] & HUMAN_F1_FADE_MASK) || vehicle_fading || h->visibility != 1.0f)
    object_mark_dirty(h, RENDER_CHANGE_FADE);
  if (vehicle_fading) {
    h->visibility = fade.value;
    // Starts the matching fade on the human with the vehicle's remaining time, unless its flag
    // shows one under way, so that the human has a fade of its own to finish after the vehicle's
    // ends.
    if (fade.fading_in && !(h->human_flags[1] & HUMAN_F1_FADING_IN))
      human_fade_in(h, fade.time_left_ms);
    else if (!fade.fading_in && !fade.keep && fade.time_left_ms >= 0 && !(h->human_flags[1] & HUMAN_F1_FADING_OUT))
      human_fade_out(h, fade.time_left_ms, false);
    return;
  }
  // A start time still ahead counts as zero elapsed, which keeps the visibility from leaving its
  // range.
  const int32_t elapsed = std::max(0, timestamp_time_since(h->removal_fade));
  const int32_t length = h->removal_fade_ms;
  if (h->human_flags[1] & HUMAN_F1_FADING_IN) {
    // A length of 0 fails this test and goes straight to the end, so the division is not reached
    // with a zero. At 250 of 1000 ms the visibility is 0.25.
    if (elapsed < length) {
      h->visibility = static_cast<float>(elapsed) / static_cast<float>(length);
    } else {
      h->visibility = 1.0f;
      h->human_flags[1] &= ~HUMAN_F1_FADING_IN;
    }
    return;
  }
  if (!(h->human_flags[1] & HUMAN_F1_FADING_OUT)) return;
  const bool destroy = (h->human_flags[1] & HUMAN_F1_DESTROY_AFTER_FADE) != 0;
  if (elapsed < length) {
    // A human due to be destroyed keeps its visibility during the fade and drops to 0 at the end.
    if (!destroy) h->visibility = 1.0f - static_cast<float>(elapsed) / static_cast<float>(length);
    return;
  }
  // The flags go first, so the end of the fade is handled once. The destroy flag was copied
  // earlier because it is cleared here.
  h->human_flags[1] &= ~(HUMAN_F1_FADING_OUT | HUMAN_F1_DESTROY_AFTER_FADE);
  h->visibility = 0.0f;
  if (destroy && !is_player(h) && !h->is_being_destroyed()) destroy_human(h);
}

void breath_step(human* h) {
  if (multi_match_active()) return;
  if (timestamp_valid(h->breath_timer) && !timestamp_elapsed(h->breath_timer)) return;
  // Restarted before the conditions are tested, so a human that may not breathe visibly is looked
  // at again after 3.5 to 4.5 seconds and not on each frame.
  timestamp_set_random(h->breath_timer, BREATH_MIN_MS, BREATH_MAX_MS);
  if (!clock_is_night() || h->is_dead() || h->visibility <= 0.0f || !(h->human_flags[0] & HUMAN_F0_BREATHES)) return;
  if (h->vehicle_handle != OBJECT_HANDLE_NONE || human_team_attitude_is_allied(h, TEAM_BREATH_EXEMPT)) return;
  const vector3 offset = h->position - camera_world_position();
  // Compares squares to avoid a root: the limit is 40 * 40 = 1600. A player's breath is shown at
  // any distance.
  if (!is_player(h) && vector3_length_squared(offset) > BREATH_CAMERA_DISTANCE * BREATH_CAMERA_DISTANCE) return;
  // The lookup happens once per world start. A failed one leaves -1, which differs from -2 and so
  // is not tried again.
  if (g_breath_row == -2) g_breath_row = human_pass_services_get().effect_find_index("char_breath");
  if (g_breath_row < 0) return;
  const int tag = h->info ? h->info->bones[CHARACTER_BONE_HEAD] : -1;
  human_pass_services_get().effect_create_on_object(h->handle, g_breath_row, tag);
}

void night_lights_step(human* h) {
  if (!h->info || h->info->light_effect < 0) return;
  const bool night = clock_is_night();
  const bool lit = h->attached_effects[0] != OBJECT_HANDLE_NONE || h->attached_effects[1] != OBJECT_HANDLE_NONE;
  // Acts only when the light state disagrees with the time of day; one attached effect is enough
  // to count as lit.
  if (night == lit) return;
  if (!night) {
    human_stop_attached_effects(h);
    return;
  }
  for (int i = 0; i < 2; ++i) {
    const char* tag_name = h->info->light_tags[i];
    // A missing tag name gives -1, which places the effect at the object's own transform.
    const int tag = tag_name ? h->find_tag(tag_name) : -1;
    h->attached_effects[i] = human_pass_services_get().effect_create_on_object(h->handle, h->info->light_effect, tag);
  }
}

// Computes the world box anew, stores it, and moves the spatial index entry to match; a human
// without an entry keeps just the box.
void bounds_step(human* h) {
  human_pass_services_get().items_follow_owner(h);
  vector3 min, max;
  h->get_world_bbox(&min, &max);
  h->world_box = {min, max};
  if (h->spatial) spatial_index_move(h->spatial, min, max);
}

// A match and single player scale the gain by separate rules. In a match the option's percentage
// applies first, so 50 halves the gain, followed by the team and balance factors.
float player_gain_factor(player* p, human* h, float gain, float frame_time) {
  if (multi_match_active()) {
    human_regen_match_options options;
    multiplayer_services_get().regen_match_options(&options);
    gain *= options.percentage / 100.0f;
    if (multi_mode_current() == MATCH_KIND_TEAMS) gain *= multiplayer_services_get().team_regen_factor(p);
    return gain * multiplayer_services_get().multi_rubberband_factor(REGEN_STATISTIC, static_cast<int>(h->handle));
  }
  // Outside a match a player other than the local one gets the plain rate.
  if (!h->is_local_player && h->handle != local_player_handle()) return gain;
  // Instant regeneration replaces the gain instead of scaling it, so the difficulty and upgrade
  // factors below do not apply.
  if (interface_services_get().instant_regen())
    return HUMAN_REGEN_PLAYER_PER_SECOND * INSTANT_REGEN_FACTOR * frame_time;
  gain *= interface_services_get().difficulty_regen_gain_factor();
  if (player_has_upgrade_bit(p, UPGRADE_REGEN_BIT)) gain *= UPGRADE_REGEN_FACTOR;
  return gain;
}

void send_close_call(player* p) {
  human_regen_match_options options;
  multiplayer_services_get().regen_match_options(&options);
  const uint32_t id = multiplayer_services_get().network_handle(p);
  const int header = options.long_headers ? LONG_HEADER_BYTES : 1;
  // Sized for the long header: 3 + 3 + 3 + 4 + 5 = 18 bytes. The short header uses 16 of them.
  uint8_t bytes[3 + LONG_HEADER_BYTES + 3 + 4 + EVENT_TAIL_BYTES];
  int at = 0;
  // Counts what follows the type byte and the two length bytes: 13 with a short header, 15 with a
  // long one. A change to the fields written below must be matched here and in the array size.
  const int remaining = header + 3 + 4 + EVENT_TAIL_BYTES;
  bytes[at++] = MULTI_MESSAGE_PLAYER_EVENT;
  bytes[at++] = static_cast<uint8_t>(remaining >> 8);
  bytes[at++] = static_cast<uint8_t>(remaining);
  for (int i = 0; i < header; ++i) bytes[at++] = HEADER_BYTE;
  bytes[at++] = HUMAN_PLAYER_EVENT_CLOSE_CALL;
  bytes[at++] = 0;
  bytes[at++] = 1;
  // The id goes out with its highest byte first, like the length above.
  for (int shift = 24; shift >= 0; shift -= 8) bytes[at++] = static_cast<uint8_t>(id >> shift);
  for (int i = 0; i < EVENT_TAIL_BYTES; ++i) bytes[at++] = 0xff;
  multiplayer_services_get().send_to_all(bytes, at);
}

// Runs on regeneration frames and uses the hit points noted in regen_start_hit_points, not the
// present ones, to judge how near to death the player was.
void close_call_step(player* p, human* h) {
  if (!multi_match_active() || h->regen_start_hit_points <= 0.0f || h->max_hit_points <= 0) return;
  player* attacker = player_from_handle(h->status.last_attacker);
  // Damage a player did to itself, or an attacker that is not a player, does not count.
  if (!attacker || attacker == p) return;
  human_regen_match_options options;
  multiplayer_services_get().regen_match_options(&options);
  if (!options.records_close_calls) return;
  // Starting from 15 of 100 hit points gives 0.15, which passes a limit of 0.2; starting from 30
  // does not.
  if (h->regen_start_hit_points / static_cast<float>(h->max_hit_points) >= options.close_call_fraction) return;
  // The timer limits how often the event is recorded and sent. The fields below are cleared even
  // when it holds the event back.
  if (!timestamp_valid(h->regen_event_timer) || timestamp_elapsed(h->regen_event_timer)) {
    timestamp_set(h->regen_event_timer, options.event_interval_ms);
    multiplayer_services_get().player_event_record(p, HUMAN_PLAYER_EVENT_CLOSE_CALL);
    if (multi_is_host()) send_close_call(p);
  }
  h->status.damage_taken = 0.0f;
  h->status.last_attacker = OBJECT_HANDLE_NONE;
  // A zero start makes the first test of this function fail, so one regeneration is counted once.
  h->regen_start_hit_points = 0.0f;
}

// ---- the locomotion pass's step ----

constexpr float POSE_BOX_SCALE = 1.33f;

// A human with neither a character controller nor a ragdoll has no body to move, and its
// locomotion step is skipped.
bool has_presence(const human* h) { return h->controller || h->ragdoll_slot >= 0; }

int player_handle_of(const human* h) {
  const anim_controller* c = human_anim_controller(h);
  return c ? c->player : -1;
}

// The pose box: half the bounds' extent times 1.33 either side of their centre.
void pose_box_from_bounds(human* h, const vector3& min, const vector3& max) {
  const vector3 centre = (min + max) * 0.5f;
  // On one axis, bounds of 0 to 2 have their centre at 1 and a half extent of 1.33, giving a box
  // from -0.33 to 2.33.
  const vector3 half = (max - min) * (0.5f * POSE_BOX_SCALE);
  h->loco.pose_bbox_min = centre - half;
  h->loco.pose_bbox_max = centre + half;
}

void update_pose_box(human* h) {
  vector3 min, max;
  // When no bounds are available the previous box stays in place.
  if (anim_player_get_pose_bounds(player_handle_of(h), &min, &max)) pose_box_from_bounds(h, min, max);
}

// The post-physics step: the outline, a vehicle's contact, the ragdoll's pose, the standing spot,
// the cloth and the navigation cells.
void post_physics(human* h) {
  human_update_highlight(h);
  if (h->human_flags[1] & HUMAN_F1_ACTIVE) {
    human_vehicle_contact(h);
    if (h->anim && anim_player_has_rig(h->anim)) {
      human_sync_ragdoll_pose(h);
      if (!h->is_dead() && h->vehicle_handle == OBJECT_HANDLE_NONE) human_record_standing_spot(h);
    }
    // Ends the accumulation done in human_think_update. An inactive human does not get here, so
    // its think time keeps adding up.
    h->think_time = 0.0f;
  }
  // Tested again because the caller's check came before the steps above.
  if (h->is_being_destroyed()) return;
  human_cloth_step(h);
  human_nav_cells_step(h);
}

}  // namespace

HOOK_TABLE_DEFINE(human_pass_table, g_passes, PASS_DEFAULTS);

const human_facial_row* human_facial_table() { return FACIAL_TABLE; }

// Fills the caller's array from the front and returns how many entries are valid. For 0.55 the
// rows 255, 262 and 258 match, in table order.
int human_facial_rows_for(float v, int32_t out[HUMAN_FACIAL_ROWS]) {
  int count = 0;
  for (const human_facial_row& row : FACIAL_TABLE)
    if (row.from <= v && v < row.below) out[count++] = row.action;
  return count;
}

void human_think_update(human* h, float frame_time) {
  if (!h || h->is_being_destroyed()) return;
  h->human_flags[3] &= ~HUMAN_F3_THINK_MARK;
  // Last frame's position and weapon are saved before the steps below can change them.
  h->previous_position = h->position;
  h->previous_equipped_entry = h->equipped_entry;
  float cutscene_time = 0.0f;
  // When a cutscene time is available it replaces the frame time for think_time; the facial step
  // still uses the frame time.
  h->think_time += interface_services_get().cutscene_frame_time(&cutscene_time) ? cutscene_time : frame_time;
  if (h->is_dead()) {
    think_dead(h);
    // Checked after think_dead so that the death has been begun or continued before the human is
    // removed, and nothing below runs on a human being destroyed.
    if (h->human_flags[3] & HUMAN_F3_DESTROY_DEAD) {
      destroy_human(h);
      return;
    }
  }
  think_facial(h, frame_time);
  think_move(h);
  think_action_node(h);
  think_turret(h);
  // Equipment rests while a ragdoll has the body; state 4 does not count as such.
  if (!h->is_dead() && (h->ragdoll_state == 0 || h->ragdoll_state == RAGDOLL_STATE_HELD)) human_update_equipment(h);
  human_think_tail(h);
}

void human_update_rig(human* h, float frame_time) {
  if (!h || h->is_being_destroyed()) return;
  human_face_update(h);
  fade_step(h);
  // fade_step can destroy the human at the end of a fade, and the steps below would create effects
  // on it or move its index entry.
  if (h->is_being_destroyed()) return;
  breath_step(h);
  if (!h->is_dead()) {
    human_update_fall_scream(h);
    human_regen_update(h, frame_time);
    if (multi_match_active() && is_player(h))
      if (player* p = player_from_handle(h->handle)) player_replication_step(p);
  }
  night_lights_step(h);
  bounds_step(h);
}

void human_regen_update(human* h, float frame_time) {
  if (!h) return;
  player* p = is_player(h) ? player_from_handle(h->handle) : nullptr;
  // Only players and NPCs of a player's squad regenerate here.
  if (!p && !(is_npc(h) && human_pass_services_get().npc_in_player_squad(h))) return;
  const bool running = timestamp_valid(h->regen_timer);
  const float max = static_cast<float>(h->max_hit_points);
  const bool below = h->hit_points > 0.0f && h->hit_points < max;
  // A set timer is the delay before regeneration, and nothing is gained until it elapses. An unset
  // timer allows it as long as the human is alive and below full hit points.
  if (!(running ? timestamp_elapsed(h->regen_timer) : below)) return;
  h->human_flags[3] &= ~HUMAN_F3_REGEN_MARK;
  float gain = (p ? HUMAN_REGEN_PLAYER_PER_SECOND : HUMAN_REGEN_SQUAD_PER_SECOND) * frame_time;
  if (p) gain = player_gain_factor(p, h, gain, frame_time);
  // A cap not yet set (0) stands for the full hit points: regeneration never takes hit points away.
  const float cap = h->regen_cap > 0.0f ? h->regen_cap : max;
  const float before = h->hit_points;
  h->hit_points += gain;
  if (h->hit_points >= cap) {
    // Reaching a cap of 60 from 59.9 gives exactly 60, while a human already at 80 keeps its 80.
    // The timer is then cleared, as the delay has served its purpose.
    h->hit_points = std::max(before, cap);
    h->regen_timer = timestamp{};
  }
  if (p) close_call_step(p, h);
}

void human_update_bone_attachments(human* h) {
  // Needs a rig whose pose may be changed: any animation lock skips both steps for this frame.
  if (!h || !h->anim || !anim_player_has_rig(h->anim) || h->anim_locks != 0) return;
  human_bone_attachments_apply(h);
  human_limbs_ik_apply(h);
}

void npcs_rig_update_pass(float frame_time) {
  npcs_for_each(
      [](npc* n, void* user) {
        // The frame time travels as a pointer to this pass's parameter, so it is valid only until
        // the pass returns.
        if (n->human_flags[1] & HUMAN_F1_ACTIVE) human_update_rig(n, *static_cast<float*>(user));
      },
      &frame_time);
}

void humans_locomotion_pass(float frame_time) {
  // The pose jobs the think updates added run and are awaited here, before any human reads its
  // pose: nothing between the two can reset or free a player.
  humans_pose_jobs_finish();
  for_each_human(
      [](human* h, float) {
        if (h->is_being_destroyed() || !(h->human_flags[1] & HUMAN_F1_ACTIVE)) return;
        human_update_locomotion(h);
        // Runs after the locomotion of the same NPC, inside the walk, and for living ones too.
        if (is_npc(h)) npc_update_death(npc_from_handle(h->handle));
      },
      frame_time);
}

void humans_attachment_pass(float frame_time) {
  for_each_human(
      [](human* h, float) {
        if (!h->is_being_destroyed() && (h->human_flags[1] & HUMAN_F1_POSE_NEEDED)) human_update_bone_attachments(h);
      },
      frame_time);
}

human_pass_table& human_pass_table_get() { return g_passes; }
void human_pass_table_reset() { g_passes = PASS_DEFAULTS; }

// Forgets the cached breath row so it is looked up anew for this world, and prepares the bone
// table before any pass relies on it.
void human_passes_world_start() {
  g_breath_row = -2;
  human_bone_lod_table_init();
}

void human_update_locomotion(human* h) {
  if (!h || !has_presence(h)) return;
  const bool pose_needed = (h->human_flags[1] & HUMAN_F1_POSE_NEEDED) != 0;
  // The pose and its matrices were computed by the frame's pose job (characters/human_pose_schedule.h),
  // awaited by the locomotion pass before any human is updated; here they are only read.
  switch (h->ragdoll_state) {
    case HUMAN_RAGDOLL_NONE:
      // An upright human's box is refreshed only when its pose is needed; the two ragdoll states
      // below refresh it regardless.
      if (pose_needed) update_pose_box(h);
      break;
    case HUMAN_RAGDOLL_GETTING_UP:
    case HUMAN_RAGDOLL_REQUESTED: update_pose_box(h); break;
    default: break;
  }
  // Only living humans that the ragdoll does not carry are moved here; one that is getting up is
  // left out.
  const bool standing = h->ragdoll_state == HUMAN_RAGDOLL_NONE || h->ragdoll_state == HUMAN_RAGDOLL_REQUESTED;
  if (!h->is_dead() && standing) {
    human_integrate_move(h);
    human_update_turn_in_place(h);
    // Tested after the move of this frame, so the wait ends as soon as the human has come to the
    // ground.
    if ((h->human_flags[2] & HUMAN_F2_WAIT_FOR_GROUND) && human_on_ground(h))
      h->human_flags[2] &= ~HUMAN_F2_WAIT_FOR_GROUND;
  }
  // The feet that came down this frame (not while a ragdoll moves the body).
  if (h->ragdoll_state == HUMAN_RAGDOLL_NONE || h->ragdoll_state == HUMAN_RAGDOLL_GETTING_UP ||
      h->ragdoll_state == HUMAN_RAGDOLL_REQUESTED)
    human_update_footsteps(h);
  // The strike's sweeps and the triggers of the frames the animation update just passed.
  human_melee_update(h);
  anim_controller_fire_triggers(human_anim_controller(h), h);
}

void humans_post_physics_pass(float frame_time) {
  for_each_human(
      [](human* h, float) {
        if (!h->is_being_destroyed()) post_physics(h);
      },
      frame_time);
}
