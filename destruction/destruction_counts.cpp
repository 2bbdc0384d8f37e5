/*
 * Hands out one writable set of totals, which reset zeroes.
 */
#include "destruction/destruction_counts.h"

namespace {
destruction_counts g_counts;
}

destruction_counts& destruction_counts_get() { return g_counts; }

void destruction_counts_reset() { g_counts = destruction_counts{}; }
