/*
 * Takes a vehicle's occupants through boarding and leaving one waypoint at a time: stand, open the
 * door, play the move, close the door. The pass swings the doors, then for each vehicle checks
 * occupants, refreshes nodes and claims, and last runs actions and states, so steps start from
 * settled claims. The states share the occupant entry: path_pos picks the move, from_waypoint and
 * to_waypoint its ends, transition_door and door_use its door. The scripted animation sets the
 * pace and its markers trigger doors, camera and release. interaction_pass_register_rows must run
 * before these states can be dispatched.
 */
#include "vehicles/interaction/interaction_pass.h"

#include <algorithm>
#include <cmath>

#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_weapons.h"
#include "physics/casts.h"
#include "physics/character_proxy.h"
#include "physics/rigid_body.h"
#include "vehicles/interaction/interaction_paths.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/interaction/riding.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_part_bodies.h"
#include "vehicles/vehicle_part_damage.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/world.h"

namespace {

// Compared with the y of the vehicle's or character's up vector: below this the body leans more
// than 135 degrees from upright.
constexpr float UPSIDE_DOWN_UP_Y = -0.70710677f;
constexpr float TIPPED_UP_Y = 0.25881904f;  // 75 degrees
constexpr uint64_t VEH_F_OCCUPANTS_STAY = 1ull << 6;
constexpr int PLACEMENT_OWN = 0, PLACEMENT_SNAPPED = 1, PLACEMENT_CARRIED = 2, PLACEMENT_ROOT_MOTION = 3;
constexpr uint8_t REQUEST_GET_IN = 0x01;
constexpr uint8_t EXIT_IMMEDIATE = 0x01;
constexpr uint8_t EXIT_INTERRUPTED = 0x08;
constexpr uint8_t EXIT_STAGGERED = 0x10;
constexpr uint32_t CONTROLLER_IN_VEHICLE = 0x1;   // controller flag bit 0
constexpr uint32_t CONTROLLER_GROUND_SEEN = 0x8;  // controller flag bit 3
// Bounds both loops of run_occupant, so one occupant gets at most 8 state updates and 64 action
// updates in a pass.
constexpr int RUN_AGAIN_MAX = 8;                  // a row that keeps asking to run again stops here
constexpr float DOOR_SECONDS = 0.33f;
constexpr int ACTION_TRANSITION = 0, ACTION_OPEN_DOOR = 2, ACTION_SKIP = 4, ACTION_CLOSE_DOOR = 6;
constexpr int ACTION_CLOSED_DOOR = 7;
constexpr float FRAME = 1.0f / 30.0f;
constexpr float GRAVITY = 9.8f;
constexpr float TURN_SECONDS = 0.3f;      // the turn to a skipped "Enter Node" at a move's end
constexpr float SEAT_STATE_BLEND = 0.3f;  // seconds the seat's state takes to blend in
// Indexed by the INTERACTION_MARKER_ values: read_anim uses the same index for the bit in
// `triggered` and the entry in `markers`, so the order here has to match that enumeration.
constexpr const char* MARKER_NAMES[INTERACTION_MARKER_COUNT] = {
    "camera",         "relative space",   "door start",   "door end",     "door close start",
    "door close end", "release movement", "impact start", "gravity start"};

// The handle and pointer are set together by interaction_move_anim_stand_in. While they match a
// character, the helpers below read and write that record instead of the character's animation
// controller.
object_handle g_stand_in_human = OBJECT_HANDLE_NONE;
interaction_move_anim* g_stand_in = nullptr;

// ---- the vehicle-interaction slot ----

anim_controller* controller_of(human* h) { return h ? human_anim_controller(h) : nullptr; }

interaction_move_anim* stand_in_of(const human* h) {
  return h && g_stand_in && h->handle == g_stand_in_human ? g_stand_in : nullptr;
}

// Gives a snapshot of the scripted slot: later play, stop or rate calls don't change a copy
// already taken, so the updates work a whole step from one reading. With no controller or slot the
// default record comes back, which callers take as nothing playing.
interaction_move_anim read_anim(human* h) {
  if (interaction_move_anim* s = stand_in_of(h)) return *s;
  interaction_move_anim a;
  anim_controller* c = controller_of(h);
  if (!c || anim_controller_find_slot(ANIM_GROUP_SCRIPTED, c) < 0) return a;
  anim_slot* slot = anim_controller_get_slot(ANIM_GROUP_SCRIPTED, c);
  a.playing = slot != nullptr;
  if (!slot) return a;
  a.action = slot->action;
  a.time = anim_player_get_time_played(c->player, slot->play);
  a.rate = anim_player_get_speed(c->player, slot->play);
  a.length = anim_get_length(ANIM_GROUP_SCRIPTED, c);
  a.blend_out = slot->anim >= 0 ? anim_get_blend_out_seconds(slot->anim) : 0.0f;
  for (int m = 0; m < INTERACTION_MARKER_COUNT; ++m) {
    const int marker = anim_marker_name_find(MARKER_NAMES[m]);
    if (marker < 0) continue;
    // Packs the fired markers into one word, bit m for MARKER_NAMES[m]; the marker with index 2,
    // "door start", sets the value 4. marker_hit tests the same bit.
    if (anim_controller_marker_triggered(ANIM_GROUP_SCRIPTED, c, marker)) a.triggered |= 1u << m;
    a.markers[m] = anim_controller_marker_time(ANIM_GROUP_SCRIPTED, c, 0, marker);
  }
  return a;
}

bool marker_hit(const interaction_move_anim& a, int marker) { return a.triggered & (1u << marker); }

// False when nothing plays: no rig, or the character's animation set lacks the action.
bool play_anim(human* h, int action) {
  if (interaction_move_anim* s = stand_in_of(h)) {
    s->playing = action >= 0;
    s->action = action;
    s->time = 0.0f;
    s->rate = 1.0f;
    return s->playing;
  }
  anim_controller* c = controller_of(h);
  return c && action >= 0 && anim_play_action(c, action, ANIM_GROUP_SCRIPTED, 0, 1.0f, 1.0f) >= 0;
}

void stop_anim(human* h, int frames) {
  if (interaction_move_anim* s = stand_in_of(h)) {
    s->playing = false;
    return;
  }
  if (anim_controller* c = controller_of(h)) anim_stop_action(ANIM_GROUP_SCRIPTED, c, frames);
}

void set_rate(human* h, float rate) {
  if (interaction_move_anim* s = stand_in_of(h)) {
    s->rate = rate;
    return;
  }
  anim_controller* c = controller_of(h);
  anim_slot* slot = c ? anim_controller_get_slot(ANIM_GROUP_SCRIPTED, c) : nullptr;
  if (slot) anim_player_set_speed(c->player, slot->play, rate);
}

// ---- the record ----

const vehicle_interaction_info* info_of(vehicle_interaction_state* state) {
  return vehicle_interaction_info_of(state->owner);
}
human* human_at(vehicle_interaction_state* state, int index) {
  return human_from_handle(state->occupants[index].human);
}
bool leaving(vehicle_interaction_state* state, int index) { return interaction_occupant_leaving(state, index); }
int node_type(vehicle_interaction_state* state, int waypoint) {
  return interaction_node_type(info_of(state), waypoint);
}
int node_flags(vehicle_interaction_state* state, int waypoint) {
  return interaction_node_flags(info_of(state), waypoint);
}
// Tests the type along with the flag, so the same flag bit on a node of another type doesn't
// count.
bool plain_with(vehicle_interaction_state* state, int waypoint, int flag) {
  return node_type(state, waypoint) == VEHICLE_NODE_PLAIN && (node_flags(state, waypoint) & flag);
}
// The stored owner is one above the occupant index, so a stored 3 means occupant 2 and a stored 0
// comes back as -1, nobody. A waypoint outside the table also gives -1, which makes it look
// unowned to the callers.
int owner_of(vehicle_interaction_state* state, int waypoint) {
  return waypoint >= 0 && waypoint < VEHICLE_WAYPOINT_USES_MAX ? waypoint_use_owner(state->waypoint_uses[waypoint]) - 1
                                                               : -1;
}
// An index outside the table is ignored, which lets refuse_node be handed the -1 of a path that
// has no further node.
void set_use(vehicle_interaction_state* state, int waypoint, int use) {
  if (waypoint >= 0 && waypoint < VEHICLE_WAYPOINT_USES_MAX)
    state->waypoint_uses[waypoint] = waypoint_use_with_state(state->waypoint_uses[waypoint], use);
}
// Marks the node refused (or blocked) for the refresh time.
void refuse_node(vehicle_interaction_state* state, int waypoint, int use) {
  set_use(state, waypoint, use);
  // A timer that is already set is left alone, so repeated refusals can't keep pushing the refresh
  // back.
  if (!timestamp_valid(state->refresh_time)) timestamp_set(state->refresh_time, INTERACTION_REFRESH_MS);
}

vector3 waypoint_world(vehicle_interaction_state* state, int waypoint, matrix33* orientation = nullptr) {
  vector3 p;
  matrix33 m;
  interaction_waypoint_transform(info_of(state), state->owner, waypoint, &p, &m);
  if (orientation) *orientation = m;
  return p;
}

// Finds the transition between the nodes at path_pos and path_pos + 1, and gives null when either
// is off the path or the table has no such pair. The index found is cached in the occupant, since
// the updates ask for the same move repeatedly.
const vehicle_interaction_transition* move_transition(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  const int current = interaction_path_node(state, index, o.path_pos);
  const int next = interaction_path_node(state, index, o.path_pos + 1);
  if (current < 0 || next < 0) return nullptr;
  const vehicle_interaction_transition* t =
      interaction_find_transition(info_of(state), &o.transition_cache, current, next);
  // A cached index from another move is looked up again.
  if (t && (t->from != current || t->to != next)) {
    // The cache has to be emptied first, otherwise the lookup could answer from the same stale
    // index again.
    o.transition_cache = -1;
    t = interaction_find_transition(info_of(state), &o.transition_cache, current, next);
  }
  return t;
}

const transition_interaction* find_interaction(const vehicle_interaction_transition* t, int action) {
  // A null transition skips the loop and gives null, so callers can pass on the result of
  // move_transition unchecked.
  for (int i = 0; t && i < t->interaction_count; ++i)
    if (t->interactions[i].action == action) return &t->interactions[i];
  return nullptr;
}

// Null stands for every reason not to handle a door: no part named, an index beyond the model, no
// model present, a part of another kind, or a door without a hinge. open_door_start then goes
// straight to the move.
vehicle_part* hinged_door(vehicle* v, int part) {
  if (!v || !v->model_present || part < 0 || static_cast<uint32_t>(part) >= v->model.part_count) return nullptr;
  vehicle_part* p = &v->model.parts[part];
  return vehicle_part_def_is(p->def, VEHICLE_PART_DOOR) && p->def->has_hinge ? p : nullptr;
}

bool last_move(vehicle_interaction_state* state, int index) {
  const vehicle_occupant& o = state->occupants[index];
  return o.path_pos + 1 >= o.path_end;
}

// A carried character whose move ends with no animation playing (none could start, or the last
// carry came before its end) stands on the move's target, as the aligned animation would have
// left it: released where it sat, it would stand inside the vehicle's body.
void land_on_target(vehicle_interaction_state* state, int index) {
  const vehicle_occupant& o = state->occupants[index];
  human* h = human_at(state, index);
  if (!h || o.to_waypoint < 0 || (o.placement != PLACEMENT_SNAPPED && o.placement != PLACEMENT_CARRIED)) return;
  matrix33 m;
  const vector3 p = waypoint_world(state, o.to_waypoint, &m);
  h->set_transform(p, m, true);
}

// The move is over: the occupant stands at `to_waypoint` and chooses again.
void finish_move(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  // Claims are given up while path_pos still names the move that has just ended; the line below
  // changes which nodes count as current and next.
  interaction_give_up_claims(state, index);
  if (o.path_pos < o.path_end) ++o.path_pos;
  timestamp_set(o.timer, INTERACTION_STEP_MS);
  // Both ends now name the node he stands on, so an interruption before the next move sends him
  // back here and not to the start of the old move.
  o.from_waypoint = o.to_waypoint;
  o.moving = 0;
  o.transition_cache = -1;
  vehicle_occupant_set_state(state, index, OCCUPANT_STATE_AT_WAYPOINT);
}

void set_controller_flag(human* h, uint32_t flag, bool on) {
  if (!h || !h->controller) return;
  h->controller->flags = on ? (h->controller->flags | flag) : (h->controller->flags & ~flag);
}

bool character_streamed(const human* h) { return h->flags_b & OBJECT_B_STREAMED_IN; }

// Ejection (action 7) through the leaving code, which starts the action with its ragdoll mode.
void eject(vehicle_interaction_state* state, int index, int ragdoll_mode) {
  vehicle_occupant_eject(state, index, ragdoll_mode);
  // The action is set here only if the leaving code has not already done so, so the ejection isn't
  // started a second time.
  if (state->occupants[index].action != OCCUPANT_ACTION_EJECT)
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_EJECT);
}

