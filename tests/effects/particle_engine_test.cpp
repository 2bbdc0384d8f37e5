// The particle engine's instances: the instance table, the emitter instances an effect makes from
// its template's records (children only under spawner particles, each following the mesh its own
// record names) and a replayable simulation.
#include <gtest/gtest.h>

#include <vector>

#include "effects/vfx/emitters.h"
#include "effects/vfx/particle_simulation.h"
#include "render/scene/particle_group.h"
#include "tests/effects/particle_fixture.h"

namespace {

using particle_instances = particle_test;

// The table stays packed: after one of 512 instances goes, the other 511 fill the indices 0 to
// 510. An instance that is moved to close the gap must have its index changed with it, or the
// lookup by index would find another one.
TEST_F(particle_instances, the_513th_instance_is_refused_and_a_middle_destroy_keeps_every_index) {
  const vfx_effect_template* t = load(effect_desc{});
  ASSERT_NE(t, nullptr) << thread_scratch_text();
  for (int i = 0; i < EFFECT_INSTANCES_MAX; ++i) ASSERT_NE(make(t), nullptr) << i;
  EXPECT_EQ(effect_instance_create(t), nullptr) << "all 512 records are in use";
  EXPECT_EQ(rl_particles_groups_available(), 0) << "each instance holds its render group";
  effect_instance* middle = instances_[EFFECT_INSTANCES_MAX / 2];
  destroy(middle);
  for (effect_instance* i : instances_) {
    ASSERT_GE(i->index, 0);
    EXPECT_EQ(effect_instance_at(i->index), i);
  }
  // The vacant place is at the end of the table and not in the middle, where the instance was
  // destroyed.
  EXPECT_EQ(effect_instance_at(EFFECT_INSTANCES_MAX - 1), nullptr);
  EXPECT_NE(make(t), nullptr) << "the freed record is taken again";
}

// Emitter 0 a spawner whose particles start emitter 1, a child record.
effect_desc spawner_desc() {
  effect_desc d;
  effect_desc_emitter spawner = particle_emitter(true, 10.0f, 0.5f);
  effect_emitter_set(&spawner, "render_type", {double(VFX_RENDER_SPAWNER)});
  // Both sides have to be set: the spawner lists record 1 as its child, and record 1 is marked as
  // a child, which keeps it from being instanced with the effect.
  spawner.children = {1};
  effect_desc_emitter child = particle_emitter(false, 20.0f, 0.3f);
  effect_emitter_set(&child, "child", {1});
  d.emitters = {spawner, child};
  return d;
}

TEST_F(particle_instances, a_child_record_starts_only_under_the_particles_of_a_spawner) {
  const vfx_effect_template* t = load(spawner_desc());
  ASSERT_NE(t, nullptr) << thread_scratch_text();
  effect_instance* i = make(t);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->emitter_count, 1) << "the child record is not instanced at creation";
  EXPECT_EQ(effect_instance_emitter(i, 1), nullptr);
  vfx_emitter_instance* spawner = effect_instance_emitter(i, 0);
  ASSERT_NE(spawner, nullptr);
  EXPECT_EQ(spawner->renderable, nullptr) << "a spawner draws nothing itself";
  run(i, 6, 0.05f);
  // Without a live spawner particle, the comparison of counts below would pass with zero on both
  // sides.
  ASSERT_GT(spawner->simulated.count, 0);
  int children = 0;
  for (vfx_emitter_instance* e = i->emitters.head; e; e = e->next) {
    if (!e->child) continue;
    ++children;
    // A child follows the particle that started it, so it needs that link as long as the particle
    // lives.
    EXPECT_NE(e->parent_particle, nullptr);
  }
  EXPECT_EQ(children, spawner->simulated.count) << "one child instance under each live spawner particle";
  EXPECT_EQ(i->emitter_count, 1 + children);
  effect_instance_set_emitting(i, false);
  // Sixty steps of 0.05 s are 3 s, long enough for the particles of the spawner and of its
  // children to die out.
  run(i, 60, 0.05f);
  // The spawner's own emitter instance stays in the list, so the count ends at 1 and not at 0,
  // although the effect is no longer alive.
  EXPECT_EQ(i->emitter_count, 1) << "children of dead particles leave once their own particles are gone";
  EXPECT_FALSE(i->alive);
}

