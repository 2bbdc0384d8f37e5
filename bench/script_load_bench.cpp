// Loading a territory's script file of 2,000 scripts (nested delays, managed groups, every kind of
// argument) into the script table, against parsing the same text with the XML reader alone (the
// anchor). Each round empties the table, the argument memory and the variables again.
//
// Closing note (sanitizer build, best of 15 rounds on one core at a load of about 3): the load takes
// 16.3 ms against 5.4 ms for the parse alone, 3.0 times; the parse is a third of the load.
#include <benchmark/benchmark.h>

#include <string>

#include "base/mempool.h"
#include "base/xml.h"
#include "bench/bench_side_by_side.h"
#include "script/script_load.h"
#include "script/script_memory.h"
#include "script/script_table.h"
#include "script/script_variables.h"
#include "tools/script_writer.h"

namespace {

constexpr int SCRIPTS = 2000;

void ignore_drop(const char*, int, const char*) {}

// Scripts in eight managed groups and the open, each with a condition of a function over flags or
// an event, an action at once and one under two nested delays.
std::string territory_text() {
  script_writer w;
  for (int i = 0; i < 64; ++i) w.var(("target_" + std::to_string(i)).c_str());
  const std::string yes = script_writer::arg("flag", "yes");
  for (int i = 0; i < SCRIPTS; ++i) {
    const bool managed = i % 5 == 0;
    if (managed) w.begin("managed", ("bench_group_" + std::to_string(i % 8)).c_str());
    const std::string condition =
        i % 4 == 0 ? script_writer::function("and", yes + script_writer::event("mission_success"))
                   : script_writer::function("greater",
                                             script_writer::arg("number", "3") +
                                                 script_writer::function("add", script_writer::arg("number", "1") +
                                                                                    script_writer::arg("flag", "1")));
    w.begin_script(condition.c_str(), i % 3 == 0 ? "0x2" : nullptr);
    w.action("post_message", script_writer::arg("string", "a message of the bench"));
    w.begin_delay(1, 2);
    w.begin_delay(0.5f, 0.75f);
    if (i % 10 == 0)
      w.action("object_remove", script_writer::arg("variable_ref", ("target_" + std::to_string(i % 64)).c_str()));
    else
      w.action("set_vururedo_weapon_prob",
               script_writer::arg("alert_level", "red") + script_writer::arg("number", "0.5"));
    w.end_delay();
    w.end_delay();
    w.end_script();
    if (managed) w.end();
  }
  return w.text();
}

const std::string& text() {
  static const std::string t = territory_text();
  return t;
}

void load_once(benchmark::State& state) {
  const size_t mark = script_argument_memory().get_mark();
  script_variables_reset();
  const int built = script_load_text(text().c_str(), "bench.scriptx");
  if (built != SCRIPTS) state.SkipWithError("the bench's scripts do not all load");
  script_table_release_all();
  script_argument_memory().release_to_mark(mark);
}

void parse_only() {
  static fixed_mempool<8u << 20>* pool = new fixed_mempool<8u << 20>("bench xml");
  const size_t mark = pool->get_mark();
  benchmark::DoNotOptimize(xml_parse_text(text().c_str(), pool));
  pool->release_to_mark(mark);
}

void bm_script_load(benchmark::State& state) {
  script_load_set_drop_reporter(ignore_drop);
  for (auto _ : state) load_once(state);
  script_load_set_drop_reporter(nullptr);
}
BENCHMARK(bm_script_load)->Unit(benchmark::kMillisecond);

void bm_script_load_parse_only(benchmark::State& state) {
  for (auto _ : state) parse_only();
}
BENCHMARK(bm_script_load_parse_only)->Unit(benchmark::kMillisecond);

void bm_script_load_side_by_side(benchmark::State& state) {
  script_load_set_drop_reporter(ignore_drop);
  bench_side_by_side sides;
  for (auto _ : state)
    sides.round(
        state, [&] { load_once(state); }, parse_only);
  sides.report(state);
  script_load_set_drop_reporter(nullptr);
}
BENCHMARK(bm_script_load_side_by_side)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
