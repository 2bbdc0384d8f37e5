// Stream containers: the directory read from memory, then the whole container loaded from a data
// folder through the read devices, its prims' bytes handed to a load callback that reads them all.
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/cfile.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

constexpr int CHUNK_TYPE = 2;
// Being volatile, this has to be written on every store, so the compiler can't drop the summing
// loop in touch, and the reads it makes really happen.
volatile uint8_t g_sink;

// Reads each byte from block up to size, so a size larger than the real buffer shows as an
// out-of-bounds read. With size 0 the pointer is never followed.
void touch(const void* block, uint32_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(block);
  uint8_t sum = 0;
  for (uint32_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  g_sink = sum;
}

bool load_prim(const char*, stream2_container*, void* cpu, uint32_t cpu_size, void* gpu, uint32_t gpu_size) {
  touch(cpu, cpu_size);
  touch(gpu, gpu_size);
  return true;
}

void unload_prim(const char*, stream2_container*) {}

void load_whole(const uint8_t* data, size_t size) {
  fuzz_put_file("fuzz.str2_pc", data, size);
  if (!stream2_init(true)) return;
  const stream2_ext_pair pairs[] = {{".cchk_pc", ".gchk_pc"}};
  stream_type_register(CHUNK_TYPE, "Chunks", 16, 16, load_prim, unload_prim, pairs, 1);
  // Unloading by hand happens only after a successful wait; a container that was refused or failed
  // goes straight to the shutdown below.
  if (stream2_container* c = stream2_container_add("fuzz", 15, nullptr); c && stream2_container_wait(c)) {
    stream2_container_unload_now(c);
  }
  stream2_shutdown();
}

void run(const uint8_t* data, size_t size) {
  std::vector<stream2_file_entry> entries;
  if (cfile* file = cf_open_memory(const_cast<uint8_t*>(data), size, "rb")) {
    stream2_file_read_directory(file, "fuzz", &entries);
    cf_close(file);
  }
  load_whole(data, size);
}

void init() { cf_init(fuzz_scratch_folder().c_str()); }

void seeds(fuzz_seed_list& out) {
  const std::vector<uint8_t> a(3000, 0x11), b(777, 0x22), c(41, 0x33);
  const stream2_file_prim prims[] = {
      {"rock.cchk_pc", CHUNK_TYPE, a.data(), a.size(), b.data(), b.size()},
      {"tree.cchk_pc", CHUNK_TYPE, c.data(), c.size(), nullptr, 0},
      {"wall.cchk_pc", CHUNK_TYPE, nullptr, 0, c.data(), 5},
  };
  // Count 1 packs rock alone, with both of its blocks; count 3 adds tree, which has only the first
  // block, and wall, which has only the second, 5 bytes of c.
  for (int count : {1, 3}) {
    memory_sink sink;
    if (stream2_file_write(sink, prims, count)) out.push_back(sink.bytes());
  }
}

}  // namespace

ZVK_FUZZ_TARGET(stream2_container, seeds, run, init);
