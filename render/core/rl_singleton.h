#pragma once
// Second bases of the renderer's one-per-process objects. Construction stores the object as the
// class's one instance and destruction clears it. A phoenix singleton is made again by its next
// user after it was destroyed (the class supplies a static `create`).

template <typename T>
class rl_singleton {
 public:
  static T* instance() { return only_instance; }

 protected:
  explicit rl_singleton(T* self) : self_(self) { only_instance = self; }
  virtual ~rl_singleton() {
    if (only_instance == self_) only_instance = nullptr;
  }

 private:
  static inline T* only_instance = nullptr;
  T* self_;
};

template <typename T>
class rl_singleton_phoenix : public rl_singleton<T> {
 public:
  // The instance, made first when there is none (null when it cannot be made).
  static T* get() {
    if (rl_singleton<T>::instance() == nullptr) T::create();
    return rl_singleton<T>::instance();
  }

 protected:
  explicit rl_singleton_phoenix(T* self) : rl_singleton<T>(self) {}
};
