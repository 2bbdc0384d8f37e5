// The mission scripts' frame: script_process over 2,048 waiting scripts whose conditions are small
// trees of function nodes (greater(add(a, b), c), false for every script, so all stay waiting),
// against the same tests written as plain C++ over the same numbers; and script_raise_event to
// 4,096 listeners spread over the 62 ids, against the same calls through a plain array of function
// pointers. Both anchors run in the same rounds (bench_side_by_side.h).
//
// Closing note (optimised build, one core at a load of about 8, median of the rounds): the frame
// over 2,048 waiting scripts takes 32.9 us against 1.8 us for the plain tests (ratio 0.054: a node
// tree's virtual calls cost about 16 ns a script); the raise of the 62 ids to 4,096 listeners takes
// 57.4 us against 8.8 us through the plain array (ratio 0.15: the copy of each list under the
// listener lock, so that a call may change the lists, and the check that each record is still on it).
#include <benchmark/benchmark.h>

#include <string>

#include "base/clock.h"
#include "bench/bench_side_by_side.h"
#include "script/script_events.h"
#include "script/script_listeners.h"
#include "script/script_load.h"
#include "script/script_runtime.h"
#include "script/script_table.h"
#include "tools/script_writer.h"

namespace {

constexpr int SCRIPTS = 2048;

float g_a[SCRIPTS], g_b[SCRIPTS], g_c[SCRIPTS];

std::string number(float value) { return script_writer::arg("number", std::to_string(value).c_str()); }

std::string waiting_scripts() {
  script_writer w;
  for (int i = 0; i < SCRIPTS; ++i) {
    g_a[i] = static_cast<float>(i % 7);
    g_b[i] = static_cast<float>(i % 5);
    g_c[i] = 20.0f + static_cast<float>(i % 3);
    const std::string sum = script_writer::function("add", number(g_a[i]) + number(g_b[i]));
    w.begin_script(script_writer::function("greater", sum + number(g_c[i])).c_str());
    w.action("post_message", script_writer::arg("string", "never"));
    w.end_script();
  }
  return w.text();
}

// The same conditions as plain code: how many hold.
int plain_conditions() {
  int holding = 0;
  for (int i = 0; i < SCRIPTS; ++i) holding += g_a[i] + g_b[i] > g_c[i];
  benchmark::DoNotOptimize(holding);
  return holding;
}

void bm_script_process_side_by_side(benchmark::State& state) {
  script_level_reset();
  if (script_load_text(waiting_scripts().c_str(), "bench.scriptx") != SCRIPTS) {
    state.SkipWithError("the bench's scripts do not all load");
    return;
  }
  bench_side_by_side sides;
  for (auto _ : state)
    sides.round(
        state, [] { script_process(); }, plain_conditions);
  if (script_table_count(SCRIPT_LIST_WAITING) != SCRIPTS) state.SkipWithError("a script left the waiting list");
  sides.report(state);
  script_level_reset();
}
BENCHMARK(bm_script_process_side_by_side)->UseManualTime()->Unit(benchmark::kMicrosecond);

int g_calls = 0;
int count_call(const script_event_record*, script_listener*) {
  ++g_calls;
  return 0;
}

// The plain dispatch: each id's calls in an array of function pointers.
using plain_call = int (*)(const script_event_record*, script_listener*);
struct plain_list {
  plain_call calls[SCRIPT_LISTENER_POOL_SIZE];
  int count = 0;
};
plain_list g_plain[SCRIPT_EVENT_IDS];

void raise_all() {
  for (int id = 0; id < SCRIPT_EVENT_IDS; ++id) script_raise_event(script_event_of(id, 1, 2));
}

void plain_all() {
  for (int id = 0; id < SCRIPT_EVENT_IDS; ++id) {
    const script_event_record record = script_event_of(id, 1, 2);
    for (int i = 0; i < g_plain[id].count; ++i) g_plain[id].calls[i](&record, nullptr);
  }
}

void bm_script_raise_side_by_side(benchmark::State& state) {
  script_listener* taken[SCRIPT_LISTENER_POOL_SIZE];
  int count = 0;
  script_listener filled;
  filled.callback = count_call;
  for (int i = script_listeners_used(); i < SCRIPT_LISTENER_POOL_SIZE; ++i, ++count) {
    filled.event_id = count % SCRIPT_EVENT_IDS;
    taken[count] = script_add_listener(filled);
    plain_list& l = g_plain[filled.event_id];
    l.calls[l.count++] = count_call;
  }
  bench_side_by_side sides;
  for (auto _ : state) sides.round(state, raise_all, plain_all);
  sides.report(state);
  state.counters["listeners"] = count;
  for (int i = 0; i < count; ++i) script_remove_listener_locked(taken[i]);
  for (plain_list& l : g_plain) l.count = 0;
}
BENCHMARK(bm_script_raise_side_by_side)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
