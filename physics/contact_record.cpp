#include "physics/contact_record.h"

void contact_records_drop(object*) {}

namespace {
int g_points = 0;
}

void contact_record_add_point(object*, object*, const vector3&, const vector3&, float, float) { ++g_points; }
int contact_record_point_count() { return g_points; }
void contact_record_points_clear() { g_points = 0; }
