// Plain-text tables (".tbl"): tokenised the way table readers walk them (keywords, quoted strings
// of a small buffer, comments) until the text ends or nothing more is recognised.
#include <string>

#include "base/mempool_virtual.h"
#include "base/table_reader.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

virtual_mempool g_pool;

void run(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  table_reader reader;
  reader.set_temp_pool(&g_pool);
  if (reader.open_text(text.c_str()) != 0) return;
  char buffer[16];
  for (int step = 0; step < 10000 && !reader.at_end(); ++step) {
    bool keyword = reader.next_token("#Weapons") || reader.next_token("#End") || reader.next_token("$Name:") ||
                   reader.next_token("+Flags:");
    if (keyword) continue;
    if (reader.quoted_string(buffer, sizeof buffer) || reader.quoted_string(buffer, sizeof buffer, '(', ')')) continue;
    break;
  }
  reader.close();
}

void init() { g_pool.create("fuzz table", 1u << 20); }

void seeds(fuzz_seed_list& out) {
  out.push_back(
      fuzz_bytes("// weapons\n#Weapons\n$Name: \"pistol\" /* side arm */\n+Flags: (\"light\")\n"
                 "$Name: \"a name longer than the buffer\"\n#End\n"));
}

}  // namespace

ZVK_FUZZ_TARGET(table, seeds, run, init);
