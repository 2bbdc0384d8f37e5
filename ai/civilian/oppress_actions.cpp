/*
 * Runs a soldier's oppression of a civilian as planner steps: a beating in one step, an execution
 * in three (order to kneel, step behind, shoot) and an ID check in three (demand, step in front,
 * check). The goal's level picks the chain, and needs added in plan_cost ask for the earlier steps
 * first. Orders reach the civilian through its oppression state, which a step's exit resets unless
 * the next step carries on the same chain. The steps share oppress_stage, line_wait and warned in
 * the soldier's own state, so a step's first enter must reset what it uses.
 */
#include "ai/civilian/oppress_actions.h"

#include <cmath>

#include "ai/civilian/restricted_confrontation.h"
#include "ai/civilian/threat_state.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "base/message.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_root_motion.h"
#include "characters/character_services.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_damage.h"
#include "characters/human_equipment.h"
#include "characters/human_instance.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_weapons.h"
#include "characters/melee.h"
#include "characters/npc.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/squad.h"

namespace {

// A full execution or ID check adds up to 10 + 100 + 50 = 160 against 500 for a beating. The two
// never compete for one goal, since each cost function first tests the goal's level and returns -1
// for another one.
constexpr int COST_BEAT = 500;
constexpr int COST_ORDER = 10;
constexpr int COST_MOVE = 100;
constexpr int COST_FINISH = 50;
constexpr float CIVILIAN_RANGE_SQUARED = 100.0f;  // 10 m
// Used on both sides of the same border: the last step of a chain needs the position from 0.5 m
// on, and move_then_step stops walking once it is no farther than that.
constexpr float POINT_NEAR_SQUARED = 0.25f;       // 0.5 m
constexpr float SNAP_NEAR_SQUARED = 0.01f;        // 0.1 m
constexpr float STEP_SLOW_DISTANCE = 0.1f;
constexpr float STEP_FAST_DISTANCE = 0.5f;
constexpr float STEP_SLOW_SPEED = 1.0f;
constexpr float STEP_FAST_SPEED = 2.5f;
constexpr int32_t ORDER_WAIT_MS = 4000;
constexpr int32_t DEMAND_TURN_MIN_MS = 1000;
constexpr int32_t DEMAND_TURN_MAX_MS = 1500;
constexpr int32_t EXECUTE_WAIT_MS = 1500;
constexpr int32_t AFTER_SHOT_MIN_MS = 3000;
constexpr int32_t AFTER_SHOT_MAX_MS = 5000;
constexpr int32_t RECOVERY_LONG_MIN_MS = 2500;
constexpr int32_t RECOVERY_LONG_MAX_MS = 3000;
constexpr int32_t RECOVERY_MIN_MS = 1000;
constexpr int32_t RECOVERY_MAX_MS = 1500;
constexpr int32_t UNCLEAN_STEP_DOWN = 30;
constexpr int32_t CLEAN_STEP_UP = 10;
constexpr int32_t ANIM_GROUP_REVOLVER = 4;
constexpr int GAIT_WALK = 1;
constexpr int STOP_FRAMES = 10;
constexpr int PAIRED_STOP_FRAMES = 5;  // 1/6 s at 30 frames a second
constexpr int MARKER_IMPACT_END = 12;  // "impact end" among the standard markers
constexpr float POSE_BLEND = 0.3f;
constexpr float HEADING_BLEND = 0.2f;
constexpr float RAGDOLL_MIN_SECONDS = 10.0f;
constexpr float RAGDOLL_SPEED_LIMIT = 0.1f;
constexpr float REFUSED_HIT_POINTS = 100.0f;
constexpr float NOTICE_STRENGTH = 1.0f;
constexpr uint32_t NOTICED = 0x10;
constexpr uint8_t MELEE_LONG_RECOVERY = 0x2;
// All stages live in the one oppress_stage field, so a number has meaning only within its action:
// 1 is asked, shot still due or ID being checked, and 2 is after the shot or verdict. Only 0 as
// the starting stage is common.
constexpr int STAGE_ORDER = 0;
constexpr int STAGE_ASKED = 1;
constexpr int STAGE_SHOT = 1;
constexpr int STAGE_AFTER_SHOT = 2;
constexpr int STAGE_DONE = 3;
constexpr int STAGE_CHECKING = 1;
constexpr int STAGE_VERDICT = 2;
constexpr const char* KNEEL_STATE = "ambient cower crouch";
constexpr const char* KNEEL_TURN = "ambient cower turn";

// One chance for all soldiers together: each check by any of them shifts the odds of the next.
int32_t g_unclean_chance = 50;

npc_ai_info* info_of(const npc* n) { return n ? n->ai_info : nullptr; }
// enter can run again with the same action as previous. Setup guarded by this test must not repeat
// then, or the stage and the running wait would start over.
bool first_call(const ai_action* self, const ai_action* previous) { return previous != self; }
bool on_foot(const human* h) { return h && h->vehicle_handle == OBJECT_HANDLE_NONE; }
bool standing_still(const npc* n) { return n->move_mode == 0; }
ai_threat_state& threat_of(const npc* n) { return ai_threat_state_of(n); }
ai_confront_state& confront_of(const npc* n) { return ai_confront_state_of(n); }
// Compares with the object in the registry row, so identity tells the class. False for a null step
// and for a name without a row.
bool is_action(const ai_action* a, const char* class_name) {
  const int k = ai_action_row_find(class_name);
  return a && k >= 0 && ai_actions().actions[k] == a;
}

// The civilian the soldier oppresses: an NPC on foot (living when asked).
npc* civilian_of(const npc* soldier, bool living) {
  // The handle is resolved anew on every call, so a step notices when the civilian is gone, has
  // entered a vehicle or, with `living`, has died. Steps that must still reach a dead civilian
  // pass false.
  npc* c = npc_from_handle(oppressed_civilian(soldier));
  if (!c || c->is_player || !on_foot(c) || (living && c->is_dead())) return nullptr;
  return c;
}
// The goal's target as a civilian for the costs.
npc* goal_civilian(const ai_goal_context& goal, bool living) {
  // Same conditions as civilian_of, but on the goal's target instead of the soldier's oppressed
  // civilian.
  npc* c = ai_npc_of(goal.target);
  if (!c || c->is_player || !on_foot(c) || (living && c->is_dead())) return nullptr;
  return c;
}
bool within_range(const npc* soldier, const human* civilian) {
  // Horizontal distance only: a civilian on another floor but 5 m away in plan is in range.
  // Exactly 10 m is out.
  return vector3_distance_squared_xz(soldier->position, civilian->position) < CIVILIAN_RANGE_SQUARED;
}
bool kneels(const npc* civilian) {
  // The base state can already be the crouch while the turn still plays, so the turn is ruled out
  // separately.
  return human_anim_base_state_is(civilian, KNEEL_STATE) && !human_anim_action_is(civilian, KNEEL_TURN);
}
int32_t& state_of(npc* n) { return oppression_state(n); }
// A civilian in `wanted`, or refused (6) while it stands still: the soldier waits on it.
bool complies(npc* civilian, int32_t wanted) {
  // Ordered and moving passes, refused and standing still passes, refused and walking fails. The
  // callers take the failure as the civilian breaking away.
  const int32_t s = state_of(civilian);
  return s == wanted || (s == OPPRESS_REFUSED && standing_still(civilian));
}

void lock_plan(npc* n) {
  if (n->ai_info->planner.plan) ai_planner_set_lock(&n->ai_info->planner, true);
}
void target(npc* n, human* t) {
  // Dereferences n's ai_info unchecked. A caller that passes the civilian as n must test its
  // ai_info first, as move_to_check_civilian_id_action::enter does.
  ai_awareness_set_target(&n->ai_info->awareness, t->handle, AI_AW_UNFRIENDLY, AI_LOOK_OBJECT, -1, -1);
}
void face(npc* n, const human* t) { n->move_direction = vector3_normalized_xz_safe(t->position - n->position); }
// The soldier keeps the civilian as a noticed unfriendly, so that its awareness holds it as a threat.
void notice(npc* soldier, human* civilian) {
  ai_awareness_note_object(&soldier->ai_info->awareness, civilian, AI_AW_UNFRIENDLY, NOTICE_STRENGTH, NOTICED,
                           AI_AW_WRITE);
}
// Takes back the aim, the look and the cower flags that the execution and ID steps set on the
// soldier. Code that still needs cowering has to set it again afterwards.
void relax(npc* n) {
  ai_awareness* a = &n->ai_info->awareness;
  ai_set_aim_mode(a, a->look.look_state, AI_AIM_LOOK);
  ai_set_look_state(a, AI_LOOK_NOTHING, -1, -1);
  n->cowering = false;
  n->cower_release = false;
  n->cower_reference = OBJECT_HANDLE_NONE;
}
void stop_tag(npc* n, int tag, int frames) {
  if (anim_controller* c = human_anim_controller(n)) anim_stop_action(tag, c, frames);
}
bool marker_reached(const npc* n, int tag, int marker) {
  const anim_controller* c = human_anim_controller(n);
  // Without a controller the marker counts as not reached.
  return c && anim_controller_marker_triggered(tag, c, anim_standard_marker(marker));
}
// The order's wait while the civilian answers angrily.
bool civilian_answers_angrily(const npc* civilian) {
  const ai_action* step = ai_npc_current_step(civilian);
  return is_action(step, "confront_threatening_npc_action") &&
         (human_anim_action_is(civilian, "react angry b") || human_anim_action_is(civilian, "react angry c"));
}
// Adds the need to the step's preconditions.
void add_need(ai_world_state& candidate, int bit) { ai_world_state_set(candidate, bit); }

// The walk to the point, then the last metre.
int move_then_step(npc* soldier, npc* civilian, const vector3& point) {
  // Callers compute the point afresh on each update, so if the civilian turns or shifts, the
  // soldier can fall back from stepping to walking. The result is done only through
  // step_into_position.
  if (vector3_distance_squared(soldier->position, point) > POINT_NEAR_SQUARED)
    return ai_move_result_to_status(ai_move_to(soldier->ai_info, point, GAIT_WALK, -1, 1, nullptr));
  return step_into_position(soldier, civilian, point);
}

}  // namespace

