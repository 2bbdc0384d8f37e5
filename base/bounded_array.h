#pragma once
// Arrays of fixed capacity over caller storage {items, capacity, count}. A push beyond the capacity
// writes nothing and answers -1.

#include <cstdint>

template <typename T>
struct fixed_array {
  T* items = nullptr;
  int capacity = 0;
  int count = 0;
};

// Index of the new element, or -1 when full.
template <typename T>
int bounded_array_push(fixed_array<T>* array, const T& element) {
  if (array->count >= array->capacity) return -1;
  array->items[array->count] = element;
  return array->count++;
}

// Index of the first element equal to `value`, or -1.
template <typename T>
int int_array_find(const fixed_array<T>* array, T value) {
  for (int i = 0; i < array->count; ++i)
    if (array->items[i] == value) return i;
  return -1;
}

// Index of `value`, appended when absent; -1 when it is absent and the array is full.
template <typename T>
int int_array_add_unique(fixed_array<T>* array, T value) {
  int index = int_array_find(array, value);
  return index >= 0 ? index : bounded_array_push(array, value);
}
