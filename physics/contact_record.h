#pragma once
// Contact records: the per-step record of contact points between two objects.

class object;
struct contact_record;

// MINIMAL: no contacts are tracked yet, so an object has none to drop.
void contact_records_drop(object* owner);