int32_t& id_unclean_chance() { return g_unclean_chance; }
void id_unclean_chance_reset() { g_unclean_chance = 50; }

// Keeps the chance within 0 to 100 and pulls against streaks. From 50, an unclean result gives 20
// and another gives -10, stored as 0; a clean one then lifts 0 to 10. At the top, 95 + 10 = 105 is
// stored as 100.
int32_t id_unclean_chance_after(int32_t chance, bool unclean) {
  if (unclean) {
    const int32_t next = chance - UNCLEAN_STEP_DOWN;
    return next < 1 ? 0 : next;
  }
  const int32_t next = chance + CLEAN_STEP_UP;
  return next > 99 ? 100 : next;
}

// Offsets are taken in the civilian's own frame, so the point swings round as it turns. The height
// is reset to the civilian's, because a tilted orientation would otherwise lift or sink the point.
vector3 execution_point(const human* civilian) {
  const matrix33& o = civilian->orientation;
  vector3 p = civilian->position - o.forward * EXECUTION_BEHIND - o.right * EXECUTION_LEFT;
  p.y = civilian->position.y;
  return p;
}

vector3 id_check_point(const human* civilian) {
  // ID_CHECK_AHEAD is also the partner offset of the paired ID animations, so the soldier already
  // stands where the animation link expects it.
  vector3 p = civilian->position + civilian->orientation.forward * ID_CHECK_AHEAD;
  p.y = civilian->position.y;
  return p;
}

