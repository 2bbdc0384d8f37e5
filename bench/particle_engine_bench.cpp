// One frame of the particle engine at its pools' sizes: an effect whose three simulated emitters
// keep 900 particles alive under gravity, wind and a magnet at 30 sub-steps a second (one emitter's
// particles with tails), and whose parametric emitter spawns and expires 3,584 particles a frame
// ("particle_engine_frame"), against the anchor: a plain struct-of-arrays loop applying the same
// forces, drag and integration to 900 particles ("particle_forces_anchor").
//
// "particle_advance_vs_soa/0" advances only the three simulated emitters (900 particles, the
// simulated pool's capacity: 10,000 or 100,000 simulated particles cannot be made with the game's
// pools) side by side with the anchor in every round, and gives each side's min and median and
// the ratios anchor / ours (bench_side_by_side.h); its wind blows along one direction as the
// anchor's does, "/1" keeps the frame's wind cone, and the anchor then draws each particle's wind
// direction within the same cone (before, the anchor kept one direction there, so the cone's draws
// were counted against ours alone).
// With the anchor drawing in the cone too (two runs at load 28): one-direction wind 0.58 / 0.58
// (ours 12.3 us at best), the wind cone 0.87-0.88 / 0.95 (ours 34.3 us, the anchor 29.9-30.1 us).
//
// Measured side by side (three runs at load 19 to 23 on 8 cores while other builds ran; anchor /
// ours, min and median): one-direction wind 0.23 / 0.24-0.26 (ours 47-53 us at best), the wind
// cone 0.14 / 0.13 (its random draws and turns make 40 % of ours). Left: the colour, size and
// height keys each particle ages through (the anchor has none) and the linked 320-byte records.
//
// With the filters taken in one call that keeps the motion in registers, the colour aged start to
// end side by side, a sub-step's fields first in the record and the world wind of no strength
// left out (five runs at load 10 to 17): one-direction wind 0.40-0.45 / 0.31-0.45 (ours 33-51 us
// at best), the wind cone 0.16-0.17 / 0.15-0.17, where the generator, the sine and cosine and the
// turn of each draw make 43 % of ours. 10,000 or 100,000 particles cannot be made: the simulated
// pool holds 900.
//
// With the filters' moves inline in the sub-step's walk (the motion in registers from the first
// filter through the integration, the record written once) and a cone draw taking the generator
// once, one run beside the other benches at load 39 to 42: one-direction wind 0.58 / 0.57 (ours
// 12.6 us at best), the wind cone 0.24 / 0.16. A profile of the cone case before: the filters 28 %,
// the walk and ageing 15 %, the cone draw 10.5 %, the generator 10 % and the sine and cosine 5 % of
// the process, the anchor 11 %: the draws alone cost about the anchor's whole step.
// With the cone draw inline (the effects' generator stepping in the header, the roll's cosine and
// sine from a short series instead of the library's), one run beside the other benches at load 33:
// one-direction wind 0.58 / 0.56, the wind cone 0.20 / 0.16 (ours 33 us at best, unchanged within
// the noise). A profile of the cone case after: the cone draw 36 %, the rest of the sub-step 31 %,
// the anchor 12 %. The draw is one chain of dependent steps a particle (the generator's state,
// the double conversion, the series, the square root, the turn), about 23 ns each under load; the
// next step would draw a sub-step's cone directions for all of an emitter's particles in one tight
// loop before the walk (the same draws in the same order when the wind is the only filter that
// draws).
//
// With the filters run over arrays of the particles' motion, a filter at a time (gravity, the still
// wind and the magnet in blocks of eight lanes that vectorise), then one ageing walk, three rounds
// of the build before and after alternating at load 26 to 41 (the simulated pool's 900 particles:
// 10,000 or 100,000 cannot be made): one-direction wind before 0.51-0.52 / 0.44-0.50 (ours
// 16.9-18.2 us at best), after 0.59-0.61 / 0.55-0.56 (14.4-15.2 us); the wind cone before 0.73 /
// 0.86 (52-54 us), after 0.91-0.93 / 1.01-1.02 (41.5-42.0 us). Working the ageing's arithmetic
// over arrays as well (life fraction, weight, moved position, slowed velocity) made both cases
// slower (0.49-0.51 / 0.46-0.49 one-direction): its arrays no longer fit the first-level cache
// with the motion's.
// Later, the code unchanged (three runs at load 20 to 23): one-direction wind 0.60 / 0.54-0.56
// (ours 15.2-22.0 us at best), the wind cone 0.89-0.92 / 0.98-1.01. At 10,000 particles still not
// measurable: the simulated pool holds 900.
//
// With the wind's cone drawn a block of eight particles at a time (the block's sixteen numbers from
// the generator in one run, then the conversions, turns and pushes four lanes at a time, the same
// values as before), the builds before and after in turn, three rounds each (load 64 to 72, other
// helpers' builds and tests beside them; anchor / ours, min / median): one-direction wind before
// 0.45-0.62 / 0.54-0.57, after 0.58-0.63 / 0.57 (unchanged); the wind cone against the anchor in
// the same cone before 0.90-0.92 / 0.94 (ours 39.6-40.5 us at best), after 1.62-1.93 / 1.64-1.68
// (18.6-22.2 us); "/2", ours in the cone against the anchor along one direction, before
// 0.21-0.22 / 0.21, after 0.38-0.39 / 0.38. The cone now adds about 8 us to ours' 14 us, most of it
// the generator's sixteen draws a block one after the other. 10,000 or 100,000 particles still
// cannot be made: the simulated pool holds 900.
//
// Measured before the one-walk sub-step (RelWithDebInfo, 8 cores at a load average of 28, mean of 3): the frame 217 us
// wall, 191 us CPU for 4,483 live particles (0.043 us a particle); the anchor 6.3 us wall, 5.1 us CPU for 900 (0.0057
// us a particle): about 7.5 times the anchor a particle, 35 times a frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_side_by_side.h"
#include "bench/particle_soa.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/particle_manager.h"
#include "tools/effect_writer.h"

