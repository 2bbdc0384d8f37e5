#pragma once
// The team-refresh request: the world-state reset raises it when the teams' attitudes are set back,
// and the AI's pre-pass consumes it to have every character look at its enemies again.

void team_refresh_request();
// Clears the request; whether it was raised.
bool team_refresh_consume();
