// Sampling the demo run clip (build/data/run.anim_pc, 14 tracks and the root): every track's
// rotation and translation at 10,000 times spread over the clip, decoded on the fly from the packed
// image ("anim_keys_packed"). The anchor ("anim_keys_plain_floats") keeps the same clip as plain
// float keys, decoded once up front, and samples them with the same key search and slerp: no
// decoding. "anim_keys_packed_cursor" samples the packed keys through a cursor per track.
// Measured before the cursors: the packed keys take about 5.6 times the anchor's time (about 8.3 ms against 1.5 ms of
// CPU per 10,000 times, 15 tracks, on a loaded machine): each sample walks the rotation records to
// the key's record, sums its deltas per component and checks every read against the image, where
// the anchor reads two ready keys.
// With the cursors keeping their bracket's decoded keys (three runs at load 10 to 17): through
// cursors 10.4-13.3 ms against 21.1 ms before, the anchor 5.0-8.8 ms in the same runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/whole_file.h"
#include "bench/anim_plain_keys.h"
#include "characters/anim/anim_image.h"
#include "characters/anim/anim_keys.h"
#include "tests/build_paths.h"

namespace {

constexpr int SAMPLES = 10000;

struct fixture {
  std::vector<uint8_t> bytes;
  anim_image image;
  std::vector<anim_track> tracks;
  std::vector<plain_track> plain;
  std::vector<int32_t> times;
  bool ready = false;

  fixture() {
    anim_keys_build_scale_table();
    const std::string file = build_paths::build_dir() + "/data/run.anim_pc";
    if (!read_whole_file(file.c_str(), bytes) || !anim_image_parse(anim_bytes(bytes), &image)) {
      fprintf(stderr, "anim_keys_bench: %s: not readable (build the content first)\n", file.c_str());
      return;
    }
    for (int i = 0; i <= int(image.track_count); i++) {
      anim_track t;
      if (i < int(image.track_count) ? !anim_image_track(image, i, &t) : !anim_image_root_track(image, &t)) return;
      tracks.push_back(t);
      plain.push_back(plain_track_of(t));
    }
    const int32_t length = int32_t(image.frames) * ANIM_TICKS_PER_KEY_FRAME;
    for (int i = 0; i < SAMPLES; i++) times.push_back(int32_t(int64_t(length) * i / SAMPLES));
    ready = true;
  }
};

fixture& the_fixture() {
  static fixture f;
  return f;
}

void anim_keys_packed(benchmark::State& state) {
  fixture& f = the_fixture();
  if (!f.ready) {
    state.SkipWithError("no run clip");
    return;
  }
  for (auto _ : state) {
    float sum = 0.0f;
    for (int32_t t : f.times) {
      for (const anim_track& track : f.tracks) {
        quaternion q;
        vector3 v;
        anim_track_rotation(track, t, &q);
        anim_track_translation(track, t, &v);
        sum += q.w + v.y;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * SAMPLES * int64_t(f.tracks.size()));
}
BENCHMARK(anim_keys_packed)->Unit(benchmark::kMillisecond);

// The same samples through one cursor per track, as a playing track keeps it: the times move on
// a little between samples, so each sample steps on from the last one's key and record.
void anim_keys_packed_cursor(benchmark::State& state) {
  fixture& f = the_fixture();
  if (!f.ready) {
    state.SkipWithError("no run clip");
    return;
  }
  std::vector<anim_track_cursor> cursors(f.tracks.size());
  for (auto _ : state) {
    float sum = 0.0f;
    for (int32_t t : f.times) {
      for (size_t i = 0; i < f.tracks.size(); ++i) {
        quaternion q;
        vector3 v;
        anim_track_rotation(f.tracks[i], t, &q, &cursors[i].rotation);
        anim_track_translation(f.tracks[i], t, &v, &cursors[i].translation);
        sum += q.w + v.y;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * SAMPLES * int64_t(f.tracks.size()));
}
BENCHMARK(anim_keys_packed_cursor)->Unit(benchmark::kMillisecond);

void anim_keys_plain_floats(benchmark::State& state) {
  fixture& f = the_fixture();
  if (!f.ready) {
    state.SkipWithError("no run clip");
    return;
  }
  for (auto _ : state) {
    float sum = 0.0f;
    for (int32_t t : f.times) {
      for (const plain_track& track : f.plain) {
        const quaternion q = plain_rotation(track, t);
        const vector3 v = plain_translation(track, t);
        sum += q.w + v.y;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * SAMPLES * int64_t(f.plain.size()));
}
BENCHMARK(anim_keys_plain_floats)->Unit(benchmark::kMillisecond);

}  // namespace
