// Hit processing: damage at range, the sequential-damage window, the effects a hit shows, the
// nano rifle, explosive rounds, the take-bullet-hit dispatch and the stimuli.
#include "weapons/hit_processing.h"

#include <cmath>
#include <vector>

#include "base/clock.h"
#include "destruction/explosion_requests.h"
#include "tests/world/world_fixture.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/object_hierarchy.h"

namespace {

// A target of a chosen type and subtype that records its hits.
class hit_target : public object {
 public:
  const char* get_class_name() override { return "test_hit_target"; }
  void release() override;
  bool take_hit(object_handle attacker, float damage, const vector3*, const vector3*, object_handle, int kind,
                int extra) override {
    // Keeps the attacker, damage, kind and extra value and drops the vectors and the second
    // handle. The initialiser follows the field order of `hit`, so `extra` ends up in `piece`.
    hits.push_back({attacker, damage, kind, extra});
    return true;
  }
  struct hit {
    object_handle attacker;
    float damage;
    int kind;
    int piece;
  };
  std::vector<hit> hits;
};

constexpr int TARGET_CAPACITY = 16;
// One pool serves the four kinds below, so the capacity is shared between them. The function-local
// static is built on first use, which lets the creation callback reach it at any time.
object_class_pool<hit_target, TARGET_CAPACITY>& target_pool() {
  static object_class_pool<hit_target, TARGET_CAPACITY> pool("test hit targets");
  return pool;
}
void hit_target::release() {
  // Empties the list before the object goes back, so a target taken from the pool later does not
  // start with hits from an earlier test.
  hits.clear();
  target_pool().give_back(this);
}

// The kinds of target, one class each: type and subtype.
struct target_kind {
  const char* name;
  uint8_t type;
  uint8_t subtype;
};
// The position in this array is the template argument of set_kind and register_kind. A new row
// therefore also needs its own register_kind call in targets_register. Player and NPC share type 0
// and differ by subtype alone.
constexpr target_kind KINDS[] = {{"test_hit_player", 0, OBJECT_SUBTYPE_PLAYER},
                                 {"test_hit_npc", 0, OBJECT_SUBTYPE_NPC},
                                 {"test_hit_vehicle", OBJECT_TYPE_VEHICLE, 0xff},
                                 {"test_hit_wall", 5, 0xff}};

template <int K>
void set_kind(uint8_t* type, uint8_t* subtype) {
  *type = KINDS[K].type;
  *subtype = KINDS[K].subtype;
}

// Because K is a template argument, the lambdas can read their row of KINDS without capturing
// anything. The id that registration hands back is dropped, since the tests create targets by
// name.
template <int K>
bool register_kind() {
  uint32_t id;
  return object_type_registry_register(
      &id, KINDS[K].name, [] { return static_cast<object*>(target_pool().take()); }, set_kind<K>, [] { return 0; },
      [] { return KINDS[K].name; }, 0, TARGET_CAPACITY);
}

bool targets_register() {
  // The static makes registration run once per process however many tests call this, and later
  // calls return the stored result. The && chain stops at the first kind that fails.
  static const bool registered = register_kind<0>() && register_kind<1>() && register_kind<2>() && register_kind<3>();
  return registered;
}

// What the hooks saw.
struct hit_log {
  int impacts = 0;
  int decals = 0;
  int effects = 0;
  std::vector<int32_t> sounds;
  std::vector<float> character_damage;
  std::vector<float> vehicle_damage;
  std::vector<int32_t> stimuli;
  // Unlike the other fields this is an input: a test sets it, and the `reduced` hook hands it to
  // the code under test.
  bool reduced_recovery = false;
};
hit_log g_log;

// The three counting hooks return the new count, so the caller gets a non-zero value from the
// first call on.
int32_t count_impact(object*, const shot_record&, float) { return ++g_log.impacts; }
int32_t count_decal(const shot_record&, object*, object*, float) { return ++g_log.decals; }
int32_t count_effect(int32_t, const vector3&, const matrix33&, object_handle, float) { return ++g_log.effects; }
void record_sound(int32_t sound, const vector3&) { g_log.sounds.push_back(sound); }
bool record_character(object*, object*, float damage, const shot_record&) {
  g_log.character_damage.push_back(damage);
  return true;
}
bool record_vehicle(object*, object*, float damage, const shot_record&) {
  g_log.vehicle_damage.push_back(damage);
  return true;
}
bool record_stimulus(const npc_sound_info& record, size_t) {
  g_log.stimuli.push_back(record.kind);
  return true;
}
bool reduced(object*) { return g_log.reduced_recovery; }

class hit_processing : public world_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(targets_register());
    world_test::SetUp();
    zone_ = zone("terr_07_07");
    g_log = hit_log{};
    hit_processing_hooks hooks{};
    hooks.impact_effect = count_impact;
    hooks.bullet_decal = count_decal;
    hooks.effect_create = count_effect;
    hooks.sound_play = record_sound;
    hooks.character_take_bullet_hit = record_character;
    hooks.vehicle_take_bullet_hit = record_vehicle;
    hooks.stimulus_raise = record_stimulus;
    hooks.reduced_recovery = reduced;
    hit_processing_hooks_install(hooks);
    // Recovery state and queued explosions outlive a single test. Without these two clears an
    // earlier hit could lower this test's first damage, or an old request could spoil the queue
    // counts.
    weapon_recovery_clear();
    explosion_discard_requests();
    rifle_.index = 0;
    rifle_.weapon_class = WEAPON_CLASS_BULLET;
    rifle_.range = 50.0f;
    // The first number is the distance threshold and the others are damage values by category.
    // With these two rows a hit does 50 up to distance 10 and 20 from distance 40.
    rifle_.near_damage = {10.0f, 50.0f, 50.0f, 50.0f, 50.0f};
    rifle_.far_damage = {40.0f, 20.0f, 20.0f, 20.0f, 20.0f};
  }
  void TearDown() override {
    explosion_discard_requests();
    hit_processing_hooks_reset();
    weapon_recovery_clear();
    world_test::TearDown();
  }

  object* target(const char* kind, vector3 at = {0, 0, 20}) { return create(kind, at, zone_); }

  // Describes a shot along +z. The distance goes into the hit point alone, so it need not agree
  // with where the target stands (z = 20 by default). The record keeps the `info` pointer, so the
  // weapon must outlive it.
  shot_record shot_at(const object* hit, float distance, const weapon_info* info) {
    shot_record record;
    record.start = {0, 0, 0};
    record.end = {0, 0, 250};
    record.hit_object = hit ? hit->handle : OBJECT_HANDLE_NONE;
    record.hit_point = {0, 0, distance};
    record.hit_normal = {0, 0, -1};
    record.piece_key = 3;
    record.info = info;
    return record;
  }

  world_zone* zone_ = nullptr;
  weapon_info rifle_;
};