// ---- state 2: standing at a waypoint ----

void settle_character(human* h) {
  const bool exempt = (!object_is_player(h) && h->movement_state == HUMAN_ACTION_STATE_COVER && !h->is_dead()) ||
                      h->ragdoll_state == HUMAN_RAGDOLL_SIMULATED || h->ragdoll_state == HUMAN_RAGDOLL_GETTING_UP;
  if (exempt) return;
  const int mode = h->move_mode;
  if (mode != 0) {
    h->previous_move_mode = mode;
    h->move_direction = vector3{};
  }
  h->move_mode = 0;
  h->move_kind = 0;
  // Modes 2 to 5 keep their pending move request; the mode itself has been zeroed above, so the
  // test needs the saved copy.
  if (mode < 2 || mode > 5) human_clear_move_request(h, OBJECT_HANDLE_NONE);
}

// The step after a plain "Short Range" node (or a turret-placed gunner's) into an "Enter Node" is skipped.
bool skips_next(vehicle_interaction_state* state, int index) {
  const vehicle_occupant& o = state->occupants[index];
  const int current = interaction_path_node(state, index, o.path_pos);
  const int next = interaction_path_node(state, index, o.path_pos + 1);
  return node_type(state, next) == VEHICLE_NODE_ENTER &&
         (plain_with(state, current, VEHICLE_NODE_SHORT_RANGE) || o.turret_placed);
}

