// The paths of simulated particles under every moving filter at once (gravity, a wind with a
// spread, a magnet, a vortex; and a turbulence beside the wind, two filters that draw random
// numbers): the positions of given particles over a second stay those that the filters walking
// the particles one filter at a time gave, recorded here.

#include <gtest/gtest.h>

#include <vector>

#include "effects/vfx/filter_classes.h"
#include "tests/effects/particle_fixture.h"

namespace {

constexpr float FRAME = 1.0f / 30.0f;
constexpr float PATH_TOLERANCE = 1e-4f;

effect_desc_filter path_filter(uint32_t id, std::vector<effect_desc_curve> properties, std::vector<int32_t> emitters) {
  effect_desc_filter f;
  f.class_id = id;
  f.properties = std::move(properties);
  f.emitters = std::move(emitters);
  return f;
}

// Two simulated emitters; every filter on the first, the wind and (with `turbulence`) a turbulence
// on the second.
effect_desc path_effect(bool turbulence) {
  effect_desc d;
  d.duration = 100.0f;
  for (int k = 0; k < 2; ++k) {
    effect_desc_emitter e = particle_emitter(true, 40.0f, 3.0f, 60);
    effect_emitter_set(&e, "spread", {0.6, 0.6});
    effect_emitter_set(&e, "weight_birth", {1});
    effect_emitter_set(&e, "weight_death", {0.5});
    effect_emitter_set(&e, "drag", {0.2});
    e.curves[VFX_CURVE_SPEED].values = {0, 2};
    d.emitters.push_back(e);
  }
  d.filters.push_back(path_filter(VFX_FILTER_GRAVITY_ID, {{{0, 9.8f}}}, {0}));
  d.filters.push_back(path_filter(VFX_FILTER_WIND_ID, {{{0, 1.5f}}, {{0, 0.3f}}}, {0, 1}));
  effect_desc_filter magnet = path_filter(VFX_FILTER_MAGNET_ID, {{{0, 2.0f}}, {{0, 1.0f}}}, {0});
  magnet.position.values = {0, 0, 4, 0};
  d.filters.push_back(magnet);
  d.filters.push_back(path_filter(VFX_FILTER_VORTEX_ID, {{{0, 0.5f, 1.0f, 0.2f}}}, {0}));
  if (turbulence) d.filters.push_back(path_filter(VFX_FILTER_TURBULENCE_ID, {{{0, 1.0f}}, {{0, 0.2f}}}, {1}));
  return d;
}

// Every fifth frame of a second, the positions of the particles of serial 0 and 7 of each emitter.
std::vector<float> path_of(effect_instance* i) {
  std::vector<float> path;
  for (int frame = 1; frame <= 30; ++frame) {
    i->time += FRAME;
    effect_instance_advance(i, FRAME);
    if (frame % 5 != 0) continue;
    for (vfx_emitter_instance* e = i->emitters.head; e; e = e->next) {
      for (vfx_particle* p = e->simulated.head; p; p = p->next) {
        if (p->serial != 0 && p->serial != 7) continue;
        path.insert(path.end(), {p->position.x, p->position.y, p->position.z});
      }
    }
  }
  return path;
}

class particle_path_test : public particle_test {};

TEST_F(particle_path_test, particles_keep_the_paths_the_filters_gave_one_at_a_time) {
  struct path_case {
    bool turbulence;
    std::vector<float> expected;
  };
  const path_case cases[] = {
      {false,
       {-0.16824287f, 0.12975335f,  0.15540481f,  0.082648322f, 0.30681771f, 0.034103923f, -0.32588777f,  0.0023544542f,
        0.36953202f,  0.16848099f,  0.11785673f,  0.21885806f,  0.16413826f, 0.59936833f,  0.12668858f,   0.085624099f,
        0.30683562f,  -0.14846016f, -0.46631637f, -0.37075531f, 0.63411337f, 0.32883224f,  -0.020144466f, 0.49093363f,
        0.24442613f,  0.8889237f,   0.27350795f,  0.17130509f,  0.60178202f, -0.22964451f, -0.59846634f,  -0.97242033f,
        0.94504523f,  0.48022977f,  -0.39943948f, 0.81144649f,  0.31694031f, 1.1696348f,   0.47385618f,   0.25491959f,
        0.88149065f,  -0.24570549f, -0.7216261f,  -1.7895015f,  1.3004161f,  0.62546706f,  -1.0058104f,   1.1755271f,
        0.38034564f,  1.4458005f,   0.72264421f,  0.33930725f,  1.1505737f,  -0.20143355f, -0.82700789f,  -2.8048387f,
        1.6952171f,   0.76639938f,  -1.8152574f,  1.5801986f,   0.43444124f, 1.7172658f,   1.0188445f,    0.41897631f,
        1.4125699f,   -0.10366315f}},
      {true, {-0.16721371f,  0.13602823f,   0.15488805f,  -0.13344182f, 0.26803979f,  0.069251597f,  -0.33195722f,
              0.020460725f,  0.36711815f,   0.048457198f, 0.11957392f,  0.14632179f,  -0.35500973f,  0.42186716f,
              0.23908684f,   -0.10660774f,  0.084331334f, -0.1898493f,  -0.48849306f, -0.33632851f,  0.63251817f,
              0.094121769f,  -0.024985366f, 0.34550029f,  -0.37323204f, 0.73881721f,  0.28478861f,   -0.20200515f,
              -0.035592698f, -0.31463963f,  -0.6391204f,  -0.91969478f, 0.94766742f,  0.1463719f,    -0.40784645f,
              0.59511954f,   -0.40703264f,  1.0453523f,   0.36492702f,  -0.32335716f, -0.074305445f, -0.40612006f,
              -0.78248239f,  -1.7149558f,   1.3076315f,   0.1999824f,   -1.0133346f,  0.8940568f,    -0.4151285f,
              1.2757442f,    0.55944979f,   -0.42303798f, -0.06399411f, -0.46752465f, -0.92098886f,  -2.7145789f,
              1.7078842f,    0.25961894f,   -1.8285959f,  1.236506f,    -0.41469857f, 1.4682069f,    0.83462816f,
              -0.51429069f,  0.0085623115f, -0.45081365f}},
  };
  for (const path_case& c : cases) {
    vfx_random_seed(77);
    vfx_effect_template* t = load(path_effect(c.turbulence));
    ASSERT_NE(t, nullptr) << thread_scratch_text();
    effect_instance* i = make(t);
    ASSERT_NE(i, nullptr) << thread_scratch_text();
    const std::vector<float> path = path_of(i);
    ASSERT_EQ(path.size(), c.expected.size()) << "turbulence " << c.turbulence;
    for (size_t k = 0; k < path.size(); ++k)
      EXPECT_NEAR(path[k], c.expected[k], PATH_TOLERANCE) << "turbulence " << c.turbulence << " value " << k;
    destroy(i);
  }
}

}  // namespace
