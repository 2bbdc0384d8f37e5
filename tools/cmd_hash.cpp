// zvktool hash: computes the keys that data files store, for modders writing them by hand.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/hash.h"
#include "tools/tool_commands.h"

namespace {

const char k_usage[] =
    "usage: zvktool hash KIND ARGS...\n"
    "  name_crc TEXT [SEED] | crc_string TEXT [SEED] | stri_hash TEXT | string_hash TEXT N\n"
    "  uint_hash KEY N | hash_uint KEY N | uint64_hash KEY N\n";

int usage() {
  fputs(k_usage, stderr);
  return 2;
}

// A whole number in decimal or 0x hexadecimal, no sign, at most `max`.
bool parse_unsigned(const char* text, uint64_t max, uint64_t* out) {
  if (!text || !*text || *text == '-' || *text == '+' || *text == ' ') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = strtoull(text, &end, 0);
  if (errno != 0 || *end != 0 || v > max) return false;
  *out = v;
  return true;
}

// Table sizes: 1 up to the largest signed 32-bit value.
bool parse_count(const char* text, uint64_t* out) { return parse_unsigned(text, INT32_MAX, out) && *out > 0; }

int print(uint32_t value) {
  printf("%" PRIu32 "\n", value);
  return 0;
}

}  // namespace

int tool_hash_main(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* kind = argv[0];
  const char* text = argv[1];
  uint64_t seed = 0, key = 0, n = 0;

  if (strcmp(kind, "name_crc") == 0 || strcmp(kind, "crc_string") == 0) {
    if (argc > 3 || (argc == 3 && !parse_unsigned(argv[2], UINT32_MAX, &seed))) return usage();
    uint32_t s = static_cast<uint32_t>(seed);
    return print(kind[0] == 'n' ? name_crc(text, s) : crc_string(text, s));
  }
  if (strcmp(kind, "stri_hash") == 0) {
    if (argc != 2) return usage();
    return print(stri_hash(text));
  }
  if (argc != 3 || !parse_count(argv[2], &n)) return usage();
  if (strcmp(kind, "string_hash") == 0) return print(string_hash(text, static_cast<uint32_t>(n)));
  if (strcmp(kind, "uint64_hash") == 0) {
    if (!parse_unsigned(text, UINT64_MAX, &key)) return usage();
    return print(uint64_hash(key, static_cast<uint32_t>(n)));
  }
  if (!parse_unsigned(text, UINT32_MAX, &key)) return usage();
  if (strcmp(kind, "uint_hash") == 0) return print(uint_hash(static_cast<uint32_t>(key), static_cast<int32_t>(n)));
  if (strcmp(kind, "hash_uint") == 0) return print(hash_uint(static_cast<uint32_t>(key), static_cast<uint32_t>(n)));
  return usage();
}