const human_melee_combat_move_data* beat_choose_melee_attack(npc* soldier, human* civilian) {
  if (!soldier || !civilian || !human_get_weapon(soldier)) return nullptr;
  const weapon_info* w = human_get_weapon_info(soldier);
  const bool revolver = w && w->anim_group == ANIM_GROUP_REVOLVER;
  const char* move = nullptr;
  // A target that is up gets a beat or a shove, one that is ragdolled or in posture 2 a kick or a
  // stomp. The player when up, and a revolver in either case, fix the choice to the first of the
  // two; otherwise chance decides.
  if (!human_is_ragdolled(civilian) && civilian->posture != 2)
    move = civilian->is_player || revolver || random_percent(50) ? "ar_melee_beat" : "ar_melee_shove";
  else
    move = revolver || random_int_range(0, 99) <= 50 ? "ar_kick" : "ar_stomp";
  // A null result means that the move name is unknown or that this soldier has no such attack.
  // plan_cost then rejects the beating.
  const int index = melee_move_find(move);
  return index >= 0 ? human_find_melee_attack(soldier, index) : nullptr;
}

int step_into_position(npc* soldier, human* civilian, const vector3& point) {
  // line_wait serves as the deadline for the approach. The first call arms it only if it is
  // invalid, so the caller must clear it beforehand: a wait already elapsed from an earlier step
  // would snap the soldier into place at once.
  timestamp& wait = confront_of(soldier).line_wait;
  if (!timestamp_valid(wait)) timestamp_set(wait, STEP_SNAP_MS);
  // Points from the civilian to the soldier, so -u faces the soldier towards the civilian.
  const vector3 u = vector3_normalized_xz_safe(soldier->position - civilian->position);
  // The only branch that reports done. It is reached when the time runs out or through the zero
  // wait set below on arrival, so a blocked soldier cannot hold up the plan.
  if (timestamp_elapsed(wait)) {
    soldier->desired_speed = 0.0f;
    soldier->heading_request.heading_offset = 0.0f;
    // This distance includes height, unlike the length used for stepping. A soldier flat on the
    // spot but more than 0.1 m too high or low is therefore still moved. Within 0.1 m it keeps its
    // transform.
    if (vector3_distance_squared(soldier->position, point) > SNAP_NEAR_SQUARED) {
      matrix33 facing;
      matrix33_from_direction(facing, -u);
      soldier->set_transform(point, facing, true);
    }
    return AI_STATUS_DONE;
  }
  vector3 d = point - soldier->position;
  d.y = 0.0f;
  const float length = vector3_length_xz(d);
  if (length < STEP_SLOW_DISTANCE) {
    // Arrived: a wait of 0 ms sends the next call into the deadline branch, which finishes the
    // step. This call still reports running.
    timestamp_set(wait, 0);
    soldier->desired_speed = 0.0f;
    soldier->move_direction = -u;
    soldier->heading_request.heading_offset = 0.0f;
  } else if (length < STEP_FAST_DISTANCE) {
    soldier->desired_speed = STEP_SLOW_SPEED;
    soldier->move_direction = d;
    const vector3 forward = civilian->orientation.forward;
    // In front of the civilian (positive dot) the soldier's body turns against the civilian's
    // heading, behind it along that heading. The offset lets it move along d while already turned
    // that way.
    const vector3 wanted = vector3_dot(u, forward) > 0.0f ? -forward : forward;
    soldier->heading_request.heading_offset = vector_heading(wanted) - vector_heading(soldier->orientation.forward);
  } else {
    soldier->desired_speed = STEP_FAST_SPEED;
    soldier->move_direction = d;
    soldier->heading_request.heading_offset = 0.0f;
  }
  return AI_STATUS_RUNNING;
}

