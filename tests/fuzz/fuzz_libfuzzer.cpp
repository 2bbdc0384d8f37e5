// The libFuzzer entry of a harness binary (one harness per binary). With ZVK_FUZZ_SEEDS set to a
// folder, the harness's seeds are written there first, so libFuzzer starts from them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/fuzz/fuzz_target.h"

namespace {

const fuzz_target* g_target = nullptr;

void write_seeds(const fuzz_target& target, const char* folder) {
  fuzz_seed_list seeds;
  target.make_seeds(seeds);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  for (size_t i = 0; i < seeds.size(); ++i) {
    char path[4096];
    snprintf(path, sizeof path, "%s/seed_%03zu", folder, i);
    FILE* file = fopen(path, "wb");
    if (!file) continue;
    fwrite(seeds[i].data(), 1, seeds[i].size(), file);
    fclose(file);
  }
}

}  // namespace

// libFuzzer looks this name up: it keeps its spelling.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (fuzz_target_count() != 1) {
    fprintf(stderr, "fuzz: a harness binary holds exactly one harness (%d here)\n", fuzz_target_count());
    abort();
  }
  g_target = &fuzz_target_at(0);
  fuzz_start(*g_target);
  if (const char* folder = getenv("ZVK_FUZZ_SEEDS"); folder && *folder) write_seeds(*g_target, folder);
  return 0;
}

// libFuzzer looks this name up: it keeps its spelling.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_target->run(data, size);
  return 0;
}