// Settles the character, then tries the shortcuts in order: straight into the seat, popping out,
// skipping a node. Each of them returns, since it has already chosen another action or state; only
// an occupant who really waits here reaches the holstering and the seat pose.
void at_waypoint_start(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  human* h = human_at(state, index);
  o.state = OCCUPANT_STATE_AT_WAYPOINT;
  o.transition_cache = -1;
  if (h) {
    if (anim_controller* c = controller_of(h); c && c->player >= 0) anim_player_clear(c->player, false);
    settle_character(h);
  }
  // open_door_start sets this flag and the immediate exit flag together when a move has no
  // transition, so the same dead end seats someone boarding and pops out someone leaving.
  if (!leaving(state, index) && (o.request_flags & REQUEST_GET_IN)) {
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_GET_IN);
    return;
  }
  if (leaving(state, index) && (o.exit_flags & EXIT_IMMEDIATE)) {
    vehicle_occupant_pop_out(state, index);
    return;
  }
  if (skips_next(state, index) && o.path_pos + 1 <= o.path_end) {
    ++o.path_pos;
    // Starts this state afresh so that the new position gets the same checks, including another
    // skip. The test against path_end keeps path_pos from running past the path.
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_AT_WAYPOINT);
    return;
  }
  if (h && !leaving(state, index)) human_holster_weapon(h);
  const int current = interaction_path_node(state, index, o.path_pos);
  // On a seat node the sitting state is blended in already here, provided a transition or the seat
  // has supplied a ride animation.
  if (h && node_type(state, current) == VEHICLE_NODE_SEAT && o.ride_anim >= 0)
    if (anim_controller* c = controller_of(h))
      anim_controller_set_base_state(c, SEAT_STATE_BLEND, o.ride_anim, -1, -1, -1);
}

// Waits at a node until the next one may be entered. The tests run from final to temporary: path
// finished, time run out, node not his yet, node obstructed; only when all are passed does the
// door step begin. A plain return means asking again at the next update.
void at_waypoint_update(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  const bool out = leaving(state, index);
  const int next = interaction_path_node(state, index, o.path_pos + 1);
  if (next < 0 || o.path_pos > 4) {
    // At the path's end a running action may still use up the step timer before the switch to
    // seated or finished leaving; without an action or a valid timer the switch comes at once.
    if (o.action != OCCUPANT_ACTION_NONE && timestamp_valid(o.timer) && !timestamp_elapsed(o.timer)) return;
    vehicle_occupant_set_action(state, index, out ? OCCUPANT_ACTION_FINISH_LEAVING : OCCUPANT_ACTION_SEATED);
    return;
  }
  // The wait for a node is bounded. When it runs out the node is marked refused, then someone
  // boarding is put straight in and someone leaving begins leaving again. If that action is
  // already running it is not restarted.
  if (timestamp_elapsed(o.timer)) {
    if (!out) {
      refuse_node(state, next, WAYPOINT_REFUSED);
      vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_GET_IN);
    } else if (o.action != OCCUPANT_ACTION_BEGIN_LEAVING) {
      refuse_node(state, next, WAYPOINT_REFUSED);
      vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_BEGIN_LEAVING);
    }
    return;
  }
  // Dirty claims hold everyone back even where the node looks free, because ownership may change
  // when they are recomputed. The pass recomputes before it runs the occupants, so the earliest
  // start is the next pass.
  if (!interaction_node_free_for(state, next, index) || (state->flags & INTERACTION_CLAIMS_DIRTY)) {
    if (owner_of(state, next) < 0) state->flags |= INTERACTION_CLAIMS_DIRTY;
    return;
  }
  // Relies on the order of the node types: those from VEHICLE_NODE_ENTER upward are probed against
  // the world before use. When the probe reports something, a boarder without an action goes back
  // to the approach and a leaver gets a new exit plan.
  if (node_type(state, next) >= VEHICLE_NODE_ENTER && interaction_probe_outer_node(state, next)) {
    if (!out && o.action == OCCUPANT_ACTION_NONE)
      vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_APPROACH);
    else if (out)
      interaction_plan_exit(state, index);
    return;
  }
  // missing: the lowering of walkers, of vehicles with their own rig and of turret-topped seats;
  // there is none to wait for.
  if (plain_with(state, next, VEHICLE_NODE_RESTRICT_VERTICAL)) {
    const int after = interaction_path_node(state, index, o.path_pos + 2);
    // A move onto such a node is carried on to the node beyond (see set_move_ends), so he has to
    // own that one too before he starts. Otherwise he could be carried onto a node claimed by
    // someone else.
    if (after >= 0 && owner_of(state, after) != index) return;
  }
  vehicle_occupant_set_state(state, index, OCCUPANT_STATE_OPEN_DOOR);
}

// ---- state 3: opening the door ----

// Whether the move's animation opens its door as it plays (it carries a "door start" marker). A
// character without a rig (or a stand-in) cannot tell and is taken to open it as it goes.
bool opens_door_itself(human* h, int action) {
  anim_controller* c = stand_in_of(h) ? nullptr : controller_of(h);
  if (!c) return true;
  const int anim = anim_controller_find_anim(c, action, c->anim_group);
  const int marker = anim_marker_name_find(MARKER_NAMES[INTERACTION_MARKER_DOOR_START]);
  return anim >= 0 && marker >= 0 && anim_has_marker(anim, marker);
}

// Decides how the door gets out of the way: no door or one already open goes to the move; a clip
// of its own is played here; a move clip with a door marker opens it on the way; failing all that
// the door swings by itself. The order matters, as the later cases assume a hinged door that is
// still shut.
void open_door_start(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  vehicle* v = state->owner;
  o.state = OCCUPANT_STATE_OPEN_DOOR;
  if (skips_next(state, index)) {
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_MOVE);
    return;
  }
  const vehicle_interaction_transition* t = move_transition(state, index);
  if (!t) {
    // Both flags are set without asking which way he is going: at_waypoint_start looks at the
    // first only when boarding and at the second only when leaving.
    o.request_flags |= REQUEST_GET_IN;
    o.exit_flags |= EXIT_IMMEDIATE;
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_AT_WAYPOINT);
    return;
  }
  vehicle_part* door = hinged_door(v, t->door_part);
  if (!door) {
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_MOVE);
    return;
  }
  // Assigning the field directly, without vehicle_occupant_set_state, skips the settling and
  // shortcuts of at_waypoint_start; he simply goes on in at_waypoint_update, whose timer still
  // limits the wait.
  if (v->info && vehicle_is_apc(v->info) && find_interaction(t, ACTION_CLOSED_DOOR)) {
    if (vehicle_door_reserve(state, t, index))
      o.state = OCCUPANT_STATE_AT_WAYPOINT;  // waits for the door
    else
      vehicle_occupant_set_state(state, index, OCCUPANT_STATE_MOVE);
    return;
  }
  // More than 0.6 of the hinge's travel counts as open enough to pass, so the opening clip is not
  // played again on returning here after it.
  if (door->door_hinge_value > 0.6f && !(door->flags & VEHICLE_PART_DETACHED)) {
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_MOVE);
    return;
  }
  if (const transition_interaction* open = find_interaction(t, ACTION_OPEN_DOOR)) {
    // Recorded before the clip starts because vehicle_occupant_sync_door matches the clip to this
    // part and returns early while it is -1.
    o.transition_door = t->door_part;
    if (play_anim(human_at(state, index), open->anim_action)) return;
    // Without its animation the door swings open by itself and the move follows, rather than
    // coming back here every frame until the step timer gives up.
    vehicle_door_use_open(state, t, index, DOOR_SECONDS);
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_MOVE);
    return;
  }
  const transition_interaction* move = find_interaction(t, ACTION_TRANSITION);
  if (move && opens_door_itself(human_at(state, index), move->anim_action)) {
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_MOVE);
    return;
  }
  vehicle_door_use_open(state, t, index, DOOR_SECONDS);
  // With a skip entry there is no clip to wait for, so the move follows at once. Otherwise he goes
  // back to the waypoint and comes through here again until the hinge has passed 0.6.
  vehicle_occupant_set_state(state, index,
                             find_interaction(t, ACTION_SKIP) ? OCCUPANT_STATE_MOVE : OCCUPANT_STATE_AT_WAYPOINT);
}

