#pragma once
// Fuzz harnesses: each one feeds an input to one loader of outside data and lists seed inputs
// made by the project's own writers. A harness file registers itself with ZVK_FUZZ_TARGET; the
// same file builds into a libFuzzer binary (the `fuzz` preset) and into the replay program that
// the tests run over the seeds and the saved regression inputs.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using fuzz_input = std::vector<uint8_t>;
using fuzz_seed_list = std::vector<fuzz_input>;

struct fuzz_target {
  const char* name;
  // Seed inputs, made by the project's writers.
  void (*make_seeds)(fuzz_seed_list& out);
  // Runs one input; must leave no state behind that changes the next run.
  void (*run)(const uint8_t* data, size_t size);
  // Once per process before the first run (may be null).
  void (*init)();
};

struct fuzz_registration {
  explicit fuzz_registration(const fuzz_target& target);
};

#define ZVK_FUZZ_TARGET(NAME, SEEDS, RUN, INIT) \
  static const fuzz_registration fuzz_registration_##NAME(fuzz_target{#NAME, SEEDS, RUN, INIT})

int fuzz_target_count();
const fuzz_target& fuzz_target_at(int index);
// Null when no harness has that name.
const fuzz_target* fuzz_find(const char* name);

// Quiets the debug output, makes the game's registrations and runs the harness's own start-up.
void fuzz_start(const fuzz_target& target);

// A folder of this process's own (ends in '/'), made on first use and removed at exit.
const std::string& fuzz_scratch_folder();
// Writes the bytes as a file of the scratch folder; returns its full path ("" when it fails).
std::string fuzz_put_file(const char* name, const void* data, size_t size);

// Seed helpers.
fuzz_input fuzz_bytes(const std::string& text);
// The bytes of a file; empty when missing.
fuzz_input fuzz_read_file(const std::string& path);
// The bytes of a file of the source tree (`relative` to it); empty when missing.
fuzz_input fuzz_source_file(const char* relative);
// The demo content's tables (our own ".xtbl" sources).
void fuzz_content_tables(fuzz_seed_list& out);
// The bytes of `head` followed by `size` bytes of `data` (a selector or count before a saved block).
fuzz_input fuzz_prefixed(std::initializer_list<uint8_t> head, const uint8_t* data, size_t size);
// Several inputs in one: each part is preceded by its u32 little-endian length; a harness splits
// an input the same way (a part cut short takes what is left).
fuzz_input fuzz_join(const std::vector<fuzz_input>& parts);
std::vector<fuzz_input> fuzz_split(const uint8_t* data, size_t size, size_t count);

// Runs a data-tool command on its words (the words after the command's name) with what it prints
// sent nowhere (a sanitizer still reports on file 2); its exit code.
int fuzz_run_tool(int (*command)(int argc, char** argv), std::vector<std::string> words);
