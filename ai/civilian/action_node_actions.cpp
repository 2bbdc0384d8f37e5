/*
 * Carries a character through the use of an action node, a spot with an entry point, a facing, an
 * animation and perhaps a prop, in four planner actions: walk there, attach, stay for the use
 * time, detach. Goto and enter work on the first node of the character's claimed list, do and exit
 * on the node it is attached to. They share the pedestrian record, whose step_timer and flag_a are
 * reused with different meanings, so a newly started step sets what it reads later. Enter and exit
 * hold the plan lock while they run.
 */
#include "ai/civilian/action_node_actions.h"

#include <cmath>
#include <cstdlib>

#include "ai/ai_npc.h"
#include "ai/ai_world_queries.h"
#include "ai/behaviour_hooks.h"
#include "ai/civilian/ambient_chatter.h"
#include "ai/civilian/pedestrians.h"
#include "ai/combat/combat_fire.h"
#include "ai/goals/duty_goals.h"
#include "ai/goals/duty_services.h"
#include "ai/goals/goal_console.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/look_state.h"
#include "ai/planner/ai_questions.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/population/ambient_props.h"
#include "base/console.h"
#include "base/message.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/action_node_claims.h"
#include "characters/human_equipment.h"
#include "characters/human_pending_steps.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "services/audio_services.h"
#include "weapons/weapon.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr float DESTINATION_NEAR_SQUARED = 0.25f;
constexpr float DESTINATION_HEIGHT = 1.0f;
constexpr float DIRECT_RANGE_SQUARED = 1.0f;
// The two forms of the 0.1 limit must change together: the snap in last_metre uses the square, and
// a larger value there would leave the character outside what action_node_user_in_place accepts.
constexpr float IN_PLACE = 0.1f;
constexpr float IN_PLACE_SQUARED = 0.01f;
constexpr float SLOW_RANGE = 0.5f;
constexpr float FACING_COS = 0.98480775f;  // cos 10 degrees
constexpr float SLOW_SPEED = 1.0f;
constexpr float DIRECT_SPEED = 2.5f;
constexpr int MOVE_WALK = 1;
constexpr int MOVE_RUN = 2;
constexpr int STANCE_STANDING = 0;
constexpr int ALERT_STATE_USE = 6;
constexpr int ALERT_STATE_WEAPON = 3;
constexpr int ALERT_MODE_WATCHFUL = 2;
constexpr int32_t CHATTER_MIN_MS = 300;
constexpr int32_t CHATTER_MAX_MS = 2000;
constexpr int32_t LINE_MIN_MS = 5000;
constexpr int32_t LINE_MAX_MS = 15000;
// Squares of 5 and 15 metres for the two reaches; the facing limit after them is the cosine of
// about 69.5 degrees.
constexpr float GREET_REACH_SQUARED = 25.0f;
constexpr float CHATTER_REACH_SQUARED = 225.0f;
constexpr float GREET_FACING_DOT = 0.35f;
constexpr int VOICE_PRIORITY_CHATTER = 3;
constexpr int VOICE_PRIORITY_AMBIENT = 6;
constexpr uint8_t PROP_DURING_ENTRY = 2;
constexpr uint8_t PROP_AFTER_ENTRY = 3;
constexpr uint8_t REMOVAL_EXIT_ANIM = 1;
constexpr uint8_t REMOVAL_NODE_COMPLETE = 2;
constexpr uint8_t REMOVAL_DURING_ACTION = 3;

