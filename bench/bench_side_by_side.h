#pragma once
// Side-by-side timing: ours and a peer alternate within every round of one benchmark (thread CPU
// time), and the counters give each side's min and median over the rounds, the ratios peer / ours
// (1: as fast as the peer) and the machine's load average when the benchmark ended.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

inline double bench_thread_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The machine's one-minute load average, 0 when it cannot be read.
inline double bench_load_average() {
  double load[1] = {0.0};
  return getloadavg(load, 1) == 1 ? load[0] : 0.0;
}

inline double bench_mean(const std::vector<double>& v) {
  double sum = 0.0;
  for (double x : v) sum += x;
  return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

// The value below which the fraction `p` of the samples lie (0 for none).
inline double bench_percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

inline double bench_median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Each side's min and median (seconds) and the load as they were taken: a plain record, so a
// benchmark run in a forked session can send it back through its pipe.
struct bench_side_figures {
  double ours_min = 0.0, ours_median = 0.0, peer_min = 0.0, peer_median = 0.0, load = 0.0;
};

// The least sample above 0 (0 for none): a short round can read the thread's clock twice at the
// same tick on a loaded machine, and its 0 would be no one's fastest round.
inline double bench_least_timed(const std::vector<double>& v) {
  double least = 0.0;
  for (double x : v)
    if (x > 0.0 && (least == 0.0 || x < least)) least = x;
  return least;
}

inline bench_side_figures bench_side_figures_of(const std::vector<double>& ours, const std::vector<double>& peer) {
  bench_side_figures f;
  f.ours_min = bench_least_timed(ours);
  f.peer_min = bench_least_timed(peer);
  f.ours_median = bench_median(ours);
  f.peer_median = bench_median(peer);
  f.load = bench_load_average();
  return f;
}

// The counters of both sides in microseconds, the ratios peer / ours (1: as fast as the peer) and
// the load.
inline void bench_side_figures_report(benchmark::State& state, const bench_side_figures& f) {
  state.counters["ours_min_us"] = f.ours_min * 1e6;
  state.counters["ours_median_us"] = f.ours_median * 1e6;
  state.counters["peer_min_us"] = f.peer_min * 1e6;
  state.counters["peer_median_us"] = f.peer_median * 1e6;
  state.counters["ratio_min"] = f.ours_min > 0.0 ? f.peer_min / f.ours_min : 0.0;
  state.counters["ratio_median"] = f.ours_median > 0.0 ? f.peer_median / f.ours_median : 0.0;
  state.counters["load"] = f.load;
}

// The counters of both sides in microseconds, the median ratio ours / peer
// ("ours_over_peer_median": 1 as fast as the peer) and the load.
inline void bench_side_figures_report_ours_over_peer(benchmark::State& state, const bench_side_figures& f) {
  state.counters["ours_min_us"] = f.ours_min * 1e6;
  state.counters["ours_median_us"] = f.ours_median * 1e6;
  state.counters["peer_min_us"] = f.peer_min * 1e6;
  state.counters["peer_median_us"] = f.peer_median * 1e6;
  state.counters["ours_over_peer_median"] = f.peer_median > 0.0 ? f.ours_median / f.peer_median : 0.0;
  state.counters["load"] = f.load;
}

// Each side's min and median in microseconds under its own name ("NAME_min_us", "NAME_median_us"),
// the ratios ours / peer ("RATIO_min", "RATIO_median": 1 as fast as the peer) and the load.
inline void bench_report_ours_over_peer(benchmark::State& state, const std::vector<double>& ours,
                                        const std::vector<double>& peer, const std::string& ours_name,
                                        const std::string& peer_name, const std::string& ratio_name) {
  if (ours.empty() || peer.empty()) return;
  const bench_side_figures f = bench_side_figures_of(ours, peer);
  state.counters[ours_name + "_min_us"] = f.ours_min * 1e6;
  state.counters[ours_name + "_median_us"] = f.ours_median * 1e6;
  state.counters[peer_name + "_min_us"] = f.peer_min * 1e6;
  state.counters[peer_name + "_median_us"] = f.peer_median * 1e6;
  state.counters[ratio_name + "_min"] = f.peer_min > 0.0 ? f.ours_min / f.peer_min : 0.0;
  state.counters[ratio_name + "_median"] = f.peer_median > 0.0 ? f.ours_median / f.peer_median : 0.0;
  state.counters["load"] = f.load;
}

struct bench_side_by_side {
  std::vector<double> ours, peer;

  // One round: `run_ours`, then `run_peer`; the round's time is ours.
  template <class Ours, class Peer>
  void round(benchmark::State& state, Ours&& run_ours, Peer&& run_peer) {
    const double a = bench_thread_seconds();
    run_ours();
    const double b = bench_thread_seconds();
    run_peer();
    const double c = bench_thread_seconds();
    ours.push_back(b - a);
    peer.push_back(c - b);
    state.SetIterationTime(b - a);
  }

  static double median(std::vector<double> v) { return bench_median(std::move(v)); }

  void report(benchmark::State& state) const {
    if (!ours.empty()) bench_side_figures_report(state, bench_side_figures_of(ours, peer));
  }
};
