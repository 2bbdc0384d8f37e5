#include "render/scene/pointer_sort.h"

#include <utility>

namespace {

constexpr int32_t INSERTION_LIMIT = 16;

// "e goes before x".
inline bool before(rl_ptr_predicate pred, void* e, void* x) { return pred(x, e); }

void insertion_sort(void** a, int32_t lo, int32_t hi, rl_ptr_predicate pred) {
  for (int32_t i = lo + 1; i <= hi; ++i) {
    void* value = a[i];
    int32_t j = i;
    while (j > lo && before(pred, value, a[j - 1])) {
      a[j] = a[j - 1];
      --j;
    }
    a[j] = value;
  }
}

// Max-heap under "goes after", so popping the top builds the order from the back.
void sift_down(void** a, int32_t lo, int32_t root, int32_t count, rl_ptr_predicate pred) {
  for (;;) {
    int32_t child = 2 * root + 1;
    if (child >= count) return;
    if (child + 1 < count && before(pred, a[lo + child], a[lo + child + 1])) ++child;
    if (!before(pred, a[lo + root], a[lo + child])) return;
    std::swap(a[lo + root], a[lo + child]);
    root = child;
  }
}

void heap_sort(void** a, int32_t lo, int32_t hi, rl_ptr_predicate pred) {
  int32_t count = hi - lo + 1;
  for (int32_t i = count / 2 - 1; i >= 0; --i) sift_down(a, lo, i, count, pred);
  for (int32_t end = count - 1; end > 0; --end) {
    std::swap(a[lo], a[lo + end]);
    sift_down(a, lo, 0, end, pred);
  }
}

// Moves the median of the first, middle and last element to a[lo].
void median_to_front(void** a, int32_t lo, int32_t hi, rl_ptr_predicate pred) {
  int32_t mid = lo + (hi - lo) / 2;
  if (before(pred, a[mid], a[lo])) std::swap(a[mid], a[lo]);
  if (before(pred, a[hi], a[mid])) {
    std::swap(a[hi], a[mid]);
    if (before(pred, a[mid], a[lo])) std::swap(a[mid], a[lo]);
  }
  std::swap(a[lo], a[mid]);
}

// The partition step with the pivot at a[lo]: elements that go before it gather after a[lo],
// then the pivot moves behind them. Returns the pivot's index.
int32_t partition(void** a, int32_t lo, int32_t hi, rl_ptr_predicate pred) {
  void* pivot = a[lo];
  int32_t j = lo;
  for (int32_t i = lo + 1; i <= hi; ++i) {
    if (!pred(pivot, a[i])) continue;
    ++j;
    if (i != j) std::swap(a[i], a[j]);
  }
  std::swap(a[lo], a[j]);
  return j;
}

void sort_range(void** a, int32_t lo, int32_t hi, rl_ptr_predicate pred, int budget) {
  while (hi - lo + 1 > INSERTION_LIMIT) {
    if (budget-- <= 0) {
      heap_sort(a, lo, hi, pred);
      return;
    }
    median_to_front(a, lo, hi, pred);
    int32_t p = partition(a, lo, hi, pred);
    if (p - lo < hi - p) {
      sort_range(a, lo, p - 1, pred, budget);
      lo = p + 1;
    } else {
      sort_range(a, p + 1, hi, pred, budget);
      hi = p - 1;
    }
  }
  if (hi > lo) insertion_sort(a, lo, hi, pred);
}

}  // namespace

void rl_ptr_array_sort(void** array, int32_t first, int32_t last, rl_ptr_predicate pred) {
  if (array == nullptr || pred == nullptr || last <= first) return;
  int budget = 0;
  for (int64_t n = int64_t(last) - first + 1; n > 1; n >>= 1) budget += 2;
  sort_range(array, first, last, pred, budget);
}