npc_ai_info* info_of(npc* n) { return n ? n->ai_info : nullptr; }
action_node* first_node(npc* n) { return human_first_action_node(n); }
// Reads the node the character is attached to, which first_node does not: that one gives the head
// of the claimed list even while the character is still walking. A dead character has no current
// node.
action_node* current_node(npc* n) {
  if (!n || n->is_dead()) return nullptr;
  return action_node_of(static_cast<object_handle>(n->current_action_node));
}
bool attached_to(const npc* n, const action_node* node) { return node && human_is_using_action_node(n, node->handle); }
uint32_t type_flags(const action_node* node) { return node && node->node_type ? node->node_type->flags : 0; }
void lock_plan(npc_ai_info* info, bool on) {
  if (info->planner.plan) ai_planner_set_lock(&info->planner, on);
}
// The prop kind the node's type names (null: none, or a name the prop table does not know).
const amb_prop_info* node_prop_kind(const action_node_type* type) {
  return type && type->prop_type && *type->prop_type ? ambient_prop_find(type->prop_type) : nullptr;
}
bool names_prop(const action_node_type* type) { return type && type->prop_type && *type->prop_type; }
void drop_prop(npc* n, bool release) { human_drop_ambient_prop(n, release); }
// A new prop of the node's kind into the hand.
bool give_prop(npc* n, const action_node_type* type) {
  const amb_prop_info* kind = node_prop_kind(type);
  if (!kind) {
    msg_set("Action node type %s names no known prop to hand over", type && type->name ? type->name : "?");
    return false;
  }
  return human_give_ambient_prop(kind, n);
}
// The prop lying at the node into the hand; the node no longer keeps it.
bool take_node_prop(npc* n, action_node* node) {
  object* prop = action_node_get_prop(node);
  if (!prop || !human_take_ambient_prop(prop, n, node_prop_kind(node->node_type))) return false;
  // The node's handle is cleared only after the hand has the prop, so a failed take leaves the
  // node's record as it was.
  node->prop = OBJECT_HANDLE_NONE;
  return true;
}
const action_node_anim_state* state_of(npc* n, const action_node* node) {
  return node ? action_node_type_state(node->node_type, human_action_node_variant(n, node->handle)) : nullptr;
}
ai_world_state current_state(npc* n) { return ai_world_state_from_facts(ai_npc_facts_gather(n)); }
// The NPC's walking target becomes the node's entry point and facing for its anim state; false
// when the node's type gives neither.
bool aim_at_node(npc* n, action_node* node) {
  npc_ai_info* info = info_of(n);
  const int variant = human_action_node_variant(n, node->handle);
  matrix33 facing;
  if (!info || !action_node_get_entry_point(node, variant, &info->pedestrian.destination) ||
      !action_node_get_anim_transform(node, variant, &facing))
    return false;
  info->pedestrian.node_forward = facing.forward;
  return true;
}
void set_direct(npc* n, const vector3& direction, float speed) {
  ai_move_direct(direction, n->ai_info, MOVE_WALK, STANCE_STANDING, speed);
}

// missing: the node's use and exit animations (the animation tables name their actions by index
// only); the use attaches the human at once for a time drawn from the anim state, and the exit
// detaches it; both raise the script event.
bool begin_use(action_node* node, npc* n) {
  const action_node_anim_state* s = state_of(n, node);
  const int32_t lo = s ? s->min_time : 0;
  // A type whose maximum lies below its minimum gets a fixed time: 5000 and 3000 give 5000 to
  // 5000. Without an anim state the range is 0 to 0.
  const int32_t hi = s ? std::max(s->max_time, lo) : 0;
  if (!human_begin_action_node_use(n, node->handle, random_int_range(lo, hi))) return false;
  level_node_hooks_get().script_event(SCRIPT_EVENT_ACTION_NODE, node->handle, n->handle, 1);
  return true;
}

void begin_exit(action_node* node, npc* n) {
  n->current_action_node = -1;
  action_node_on_user_exit(node, n->handle);
}

}  // namespace

// Adds what the plan must first bring about with the weapon. A firearm node takes precedence over
// a melee one. At a node asking for neither, a drawn firearm must be holstered, but a drawn melee
// weapon only when use is true: with a melee weapon out the enter step adds nothing and the do
// step asks for the holster.
void action_node_weapon_needs(uint32_t flags, const ai_world_state& current, bool use, ai_world_state& needed) {
  const bool firearm = ai_world_state_has(current, WS_FIREARM_DRAWN);
  const bool melee = ai_world_state_has(current, WS_MELEE_WEAPON_DRAWN);
  if (flags & ANT_WEAPON_REQUIRED) {
    if (!firearm) {
      ai_world_state_set(needed, WS_FIREARM_DRAWN);
      ai_world_state_set(needed, WS_WEAPON_HAS_AMMO);
    }
  } else if (flags & ANT_MELEE_WEAPON_REQUIRED) {
    if (!melee) ai_world_state_set(needed, WS_MELEE_WEAPON_DRAWN);
  } else if (firearm || (use && melee)) {
    ai_world_state_set(needed, WS_WEAPON_HOLSTERED);
  }
}

