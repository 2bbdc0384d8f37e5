#pragma once
// The automobile's wheels: the wheel collision that the kit's raycast vehicle calls every step (a
// ray or a sphere sweep per wheel through hit collectors of its own, which skip the chassis, walls
// that do not face the ray and, while impulses are ignored, everything but the ground movers), the
// suspension that moves the chassis under its springs in sub-steps of 1/60 s, the wheel hardpoint,
// and the per-frame placement of the wheel and suspension parts of the model.

#include <cstdint>

#include "base/vector.h"
#include "platform/physics/kit_vehicle.h"

class automobile;
class hk_custom_vehicle_instance;
struct vehicle_part;

constexpr uint8_t WHEEL_SURFACE_NONE = 255;
// A ray hit counts only when the ray meets the surface within 60 degrees of head-on.
constexpr float WHEEL_RAY_FACING_LIMIT = -0.5f;
// The suspension integrates the chassis in sub-steps of at most this length.
constexpr float SUSPENSION_SUB_STEP = 1.0f / 60.0f;
// A suspension carries its own lists for this many wheels.
constexpr int SUSPENSION_MAX_WHEELS = 16;
// The sphere cast's contact point lies this far past the hit along the suspension, and its
// fraction is lengthened by as much.
constexpr float WHEEL_SPHERE_CAST_MARGIN = 0.01f;
// An underside normal keeps this much against the suspension direction when it is bent.
constexpr float WHEEL_UNDERSIDE_MARGIN = 0.001f;
// The compression distance of a wheel that is not one of a physics vehicle's.
constexpr float WHEEL_DEFAULT_COMPRESSION = 0.125f;
// Wheels spinning at least this fast (rad/s) get a random turn, up to pi/8 either way, to blur.
constexpr float WHEEL_BLUR_SPIN = 10.0f;
constexpr float WHEEL_BLUR_TURN = 0.3927f;
// The object types the wheels may stand on while the vehicle ignores impulses.
constexpr uint8_t WHEEL_GROUND_OBJECT_TYPE = 19;

// Whether a hit on `body` counts for the vehicle's wheels (the chassis and, while impulses are
// ignored, everything but type-19 objects and building movers that pass the mover test, do not).
bool automobile_wheel_hit_counts(const hk_custom_vehicle_instance& vehicle, kit_object_id body);
// Whether a ray along the unit direction meets a surface of the normal within 60 degrees of head-on.
bool automobile_wheel_ray_faces(const kit_vec3& direction, const kit_vec3& normal);
// A sphere-cast normal that points along the suspension direction (an underside contact) with its
// part along the direction removed (a margin kept) and renormalised; others unchanged.
kit_vec3 automobile_wheel_bend_normal(const kit_vec3& normal, const kit_vec3& direction);

// The closest counted ray hit.
class physkit_closest_wheel_ray_hit_collector : public kit_closest_ray_collector {
 public:
  physkit_closest_wheel_ray_hit_collector(const hk_custom_vehicle_instance* owner, const kit_vec3& ray_direction);
  void add_hit(const kit_ray_hit& h) override;

  const hk_custom_vehicle_instance* vehicle = nullptr;
  kit_vec3 direction;  // normalised
};

// The closest counted hit of a wheel's sphere sweep.
class physkit_closest_linear_wheel_cast_collector : public kit_closest_cast_collector {
 public:
  explicit physkit_closest_linear_wheel_cast_collector(const hk_custom_vehicle_instance* owner);
  void add_hit(const kit_cast_hit& h) override;

  const hk_custom_vehicle_instance* vehicle = nullptr;
};

