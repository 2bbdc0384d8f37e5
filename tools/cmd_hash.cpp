// zvktool hash: computes the keys that data files store, for modders writing them by hand.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/hash.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"

// Prints one decimal key for a text or a number. tool_hash_main takes the kind from argv[0] and
// the text or key from argv[1], and checks the argument count for the kind before it computes
// anything. The kinds without a table size are answered first; the other four share one path that
// parses N, then the key if it is a number. Numbers go through parse_unsigned, which enforces the
// limit that makes the later narrowing casts lossless.
const char TOOL_HASH_HELP[] =
    "usage: zvktool hash KIND ARGS...\n"
    "Prints, in decimal, the key the game computes for a text or a number, for files written by hand.\n"
    "  name_crc TEXT [SEED]     the name checksum (case-blind CRC-32, SEED 0 unless given)\n"
    "  crc_string TEXT [SEED]   the CRC-32 of the text as it stands\n"
    "  stri_hash TEXT           the case-blind string hash of class names\n"
    "  string_hash TEXT N       the slot of a text in a table of N slots\n"
    "  uint_hash KEY N          the slot of a 32-bit key in a table of N slots\n"
    "  hash_uint KEY N          the same by the other 32-bit key hash\n"
    "  uint64_hash KEY N        the slot of a 64-bit key in a table of N slots\n"
    "Numbers are decimal or 0x hexadecimal; N is 1 to 2147483647.\n";

namespace {

int usage(const char* reason) { return tool_usage_error("hash", reason); }

// A whole number in decimal or 0x hexadecimal, no sign, at most `max`.
bool parse_unsigned(const char* text, uint64_t max, uint64_t* out) {
  // strtoull would accept these first characters itself, and "-1" would come back as
  // 18446744073709551615, so they are turned away before the call.
  if (!text || !*text || *text == '-' || *text == '+' || *text == ' ') return false;
  // strtoull sets errno on overflow but does not reset it on success, so a stale value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  unsigned long long v = strtoull(text, &end, 0);
  // A stop before the terminator means trailing characters, as in "12k". On failure *out is left
  // untouched.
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
  if (argc < 2) return usage("expected: hash KIND ARGS...");
  const char* kind = argv[0];
  const char* text = argv[1];
  // seed stays 0 when SEED is left out.
  uint64_t seed = 0, key = 0, n = 0;

  if (strcmp(kind, "name_crc") == 0 || strcmp(kind, "crc_string") == 0) {
    if (argc > 3) return usage("expected: TEXT [SEED]");
    if (argc == 3 && !parse_unsigned(argv[2], UINT32_MAX, &seed))
      return usage("SEED must be a number from 0 to 0xffffffff");
    uint32_t s = static_cast<uint32_t>(seed);
    // Two kinds reach this line, and their first letters differ, so one character tells them
    // apart.
    return print(kind[0] == 'n' ? name_crc(text, s) : crc_string(text, s));
  }
  if (strcmp(kind, "stri_hash") == 0) {
    if (argc != 2) return usage("expected: stri_hash TEXT");
    return print(stri_hash(text));
  }
  bool known = strcmp(kind, "string_hash") == 0 || strcmp(kind, "uint64_hash") == 0 || strcmp(kind, "uint_hash") == 0 ||
               strcmp(kind, "hash_uint") == 0;
  // The kind is checked before the count and N, so a misspelt kind gets its own message.
  if (!known) return usage("unknown KIND (zvktool hash --help lists them)");
  if (argc != 3) return usage("expected: KIND KEY N");
  // The signed 32-bit ceiling lets n be cast to either int32_t or uint32_t below without changing
  // value.
  if (!parse_count(argv[2], &n)) return usage("N must be a table size from 1 to 2147483647");
  // Must come before the key is parsed, since here argv[1] is text and need not be a number.
  if (strcmp(kind, "string_hash") == 0) return print(string_hash(text, static_cast<uint32_t>(n)));
  bool wide = strcmp(kind, "uint64_hash") == 0;
  // The kind sets the limit: 0x100000000 passes for uint64_hash but is refused for the two 32-bit
  // kinds.
  if (!parse_unsigned(text, wide ? UINT64_MAX : UINT32_MAX, &key)) {
    return usage(wide ? "KEY must be a number of at most 64 bits" : "KEY must be a number of at most 32 bits");
  }
  if (wide) return print(uint64_hash(key, static_cast<uint32_t>(n)));
  if (strcmp(kind, "uint_hash") == 0) return print(uint_hash(static_cast<uint32_t>(key), static_cast<int32_t>(n)));
  return print(hash_uint(static_cast<uint32_t>(key), static_cast<uint32_t>(n)));
}
