// Nothing references this file: its registration reaches a program only when the project's
// libraries are linked whole.
#include "app/tweak.h"

namespace {

int32_t probe_value = 7;
const tweak_registration PROBE("Link_probe_registered", &probe_value);

}  // namespace