// Being attached is enough whatever the position. Otherwise the node must be the first claimed one
// and the character stand within 0.1 of the entry point and 10 degrees of its facing, both on the
// ground plane, so a height difference is ignored here.
bool action_node_user_in_place(action_node* node, npc* n) {
  if (!node || !n) return false;
  if (attached_to(n, node)) return true;
  if (human_first_action_node(n) != node) return false;
  vector3 entry;
  matrix33 facing;
  if (!action_node_get_entry_point(node, human_action_node_variant(n, node->handle), &entry) ||
      !action_node_get_anim_transform(node, human_action_node_variant(n, node->handle), &facing))
    return false;
  const float dx = entry.x - n->position.x, dz = entry.z - n->position.z;
  if (dx * dx + dz * dz > IN_PLACE * IN_PLACE) return false;
  const vector3& f = n->orientation.forward;
  const vector3& g = facing.forward;
  const float lf = std::sqrt(f.x * f.x + f.z * f.z), lg = std::sqrt(g.x * g.x + g.z * g.z);
  // The vectors are flattened, so their lengths are divided out; the zero tests come first to keep
  // a vertical forward from dividing by zero. A turn of 15 degrees gives 0.966 and fails.
  return lf > 0.0f && lg > 0.0f && (f.x * g.x + f.z * g.z) / (lf * lg) >= FACING_COS;
}

// Called once on entry and then repeatedly by the do step, so timers do the spacing. An ambient
// line is tried first; only if none starts may the character greet a nearby player or mutter.
void action_node_chatter(action_node* node, npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info || !node || !(type_flags(node) & ANT_ALLOW_AMBIENT_LINES)) return;
  if (info->pedestrian.flags & AI_PED_NO_AMBIENT_LINES) return;
  if (ai_timer_running(node->action_timer)) return;
  // Rearmed before the permission test, so a refused attempt also waits 300 to 2000 ms.
  timestamp_set_random(node->action_timer, CHATTER_MIN_MS, CHATTER_MAX_MS);
  if (!ambient_chatter_allowed()) return;
  timestamp& line_timer = ambient_chatter_timer(CHATTER_AMBIENT_LINE);
  if (!ai_timer_running(line_timer)) {
    // The wait of 5 to 15 seconds starts even when no line is found or played. The timer is looked
    // up by kind and not by character, so one speaker holds back the others.
    timestamp_set_random(line_timer, LINE_MIN_MS, LINE_MAX_MS);
    const int line = audio_services_get().voice_line_group_choose(VOICE_GROUP_AMBIENT);
    if (line >= 0) {
      info->pedestrian.line = -1;
      if (human_play_voice_action(n, line, nullptr, nullptr, VOICE_PRIORITY_AMBIENT, false, false, false, false) > 0)
        return;
    }
  }
  const bool mutter_running = ai_timer_running(ambient_chatter_timer(CHATTER_MUTTER));
  const bool greet_running = ai_timer_running(ambient_chatter_timer(CHATTER_GREET_PLAYER));
  player* p = local_player_get();
  if ((mutter_running && greet_running) || !p) return;
  const float d = vector3_distance_squared(p->position, n->position);
  if (d > CHATTER_REACH_SQUARED) return;
  vector3 to = p->position - n->position;
  const float len = std::sqrt(vector3_dot(to, to));
  const bool facing = len > 0.0f && vector3_dot(n->orientation.forward, to) / len > GREET_FACING_DOT;
  const bool greet = d < GREET_REACH_SQUARED && facing && !greet_running;
  // Example: at 10 metres only a mutter is possible, and only with its timer idle; at 3 metres and
  // facing the player, an idle greet timer wins over the mutter.
  if (!greet && mutter_running) return;
  int id = -1;
  if (greet) {
    timestamp_set(ambient_chatter_timer(CHATTER_GREET_PLAYER), CHATTER_GREET_MS);
    ai_awareness_set_target(&info->awareness, p->handle, -1, AI_LOOK_OBJECT, ALERT_MODE_WATCHFUL, -1);
    id = n->team == TEAM_VURUREDO ? VOICE_LINE_KORID_THREATEN : ambient_morale_line(n, VOICE_LINE_GREET_LOW);
  } else {
    id = ambient_morale_line(n, VOICE_LINE_MUTTER_LOW);
    timestamp_set(ambient_chatter_timer(CHATTER_MUTTER), CHATTER_GREET_MS);
  }
  if (id >= 0) human_play_voice_line(id, n, nullptr, nullptr, VOICE_PRIORITY_CHATTER, false, false);
}

