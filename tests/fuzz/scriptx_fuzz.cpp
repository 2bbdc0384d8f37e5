// Mission script files (".scriptx"), read from memory by the game's loader with every registered
// atom; each run leaves the script table, the argument memory and the variables empty again.
#include <string>

#include "base/mempool.h"
#include "script/script_load.h"
#include "script/script_memory.h"
#include "script/script_table.h"
#include "script/script_variables.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/script_writer.h"

namespace {

// Loads each input as script text between a mark taken on the argument memory and a rollback to
// it, with the variables reset on both sides so that one run cannot affect the next. The seeds
// come from script_writer, which nests scripts, delays and groups through paired begin and end
// calls.
void ignore_drop(const char*, int, const char*) {}

void run(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t mark = script_argument_memory().get_mark();
  script_variables_reset();
  script_load_text(text.c_str(), "fuzz.scriptx");
  // Scripts are released while the argument memory is still in place; rolling back first would
  // pull arguments out from under them.
  script_table_release_all();
  script_argument_memory().release_to_mark(mark);
  script_variables_reset();
}

void init() { script_load_set_drop_reporter(ignore_drop); }

void seeds(fuzz_seed_list& out) {
  const std::string yes = script_writer::arg("flag", "yes");
  script_writer w;
  w.var("target");
  // The same name a second time, so the seed covers a duplicate declaration.
  w.var("target");
  w.begin_script(script_writer::function("and", yes + script_writer::event("mission_success")).c_str(), "0x10");
  w.action("post_message", script_writer::arg("string", "hello"));
  w.begin_delay(1, 2);
  // A delay inside a delay: the outer pair rises from 1 to 2, the inner one falls from 0.5 to
  // 0.25.
  w.begin_delay(0.5f, 0.25f);
  w.action("object_remove", script_writer::arg("object", "1f"), "target");
  w.end_delay();
  w.end_delay();
  w.end_script();
  w.begin("managed", "fuzz_group");
  w.begin("group");
  w.begin_script(script_writer::function("then", yes + script_writer::arg("flag", "1")).c_str(), "010");
  w.action("play_voice_line", script_writer::arg("variable_ref", "target") + script_writer::arg("voice_line", "x"));
  w.action("set_vururedo_weapon_prob", script_writer::arg("weapon", "rifle") + script_writer::arg("flag", "no"));
  w.end_script();
  w.end();
  w.end();
  w.begin_script(
      script_writer::function("equal", script_writer::arg("number", "2") +
                                           script_writer::function("random", script_writer::arg("number", "1") +
                                                                                 script_writer::arg("number", "3")))
          .c_str(),
      "-1", true);
  w.end_script();
  w.begin_script(script_writer::arg("number", "1").c_str());
  w.action("post_message", script_writer::arg("object_list", "") + script_writer::arg("script_point", ""));
  w.end_script();
  // No condition and no actions, the barest script the writer is asked for here.
  w.begin_script(nullptr);
  w.end_script();
  out.push_back(fuzz_bytes(w.text()));
  // Two documents with nothing added, one from each way the writer is constructed here.
  out.push_back(fuzz_bytes(script_writer(false).text()));
  out.push_back(fuzz_bytes(script_writer().text()));
}

}  // namespace

ZVK_FUZZ_TARGET(scriptx, seeds, run, init);
