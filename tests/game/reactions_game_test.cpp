// The house's three soldiers react to the player in the running demo, at 30 frames a second, posted
// along the house's north side facing west with the player 23 m behind them (the console script
// "demo_reactions.txt").
// The shot: the player's first round strikes the ground behind them ("demo_reactions_input.txt"):
// each soldier hears it and reacts to the enemy (the react goal, "react to enemy") before it plans to
// fight him.
// The body: during a mission, one soldier is killed by the player at one stroke and without a sound;
// another, calm, sees the body, walks to it and examines it for 4 s, and only then the alert goes
// to yellow (the body was left by the player's side).
// The rockets: two rockets of the player's fly past a soldier, one 3 m wide and one 8 m wide; the
// prediction every danger reaction asks says "will hit" for the first all the way in and never for
// the second, and the closest approach it gives is the one the rocket's flight shows.
// Two runs of each give the same notes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "ai/reactions/threat_prediction.h"
#include "base/console.h"
#include "base/matrix.h"
#include "characters/human_damage.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/world_state_services.h"
#include "tests/game/demo_game.h"
#include "weapons/projectile.h"
#include "weapons/weapon_table.h"
#include "world/object_names.h"
#include "world/world.h"

namespace reactions_game_cases {
namespace {

constexpr int64_t FRAME_US = 33333;
constexpr int SOLDIERS = 3;
const char* const NAMES[SOLDIERS] = {"soldier_1", "soldier_2", "soldier_3"};
constexpr int32_t MM = 1000;

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * static_cast<float>(MM))); }

npc* named_npc(const char* name) {
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i) {
    object* o = w.objects[i];
    if (o && o->type == OBJECT_TYPE_HUMAN && o->subtype == OBJECT_SUBTYPE_NPC &&
        std::strcmp(object_get_name(o), name) == 0)
      return static_cast<npc*>(o);
  }
  return nullptr;
}

bool step_is(const npc* n, const char* class_name) {
  const int k = ai_action_row_find(class_name);
  const ai_action* a = n && n->ai_info ? ai_plan_action_at(&n->ai_info->planner, 0) : nullptr;
  return a && k >= 0 && a == ai_actions().actions[k];
}

bool goal_is(const npc* n, const char* display_name) {
  const ai_goal* g = n && n->ai_info ? n->ai_info->planner.current_goal : nullptr;
  return g && std::strcmp(g->display_name, display_name) == 0;
}

int alert_level() { return character_world_state_services_get().alert_level_get(); }

class reactions_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = FRAME_US; }
};

// ---- the shot ----

constexpr int SHOT_FRAME = 30;  // the input script's click
constexpr uint32_t SHOT_FRAMES = 180;

enum shot_note : int {
  SN_FRAME,
  SN_BEFORE_SHOT,                             // no reaction pending and neither reacting nor fighting up to the shot
  SN_REACT_FRAME,                             // per soldier: the first frame its step was "react to enemy" (3 notes)
  SN_KILL_FRAME = SN_REACT_FRAME + SOLDIERS,  // per soldier: the first frame its goal was "kill enemy"
  SN_END = SN_KILL_FRAME + SOLDIERS,
};
static_assert(SN_END <= DEMO_NOTES);

void observe_shot(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[SN_FRAME];
  if (frame == 1) n[SN_BEFORE_SHOT] = 1;
  for (int i = 0; i < SOLDIERS; ++i) {
    npc* s = named_npc(NAMES[i]);
    if (!s || !s->ai_info) continue;
    if (frame <= SHOT_FRAME && (s->ai_info->reaction.reasons != 0 || goal_is(s, "react") || goal_is(s, "kill enemy")))
      n[SN_BEFORE_SHOT] = 0;
    if (!n[SN_REACT_FRAME + i] && step_is(s, "react_to_enemy_action") && goal_is(s, "react"))
      n[SN_REACT_FRAME + i] = frame;
    if (!n[SN_KILL_FRAME + i] && goal_is(s, "kill enemy")) n[SN_KILL_FRAME + i] = frame;
  }
}

TEST_F(reactions_game, the_players_first_shot_behind_the_soldiers_makes_each_react_to_him_before_it_fights) {
  input_ = "demo_reactions_input.txt";
  const demo_result r = run("demo_reactions.txt", SHOT_FRAMES, observe_shot);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  EXPECT_EQ(n[SN_BEFORE_SHOT], 1) << "unaware of the player until he fires";
  for (int i = 0; i < SOLDIERS; ++i) {
    SCOPED_TRACE(NAMES[i]);
    ASSERT_GT(n[SN_REACT_FRAME + i], SHOT_FRAME) << "it reacts to the enemy";
    EXPECT_LE(n[SN_REACT_FRAME + i], SHOT_FRAME + 15) << "within half a second of the shot";
    ASSERT_GT(n[SN_KILL_FRAME + i], n[SN_REACT_FRAME + i]) << "then it plans to fight him";
    // The look lasts 1 to 1.6 s; the fight is planned once it is over.
    EXPECT_GE(n[SN_KILL_FRAME + i] - n[SN_REACT_FRAME + i], 30);
    EXPECT_LE(n[SN_KILL_FRAME + i] - n[SN_REACT_FRAME + i], 60);
  }
  const demo_result again = run("demo_reactions.txt", SHOT_FRAMES, observe_shot);
  for (int i = 0; i < SN_END; ++i) EXPECT_EQ(again.notes[i], n[i]) << "note " << i;
}