TEST_F(particle_instances, a_spawner_that_starts_itself_stops_after_a_few_levels) {
  effect_desc d;
  effect_desc_emitter spawner = particle_emitter(true, 100000.0f, 0.5f, 2);
  effect_emitter_set(&spawner, "render_type", {double(VFX_RENDER_SPAWNER)});
  effect_emitter_set(&spawner, "sub_steps", {1e30});
  // The record names itself as its child, so every particle starts another spawner, and without a
  // limit on the depth the number would keep doubling.
  spawner.children = {0};
  d.emitters = {spawner};
  const vfx_effect_template* t = load(d);
  ASSERT_NE(t, nullptr) << thread_scratch_text();
  effect_instance* i = make(t);
  ASSERT_NE(i, nullptr);
  run(i, 1, 0.1f);
  // Two particles a spawner, each starting one more spawner, four levels below the first.
  EXPECT_LE(i->emitter_count, 1 + 2 + 4 + 8 + 16);
  // The chain must not drain the pool that all effects share: the 31 emitters allowed above have
  // to leave more than half of it free.
  EXPECT_GT(vfx_emitter_instances_available(), VFX_EMITTER_INSTANCE_POOL / 2);
}

TEST_F(particle_instances, each_emitter_follows_the_mesh_of_its_own_record_when_a_record_before_it_was_skipped) {
  effect_desc d;
  d.meshes.resize(2);
  for (effect_desc_mesh& m : d.meshes) m.data = {1, 2, 3, 4};
  // The first value is the key's time and the other three are the position, so the second mesh
  // sits at x = 5 and can be told from the first.
  d.meshes[1].position.values = {0, 5, 0, 0};
  effect_desc_emitter first = particle_emitter(false, 1.0f, 1.0f);
  effect_desc_emitter child = particle_emitter(false, 1.0f, 1.0f);
  effect_emitter_set(&child, "child", {1});
  effect_emitter_set(&child, "mesh_index", {0});
  effect_desc_emitter third = particle_emitter(false, 1.0f, 1.0f);
  effect_emitter_set(&third, "mesh_index", {1});
  // Records 0 and 2 are instanced and record 1 is skipped as a child, so the record number and the
  // place in the list differ: record 2 is the second emitter instance.
  d.emitters = {first, child, third};
  const vfx_effect_template* t = load(d);
  ASSERT_NE(t, nullptr) << thread_scratch_text();
  effect_instance* i = make(t);
  ASSERT_NE(i, nullptr);
  ASSERT_EQ(i->emitter_count, 2);
  // The lookup goes by record number, so 2 finds the third record although the effect has just two
  // emitter instances.
  vfx_emitter_instance* third_instance = effect_instance_emitter(i, 2);
  ASSERT_NE(third_instance, nullptr);
  ASSERT_EQ(i->emitters.head->next, third_instance) << "the second emitter instance";
  ASSERT_NE(third_instance->mesh, nullptr);
  // Choosing the mesh by place in the list would read the child's record, which names mesh 0, and
  // the emitter would follow the wrong one.
  EXPECT_EQ(third_instance->mesh->record, 1) << "the third record's mesh, not the skipped second record's";
  EXPECT_EQ(effect_instance_emitter(i, 0)->mesh, nullptr);
  run(i, 1, 0.1f);
  EXPECT_FLOAT_EQ(third_instance->parent_position.x, 5.0f) << "it follows that mesh";
}

TEST_F(particle_instances, emitters_take_falling_sort_ids_and_join_the_group_in_that_order) {
  effect_desc d;
  d.emitters = {particle_emitter(false, 1, 1), particle_emitter(false, 1, 1), particle_emitter(false, 1, 1)};
  const vfx_effect_template* t = load(d);
  ASSERT_NE(t, nullptr);
  effect_instance* i = make(t);
  ASSERT_NE(i, nullptr);
  // Each id is 255 below the one before, kept in 16 unsigned bits: -256 becomes 65536 - 256 =
  // 0xff00, and -511 becomes 65025 = 0xfe01.
  const uint16_t expected[] = {0xffff, 0xff00, 0xfe01};  // -1, -256, -511
  int n = 0;
  for (vfx_emitter_instance* e = i->emitters.head; e; e = e->next) EXPECT_EQ(e->sort_id, expected[n++]);
  ASSERT_NE(i->group, nullptr);
  for (int m = 1; m < i->group->member_count; ++m)
    EXPECT_GT(i->group->members[m - 1].sort_id, i->group->members[m].sort_id);
}

// A fire: a simulated emitter with gravity and a magnet, and a parametric one.
effect_desc fire_desc() {
  effect_desc d;
  effect_desc_emitter flames = particle_emitter(true, 40.0f, 1.5f);
  effect_emitter_set(&flames, "spread", {0.6, 0.6});
  effect_emitter_set(&flames, "weight_birth", {1});
  effect_emitter_set(&flames, "tail_length", {3});
  flames.curves[VFX_CURVE_SIZE_START].values = {0, 1};
  flames.curves[VFX_CURVE_SIZE_START + 1].values = {0, 0.5f};
  effect_desc_emitter smoke = particle_emitter(false, 25.0f, 2.0f);
  effect_emitter_set(&smoke, "class_id", {double(VFX_EMITTER_SPHERE_ID)});
  d.emitters = {flames, smoke};
  effect_desc_filter gravity;
  gravity.class_id = 0x197aec63;
  // Both filters list emitter 0, so they act on the flames, and the smoke runs without any.
  gravity.emitters = {0};
  gravity.properties = {{{0, 4.0f}}};
  effect_desc_filter magnet;
  magnet.class_id = 0x00ab1ec0;
  magnet.emitters = {0};
  magnet.position.values = {0, 0, 3, 0};
  magnet.properties = {{{0, 2.0f}}, {{0, 0.5f}}};
  d.filters = {gravity, magnet};
  // As long as the replay test, where 300 frames of 1/30 s make 10 s.
  d.duration = 10.0f;
  return d;
}

