// The game's hook tables for every case of this binary.
#include "tests/wiring_environment.h"
