// The vehicle instance: its data, the step through its stages, the friction solver and the wheels'
// contact-body listeners. The formulas are written down in kit_vehicle.h.

#include "platform/physics/kit_vehicle.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/kit_action.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world.h"
#include "platform/physics/kit_world_state.h"

namespace {

constexpr float VEHICLE_PI = 3.14159265358979f;

// Needs lo <= hi.
float vehicle_clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

bool unit_length(const kit_vec3& v) { return std::fabs(bt_vec(v).length() - 1.0f) < 1e-3f; }

// Rotation about a unit axis by an angle.
btQuaternion turn_about(const btVector3& axis, float angle) { return btQuaternion(axis, angle); }

// Vectors shorter than about 1e-6 give the fallback, which avoids a division by almost zero.
btVector3 normalized_or(const btVector3& v, const btVector3& fallback) {
  btScalar l2 = v.length2();
  return l2 > 1e-12f ? v / btSqrt(l2) : fallback;
}

}  // namespace

// ---- construction ----

kit_vehicle_instance::kit_vehicle_instance(kit_object_id chassis) : kit_action(chassis) {
  // The instance owns its stages and starts with a default in each, so the step can call them
  // without null checks.
  driver_input_ = new kit_vehicle_default_analog_driver_input();
  steering_ = new kit_vehicle_default_steering();
  engine_ = new kit_vehicle_default_engine();
  transmission_ = new kit_vehicle_default_transmission();
  brakes_ = new kit_vehicle_default_brakes();
  wheel_collide_ = new kit_vehicle_ray_wheel_collide();
  suspension_ = new kit_vehicle_default_suspension();
  aerodynamics_ = new kit_vehicle_default_aerodynamics();
  velocity_damper_ = new kit_vehicle_default_velocity_damper();
  for (int i = 0; i < KIT_VEHICLE_MAX_WHEELS; ++i) {
    // The listeners are registered with bodies by address and point back here, so the instance
    // must stay where it was built.
    contact_listeners_[i].vehicle = this;
    contact_listeners_[i].wheel = i;
  }
}

kit_vehicle_instance::~kit_vehicle_instance() {
  // The contact bodies hold pointers to listeners inside this object, so these are withdrawn
  // before its memory goes.
  stop_listening();
  // A vehicle deleted while its world still holds it would leave the world a dangling action.
  if (kit_body* b = kit_body_lookup(body_)) {
    kit_world* w = b->world;
    if (w && std::find(w->actions.begin(), w->actions.end(), this) != w->actions.end())
      kit_world_remove_action(w, this);
  }
  delete driver_input_;
  delete steering_;
  delete engine_;
  delete transmission_;
  delete brakes_;
  delete wheel_collide_;
  delete suspension_;
  delete aerodynamics_;
  delete velocity_damper_;
}

namespace {

// Takes ownership of the new stage and deletes the old one. Null brings back the default D, so a
// stage pointer is never null; passing the current stage does nothing, as deleting it would leave
// the slot dangling.
template <class T, class D>
void replace_stage(T*& slot, T* stage) {
  if (stage == slot) return;
  delete slot;
  slot = stage ? stage : new D();
}

}  // namespace

void kit_vehicle_instance::set_driver_input(kit_vehicle_driver_input* s) {
  replace_stage<kit_vehicle_driver_input, kit_vehicle_default_analog_driver_input>(driver_input_, s);
}
void kit_vehicle_instance::set_steering(kit_vehicle_steering* s) {
  replace_stage<kit_vehicle_steering, kit_vehicle_default_steering>(steering_, s);
}
void kit_vehicle_instance::set_engine(kit_vehicle_engine* s) {
  replace_stage<kit_vehicle_engine, kit_vehicle_default_engine>(engine_, s);
}
void kit_vehicle_instance::set_transmission(kit_vehicle_transmission* s) {
  replace_stage<kit_vehicle_transmission, kit_vehicle_default_transmission>(transmission_, s);
}
void kit_vehicle_instance::set_brakes(kit_vehicle_brakes* s) {
  replace_stage<kit_vehicle_brakes, kit_vehicle_default_brakes>(brakes_, s);
}
void kit_vehicle_instance::set_wheel_collide(kit_vehicle_wheel_collide* s) {
  replace_stage<kit_vehicle_wheel_collide, kit_vehicle_ray_wheel_collide>(wheel_collide_, s);
}
void kit_vehicle_instance::set_suspension(kit_vehicle_suspension* s) {
  replace_stage<kit_vehicle_suspension, kit_vehicle_default_suspension>(suspension_, s);
}
void kit_vehicle_instance::set_aerodynamics(kit_vehicle_aerodynamics* s) {
  replace_stage<kit_vehicle_aerodynamics, kit_vehicle_default_aerodynamics>(aerodynamics_, s);
}
void kit_vehicle_instance::set_velocity_damper(kit_vehicle_velocity_damper* s) {
  replace_stage<kit_vehicle_velocity_damper, kit_vehicle_default_velocity_damper>(velocity_damper_, s);
}