// Goes through the emitters in list order, the simulated particles of each before its parametric
// ones, so two equal runs give the same particle at the same index.
std::vector<vector3> positions(const effect_instance* i) {
  std::vector<vector3> out;
  for (const vfx_emitter_instance* e = i->emitters.head; e; e = e->next) {
    for (const vfx_particle* p = e->simulated.head; p; p = p->next) out.push_back(p->position);
    for (const vfx_particle* p = e->parametric.head; p; p = p->next) out.push_back(p->position);
  }
  return out;
}

TEST_F(particle_instances, a_fixed_seed_replays_the_same_particles_over_300_frames) {
  const vfx_effect_template* t = load(fire_desc());
  ASSERT_NE(t, nullptr) << thread_scratch_text();
  std::vector<vector3> runs[2];
  for (std::vector<vector3>& seen : runs) {
    // Seeded before the instance is made, so that random numbers drawn during the creation are
    // replayed too.
    vfx_random_seed(77);
    effect_instance* i = make(t);
    ASSERT_NE(i, nullptr);
    i->position = {3.0f, 1.0f, -2.0f};
    run(i, 300, 1.0f / 30.0f);
    EXPECT_TRUE(i->alive);
    seen = positions(i);
    // The first run returns its records before the second begins, so both start with the same
    // amount free.
    destroy(i);
  }
  // Two empty runs would compare equal, so the test first makes sure that there is something to
  // compare.
  ASSERT_GT(runs[0].size(), 10u);
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t k = 0; k < runs[0].size(); ++k) {
    // Compared for exact equality and not within a tolerance: one random number drawn in another
    // order would already break the replay.
    EXPECT_EQ(runs[0][k].x, runs[1][k].x) << k;
    EXPECT_EQ(runs[0][k].y, runs[1][k].y) << k;
    EXPECT_EQ(runs[0][k].z, runs[1][k].z) << k;
  }
}

TEST_F(particle_instances, effects_draw_from_their_own_generator_and_leave_the_programs_alone) {
  const vfx_effect_template* t = load(fire_desc());
  ASSERT_NE(t, nullptr);
  random_seed(5);
  effect_instance* i = make(t);
  ASSERT_NE(i, nullptr);
  run(i, 30, 1.0f / 30.0f);
  // Live particles show that the effect did work that could have drawn random numbers; without
  // them the check below would prove little.
  ASSERT_GT(i->live_particles, 0);
  mt_random_generator fresh(5);
  // The program's generator was seeded with 5 before the effect ran, so its next number has to be
  // the first of a fresh generator with that seed.
  EXPECT_EQ(random_uint(), fresh.next()) << "destruction and the game see the sequence they would without effects";
}

TEST_F(particle_instances, a_spawn_with_the_simulated_pool_empty_stops_and_the_pool_fills_again) {
  // The second limit is the size of the simulated pool, as the last check of the test confirms;
  // the other two keep their usual values.
  vfx_manager_set_limits({PARTICLE_SYSTEM_LIMITS.particles, 20, PARTICLE_SYSTEM_LIMITS.emitters});
  effect_desc d;
  d.emitters = {particle_emitter(true, 1000.0f, 0.5f, 500)};
  const vfx_effect_template* t = load(d);
  ASSERT_NE(t, nullptr);
  effect_instance* i = make(t);
  ASSERT_NE(i, nullptr);
  run(i, 3, 0.1f);
  EXPECT_EQ(i->live_particles, 20) << "the pool's 20 records and no more";
  EXPECT_EQ(vfx_simulated_free(), 0);
  // Destroying the instance gives all 20 records back at once, although its particles were still
  // alive.
  destroy(i);
  EXPECT_EQ(vfx_simulated_free(), 20);
  // The limits belong to the manager and not to the effect, so they are put back once no instance
  // holds a record of the small pool.
  vfx_manager_set_limits(PARTICLE_SYSTEM_LIMITS);
  EXPECT_EQ(vfx_simulated_size(), PARTICLE_SYSTEM_LIMITS.systems);
}

}  // namespace
