#pragma once
// A record of the camera shake table for tests: every group given, a strength graph of `elements`
// elements at 0.0, 0.5, 1.0 ... s; `extra` goes in after the name.
#include <string>

inline std::string camera_shake_test_record(const std::string& name, int elements = 3, const char* extra = "") {
  std::string graph;
  for (int i = 0; i < elements; ++i)
    graph += "<Strength_Element><Time>" + std::to_string(i * 0.5) +
             "</Time><Jitter>1</Jitter><Direct>1</Direct><Blur>0.01</Blur><Strong_Vibration>0.5</Strong_Vibration>"
             "</Strength_Element>";
  return "<Camera_Shake><Name>" + name + "</Name>" + extra +
         "<Wobble><Pitch>0.1</Pitch><Roll>0</Roll><Yaw>0.1</Yaw><Variation>0.5</Variation></Wobble>"
         "<Destabilization><Pitch>0.1</Pitch><Roll>0</Roll><Yaw>0</Yaw><Frequency>4</Frequency></Destabilization>"
         "<Wander><Pitch>0</Pitch><Yaw>0</Yaw><Frequency>1</Frequency></Wander>"
         "<Jitter><Pitch>0.02</Pitch><Roll>0</Roll><Yaw>0.02</Yaw></Jitter>"
         "<Oscillation1><Pitch>0</Pitch><Roll>0</Roll><Yaw>0</Yaw><Frequency>1</Frequency></Oscillation1>"
         "<Oscillation2><Pitch>0</Pitch><Roll>0</Roll><Yaw>0</Yaw><Frequency>1</Frequency></Oscillation2>"
         "<Direct><Pitch>0.01</Pitch><Roll>0</Roll><Yaw>0</Yaw></Direct>"
         "<Wander_Direct><Pitch>0</Pitch><Yaw>0</Yaw></Wander_Direct>"
         "<Strength_Graph>" +
         graph + "</Strength_Graph></Camera_Shake>";
}
