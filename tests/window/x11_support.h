// Driving windows on an X display from tests: shell commands, xdotool, a
// window's geometry, and pointer events sent faster than xdotool sends them.
#pragma once

#include <array>
#include <string>
#include <vector>

struct CommandResult {
  std::string Out;  // standard output and standard error together
  int Status;
};

CommandResult Shell(const std::string& command);

// Runs xdotool and fails the running test when it does.
std::string Xdo(const std::string& arguments);

struct Geometry {
  int X = 0, Y = 0, Width = 0, Height = 0;
};

Geometry WindowGeometry(const std::string& window);

// Pointer samples {x, y, buttons} in the window's pixels (bit 0 the left
// button) sent through XTest in one go and flushed once, so that they reach
// the program together, quicker than it reads them.
void SendPointerBurst(const std::string& window, const std::vector<std::array<int, 3>>& samples);