bool play_paired_animation(npc* soldier, npc* civilian, const char* soldier_action, const char* civilian_action,
                           bool face_each_other, const vector3& partner_offset) {
  human_anim_play_action(soldier, soldier_action, TAG_PAIRED_ANIM);
  human_anim_play_action(civilian, civilian_action, TAG_PAIRED_ANIM);
  // Only the civilian's half is tested. On false the soldier's half may already be playing, so the
  // caller must see that its tag is stopped, as the ID check's exit does.
  if (!human_anim_action_running(civilian, TAG_PAIRED_ANIM)) {
    msg_set("%s cannot start on the civilian", civilian_action);
    return false;
  }
  anim_controller* sc = human_anim_controller(soldier);
  anim_controller* cc = human_anim_controller(civilian);
  // The opening ID pair asks for this turn; the verdict pairs pass false and keep the headings
  // reached.
  if (face_each_other && sc && cc) {
    matrix33 toward_soldier;
    matrix33 toward_civilian;
    matrix33_from_direction(toward_soldier, vector3_normalized_xz_safe(soldier->position - civilian->position));
    matrix33_from_direction(toward_civilian, vector3_normalized_xz_safe(civilian->position - soldier->position));
    anim_controller_blend_heading_to_partner(TAG_PAIRED_ANIM, cc, toward_soldier, civilian->orientation,
                                             civilian->position, civilian->position, HEADING_BLEND);
    anim_controller_blend_heading_to_partner(TAG_PAIRED_ANIM, sc, toward_civilian, soldier->orientation,
                                             soldier->position, soldier->position, HEADING_BLEND);
  }
  threat_of(soldier).partner = partner_anim_request{soldier_action, vector3{}, 2, 0};
  threat_of(civilian).partner = partner_anim_request{civilian_action, vector3{}, 2, 0};
  human_instance* si = human_instance_of(soldier);
  human_instance* ci = human_instance_of(civilian);
  // Linking needs both controllers and both instances. True is returned even without the link, as
  // it only reports that the civilian's half runs.
  if (sc && cc && si && ci)
    anim_controller_link_partners(sc, &si->motion, cc, &ci->motion, TAG_PAIRED_ANIM, TAG_PAIRED_ANIM, partner_offset,
                                  0.0f);
  return true;
}

// ---- beating ----

int beat_civilian_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                    const ai_plan_node*) {
  // Takes any human on foot, the player included, while the other chains accept only NPC
  // civilians.
  human* t = human_of(goal.target);
  if (goal.level != OPPRESS_BEAT || !t || t->is_dead() || !on_foot(t)) return -1;
  const human_melee_combat_move_data* attack = beat_choose_melee_attack(n, t);
  if (!attack) return -1;
  // Stored one higher so that a word of 0 comes back as -1, meaning no move, in on_plan_adopted.
  // Move index 0 travels as 1.
  step.words[0] = attack->move_index + 1;
  return COST_BEAT;
}

void beat_civilian_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  // Keeps the move drawn while planning, so enter strikes with the move the plan was made for
  // instead of drawing again.
  if (info_of(n)) confront_of(n).melee_move = step.words[0] - 1;
}

int beat_civilian_action::enter(npc* n, const ai_action*) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  ai_stop_moving(info);
  n->posture = 0;
  human* t = human_of(ai_awareness_current_target(&info->awareness));
  if (!t || t->is_dead() || !on_foot(t)) return AI_STATUS_FAILED;
  target(n, t);
  // The attack is looked up again because only its index was kept. If the soldier no longer has
  // it, no blow falls, but the recovery time is still set and the plan still locked.
  const human_melee_combat_move_data* attack =
      confront_of(n).melee_move >= 0 ? human_find_melee_attack(n, confront_of(n).melee_move) : nullptr;
  if (attack) human_melee_attack(n, attack, false, false);
  face(n, t);
  if (human_is_ragdolled(t) || t->posture == 2) ai_say(n, "amb_pat_civ_stomp");
  const bool long_recovery = attack && (attack->flags & MELEE_LONG_RECOVERY);
  // The attack's flag decides the pause before the next blow: 2500 to 3000 ms with it, 1000 to
  // 1500 ms without it or without an attack.
  timestamp_set_random(n->melee_recoil_timer, long_recovery ? RECOVERY_LONG_MIN_MS : RECOVERY_MIN_MS,
                       long_recovery ? RECOVERY_LONG_MAX_MS : RECOVERY_MAX_MS);
  info->combat.melee_give_up_time = timestamp{};
  lock_plan(n);
  return AI_STATUS_DONE;
}

int beat_civilian_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  human* t = info ? human_of(ai_awareness_current_target(&info->awareness)) : nullptr;
  if (!t || !on_foot(t)) return AI_STATUS_FAILED;
  if (human_melee_busy(n)) return AI_STATUS_RUNNING;
  // Squadmates remark only on a victim who is not the player and lies on the ground; otherwise the
  // step ends with the blow.
  if (t->is_player || (!human_is_ragdolled(t) && t->posture != 2)) return AI_STATUS_DONE;
  object_squad* squad = ai_get_squad(info);
  // Looks for one mate to speak: those without an unfriendly entry for the victim are passed over,
  // and the loop goes on until a mate really is speaking. Without a squad it does not run.
  for (int i = 0; squad && i < squad->member_count && i < SQUAD_MEMBERS_MAX; ++i) {
    npc* mate = npc_from_handle(squad->members[i]);
    if (!mate || mate == n || !mate->ai_info) continue;
    if (!ai_awareness_find_entry(&mate->ai_info->awareness, t->handle, AI_AW_UNFRIENDLY)) continue;
    ai_say(mate, "amb_pat_civ_beat_res_viz_pos");
    if (human_is_speaking(mate)) break;
  }
  return AI_STATUS_DONE;
}

// ---- kneel, step behind, execute ----

