// Hits on the demo zone's guard beside the player start in the running headless game: a rocket's explosion
// beside it kills it, and its body goes into a ragdoll that the blast throws; a crate knocked loose above
// it falls on its head, hurts it by the object-impact formula and makes it flinch.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/difficulty.h"
#include "characters/character_tweaks.h"
#include "characters/human_impacts.h"
#include "characters/human_ragdoll.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "destruction/general_mover.h"
#include "effects/explosion_table.h"
#include "effects/explosions.h"
#include "physics/character_hooks.h"
#include "physics/rigid_body.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

constexpr uint32_t FRAMES = 200;
constexpr uint32_t BLAST_FRAME = 20;
constexpr int NOTE_BLASTED = 0, NOTE_ALIVE_BEFORE = 1, NOTE_DEAD = 2, NOTE_RAGDOLLED = 3, NOTE_MOVED_CM = 4;
constexpr int NOTE_FINAL_STATE = 5, NOTE_PLAYER_HURT = 6, NOTE_FRAME = 7;

vector3 g_start;
float g_player_health = 0.0f;

void blast(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  // The guard is found at its place until the blast, and followed by its handle once thrown.
  static object_handle g_guard = OBJECT_HANDLE_NONE;
  npc* guard = frame <= BLAST_FRAME ? demo_guard() : npc_from_handle(g_guard);
  if (!guard) return;
  g_guard = guard->handle;
  object* player = object_from_handle(local_player_handle());
  if (frame == BLAST_FRAME) {
    const explosion_info* rocket = explosion_info_from_name("rocket");
    if (!rocket || !player) return;
    g_demo.notes[NOTE_ALIVE_BEFORE] = !guard->is_dead() && guard->ragdoll_state == HUMAN_RAGDOLL_NONE;
    g_start = guard->position;
    g_player_health = human_of(player)->hit_points;
    // A metre from the guard, on the side away from the player (who stands beyond the blast).
    const vector3 at = guard->position + vector3{-0.7f, 0.3f, 0.7f};
    explosion_apply(rocket, nullptr, nullptr, at, matrix33{}, -1, vector3{0.0f, 1.0f, 0.0f});
    g_demo.notes[NOTE_BLASTED] = 1;
    return;
  }
  if (frame < BLAST_FRAME) return;
  g_demo.notes[NOTE_DEAD] = guard->is_dead();
  if (guard->ragdoll_state == HUMAN_RAGDOLL_SIMULATED || guard->ragdoll_slot >= 0) g_demo.notes[NOTE_RAGDOLLED] = 1;
  g_demo.notes[NOTE_MOVED_CM] = static_cast<int32_t>(vector3_distance(guard->position, g_start) * 100.0f);
  g_demo.notes[NOTE_FINAL_STATE] = guard->ragdoll_state;
  if (player) g_demo.notes[NOTE_PLAYER_HURT] = human_of(player)->hit_points < g_player_health;
}

class npc_hits_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = 33333; }  // 30 frames a second: six seconds after the blast
};

TEST_F(npc_hits_game, an_explosion_beside_the_guard_kills_it_into_a_ragdoll) {
  const demo_result r = run(nullptr, FRAMES, blast);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_BLASTED], 1) << "the guard and the rocket row";
  EXPECT_EQ(r.notes[NOTE_ALIVE_BEFORE], 1);
  EXPECT_EQ(r.notes[NOTE_DEAD], 1) << "the blast kills the guard";
  EXPECT_EQ(r.notes[NOTE_RAGDOLLED], 1) << "its body is a ragdoll";
  EXPECT_GT(r.notes[NOTE_MOVED_CM], 20) << "the blast threw the body";
  EXPECT_NE(r.notes[NOTE_FINAL_STATE], HUMAN_RAGDOLL_NONE) << "the dead body stays a ragdoll";
  EXPECT_EQ(r.notes[NOTE_PLAYER_HURT], 0) << "the player stood beyond the blast";
}

// ---- a falling crate ----