// Opens the move's door over the marker span of its animation.
void open_by_markers(vehicle_interaction_state* state, int index, const interaction_move_anim& a) {
  // The door takes as long to swing as the hand takes in the clip: markers at 0.4 and 0.9 give 0.5
  // seconds. Equal or reversed times fall back to DOOR_SECONDS, which keeps the duration positive.
  const float span = a.markers[INTERACTION_MARKER_DOOR_END] - a.markers[INTERACTION_MARKER_DOOR_START];
  vehicle_door_use_open(state, move_transition(state, index), index, span > 0.0f ? span : DOOR_SECONDS);
}

void camera_marker(vehicle_interaction_state* state, int index, human* h) {
  if (leaving(state, index))
    vehicle_camera_to_human(h);
  else
    vehicle_camera_to_vehicle(h, state->owner);
}

void open_door_update(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  human* h = human_at(state, index);
  const interaction_move_anim a = read_anim(h);
  // The end of the clip leads back to the waypoint and not straight to the move, so claims and
  // obstructions are looked at again after the time spent on the door.
  if (!a.playing) {
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_AT_WAYPOINT);
    return;
  }
  if (marker_hit(a, INTERACTION_MARKER_CAMERA)) camera_marker(state, index, h);
  // From this marker on he is placed relative to the vehicle although the move has not begun yet,
  // because the clip itself has him take hold of it.
  if (marker_hit(a, INTERACTION_MARKER_RELATIVE_SPACE)) {
    o.attached = 1;
    o.placement = PLACEMENT_CARRIED;
  }
  if (marker_hit(a, INTERACTION_MARKER_DOOR_START)) open_by_markers(state, index, a);
}

// ---- state 4: the move ----

// `from_waypoint` back and `to_waypoint` forward over plain "Restrict Vertical Access" nodes.
void set_move_ends(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  int from = o.path_pos, to = o.path_pos + 1;
  while (from > 0 && plain_with(state, interaction_path_node(state, index, from), VEHICLE_NODE_RESTRICT_VERTICAL))
    --from;
  while (to < o.path_end && plain_with(state, interaction_path_node(state, index, to), VEHICLE_NODE_RESTRICT_VERTICAL))
    ++to;
  o.from_waypoint = static_cast<int8_t>(interaction_path_node(state, index, from));
  o.to_waypoint = static_cast<int8_t>(interaction_path_node(state, index, to));
}

// A skip: the path advances at once.
void skip_step(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  ++o.path_pos;
  timestamp_set(o.timer, INTERACTION_STEP_MS);
  const int node = interaction_path_node(state, index, o.path_pos);
  // A restricted node is passed without placing him, since he is not meant to stand there;
  // path_pos has advanced all the same. On other nodes he is put on the node at once and both ends
  // are set to it.
  if (node >= 0 && !plain_with(state, node, VEHICLE_NODE_RESTRICT_VERTICAL)) {
    o.from_waypoint = o.to_waypoint = static_cast<int8_t>(node);
    o.placement = PLACEMENT_SNAPPED;
    if (human* h = human_at(state, index)) {
      matrix33 m;
      const vector3 p = waypoint_world(state, node, &m);
      h->set_transform(p, m, true);
    }
  }
  vehicle_occupant_set_state(state, index, OCCUPANT_STATE_AT_WAYPOINT);
}

// Climbing into a seat: he counts as seated, so that the on-foot base-state choice lets go, and the
// seat's state plays under the climb; the clip then ends in the sitting pose rather than standing
// him up through the roof until the ride starts.
void sit_down_under_climb(human* h, const vehicle_occupant& o) {
  anim_controller* c = controller_of(h);
  if (!c || o.ride_anim < 0) return;
  human_set_action_state(h, HUMAN_ACTION_SEATED, 0, 0.0f);
  // Setting a state that is already the base would start its blend over, so it is set only when it
  // differs.
  if (!anim_controller_base_is(c, o.ride_anim))
    anim_controller_set_base_state(c, SEAT_STATE_BLEND, o.ride_anim, -1, -1, -1);
}

// Prepares everything the carrying and move_update rely on, then starts the clip. Ownership is
// tested again although at_waypoint_update did so, because the door step in between can last many
// passes. A closed-door clip is preferred over the plain transition, then a skip; with none of
// these the move counts as done at once.
void move_start(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  human* h = human_at(state, index);
  o.state = OCCUPANT_STATE_MOVE;
  const int current = interaction_path_node(state, index, o.path_pos);
  const int next = interaction_path_node(state, index, o.path_pos + 1);
  if (next < 0 || owner_of(state, next) != index) {
    state->flags |= INTERACTION_CLAIMS_DIRTY;
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_AT_WAYPOINT);
    return;
  }
  const vehicle_interaction_transition* t = move_transition(state, index);
  if (node_type(state, next) == VEHICLE_NODE_SEAT) vehicle_clear_doorway_bodies(state, next);
  // The seat is freed as the way out begins, not at its end, so it does not stay taken for the
  // length of the exit.
  if (leaving(state, index) && o.seat >= 0) vehicle_seat_vacate(state, index, o.seat);
  o.placement = PLACEMENT_CARRIED;
  if (h) h->look_target = OBJECT_HANDLE_NONE;
  if (t && o.transition_door < 0) o.transition_door = t->door_part;
  // Comes after the line that fills in the door: on the upside-down exit the door is dropped
  // again, so vehicle_occupant_sync_door won't change the clip's speed to suit it.
  if (node_type(state, current) == VEHICLE_NODE_EXIT_UPSIDE_DOWN) o.transition_door = -1;
  const transition_interaction* play = find_interaction(t, ACTION_CLOSED_DOOR);
  if (!play) play = find_interaction(t, ACTION_TRANSITION);
  if (!play && find_interaction(t, ACTION_SKIP)) {
    skip_step(state, index);
    return;
  }
  if (!play) {
    finish_move(state, index);
    return;
  }
  stop_anim(h, 0);
  // The result is not needed: if nothing starts, move_update finds nothing playing, puts him on
  // the target and finishes the move. That requires the ends set on the next line, which is why
  // they are set in either case.
  play_anim(h, play->anim_action);
  set_move_ends(state, index);
  // The carrying aligns the animation to `from_waypoint` (vehicle_occupant_move_transform) and
  // keeps the vehicle's velocity on moves to the exits that leave it moving.
  o.move_progress = 0.0f;
  o.turning_to_skipped = 0;
  // missing: the sideways blend of moves to the onside exits (the interaction clips have no
  // sideways form and the slot takes no blend input).
  if (play->anim_state >= 0) o.ride_anim = play->anim_state;
  if (!leaving(state, index) && node_type(state, o.to_waypoint) == VEHICLE_NODE_SEAT) sit_down_under_climb(h, o);
}