// The request is stored in scripted_node only after the node's chain is claimed, so a failed claim
// does not make npc_forced_action_node start reporting the node.
bool force_npc_use_action_node(object_handle npc_handle, object_handle node_handle) {
  npc* n = npc_from_handle(npc_handle);
  ai_duty_state* d = ai_duty_of(n);
  action_node* node = action_node_of(node_handle);
  if (!d || !info_of(n) || n->is_dead() || !node || node->disabled) {
    msg_set("force_npc_use_action_node: no living character or usable action node");
    return false;
  }
  timestamp_set(d->node_timer, 0);
  ai_npc_request_replan(n);
  if (!ai_claim_action_node_chain(n, node_handle)) {
    msg_set("force_npc_use_action_node: the node's chain cannot be claimed");
    return false;
  }
  // The result is ignored: goto's enter aims again when the step starts, and fails there if the
  // node gives no entry point or facing.
  aim_at_node(n, node);
  d->scripted_node = node_handle;
  return true;
}

// Gives the node only until the enter step starts, which moves the handle on to
// scripted_node_in_use.
object_handle npc_forced_action_node(const npc* n) {
  const ai_duty_state* d = ai_duty_of(n);
  return d ? d->scripted_node : OBJECT_HANDLE_NONE;
}

namespace {

void force_command() {
  if (console_current_mode() != console_mode::run || console_arg_count() < 2) {
    msg_set("Usage: force_npc_use_action_node NPC NODE\nSends the named character to the action node (its handle).\n");
    return;
  }
  npc* n = ai_npc_find_by_name(console_arg(0));
  char* end = nullptr;
  // Base 0 takes decimal, 0x and leading-zero octal forms, so 0x10 is 16 and 010 is 8; the end
  // test refuses trailing characters such as 12x.
  const unsigned long handle = std::strtoul(console_arg(1), &end, 0);
  if (!n || !end || *end != 0) {
    msg_set("force_npc_use_action_node: no character \"%s\" or bad node \"%s\"\n", console_arg(0), console_arg(1));
    return;
  }
  force_npc_use_action_node(n->handle, static_cast<object_handle>(handle));
}

}  // namespace

bool action_node_console_register() {
  return console_find("force_npc_use_action_node") ||
         console_command_create("force_npc_use_action_node",
                                "force_npc_use_action_node NPC NODE: the character uses the action node", 0,
                                force_command);
}

// ---- goto ----

int goto_action_node_action::base_cost(npc* n, const ai_goal_context&) {
  if (!info_of(n) || n->action_node_count <= 0) return -1;
  return action_node_user_in_place(first_node(n), n) ? 0 : 2000;
}

int goto_action_node_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  action_node* node = info ? first_node(n) : nullptr;
  if (!node || node->disabled) return AI_STATUS_FAILED;
  // Entering again from itself keeps the running timer, so a new plan with the same step does not
  // restart the two seconds of last_metre.
  if (previous == this) return AI_STATUS_DONE;
  if (!aim_at_node(n, node)) return AI_STATUS_FAILED;
  info->pedestrian.step_timer = timestamp{};
  return AI_STATUS_DONE;
}