constexpr uint32_t CRATE_FRAMES = 75;
constexpr uint32_t DROP_FRAME = 20;
constexpr float DROP_HEIGHT = 2.5f;  // the crate's centre above the guard's eye point
enum crate_note : int {
  CRATE_NOTE_FRAME,
  CRATE_NOTE_DROPPED,
  CRATE_NOTE_IMPACTS,         // the guard's impacts by the crate that computed damage
  CRATE_NOTE_FORMULA_OFF,     // the largest difference between a computed damage and the formula (x1000)
  CRATE_NOTE_PEAK_MILLI,      // the strongest impact damage (x1000)
  CRATE_NOTE_LOST_MILLI,      // the hit points the guard lost (x1000)
  CRATE_NOTE_EXPECTED_MILLI,  // the strongest impact scaled by the difficulty (x1000)
  CRATE_NOTE_REACTIONS,       // hit reactions started after the drop
  CRATE_NOTE_REACTION,        // the guard's hit reaction
  CRATE_NOTE_ALIVE,           // when the reaction started
  CRATE_NOTE_STANDING,        // when the reaction started
};

object_handle g_crate = OBJECT_HANDLE_NONE, g_hit_guard = OBJECT_HANDLE_NONE;
float g_guard_health = 0.0f;
int g_reactions_before = 0;
float g_peak = 0.0f;
float (*g_impact_strength)(human_record*, object*, const vector3&, const vector3&, const vector3&) = nullptr;

// The object-impact damage as the characters' table gives it, written out from the rule: the
// relative speed capped, the mass capped at 10 t, the head and falling multipliers, the share along
// the normal squared, and nothing below the minimum.
float impact_formula(const human* h, float mass, const vector3& velocity, const vector3& normal, const vector3& point) {
  const character_tweak_values& t = g_character_tweaks;
  const float length = vector3_length(velocity);
  if (length * length < 0.25f) return 0.0f;
  const float speed = std::min(length, t.character_collision_damage_speed_max);
  const float e = speed * speed * std::min(mass, 10000.0f);
  float damage = e * 0.0008f + std::sqrt(e) * 0.5f;
  const vector3 direction = velocity * (1.0f / length);
  float share = std::max(0.0f, vector3_dot(direction, normal));
  if (vector3_distance(point, human_eye(h)) < 0.3f) {
    damage *= t.character_collision_head_multiplier;
    share = std::max(share, std::clamp(speed / 5.0f, 0.2f, 1.0f));
  }
  if (velocity.y < -0.5f && share > 0.8f) damage *= t.character_collision_falling_multiplier;
  damage *= share * share;
  return damage < t.character_collision_damage_min ? 0.0f : damage;
}

// The characters' own impact answer, watched: each impact of the crate on the guard is checked
// against the formula before the real answer applies it.
float watched_impact_strength(human_record* h, object* by, const vector3& point, const vector3& normal,
                              const vector3& velocity) {
  const human* victim = human_of(h);
  const bool watched = victim && victim->handle == g_hit_guard && by && by->handle == g_crate;
  const float expected = watched ? impact_formula(victim, by->get_mass(), velocity, normal, point) : 0.0f;
  const float dealt = g_impact_strength(h, by, point, normal, velocity);
  if (watched && dealt > 0.0f) {
    ++g_demo.notes[CRATE_NOTE_IMPACTS];
    const int32_t off = static_cast<int32_t>(std::fabs(dealt - expected) * 1000.0f);
    g_demo.notes[CRATE_NOTE_FORMULA_OFF] = std::max(g_demo.notes[CRATE_NOTE_FORMULA_OFF], off);
    g_peak = std::max(g_peak, dealt);
  }
  return dealt;
}

// The demo's crate prop (the "demo_crate" chunk's one general object, "crate_wood" properties) made
// above the guard and knocked loose.
general_mover* drop_crate(const vector3& at) {
  prop_block block;
  const uint32_t key = 0x100;
  const uint8_t dynamic = 1;
  bool ok = prop_block_set_transform(&block, pk_op, at, matrix33{});
  ok = ok && prop_block_add_string("demo_crate", &block, pk_chunk_name);
  ok = ok && prop_block_set_value(&block, pk_uid.hash, &key, sizeof key);
  ok = ok && prop_block_add_string("crate_wood", &block, pk_props);
  ok = ok && prop_block_set_value(&block, pk_dynamic_object.hash, &dynamic, sizeof dynamic);
  world& w = world_main();
  object* o =
      ok ? object_create(&w, object_type_id("general_mover"), &block, zone_from_position(&w, at), OBJECT_HANDLE_NONE)
         : nullptr;
  prop_block_free(&block);
  if (!o || std::strcmp(o->get_class_name(), "general_mover") != 0) return nullptr;
  auto* crate = static_cast<general_mover*>(o);
  crate->gm_flags |= GM_DISLODGE;
  return crate;
}

