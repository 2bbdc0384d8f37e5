#pragma once
// The seats of vehicles as the characters reach them.

class human;
class object;

// MINIMAL: vehicles are not built: no human is ever under one, so nobody is moved out (false).
bool human_escape_from_under_vehicle(human* h, object* vehicle);
