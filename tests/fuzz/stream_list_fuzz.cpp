// Stream lists (".slw3"): one container name per line, read through the file layer into a name list.
#include <memory>

#include "app/stream2.h"
#include "base/cfile.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

bool enter(const char* name, int, void* context) {
  return static_cast<stream2_name_list*>(context)->insert(name) != stream2_name_list::NONE;
}

void run(const uint8_t* data, size_t size) {
  fuzz_put_file("fuzz.slw3", data, size);
  auto names = std::make_unique<stream2_name_list>();
  stream_list_read("fuzz.slw3", enter, names.get());
}

void init() { cf_init(fuzz_scratch_folder().c_str()); }

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_bytes("# always loaded\nchunk_a\n  items_containers  \r\n\nweapons\n"));
  out.push_back(fuzz_bytes("rock.cchk_pc\ntree.cchk_pc\nknife.cpeg_pc"));
}

}  // namespace

ZVK_FUZZ_TARGET(stream_list, seeds, run, init);
