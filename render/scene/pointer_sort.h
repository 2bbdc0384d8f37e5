#pragma once
// In-place sort of an array of pointers under a caller's predicate. pred(x, e) true puts e before
// x: the result has no adjacent pair (a[k], a[k + 1]) with pred(a[k], a[k + 1]) true.
//
// A quicksort with a median-of-three pivot that recurses only into the smaller side and loops on
// the larger, so its stack depth stays below log2 of the count; ranges that keep splitting badly
// (many equal elements) fall back to a heap sort after 2 log2(n) partitions, and short ranges end
// in an insertion sort. Every index stays within [first, last] whatever the predicate answers, so
// a predicate that is not a strict ordering (an epsilon compare) cannot make it read out of
// bounds. The sort is not stable.

#include <cstdint>

using rl_ptr_predicate = bool (*)(const void* x, const void* e);

// Sorts array[first..last] (inclusive); nothing for last <= first or a null array or predicate.
void rl_ptr_array_sort(void** array, int32_t first, int32_t last, rl_ptr_predicate pred);
