// Zone streams: zone_load_objects of a 5,000-record zone, and zone_state_collect +
// zone_state_compress of the same zone against zlib's own level-1 deflate of the same image (the
// anchor). The records carry run-time handles, as a zone's saved state does, so that the collect
// writes every object back as a whole record.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "base/byte_stream.h"
#include "base/message.h"
#include "bench/bench_wiring.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"
#include "world/zone_files.h"
#include "world/zone_objects.h"
#include "world/zone_state.h"
#include "world/zone_stream.h"

namespace {

// Builds one synthetic zone image and times loading it, saving it and deflating it. The load and
// save benchmarks each make a zone_setup, which registers the image as a zone file and adds the
// zone to the world; the zlib anchor needs only the image bytes. Both work on the single
// world_main(), so each empties it after its work, and the load count check relies on starting
// from no objects.
constexpr int RECORDS = 5000;
// The name, the file name and the 7, 8 given to zone_handle_tag belong together; change them as
// one.
constexpr const char* ZONE = "bench_07_08";
constexpr const char* ZONE_FILE = "bench_07_08.zvkzone_pc";

// The zone image with its index (loaded) and without (the bytes a state holds).
std::vector<uint8_t> zone_image_bytes(uint32_t flags) {
  const vector3 centre = zone_center_from_name(ZONE);
  zone_image image;
  for (int i = 0; i < RECORDS; ++i) {
    zone_object_record record;
    // Three records in five are cover_node: 3,000 against 2,000 navpoint.
    record.class_id = object_type_id(i % 5 < 3 ? "cover_node" : "navpoint");
    // The record number goes into the low bits, which gives each record its own handle.
    record.handle = zone_handle_tag(7, 8) | static_cast<uint32_t>(i);
    // A grid of 100 by 50 points, 2 units apart, around the centre. The division i / 100 is meant
    // to be whole: record 4999 lies at offset 98, 1, 48.
    const vector3 at = centre + vector3{float(i % 100) * 2.0f - 100.0f, float(i % 7), float(i / 100) * 2.0f - 50.0f};
    record.box = {at - vector3{0.5f, 0.5f, 0.5f}, at + vector3{0.5f, 0.5f, 0.5f}};
    float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&record.properties, pk_just_pos.hash, xyz, sizeof xyz);
    zone_image_add(&image, record);
  }
  memory_sink sink;
  zone_image_write(image, flags, 0, sink);
  return sink.bytes();
}

// The two images are built as the struct is constructed; zone and registered stay null until
// start() has got that far, so nothing else may be used before it returns true.
struct zone_setup {
  std::vector<uint8_t> file = zone_image_bytes(0);
  std::vector<uint8_t> state_image = zone_image_bytes(ZONE_FLAG_NO_INDEX);
  world* w = &world_main();
  world_zone* zone = nullptr;
  const zone_file* registered = nullptr;

  bool start() {
    // Comes before the registration, because every run of a benchmark registers new bytes under
    // the same file name.
    zone_files_reset();
    if (!bench_wiring_install() || !world_module_init() ||
        !zone_file_loaded(ZONE_FILE, file.data(), static_cast<uint32_t>(file.size()))) {
      fprintf(stderr, "zone bench: %s\n", thread_scratch_text());
      return false;
    }
    registered = zone_file_find(ZONE_FILE);
    zone = world_zone_add(w, ZONE);
    return zone != nullptr;
  }
  void clear() {
    // Going down from the last index stays within the list even as destroyed objects drop out of
    // it. The pending deletes are then run so that the world is empty for the next load.
    for (int i = w->object_count - 1; i >= 0; --i) object_destroy(w->objects[i], w, false);
    world_run_pending(w, PENDING_DELETE);
  }
};

void bm_zone_load_objects(benchmark::State& state) {
  zone_setup s;
  if (!s.start()) return state.SkipWithError("set-up failed");
  for (auto _ : state) {
    if (!zone_load_objects(s.w, s.zone, s.registered, false)) return state.SkipWithError(thread_scratch_text());
    // The check and the clearing are kept out of the timing. Without the clearing, a second load
    // would bring the count to 10,000 and fail the check.
    state.PauseTiming();
    if (s.w->object_count != RECORDS) return state.SkipWithError("not every record became an object");
    s.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * RECORDS);
}

void bm_zone_state_collect_compress(benchmark::State& state) {
  zone_setup s;
  // The zone is loaded once and its 1 MiB state buffer allocated before the loop, so only
  // collecting and compressing are timed.
  if (!s.start() || !zone_load_objects(s.w, s.zone, s.registered, false) ||
      !zone_state_buffer_allocate(s.zone, 1 << 20))
    return state.SkipWithError("set-up failed");
  s.w->keep_objects = 1;  // a save: the objects stay for the next round
  for (auto _ : state) {
    if (!zone_state_collect(s.w, s.zone) || !zone_state_compress(s.zone, s.w))
      return state.SkipWithError(thread_scratch_text());
  }
  state.counters["state_bytes"] = s.zone->state_bytes;
  // The rate is based on the uncompressed image, as in the zlib anchor, so the two can be
  // compared.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.state_image.size()));
  // The world outlives this benchmark, so the flag is put back before the objects are cleared.
  s.w->keep_objects = 0;
  s.clear();
}

void bm_zlib_deflate_level1_anchor(benchmark::State& state) {
  const std::vector<uint8_t> image = zone_image_bytes(ZONE_FLAG_NO_INDEX);
  // compressBound gives the worst-case size, so the output always fits.
  std::vector<uint8_t> out(compressBound(image.size()));
  uLongf size = 0;
  for (auto _ : state) {
    // compress2 takes the capacity in size and leaves the compressed length there, so it must be
    // set again each round.
    size = out.size();
    if (compress2(out.data(), &size, image.data(), image.size(), 1) != Z_OK) return state.SkipWithError("zlib");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["state_bytes"] = static_cast<double>(size);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.size()));
}

}  // namespace

BENCHMARK(bm_zlib_deflate_level1_anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_zone_state_collect_compress)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_zone_load_objects)->Unit(benchmark::kMillisecond);