namespace {

// Resets the character's claimed nodes as well, so a failed walk does not hold on to them.
int give_up(npc* n) {
  human_reset_action_nodes(n);
  return AI_STATUS_FAILED;
}

// The last metre: walked directly, slower near the point; after 2 s the NPC is put on it.
int last_metre(npc* n) {
  npc_ai_info* info = n->ai_info;
  ai_pedestrian_state& s = info->pedestrian;
  if (!timestamp_valid(s.step_timer)) timestamp_set(s.step_timer, ACTION_NODE_SNAP_MS);
  if (timestamp_elapsed(s.step_timer)) {
    const float dx = s.destination.x - n->position.x, dz = s.destination.z - n->position.z;
    // A character already within 0.1 keeps its exact position and is only turned.
    if (dx * dx + dz * dz > IN_PLACE_SQUARED) n->set_transform(s.destination, n->orientation, true);
    ai_stop_moving(info);
    matrix33 o = n->orientation;
    o.forward = s.node_forward;
    o.right = vector3_cross(o.up, o.forward);
    n->set_transform(n->position, o, true);
    // Still running: the next update finds the character in place and reports the step done there.
    return AI_STATUS_RUNNING;
  }
  vector3 v = s.destination - n->position;
  v.y = 0.0f;
  const float len = std::sqrt(v.x * v.x + v.z * v.z);
  if (len < IN_PLACE) {
    // The position is reached but not yet the facing: ending the timer sends a later call into the
    // branch above, which turns the character.
    timestamp_set(s.step_timer, 0);
    ai_stop_moving(info);
  } else {
    set_direct(n, v * (1.0f / len), len < SLOW_RANGE ? SLOW_SPEED : DIRECT_SPEED);
  }
  return AI_STATUS_RUNNING;
}

}  // namespace

int goto_action_node_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  action_node* node = first_node(n);
  if (!node || node->disabled) return give_up(n);
  const action_node_type* type = node->node_type;
  // Such a node demands the matching prop in hand for the whole walk, so losing or swapping it on
  // the way ends the attempt.
  if ((type_flags(node) & ANT_PROP_WITHOUT_TIME) &&
      (!node_prop_kind(type) || human_ambient_prop(n) != node_prop_kind(type)))
    return give_up(n);
  if (action_node_user_in_place(node, n)) {
    ai_stop_moving(info);
    return AI_STATUS_DONE;
  }
  if (!action_node_get_entry_point(node, human_action_node_variant(n, node->handle), &info->pedestrian.destination)) {
    // The node is disabled and not just given up, so that the disabled tests in these actions
    // refuse it for other characters too.
    action_node_disable(node, ACTION_NODE_REASON_NO_ENTRY);
    return give_up(n);
  }
  const vector3& to = info->pedestrian.destination;
  // A move already ending within half a metre of the point is left to run, without a new path
  // request on each update.
  if (ai_move_destination_near(info, to, DESTINATION_NEAR_SQUARED, DESTINATION_HEIGHT)) return AI_STATUS_RUNNING;
  if (vector3_distance_squared(to, n->position) > DIRECT_RANGE_SQUARED) {
    const int pace = (node->node_flags & ACTION_NODE_RUN_TO) ? MOVE_RUN : MOVE_WALK;
    if (ai_move_result_to_status(ai_move_to(info, to, pace, STANCE_STANDING, 1, nullptr)) == AI_STATUS_FAILED) {
      action_node_disable(node, ACTION_NODE_REASON_NO_PATH);
      return give_up(n);
    }
    return AI_STATUS_RUNNING;
  }
  return last_metre(n);
}

int goto_action_node_action::exit(npc*, const ai_action*) { return AI_STATUS_DONE; }

// ---- enter ----

int enter_action_node_action::plan_cost(ai_step_context&, ai_world_state& needed, npc* n, const ai_goal_context&,
                                        const ai_plan_node*) {
  action_node* node = info_of(n) ? first_node(n) : nullptr;
  if (!node) return -1;
  // The test is on the name alone, so a name the prop table does not know still counts as a prop.
  if (!names_prop(node->node_type)) ai_world_state_set(needed, WS_NO_AMBIENT_PROP);
  action_node_weapon_needs(type_flags(node), current_state(n), false, needed);
  return 2000;
}

