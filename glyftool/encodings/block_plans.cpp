// Block plans: how a new 2-byte-code font's codes are laid out in its block
// table, and the --codes lists that name the codes.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "glyftool/encodings/encodings.h"

namespace {

// The codes a block table can hold, ascending and once each. Code 0 is left
// out: wideglyf ends its code table at a block that starts at 0, so no
// block may start there.
std::vector<int32_t> PlannableCodes(const std::vector<int32_t>& codes) {
  std::vector<int32_t> kept;
  kept.reserve(codes.size());
  for (int32_t code : codes)
    if (code >= 1 && code <= 0xFFFF) kept.push_back(code);
  if (!std::is_sorted(kept.begin(), kept.end())) std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return kept;
}

CodeBlock BlockOf(int32_t start, int32_t end) {
  return CodeBlock{static_cast<uint16_t>(start), static_cast<uint16_t>(end)};
}

std::vector<CodeBlock> RunsOf(const std::vector<int32_t>& codes) {
  std::vector<CodeBlock> runs;
  for (int32_t code : codes) {
    if (!runs.empty() && runs.back().End + 1 == code)
      runs.back().End = static_cast<uint16_t>(code);
    else
      runs.push_back(BlockOf(code, code));
  }
  return runs;
}

// The runs with the smallest gaps between them closed until at most
// maxBlocks remain. Closing a gap leaves the others as they were, so the
// gaps to close are simply the smallest ones, the lower first among equals.
std::vector<CodeBlock> MergeSmallestGaps(const std::vector<CodeBlock>& runs, int32_t maxBlocks) {
  if (runs.size() <= static_cast<size_t>(maxBlocks)) return runs;
  size_t gaps = runs.size() - 1;
  std::vector<size_t> order(gaps);
  for (size_t g = 0; g < gaps; g++) order[g] = g;
  auto width = [&runs](size_t g) { return runs[g + 1].Start - runs[g].End; };
  size_t closing = runs.size() - static_cast<size_t>(maxBlocks);
  std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(closing - 1), order.end(),
                   [&width](size_t a, size_t b) { return width(a) != width(b) ? width(a) < width(b) : a < b; });
  std::vector<bool> closed(gaps, false);
  for (size_t i = 0; i < closing; i++) closed[order[i]] = true;
  std::vector<CodeBlock> blocks;
  blocks.push_back(runs[0]);
  for (size_t g = 0; g < gaps; g++) {
    if (closed[g])
      blocks.back().End = runs[g + 1].End;
    else
      blocks.push_back(runs[g + 1]);
  }
  return blocks;
}

std::vector<CodeBlock> BlockPerLead(const std::vector<int32_t>& codes) {
  std::vector<CodeBlock> blocks;
  for (int32_t code : codes) {
    if (!blocks.empty() && blocks.back().End >> 8 == code >> 8)
      blocks.back().End = static_cast<uint16_t>(code);
    else
      blocks.push_back(BlockOf(code, code));
  }
  return blocks;
}

// A --codes number: 0x and hex digits, or decimal digits. False when it is
// neither or lies above highest.
bool ReadCode(const std::string& text, int32_t highest, int32_t& code) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  size_t at = hex ? 2 : 0;
  if (at == text.size()) return false;
  int64_t value = 0;
  for (; at < text.size(); at++) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    int digit;
    if (std::isdigit(c))
      digit = c - '0';
    else if (hex && std::isxdigit(c))
      digit = std::tolower(c) - 'a' + 10;
    else
      return false;
    value = value * (hex ? 16 : 10) + digit;
    if (value > highest) return false;
  }
  code = static_cast<int32_t>(value);
  return true;
}

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<CodeBlock> PlanBlocks(const std::vector<int32_t>& codes, BlockPlanKind kind, int32_t maxBlocks,
                                  int32_t& fillers) {
  std::vector<int32_t> kept = PlannableCodes(codes);
  std::vector<CodeBlock> blocks;
  if (!kept.empty()) {
    // A plan from a font copies that font's table before it gets here; what
    // reaches this point is planned as the exact one.
    if (kind == BlockPlanKind::PerLead)
      blocks = BlockPerLead(kept);
    else
      blocks = MergeSmallestGaps(RunsOf(kept), std::max(maxBlocks, 1));
  }
  int64_t covered = 0;
  for (const CodeBlock& block : blocks) covered += block.End - block.Start + 1;
  fillers = static_cast<int32_t>(covered - static_cast<int64_t>(kept.size()));
  return blocks;
}

bool ParseCodeList(const std::string& text, std::vector<int32_t>& codes, std::string& problem, int32_t highest) {
  if (Trimmed(text).empty()) {
    problem = "the code list is empty";
    return false;
  }
  std::vector<int32_t> parsed;
  size_t at = 0;
  bool any = false;
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    std::string item = Trimmed(text.substr(at, comma - at));
    at = comma + 1;
    if (item.empty()) {
      // A list may end with a comma; an empty item inside it is a typing slip.
      if (comma == text.size() && any) break;
      problem = "empty item in the code list \"" + text + "\"";
      return false;
    }
    size_t dash = item.find('-');
    std::string firstText = Trimmed(item.substr(0, dash));
    std::string lastText = dash == std::string::npos ? firstText : Trimmed(item.substr(dash + 1));
    int32_t first = 0, last = 0;
    if (!ReadCode(firstText, highest, first) || !ReadCode(lastText, highest, last)) {
      char top[16];
      std::snprintf(top, sizeof top, "0x%X", static_cast<unsigned>(highest));
      problem = "bad item \"" + item + "\" in the code list: codes are 0x0 to " + top +
                ", hex (0x...) or decimal, ranges FIRST-LAST";
      return false;
    }
    if (first > last) {
      problem = "bad item \"" + item + "\" in the code list: the range runs backwards";
      return false;
    }
    for (int32_t code = first; code <= last; code++) parsed.push_back(code);
    any = true;
  }
  std::sort(parsed.begin(), parsed.end());
  parsed.erase(std::unique(parsed.begin(), parsed.end()), parsed.end());
  codes = std::move(parsed);
  return true;
}