int order_civilian_to_knees_action::base_cost(npc* n, const ai_goal_context& goal) {
  npc* c = goal_civilian(goal, true);
  // A civilian already kneeling needs no order. The step behind it then adds no need for one
  // either, so the two tests must agree.
  if (goal.level != OPPRESS_EXECUTE || !c || !within_range(n, c) || kneels(c)) return -1;
  return COST_ORDER;
}

int order_civilian_to_knees_action::enter(npc* n, const ai_action* previous) {
  npc* c = civilian_of(n, true);
  if (!c) return AI_STATUS_FAILED;
  if (first_call(this, previous)) {
    threat_of(n).oppress_stage = STAGE_ORDER;
    // The wait runs from the first enter, not from the spoken order, and update cannot finish
    // before it has passed.
    timestamp_set(confront_of(n).line_wait, ORDER_WAIT_MS);
    ai_stop_moving(n->ai_info);
    n->posture = 0;
    target(n, c);
  }
  face(n, c);
  return AI_STATUS_DONE;
}

int order_civilian_to_knees_action::update(npc* n) {
  npc* c = civilian_of(n, true);
  if (!c || !within_range(n, c)) return AI_STATUS_FAILED;
  // Tested before the stage, so an angry answer also holds back an order not yet given.
  if (civilian_answers_angrily(c)) return AI_STATUS_RUNNING;
  ai_threat_state& st = threat_of(n);
  if (st.oppress_stage == STAGE_ORDER) {
    human_anim_play_action(n, "guard point", HUMAN_GROUP_HELD_ACTION);
    ai_say(n, "ext_execute_setup");
    // This state is how the order reaches the civilian; the line and the gesture do not change it.
    state_of(c) = OPPRESS_ORDERED_KNEEL;
    st.oppress_stage = STAGE_ASKED;
    return AI_STATUS_RUNNING;
  }
  if (!human_is_speaking(n)) stop_tag(n, HUMAN_GROUP_HELD_ACTION, STOP_FRAMES);
  if (!complies(c, OPPRESS_ORDERED_KNEEL)) {
    notice(n, c);
    return AI_STATUS_FAILED;
  }
  // Needs both the 4000 ms and the finished kneel. A civilian that refused but stands still
  // complies without kneeling, so the step keeps running.
  return timestamp_elapsed(confront_of(n).line_wait) && kneels(c) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

int order_civilian_to_knees_action::exit(npc* n, const ai_action* next) {
  // The later execution steps build on the order, so it stays in force for them. In any other case
  // it is withdrawn, but a refusal is left standing on the civilian.
  if (!n || next == this || is_action(next, "move_to_execution_position_action") ||
      is_action(next, "execute_civilian_action"))
    return AI_STATUS_DONE;
  if (npc* c = civilian_of(n, false); c && state_of(c) != OPPRESS_REFUSED) state_of(c) = OPPRESS_NONE;
  state_of(n) = OPPRESS_NONE;
  return AI_STATUS_DONE;
}

int move_to_execution_position_action::plan_cost(ai_step_context&, ai_world_state& candidate, npc* n,
                                                 const ai_goal_context& goal, const ai_plan_node*) {
  npc* c = goal_civilian(goal, false);
  if (goal.level != OPPRESS_EXECUTE || !c || !within_range(n, c)) return -1;
  // Asks for the kneel order first, unless the civilian is down already.
  if (!kneels(c)) add_need(candidate, WS_CIVILIAN_ORDERED);
  return COST_MOVE;
}

int move_to_execution_position_action::enter(npc* n, const ai_action* previous) {
  npc* c = civilian_of(n, false);
  if (!c) return AI_STATUS_FAILED;
  if (first_call(this, previous)) {
    // The order step left this wait elapsed; step_into_position would take it as its own deadline
    // and snap the soldier over without a step.
    confront_of(n).line_wait = timestamp{};
    n->posture = 0;
    target(n, c);
  }
  return AI_STATUS_DONE;
}

int move_to_execution_position_action::update(npc* n) {
  npc* c = civilian_of(n, false);
  if (!c || !within_range(n, c)) return AI_STATUS_FAILED;
  // Tests only the base state, so a civilian still turning on its knees does not break the
  // approach, though kneels() would say no.
  if (!human_anim_base_state_is(c, KNEEL_STATE)) {
    notice(n, c);
    return AI_STATUS_FAILED;
  }
  return move_then_step(n, c, execution_point(c));
}

int move_to_execution_position_action::exit(npc* n, const ai_action* next) {
  if (!n || next == this || is_action(next, "execute_civilian_action")) return AI_STATUS_DONE;
  if (npc* c = civilian_of(n, false)) state_of(c) = OPPRESS_NONE;
  state_of(n) = OPPRESS_NONE;
  return AI_STATUS_DONE;
}

int execute_civilian_action::plan_cost(ai_step_context&, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                                       const ai_plan_node*) {
  npc* c = goal_civilian(goal, true);
  if (goal.level != OPPRESS_EXECUTE || !c || !within_range(n, c)) return -1;
  if (vector3_distance_squared(n->position, execution_point(c)) >= POINT_NEAR_SQUARED)
    add_need(candidate, WS_AT_CIVILIAN_CHECK_POSITION);
  return COST_FINISH;
}

const char* execution_death_animation(const human* soldier, const human* civilian) {
  // Positive means that the soldier stands on the side the civilian faces. From execution_point,
  // behind it, the dot is negative and the cower death is chosen.
  const bool from_front = vector3_dot(soldier->position - civilian->position, civilian->orientation.forward) > 0.0f;
  return from_front ? "crouch death head front" : "ambient cower death";
}

int execute_civilian_action::enter(npc* n, const ai_action* previous) {
  npc* c = civilian_of(n, true);
  if (!c) return AI_STATUS_FAILED;
  ai_stop_moving(n->ai_info);
  n->posture = 0;
  face(n, c);
  target(n, c);
  if (first_call(this, previous)) {
    ai_awareness* a = &n->ai_info->awareness;
    ai_set_aim_mode(a, a->look.look_state, AI_AIM_LOOK);
    ai_look_at_object(a, c, false, -1.0f, true);
    n->cower_reference = OBJECT_HANDLE_NONE;
    n->cowering = true;
    n->cower_release = false;
    human_anim_set_base_state(n, "ambient execute stand", POSE_BLEND);
    threat_of(n).oppress_stage = STAGE_ORDER;
    // First use of line_wait in this step: 1500 ms of aiming before the shot. After the shot,
    // update sets it anew for the pause.
    timestamp_set(confront_of(n).line_wait, EXECUTE_WAIT_MS);
  }
  return AI_STATUS_DONE;
}

int execute_civilian_action::update(npc* n) {
  // Dead civilians are accepted here because the stages after the shot still run on the victim;
  // asking for a living one would fail the step right after the kill.
  npc* c = civilian_of(n, false);
  if (!c || !within_range(n, c)) return AI_STATUS_FAILED;
  // Once dead, the civilian leaves the kneel for its death animation, so the pose counts only
  // while it lives.
  if (!c->is_dead() && !human_anim_base_state_is(c, KNEEL_STATE)) {
    notice(n, c);
    return AI_STATUS_FAILED;
  }
  ai_threat_state& st = threat_of(n);
  timestamp& wait = confront_of(n).line_wait;
  if (st.oppress_stage == STAGE_ORDER) {
    ai_say(n, "ext_execute");
    st.oppress_stage = STAGE_SHOT;
  }
  // Holds every later stage until both the current wait and the soldier's speech are over.
  if (!timestamp_elapsed(wait) || human_is_speaking(n)) return AI_STATUS_RUNNING;
  if (st.oppress_stage == STAGE_SHOT) {
    relax(n);
    // relax has just cleared this flag; it is set again for the firing animation and falls for
    // good in exit.
    n->cowering = true;
    human_anim_play_action(n, "ambient execute fire", TAG_PAIRED_ANIM);
    weapon* w = weapon_from_object(human_get_weapon(n));
    if (!w) return AI_STATUS_FAILED;
    // An empty magazine gets a single round so that the fire request has something to shoot.
    if (w->magazine_rounds <= 0) weapon_set_clip_ammo(w, 1);
    n->ai_info->combat.fire_request = AI_FIRE_PRIMARY;
    st.oppress_stage = STAGE_AFTER_SHOT;
    human_request_ragdoll(c, RAGDOLL_MIN_SECONDS, RAGDOLL_SPEED_LIMIT, false);
    human_anim_play_action(c, execution_death_animation(n, c), TAG_DEATH_ANIM);
    // The damage is dealt directly, so the death does not depend on where the requested shot
    // lands.
    human_apply_damage(c, n, EXECUTION_DAMAGE, EXECUTION_HIT_KIND, nullptr, nullptr, true, false);
    lock_plan(n);
    return AI_STATUS_RUNNING;
  }
  if (st.oppress_stage == STAGE_AFTER_SHOT) {
    // While the firing animation plays, the burst count and crouch request are reset on each
    // update. When it ends, the fire request is dropped and the 3000 to 5000 ms pause begins.
    if (human_anim_action_running(n, TAG_PAIRED_ANIM)) {
      n->ai_info->combat.burst_rounds = 0;
      human_set_crouch_request(n, false);
      return AI_STATUS_RUNNING;
    }
    n->ai_info->combat.fire_request = 0;
    timestamp_set_random(wait, AFTER_SHOT_MIN_MS, AFTER_SHOT_MAX_MS);
    st.oppress_stage = STAGE_DONE;
    return AI_STATUS_RUNNING;
  }
  return AI_STATUS_DONE;
}

int execute_civilian_action::exit(npc* n, const ai_action* next) {
  if (!n || next == this) return AI_STATUS_DONE;
  relax(n);
  // Also cleared here because the step can be left while the firing animation still runs, before
  // update drops the request.
  n->ai_info->combat.fire_request = 0;
  // Resolves the handle directly rather than through civilian_of, which would return null for a
  // civilian now in a vehicle and leave its state set.
  if (npc* c = npc_from_handle(oppressed_civilian(n))) state_of(c) = OPPRESS_NONE;
  state_of(n) = OPPRESS_NONE;
  return AI_STATUS_DONE;
}

// ---- demand, step in front, check the ID ----

int demand_civilian_id_action::base_cost(npc* n, const ai_goal_context& goal) {
  npc* c = goal_civilian(goal, true);
  if (goal.level != OPPRESS_ID_CHECK || !c || !within_range(n, c)) return -1;
  // A civilian already showing its ID needs no demand.
  return is_action(ai_npc_current_step(c), "civilian_show_id_action") ? -1 : COST_ORDER;
}

int demand_civilian_id_action::enter(npc* n, const ai_action* previous) {
  npc* c = civilian_of(n, true);
  if (!c) return AI_STATUS_FAILED;
  if (first_call(this, previous)) {
    threat_of(n).oppress_stage = STAGE_ORDER;
    confront_of(n).line_wait = timestamp{};
    // warned has two uses: here it marks that the civilian has been turned towards the soldier, in
    // the check step that the check went badly. Both first enters clear it to keep the meanings
    // apart.
    confront_of(n).warned = 0;
    ai_stop_moving(n->ai_info);
    n->posture = 0;
    target(n, c);
  }
  face(n, c);
  return AI_STATUS_DONE;
}

int demand_civilian_id_action::update(npc* n) {
  npc* c = civilian_of(n, true);
  if (!c || !within_range(n, c)) return AI_STATUS_FAILED;
  if (civilian_answers_angrily(c)) return AI_STATUS_RUNNING;
  ai_confront_state& s = confront_of(n);
  // The first enter left the wait invalid, so the 1000 to 1500 ms until the civilian turns are
  // drawn here, and only after an angry answer has ended.
  if (!timestamp_valid(s.line_wait)) timestamp_set_random(s.line_wait, DEMAND_TURN_MIN_MS, DEMAND_TURN_MAX_MS);
  if (timestamp_elapsed(s.line_wait) && s.warned == 0) {
    face(c, n);
    s.warned = 1;
  }
  ai_threat_state& st = threat_of(n);
  if (st.oppress_stage == STAGE_ORDER) {
    human_anim_play_action(n, "guard point", HUMAN_GROUP_HELD_ACTION);
    ai_say(n, "ext_check_id");
    state_of(c) = OPPRESS_ORDERED_ID;
    st.oppress_stage = STAGE_ASKED;
    return AI_STATUS_RUNNING;
  }
  if (!human_is_speaking(n)) stop_tag(n, HUMAN_GROUP_HELD_ACTION, STOP_FRAMES);
  // The step lasts as long as the pointing, which is stopped once the line has been spoken.
  // Compliance is tested only while it plays; the approach step tests the ordered state again.
  if (!human_anim_action_is(n, "guard point")) return AI_STATUS_DONE;
  if (!complies(c, OPPRESS_ORDERED_ID)) {
    notice(n, c);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

int demand_civilian_id_action::exit(npc* n, const ai_action* next) {
  // The approach and the check both fail without the ordered state, so it must outlive this step
  // when one of them follows.
  if (!n || next == this || is_action(next, "move_to_check_civilian_id_action") ||
      is_action(next, "check_civilian_id_action"))
    return AI_STATUS_DONE;
  if (npc* c = civilian_of(n, false); c && state_of(c) != OPPRESS_REFUSED) state_of(c) = OPPRESS_NONE;
  state_of(n) = OPPRESS_NONE;
  return AI_STATUS_DONE;
}

int move_to_check_civilian_id_action::plan_cost(ai_step_context&, ai_world_state& candidate, npc* n,
                                                const ai_goal_context& goal, const ai_plan_node*) {
  npc* c = goal_civilian(goal, false);
  if (goal.level != OPPRESS_ID_CHECK || !c || !n) return -1;
  // Without the order in force, the demand has to come first in the plan.
  if (state_of(c) != OPPRESS_ORDERED_ID) add_need(candidate, WS_CIVILIAN_ORDERED);
  return COST_MOVE;
}

int move_to_check_civilian_id_action::enter(npc* n, const ai_action* previous) {
  npc* c = civilian_of(n, false);
  if (!c || !c->ai_info) return AI_STATUS_FAILED;
  if (first_call(this, previous)) {
    confront_of(n).line_wait = timestamp{};
    n->posture = 0;
  }
  target(n, c);
  target(c, n);
  // id_check_point lies along the civilian's forward direction, so turning it to the soldier
  // brings the point round to the soldier's side.
  face(c, n);
  return AI_STATUS_DONE;
}

int move_to_check_civilian_id_action::update(npc* n) {
  npc* c = civilian_of(n, false);
  if (!c || !within_range(n, c)) return AI_STATUS_FAILED;
  // Stricter than complies: a refusal ends the approach even if the civilian stands still.
  if (state_of(c) != OPPRESS_ORDERED_ID) {
    notice(n, c);
    return AI_STATUS_FAILED;
  }
  return move_then_step(n, c, id_check_point(c));
}

int move_to_check_civilian_id_action::exit(npc* n, const ai_action* next) {
  if (!n || next == this || is_action(next, "check_civilian_id_action")) return AI_STATUS_DONE;
  if (npc* c = civilian_of(n, false)) state_of(c) = OPPRESS_NONE;
  state_of(n) = OPPRESS_NONE;
  return AI_STATUS_DONE;
}

int check_civilian_id_action::plan_cost(ai_step_context&, ai_world_state& candidate, npc* n,
                                        const ai_goal_context& goal, const ai_plan_node*) {
  npc* c = goal_civilian(goal, true);
  if (goal.level != OPPRESS_ID_CHECK || !c || !n) return -1;
  if (!within_range(n, c)) return 0;
  if (vector3_distance_squared(n->position, id_check_point(c)) >= POINT_NEAR_SQUARED)
    add_need(candidate, WS_AT_CIVILIAN_CHECK_POSITION);
  return COST_FINISH;
}

int check_civilian_id_action::enter(npc* n, const ai_action* previous) {
  npc* c = civilian_of(n, true);
  if (!c || !c->ai_info) return AI_STATUS_FAILED;
  if (first_call(this, previous)) {
    ai_stop_moving(n->ai_info);
    // Both are stopped, since the paired animation needs them to hold their places.
    ai_stop_moving(c->ai_info);
    n->posture = 0;
    threat_of(n).oppress_stage = STAGE_ORDER;
    confront_of(n).warned = 0;
  }
  target(n, c);
  face(n, c);
  face(c, n);
  return AI_STATUS_DONE;
}

int check_civilian_id_action::update(npc* n) {
  npc* c = civilian_of(n, true);
  if (!c) return AI_STATUS_FAILED;
  ai_confront_state& s = confront_of(n);
  // Read once before the switch. A soldier's half running without the civilian's means the pair
  // has broken apart; that sets warned, so exit treats it as a refusal.
  const bool soldier_half = human_anim_action_running(n, TAG_PAIRED_ANIM);
  if (!complies(c, OPPRESS_ORDERED_ID) || (soldier_half && !human_anim_action_running(c, TAG_PAIRED_ANIM))) {
    s.warned = 1;
    return AI_STATUS_FAILED;
  }
  // From the unclean result on, the soldier keeps aiming at the civilian on each update while the
  // denied animation plays.
  if (s.warned == 1) {
    human_refresh_alert_timer(n, 0, true);
    ai_awareness* a = &n->ai_info->awareness;
    ai_look_at_object(a, c, true, -1.0f, true);
    ai_set_look_state(a, AI_LOOK_OBJECT_AIMING, AI_AIM_LOOK, -1);
  }
  ai_threat_state& st = threat_of(n);
  switch (st.oppress_stage) {
    case STAGE_ORDER: {
      const item_info* card = character_services_get().item_info_find(ID_CARD_ITEM);
      // Failing here leaves warned at 0, so exit releases the civilian. A pair that cannot start
      // sets warned and makes it a refusal.
      if (!card) {
        msg_set("no %s item row: the ID check cannot start", ID_CARD_ITEM);
        return AI_STATUS_FAILED;
      }
      human_create_off_hand_item(n, card);
      human_create_off_hand_item(c, card);
      if (!play_paired_animation(n, c, "ambient check id", "ambient give id", true,
                                 vector3{0.0f, 0.0f, ID_CHECK_AHEAD})) {
        s.warned = 1;
        return AI_STATUS_FAILED;
      }
      st.oppress_stage = STAGE_CHECKING;
      return AI_STATUS_RUNNING;
    }
    case STAGE_CHECKING: {
      // The result is drawn at the marker, or once the soldier's animation is over, so an
      // animation that ends without the marker does not stall the check.
      if (soldier_half && !marker_reached(n, TAG_PAIRED_ANIM, MARKER_IMPACT_END)) return AI_STATUS_RUNNING;
      // A reference to the shared chance: the draw uses the old value, and the assignment below
      // stores the new one for the next check by any soldier.
      int32_t& chance = id_unclean_chance();
      const bool unclean = random_percent(chance);
      const vector3 offset{0.0f, 0.0f, ID_CHECK_AHEAD};
      if (unclean) {
        play_paired_animation(n, c, "ambient check id denied", "ambient give id denied", false, offset);
        ai_say(n, "ext_scan_unclean");
        s.warned = 1;
      } else {
        play_paired_animation(n, c, "ambient check id approved", "ambient give id approved", false, offset);
        ai_say(n, "ext_scan_clean");
      }
      chance = id_unclean_chance_after(chance, unclean);
      st.oppress_stage = STAGE_VERDICT;
      return AI_STATUS_RUNNING;
    }
    case STAGE_VERDICT:
      if (human_anim_action_running(n, TAG_PAIRED_ANIM)) return AI_STATUS_RUNNING;
      // An unclean result makes the civilian a refuser with its hit points set to 100; a clean one
      // marks its ID as cleared.
      if (s.warned == 1) {
        notice(n, c);
        state_of(c) = OPPRESS_REFUSED;
        c->hit_points = REFUSED_HIT_POINTS;
      } else {
        npc_set_id_cleared(c);
      }
      return AI_STATUS_DONE;
    default: return AI_STATUS_RUNNING;
  }
}

int check_civilian_id_action::exit(npc* n, const ai_action* next) {
  if (!n || next == this) return AI_STATUS_DONE;
  relax(n);
  stop_tag(n, TAG_PAIRED_ANIM, PAIRED_STOP_FRAMES);
  if (npc* c = npc_from_handle(oppressed_civilian(n)); c && !c->is_player) {
    // warned is read here too, because a check broken off midway never reaches the verdict stage.
    // The civilian then still ends up refused and noticed as unfriendly.
    if (confront_of(n).warned == 1) {
      notice(n, c);
      state_of(c) = OPPRESS_REFUSED;
    } else {
      state_of(c) = OPPRESS_NONE;
    }
  }
  // The soldier's own state is cleared whatever the result, and even if the civilian no longer
  // exists.
  state_of(n) = OPPRESS_NONE;
  drop_offhand_items(n);
  return AI_STATUS_DONE;
}
