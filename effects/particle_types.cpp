/*
 * Enters the particle engine's classes into the renderer's factory registry while static objects
 * are being initialised, before main runs. A constant table gives each class its name, id, object
 * size and pool capacity, and one loop hands every row to the registry together with a descriptor
 * from a parallel array. Lookups afterwards only index that array. A separate list holds the ids
 * of the emitter and filter types in their own order.
 */
#include "effects/particle_types.h"

#include "effects/vfx/effect_instance.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/filter_classes.h"
#include "effects/vfx/filters.h"
#include "effects/vfx/renderable_filter.h"
#include "render/core/registrations.h"

namespace {

struct vfx_factory_class {
  const char* name;
  uint32_t class_id;
  uint32_t size;
  uint32_t capacity;
};

// The filter types' objects share the filter base's layout (their classes only add the id).
constexpr uint32_t FILTER_SIZE = sizeof(vfx_particle_system_filter);

// Row order is registration order, and a row's position is also its index in g_descs and in
// vfx_factory_class. A new row needs VFX_FACTORY_CLASS_COUNT raised with it; a count larger than
// the rows would register a class with a null name.
const vfx_factory_class CLASSES[VFX_FACTORY_CLASS_COUNT] = {
    {"vfx_particle_system_emitter_instance", 0x5EE95F7Bu, sizeof(vfx_emitter_instance), VFX_EMITTER_INSTANCE_POOL},
    {"vfx_effect_template", 0xE17C8FA5u, sizeof(vfx_effect_template), VFX_TEMPLATE_POOL},
    {"vfx_particle_system_filter_magnet", VFX_FILTER_MAGNET_ID, FILTER_SIZE, VFX_FILTER_MAGNET_POOL},
    {"vfx_particle_system_filter_turbulence", VFX_FILTER_TURBULENCE_ID, FILTER_SIZE, VFX_FILTER_TURBULENCE_POOL},
    {"vfx_particle_system_filter_vortex", VFX_FILTER_VORTEX_ID, FILTER_SIZE, VFX_FILTER_VORTEX_POOL},
    {"vfx_particle_system_filter_orientor", VFX_FILTER_ORIENTOR_ID, FILTER_SIZE, VFX_FILTER_ORIENTOR_POOL},
    {"vfx_particle_system_filter_instance", 0xEA5C0501u, sizeof(vfx_filter_instance), VFX_FILTER_INSTANCE_POOL},
    {"vfx_particle_system_filter_wind", VFX_FILTER_WIND_ID, FILTER_SIZE, VFX_FILTER_WIND_POOL},
    {"vfx_particle_system_emitter_plane", VFX_EMITTER_PLANE_ID, sizeof(vfx_particle_system_emitter_plane),
     VFX_EMITTER_PLANE_POOL},
    {"vfx_particle_system_emitter_point", VFX_EMITTER_POINT_ID, sizeof(vfx_particle_system_emitter_point),
     VFX_EMITTER_POINT_POOL},
    {"vfx_particle_system_emitter_sphere", VFX_EMITTER_SPHERE_ID, sizeof(vfx_particle_system_emitter_sphere),
     VFX_EMITTER_SPHERE_POOL},
    {"vfx_particle_system_emitter_box", VFX_EMITTER_BOX_ID, sizeof(vfx_particle_system_emitter_box),
     VFX_EMITTER_BOX_POOL},
    {"vfx_particle_system_emitter_cylinder", VFX_EMITTER_CYLINDER_ID, sizeof(vfx_particle_system_emitter_cylinder),
     VFX_EMITTER_CYLINDER_POOL},
    {"vfx_particle_system_filter_gravity", VFX_FILTER_GRAVITY_ID, FILTER_SIZE, VFX_FILTER_GRAVITY_POOL},
    {"vfx_renderable_filter_instance", VFX_RENDERABLE_FILTER_TAG, sizeof(vfx_renderable_filter_instance),
     uint32_t(VFX_RENDERABLE_FILTER_POOL)},
};

// Must stay defined above REGISTERED: objects in one source file initialise from top to bottom, so
// the descriptors are ready before the loop passes their addresses on.
rl_factory_class_desc g_descs[VFX_FACTORY_CLASS_COUNT];

// Stays a static initialiser, as the renderer's own classes do: the factory lists its classes in
// the order they registered before the renderer's start-up (render/core/registrations.h), and
// these sit among the renderer's.
[[maybe_unused]] const bool REGISTERED = [] {
  for (int32_t i = 0; i < VFX_FACTORY_CLASS_COUNT; ++i) {
    const vfx_factory_class& c = CLASSES[i];
    rl_factory_register_own_pool_class(&g_descs[i], c.name, c.class_id, c.size, c.capacity);
  }
  return true;
}();

}  // namespace

// These positions don't match CLASSES: the plane emitter is 0 here but row 8 there, so an index
// into one must not be used with the other.
const uint32_t VFX_PARTICLE_TYPE_IDS[VFX_PARTICLE_TYPE_COUNT] = {
    VFX_EMITTER_PLANE_ID,     VFX_EMITTER_POINT_ID,  VFX_EMITTER_SPHERE_ID,  VFX_EMITTER_BOX_ID,
    VFX_EMITTER_CYLINDER_ID,  VFX_FILTER_GRAVITY_ID, VFX_FILTER_WIND_ID,     VFX_FILTER_MAGNET_ID,
    VFX_FILTER_TURBULENCE_ID, VFX_FILTER_VORTEX_ID,  VFX_FILTER_ORIENTOR_ID,
};

// Indices 0 to 14 give a descriptor; -1 or 15 gives null.
const rl_factory_class_desc* vfx_factory_class(int32_t index) {
  return index >= 0 && index < VFX_FACTORY_CLASS_COUNT ? &g_descs[index] : nullptr;
}
