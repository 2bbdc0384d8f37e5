// Replays harnesses without libFuzzer: every seed, a few cut and patched variants of each seed,
// and every saved input of the given folders (missing folders count as empty).
//   fuzz_replay NAME [FOLDER...]   fuzz_replay --list
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/fuzz_target.h"

namespace {

constexpr size_t VARIANTS = 8;

void run(const fuzz_target& target, const fuzz_input& input) {
  // An exact-size copy, so that a read past the end is caught.
  fuzz_input copy(input);
  target.run(copy.empty() ? nullptr : copy.data(), copy.size());
}

// Cuts at evenly spread lengths and patches single bytes with 0x00, 0xff and 0x80.
size_t run_variants(const fuzz_target& target, const fuzz_input& seed) {
  size_t runs = 0;
  for (size_t i = 0; i < VARIANTS && !seed.empty(); ++i) {
    size_t at = seed.size() * i / VARIANTS;
    run(target, fuzz_input(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(at)));
    fuzz_input patched = seed;
    static const uint8_t values[3] = {0x00, 0xff, 0x80};
    patched[(at + i * 7) % seed.size()] = values[i % 3];
    run(target, patched);
    runs += 2;
  }
  return runs;
}

size_t replay_folder(const fuzz_target& target, const char* folder) {
  std::error_code error;
  size_t runs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    fuzz_input bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    run(target, bytes);
    ++runs;
  }
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "--list") == 0) {
    for (int i = 0; i < fuzz_target_count(); ++i) printf("%s\n", fuzz_target_at(i).name);
    return 0;
  }
  const fuzz_target* target = argc >= 2 ? fuzz_find(argv[1]) : nullptr;
  if (!target) {
    fprintf(stderr, "usage: fuzz_replay NAME [FOLDER...] | --list\n");
    return 2;
  }
  fuzz_start(*target);
  fuzz_seed_list seeds;
  target->make_seeds(seeds);
  if (seeds.empty()) {
    fprintf(stderr, "fuzz_replay: %s made no seeds\n", target->name);
    return 1;
  }
  size_t variants = 0, saved = 0;
  for (const fuzz_input& seed : seeds) {
    run(*target, seed);
    variants += run_variants(*target, seed);
  }
  for (int i = 2; i < argc; ++i) saved += replay_folder(*target, argv[i]);
  printf("%s: %zu seeds, %zu variants, %zu saved inputs\n", target->name, seeds.size(), variants, saved);
  return 0;
}
