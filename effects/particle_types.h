#pragma once
// The particle engine's classes in the renderer's factory class registry: the emitter instances,
// effect templates, filter instances, renderable filter instances and the eleven emitter and
// filter types that effect data names by class id. Their objects come from the engine's own fixed
// pools; the registry lists each with its object size, capacity and class id. The eleven types are
// created through the engine's class registry (`vfx_class_find`), whose ids are the same.

#include <cstdint>

struct rl_factory_class_desc;

constexpr int32_t VFX_FACTORY_CLASS_COUNT = 15;
constexpr int32_t VFX_PARTICLE_TYPE_COUNT = 11;
// The eleven emitter and filter type ids in the order they are linked into the type list.
extern const uint32_t VFX_PARTICLE_TYPE_IDS[VFX_PARTICLE_TYPE_COUNT];

// The registered descriptor of each of the 15 classes (registered at static initialisation).
const rl_factory_class_desc* vfx_factory_class(int32_t index);
