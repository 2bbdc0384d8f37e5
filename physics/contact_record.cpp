#include "physics/contact_record.h"

void contact_records_drop(object*) {}
