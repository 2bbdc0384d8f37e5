#pragma once
// The continuous support's and the tank attacks' part of the world state's exit line (their
// console commands are ai/campaign/support_console.h).

#include <cstddef>

// "support ...; tanks ..." for the world state's exit line.
void support_tanks_exit_text(char* out, size_t size);
