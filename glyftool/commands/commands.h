// glyftool's commands, each a function of the options its command line gave
// (glyftool_main.cpp builds the command line), returning the exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glyftool/support/font_input.h"
#include "glyftool/support/tool_report.h"

struct Encoding;

// How codes meet Unicode: --encoding E or --charmap FILE.
struct EncodingOptions {
  std::string Name;
  std::string Charmap;
};

struct InfoOptions {
  std::string Font;
  bool Json = false;
  EncodingOptions Encoding;
  InputOptions Input;
};
int RunInfo(const InfoOptions& options);

struct CheckOptions {
  std::vector<std::string> Fonts;
  bool Strict = false;
  EncodingOptions Encoding;
};
int RunCheck(const CheckOptions& options);

struct NewOptions {
  bool Half = false;
  bool Wide = false;
  std::string Size;
  EncodingOptions Encoding;
  std::string Blocks;
  std::string BlocksFrom;
  std::string Plan = "exact";
  std::string Id;
  std::string Name;
  std::string Output;
};
int RunNew(const NewOptions& options);

struct ConvertOptions {
  std::string Input;
  std::string Output;
  std::string From;
  std::string To;
  EncodingOptions Encoding;
  std::string Codes;
  // A UTF-8 text file whose characters choose the glyphs, as --codes does.
  std::string Text;
  std::string Template;
  std::vector<std::string> Pair;
  std::string Plan = "exact";
  std::string Cell;
  int32_t First = 0;
  std::string Id;
  std::string Name;
  bool Strict = false;
  bool InPlace = false;
};
int RunConvert(const ConvertOptions& options);
// convert's writing half for a font made in memory rather than read (rasterize
// draws one): the same targets, block plans, limits and account. encoding
// names its codes (null: none), codes are the codes asked for (an own-format
// font's), counts what the making already accounted for; options.Input and
// options.Encoding are not read.
int ConvertMadeFont(const ConvertOptions& options, InputFont source, const Encoding* encoding,
                    const std::vector<int32_t>& codes, const Account& counts);

struct DiffOptions {
  std::string A;
  std::string B;
  EncodingOptions Encoding;
  InputOptions Input;
};
int RunDiff(const DiffOptions& options);

struct ExportCOptions {
  std::string Font;
  std::string Output;
  // cells (glyph cells in a byte layout, with a lookup), adafruit-gfx or lvgl.
  std::string Format = "cells";
  std::string Layout = "row-msb";
  // --layout was given: the display libraries' formats refuse it.
  bool LayoutGiven = false;
  // The row the baseline runs under, for the libraries' formats; -1: the
  // source's, else the default one.
  int32_t Baseline = -1;
  EncodingOptions Encoding;
  std::string Symbol;
  // --symbol was given, even as an empty word.
  bool SymbolGiven = false;
  bool WithBlocks = false;
  std::string Codes;
  bool Strict = false;
  InputOptions Input;
};
int RunExportC(const ExportCOptions& options);

struct SubsetOptions {
  std::string Input;
  std::string Output;
  std::string Codes;
  std::string Text;
  EncodingOptions Encoding;
  // exact, per-lead or from=FONT; empty for exact.
  std::string Blocks;
  bool Strict = false;
  bool InPlace = false;
};
int RunSubset(const SubsetOptions& options);

struct ResizeOptions {
  std::string Input;
  std::string Output;
  std::string Size;
  // top-left (also when empty), top, centre, bottom.
  std::string Anchor;
  std::string Offset;
  int32_t Scale = 0;
  bool Strict = false;
  bool InPlace = false;
};
int RunResize(const ResizeOptions& options);

struct MergeOptions {
  std::string Base;
  std::vector<std::string> Extras;
  std::string Output;
  std::string Prefer = "base";
  bool Strict = false;
  bool InPlace = false;
};
int RunMerge(const MergeOptions& options);
struct SheetOptions {
  std::string Font;
  std::string Output;
  int32_t Columns = 16;
  bool Labels = false;
  int32_t Scale = 1;
  std::string Page;
  InputOptions Input;
  bool Strict = false;
};
int RunSheet(const SheetOptions& options);

struct RenderOptions {
  std::vector<std::string> Fonts;
  std::string Text;
  std::string Output;
  EncodingOptions Encoding;
  int32_t Scale = 1;
  std::string Frame;
  bool Grid = false;
  // Each glyph at its origin, the pen moved by its advance, as the display
  // libraries draw it.
  bool Proportional = false;
  bool Strict = false;
};
int RunRender(const RenderOptions& options);
struct RasterizeOptions {
  std::string Font;
  int32_t Pixels = 0;
  std::string Output;
  // A format convert writes, or a display library's (adafruit-gfx, lvgl).
  std::string To;
  std::string Cell;
  // --fit WxH: the cell, and the largest pixel size drawn into it unclipped.
  std::string Fit;
  // Each glyph with its own advance and ink box, not in a cell.
  bool Proportional = false;
  // The C identifier of a display library's font (else from the output's name).
  std::string Symbol;
  int32_t Baseline = -1;
  int32_t Threshold = 0;
  EncodingOptions Encoding;
  std::string Codes;
  std::string Text;
  std::string Plan = "exact";
  std::string Id;
  std::string Name;
  bool Strict = false;
};
int RunRasterize(const RasterizeOptions& options);
