// The paths of simulated particles under every moving filter at once (gravity, a wind with a
// spread, a magnet, a vortex; and a turbulence beside the wind, two filters that draw random
// numbers): the positions of given particles over a second stay those that the filters walking
// the particles one filter at a time over their records gave, recorded here. A third effect has
// short-lived particles (some die between the ones followed), a wind without spread and a magnet
// whose radius holds some of them.

#include <gtest/gtest.h>

#include <vector>

#include "effects/vfx/filter_classes.h"
#include "tests/effects/particle_fixture.h"

namespace {

// Thirty of these frames make the one second that is followed.
constexpr float FRAME = 1.0f / 30.0f;
// An absolute bound on each coordinate. It leaves room for rounding when the arithmetic is
// arranged differently, but a random number that falls to another particle shifts paths by far
// more.
constexpr float PATH_TOLERANCE = 1e-4f;

// The order of the curves matters: strength or factor comes first, then the spread or radius. The
// emitters are given as indexes into the effect's emitter list.
effect_desc_filter path_filter(uint32_t id, std::vector<effect_desc_curve> properties, std::vector<int32_t> emitters) {
  effect_desc_filter f;
  f.class_id = id;
  f.properties = std::move(properties);
  f.emitters = std::move(emitters);
  return f;
}

// Failure messages print these as numbers, 0 for the cone, 1 for the cone with turbulence and 2
// for the short-lived particles.
enum class path_kind { cone, cone_and_turbulence, short_lived };

// Two simulated emitters; every filter on the first, the wind and (with a turbulence) a turbulence
// on the second. Short-lived particles live 0.4 s under a wind without spread and a wider magnet.
effect_desc path_effect(path_kind kind) {
  const bool short_lived = kind == path_kind::short_lived;
  effect_desc d;
  // Far longer than the second that is run, so the effect's end never comes into the paths.
  d.duration = 100.0f;
  for (int k = 0; k < 2; ++k) {
    // At 40 a second and 3 s of life, some 40 particles are born in the run and none dies, which
    // stays below the budget of 60. At 0.4 s about 16 are alive together, and deaths happen all
    // through the run.
    effect_desc_emitter e = particle_emitter(true, 40.0f, short_lived ? 0.4f : 3.0f, 60);
    effect_emitter_set(&e, "spread", {0.6, 0.6});
    // The weight changes over a particle's life, so gravity and wind do not act evenly along a
    // path. A weighted emitter also carries the world wind, so the recorded numbers rest on the
    // strength and direction that SetUp gives it.
    effect_emitter_set(&e, "weight_birth", {1});
    effect_emitter_set(&e, "weight_death", {0.5});
    // Drag above zero puts the emitter on the sub-step rate instead of one step a frame, so the
    // paths also depend on how a frame is divided.
    effect_emitter_set(&e, "drag", {0.2});
    e.curves[VFX_CURVE_SPEED].values = {0, 2};
    d.emitters.push_back(e);
  }
  d.filters.push_back(path_filter(VFX_FILTER_GRAVITY_ID, {{{0, 9.8f}}}, {0}));
  // Filters are listed in a fixed order, and that order is part of what was recorded. A spread of
  // 0.3 makes the wind draw numbers for each particle; the spread of 0 for short-lived ones draws
  // none.
  d.filters.push_back(path_filter(VFX_FILTER_WIND_ID, {{{0, 1.5f}}, {{0, short_lived ? 0.0f : 0.3f}}}, {0, 1}));
  // The magnet sits at (0, 4, 0), and a radius of 4 reaches down to about the origin where
  // particles start. One at (0, 0.3, 0) is 3.7 away and is slowed, one at (0.3, 0, 0) is just over
  // 4 away and is pulled. With radius 1 the followed particles all stay outside.
  effect_desc_filter magnet = path_filter(VFX_FILTER_MAGNET_ID, {{{0, 2.0f}}, {{0, short_lived ? 4.0f : 1.0f}}}, {0});
  // The first number is the key's time, the other three are the position.
  magnet.position.values = {0, 0, 4, 0};
  d.filters.push_back(magnet);
  d.filters.push_back(path_filter(VFX_FILTER_VORTEX_ID, {{{0, 0.5f, 1.0f, 0.2f}}}, {0}));
  // This filter is on the second emitter alone, yet the first emitter's recorded paths change too,
  // because both draw from one generator.
  if (kind == path_kind::cone_and_turbulence)
    d.filters.push_back(path_filter(VFX_FILTER_TURBULENCE_ID, {{{0, 1.0f}}, {{0, 0.2f}}}, {1}));
  return d;
}

// Every fifth frame of a second, the positions of the particles followed in each emitter: those of
// serial 0 and 7, or (`every_seventh`) every live one whose serial is a multiple of 7.
std::vector<float> path_of(effect_instance* i, bool every_seventh) {
  // The result is flat, x, y, z for each particle, ordered by frame, then emitter, then place in
  // the particle list. For the cone that makes 66 numbers: six sampled frames with two particles
  // in each of two emitters would be 24 positions, but after five frames only 6 whole particles
  // are born (40 * 5 / 30 = 6.67), so serial 7 is missing twice, and 22 * 3 = 66.
  std::vector<float> path;
  for (int frame = 1; frame <= 30; ++frame) {
    i->time += FRAME;
    effect_instance_advance(i, FRAME);
    // The skip comes after the advance, since the frames between samples must still be simulated.
    if (frame % 5 != 0) continue;
    for (vfx_emitter_instance* e = i->emitters.head; e; e = e->next) {
      for (vfx_particle* p = e->simulated.head; p; p = p->next) {
        // Particles are picked by serial and not by place in the list, as places shift when others
        // die.
        const bool followed = every_seventh ? p->serial % 7 == 0 : p->serial == 0 || p->serial == 7;
        if (!followed) continue;
        path.insert(path.end(), {p->position.x, p->position.y, p->position.z});
      }
    }
  }
  return path;
}

// The empty class gives these cases a suite name of their own over the shared set-up and clean-up.
class particle_path_test : public particle_test {};

TEST_F(particle_path_test, particles_keep_the_paths_the_filters_gave_one_at_a_time) {
  struct path_case {
    path_kind kind;
    std::vector<float> expected;
  };
  // The numbers belong to seed 77 and to the exact order of births, filters and draws. Changing an
  // emission rate, a filter's place or the number of draws in the effect makes them useless as a
  // reference.
  const path_case cases[] = {
      {path_kind::cone,
       {-0.16824287f, 0.12975335f,  0.15540481f,  0.082648322f, 0.30681771f, 0.034103923f, -0.32588777f,  0.0023544542f,
        0.36953202f,  0.16848099f,  0.11785673f,  0.21885806f,  0.16413826f, 0.59936833f,  0.12668858f,   0.085624099f,
        0.30683562f,  -0.14846016f, -0.46631637f, -0.37075531f, 0.63411337f, 0.32883224f,  -0.020144466f, 0.49093363f,
        0.24442613f,  0.8889237f,   0.27350795f,  0.17130509f,  0.60178202f, -0.22964451f, -0.59846634f,  -0.97242033f,
        0.94504523f,  0.48022977f,  -0.39943948f, 0.81144649f,  0.31694031f, 1.1696348f,   0.47385618f,   0.25491959f,
        0.88149065f,  -0.24570549f, -0.7216261f,  -1.7895015f,  1.3004161f,  0.62546706f,  -1.0058104f,   1.1755271f,
        0.38034564f,  1.4458005f,   0.72264421f,  0.33930725f,  1.1505737f,  -0.20143355f, -0.82700789f,  -2.8048387f,
        1.6952171f,   0.76639938f,  -1.8152574f,  1.5801986f,   0.43444124f, 1.7172658f,   1.0188445f,    0.41897631f,
        1.4125699f,   -0.10366315f}},
      {path_kind::cone_and_turbulence,
       {-0.16721371f,  0.13602823f,   0.15488805f,  -0.13344182f, 0.26803979f,  0.069251597f,  -0.33195722f,
        0.020460725f,  0.36711815f,   0.048457198f, 0.11957392f,  0.14632179f,  -0.35500973f,  0.42186716f,
        0.23908684f,   -0.10660774f,  0.084331334f, -0.1898493f,  -0.48849306f, -0.33632851f,  0.63251817f,
        0.094121769f,  -0.024985366f, 0.34550029f,  -0.37323204f, 0.73881721f,  0.28478861f,   -0.20200515f,
        -0.035592698f, -0.31463963f,  -0.6391204f,  -0.91969478f, 0.94766742f,  0.1463719f,    -0.40784645f,
        0.59511954f,   -0.40703264f,  1.0453523f,   0.36492702f,  -0.32335716f, -0.074305445f, -0.40612006f,
        -0.78248239f,  -1.7149558f,   1.3076315f,   0.1999824f,   -1.0133346f,  0.8940568f,    -0.4151285f,
        1.2757442f,    0.55944979f,   -0.42303798f, -0.06399411f, -0.46752465f, -0.92098886f,  -2.7145789f,
        1.7078842f,    0.25961894f,   -1.8285959f,  1.236506f,    -0.41469857f, 1.4682069f,    0.83462816f,
        -0.51429069f,  0.0085623115f, -0.45081365f}},
      {path_kind::short_lived,
       {-0.035436291f,   0.047699425f, 0.029225282f,   0.096510112f,    0.32139611f,  0.11610904f,
        -0.035436317f,   0.044920921f, 0.029934119f,   0.023139276f,    0.044613879f, -0.017441791f,
        0.18984585f,     0.63222092f,  0.28820723f,    -0.098286554f,   0.28691429f,  0.16520347f,
        0.023139294f,    0.041839533f, -0.016734052f,  -0.015474307f,   0.043137826f, -0.025790252f,
        0.01240371f,     0.043070678f, -0.030112453f,  -0.010563008f,   0.039379094f, 0.015289181f,
        0.03481156f,     0.044681959f, -0.020140871f,  0.0062831547f,   0.045439325f, 0.0059304214f,
        -0.0052754544f,  0.044202507f, -0.0011984939f, -0.011789368f,   0.04067146f,  0.034542467f,
        -0.19334026f,    0.56439143f,  0.3847813f,     -0.14261264f,    0.25303704f,  -0.037217077f,
        -0.031260427f,   0.19326852f,  0.1483317f,     0.006517801f,    0.20293735f,  -0.039427161f,
        -0.11898059f,    0.22426295f,  -0.0013826361f, -0.13746437f,    0.24807836f,  -0.074635759f,
        -0.032754023f,   0.24067318f,  0.030585466f,   0.13787514f,     0.23760349f,  0.094031349f,
        -0.015474504f,   0.040434368f, -0.025100783f,  0.012403866f,    0.040334016f, -0.029414568f,
        -0.01056314f,    0.036614086f, 0.015994858f,   0.034812f,       0.041876469f, -0.019425295f,
        0.0062832348f,   0.042599093f, 0.0066551939f,  -0.005275521f,   0.041330677f, -0.00046575701f,
        -0.011789517f,   0.037771642f, 0.035282783f,   -0.00066907256f, 0.050872833f, 0.039283138f,
        -0.31559542f,    0.55995971f,  -0.03042399f,   -0.069177933f,   0.42769462f,  0.38077444f,
        0.014423603f,    0.44909129f,  -0.034140386f,  -0.26329875f,    0.49628392f,  0.050606918f,
        -0.30420253f,    0.54898638f,  -0.11094403f,   -0.072483197f,   0.53259903f,  0.1224608f,
        0.30511156f,     0.52580589f,  0.26341867f,    0.033505015f,    0.25902134f,  -0.018936044f,
        -0.00066908106f, 0.047943778f, 0.040031016f,   0.034584433f,    0.0482582f,   -0.033546541f,
        -0.0055651017f,  0.048918925f, 0.014903454f,   -0.039709941f,   0.05674563f,  0.022010811f,
        0.026268341f,    0.04404296f,  0.0084264968f,  0.028802233f,    0.0437885f,   0.019622399f,
        -0.032509752f,   0.039754886f, 0.03883196f,    0.0066528055f,   0.04728657f,  0.040330686f,
        -0.0023774367f,  0.054146085f, 0.038370389f,   0.074145108f,    0.57320273f,  0.013664659f,
        0.022473231f,    0.25953299f,  0.16730803f,    0.013212794f,    0.11403513f,  -0.056016468f,
        -0.074143372f,   0.12819803f,  0.053813823f,   0.014238269f,    0.061513118f, -0.027685424f,
        -0.0021114105f,  0.060246676f, 0.039101265f,   0.026607484f,    0.059506323f, 0.037611838f,
        0.018627109f,    0.063796423f, 0.012771293f,   0.029402088f,    0.060712069f, -0.019858502f,
        0.034584872f,    0.045406416f, -0.032819316f,  -0.0055848244f,  0.046030112f, 0.015737437f,
        -0.039851207f,   0.053778388f, 0.02289756f,    0.027909763f,    0.043630458f, 0.009760337f,
        0.030601976f,    0.043334465f, 0.02166236f,    -0.034540884f,   0.039028082f, 0.04207712f,
        0.0070685651f,   0.046994746f, 0.043679409f,   -0.0025260469f,  0.054248184f, 0.04160624f,
        0.049732253f,    0.57433492f,  0.4245989f,     0.045481697f,    0.39253706f,  -0.14878151f,
        -0.25521979f,    0.44128925f,  0.23041956f,    0.084018387f,    0.3629818f,   -0.12426242f,
        -0.012459188f,   0.35550869f,  0.27009773f,    0.15700768f,     0.35113996f,  0.2615684f,
        0.10991642f,     0.37645531f,  0.11524683f,    0.17349833f,     0.35825491f,  -0.077038258f}},
  };
  for (const path_case& c : cases) {
    // Seeding inside the loop, before the effect is loaded and made, starts every case on the same
    // sequence however many numbers the case before it used.
    vfx_random_seed(77);
    vfx_effect_template* t = load(path_effect(c.kind));
    ASSERT_NE(t, nullptr) << thread_scratch_text();
    effect_instance* i = make(t);
    ASSERT_NE(i, nullptr) << thread_scratch_text();
    const int kind = static_cast<int>(c.kind);
    const std::vector<float> path = path_of(i, c.kind == path_kind::short_lived);
    // This has to stop the test, because the loop below indexes the expected values by the path's
    // size. A difference here means that another set of particles was alive, not that one strayed.
    ASSERT_EQ(path.size(), c.expected.size()) << "kind " << kind;
    // For the printed index k, k % 3 is the axis and k / 3 the position's place in the path. Value
    // 7 of the cone is the y of the third position: serial 0 of the first emitter at frame 10.
    for (size_t k = 0; k < path.size(); ++k)
      EXPECT_NEAR(path[k], c.expected[k], PATH_TOLERANCE) << "kind " << kind << " value " << k;
    // The instance goes before the next case, so its particles are back in the pool and none of
    // them is advanced any more. This also takes it off the fixture's list, which keeps TearDown
    // from destroying it twice; the template stays listed until then.
    destroy(i);
  }
}

}  // namespace
