#include <gtest/gtest.h>

#include "base/clock.h"
#include "effects/tracers.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/particle_manager.h"
#include "tests/effects/effect_fixture.h"

namespace {

// Two emitters that emit nothing by themselves: the tracer spawns and moves their particles.
const std::vector<uint8_t>& tracer_template() {
  static const std::vector<uint8_t> bytes = [] {
    effect_desc desc;
    desc.duration = 10.0f;
    for (int k = 0; k < 2; ++k) {
      effect_desc_emitter e;
      effect_emitter_set(&e, "simulated", {1});
      effect_emitter_set(&e, "lifetime", {1.0});
      e.curves[VFX_CURVE_EMISSION_RATE].values = {0, 0};
      desc.emitters.push_back(e);
    }
    return effect_file_write(desc);
  }();
  return bytes;
}

class tracers_test : public effect_world_test {
 protected:
  void SetUp() override {
    effect_world_test::SetUp();
    ASSERT_TRUE(read("", radial_blur_table_read) && read(visual("tracer_visual"), vfx_read) &&
                read(effect_row(TRACER_DEFAULT_STRAIGHT, "<visual>tracer_visual</visual>"), effect_table_read))
        << thread_scratch_text();
    const std::vector<uint8_t>& file = tracer_template();
    ASSERT_TRUE(
        effect_template_on_load(vfx_info_from_index(0)->file_name, file.data(), uint32_t(file.size()), nullptr, 0))
        << thread_scratch_text();
    tracers_reset();
  }
  void TearDown() override {
    tracers_reset();
    effect_world_test::TearDown();
  }
  static void advance_ms(int ms) { game_clock_advance(int64_t(ms) * 1000, int64_t(ms) * 1000); }
  static tracer_view first() {
    tracer_view v;
    EXPECT_TRUE(tracer_active(0, &v));
    return v;
  }
};

// A straight tracer over 100 units lasts 300 ms: its head is halfway at 150 ms and at the end
// after it; the record is freed the frame after it finished.
TEST_F(tracers_test, a_straight_tracer_runs_three_milliseconds_a_unit) {
  const vector3 start = ZONE_POINT;
  const vector3 end = start + vector3{100.0f, 0.0f, 0.0f};
  tracer_start(-1, start, end, object_handle(77), 0);
  ASSERT_EQ(tracers_active(), 1);
  EXPECT_FLOAT_EQ(first().duration_ms, 300.0f);
  EXPECT_EQ(first().owner, object_handle(77));
  advance_ms(150);
  tracers_update();
  EXPECT_NEAR(first().head.x, start.x + 50.0f, 1e-3f);
  object_effect* e = object_effect_from_handle(first().effect);
  ASSERT_NE(e, nullptr);
  EXPECT_NEAR(e->position.x, start.x + 50.0f, 1e-3f) << "the effect follows the head";
  advance_ms(160);
  tracers_update();
  EXPECT_TRUE(first().finished);
  EXPECT_EQ(first().head.x, end.x);
  tracers_update();
  EXPECT_EQ(tracers_active(), 0);
}

// The head draws a short streak: from where it is back along the shot's line to a streak's length
// behind it, never behind the muzzle, however far the shot goes.
TEST_F(tracers_test, a_tracers_head_draws_a_short_streak_along_the_shot) {
  struct streak_case {
    int ms;      // after the start
    float head;  // units from the start
    float tail;  // the streak's back end, units from the start
  } const cases[] = {
      {1, 1.0f / 3.0f, 0.0f}, {150, 50.0f, 50.0f - TRACER_STREAK_LENGTH}, {310, 100.0f, 100.0f - TRACER_STREAK_LENGTH}};
  const vector3 start = ZONE_POINT + vector3{0.0f, 1.5f, 0.0f};
  const vector3 direction = vector3_normalized_safe(vector3{3.0f, 0.5f, 4.0f});
  const vector3 end = start + direction * 100.0f;
  tracer_start(-1, start, end, OBJECT_HANDLE_NONE, 0);
  ASSERT_EQ(tracers_active(), 1);
  int elapsed = 0;
  for (const streak_case& c : cases) {
    SCOPED_TRACE(c.ms);
    advance_ms(c.ms - elapsed);
    elapsed = c.ms;
    tracers_update();
    const tracer_view v = first();
    EXPECT_LT(vector3_distance(v.head, start + direction * c.head), 1e-3f);
    EXPECT_LT(vector3_distance(v.tail, start + direction * c.tail), 1e-3f) << "on the line, behind the head";
    EXPECT_LE(vector3_distance(v.head, v.tail), TRACER_STREAK_LENGTH + 1e-3f) << "a short streak";
  }
}

// Kind 3 adds one trail particle per 20 units and needs four more free; too few free particles
// start no tracer.
TEST_F(tracers_test, a_sniper_tracer_needs_its_extra_particles_free) {
  EXPECT_EQ(tracer_extra_particles(3, 100.0f), 5);
  EXPECT_EQ(tracer_particles_needed(3, 100.0f), 9);
  EXPECT_EQ(tracer_particles_needed(0, 100.0f), 4);
  const vector3 start = ZONE_POINT;
  const vector3 end = start + vector3{100.0f, 0.0f, 0.0f};
  std::vector<vfx_simulated_particle*> held;
  auto hold_until = [&held](int free) {
    while (vfx_simulated_free() > free) held.push_back(vfx_simulated_take());
    while (vfx_simulated_free() < free && !held.empty()) {
      vfx_simulated_give(held.back());
      held.pop_back();
    }
  };
  hold_until(8);
  const int effects = effect_object_count();
  tracer_start(-1, start, end, OBJECT_HANDLE_NONE, 3);
  EXPECT_EQ(tracers_active(), 0) << "8 free particles are too few";
  world_run_pending(w_, PENDING_DELETE);
  hold_until(9);
  tracer_start(-1, start, end, OBJECT_HANDLE_NONE, 3);
  EXPECT_EQ(tracers_active(), 1);
  EXPECT_GT(effect_object_count(), effects - 1);
  tracers_reset();
  world_run_pending(w_, PENDING_DELETE);
  for (vfx_simulated_particle* p : held) vfx_simulated_give(p);
}

// Every particle a tracer spawns is born at its start, the effect's place, whatever the kind: not
// at the world's origin, where its emitters stood before their first advance. A two-point head
// draws back to where it was born, so a particle born elsewhere would streak across the world.
TEST_F(tracers_test, a_tracers_particles_are_born_at_its_start) {
  struct born_case {
    int kind;
    bool curved;
    int particles;  // in both emitters
  } const cases[] = {{0, false, 4}, {3, false, 9}, {4, true, 7}};
  const vector3 start = ZONE_POINT + vector3{3.0f, 1.5f, -2.0f};
  const vector3 end = start + vector3{100.0f, 0.0f, 0.0f};
  for (const born_case& c : cases) {
    SCOPED_TRACE(c.kind);
    tracers_reset();
    if (c.curved) {
      tracer_start_curved(0, start, start + vector3{30.0f, 5.0f, 0.0f}, start + vector3{70.0f, -5.0f, 0.0f}, end,
                          OBJECT_HANDLE_NONE, c.kind);
    } else {
      tracer_start(-1, start, end, OBJECT_HANDLE_NONE, c.kind);
    }
    ASSERT_EQ(tracers_active(), 1);
    object_effect* e = object_effect_from_handle(first().effect);
    ASSERT_TRUE(e != nullptr && e->instance != nullptr);
    int particles = 0, elsewhere = 0;
    for (vfx_emitter_instance* ei = e->instance->emitters.head; ei != nullptr; ei = ei->next)
      for (vfx_particle* p = ei->simulated.head; p != nullptr; p = p->next, ++particles) {
        const auto* sp = static_cast<const vfx_simulated_particle*>(p);
        if (vector3_distance(sp->position, start) > 1e-3f || vector3_distance(sp->birth_position, start) > 1e-3f)
          ++elsewhere;
      }
    EXPECT_EQ(particles, c.particles);
    EXPECT_EQ(elsewhere, 0);
  }
}

// With all 64 records running a further tracer does nothing.
TEST_F(tracers_test, a_65th_tracer_does_nothing) {
  for (int k = 0; k < TRACERS_MAX; ++k)
    tracer_start(-1, ZONE_POINT, ZONE_POINT + vector3{10.0f, 0.0f, float(k)}, OBJECT_HANDLE_NONE, 0);
  ASSERT_EQ(tracers_active(), TRACERS_MAX);
  const int effects = effect_object_count();
  tracer_start(-1, ZONE_POINT, ZONE_POINT + vector3{10.0f, 0.0f, 0.0f}, OBJECT_HANDLE_NONE, 0);
  EXPECT_EQ(tracers_active(), TRACERS_MAX);
  EXPECT_EQ(effect_object_count(), effects) << "no effect was made";
}

// An effect index outside the table starts nothing.
TEST_F(tracers_test, an_unknown_effect_starts_nothing) {
  tracer_start(999, ZONE_POINT, ZONE_POINT + vector3{10.0f, 0.0f, 0.0f}, OBJECT_HANDLE_NONE, 0);
  tracer_start_curved(999, ZONE_POINT, ZONE_POINT, ZONE_POINT, ZONE_POINT, OBJECT_HANDLE_NONE, 4);
  EXPECT_EQ(tracers_active(), 0);
}

}  // namespace