int enter_action_node_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  timestamp_set(info->pedestrian.step_timer, ACTION_NODE_ENTRY_WAIT_MS);
  // The forced node is spent; the script's node is kept while the NPC uses it, so that the goal
  // that sent it there keeps it there for the use time.
  if (ai_duty_state* d = ai_duty_of(n)) {
    d->scripted_node_in_use = d->scripted_node;
    d->scripted_node = OBJECT_HANDLE_NONE;
  }
  action_node* node = first_node(n);
  if (!node) return AI_STATUS_FAILED;
  // A prop of the right kind stays in hand, and update then creates or takes no second one.
  if (ai_npc_holds_ambient_prop(n) && human_ambient_prop(n) != node_prop_kind(node->node_type)) drop_prop(n, true);
  action_node_chatter(node, n);
  lock_plan(info, true);
  ai_stop_moving(info);
  ai_set_look_state(&info->awareness, ALERT_STATE_USE, ALERT_MODE_WATCHFUL, -1);
  return begin_use(node, n) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

// Polls until the entry wait is over and the character is attached. The prop is handled on the
// way: a new one for creation during entry, the node's own one for creation before entry; a
// failure of either fails the step.
int enter_action_node_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  action_node* node = info ? first_node(n) : nullptr;
  if (!node) return AI_STATUS_FAILED;
  if (node->disabled) {
    if (action_node* at = current_node(n)) action_node_on_user_leave(at, n->handle);
    return AI_STATUS_FAILED;
  }
  const action_node_type* type = node->node_type;
  const uint8_t creation = type ? type->prop_creation_time : 0;
  if (creation == PROP_DURING_ENTRY && !ai_npc_holds_ambient_prop(n) && !give_prop(n, type)) return AI_STATUS_FAILED;
  if (creation == ACTION_NODE_PROP_BEFORE_ENTRY && !ai_npc_holds_ambient_prop(n) && !take_node_prop(n, node))
    return AI_STATUS_FAILED;
  if (!ai_timer_elapsed(info->pedestrian.step_timer)) return AI_STATUS_RUNNING;
  if (attached_to(n, node)) return AI_STATUS_DONE;
  return timestamp_time_since(info->pedestrian.step_timer) >= ACTION_NODE_ATTACH_LIMIT_MS ? AI_STATUS_FAILED
                                                                                          : AI_STATUS_RUNNING;
}

int enter_action_node_action::exit(npc* n, const ai_action* next) {
  if (info_of(n) && next != this) lock_plan(n->ai_info, false);
  return AI_STATUS_DONE;
}

// ---- do ----

int do_action_node_action::plan_cost(ai_step_context&, ai_world_state& needed, npc* n, const ai_goal_context&,
                                     const ai_plan_node*) {
  action_node* node = info_of(n) ? first_node(n) : nullptr;
  if (!node) return -1;
  if (!attached_to(n, node)) {
    ai_world_state_set(needed, WS_IN_ACTION_NODE);
    ai_world_state_set(needed, WS_AT_ACTION_NODE);
  }
  action_node_weapon_needs(type_flags(node), current_state(n), true, needed);
  return 2000;
}

int do_action_node_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  // Asks for the attached node, not the claimed one, so this step cannot start before enter has
  // attached the character.
  action_node* node = current_node(n);
  // An interruption left from an earlier use would fail the first update.
  info->pedestrian.flags &= ~AI_PED_NODE_INTERRUPTED;
  if (!node || node->disabled) return AI_STATUS_FAILED;
  if (previous != this) {
    timestamp_set(info->pedestrian.step_timer, ACTION_NODE_ENTRY_WAIT_MS);
    const action_node_anim_state* s = state_of(n, node);
    // flag_a means here that the anim state has actions; exit_action_node_action later overwrites
    // it with a prop question.
    info->pedestrian.flag_a = s && s->action_count > 0;
  }
  info->pedestrian.flag_b = 0;
  ai_set_look_state(&info->awareness, -1, ALERT_MODE_WATCHFUL, -1);
  return AI_STATUS_DONE;
}

namespace {

// A node that asks for a firearm: the NPC stands ready with at least one round loaded.
bool armed_use(npc* n) {
  npc_ai_info* info = n->ai_info;
  ai_set_look_state(&info->awareness, ALERT_STATE_WEAPON, ALERT_MODE_WATCHFUL, -1);
  weapon* w = weapon_from_object(human_get_weapon(n));
  if (!w) return false;
  if (w->magazine_rounds < 1) weapon_set_clip_ammo(w, 1);
  info->combat.burst_rounds = 0;
  return true;
}

}  // namespace

