// The "-leave_out" switch's value: any text is taken whole or refused whole, and a taken list
// holds at most 16 level handles.
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_target.h"
#include "world/zone_left_out.h"

namespace {

void run(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool taken = zone_left_out_set(text.c_str());
  const int count = zone_left_out_count();
  if (count < 0 || count > ZONE_LEFT_OUT_MAX || (!taken && count != 0)) std::abort();
  if (zone_left_out(OBJECT_HANDLE_NONE) || zone_left_out(0x88ff0001u)) std::abort();
  zone_left_out_clear();
}

void init() {}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_bytes("0x880001c0,0x880001c1,0x880001c2"));
  out.push_back(fuzz_bytes("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"));
  out.push_back(fuzz_bytes("0x880001c0,,7,"));
  out.push_back(fuzz_bytes("0x88ff0001"));
}

}  // namespace

ZVK_FUZZ_TARGET(leave_out, seeds, run, init);