namespace {

constexpr float FRAME = 1.0f / 30.0f;
constexpr int SIMULATED = 900;
constexpr int PARAMETRIC = 3584;

effect_desc frame_desc(bool parametric = true) {
  effect_desc d;
  d.duration = 1000.0f;
  for (int k = 0; k < 3; ++k) {
    effect_desc_emitter e;
    effect_emitter_set(&e, "lifetime", {1000});
    effect_emitter_set(&e, "max_particles", {SIMULATED / 3});
    effect_emitter_set(&e, "weight_birth", {1});
    effect_emitter_set(&e, "weight_death", {1});
    effect_emitter_set(&e, "spread", {0.8, 0.8});
    effect_emitter_set(&e, "tail_length", {k == 0 ? 3.0 : 0.0});
    e.curves[VFX_CURVE_EMISSION_RATE].values = {0, 100000};
    e.curves[VFX_CURVE_SPEED].values = {0, 2};
    d.emitters.push_back(e);
  }
  effect_desc_emitter p;
  effect_emitter_set(&p, "simulated", {0});
  effect_emitter_set(&p, "lifetime", {FRAME});
  effect_emitter_set(&p, "max_particles", {PARAMETRIC});
  p.curves[VFX_CURVE_EMISSION_RATE].values = {0, PARAMETRIC / FRAME};
  if (parametric) d.emitters.push_back(p);
  effect_desc_filter gravity, wind, magnet;
  gravity.class_id = 0x197aec63;
  gravity.properties = {{{0, 9.8f}}};
  wind.class_id = 0x4a8fb92d;
  wind.properties = {{{0, 1.5f}}, {{0, 0.1f}}, {}, {}};
  magnet.class_id = 0x00ab1ec0;
  magnet.position.values = {0, 0, 4, 0};
  magnet.properties = {{{0, 2.0f}}, {{0, 1.0f}}};
  for (effect_desc_filter* f : {&gravity, &wind, &magnet}) {
    f->emitters = {0, 1, 2};
    d.filters.push_back(*f);
  }
  return d;
}

// An instance of the effect after three frames, with a fresh particle manager and generator, its
// file kept in `file` while the template lives; null (the benchmark skipped) when the template or
// instance cannot be made.
effect_instance* warmed_instance(benchmark::State& state, const effect_desc& d, std::vector<uint8_t>* file,
                                 vfx_effect_template** t) {
  vfx_manager_set_limits(PARTICLE_SYSTEM_LIMITS);
  vfx_system_init();
  vfx_random_seed(3);
  *file = effect_file_write(d);
  *t = effect_template_load("bench.cefct_pc", file->data(), file->size(), nullptr, 0);
  effect_instance* i = *t ? effect_instance_create(*t) : nullptr;
  if (!i) {
    state.SkipWithError("no template or instance");
    if (*t) effect_template_release(*t);
    return nullptr;
  }
  for (int warm = 0; warm < 3; ++warm) {
    i->time += FRAME;
    effect_instance_advance(i, FRAME);
  }
  return i;
}

void particle_engine_frame(benchmark::State& state) {
  std::vector<uint8_t> file;
  vfx_effect_template* t = nullptr;
  effect_instance* i = warmed_instance(state, frame_desc(), &file, &t);
  if (!i) return;
  for (auto _ : state) {
    i->time += FRAME;
    effect_instance_advance(i, FRAME);
    benchmark::DoNotOptimize(i->live_particles);
  }
  state.counters["live"] = float(i->live_particles);
  state.SetItemsProcessed(int64_t(state.iterations()) * (SIMULATED + PARAMETRIC));
  effect_instance_destroy(i);
  effect_template_release(t);
}
BENCHMARK(particle_engine_frame)->Unit(benchmark::kMicrosecond);

void particle_forces_anchor(benchmark::State& state) {
  particle_soa particles(SIMULATED);
  for (auto _ : state) {
    particles.step(FRAME);
    benchmark::DoNotOptimize(particles.px.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * SIMULATED);
}
BENCHMARK(particle_forces_anchor)->Unit(benchmark::kMicrosecond);

void particle_advance_vs_soa(benchmark::State& state) {
  effect_desc d = frame_desc(false);
  for (effect_desc_emitter& e : d.emitters) effect_emitter_set(&e, "tail_length", {0.0});
  // Argument 0: the anchor's wind, one direction; 1: the frame's wind, within a cone of spread 0.1
  // (two random draws and a turn a particle), the anchor drawing in the same cone; 2: ours in the
  // cone, the anchor along one direction (what the cone costs us against the plain loop).
  if (state.range(0) == 0) d.filters[1].properties[1] = {{0, 0.0f}};
  std::vector<uint8_t> file;
  vfx_effect_template* t = nullptr;
  effect_instance* i = warmed_instance(state, d, &file, &t);
  if (!i) return;
  particle_soa particles(SIMULATED);
  if (state.range(0) == 1) particles.cone_spread = 0.1f;  // the anchor draws in the same cone
  bench_side_by_side rounds;
  for (auto _ : state) {
    rounds.round(
        state,
        [&] {
          i->time += FRAME;
          effect_instance_advance(i, FRAME);
        },
        [&] { particles.step(FRAME); });
    benchmark::DoNotOptimize(i->live_particles);
    benchmark::DoNotOptimize(particles.px.data());
  }
  rounds.report(state);
  state.counters["live"] = float(i->live_particles);
  effect_instance_destroy(i);
  effect_template_release(t);
}
BENCHMARK(particle_advance_vs_soa)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
