/*
 * Holds the fixed line that names the program and its version.
 */
#include "app/version.h"

const char* app_version_line() { return "zvk 0.1.0 (open-world action game)"; }