// ---- the data ----

bool kit_vehicle_instance::derive_data() {
  kit_vehicle_data& d = data_;
  // Cleared first, so a refusal further down leaves the vehicle uninitialised and apply() does
  // nothing until a later call succeeds.
  d.initialised = false;
  const kit_body* b = kit_body_lookup(body_);
  if (!b) return kit_fail("the vehicle's chassis %08x is stale", body_);
  if (d.wheel_count < 1 || d.wheel_count > KIT_VEHICLE_MAX_WHEELS)
    return kit_fail("a vehicle has 1 to %d wheels, not %d", KIT_VEHICLE_MAX_WHEELS, d.wheel_count);
  if (d.axle_count < 1 || d.axle_count > KIT_VEHICLE_MAX_AXLES)
    return kit_fail("a vehicle has 1 to %d axles, not %d", KIT_VEHICLE_MAX_AXLES, d.axle_count);
  if (!unit_length(d.chassis_up) || !unit_length(d.chassis_forward) || !unit_length(d.chassis_right))
    return kit_fail("the chassis columns must be unit vectors");
  const btVector3 up = bt_vec(d.chassis_up), forward = bt_vec(d.chassis_forward), right = bt_vec(d.chassis_right);
  // The handedness matters: steering and the extra yaw take forward x right as the downward axis,
  // which holds only with right = forward x up.
  if (std::fabs(up.dot(forward)) > 1e-3f || (forward.cross(up) - right).length() > 1e-3f)
    return kit_fail("the chassis columns must be perpendicular with right = forward x up");
  // Written as a negated comparison so that NaN is refused as well as 0 and below; the wheel
  // radius and mass are tested the same way.
  if (!(d.chassis_unit_inertia_yaw > 0.0f) || !(d.chassis_unit_inertia_roll > 0.0f) ||
      !(d.chassis_unit_inertia_pitch > 0.0f)) {
    return kit_fail("the chassis unit inertias must be above 0");
  }
  int counted[KIT_VEHICLE_MAX_AXLES] = {};
  for (int i = 0; i < d.wheel_count; ++i) {
    const kit_vehicle_wheel_data& w = d.wheels[i];
    if (w.axle < 0 || w.axle >= d.axle_count) return kit_fail("wheel %d names axle %d of %d", i, w.axle, d.axle_count);
    if (!(w.radius > 0.0f) || !(w.mass > 0.0f)) return kit_fail("wheel %d needs a radius and a mass above 0", i);
    ++counted[w.axle];
  }
  // Counts that are all 0 mean the caller left them out, and they are filled in from the wheels.
  // Once filled they are checked like given ones, so a later change of the wheels' axles needs
  // them updated or zeroed before reinit_data().
  bool unset = true;
  for (int a = 0; a < d.axle_count; ++a) unset = unset && d.wheels_per_axle[a] == 0;
  for (int a = 0; a < d.axle_count; ++a) {
    if (unset) d.wheels_per_axle[a] = counted[a];
    if (d.wheels_per_axle[a] != counted[a])
      return kit_fail("axle %d is said to have %d wheels but has %d", a, d.wheels_per_axle[a], counted[a]);
  }
  const float mass = b->mass;
  // Inverse inertias, with the unit inertias given per kilogram: a unit inertia of 2 on a mass of
  // 1000 gives 0.0005. They are computed once, so a change of the chassis mass needs
  // reinit_data().
  d.yaw_friction_value = 1.0f / (d.chassis_unit_inertia_yaw * mass);
  d.roll_friction_value = 1.0f / (d.chassis_unit_inertia_roll * mass);
  d.pitch_friction_value = 1.0f / (d.chassis_unit_inertia_pitch * mass);
  d.initialised = true;
  return true;
}

// Checks the data first, then resets the wheels, so a refusal by derive_data() leaves the old
// wheel state in place.
bool kit_vehicle_instance::init() {
  if (!derive_data()) return false;
  for (int i = 0; i < KIT_VEHICLE_MAX_WHEELS; ++i) {
    wheels_[i] = kit_vehicle_wheel_info{};
    wheels_[i].spin_axis = data_.chassis_right;
    collision_out_[i] = kit_vehicle_collision_output{};
  }
  if (!wheel_collide_->init(*this)) {
    // Without a working collide stage the vehicle must not step, so the flag set by derive_data()
    // is taken back.
    data_.initialised = false;
    return false;
  }
  kit_transform t;
  // Gives the wheels a usable pose before the first step.
  if (chassis_transform(&t)) place_wheels(t);
  return true;
}

