// Headless backend: script parsing, scripted pointer reads and key bytes, and
// PBM snapshots of the in-memory screen.
#include "platform/headless_backend.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/device.h"
#include "core/device_backend.h"
#include "core/keys.h"

namespace {

// Everything a run changes, in one record: a new run starts from a fresh one.
struct HeadlessState {
  HeadlessScript Script;
  size_t StepIndex = 0;
  int32_t ReadsInStep = 0;
  int32_t ReadsPastEnd = 0;
  bool FinalSnapsTaken = false;
  // Outlives the step that set it, so a key step and the reads past the end report the last mouse
  // position; until a mouse step runs it is the middle of the screen.
  PointerReport Pointer = {320, 240, 0};
  std::deque<uint8_t> KeyBytes;
  bool ClipboardHeld = false;
  std::string ClipboardText;
};

HeadlessState State;

// Takes a word only when strtol uses all of it and the value fits a long: "12x" stops at the x,
// and an overflow shows in errno, which is why errno is cleared first.
bool ParseNumber(const std::string& word, long& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(word.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

// Compares as long before narrowing, so 70000 with a high of 639 becomes 639 rather than wrapping
// to some other coordinate, and -5 becomes 0.
int16_t Clamp(long v, int16_t high) { return static_cast<int16_t>(v < 0 ? 0 : v > high ? high : v); }

// Parses the whole script; an empty result means it is good.
std::string ParseScript(const std::string& text, HeadlessScript& script) {
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  bool anyCommand = false;
  // Snaps and clipboard commands make no step of their own: they gather here until the next mouse
  // or key line takes them, and those left at the end become the script's final ones. Snaps and
  // clipboard commands are kept apart, so within one step all snaps run first, whatever their
  // order in the text.
  std::vector<std::string> pendingSnaps;
  std::vector<ClipboardCommand> pendingClipboard;
  while (std::getline(lines, line)) {
    lineNumber++;
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '#') continue;
    std::string where = "line " + std::to_string(lineNumber) + ": ";
    const std::string& command = words[0];
    size_t args = words.size() - 1;
    if (command == "nomouse") {
      if (anyCommand) return where + "nomouse must be the first command";
      if (args != 0) return where + "nomouse takes no argument";
      script.NoMouse = true;
    } else if (command == "mouse") {
      if (args < 3 || args > 4) return where + "mouse takes X Y B [N]";
      long v[4] = {0, 0, 0, 1};
      for (size_t i = 0; i < args; i++)
        if (!ParseNumber(words[i + 1], v[i])) return where + "not a number: " + words[i + 1];
      if (v[2] < 0 || v[2] > 3) return where + "B must be 0 to 3";
      if (v[3] < 1) return where + "N must be at least 1";
      // Keeps N within int32_t for the cast below.
      if (v[3] > 1000000000L) return where + "N is too large";
      HeadlessStep step = {true, Clamp(v[0], 639), Clamp(v[1], 479), static_cast<uint8_t>(v[2]),
                           static_cast<int32_t>(v[3]), -1, pendingSnaps, pendingClipboard};
      script.Steps.push_back(step);
      pendingSnaps.clear();
      pendingClipboard.clear();
    } else if (command == "key") {
      if (args != 1) return where + "key takes K";
      long k = 0;
      for (const KeyName& name : KeyNames)
        if (words[1] == name.Name) k = name.Key;
      // k is still 0 when no name matched, so the word is then tried as a number; "key 0" gets
      // through here and is turned down by the range check.
      if (k == 0 && !ParseNumber(words[1], k)) return where + "not a number or key name: " + words[1];
      if (k < 1 || k > 511) return where + "K must be 1 to 511";
      HeadlessStep step = {false, 0, 0, 0, 1, static_cast<int16_t>(k), pendingSnaps, pendingClipboard};
      script.Steps.push_back(step);
      pendingSnaps.clear();
      pendingClipboard.clear();
    } else if (command == "snap") {
      if (args != 1) return where + "snap takes FILE";
      pendingSnaps.push_back(words[1]);
    } else if (command == "clipboard" || command == "clipboard-out") {
      if (args != 1) return where + command + " takes FILE";
      ClipboardCommand c = {command == "clipboard-out", words[1], ""};
      // Read now rather than when the step runs, so a missing file is a script error with a line
      // number, and later changes to the file do not reach the run.
      if (!c.Out) {
        std::ifstream file(words[1], std::ios::binary);
        if (!file) return where + "cannot read " + words[1];
        std::ostringstream content;
        content << file.rdbuf();
        c.Text = content.str();
      }
      pendingClipboard.push_back(c);
    } else {
      return where + "unknown command: " + command;
    }
    anyCommand = true;
  }
  script.FinalSnaps = pendingSnaps;
  script.FinalClipboard = pendingClipboard;
  return "";
}

// A PBM's black bit is a clear screen pixel, so the screen goes in inverted.
void TakeSnap(const std::string& name, const uint8_t* screen) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  bool written = file != nullptr;
  if (written) {
    std::fputs("P4\n640 480\n", file);
    for (int32_t i = 0; i < 38400; i++) std::fputc(static_cast<uint8_t>(~screen[i]), file);
    // Output is buffered, so a full disk may first show when fclose writes out what is left.
    written = std::fclose(file) == 0;
  }
  if (!written) {
    std::cerr << "cannot write snapshot " << name << "\n";
    EndProgram(2);
  }
}

void RunClipboardCommands(const std::vector<ClipboardCommand>& commands) {
  for (const ClipboardCommand& c : commands) {
    if (!c.Out) {
      State.ClipboardHeld = true;
      State.ClipboardText = c.Text;
      continue;
    }
    std::ofstream file(c.File, std::ios::binary);
    file << State.ClipboardText;
    if (!file.flush()) {
      std::cerr << "cannot write clipboard file " << c.File << "\n";
      EndProgram(2);
    }
  }
}

bool HeadlessOpen() { return !State.Script.NoMouse; }

void HeadlessClose() {}

// Keys arrive as the PC gives them: an extended key is a 0 byte, then its scan code.
void QueueKey(int16_t key) {
  // Key 65 is queued as the one byte 65, key 328 as 0 and then 72.
  if (key < 256) {
    State.KeyBytes.push_back(static_cast<uint8_t>(key));
  } else {
    State.KeyBytes.push_back(0);
    State.KeyBytes.push_back(static_cast<uint8_t>(key - 256));
  }
}

// A read first tells the hook, then starts the current step if this is its first read, then counts
// itself against the step. The script therefore advances only as the program reads the pointer: a
// program that polls keys alone gets no further keys from it.
PointerReport HeadlessReadPointer(const uint8_t* screen) {
  const std::vector<HeadlessStep>& steps = State.Script.Steps;
  if (State.Script.OnRead) State.Script.OnRead(State.StepIndex < steps.size() ? State.StepIndex : steps.size());
  if (State.StepIndex < steps.size()) {
    const HeadlessStep& step = steps[State.StepIndex];
    // No reads so far means the step is just starting, so its snapshots, clipboard commands and
    // key happen once however many reads it lasts. The snapshots come first, showing the screen as
    // it stands before the program sees the step's input.
    if (State.ReadsInStep == 0) {
      for (const std::string& name : step.SnapsBefore) TakeSnap(name, screen);
      RunClipboardCommands(step.ClipboardBefore);
      if (step.Key >= 0) QueueKey(step.Key);
    }
    if (step.MovesPointer) State.Pointer = {step.X, step.Y, step.Buttons};
    // With "mouse 10 20 1 3" the first two reads bring the count to 1 and 2; the third moves on to
    // the next step, whose own work waits for the read after.
    if (++State.ReadsInStep >= step.Reads) {
      State.StepIndex++;
      State.ReadsInStep = 0;
    }
    return State.Pointer;
  }
  if (!State.FinalSnapsTaken) {
    State.FinalSnapsTaken = true;
    for (const std::string& name : State.Script.FinalSnaps) TakeSnap(name, screen);
    RunClipboardCommands(State.Script.FinalClipboard);
  }
  // With 10000 allowed, the 10001st read past the steps ends the run with status 3. A negative
  // limit skips the count.
  if (State.Script.ReadsAfterScript >= 0 && ++State.ReadsPastEnd > State.Script.ReadsAfterScript) {
    std::cerr << "script ended before the program quit\n";
    EndProgram(3);
  }
  return State.Pointer;
}

int16_t HeadlessPollKeyByte() {
  // Key bytes are 0 to 255, so -1 can stand for an empty queue, while 0 stays free to begin an
  // extended key.
  if (State.KeyBytes.empty()) return -1;
  uint8_t byte = State.KeyBytes.front();
  State.KeyBytes.pop_front();
  return byte;
}

void HeadlessSetTitle(const char* title) {
  if (State.Script.Titles != nullptr) State.Script.Titles->push_back(title);
}

void HeadlessPutClipboard(const char* text) {
  // Kept apart from the text because an empty string put there still counts as held.
  State.ClipboardHeld = true;
  State.ClipboardText = text;
}

bool HeadlessReadClipboard(std::string& text) {
  text = State.ClipboardText;
  return State.ClipboardHeld;
}

const DeviceBackend HeadlessBackend = {HeadlessOpen,     HeadlessClose,        HeadlessReadPointer, HeadlessPollKeyByte,
                                       HeadlessSetTitle, HeadlessPutClipboard, HeadlessReadClipboard};

bool ReadScriptFile(const char* name, std::string& text) {
  std::ostringstream content;
  if (std::string(name) == "-") {
    content << std::cin.rdbuf();
  } else {
    std::ifstream file(name, std::ios::binary);
    if (!file) return false;
    content << file.rdbuf();
  }
  text = content.str();
  return true;
}

}  // namespace