TEST_F(hit_processing, damage_falls_from_near_to_far_and_to_nothing_at_twice_the_range) {
  // Between the thresholds the damage is interpolated: 25 is halfway from 10 to 40, giving 35.
  // Past the range of 50 the far damage fades in a straight line to zero at 100, so 75 gives half
  // of 20.
  const struct {
    float distance;
    float damage;
  } cases[] = {{5, 50}, {10, 50}, {25, 35}, {40, 20}, {45, 20}, {50, 20}, {75, 10}, {100, 0}, {140, 0}};
  object* npc = target("test_hit_npc");
  for (const auto& c : cases) {
    EXPECT_NEAR(weapon_info_damage_at_range(npc, &rifle_, c.distance), c.damage, 1e-4f) << c.distance;
  }
}

TEST_F(hit_processing, each_category_takes_its_own_damage_value) {
  rifle_.near_damage = {10.0f, 1.0f, 2.0f, 3.0f, 4.0f};
  rifle_.far_damage = rifle_.near_damage;
  // The copy above also brought over the near threshold of 10, so the far one is set back to 40.
  // Distance 5 lies below both and reads the near values.
  rifle_.far_damage.threshold = 40.0f;
  EXPECT_FLOAT_EQ(weapon_info_damage_at_range(target("test_hit_npc"), &rifle_, 5), 1.0f);
  EXPECT_FLOAT_EQ(weapon_info_damage_at_range(target("test_hit_wall"), &rifle_, 5), 1.0f);
  EXPECT_FLOAT_EQ(weapon_info_damage_at_range(target("test_hit_player"), &rifle_, 5), 2.0f);
  EXPECT_FLOAT_EQ(weapon_info_damage_at_range(target("test_hit_vehicle"), &rifle_, 5), 3.0f);
  // Without an object the value used is the same as for a vehicle.
  EXPECT_FLOAT_EQ(weapon_info_damage_at_range(nullptr, &rifle_, 5), 3.0f);
}

