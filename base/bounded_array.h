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
