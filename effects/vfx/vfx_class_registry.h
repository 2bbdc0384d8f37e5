#pragma once
// The registry of particle-engine classes that effect files name by a 32-bit class id: the five
// emitter classes and the six filter classes, registered by effects' registry at start-up. The
// template loader creates objects through it.

#include <cstdint>

class vfx_particle_system_emitter;
class vfx_particle_system_filter;

struct vfx_class_desc {
  uint32_t class_id = 0;
  const char* name = nullptr;
  // Exactly one of the two is set: a new object from the class pool, or null when it is empty.
  vfx_particle_system_emitter* (*create_emitter)() = nullptr;
  vfx_particle_system_filter* (*create_filter)() = nullptr;
  vfx_class_desc* next = nullptr;
};

// Links the descriptor into the registry (once; a second descriptor of the same id is ignored).
void vfx_class_register(vfx_class_desc* desc);
// The descriptor of a class id, or null.
const vfx_class_desc* vfx_class_find(uint32_t class_id);
int32_t vfx_class_count();

// The five emitter classes (emitters.cpp) and the six filter classes (filter_classes.cpp); a second
// call adds nothing.
void vfx_emitter_classes_register();
void vfx_filter_classes_register();
