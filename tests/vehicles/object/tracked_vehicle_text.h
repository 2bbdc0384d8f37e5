#pragma once
// The tracked vehicle of the tests and the benchmarks, as "zvktool vehicle" text.

// A tracked fixture: a hull on four hidden road wheels, two point sets (one a side), a ground and
// an idler wheel on the left and one "Tread Segment" part.
inline constexpr const char TRACKED_VEHICLE_TEXT[] = R"(material steel mat_rigid 0.3 0.3 0.3
chassis
box -1.5 0.5 -3 1.5 1.5 3 steel
segment_spacing 0.5
point_set -1.2 0.2 -2.5 -1.2 0.2 2.5 -1.2 1.0 2.8 -1.2 1.0 -2.8
point_set 1.2 0.2 -2.5 1.2 0.2 2.5 1.2 1.0 2.8 1.2 1.0 -2.8
part Wheel_FL
kind Front Wheel
flags 3
position -1.0 0.35 2.0
damage_class 2
mass 20
cylinder -0.12 0 0 0.12 0 0 0.35 steel
part Wheel_FR
kind Front Wheel
flags 3
position 1.0 0.35 2.0
damage_class 2
mass 20
cylinder -0.12 0 0 0.12 0 0 0.35 steel
part Wheel_RL
kind Rear Wheel
flags 3
position -1.0 0.35 -2.0
damage_class 2
mass 20
cylinder -0.12 0 0 0.12 0 0 0.35 steel
part Wheel_RR
kind Rear Wheel
flags 3
position 1.0 0.35 -2.0
damage_class 2
mass 20
cylinder -0.12 0 0 0.12 0 0 0.35 steel
part Wheel_G
kind Tread Wheel Ground
flags 3
position -1.2 0.3 0
damage_class 2
mass 50
cylinder -0.1 0 0 0.1 0 0 0.3 steel
part Wheel_I
kind Tread Wheel Idler
flags 3
position -1.2 0.6 2.6
damage_class 2
mass 50
cylinder -0.1 0 0 0.1 0 0 0.3 steel
part Tread
kind Tread Segment
flags 3
damage_class 2
mass 10
box -0.3 0 -0.2 0.3 0.05 0.2 steel
)";