// Derives the values again after a data change, but keeps wheel spin, contacts and suspension
// lengths, which init() would reset.
bool kit_vehicle_instance::reinit_data() { return derive_data(); }

// ---- read back ----

bool kit_vehicle_instance::chassis_transform(kit_transform* out) const { return kit_body_get_transform(body_, out); }

kit_vec3 kit_vehicle_instance::world_up() const {
  return kit_rotate(kit_rotation_from_quat(kit_body_rotation(body_)), data_.chassis_up);
}
kit_vec3 kit_vehicle_instance::world_forward() const {
  return kit_rotate(kit_rotation_from_quat(kit_body_rotation(body_)), data_.chassis_forward);
}
kit_vec3 kit_vehicle_instance::world_right() const {
  return kit_rotate(kit_rotation_from_quat(kit_body_rotation(body_)), data_.chassis_right);
}

// Signed: negative while the chassis moves backwards.
float kit_vehicle_instance::forward_speed() const {
  return float(bt_vec(kit_body_linear_velocity(body_)).dot(bt_vec(world_forward())));
}

// The length of the whole velocity, so it is never negative and counts sideways and vertical
// movement too.
float kit_vehicle_instance::mph() const {
  return float(bt_vec(kit_body_linear_velocity(body_)).length()) * KIT_VEHICLE_MPH_PER_MPS;
}

kit_action* kit_vehicle_instance::clone(kit_object_id) const {
  kit_fail("a vehicle is not copied onto another body");
  return nullptr;
}

// Listeners are not owned: the destructor does not delete them. They are called in the order they
// were added.
bool kit_vehicle_instance::add_listener(kit_vehicle_listener* listener) {
  if (!listener) return kit_fail("no vehicle listener");
  for (int i = 0; i < listener_count_; ++i)
    if (listeners_[i] == listener) return kit_fail("the listener hears this vehicle already");
  if (listener_count_ == KIT_VEHICLE_LISTENER_CAPACITY)
    return kit_fail("a vehicle takes %d listeners", KIT_VEHICLE_LISTENER_CAPACITY);
  listeners_[listener_count_++] = listener;
  return true;
}

bool kit_vehicle_instance::remove_listener(kit_vehicle_listener* listener) {
  for (int i = 0; i < listener_count_; ++i) {
    if (listeners_[i] != listener) continue;
    // Closes the gap by shifting, which keeps the calling order of the rest.
    for (int j = i + 1; j < listener_count_; ++j) listeners_[j - 1] = listeners_[j];
    listeners_[--listener_count_] = nullptr;
    return true;
  }
  return kit_fail("the listener does not hear this vehicle");
}

// ---- contact-body listeners ----

void kit_vehicle_instance::contact_listener::listen(kit_object_id next) {
  // Runs every step for each wheel, so an unchanged contact body costs only this comparison.
  if (next == body) return;
  if (body != KIT_NO_OBJECT) kit_body_remove_listener(body, this);
  body = KIT_NO_OBJECT;
  // The body is recorded only if the registration succeeded; otherwise the next step sees a
  // difference and tries again.
  if (next != KIT_NO_OBJECT && kit_body_add_listener(next, this)) body = next;
}

// The body has left the world but still exists, so the listener is taken off it here.
void kit_vehicle_instance::contact_listener::body_removed(kit_world*, kit_object_id gone) {
  if (gone != body) return;
  kit_body_remove_listener(gone, this);
  body = KIT_NO_OBJECT;
  vehicle->forget_contact_body(wheel, gone);
}

// Unlike body_removed, this does not unregister: kit_object_destroy has already released the id's
// slot when it notifies a deletion.
void kit_vehicle_instance::contact_listener::body_deleted(kit_object_id gone) {
  if (gone != body) return;
  body = KIT_NO_OBJECT;
  vehicle->forget_contact_body(wheel, gone);
}

// Clears the id only where it still names this body, so a wheel that has since moved to another
// contact keeps it. The collide stage is told as well, since it may hold the body on its own
// account.
void kit_vehicle_instance::forget_contact_body(int wheel, kit_object_id body) {
  if (wheel < 0 || wheel >= KIT_VEHICLE_MAX_WHEELS) return;
  if (wheels_[wheel].contact_body == body) wheels_[wheel].contact_body = KIT_NO_OBJECT;
  if (collision_out_[wheel].contact_body == body) collision_out_[wheel].contact_body = KIT_NO_OBJECT;
  wheel_collide_->forget_body(body);
}

void kit_vehicle_instance::update_listeners() {
  for (int i = 0; i < data_.wheel_count; ++i) contact_listeners_[i].listen(wheels_[i].contact_body);
}