// ---- the body ----

constexpr int MISSION_FRAME = 35;
constexpr int KILL_FRAME = 40;
constexpr uint32_t BODY_FRAMES = 360;

enum body_note : int {
  BN_FRAME,
  BN_KILLED,
  BN_EXAMINER,       // 1 + the index of the soldier that examined the body
  BN_GO_FRAME,       // its first "go to corpse" step
  BN_GO_ALERT,       // the alert level then
  BN_EXAMINE_FRAME,  // its first "examine corpse" step
  BN_EXAMINE_ALERT,
  BN_ALERT_FRAME,    // the first frame the alert stood at yellow or above
  BN_OTHERS_CALM,    // the others kept their idle goal throughout
  BN_EXAMINED_MARK,  // the body carries the examined mark at the end
  BN_END,
};
static_assert(BN_END <= DEMO_NOTES);

object_handle g_body = OBJECT_HANDLE_NONE;

void observe_body(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[BN_FRAME];
  if (frame == 1) n[BN_OTHERS_CALM] = 1;
  // The bodies of the dead stay while a mission runs (outside one they go once they come to rest).
  if (frame == MISSION_FRAME) console_execute("mission_start demo_mission");
  if (frame == KILL_FRAME) {
    npc* victim = named_npc(NAMES[0]);
    if (!victim) return;
    g_body = victim->handle;
    human_apply_damage(victim, local_player_get(), -1.0f, 0, weapon_info_find("rifle"), nullptr, false, true);
    n[BN_KILLED] = victim->is_dead() ? 1 : 0;
  }
  if (frame < KILL_FRAME) return;
  if (!n[BN_ALERT_FRAME] && alert_level() >= 1) n[BN_ALERT_FRAME] = frame;
  for (int i = 1; i < SOLDIERS; ++i) {
    npc* s = named_npc(NAMES[i]);
    if (!s || !s->ai_info) continue;
    const bool going = step_is(s, "go_to_corpse_action"), examining = step_is(s, "examine_corpse_action");
    if ((going || examining) && !n[BN_EXAMINER]) n[BN_EXAMINER] = 1 + i;
    if (n[BN_EXAMINER] != 1 + i) {
      if (!goal_is(s, "idle") && !n[BN_ALERT_FRAME]) n[BN_OTHERS_CALM] = 0;
      continue;
    }
    if (going && !n[BN_GO_FRAME]) {
      n[BN_GO_FRAME] = frame;
      n[BN_GO_ALERT] = alert_level();
    }
    if (examining && !n[BN_EXAMINE_FRAME]) {
      n[BN_EXAMINE_FRAME] = frame;
      n[BN_EXAMINE_ALERT] = alert_level();
    }
  }
  if (human* body = human_from_handle(g_body))
    n[BN_EXAMINED_MARK] = (body->ai_marks.flags & HUMAN_AI_CORPSE_EXAMINED) ? 1 : 0;
}

TEST_F(reactions_game, a_calm_soldier_examines_the_body_the_player_left_and_the_alert_goes_yellow_after_4_s) {
  const demo_result r = run("demo_reactions.txt", BODY_FRAMES, observe_body);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[BN_KILLED], 1);
  ASSERT_GT(n[BN_EXAMINER], 1) << "a soldier who saw the body goes to it";
  EXPECT_GT(n[BN_GO_FRAME], KILL_FRAME);
  EXPECT_LT(n[BN_GO_FRAME], KILL_FRAME + 90) << "within 3 s of the death";
  EXPECT_EQ(n[BN_GO_ALERT], 0) << "while calm (green)";
  ASSERT_GT(n[BN_EXAMINE_FRAME], n[BN_GO_FRAME]) << "it reaches the body and examines it";
  EXPECT_EQ(n[BN_EXAMINE_ALERT], 0);
  ASSERT_GT(n[BN_ALERT_FRAME], 0) << "the alert rises";
  // The examination lasts 4 s; the raise comes as it ends (a frame or two for the step's update).
  EXPECT_GE(n[BN_ALERT_FRAME] - n[BN_EXAMINE_FRAME], 120) << "not before the 4 s examination is over";
  EXPECT_LE(n[BN_ALERT_FRAME] - n[BN_EXAMINE_FRAME], 126);
  EXPECT_EQ(n[BN_EXAMINED_MARK], 1) << "the body is examined once";
  EXPECT_EQ(n[BN_OTHERS_CALM], 1) << "the third soldier stays idle until the alert rises";
  const demo_result again = run("demo_reactions.txt", BODY_FRAMES, observe_body);
  for (int i = 0; i < BN_END; ++i) EXPECT_EQ(again.notes[i], n[i]) << "note " << i;
}

