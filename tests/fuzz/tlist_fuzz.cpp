// A chunk's texture list (".tlist"): read when the chunk's container is requested, each bitmap
// container it names for the platform "pc" added to the container's set ("a.cqbm_pc" and
// "b.cqbm_pc" are in the data folder, the second on the always-loaded list). The container is
// dropped again unloaded.
#include <string>

#include "app/stream2.h"
#include "base/cfile.h"
#include "destruction/chunk_registry.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/tool_commands.h"

namespace {

bool load_nothing(const char*, stream2_container*, void*, uint32_t, void*, uint32_t) { return true; }
void unload_nothing(const char*, stream2_container*) {}

void run(const uint8_t* data, size_t size) {
  fuzz_put_file("fz.tlist", data, size);
  if (!stream2_init(true)) return;
  const stream2_ext_pair chunks[] = {{".cchk_pc", ".gchk_pc"}}, bitmaps[] = {{".cqbm_pc", ".gqbm_pc"}};
  if (stream_categories_register() &&
      stream_type_register(CHUNK_STREAM_TYPE, "Chunks", 16, 16, load_nothing, unload_nothing, chunks, 1) &&
      stream_type_register(1, "Bitmaps", 16, 16, load_nothing, unload_nothing, bitmaps, 1)) {
    if (stream2_name_list* always = stream_lists_get(0)) always->insert("b.cqbm_pc");
    chunk_container_load("fz.cchk_pc", 0, false, nullptr);
  }
  stream2_shutdown();
}

void init() {
  cf_init(fuzz_scratch_folder().c_str());
  for (const char* name : {"fz.cchk_pc", "a.cqbm_pc", "b.cqbm_pc", "b.gqbm_pc"}) fuzz_put_file(name, "bytes", 5);
}

void seeds(fuzz_seed_list& out) {
  // The chunk tool's own (empty) list, then lists naming the bitmap containers.
  const std::string desc = fuzz_put_file("seed.xml", "<chunk/>", 8);
  const std::string chunk = fuzz_scratch_folder() + "seed.cchk_pc";
  if (!desc.empty() && fuzz_run_tool(tool_chunk_main, {"create", chunk, desc}) == 0) {
    fuzz_input list = fuzz_read_file(fuzz_scratch_folder() + "seed.tlist");
    if (!list.empty()) out.push_back(list);
  }
  out.push_back(
      fuzz_bytes("<tlist><rule><platform>pc<source>a.cqbm_pc</source><source>b.cqbm_pc</source>"
                 "<source>fz.peg</source><source>../a.cqbm_pc</source></platform>"
                 "<platform>ps3<source>a.cqbm_pc</source></platform></rule></tlist>"));
  out.push_back(
      fuzz_bytes("<rule><platform>PC<source>b.cqbm_pc</source><source>missing.cqbm_pc</source></platform></rule>"));
}

}  // namespace

ZVK_FUZZ_TARGET(tlist, seeds, run, init);