void kit_vehicle_instance::stop_listening() {
  for (contact_listener& l : contact_listeners_) l.listen(KIT_NO_OBJECT);
}

// The chassis itself has left its world. The loop covers the whole array, not just wheel_count;
// for wheels without a contact it merely writes KIT_NO_OBJECT again.
void kit_vehicle_instance::body_removed(kit_world*) {
  stop_listening();
  for (int i = 0; i < KIT_VEHICLE_MAX_WHEELS; ++i) forget_contact_body(i, wheels_[i].contact_body);
}

// ---- the step ----

void kit_vehicle_instance::place_wheels(const kit_transform& chassis) {
  // Derives the wheel poses from the chassis transform, the suspension lines, the steering angles
  // and the spin angles. It reads suspension_length as it stands, so the result depends on when in
  // the step it is called.
  const btTransform frame = bt_transform(chassis);
  const btQuaternion chassis_turn = frame.getRotation();
  // With right = forward x up this axis is minus up, so a positive steering angle turns forward
  // towards right, as the friction solver also assumes.
  const btVector3 steer_axis = bt_vec(data_.chassis_forward).cross(bt_vec(data_.chassis_right)).normalized();
  for (int i = 0; i < data_.wheel_count; ++i) {
    kit_vehicle_wheel_info& w = wheels_[i];
    const kit_vehicle_suspension::wheel_line& line = suspension_->lines[i];
    const btVector3 hardpoint = frame * bt_vec(line.hardpoint);
    const btVector3 direction = frame.getBasis() * normalized_or(bt_vec(line.direction), btVector3(0, -1, 0));
    w.hardpoint = kit_from_bt(hardpoint);
    // The ray reaches one wheel radius beyond the suspension's full length, to where the bottom of
    // a fully extended wheel would be.
    w.ray_end = kit_from_bt(hardpoint + direction * (line.length + data_.wheels[i].radius));
    w.position = kit_from_bt(hardpoint + direction * w.suspension_length);
    const btQuaternion steering = chassis_turn * turn_about(steer_axis, steering_out_.wheel_angle[i]);
    w.steering_rotation = kit_from_bt(steering);
    const btVector3 spin_axis = normalized_or(bt_vec(w.spin_axis), bt_vec(data_.chassis_right));
    // Spin is applied first, in the wheel's own frame, and steering after it; swapped, the axle
    // would not follow the steering.
    w.rotation = kit_from_bt(steering * turn_about(spin_axis, w.spin_angle));
  }
}