// Step 5's release from the vehicle at the end of the last move.
void release_from_vehicle(vehicle_interaction_state* state, int index, human* h, const interaction_move_anim& a) {
  vehicle_occupant& o = state->occupants[index];
  vehicle* v = state->owner;
  const bool dive = node_type(state, o.to_waypoint) == VEHICLE_NODE_EXIT_DIVE;
  // Never negative, even if the clip has run slightly past its length.
  const float time_left = a.length > a.time ? a.length - a.time : 0.0f;
  if (!dive && h->orientation.up.y < 0.999f) {
    // Kept within -1 and 1 because rounding can push the value just outside, and acos would then
    // return NaN. The blend lasts longer the more he leans: lying flat, up is 0, so 1.57 * 0.3
    // gives about 0.47 seconds, plus the clip's remaining time.
    const float up = h->orientation.up.y < -1.0f ? -1.0f : (h->orientation.up.y > 1.0f ? 1.0f : h->orientation.up.y);
    human_movement_hooks_get().blend_up(h, vector3{0.0f, 1.0f, 0.0f}, std::acos(up) * 0.3f + time_left);
  }
  if (dive && object_is_player(h)) vehicle_occupants_all_out(v);
  // The vehicle itself does not count as something to stand on, since he is about to be let go by
  // it.
  const bool on_other = h->standing.object != OBJECT_HANDLE_NONE && h->standing.object != v->handle;
  if (on_other) {
    o.placement = PLACEMENT_OWN;
    set_controller_flag(h, CONTROLLER_IN_VEHICLE, false);
    // Leaning more than 60 degrees, or diving, he is thrown as a ragdoll; otherwise the clip stops
    // and he simply stands. The upside-down exit is excepted because leaning is normal there.
    if ((h->orientation.up.y < 0.5f || dive) && node_type(state, o.to_waypoint) != VEHICLE_NODE_EXIT_UPSIDE_DOWN) {
      eject(state, index, -1);
      timestamp_set(h->ragdoll_timer, 400);
      h->move_direction = vector3{};
    } else {
      stop_anim(h, 0);
      set_controller_flag(h, CONTROLLER_GROUND_SEEN, false);
    }
    return;
  }
  stop_anim(h, 0);
  o.placement = PLACEMENT_ROOT_MOTION;
  o.attached = 0;
  if (dive || h->orientation.up.y < UPSIDE_DOWN_UP_Y) {
    human_request_ragdoll(h, 0.3f, 0.1f, true);
    human_set_action_state(h, 2, 2, -1.0f);
    // The falling mode is set only if no ragdoll is simulated or getting up, so it doesn't
    // override a body that physics already moves.
    if (h->ragdoll_state != HUMAN_RAGDOLL_SIMULATED && h->ragdoll_state != HUMAN_RAGDOLL_GETTING_UP)
      human_set_move_mode(h, 5, 8);
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_FINISH_LEAVING);
    return;
  }
  // Ground below: along one second of free fall, and 4.9 m under the exit node.
  physics_hit_list hits;
  physics_ray_request fall;
  fall.from = h->position;
  // Position after one second without air drag: velocity plus half of 9.8 downward. Sinking at 2
  // m/s, the ray ends 6.9 m below him; moving sideways, it slants along with him, which is why the
  // second ray straight down from the exit node is cast as well.
  fall.to = h->position + h->velocity + vector3{0.0f, -0.5f * GRAVITY, 0.0f};
  fall.filter_info = COLLISION_INFO_HUMAN;
  physics_ray_request below;
  below.from = waypoint_world(state, o.to_waypoint);
  below.to = below.from + vector3{0.0f, -4.9f, 0.0f};
  below.filter_info = COLLISION_INFO_HUMAN;
  // Either ray finding ground is enough: he stays in the move and only the flag is set. With
  // neither he goes over to falling and the leaving action is finished at once.
  if (physics_ray_cast(&fall, &hits) || physics_ray_cast(&below, &hits)) {
    set_controller_flag(h, CONTROLLER_GROUND_SEEN, true);
    return;
  }
  human_set_action_state(h, 2, 2, -1.0f);
  human_set_move_mode(h, 5, 4);
  human_movement_hooks_get().blend_up(h, vector3{0.0f, 1.0f, 0.0f}, 1.5f);
  vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_FINISH_LEAVING);
}

// Step 10: a player pushing the stick ends the move; a forbidden exit ejects.
bool release_marker(vehicle_interaction_state* state, int index, human* h) {
  vehicle_occupant& o = state->occupants[index];
  if (object_is_player(h)) {
    if (h->ragdoll_state != HUMAN_RAGDOLL_SIMULATED && h->ragdoll_state != HUMAN_RAGDOLL_GETTING_UP)
      human_set_move_mode(h, 1, 0);
    float strafe = 0.0f, move = 0.0f;
    interaction_move_stick(&strafe, &move);
    // A dead zone, so a stick resting slightly off centre doesn't cut the move short. The five
    // frames let the clip blend into walking.
    if (std::fabs(strafe) > 0.2f || std::fabs(move) > 0.2f) {
      stop_anim(h, 5);
      finish_move(state, index);
      return true;
    }
  }
  const int exit = interaction_path_node(state, index, o.path_end);
  const int type = node_type(state, exit);
  // A cost of 255 marks an exit kind as forbidden. The exit was chosen earlier, so its kind can
  // have become forbidden during the move; the costs are ranked again at the start of move_update.
  if (type >= 0 && type < VEHICLE_EXIT_COST_KINDS && state->exit_costs[type] == 255) {
    eject(state, index, -1);
    // True only if the ejection has really moved him out of this state; otherwise move_update goes
    // on with its later steps.
    return o.state != OCCUPANT_STATE_MOVE;
  }
  return false;
}

// The step after this move will be skipped by state 2: the move goes to a plain "Short Range" node
// (or the gunner was turret-placed) and the node after it is an "Enter Node".
bool skips_after(vehicle_interaction_state* state, int index) {
  const vehicle_occupant& o = state->occupants[index];
  const int next = interaction_path_node(state, index, o.path_pos + 1);
  const int after = interaction_path_node(state, index, o.path_pos + 2);
  return node_type(state, after) == VEHICLE_NODE_ENTER &&
         (plain_with(state, next, VEHICLE_NODE_SHORT_RANGE) || o.turret_placed);
}

// Step 9: a glass door part of the move shatters at the character's eye point. False (the update
// stops) when the move has no door part or the model is gone.
bool impact_start(vehicle_interaction_state* state, int index, human* h) {
  const vehicle_interaction_transition* t = move_transition(state, index);
  vehicle* v = state->owner;
  if (!t || t->door_part < 0 || !v->model_present) return false;
  if (static_cast<uint32_t>(t->door_part) >= v->model.part_count) return false;
  vehicle_part* part = &v->model.parts[t->door_part];
  // A door that is not glass has nothing to shatter, but the rest of the update still goes on.
  if (!(part->flags & VEHICLE_PART_GLASS)) return true;
  vector3 eye;
  human_get_eye_point(h, &eye);
  // Points from the eye to the part, so the direction follows from where he looks and not from the
  // part's own orientation.
  const vector3 normal = vector3_normalized_safe(part->world_position - eye);
  vehicle_part_shatter(part, v, &normal);
  return true;
}