TEST_F(hit_processing, a_player_hit_again_inside_the_recovery_window_takes_less) {
  rifle_.near_damage = {10.0f, 100.0f, 100.0f, 100.0f, 100.0f};
  rifle_.far_damage = rifle_.near_damage;
  // The second hit loses 30 of its 100 in the plain case. With reduced recovery it loses 22.5,
  // which is three quarters of that cut.
  const struct {
    bool reduced;
    float second;
  } cases[] = {{false, 70.0f}, {true, 77.5f}};
  for (const auto& c : cases) {
    weapon_recovery_clear();
    // Must come before the next line, because a fresh log also sets reduced_recovery back to
    // false. It also empties the damage list, which would otherwise still hold the four entries of
    // the previous case.
    g_log = hit_log{};
    g_log.reduced_recovery = c.reduced;
    object* player = target("test_hit_player");
    weapon_process_hit(nullptr, shot_at(player, 5, &rifle_));
    game_clock_advance(500 * 1000, 500 * 1000);
    weapon_process_hit(nullptr, shot_at(player, 5, &rifle_));
    ASSERT_EQ(g_log.character_damage.size(), 2u);
    EXPECT_FLOAT_EQ(g_log.character_damage[0], 100.0f);
    EXPECT_NEAR(g_log.character_damage[1], c.second, 1e-3f) << c.reduced;
    // An NPC keeps its full damage.
    object* npc = target("test_hit_npc");
    weapon_process_hit(nullptr, shot_at(npc, 5, &rifle_));
    weapon_process_hit(nullptr, shot_at(npc, 5, &rifle_));
    // Entries 2 and 3 are the NPC's hits, since players and NPCs report through the same hook.
    // Index 3 is the repeated hit, made without moving the clock.
    EXPECT_FLOAT_EQ(g_log.character_damage[3], 100.0f);
  }
}

TEST_F(hit_processing, a_hit_without_damage_shows_its_impact_only_on_a_non_character) {
  object* wall = target("test_hit_wall");
  object* npc = target("test_hit_npc");
  // Distance 120 is beyond twice the range of 50, so the damage is zero while the hit itself still
  // gets processed.
  weapon_process_hit(nullptr, shot_at(wall, 120, &rifle_));
  EXPECT_EQ(g_log.impacts, 1);
  EXPECT_EQ(g_log.decals, 1);
  weapon_process_hit(nullptr, shot_at(npc, 120, &rifle_));
  EXPECT_EQ(g_log.impacts, 1);
  EXPECT_EQ(g_log.decals, 1);
}

TEST_F(hit_processing, a_hit_on_an_object_that_has_gone_is_dropped) {
  object* wall = target("test_hit_wall");
  // The record is built while the wall still exists and stores its handle, not its pointer. After
  // the pending deletions have run, that handle no longer leads to an object.
  shot_record record = shot_at(wall, 5, &rifle_);
  ASSERT_TRUE(object_destroy(wall, w_, false));
  world_run_pending(w_, PENDING_DELETE);
  weapon_process_hit(nullptr, record);
  EXPECT_EQ(g_log.impacts, 0);
  EXPECT_EQ(g_log.decals, 0);
}

TEST_F(hit_processing, a_wall_takes_the_bullet_through_its_take_hit_with_the_piece) {
  // The cast holds because the creation callback of these kinds takes its objects from the
  // hit_target pool.
  hit_target* wall = static_cast<hit_target*>(target("test_hit_wall"));
  object* shooter = target("test_hit_npc", {0, 0, 0});
  weapon_process_hit(shooter, shot_at(wall, 5, &rifle_));
  ASSERT_EQ(wall->hits.size(), 1u);
  EXPECT_EQ(wall->hits[0].attacker, shooter->handle);
  EXPECT_FLOAT_EQ(wall->hits[0].damage, 50.0f);
  // The two threes have different sources: the kind is chosen by the dispatch, while the piece is
  // the piece_key that shot_at put in the record.
  EXPECT_EQ(wall->hits[0].kind, 3);
  EXPECT_EQ(wall->hits[0].piece, 3);
}

TEST_F(hit_processing, the_nano_rifle_marks_vehicles_but_not_characters) {
  explosion_info nano_explosion;
  weapon_info nano = rifle_;
  nano.weapon_class = WEAPON_CLASS_NANO_RIFLE;
  nano.explosion = &nano_explosion;
  nano.secondary_sound = 11;
  nano.upgrade_sound = 12;
  nano.special_sound = 13;
  weapon_process_hit(nullptr, shot_at(target("test_hit_npc"), 5, &nano));
  EXPECT_EQ(g_log.decals, 0);
  weapon_process_hit(nullptr, shot_at(target("test_hit_vehicle"), 5, &nano));
  EXPECT_EQ(g_log.decals, 1);
  weapon_process_hit(nullptr, shot_at(target("test_hit_wall"), 5, &nano));
  // The list gathers sounds from the three hits together, so equality means the secondary, upgrade
  // and special sounds played once in total, in that order.
  EXPECT_EQ(g_log.sounds, (std::vector<int32_t>{11, 12, 13}));
  EXPECT_EQ(g_log.vehicle_damage.size(), 1u);
}