// Runs the stages in a fixed order, each reading what earlier ones stored: input, steering,
// engine, transmission, brakes, wheel contacts, suspension, aerodynamics, friction, wheel spin.
// Moving a stage makes it read values from the previous step.
void kit_vehicle_instance::apply(kit_world* world, float dt) {
  kit_body* b = kit_body_lookup(body_);
  // The negated comparison also rejects a NaN time step. The world test keeps the vehicle from
  // stepping in a world its chassis is not in.
  if (!data_.initialised || !b || b->world != world || !(dt > 0.0f)) return;
  kit_rigid_body* rigid = b->rigid;
  const bool movable = kit_motion_is_dynamic(b->motion_type);

  driver_input_->compute_filtered_input(*this, dt, &filtered_);
  trying_to_reverse_ = filtered_.trying_to_reverse;
  steering_->compute(*this, filtered_, dt, &steering_out_);
  engine_->compute(*this, filtered_, dt, &engine_out_);
  transmission_->compute(*this, filtered_, dt, &transmission_out_);
  brakes_->compute(*this, filtered_, dt, &brake_out_);
  for (int i = 0; i < data_.wheel_count; ++i) wheels_[i].engine_torque_share = transmission_out_.wheel_torque_ratio[i];

  // Impulses are skipped for a sleeping chassis, so throttle or steering must wake it first.
  // Braking alone leaves it asleep.
  if (movable && !rigid->isActive() && (filtered_.accelerator > 0.0f || filtered_.steering != 0.0f)) {
    rigid->activate(true);
  }
  kit_transform chassis;
  kit_body_get_transform(body_, &chassis);
  // Sets hardpoints and ray ends for this step before the collide stage runs. The suspension
  // lengths are still those of the last step.
  place_wheels(chassis);

  // Reset for all wheels, so one the collide stage does not write reports the default and not last
  // step's contact.
  for (int i = 0; i < KIT_VEHICLE_MAX_WHEELS; ++i) collision_out_[i] = kit_vehicle_collision_output{};
  wheel_collide_->collide(*this, world, dt, collision_out_);
  for (int i = 0; i < data_.wheel_count; ++i) {
    kit_vehicle_wheel_info& w = wheels_[i];
    const kit_vehicle_collision_output& c = collision_out_[i];
    w.contact_body = c.contact_body;
    w.contact_point = c.contact_point;
    w.contact_normal = c.contact_normal;
    w.contact_shape_key = c.contact_shape_key;
    w.contact_friction = c.contact_friction;
    w.suspension_length = c.suspension_length;
  }

  suspension_out_ = kit_vehicle_suspension_output{};
  suspension_->compute(*this, collision_out_, dt, &suspension_out_);
  // Read after the suspension stage. From here on a sleeping, fixed or keyframed chassis gets
  // results computed but no velocity change.
  const bool moving = movable && rigid->isActive();
  // A suspension stage that has already moved the chassis sets this flag, and applying its forces
  // again would count them twice.
  if (moving && !suspension_out_.chassis_integrated) {
    const btVector3 com = rigid->getCenterOfMassPosition();
    for (int i = 0; i < data_.wheel_count; ++i) {
      if (wheels_[i].contact_body == KIT_NO_OBJECT || !(suspension_out_.force[i] > 0.0f)) continue;
      const btVector3 impulse = bt_vec(wheels_[i].contact_normal) * (suspension_out_.force[i] * dt);
      // The push follows the contact normal but acts at the hardpoint. Bullet expects that
      // position relative to the centre of mass.
      rigid->applyImpulse(impulse, bt_vec(wheels_[i].hardpoint) - com);
    }
  }

  aero_out_ = kit_vehicle_aerodynamics_output{};
  aerodynamics_->compute(*this, dt, &aero_out_);
  if (moving) {
    rigid->applyCentralImpulse(bt_vec(aero_out_.force) * dt);
    rigid->applyTorqueImpulse(bt_vec(aero_out_.torque) * dt);
    // The damper works on a copy that already includes the aerodynamic torque, and the result is
    // written back whole.
    kit_vec3 spin = kit_from_bt(rigid->getAngularVelocity());
    velocity_damper_->apply(*this, dt, &spin);
    rigid->setAngularVelocity(bt_vec(spin));
  }

  // Friction comes after the suspension and aerodynamic impulses so that it works against the
  // velocities they leave. The spin follows because it needs the drive that friction could not
  // pass on.
  solve_friction(dt, suspension_out_);
  integrate_spin(dt);
  // Placed again to pick up the new suspension lengths and spin angles.
  place_wheels(chassis);
  update_listeners();
  for (int i = 0; i < listener_count_; ++i) listeners_[i]->vehicle_stepped(*this, dt);
}

// ---- the friction solver ----

namespace {

// The chassis axes with an inverse inertia for each. A torque factor of 0 stops wheel impulses
// from turning the chassis about that axis, and 1 leaves the full effect.
struct friction_frame {
  btVector3 up, forward, right;  // world space
  float yaw, roll, pitch;        // inverse friction inertias
  float roll_factor, pitch_factor, yaw_factor;
  // The angular velocity change of an angular impulse, its parts scaled by the torque factors.
  btVector3 response(const btVector3& impulse) const {
    return up * (yaw * yaw_factor * up.dot(impulse)) + forward * (roll * roll_factor * forward.dot(impulse)) +
           right * (pitch * pitch_factor * right.dot(impulse));
  }
};

}  // namespace

