/*
 * Prints the version line to standard output and returns 0.
 */
#include <cstdio>

#include "app/version.h"

int main() {
  printf("%s\n", app_version_line());
  return 0;
}