TEST_F(hit_processing, an_explosive_round_queues_one_explosion_facing_back_along_the_shot) {
  explosion_info explosive;
  weapon_info round = rifle_;
  round.explosion = &explosive;
  shot_record record = shot_at(target("test_hit_wall"), 5, &round);
  record.start = {0, 0, 0};
  // Start and hit point form a 3-4-5 triangle: the shot is 5 long, so its unit direction is (0.6,
  // 0, 0.8).
  record.hit_point = {3, 0, 4};
  weapon_process_hit(nullptr, record);
  ASSERT_EQ(explosion_requests_waiting(), 1);
  const explosion_request* r = explosion_request_at(0);
  EXPECT_NEAR(r->direction.x, 0.6f, 1e-5f);
  EXPECT_NEAR(r->direction.z, 0.8f, 1e-5f);
  matrix33 expected;
  // The expected orientation is built from the reversed direction and then given a quarter turn
  // about its right axis, whereas the request's `direction` still points along the shot.
  matrix33_from_direction(expected, {-0.6f, 0.0f, -0.8f});
  matrix33_rotate_about_right(expected, 3.14159265f * 0.5f);
  EXPECT_NEAR(r->orientation.forward.y, expected.forward.y, 1e-5f);
  EXPECT_NEAR(r->orientation.up.x, expected.up.x, 1e-5f);
  EXPECT_NEAR(r->position.x, 3.0f, 1e-5f);

  // Empties the queue so that the next count is 1 again. `r` pointed at the old request and is
  // fetched anew after the second hit.
  explosion_discard_requests();
  explosive.ignore_orientation = true;
  weapon_process_hit(nullptr, record);
  ASSERT_EQ(explosion_requests_waiting(), 1);
  r = explosion_request_at(0);
  // With ignore_orientation the shot no longer matters: the direction is straight up and the
  // checked axes are those of the identity matrix.
  EXPECT_FLOAT_EQ(r->direction.y, 1.0f);
  EXPECT_FLOAT_EQ(r->orientation.right.x, 1.0f);
  EXPECT_FLOAT_EQ(r->orientation.up.y, 1.0f);
}

TEST_F(hit_processing, a_special_hit_effect_needs_penetrating_bullets) {
  rifle_.special_hit_effect = 4;
  weapon_process_hit(nullptr, shot_at(target("test_hit_wall"), 5, &rifle_));
  EXPECT_EQ(g_log.effects, 0);
  // The effect number alone did nothing above; setting this flag is the sole change before the
  // second hit.
  rifle_.flags |= WEAPON_PENETRATING_BULLETS;
  weapon_process_hit(nullptr, shot_at(target("test_hit_wall"), 5, &rifle_));
  EXPECT_EQ(g_log.effects, 1);
}

TEST_F(hit_processing, stimuli_go_to_the_stimulus_list_with_their_kinds) {
  EXPECT_TRUE(weapon_queue_bullet_strike_stimulus(nullptr, &rifle_, {1, 2, 3}));
  npc_sound_info_firearm fired;
  fired.info = &rifle_;
  EXPECT_TRUE(weapon_queue_firearm_stimulus(fired));
  // The hook logs kinds in call order, so this also checks that each call raised one stimulus and
  // no more.
  EXPECT_EQ(g_log.stimuli, (std::vector<int32_t>{NPC_SOUND_BULLET_STRIKE, NPC_SOUND_FIREARM}));
}

TEST_F(hit_processing, the_spin_orientation_keeps_the_normal_as_up) {
  matrix33 m;
  // Repeats the call because the turn about the normal is left open: forward is checked just for
  // being perpendicular to up. The normal has length 1 (0.36 + 0.64), so up can be compared with
  // it directly.
  for (int i = 0; i < 8; ++i) {
    weapon_hit_spin_orientation(&m, {0.0f, 0.6f, 0.8f});
    EXPECT_NEAR(m.up.y, 0.6f, 1e-5f);
    EXPECT_NEAR(m.up.z, 0.8f, 1e-5f);
    EXPECT_NEAR(vector3_dot(m.forward, m.up), 0.0f, 1e-5f);
  }
}

}  // namespace