// Runs the move from a single reading of the animation: its markers first, then giving up claims,
// then the early end of a move that has another after it. Several steps can change the state or
// action, so each of them is followed by a test or a return; carrying on would apply this move's
// markers to a state that has already been left.
void move_update(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  human* h = human_at(state, index);
  if (!h) return;
  const bool out = leaving(state, index);
  if (out) {
    // Ranking the exits can itself take him out of the move, hence the look at the state right
    // after it.
    vehicle_rank_exit_kinds(state);
    if (o.state != OCCUPANT_STATE_MOVE) return;
  }
  const interaction_move_anim a = read_anim(h);
  if (!a.playing) {
    land_on_target(state, index);
    finish_move(state, index);
    return;
  }
  const bool last = last_move(state, index);
  if (marker_hit(a, INTERACTION_MARKER_CAMERA)) camera_marker(state, index, h);
  if (node_type(state, o.to_waypoint) == VEHICLE_NODE_EXIT_DIVE && o.moving &&
      h->ragdoll_state != HUMAN_RAGDOLL_REQUESTED)
    human_request_ragdoll(h, 0.5f, 0.1f, false);
  if (marker_hit(a, INTERACTION_MARKER_RELATIVE_SPACE)) {
    // The marker switches between the two spaces: someone placed on his own is taken along by the
    // vehicle, and someone already carried is let go, but only on the last move of the path.
    if (o.placement == PLACEMENT_OWN) {
      o.attached = 1;
      o.placement = PLACEMENT_CARRIED;
      set_controller_flag(h, CONTROLLER_IN_VEHICLE, true);
    } else if (last) {
      release_from_vehicle(state, index, h, a);
      if (o.state != OCCUPANT_STATE_MOVE) return;
    }
  }
  // From here physics takes over: the clip stops, the vehicle no longer carries him and a ragdoll
  // is asked for. `a` is a copy, so the markers below are still judged by the reading taken before
  // the stop.
  if (marker_hit(a, INTERACTION_MARKER_GRAVITY_START)) {
    set_controller_flag(h, CONTROLLER_IN_VEHICLE, false);
    stop_anim(h, 0);
    o.placement = PLACEMENT_ROOT_MOTION;
    human_request_ragdoll(h, 0.5f, 0.1f, false);
  }
  if (marker_hit(a, INTERACTION_MARKER_DOOR_START)) {
    open_by_markers(state, index, a);
    if (node_type(state, o.to_waypoint) == VEHICLE_NODE_EXIT_UPSIDE_DOWN) {
      o.transition_door = -1;
      set_controller_flag(h, CONTROLLER_IN_VEHICLE, false);
    }
  }
  if (marker_hit(a, INTERACTION_MARKER_DOOR_CLOSE_START) && o.door_use >= 0 && o.door_use < VEHICLE_DOOR_USES_MAX) {
    vehicle_door_use& use = state->door_uses[o.door_use];
    // A use held open is put back to plain open before it is asked to close.
    if (use.state == DOOR_USE_HELD_OPEN) use.state = DOOR_USE_OPEN;
    const float span = a.markers[INTERACTION_MARKER_DOOR_CLOSE_END] - a.markers[INTERACTION_MARKER_DOOR_CLOSE_START];
    vehicle_door_use_close(state, o.door_use, span > 0.0f ? span : DOOR_SECONDS);
    // With the use dropped, vehicle_occupant_sync_door returns early and the clip's speed no
    // longer follows this door.
    o.door_use = -1;
  }
  if (marker_hit(a, INTERACTION_MARKER_IMPACT_START) && !impact_start(state, index, h)) return;
  if (out && marker_hit(a, INTERACTION_MARKER_RELEASE_MOVEMENT) && release_marker(state, index, h)) return;
  if (!o.moving) {
    const float away = vector3_length_squared(h->position - waypoint_world(state, o.from_waypoint));
    // Counts as under way after a third of a second, or after a fifth if he is already more than
    // 0.2 m from the start (0.04 is the square). Until then the claims are kept, so that nobody
    // takes a node he is still standing on.
    if (a.time > 10.0f * FRAME || (a.time > 6.0f * FRAME && away > 0.04f)) {
      interaction_give_up_claims(state, index);
      o.moving = 1;
    }
  }
  // The last move plays to its very end and finishes above when nothing plays any more; only moves
  // with a successor are cut short below.
  if (last) return;
  const float time_left = a.length - a.time;
  if (!o.turning_to_skipped && time_left <= TURN_SECONDS && skips_after(state, index)) {
    o.turning_to_skipped = 1;  // the carrying turns the character (vehicle_occupant_move_transform)
    o.turret_placed = 0;
  }
  // Stops where the blend-out would begin, so the next move takes over in its place: a clip of 1.5
  // seconds with 0.2 of blend-out ends at 1.3. vehicle_occupant_move_transform uses the same end,
  // so he has arrived by then.
  if (time_left <= a.blend_out) {
    stop_anim(h, 0);
    finish_move(state, index);
  }
}

// ---- state 6: closing the door after getting in ----

void close_door_start(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  o.state = OCCUPANT_STATE_CLOSE_DOOR;
  const int seat = interaction_path_node(state, index, o.path_end);
  const int before = interaction_path_node(state, index, o.path_end - 1);
  // A cache of its own, because the occupant's cache belongs to the move at path_pos, while this
  // looks up the last step of the path.
  int8_t cache = -1;
  const vehicle_interaction_transition* t = interaction_find_transition(info_of(state), &cache, before, seat);
  const transition_interaction* close = find_interaction(t, ACTION_CLOSE_DOOR);
  if (!close) {
    vehicle_door_use_close(state, o.door_use, DOOR_SECONDS);
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_RIDE);
    return;
  }
  o.transition_door = t->door_part;
  if (play_anim(human_at(state, index), close->anim_action)) return;
  // Without its animation the door is pulled shut at once (the update would only see nothing playing).
  vehicle_door_use_close(state, o.door_use, DOOR_SECONDS);
  o.door_use = -1;
  vehicle_occupant_set_state(state, index, OCCUPANT_STATE_RIDE);
}

void close_door_update(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  const interaction_move_anim a = read_anim(human_at(state, index));
  // Looked at before the test for an ended clip, so a marker that fires in the same reading as the
  // end still closes the door before the ride begins.
  if (marker_hit(a, INTERACTION_MARKER_DOOR_CLOSE_START)) {
    const float span = a.markers[INTERACTION_MARKER_DOOR_CLOSE_END] - a.markers[INTERACTION_MARKER_DOOR_CLOSE_START];
    vehicle_door_use_close(state, o.door_use, span > 0.0f ? span : DOOR_SECONDS);
    o.door_use = -1;
  }
  if (!a.playing) vehicle_occupant_set_state(state, index, OCCUPANT_STATE_RIDE);
}

// ---- the pass ----

// Step 4: entries of gone characters are released; riders of a tipped vehicle thrown out;
// staggered departures leave when their time comes.
void check_occupant(vehicle_interaction_state* state, int index, bool upside_down, bool tipped) {
  vehicle_occupant& o = state->occupants[index];
  vehicle* v = state->owner;
  human* h = human_at(state, index);
  // The put-in action is excepted from the streaming test, and below from the model test, since it
  // can be under way before character or model is there.
  if (!h || h->type != OBJECT_TYPE_HUMAN || h->is_being_destroyed() ||
      (!character_streamed(h) && o.action != OCCUPANT_ACTION_PUT_IN)) {
    vehicle_occupant_release(state, index);
    return;
  }
  if (!v->model_present && o.action != OCCUPANT_ACTION_PUT_IN && o.role != OCCUPANT_SEATED) {
    o.exit_flags |= EXIT_IMMEDIATE;
    vehicle_occupant_begin_leaving(state, index, true);
  } else if (o.role == OCCUPANT_SEATED && o.placement == PLACEMENT_CARRIED && !(v->veh_flags & VEH_F_OCCUPANTS_STAY)) {
    const int at = interaction_path_node(state, index, o.path_pos);
    const bool eject_node = node_flags(state, at) & VEHICLE_NODE_EJECT_ON_EXPLOSION;
    // On its side (up.y 0) the vehicle is tipped but not upside down: everyone but seat 0 is
    // thrown out. Past 135 degrees seat 0 goes as well, but only if its node has the eject flag.
    // Vehicles flagged to keep their occupants don't come this far.
    if ((upside_down && eject_node) || (tipped && o.seat != 0)) eject(state, index, 0);
  }
  if (o.must_leave && h->vehicle_held && (o.exit_flags & EXIT_STAGGERED) && timestamp_elapsed(h->vehicle_leave_timer)) {
    // Cleared before leaving begins, so the elapsed timer starts the departure once and not again
    // in the next pass.
    h->vehicle_held = 0;
    vehicle_occupant_begin_leaving(state, index, false);
  }
}

