// A strike in the running demo: a non-player character placed a metre behind the zone's guard, facing
// it, swings the demo strike of "melee.xtbl". The strike's clip passes its markers, the forward sweep
// finds the guard in front through its hit shapes and hurts it, and a bystander a metre behind the
// striker is not touched. The same strike played with a clip that has no "secondary impact" marker
// never sweeps forward, though its table row has the forward sweep's data; and a sweep down through
// the guard from head to feet, touching many of its hit shapes, strikes it once.
#include "characters/anim/anim_names.h"
#include "characters/human_instance.h"
#include "characters/melee.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 130;
constexpr uint32_t PLACE_FRAME = 30, STRIKE_FRAME = 80;  // landed from its placement by then
constexpr float SPACING = 1.0f;
constexpr int NOTE_FRAME = 0, NOTE_PLACED = 1, NOTE_STARTED = 2, NOTE_GUARD_BEFORE = 3, NOTE_GUARD_AFTER = 4,
              NOTE_BYSTANDER_BEFORE = 5, NOTE_BYSTANDER_AFTER = 6, NOTE_STRIKE_ENDED = 7, NOTE_SWEEP_HITS = 8,
              NOTE_STRIKE_HITS = 9, NOTE_PRIMARY_SWEEPS = 10;

// How the striker strikes: the demo strike, the demo strike played with a clip lacking the forward
// sweep's marker, or one sweep straight down through the guard.
enum class strike_kind { demo, no_forward_marker, sweep_through };
strike_kind g_kind = strike_kind::demo;
human_melee_combat_move_data g_altered;

object_handle g_striker = OBJECT_HANDLE_NONE, g_bystander = OBJECT_HANDLE_NONE;

// A demo-type character at a place, facing +z (towards the guard).
npc* place_at(const vector3& at) { return npc_from_handle(demo_guard_place(at)); }

int32_t hit_points_note(object_handle handle) {
  const npc* n = npc_from_handle(handle);
  return n ? static_cast<int32_t>(n->hit_points * 10.0f) : -1;
}

void observe(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  demo_fix_random_at(frame, PLACE_FRAME);
  if (frame == 1) demo_guards_at_peace();  // only the strike hurts anyone
  npc* guard = demo_guard();
  if (!guard) return;
  if (frame == PLACE_FRAME) {
    const vector3 striker_at = guard->position - vector3{0.0f, 0.0f, SPACING};
    npc* striker = place_at(striker_at);
    npc* bystander = place_at(striker_at - vector3{0.0f, 0.0f, SPACING});
    if (!striker || !bystander) return;
    g_striker = striker->handle;
    g_bystander = bystander->handle;
    g_demo.notes[NOTE_PLACED] = 1;
  }
  npc* striker = npc_from_handle(g_striker);
  if (!striker) return;
  if (frame == STRIKE_FRAME) {
    g_demo.notes[NOTE_GUARD_BEFORE] = static_cast<int32_t>(guard->hit_points * 10.0f);
    g_demo.notes[NOTE_BYSTANDER_BEFORE] = hit_points_note(g_bystander);
    const human_melee_combat_move_data* data = human_find_melee_attack(striker, melee_move_find("hammer_swing"));
    if (data && g_kind == strike_kind::no_forward_marker) {
      g_altered = *data;
      // The draw clip: "impact start" at its frame 4 and no "secondary impact".
      g_altered.attack_action = anim_action_from_name("equip");
      data = &g_altered;
    }
    if (data && g_kind == strike_kind::sweep_through) {
      striker->current_strike = data;
      striker->strike_hit_count = 0;
      const vector3 top = guard->position + vector3{0.0f, 2.2f, 0.0f},
                    below = guard->position - vector3{0.0f, 0.2f, 0.0f};
      g_demo.notes[NOTE_SWEEP_HITS] = melee_sweep(striker, top, below, false);
      g_demo.notes[NOTE_STRIKE_HITS] = striker->strike_hit_count;
      striker->current_strike = nullptr;
      g_demo.notes[NOTE_STARTED] = 1;
    } else {
      g_demo.notes[NOTE_STARTED] = data && human_melee_attack(striker, data, true, false);
    }
  }
  if (frame <= STRIKE_FRAME) return;
  if (striker->current_strike && (striker->human_flags[2] & HUMAN_F2_PRIMARY_IMPACT))
    ++g_demo.notes[NOTE_PRIMARY_SWEEPS];
  if (!striker->current_strike && !g_demo.notes[NOTE_STRIKE_ENDED]) g_demo.notes[NOTE_STRIKE_ENDED] = frame;
  g_demo.notes[NOTE_GUARD_AFTER] = static_cast<int32_t>(guard->hit_points * 10.0f);
  g_demo.notes[NOTE_BYSTANDER_AFTER] = hit_points_note(g_bystander);
}

class melee_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = 33333; }  // 30 frames a second: the strike plays in well under a second
};

TEST_F(melee_game, a_strike_lands_on_the_guard_in_front_and_misses_the_one_behind) {
  g_kind = strike_kind::demo;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_PLACED], 1) << "the zone's guard, the striker and the bystander";
  ASSERT_EQ(r.notes[NOTE_STARTED], 1) << "the demo strike of the demo set";
  EXPECT_GT(r.notes[NOTE_STRIKE_ENDED], 0) << "the strike's clip ran to its end";
  EXPECT_LT(r.notes[NOTE_GUARD_AFTER], r.notes[NOTE_GUARD_BEFORE]) << "the guard in front took the blow";
  EXPECT_GT(r.notes[NOTE_BYSTANDER_BEFORE], 0);
  EXPECT_EQ(r.notes[NOTE_BYSTANDER_AFTER], r.notes[NOTE_BYSTANDER_BEFORE]) << "the bystander behind was struck";
}

TEST_F(melee_game, a_clip_without_the_forward_marker_never_sweeps_forward) {
  g_kind = strike_kind::no_forward_marker;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_PLACED], 1);
  ASSERT_EQ(r.notes[NOTE_STARTED], 1) << "the strike plays the draw clip";
  EXPECT_GT(r.notes[NOTE_PRIMARY_SWEEPS], 0) << "the clip's \"impact start\" runs the primary sweep";
  EXPECT_GT(r.notes[NOTE_GUARD_BEFORE], 0);
  EXPECT_EQ(r.notes[NOTE_GUARD_AFTER], r.notes[NOTE_GUARD_BEFORE]) << "the guard in reach was struck";
}

TEST_F(melee_game, a_sweep_touching_the_guard_many_times_strikes_it_once) {
  g_kind = strike_kind::sweep_through;
  const demo_result r = run(nullptr, STRIKE_FRAME + 3, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_PLACED], 1);
  EXPECT_EQ(r.notes[NOTE_SWEEP_HITS], 1) << "the guard, once";
  EXPECT_EQ(r.notes[NOTE_STRIKE_HITS], 1);
  EXPECT_LT(r.notes[NOTE_GUARD_AFTER], r.notes[NOTE_GUARD_BEFORE]) << "the guard took the one blow";
}

}  // namespace