bool HeadlessClipboard(std::string& text) { return HeadlessReadClipboard(text); }

void SetHeadlessClipboard(const std::string& text) { HeadlessPutClipboard(text.c_str()); }

std::string CheckHeadlessScript(const std::string& text) {
  HeadlessScript script;
  return ParseScript(text, script);
}

void UseHeadlessBackend(const HeadlessScript& script) {
  // Drops what the previous run left, such as queued keys, read counts and clipboard text, so runs
  // in one process do not affect each other. Until then the last run's clipboard can still be read
  // through HeadlessClipboard.
  State = HeadlessState();
  State.Script = script;
  InstallDeviceBackend(&HeadlessBackend);
  ResetDevices();
}

int RunHeadlessScript(const HeadlessScript& script, int (*entry)(int argc, char** argv),
                      const std::vector<std::string>& args) {
  UseHeadlessBackend(script);
  std::vector<std::string> words = {"headless"};
  words.insert(words.end(), args.begin(), args.end());
  // Points into the strings of words, so words must not grow from here until the program returns.
  // The closing null ends argv as main expects and is not part of the count passed.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  int status = RunProgram(entry, static_cast<int>(words.size()), argv.data());
  ResetDevices();
  std::fflush(stdout);
  return status;
}

int RunHeadlessSession(const std::string& script, int (*entry)(int argc, char** argv),
                       const std::vector<std::string>& args) {
  HeadlessScript parsed;
  // Parsed in full before anything is installed, so a bad script returns 2 without running entry
  // or touching the previous run's state.
  std::string error = ParseScript(script, parsed);
  if (!error.empty()) {
    std::cerr << "script " << error << "\n";
    return 2;
  }
  return RunHeadlessScript(parsed, entry, args);
}

int RunHeadless(int argc, char** argv, int (*entry)(int argc, char** argv)) {
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " SCRIPT [ARG...]\n";
    return 2;
  }
  std::string text;
  if (!ReadScriptFile(argv[1], text)) {
    std::cerr << "cannot read script " << argv[1] << "\n";
    return 2;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  return RunHeadlessSession(text, entry, args);
}