class hk_custom_vehicle_raycast_wheel_collide : public kit_vehicle_ray_wheel_collide {
 public:
  // The kit's phantoms (one sphere of the wheel's radius each), control flag bit 5 cleared, and
  // `max_wheel_radius` the largest radius.
  bool init(kit_vehicle_instance& vehicle) override;
  void collide(kit_vehicle_instance& vehicle, kit_world* world, float dt, kit_vehicle_collision_output* out) override;
  bool cast_wheel(kit_vehicle_instance& vehicle, kit_world* world, int wheel, kit_vehicle_cast_result* result) override;
  // friction x (0.25 + 0.75 x max(0, the normal's y)): a slope grips less.
  float contact_friction(kit_vehicle_instance& vehicle, int wheel, const kit_vehicle_cast_result& hit,
                         float friction) override;
  // The kit's box of the wheels' hardpoints and ray ends, grown by the largest radius and by the
  // corners of the tread box carried by the chassis.
  void wheels_bounding_box(kit_vehicle_instance& vehicle, kit_vec3* min, kit_vec3* max) const;

  float max_wheel_radius = 0.0f;
  uint8_t use_rays = 0;    // 1: plain rays (AI handling); 0: sphere casts
  uint8_t never_rays = 0;  // when set, rays are never switched on
  kit_vec3 cast_point;     // the last sphere cast's contact point of this step
  // Whether `cast_point` was set by this wheel's cast (kept apart from the point itself, so that
  // a contact near the world's origin is not taken for none).
  uint8_t cast_point_set = 0;

 private:
  bool ray(hk_custom_vehicle_instance& vehicle, kit_world* world, int wheel, kit_vehicle_cast_result* result);
  bool sphere(hk_custom_vehicle_instance& vehicle, kit_world* world, int wheel, kit_vehicle_cast_result* result);
};

// ---- the suspension ----
// The rest length of a wheel: the compression distance plus the weight's share of the spring
// (9.8 / n / strength); the compression distance alone when n or the strength is not positive.
float automobile_suspension_static_length(float compression_distance, int wheel_count, float strength);
// The spring's force of a wheel (before the mean over sub-steps): x = clamp(static - current, 0,
// 1e5); e = clipping x strength, raised to `power` unless 1; mass x (e - closing speed x the
// damping, compression damping while the closing speed is negative); never below 0.
float automobile_spring_force(float static_length, float current_length, float clipping, float strength, float power,
                              float mass, float closing_speed, float damping_compression, float damping_relaxation);
// The wheel's current length from its contact plane (normal n through `point`) seen from the
// hardpoint along the unit direction; 0 .. length.
float automobile_suspension_length(const kit_vec3& hardpoint, const kit_vec3& direction, const kit_vec3& point,
                                   const kit_vec3& normal, float radius, float length);

class hk_custom_vehicle_suspension : public kit_vehicle_suspension {
 public:
  struct spring {
    float strength = 50.0f;
    float damping_compression = 3.0f;
    float damping_relaxation = 3.0f;
  };
  spring springs[SUSPENSION_MAX_WHEELS];
  float static_length[SUSPENSION_MAX_WHEELS] = {};
  float spring_power[SUSPENSION_MAX_WHEELS] = {};
  // How many sub-steps the last computation ran.
  int last_sub_steps = 0;

  // Algorithm of the sub-stepped suspension: forces as running means; the chassis's velocities
  // set at the end (the kit then applies none of them again).
  void compute(kit_vehicle_instance& vehicle, const kit_vehicle_collision_output* collision, float dt,
               kit_vehicle_suspension_output* out) override;
};

// ---- hardpoints and parts ----
// The wheel part's hardpoint in the vehicle's frame: its definition's position with y raised by its
// axle's compression distance (0.125 without a physics vehicle or for a part that is none of its
// wheels), plus its deformation x the definition's deform offset when the part slides.
void automobile_wheel_hardpoint(const automobile* car, vector3* out, const vehicle_part* part);
// The wheels' transforms from the kit (a random turn when fast, the deform rotation blended in),
// and the swing arms, hubs and steering joints that follow them.
void automobile_place_wheel_parts(automobile* car);
// A swing arm, wheel hub or steering joint linked to a wheel, placed after it: the arm turns about
// its pivot to follow the wheel's travel, the hub takes the wheel's steering turn and place, the
// joint keeps its turn and follows the wheel. Other parts are left alone.
void automobile_place_suspension_part(automobile* car, vehicle_part* part);