// Lets a step that asks for it run again in the same pass, so a chain of immediate transitions
// doesn't cost a pass per link. The inner loop settles the action first, because the state step
// depends on it.
void run_occupant(vehicle_interaction_state* state, int index) {
  vehicle* v = state->owner;
  for (int again = 0; again < RUN_AGAIN_MAX; ++again) {
    for (int inner = 0; inner < RUN_AGAIN_MAX; ++inner) {
      // Cleared before the call, so a flag seen afterwards can only come from this run.
      state->flags &= ~INTERACTION_RUN_AGAIN;
      vehicle_occupant_update_action(state, index);
      if (!(state->flags & INTERACTION_RUN_AGAIN)) break;
    }
    // Looked up anew in each round, since the action may just have released the occupant or
    // changed his entry.
    human* h = human_at(state, index);
    if (state->occupants[index].human != OBJECT_HANDLE_NONE && v->model_present && h && character_streamed(h))
      vehicle_occupant_update_state(state, index);
    if (!(state->flags & INTERACTION_RUN_AGAIN)) break;
  }
}

}  // namespace

void interaction_move_anim_stand_in(object_handle human, interaction_move_anim* anim) {
  g_stand_in_human = anim ? human : OBJECT_HANDLE_NONE;
  g_stand_in = anim;
}

void vehicle_interaction_update(vehicle* v) {
  vehicle_interaction_state* state = &v->interaction;
  // Cleared at the start and again at the end, so a ranking of the exits holds for this update
  // only and isn't carried into the next.
  state->flags &= ~INTERACTION_EXITS_RANKED;
  // An interaction state whose owner is not this vehicle is left alone, because the helpers reach
  // the vehicle through `owner`.
  if (v->is_being_destroyed() || state->owner != v) return;
  const float up = v->orientation.up.y;
  const bool upside_down = up < UPSIDE_DOWN_UP_Y;
  const bool tipped = up < TIPPED_UP_Y || upside_down;
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i)
    if (state->occupants[i].human != OBJECT_HANDLE_NONE) check_occupant(state, i, upside_down, tipped);
  interaction_refresh_outer_nodes(state);
  interaction_recompute_claims(state);
  // The handles are tested again because the check above may have released entries.
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i)
    if (state->occupants[i].human != OBJECT_HANDLE_NONE) run_occupant(state, i);
  state->flags &= ~INTERACTION_EXITS_RANKED;
}

void vehicles_interaction_pass(float frame_time) {
  // The doors swing and their uses time out first (step 2).
  vehicle_doors_pass(frame_time);
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i)
    if (vehicle* v = vehicle_from_object(w.objects[i])) vehicle_interaction_update(v);
}

void vehicle_occupant_stop_move_anim(vehicle_interaction_state* state, int index, int blend_frames) {
  if (state && index >= 0 && index < VEHICLE_OCCUPANTS_MAX) stop_anim(human_at(state, index), blend_frames);
}

// Breaks off a blocked step. Someone seated goes back to riding, someone boarding is put straight
// in, and someone leaving returns to the node he came from. A player interrupted for the second
// time while leaving is popped out, so a blocked exit can't hold him in a loop.
void vehicle_occupant_interrupt_move(int index, human* h, vehicle* v) {
  if (!v || index < 0 || index >= VEHICLE_OCCUPANTS_MAX) return;
  vehicle_interaction_state* state = &v->interaction;
  vehicle_occupant& o = state->occupants[index];
  vector3 velocity;
  vehicle_get_chassis_velocity(v, &velocity);
  // Below a speed of 1 the node he was heading for is marked blocked; in a faster vehicle the
  // interruption isn't held against the node. The target is the move's end, else the next path
  // node, else the seat he has claimed.
  if (vector3_length_squared(velocity) < 1.0f) {
    int target = o.to_waypoint >= 0 ? o.to_waypoint : interaction_path_node(state, index, o.path_pos + 1);
    if (target < 0) target = interaction_find_seat_waypoint(o.claimed_seat, v);
    refuse_node(state, target, WAYPOINT_BLOCKED);
  }
  if (o.role == OCCUPANT_SEATED) {
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_RIDE);
    return;
  }
  if (!leaving(state, index)) {
    o.request_flags |= REQUEST_GET_IN;
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_GET_IN);
    return;
  }
  stop_anim(h, 0);
  // Turned round before the state change, so that the waypoint state starts from the node he left
  // and not from the one he failed to reach.
  o.to_waypoint = o.from_waypoint;
  o.moving = 0;
  if (h && (o.exit_flags & EXIT_INTERRUPTED) && object_is_player(h)) {
    vehicle_occupant_pop_out(state, index);
    return;
  }
  o.exit_flags |= EXIT_INTERRUPTED;
  o.timer = timestamp{};
  if (o.seat >= 0) vehicle_seat_vacate(state, index, o.seat);
  vehicle_occupant_set_state(state, index, OCCUPANT_STATE_AT_WAYPOINT);
}

namespace {

float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// Step 5's target times: false when the markers give none (rate 1.0); `forget` tells whether the
// move should forget its door then.
bool door_target_times(vehicle_occupant& o, human* h, const interaction_move_anim& an, const vehicle_part* door,
                       float r, float n, float* a, float* b, bool* forget) {
  // Converts the door's position into clip time, for the opening span first and then for the
  // closing one. `a` is the time that fits the hinge now and `b` the time that fits it a frame
  // later. With markers at 0.2 and 0.6, a hinge at 0.25 gives 0.3, and one expected at 0.3 gives
  // 0.32.
  const float t = an.time;
  const float s = an.markers[INTERACTION_MARKER_DOOR_START], e = an.markers[INTERACTION_MARKER_DOOR_END];
  bool use_close = false;
  *forget = true;
  if (s >= 0.0f && e > s) {
    *forget = false;
    if (r > 0.6f) {
      // While the door is being opened, a door more than a fifth ahead of the clip makes the rest
      // of the clip pointless: with r at 0.8 and the clip half through its span, 0.5 is below 0.6
      // and it blends out over six frames.
      if (o.state == OCCUPANT_STATE_OPEN_DOOR && (t - s) / (e - s) < r - 0.2f) stop_anim(h, 6);
      // The clip is still further from its start marker than the door has opened, so it may run
      // freely. With markers at 0.5 and 0.9, time 0.1 gives 1.0, above an r of 0.2; at 0.45 it is
      // 0.125 and the clip is tied to the door.
      use_close = true;
    } else if (t < s && r < (s - t) / (e - s)) {
      use_close = true;
    } else {
      *a = door->door_hinge_value * (e - s) + s;
      *b = n * (e - s) + s;
      return true;
    }
  }
  const float c = an.markers[INTERACTION_MARKER_DOOR_CLOSE_START], f = an.markers[INTERACTION_MARKER_DOOR_CLOSE_END];
  if (c >= 0.0f && f > c && r <= 0.9f) {
    if (t < c && 1.0f - r < (c - t) / (f - c)) {
      *forget = false;
      return false;
    }
    *a = door->door_hinge_value * (f - c) + c;
    *b = n * (f - c) + c;
    return true;
  }
  *forget = !use_close;
  return false;
}

}  // namespace

