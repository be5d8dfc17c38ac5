// Option parsing and text shared by the commands.
#include "glyftool/commands/command_support.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "glyftool/support/font_input.h"
#include "glyftool/support/tool_report.h"

// Turns option texts into values for the commands and header bytes into printable text. The
// parsers report a refusal themselves through SayProblem and hand back only a status or false, so
// a caller just ends with it. SizeProblem is the exception: it returns its reason as text, which
// ParseCell then reports.
int LoadEncodingOption(const EncodingOptions& options, Encoding& encoding, bool& have) {
  // Stays false with ExitDone when neither option is given, so a caller must test it before using
  // encoding.
  have = false;
  if (!options.Name.empty() && !options.Charmap.empty()) {
    SayProblem("--charmap", 0, "give --encoding or --charmap, not both");
    return ExitUsage;
  }
  if (!options.Name.empty()) {
    std::string problem;
    if (!LoadEncoding(options.Name, encoding, problem)) {
      SayProblem("--encoding " + options.Name, 0, problem);
      return ExitUsage;
    }
    have = true;
  } else if (!options.Charmap.empty()) {
    std::vector<uint8_t> text;
    if (!ReadWholeFile(options.Charmap, text)) return ExitBadInput;
    ReadProblem problem;
    if (!LoadCharmap(text, encoding, problem)) {
      SayProblem(options.Charmap, problem.Line, problem.Text);
      return ExitBadInput;
    }
    have = true;
  }
  return ExitDone;
}

std::string SizeProblem(const std::string& text, int32_t most, int32_t& width, int32_t& height) {
  const char* end = text.data() + text.size();
  std::from_chars_result w = std::from_chars(text.data(), end, width);
  // Starts as a failure, so a text with no 'x' after its first number is refused without a second
  // parse.
  std::from_chars_result h{end, std::errc::invalid_argument};
  if (w.ec == std::errc() && w.ptr != end && *w.ptr == 'x') h = std::from_chars(w.ptr + 1, end, height);
  // Both numbers must end where expected: "8x16" passes, "8x16a" leaves h.ptr short of end.
  // from_chars accepts a minus sign, so "-8x16" is refused by the lower bound.
  bool size = h.ec == std::errc() && h.ptr == end && width >= 1 && height >= 1 && width <= most && height <= most;
  if (size) return "";
  return "not a size WxH with each of 1 to " + std::to_string(most);
}

bool ParseCell(const std::string& text, int16_t& width, int16_t& height) {
  int32_t w = 0, h = 0;
  std::string problem = SizeProblem(text, MaxCellSide, w, h);
  if (!problem.empty()) {
    SayProblem(text, 0, problem);
    return false;
  }
  // SizeProblem has held both numbers to 1..255, so narrowing loses nothing.
  width = static_cast<int16_t>(w);
  height = static_cast<int16_t>(h);
  return true;
}

bool ParseCodesOption(const std::string& text, std::vector<int32_t>& codes, const char* option, int32_t highest) {
  codes.clear();
  if (text.empty()) return true;
  std::string problem;
  if (ParseCodeList(text, codes, problem, highest)) return true;
  SayProblem(option, 0, problem);
  return false;
}

bool HeaderFieldsFit(const std::string& id, const std::string& name) {
  if (id.size() > 6) {
    SayProblem("--id " + id, 0, "is " + std::to_string(id.size()) + " bytes: the ID field holds 6");
    return false;
  }
  if (name.size() > 8) {
    SayProblem("--name " + name, 0, "is " + std::to_string(name.size()) + " bytes: the Name field holds 8");
    return false;
  }
  return true;
}

bool ParseFormatOption(const std::string& text, FontFormat& format) {
  format = FontFormat::Unknown;
  if (text.empty()) return true;
  format = FormatNamed(text);
  // Unknown is left in format for an empty text and a wrong name alike; only the return value
  // tells them apart.
  if (format != FontFormat::Unknown) return true;
  SayProblem(text, 0, "no such format (" + FormatNames(FormatList::All) + ")");
  return false;
}

std::string FieldText(const uint8_t* field, size_t size) {
  std::string text;
  for (size_t i = 0; i < size && field[i] != 0; i++) {
    // The backslash is escaped too, so one in the result always begins an escape: bytes 41 5C 07
    // give A\x5C\x07.
    if (field[i] >= 0x20 && field[i] < 0x7F && field[i] != '\\') {
      text += static_cast<char>(field[i]);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", field[i]);
      text += escaped;
    }
  }
  return text;
}

std::string FieldBytes(const uint8_t* field, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; i++) {
    // Exactly a space, two hex digits and the closing zero.
    char byte[4];
    std::snprintf(byte, sizeof byte, "%s%02X", i > 0 ? " " : "", field[i]);
    text += byte;
  }
  return text;
}
