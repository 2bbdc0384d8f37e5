#pragma once
// The "constraint" level object (type 18): a placed physics joint between a child object (the part
// that moves) and a host (what it hangs from; none anchors the child to the world). Its template
// gives the kind: 0 ball and socket, 1 hinge (limited when its limits are on), 2 prismatic (zero
// limits hold the child still: stuck charges and hanging items), 3 ragdoll cone, 4 a velocity
// motor on the child's first constraint, 5 a link without a joint; -1 is an unset template that
// links nothing. The constraint sits in the child's constraint ring and in its host's ring here, so
// it goes when either goes (the host's ring is kept by the class); the joint is built when it is read and again
// whenever an end moves.

#include <cstdint>

#include "platform/physics/kit_constraint.h"
#include "world/object.h"
#include "world/property_helpers.h"

constexpr uint8_t CONSTRAINT_TYPE = 18;
constexpr uint16_t CONSTRAINT_CAPACITY = 512;

constexpr int32_t CONSTRAINT_KIND_NONE = -1;
constexpr int32_t CONSTRAINT_KIND_BALL = 0;
constexpr int32_t CONSTRAINT_KIND_HINGE = 1;
constexpr int32_t CONSTRAINT_KIND_PRISMATIC = 2;
constexpr int32_t CONSTRAINT_KIND_RAGDOLL = 3;
constexpr int32_t CONSTRAINT_KIND_MOTOR = 4;
constexpr int32_t CONSTRAINT_KIND_LINK = 5;
// A prismatic joint with zero limits pins a stuck object where it is.
constexpr int32_t CONSTRAINT_KIND_PIN = CONSTRAINT_KIND_PRISMATIC;
// The stored motor force is in ten-thousands.
constexpr float CONSTRAINT_MOTOR_FORCE_SCALE = 10000.0f;

// The values of the template's tail (bytes 124..147), by kind.
struct constraint_values {
  int32_t limits_on = 0;         // kind 1
  float target_velocity = 0.0f;  // kind 4 (same bytes as limits_on)
  float min_limit = 0.0f;        // kinds 1, 2; kind 4: the force / 10000
  float max_limit = 0.0f;        // kinds 1, 2
  float friction = 0.0f;         // kinds 1, 2 when above 0
  float cone = 0.0f;             // kind 3
  float twist = 0.0f;            // kind 3
};
constraint_values constraint_template_values(const constraint_template& t);
void constraint_template_set_values(constraint_template* t, const constraint_values& v);
// False with a reason for a kind outside -1..5 or a frame, strength or limit that is not finite.
bool constraint_template_check(const constraint_template& t);

class constraint_object : public object {
 public:
  const char* get_class_name() override { return "constraint"; }
  void release() override;
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  bool stream_in_out(bool in) override;
  void detach_all() override;
  void on_destroy() override;
  void get_local_bbox(vector3* min, vector3* max) override;
  void get_world_bbox(vector3* min, vector3* max) override;

  object_handle host = OBJECT_HANDLE_NONE;
  object_handle child = OBJECT_HANDLE_NONE;
  int32_t host_index = -1;
  int32_t child_index = -1;
  int32_t host_alt_index = -1;
  int32_t child_alt_index = -1;
  constraint_template tmpl{};
  kit_constraint_id kit = KIT_NO_CONSTRAINT;
  bool motor_added = false;  // kind 4: the motor is on the child's first constraint's joint

  int32_t kind() const { return tmpl.kind; }
  // Builds the joint for the present ends; false (and the constraint destroys itself) when an end
  // it needs is missing.
  bool build();
  void remove_joint();
};

// The constraint object of a handle, or null.
constraint_object* constraint_object_from_handle(object_handle handle);
constraint_object* constraint_object_of(object* o);
// The joint's pivot in world space (the child frame on the child now).
vector3 constraint_object_world_pivot(const constraint_object* c);
// The live constraint that holds the object as its child, or null.
constraint_object* constraint_object_holding(object_handle child);
// The child's first constraint (the head of its constraint ring), or null.
constraint_object* constraint_first_of(object* child);
// The physics layer's report that a kit constraint went away: its object is destroyed.
void constraint_object_kit_removed(kit_constraint_id kit);

// Moves one end (host side or child side) of the constraint from `old_object` to `new_object`,
// whose body `new_body` (BODY_NONE: its main body) the joint holds from now on. A new object
// without a body destroys the constraint. False when the constraint is gone after the move.
bool constraint_break(constraint_object* c, bool host_side, object* body_owner, object* old_object, object* new_object,
                      body_handle new_body);

// The live constraints with the object at either end, up to `capacity` of them; their count. A
// vehicle walks them when one of its parts breaks off or shatters.
int constraints_linked_to(object_handle o, constraint_object** out, int capacity);

// Registers the class's pool with the world's classes (before they register).
bool constraint_class_install();
int constraints_used();

// What the constraint asks of the layers above. Defaults: no joint is made, the child is told
// nothing and no object has an item mount.
struct constraint_object_hooks {
  // A joint between the child's body and the host's body (BODY_NONE: the world's fixed frame),
  // from an info in world space; KIT_NO_CONSTRAINT when none could be made.
  kit_constraint_id (*create)(body_handle child, body_handle host, const kit_constraint_info& info);
  void (*remove)(kit_constraint_id kit);
  // The motor of a hinge or prismatic joint (false for other joints) and friction.
  bool (*set_motor)(kit_constraint_id kit, const kit_motor& motor);
  bool (*set_friction)(kit_constraint_id kit, float friction);
  void (*activate)(body_handle body);
  // The child held by a removed constraint comes loose.
  void (*child_released)(object* child);
  // The body owner of a moved host end is an item with a mount record: its timer starts and its
  // break effect plays when the mount asks for it; false for any other object.
  bool (*item_mount_broken)(object* owner);
};
constraint_object_hooks& constraint_object_hooks_get();
void constraint_object_hooks_reset();

// What destruction asks of the constraints (installed from game/).
// The other end of a constraint in a ring (its host; the child when the ring is its host's) and its
// kind; -1 and no handle for any other object.
object_handle constraint_linked_object(object* tie, int* kind);
// The pivot of the object's first constraint; false when it has none.
bool constraint_first_pivot(object* o, vector3* out);
// Whether a motor drives the object's first constraint, and switching it off.
bool constraint_motor_running(object* o);
void constraint_motor_off(object* o);
// The constraints hosted by the given pieces of a building follow those pieces to `to`; with no
// `to` (the pieces were removed) they are destroyed and their children let go.
void constraint_attachments_follow(object* building, object* to, const uint16_t* pieces, int count);
