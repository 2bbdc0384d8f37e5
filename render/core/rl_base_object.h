#pragma once
// The root of every renderer class. Objects are given back through `release`, never deleted by
// their users: each class knows whether it returns to a pool or frees itself.

#include <cstdint>

class rl_base_object {
 public:
  rl_base_object() = default;
  rl_base_object(const rl_base_object&) = delete;
  rl_base_object& operator=(const rl_base_object&) = delete;

  virtual ~rl_base_object() = default;
  // Reserved; does nothing in every renderer class.
  virtual void reserved_hook(uint32_t, uint32_t) {}
  virtual void release() = 0;
};