void crate_fall(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[CRATE_NOTE_FRAME]);
  if (frame == 1) {
    g_impact_strength = character_hooks_get().object_impact_strength;
    character_hooks_get().object_impact_strength = watched_impact_strength;
  }
  if (frame < DROP_FRAME) return;
  npc* guard = frame == DROP_FRAME ? demo_guard() : npc_from_handle(g_hit_guard);
  if (!guard) return;
  if (frame == DROP_FRAME) {
    g_hit_guard = guard->handle;
    g_guard_health = guard->hit_points;
    g_reactions_before = human_hit_reactions_played();
    general_mover* crate = drop_crate(human_eye(guard) + vector3{0.0f, DROP_HEIGHT, 0.0f});
    g_crate = crate ? crate->handle : OBJECT_HANDLE_NONE;
    g_demo.notes[CRATE_NOTE_DROPPED] = crate != nullptr;
    return;
  }
  // Knocked loose: a prop's body joins the world asleep, and rests until something wakes it.
  object* crate = object_from_handle(g_crate);
  if (frame == DROP_FRAME + 1 && crate && crate->body != BODY_NONE) physkit_body_activate(crate->body);
  object* player = object_from_handle(local_player_handle());
  const float scale =
      player && !objects_are_friendly(guard, player) ? difficulty_value(DIFFICULTY_ENEMY_DAMAGE_TAKEN) : 1.0f;
  g_demo.notes[CRATE_NOTE_PEAK_MILLI] = static_cast<int32_t>(g_peak * 1000.0f);
  g_demo.notes[CRATE_NOTE_EXPECTED_MILLI] = static_cast<int32_t>(std::min(g_peak * scale, g_guard_health) * 1000.0f);
  g_demo.notes[CRATE_NOTE_LOST_MILLI] = static_cast<int32_t>((g_guard_health - guard->hit_points) * 1000.0f);
  const int reactions = human_hit_reactions_played() - g_reactions_before;
  if (reactions > 0 && g_demo.notes[CRATE_NOTE_REACTIONS] == 0) {
    g_demo.notes[CRATE_NOTE_REACTION] = guard->hits.reaction_action;
    g_demo.notes[CRATE_NOTE_ALIVE] = !guard->is_dead();
    g_demo.notes[CRATE_NOTE_STANDING] = guard->ragdoll_state == HUMAN_RAGDOLL_NONE;
  }
  g_demo.notes[CRATE_NOTE_REACTIONS] = reactions;
}

TEST_F(npc_hits_game, a_crate_falling_on_the_guard_hurts_it_by_the_impact_formula_and_it_flinches) {
  const demo_result r = run(nullptr, CRATE_FRAMES, crate_fall);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[CRATE_NOTE_DROPPED], 1) << "the guard and the demo crate";
  ASSERT_GE(r.notes[CRATE_NOTE_IMPACTS], 1) << "the crate struck the guard";
  EXPECT_LE(r.notes[CRATE_NOTE_FORMULA_OFF], 1) << "each impact's damage follows the formula";
  EXPECT_GT(r.notes[CRATE_NOTE_PEAK_MILLI], 20000) << "a 60 kg crate from 2 m is no graze";
  // One burst of contacts hurts once, by its strongest impact (the 500 ms window), scaled as an
  // enemy's damage is.
  EXPECT_NEAR(r.notes[CRATE_NOTE_LOST_MILLI], r.notes[CRATE_NOTE_EXPECTED_MILLI], 10);
  // The blow on the head staggers the guard, still on its feet (the crate then lands on its legs
  // and may knock it over).
  ASSERT_GE(r.notes[CRATE_NOTE_REACTIONS], 1);
  EXPECT_EQ(r.notes[CRATE_NOTE_ALIVE], 1);
  EXPECT_EQ(r.notes[CRATE_NOTE_STANDING], 1);
  EXPECT_GE(r.notes[CRATE_NOTE_REACTION], HUMAN_ACTION_FLINCH_HEAD) << "a hit-reaction action";
  EXPECT_LE(r.notes[CRATE_NOTE_REACTION], HUMAN_ACTION_NONCOMBAT_FLINCH_TORSO + 3);
}

}  // namespace