// Works on local copies of the chassis velocities and writes them back once at the end. Each
// touching wheel gets a forward and a side impulse, and every impulse changes the velocities the
// next wheel sees.
void kit_vehicle_instance::solve_friction(float dt, const kit_vehicle_suspension_output& suspension) {
  kit_body* b = kit_body_lookup(body_);
  friction_status_ = kit_vehicle_friction_status{};
  if (!b) return;
  kit_rigid_body* rigid = b->rigid;
  // A chassis that cannot move is still solved, so slips and skid energy stay up to date; only the
  // write-back and the reactions are skipped.
  const bool moving = kit_motion_is_dynamic(b->motion_type) && rigid->isActive();
  const btMatrix3x3 basis = kit_body_frame(b).getBasis();
  friction_frame f;
  f.up = basis * bt_vec(data_.chassis_up);
  f.forward = basis * bt_vec(data_.chassis_forward);
  f.right = basis * bt_vec(data_.chassis_right);
  f.yaw = data_.yaw_friction_value;
  f.roll = data_.roll_friction_value;
  f.pitch = data_.pitch_friction_value;
  f.roll_factor = data_.torque_roll_factor;
  f.pitch_factor = data_.torque_pitch_factor;
  f.yaw_factor = data_.torque_yaw_factor;
  const float inverse_mass = 1.0f / b->mass;
  const btVector3 com = rigid->getCenterOfMassPosition();
  btVector3 v = rigid->getLinearVelocity(), w = rigid->getAngularVelocity();

  // Loads moved towards their mean by the friction equalizer.
  float load[KIT_VEHICLE_MAX_WHEELS] = {};
  float total = 0.0f;
  int touching = 0;
  for (int i = 0; i < data_.wheel_count; ++i) {
    if (wheels_[i].contact_body == KIT_NO_OBJECT) continue;
    load[i] = std::max(0.0f, suspension.force[i]);
    total += load[i];
    ++touching;
  }
  // The equalizer keeps the total: loads of 3000 and 1000 have a mean of 2000, and at 0.5 they
  // become 2500 and 1500. Wheels in the air are left out of the mean.
  const float mean = touching ? total / float(touching) : 0.0f;
  const float e = vehicle_clamp(data_.friction_equalizer, 0.0f, 1.0f);
  for (int i = 0; i < data_.wheel_count; ++i) {
    if (wheels_[i].contact_body != KIT_NO_OBJECT) load[i] += e * (mean - load[i]);
  }

  // One touching wheel's working values. drive, resist, limit and the applied amounts are
  // impulses, already multiplied by dt; arm runs from the centre of mass to the contact point.
  struct row {
    btVector3 arm, forward, side;
    float mass_forward = 0.0f, mass_side = 0.0f;
    float drive = 0.0f, resist = 0.0f, limit = 0.0f;
    float applied_forward = 0.0f, applied_side = 0.0f, wanted_forward = 0.0f;
    kit_rigid_body* other = nullptr;
  };
  row rows[KIT_VEHICLE_MAX_WHEELS];
  const float engine_brakes = engine_out_.torque < 0.0f ? 1.0f : 0.0f;
  // Velocity of the chassis at the contact, relative to the dynamic body below it if there is one.
  // It reads v and w by reference, so it sees the impulses applied so far.
  auto point_velocity = [&](const row& r) {
    btVector3 pv = v + w.cross(r.arm);
    if (r.other) pv -= r.other->getVelocityInLocalPoint(r.arm + com - r.other->getCenterOfMassPosition());
    return pv;
  };
  // The impulse that changes the speed at the contact by 1 along dir, counting both the push and
  // the turn it causes. It uses the same scaled response as the solver, so the two agree.
  auto effective_mass = [&](const btVector3& arm, const btVector3& dir) {
    const btVector3 a = arm.cross(dir);
    const float k = inverse_mass + float(a.dot(f.response(a)));
    return k > 1e-9f ? 1.0f / k : 0.0f;
  };
  for (int i = 0; i < data_.wheel_count; ++i) {
    kit_vehicle_wheel_info& wi = wheels_[i];
    if (wi.contact_body == KIT_NO_OBJECT) continue;
    row& r = rows[i];
    const kit_vehicle_wheel_data& wd = data_.wheels[i];
    const btVector3 n = normalized_or(bt_vec(wi.contact_normal), f.up);
    const float a = steering_out_.wheel_angle[i];
    const btVector3 steered_forward = f.forward * std::cos(a) + f.right * std::sin(a);
    const btVector3 steered_right = f.right * std::cos(a) - f.forward * std::sin(a);
    // The steered axes are flattened into the contact plane, and side is also made perpendicular
    // to forward. The two impulses are then independent and can share one friction circle.
    r.forward = normalized_or(steered_forward - n * n.dot(steered_forward), f.forward);
    r.side =
        normalized_or(steered_right - n * n.dot(steered_right) - r.forward * r.forward.dot(steered_right), f.right);
    r.arm = bt_vec(wi.contact_point) - com;
    if (kit_body* o = kit_body_lookup(wi.contact_body)) {
      // Only a dynamic body other than the chassis has its velocity counted and receives a
      // reaction; under other bodies the ground is taken as still.
      if (kit_motion_is_dynamic(o->motion_type) && o->rigid != rigid) r.other = o->rigid;
    }
    r.mass_forward = effective_mass(r.arm, r.forward);
    r.mass_side = effective_mass(r.arm, r.side);
    const btVector3 pv = point_velocity(r);
    const float vf = float(pv.dot(r.forward));
    // Positive when the tyre surface runs faster than the ground passes, as in wheelspin. Both
    // slips are measured before this step's friction.
    wi.forward_slip_velocity = wi.spin_velocity * wd.radius - vf;
    wi.side_slip_velocity = float(pv.dot(r.side));
    const float torque = transmission_out_.wheel_torque[i];
    // Under engine braking the wheel torque moves from drive to resist. Resistance can only slow
    // the wheel's travel to a stop, while a negative drive would push the vehicle backwards.
    r.drive = engine_brakes > 0.0f ? 0.0f : torque / wd.radius * dt;
    r.resist = brake_out_.torque[i] / wd.radius * dt + engine_brakes * std::fabs(torque) / wd.radius * dt +
               wd.viscosity_friction * std::fabs(vf) / 100.0f * load[i] * dt;
    // Friction 1.5 on a surface of 0.8 gives 1.2, which a max_friction of 1.0 cuts to 1.0; with a
    // load of 3000 and a dt of 0.02 the limit is 60.
    const float mu = std::min(wd.max_friction, wd.friction * wi.contact_friction);
    r.limit = std::max(0.0f, mu * load[i] * dt);
  }

  // Two passes of sequential impulses: each wheel's pair of impulses within its friction circle.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < data_.wheel_count; ++i) {
      if (wheels_[i].contact_body == KIT_NO_OBJECT) continue;
      row& r = rows[i];
      const btVector3 pv = point_velocity(r);
      const float vf = float(pv.dot(r.forward)), vs = float(pv.dot(r.side));
      float want_forward = r.applied_forward;
      if (brake_out_.blocked[i]) {
        // A blocked wheel tries to cancel all forward sliding, and does so in both passes because
        // the other wheels have changed the velocity in between.
        want_forward = r.applied_forward - vf * r.mass_forward;
      } else if (pass == 0) {
        // Resistance opposes the motion left after the drive, up to its own size. With an
        // effective mass of 400, no drive and a resist of 300, a speed of 2 asks for -800 and gets
        // -300, while a speed of 0.5 gets -200 and just stops. Later passes keep the value applied
        // here, so drive is not added twice.
        want_forward = r.drive + vehicle_clamp(-(vf * r.mass_forward + r.drive), -r.resist, r.resist);
        r.wanted_forward = want_forward;
      }
      // The side impulse builds on what was already applied and aims to remove all remaining
      // sideways speed.
      float want_side = r.applied_side - vs * r.mass_side;
      const float size = std::sqrt(want_forward * want_forward + want_side * want_side);
      // Both parts shrink by the same factor, so hard drive or braking costs side grip: a wish of
      // 300 and 400 has size 500, and a limit of 250 leaves 150 and 200.
      if (size > r.limit) {
        const float scale = size > 0.0f ? r.limit / size : 0.0f;
        want_forward *= scale;
        want_side *= scale;
      }
      // The wishes are totals for the step, so only the difference from what was already applied
      // goes into the velocities.
      const btVector3 impulse = r.forward * (want_forward - r.applied_forward) + r.side * (want_side - r.applied_side);
      r.applied_forward = want_forward;
      r.applied_side = want_side;
      v += impulse * inverse_mass;
      w += f.response(r.arm.cross(impulse));
    }
  }

  // Extra yaw while steering on the ground: forward turns towards the steered side.
  const float speed = float(v.dot(f.forward));
  // Needs at least one wheel on the ground and some forward or backward speed, so a parked vehicle
  // does not turn on the spot.
  if (touching && data_.extra_torque_factor != 0.0f && std::fabs(speed) > 0.1f) {
    const float torque = data_.extra_torque_factor * steering_out_.main_angle * (speed > 0.0f ? 1.0f : -1.0f);
    // The axis is minus up, so a positive steering angle yaws towards right; the sign of the speed
    // reverses this when rolling backwards.
    w += f.response(f.forward.cross(f.right).normalized() * (torque * dt));
  }
  if (moving) {
    rigid->setLinearVelocity(v);
    rigid->setAngularVelocity(w);
  }

  // Reactions on the bodies under the wheels, the slips per axle, the spin of sliding drive.
  int axle_touching[KIT_VEHICLE_MAX_AXLES] = {};
  for (int i = 0; i < data_.wheel_count; ++i) {
    kit_vehicle_wheel_info& wi = wheels_[i];
    wheel_drive_[i] = 0.0f;
    if (wi.contact_body == KIT_NO_OBJECT) {
      wi.forward_slip_velocity = wi.side_slip_velocity = wi.skid_energy = 0.0f;
      continue;
    }
    const row& r = rows[i];
    const kit_vehicle_wheel_data& wd = data_.wheels[i];
    const btVector3 impulse = r.forward * r.applied_forward + r.side * r.applied_side;
    // The opposite impulse goes to the body below, scaled by the wheel's multiplier; 0 turns the
    // feedback off.
    if (r.other && moving && wd.force_feedback_multiplier > 0.0f) {
      btVector3 reaction = -impulse * wd.force_feedback_multiplier;
      const float inverse = float(r.other->getInvMass());
      // Caps the speed change given to the other body: at most 10 m/s² on a mass of 30 over 0.02 s
      // allows an impulse of 6. This keeps a heavy vehicle from flinging light objects.
      const float most = inverse > 0.0f ? wd.max_contact_body_acceleration * dt / inverse : 0.0f;
      const float size = float(reaction.length());
      if (size > most) reaction *= size > 0.0f ? most / size : 0.0f;
      r.other->activate(true);
      r.other->applyImpulse(reaction, r.arm + com - r.other->getCenterOfMassPosition());
    }
    // The part of the wanted impulse that the friction circle cut off. integrate_spin() turns it
    // into wheelspin.
    if (!brake_out_.blocked[i] && r.drive != 0.0f) wheel_drive_[i] = r.wanted_forward - r.applied_forward;
    wi.skid_energy =
        std::fabs(r.applied_side * wi.side_slip_velocity) + std::fabs(r.applied_forward * wi.forward_slip_velocity);
    kit_vehicle_axle_status& axle = friction_status_.axle[wd.axle];
    axle.forward_slip_velocity += wi.forward_slip_velocity;
    axle.side_slip_velocity += wi.side_slip_velocity;
    axle.skid_energy += wi.skid_energy;
    ++axle_touching[wd.axle];
  }
  // Slips become the mean over the axle's touching wheels, while skid energy stays a sum. Axles in
  // the air keep the zeros from the reset.
  for (int a = 0; a < KIT_VEHICLE_MAX_AXLES; ++a) {
    if (axle_touching[a] == 0) continue;
    friction_status_.axle[a].forward_slip_velocity /= float(axle_touching[a]);
    friction_status_.axle[a].side_slip_velocity /= float(axle_touching[a]);
  }
}

