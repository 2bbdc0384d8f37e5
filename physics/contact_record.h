#pragma once
// Contact records: the per-step record of contact points between two objects.

class object;
struct contact_record;

// MINIMAL: no contacts are tracked yet, so an object has none to drop.
void contact_records_drop(object* owner);

struct vector3;
// MINIMAL: a point added to the step's contact records is only counted (with the last pair) until
// the records are built.
void contact_record_add_point(object* a, object* b, const vector3& position, const vector3& normal, float speed_a,
                              float speed_b);
int contact_record_point_count();
void contact_record_points_clear();
