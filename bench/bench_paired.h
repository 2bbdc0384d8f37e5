#pragma once
// Two scenes stepped side by side in one run: their steps in turn (the first scene first on even
// steps, the second on odd ones), each step timed on the thread's CPU clock. Paired this way the
// ratio of the two repeats to a per cent where separate runs swing by a fifth.

#include "bench/bench_side_by_side.h"

// Steps `a` and `b` `steps` times each (their `step()`), adding each one's time to its total;
// `after` runs untimed after every pair of steps.
template <class A, class B, class F>
void bench_paired_steps(A& a, B& b, int steps, double* a_seconds, double* b_seconds, F&& after) {
  for (int s = 0; s < steps; ++s) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool a_turn = (turn == 0) == (s % 2 == 0);
      const double start = bench_thread_seconds();
      if (a_turn) {
        a.step();
        *a_seconds += bench_thread_seconds() - start;
      } else {
        b.step();
        *b_seconds += bench_thread_seconds() - start;
      }
    }
    after();
  }
}