int do_action_node_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  action_node* node = current_node(n);
  if (!info || !node || node->disabled) return AI_STATUS_FAILED;
  // The cooldown is set when the use completes, so a further update while it runs stays done. As
  // it belongs to the node, a cooldown started by another user ends the step as well.
  if (ai_timer_running(node->cooldown_timer)) return AI_STATUS_DONE;
  if ((type_flags(node) & ANT_WEAPON_REQUIRED) && !armed_use(n)) return AI_STATUS_FAILED;
  action_node_chatter(node, n);
  const action_node_type* type = node->node_type;
  if (type && type->prop_creation_time == PROP_AFTER_ENTRY && !ai_npc_holds_ambient_prop(n) && !give_prop(n, type))
    return AI_STATUS_FAILED;
  // A character detached by other code, or flagged as interrupted, fails here even if its use time
  // is up.
  if ((info->pedestrian.flags & AI_PED_NODE_INTERRUPTED) || !attached_to(n, node)) return AI_STATUS_FAILED;
  // Both the entry wait and the drawn use time must have passed, so a use time of 0 still lasts as
  // long as the wait.
  if (ai_timer_elapsed(info->pedestrian.step_timer) && human_action_node_use_done(n, node->handle)) {
    timestamp_set(node->cooldown_timer, type ? type->cooldown : 0);
    return AI_STATUS_DONE;
  }
  // A timer that was never set could keep the step running without end, so it counts as a failure.
  return timestamp_valid(info->pedestrian.step_timer) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

int do_action_node_action::exit(npc* n, const ai_action* next) {
  npc_ai_info* info = info_of(n);
  if (!info || next == this) return AI_STATUS_DONE;
  if (pedestrian_is_ambient(n) && !ai_get_squad(info) && !ai_npc_flag_get(n, AI_NF_DESPAWN_BLOCKED))
    ai_npc_flag_set(n, AI_NF_IDLE_DESPAWN_ALLOWED, true);
  action_node* node = current_node(n);
  // The node is kept when the next action has being in a node as a precondition; releasing it
  // would take that precondition away.
  if (node && !(next && ai_world_state_has(next->preconditions, WS_IN_ACTION_NODE)))
    human_release_action_node(n, node->handle);
  if (type_flags(node) & ANT_WEAPON_REQUIRED) info->combat.burst_rounds = 0;
  const uint8_t removal = node && node->node_type ? node->node_type->prop_removal_time : 0;
  // The third removal time, node complete, is left to exit_action_node_action, which carries it in
  // flag_a.
  if (ai_npc_holds_ambient_prop(n) && (removal == REMOVAL_EXIT_ANIM || removal == REMOVAL_DURING_ACTION))
    drop_prop(n, true);
  info->pedestrian.flags |= AI_PED_USED_NODE;
  if (ai_duty_state* d = ai_duty_of(n)) d->scripted_node_in_use = OBJECT_HANDLE_NONE;
  return AI_STATUS_DONE;
}

// ---- exit ----

int exit_action_node_action::base_cost(npc* n, const ai_goal_context&) {
  return info_of(n) && current_node(n) ? 2000 : 0;
}

int exit_action_node_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  action_node* node = current_node(n);
  if (!node) return AI_STATUS_FAILED;
  begin_exit(node, n);
  // begin_exit has cleared current_action_node, so the handle is stored for exit to find the node
  // again.
  info->pedestrian.exiting_node = node->handle;
  lock_plan(info, true);
  info->pedestrian.flag_a = node->node_type && node->node_type->prop_removal_time == REMOVAL_NODE_COMPLETE;
  return AI_STATUS_DONE;
}

// Done at once, since begin_exit has already detached the character in enter.
int exit_action_node_action::update(npc*) { return AI_STATUS_DONE; }

int exit_action_node_action::exit(npc* n, const ai_action* next) {
  npc_ai_info* info = info_of(n);
  if (!info || next == this) return AI_STATUS_DONE;
  lock_plan(info, false);
  // The node's record of a prop is cleared here whether or not the character still holds one.
  if (action_node* node = action_node_of(info->pedestrian.exiting_node)) node->prop = OBJECT_HANDLE_NONE;
  if (info->pedestrian.flag_a && ai_npc_holds_ambient_prop(n)) drop_prop(n, true);
  return AI_STATUS_DONE;
}
