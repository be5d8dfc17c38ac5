// Driving windows on an X display from tests: shell commands, xdotool, and a
// window's geometry.
#pragma once

#include <string>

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