// ---- the rockets ----

constexpr int ROCKET_FRAMES[2] = {30, 90};
constexpr float WIDE[2] = {3.0f, 8.0f};  // how far north of the soldier each rocket is aimed to pass
constexpr uint32_t ROCKET_RUN_FRAMES = 150;

enum rocket_note : int {
  RN_FRAME,
  RN_LAUNCHED,                                  // per rocket (2 notes)
  RN_PREDICTIONS = RN_LAUNCHED + 2,             // frames predicted while it came on
  RN_HITS = RN_PREDICTIONS + 2,                 // of which "will hit"
  RN_RADIUS_MM = RN_HITS + 2,                   // the radius the prediction used
  RN_PREDICTED_MISS_MM = RN_RADIUS_MM + 2,      // the first prediction's closest approach
  RN_FLOWN_MISS_MM = RN_PREDICTED_MISS_MM + 2,  // the closest the rocket came to that centre point
  RN_END = RN_FLOWN_MISS_MM + 2,
};
static_assert(RN_END <= DEMO_NOTES);

object_handle g_rockets[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
vector3 g_centre[2];

void observe_rockets(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[RN_FRAME];
  npc* s = named_npc(NAMES[1]);
  const player* p = local_player_get();
  const weapon_info* row = weapon_info_find("rocket_launcher");
  if (!s || !p || !row) return;
  for (int k = 0; k < 2; ++k) {
    if (frame == ROCKET_FRAMES[k]) {
      // The player's rocket from beside him, level at the soldier's chest, aimed to pass it wide.
      vector3 centre;
      human_get_eye_point(s, &centre);
      centre.y -= 0.5f;
      const vector3 start{p->position.x - 1.0f, centre.y, centre.z + WIDE[k]};
      const vector3 aim{centre.x - 60.0f, centre.y, centre.z + WIDE[k]};
      const vector3 direction = vector3_normalized(aim - start);
      matrix33 orientation;
      matrix33_from_direction(orientation, direction);
      projectile* q =
          projectile_create(p->handle, row, orientation, start, direction * row->start_speed, aim, 0xffffffffu);
      n[RN_LAUNCHED + k] = q ? 1 : 0;
      if (q) g_rockets[k] = q->handle;
      n[RN_FLOWN_MISS_MM + k] = mm(1000.0f);
      continue;
    }
    // From its second frame on: on the frame it is made the round is not under power yet, and the
    // prediction takes it for a falling item (the arc test).
    object* q = object_from_handle(g_rockets[k]);
    if (!q || frame < ROCKET_FRAMES[k] + 2) continue;
    incoming_threat t;
    threat_predict(&t, q, s);
    const vector3 centre = q->position + t.offset;
    if (n[RN_PREDICTIONS + k] == 0) {
      g_centre[k] = centre;
      n[RN_RADIUS_MM + k] = mm(t.radius);
      n[RN_PREDICTED_MISS_MM + k] = mm(t.miss_distance);
    }
    const float flown = vector3_distance(q->position, g_centre[k]);
    n[RN_FLOWN_MISS_MM + k] = std::min(n[RN_FLOWN_MISS_MM + k], mm(flown));
    if (t.time > 0.0f) {
      ++n[RN_PREDICTIONS + k];
      if (t.will_hit) ++n[RN_HITS + k];
    }
  }
}

TEST_F(reactions_game, a_rocket_past_a_soldier_is_predicted_to_hit_only_when_it_passes_within_the_radius) {
  const demo_result r = run("demo_reactions.txt", ROCKET_RUN_FRAMES, observe_rockets);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(WIDE[k]);
    ASSERT_EQ(n[RN_LAUNCHED + k], 1);
    ASSERT_GT(n[RN_PREDICTIONS + k], 3) << "predicted on the frames it came on";
    EXPECT_GT(n[RN_RADIUS_MM + k], 0);
    // The straight-line closest approach is the one the flight gives.
    EXPECT_NEAR(n[RN_PREDICTED_MISS_MM + k], n[RN_FLOWN_MISS_MM + k], 500);
    EXPECT_NEAR(n[RN_PREDICTED_MISS_MM + k], mm(WIDE[k]), 500);
  }
  EXPECT_LT(n[RN_FLOWN_MISS_MM + 0], n[RN_RADIUS_MM + 0]) << "the near rocket passes within the radius";
  EXPECT_EQ(n[RN_HITS + 0], n[RN_PREDICTIONS + 0]) << "and is a hit on every frame it comes on";
  EXPECT_GT(n[RN_FLOWN_MISS_MM + 1], n[RN_RADIUS_MM + 1]) << "the wide rocket passes outside it";
  EXPECT_EQ(n[RN_HITS + 1], 0) << "and is never a hit";
  const demo_result again = run("demo_reactions.txt", ROCKET_RUN_FRAMES, observe_rockets);
  for (int i = 0; i < RN_END; ++i) EXPECT_EQ(again.notes[i], n[i]) << "note " << i;
}

}  // namespace
}  // namespace reactions_game_cases