// Adjusts the clip's speed to the real door, so that hand and door stay together although physics
// can slow the door down. It also notices a door that is stuck and breaks the step off.
void vehicle_occupant_sync_door(int index, human* h, vehicle* v) {
  if (!v || !h || index < 0 || index >= VEHICLE_OCCUPANTS_MAX) return;
  vehicle_interaction_state* state = &v->interaction;
  vehicle_occupant& o = state->occupants[index];
  if (!controller_of(h) && !stand_in_of(h)) return;
  if (o.transition_door < 0 || o.door_use < 0 || o.door_use >= VEHICLE_DOOR_USES_MAX) return;
  vehicle_door_use& use = state->door_uses[o.door_use];
  const interaction_move_anim an = read_anim(h);
  if (use.state == DOOR_USE_RESERVED) {
    // A reservation only keeps the door for someone passing it closed; halfway through the clip it
    // is cleared, so that others can use the door.
    if (an.length > 0.0f && an.time > 0.5f * an.length) {
      use = vehicle_door_use{};
      o.door_use = -1;
    }
    return;
  }
  // The use belongs to another part than the one this move watches, so its hinge says nothing
  // about the clip.
  if (use.door_part != o.transition_door) return;
  if (!v->model_present || static_cast<uint32_t>(o.transition_door) >= v->model.part_count) return;
  const vehicle_part* door = &v->model.parts[o.transition_door];
  if (door->flags & VEHICLE_PART_DETACHED) {
    o.transition_door = -1;
    // The rate is put back to normal first, because with the door forgotten this function returns
    // early and would leave the clip at its last slowed speed.
    set_rate(h, 1.0f);
    return;
  }
  // Hinge travel per frame at 30 frames a second. A speed of 3 gives 0.1: a hinge at 0.1 is
  // expected at 0.2, and a progress of 0.8 becomes an r of 0.8 - 0.1 - 0.2 = 0.5, a little behind
  // what was asked of the door.
  const float d = door->door_speed / 30.0f;
  const float n = clamp01(door->door_hinge_value + d);
  const float r = clamp01(clamp01(door->door_progress - d) - 2.0f * d);
  if (use.state == DOOR_USE_OPEN && door->door_hinge_value < 0.75f) {
    if (door->door_hinge_value >= 0.02f) {
      const bool still =
          door->body == BODY_NONE || vector3_length_squared(physkit_body_get_linear_velocity(door->body)) < 0.09f;
      // The hinge lags more than 0.3 behind and the part moves slower than 0.3: something holds
      // the door. In the example above 0.5 - 0.1 is 0.4, so the step is broken off if the door is
      // still. A door without a body counts as still.
      if (r - door->door_hinge_value > 0.3f && still) {
        vehicle_occupant_interrupt_move(index, h, v);
        return;
      }
    } else if (timestamp_time_since(use.time) > 600) {
      vehicle_occupant_interrupt_move(index, h, v);
      return;
    }
  }
  float a = 0.0f, b = 0.0f;
  bool forget = false;
  if (!door_target_times(o, h, an, door, r, n, &a, &b, &forget)) {
    set_rate(h, 1.0f);
    if (forget) o.transition_door = -1;
    return;
  }
  // The rate that would bring the clip to `b` within one frame, kept between 0.1 and 1.1 so that
  // it neither stops nor visibly rushes. At time 0.29 with `b` 0.32 it is 0.9.
  float rate = (b - an.time) * 30.0f;
  rate = rate < 0.1f ? 0.1f : (rate > 1.1f ? 1.1f : rate);
  // A clip ahead of the door crawls at 0.1 until the door catches up. Otherwise the new rate is
  // mixed with the old one against jerks: 0.9 at a current rate of 1.0 gives 0.7 * 0.9 + 0.3 =
  // 0.93.
  rate = a < an.time ? 0.1f : 0.7f * rate + 0.3f * an.rate;
  set_rate(h, rate);
}

// Fills in the start and update functions of the four states handled here and leaves the other
// rows of the table untouched.
void interaction_pass_register_rows() {
  occupant_step_row* states = vehicle_occupant_state_rows();
  states[OCCUPANT_STATE_AT_WAYPOINT] = {at_waypoint_start, at_waypoint_update};
  states[OCCUPANT_STATE_OPEN_DOOR] = {open_door_start, open_door_update};
  states[OCCUPANT_STATE_MOVE] = {move_start, move_update};
  states[OCCUPANT_STATE_CLOSE_DOOR] = {close_door_start, close_door_update};
}

// Computes where the carried character belongs, from the clip's time and the waypoints' present
// places, so he follows a vehicle that moves meanwhile. On false the outputs are not written. It
// also stores the progress in the occupant, so it is not a pure query.
bool vehicle_occupant_move_transform(vehicle_interaction_state* state, int index, vector3* position,
                                     matrix33* orientation) {
  if (!state || index < 0 || index >= VEHICLE_OCCUPANTS_MAX) return false;
  vehicle_occupant& o = state->occupants[index];
  if (o.state != OCCUPANT_STATE_MOVE || o.from_waypoint < 0 || o.to_waypoint < 0) return false;
  const interaction_move_anim a = read_anim(human_at(state, index));
  if (!a.playing || !(a.length > 0.0f)) return false;
  // A move that is not the path's last ends at its blend-out (move_update's step 13).
  const float end = last_move(state, index) ? a.length : a.length - a.blend_out;
  // With length 2.0 and blend-out 0.5 the end is 1.5, so time 0.75 gives 0.5. An end of zero or
  // less, where the blend-out is as long as the clip, counts as arrived and avoids the division.
  const float t = end > 0.0f ? std::clamp(a.time / end, 0.0f, 1.0f) : 1.0f;
  o.move_progress = t;
  matrix43 from, to, at;
  from.position = waypoint_world(state, o.from_waypoint, &from.orientation);
  to.position = waypoint_world(state, o.to_waypoint, &to.orientation);
  matrix43_interpolate(at, from, to, t);
  const int enter = interaction_path_node(state, index, o.path_pos + 2);
  if (o.turning_to_skipped && enter >= 0) {
    matrix43 turned = at;
    waypoint_world(state, enter, &turned.orientation);
    // Grows from 0 to 1 over the clip's last 0.3 seconds: with 0.1 left it is 0.67. Since `turned`
    // differs from `at` only in orientation, he turns toward the skipped node without being
    // shifted to it.
    const float turn = std::clamp((TURN_SECONDS - (a.length - a.time)) / TURN_SECONDS, 0.0f, 1.0f);
    matrix43_interpolate(at, at, turned, turn);
  }
  *position = at.position;
  *orientation = at.orientation;
  return true;
}

bool vehicle_occupant_move_keeps_velocity(vehicle_interaction_state* state, int index) {
  if (!state || index < 0 || index >= VEHICLE_OCCUPANTS_MAX) return false;
  const vehicle_occupant& o = state->occupants[index];
  if (o.state != OCCUPANT_STATE_MOVE) return false;
  const int type = node_type(state, o.to_waypoint);
  // Diving and the upside-down exit are not among these kinds, so for them the answer is false.
  return type == VEHICLE_NODE_EXIT || type == VEHICLE_NODE_EXIT_MOVING || type == VEHICLE_NODE_EXIT_MOVING_REVERSE;
}
