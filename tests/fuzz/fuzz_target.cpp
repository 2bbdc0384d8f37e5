/*
 * Keeps the process-wide table of harnesses and gives them their start-up, scratch files, seed
 * sources and input framing. Registration objects fill the table during static initialization, so
 * it is complete once main begins. A driver then picks an entry, calls fuzz_start once and only
 * after that makes seeds or runs inputs. Joining and splitting are two halves of one format, so a
 * change to the length prefix must be made in both.
 */
#include "tests/fuzz/fuzz_target.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/message.h"
#include "game/game_registry.h"

namespace {

constexpr int MAX_TARGETS = 256;

struct registry {
  fuzz_target targets[MAX_TARGETS];
  int count = 0;
};

// A function-local static is built on first call, so a registration in another source file can use
// the table whatever order the static initializers run in.
registry& targets() {
  static registry r;
  return r;
}

void silent(const char*) {}

// The scratch folder, removed when the process ends normally.
struct scratch_folder {
  // Stays empty when the folder could not be made, and the destructor then removes nothing.
  std::string path;
  scratch_folder() {
    const char* tmp = getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the X characters in place, which is why
    // the pattern is a mutable string.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvk_fuzz_XXXXXX";
    if (mkdtemp(pattern.data())) path = pattern + "/";
  }
  ~scratch_folder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// Low byte first: 2c 01 00 00 gives 300. The top byte is widened before its shift because a value
// of 0x80 or more moved up by 24 does not fit a signed int.
uint32_t get_u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

}  // namespace

fuzz_registration::fuzz_registration(const fuzz_target& target) {
  registry& r = targets();
  // Checked before the write: the 256th harness still fits and the next one aborts.
  if (r.count == MAX_TARGETS) {
    fprintf(stderr, "fuzz: more than %d harnesses\n", MAX_TARGETS);
    abort();
  }
  r.targets[r.count++] = target;
}

int fuzz_target_count() { return targets().count; }

// The index is not checked; callers keep it from 0 to fuzz_target_count() - 1.
const fuzz_target& fuzz_target_at(int index) { return targets().targets[index]; }

const fuzz_target* fuzz_find(const char* name) {
  for (int i = 0; i < targets().count; ++i) {
    if (strcmp(targets().targets[i].name, name) == 0) return &targets().targets[i];
  }
  return nullptr;
}

void fuzz_start(const fuzz_target& target) {
  // Set first, so that debug messages from the registrations and from the harness's init are
  // dropped too.
  debug_set_sink(silent);
  // The readers the harnesses reach by name (table checks, tweak variables) as the game has them.
  if (!game_register()) fprintf(stderr, "fuzz: %s\n", thread_scratch_text());
  if (target.init) target.init();
}

const std::string& fuzz_scratch_folder() {
  static const scratch_folder folder;
  return folder.path;
}

std::string fuzz_put_file(const char* name, const void* data, size_t size) {
  std::string path = fuzz_scratch_folder() + name;
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return "";
  // Zero bytes skip fwrite, so an empty part with a null pointer still makes an empty file and
  // counts as success.
  bool ok = size == 0 || fwrite(data, 1, size, file) == size;
  // fclose comes first in the condition so the file is closed after a short write as well;
  // buffered data may also fail only at this point.
  if (fclose(file) != 0 || !ok) return "";
  return path;
}

fuzz_input fuzz_bytes(const std::string& text) { return fuzz_input(text.begin(), text.end()); }

fuzz_input fuzz_source_file(const char* relative) {
  // The checkout comes from the environment (the test runner and scripts/fuzz set it), so no path
  // of one clone is compiled in and every clone shares the compiler cache.
  const char* root = getenv("ZVK_SOURCE_DIR");
  if (!root || !*root) {
    fprintf(stderr, "fuzz: ZVK_SOURCE_DIR is not set; %s is not read\n", relative);
    return {};
  }
  return fuzz_read_file(std::string(root) + "/" + relative);
}

fuzz_input fuzz_read_file(const std::string& path) {
  fuzz_input bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8_t buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(file);
  return bytes;
}

void fuzz_content_tables(fuzz_seed_list& out) {
  for (const char* file : {"content/difficulty.xtbl", "content/upgrades.xtbl", "content/tweak_table.xtbl"}) {
    fuzz_input bytes = fuzz_source_file(file);
    if (!bytes.empty()) out.push_back(bytes);
  }
}

fuzz_input fuzz_prefixed(std::initializer_list<uint8_t> head, const uint8_t* data, size_t size) {
  // Sized up front: g++ -O2 misreads an insert into a vector of a few bytes as an overflow.
  fuzz_input out(head.size() + size);
  std::copy(head.begin(), head.end(), out.begin());
  // An empty input may come with a null pointer, which memcpy must not be given.
  if (size > 0) std::memcpy(out.data() + head.size(), data, size);
  return out;
}

fuzz_input fuzz_join(const std::vector<fuzz_input>& parts) {
  fuzz_input out;
  for (const fuzz_input& part : parts) {
    uint32_t n = static_cast<uint32_t>(part.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// Gives exactly count parts, and those the input does not reach stay empty. With count 3, the
// bytes 02 00 00 00 aa bb 09 00 00 00 cc give {aa bb}, then {cc} because only one of the nine
// bytes is left, then {}.
std::vector<fuzz_input> fuzz_split(const uint8_t* data, size_t size, size_t count) {
  std::vector<fuzz_input> parts(count);
  size_t at = 0;
  for (fuzz_input& part : parts) {
    if (size - at < 4) break;
    size_t n = get_u32(data + at);
    at += 4;
    // Compared with what is left instead of adding n to at, so at never passes size and the
    // subtractions cannot wrap.
    if (n > size - at) n = size - at;
    part.assign(data + at, data + at + n);
    at += n;
  }
  return parts;
}

// The words are taken by value because argv points into them and a command may write to its
// arguments. The closing null is not counted in argc.
int fuzz_run_tool(int (*command)(int argc, char** argv), std::vector<std::string> words) {
  static FILE* const nowhere = fopen("/dev/null", "w");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  FILE* const out = stdout;
  FILE* const err = stderr;
  // Only the stream pointers are swapped, and both are put back after the call. If /dev/null could
  // not be opened, the command prints as usual.
  if (nowhere) stdout = stderr = nowhere;
  const int code = command(static_cast<int>(words.size()), argv.data());
  stdout = out;
  stderr = err;
  return code;
}
