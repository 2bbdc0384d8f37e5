/*
 * Holds one match state for the whole process, stored exactly as given.
 */
#include "multi/multi_match.h"

namespace {

int g_state = 2;

}  // namespace

int multi_match_state() { return g_state; }
void multi_match_state_set(int state) { g_state = state; }
