// The demo's VIZ patrol squad follows its leader in the running game, at 30 frames a second: once
// the player stands near the patrol and its four members spawn, the three followers join the
// leader's spring follow group and keep within 6 m of their slots while the leader walks the
// patrol; the followers' positions at fixed frames repeat from run to run; at exit the follow
// groups' pools are back at their counts from before the game started.
#include <cmath>
#include <cstdio>

#include "ai/follow_groups.h"
#include "ai/squads/follow_groups.h"
#include "base/console.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "tests/game/demo_patrol.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 420;
constexpr uint32_t SETTLE_FRAMES = 90;  // after the spawn, before the slots are checked
constexpr float SLOT_REACH = 6.0f;
constexpr uint32_t MARKS[] = {240, 330, 410};  // frames whose follower positions are kept

constexpr int NOTE_FRAME = 0, NOTE_SPAWN_FRAME = 1, NOTE_FOLLOWERS_MAX = 2, NOTE_IN_GROUP = 3, NOTE_NOT_IN_GROUP = 4,
              NOTE_NEAR_SLOT = 5, NOTE_FAR_FROM_SLOT = 6, NOTE_SPRING = 7, NOTE_GROUPS_BEFORE = 8,
              NOTE_MEMBERS_BEFORE = 9, NOTE_GROUPS_AFTER = 10, NOTE_MEMBERS_AFTER = 11, NOTE_WORST_CM = 12,
              NOTE_IN_HOUSE = 13, NOTE_MARKS = 20;  // 3 marks x 3 followers x (x, z) in cm
// The house's footprint (its placed box in demo_08_08.xml): no follower ever stands inside it.
constexpr float HOUSE_MIN_X = 55.0f, HOUSE_MAX_X = 65.0f, HOUSE_MIN_Z = -54.0f, HOUSE_MAX_Z = -46.0f;

void pools_before() {
  g_demo.notes[NOTE_GROUPS_BEFORE] = follow_groups_used();
  g_demo.notes[NOTE_MEMBERS_BEFORE] = follow_group_members_used();
}
void pools_after() {
  g_demo.notes[NOTE_GROUPS_AFTER] = follow_groups_used();
  g_demo.notes[NOTE_MEMBERS_AFTER] = follow_group_members_used();
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const uint32_t frame = static_cast<uint32_t>(++n[NOTE_FRAME]);
  if (frame == 1) demo_patrol_scene_start();
  object_squad* s = demo_patrol_squad();
  if (!s || (s->squad_flags & SQUAD_VIRTUAL)) return;
  const object_handle leader = squad_get_leader(s);
  if (n[NOTE_SPAWN_FRAME] == 0 && leader != OBJECT_HANDLE_NONE) n[NOTE_SPAWN_FRAME] = static_cast<int32_t>(frame);
  if (n[NOTE_SPAWN_FRAME] == 0 || frame < static_cast<uint32_t>(n[NOTE_SPAWN_FRAME]) + SETTLE_FRAMES) return;
  int followers = 0;
  for (int i = 0; i < s->member_count; ++i) {
    npc* m = npc_from_handle(s->members[i]);
    if (!m || m->handle == leader || m->is_dead()) continue;
    const int32_t group = ai_follow_group_of(m);
    if (group < 0 || follow_group_target_handle(group) != leader) {
      ++n[NOTE_NOT_IN_GROUP];
      continue;
    }
    ++n[NOTE_IN_GROUP];
    if (m->position.x > HOUSE_MIN_X && m->position.x < HOUSE_MAX_X && m->position.z > HOUSE_MIN_Z &&
        m->position.z < HOUSE_MAX_Z)
      ++n[NOTE_IN_HOUSE];
    if (follow_group_kind(group) == FOLLOW_KIND_SPRING) ++n[NOTE_SPRING];
    const follow_slot* slot = follow_group_slot_of(group, m);
    const float d = slot ? vector3_distance_xz(slot->position, m->position) : 1000.0f;
    ++n[d <= SLOT_REACH ? NOTE_NEAR_SLOT : NOTE_FAR_FROM_SLOT];
    n[NOTE_WORST_CM] = std::max(n[NOTE_WORST_CM], static_cast<int32_t>(d * 100.0f));
    for (size_t k = 0; k < std::size(MARKS); ++k)
      if (frame == MARKS[k] && followers < 3) {
        n[NOTE_MARKS + (static_cast<int>(k) * 3 + followers) * 2] = static_cast<int32_t>(m->position.x * 100.0f);
        n[NOTE_MARKS + (static_cast<int>(k) * 3 + followers) * 2 + 1] = static_cast<int32_t>(m->position.z * 100.0f);
      }
    ++followers;
  }
  n[NOTE_FOLLOWERS_MAX] = std::max(n[NOTE_FOLLOWERS_MAX], static_cast<int32_t>(followers));
}

class squad_follow_game : public demo_game {
 protected:
  demo_result run_once() {
    frame_time_us_ = 33333;
    before_run_ = pools_before;
    after_run_ = pools_after;
    return run(nullptr, FRAMES, observe);
  }
};

TEST_F(squad_follow_game, the_patrol_followers_keep_their_spring_slots_behind_the_walking_leader) {
  const demo_result r = run_once();
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[NOTE_SPAWN_FRAME], 0) << "the patrol squad spawned near the player";
  EXPECT_EQ(n[NOTE_FOLLOWERS_MAX], 3) << "three followers behind the leader";
  EXPECT_GT(n[NOTE_IN_GROUP], 0);
  EXPECT_EQ(n[NOTE_NOT_IN_GROUP], 0) << "every follower is in its leader's follow group";
  EXPECT_EQ(n[NOTE_SPRING], n[NOTE_IN_GROUP]) << "the spring formation (kind 6)";
  EXPECT_EQ(n[NOTE_FAR_FROM_SLOT], 0) << "worst " << n[NOTE_WORST_CM] << " cm from a slot";
  EXPECT_EQ(n[NOTE_IN_HOUSE], 0) << "no follower inside the house's footprint";
  EXPECT_EQ(n[NOTE_GROUPS_AFTER], n[NOTE_GROUPS_BEFORE]) << "follow groups back at their count at exit";
  EXPECT_EQ(n[NOTE_MEMBERS_AFTER], n[NOTE_MEMBERS_BEFORE]) << "member records back at their count at exit";

  const demo_result again = run_once();
  ASSERT_EQ(again.exit_code, 0);
  for (int i = 0; i < static_cast<int>(std::size(MARKS)) * 6; ++i)
    EXPECT_EQ(again.notes[NOTE_MARKS + i], n[NOTE_MARKS + i]) << "checkpoint value " << i << " repeats";
}

}  // namespace
