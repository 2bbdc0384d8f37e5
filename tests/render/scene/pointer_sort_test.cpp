// The pointer-array sort: order under the predicate on large sorted, reversed, equal and random
// input (bounded stack depth under ASan), and safety under a predicate that is no strict order.
#include "render/scene/pointer_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int MAIN_LIST_CAPACITY = 9216;

int value(const void* p) { return *static_cast<const int*>(p); }
// e goes before x when it is smaller: ascending order.
bool smaller_first(const void* x, const void* e) { return value(e) < value(x); }
// An epsilon compare (not transitive): values within 2 count as equal and then go by parity.
bool fuzzy(const void* x, const void* e) {
  int d = value(e) - value(x);
  if (d > -3 && d < 3) return (value(e) & 1) > (value(x) & 1);
  return d < 0;
}

std::vector<void*> pointers(std::vector<int>& values) {
  std::vector<void*> out;
  for (int& v : values) out.push_back(&v);
  return out;
}

bool is_permutation_of(const std::vector<void*>& sorted, std::vector<int>& values) {
  std::vector<void*> original = pointers(values);
  std::vector<void*> a = sorted;
  std::sort(a.begin(), a.end());
  std::sort(original.begin(), original.end());
  return a == original;
}

TEST(pointer_sort, main_list_sized_inputs_end_in_predicate_order) {
  std::mt19937 rng(42);
  struct row {
    const char* name;
    std::vector<int> values;
  };
  std::vector<row> rows(5);
  rows[0].name = "sorted";
  rows[1].name = "reversed";
  rows[2].name = "all equal";
  rows[3].name = "random";
  rows[4].name = "few distinct";
  for (int i = 0; i < MAIN_LIST_CAPACITY; ++i) {
    rows[0].values.push_back(i);
    rows[1].values.push_back(MAIN_LIST_CAPACITY - i);
    rows[2].values.push_back(7);
    rows[3].values.push_back(int(rng() % 100000));
    rows[4].values.push_back(int(rng() % 3));
  }
  for (row& r : rows) {
    std::vector<void*> a = pointers(r.values);
    rl_ptr_array_sort(a.data(), 0, int32_t(a.size()) - 1, smaller_first);
    for (size_t k = 0; k + 1 < a.size(); ++k) ASSERT_FALSE(smaller_first(a[k], a[k + 1])) << r.name << " at " << k;
    EXPECT_TRUE(is_permutation_of(a, r.values)) << r.name;
  }
}

TEST(pointer_sort, sub_ranges_and_tiny_arrays) {
  std::vector<int> values = {5, 4, 3, 2, 1, 0};
  std::vector<void*> a = pointers(values);
  rl_ptr_array_sort(a.data(), 1, 4, smaller_first);
  std::vector<int> got;
  for (void* p : a) got.push_back(value(p));
  EXPECT_EQ(got, (std::vector<int>{5, 1, 2, 3, 4, 0}));

  rl_ptr_array_sort(a.data(), 2, 2, smaller_first);  // one element
  rl_ptr_array_sort(a.data(), 3, 2, smaller_first);  // none
  rl_ptr_array_sort(nullptr, 0, 5, smaller_first);
  rl_ptr_array_sort(a.data(), 0, 5, nullptr);
  got.clear();
  for (void* p : a) got.push_back(value(p));
  EXPECT_EQ(got, (std::vector<int>{5, 1, 2, 3, 4, 0}));
}

TEST(pointer_sort, a_predicate_that_is_no_strict_order_stays_in_bounds) {
  std::mt19937 rng(7);
  for (int n : {17, 100, MAIN_LIST_CAPACITY}) {
    std::vector<int> values;
    for (int i = 0; i < n; ++i) values.push_back(int(rng() % 50));
    std::vector<void*> a = pointers(values);
    rl_ptr_array_sort(a.data(), 0, n - 1, fuzzy);
    EXPECT_TRUE(is_permutation_of(a, values)) << n;
    // Non-strict too: "e before x when e <= x" on equal values.
    std::vector<int> equal(size_t(n), 3);
    std::vector<void*> b = pointers(equal);
    rl_ptr_array_sort(b.data(), 0, n - 1, [](const void* x, const void* e) { return value(e) <= value(x); });
    EXPECT_TRUE(is_permutation_of(b, equal)) << n;
  }
}

}  // namespace
