/*
 * Answers each contact query with zero velocity, whatever the arguments.
 */
#include "characters/human_contact.h"

vector3 human_contact_velocity(object*, const vector3&) { return {}; }