// Must follow solve_friction(), as it reads the chassis velocities written there and wheel_drive_.
void kit_vehicle_instance::integrate_spin(float dt) {
  const kit_body* b = kit_body_lookup(body_);
  if (!b) return;
  const btVector3 v = b->rigid->getLinearVelocity(), w = b->rigid->getAngularVelocity();
  const btVector3 com = b->rigid->getCenterOfMassPosition();
  const btMatrix3x3 basis = kit_body_frame(b).getBasis();
  const btVector3 forward = basis * bt_vec(data_.chassis_forward), right = basis * bt_vec(data_.chassis_right);
  for (int i = 0; i < data_.wheel_count; ++i) {
    kit_vehicle_wheel_info& wi = wheels_[i];
    const kit_vehicle_wheel_data& wd = data_.wheels[i];
    const float ratio = transmission_out_.main_ratio;
    // A solid disc plus the wheel's share of the drivetrain, which grows with the square of the
    // gear ratio. A mass of 20 and a radius of 0.4 give 1.6 before the drivetrain part, so wheels
    // spin up more slowly in a low gear.
    const float inertia = 0.5f * wd.mass * wd.radius * wd.radius +
                          KIT_VEHICLE_DRIVETRAIN_INERTIA * ratio * ratio * transmission_out_.wheel_torque_ratio[i];
    if (brake_out_.blocked[i]) {
      wi.spin_velocity = 0.0f;
    } else if (wi.contact_body != KIT_NO_OBJECT) {
      const float a = steering_out_.wheel_angle[i];
      const btVector3 steered = forward * std::cos(a) + right * std::sin(a);
      const btVector3 pv = v + w.cross(bt_vec(wi.contact_point) - com);
      const float rolling = float(pv.dot(steered)) / wd.radius;
      // Drive the tyre could not pass on spins the wheel up beyond rolling.
      const float extra = wheel_drive_[i] * wd.radius / inertia;
      const float spun = wi.spin_velocity + extra;
      // Without lost drive the wheel takes the rolling speed at once. With it, the spin builds on
      // last step's value but never falls below rolling, or above it for reverse drive: rolling at
      // 50 with an extra of 5 gives 55, then 60 in the next step.
      wi.spin_velocity = extra > 0.0f ? std::max(rolling, spun) : (extra < 0.0f ? std::min(rolling, spun) : rolling);
    } else {
      // In the air only a driving engine turns the wheel; engine braking has no effect there.
      const float drive = transmission_out_.wheel_torque[i] * (engine_out_.torque < 0.0f ? 0.0f : 1.0f);
      wi.spin_velocity += drive / inertia * dt;
      const float slow = brake_out_.torque[i] / inertia * dt;
      // The brake stops at zero from either side: a spin of 3 with a slowdown of 5 gives 0, not
      // -2.
      wi.spin_velocity =
          wi.spin_velocity > 0.0f ? std::max(0.0f, wi.spin_velocity - slow) : std::min(0.0f, wi.spin_velocity + slow);
    }
    wi.spin_angle = std::fmod(wi.spin_angle + wi.spin_velocity * dt, 2.0f * VEHICLE_PI);
    // fmod keeps the sign, so backward rolling can leave a negative angle; -0.5 becomes about
    // 5.78, which keeps the angle within one positive turn.
    if (wi.spin_angle < 0.0f) wi.spin_angle += 2.0f * VEHICLE_PI;
  }
}
