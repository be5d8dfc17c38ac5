// Font files read and handed to the reader of their format: whole, or for
// .hex, the big text format, in pieces.
#include "glyftool/support/font_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "fontfile/file_io.h"
#include "fontfile/save_recovery.h"
#include "glyftool/formats/gzip_stream.h"
#include "glyftool/support/tool_report.h"

namespace {

// Enough of a file's start to tell its format.
constexpr size_t FormatProbeBytes = 64 << 10;

FontFormat FormatOf(const std::string& path, const InputOptions& options, const std::vector<uint8_t>& bytes) {
  if (options.From != FontFormat::Unknown) return options.From;
  FontFormat format = FormatOfBytes(bytes);
  if (format != FontFormat::Unknown) return format;
  format = FormatOfName(path);
  if (format != FontFormat::Unknown && format != FontFormat::Raw) return format;
  if (format == FontFormat::Raw || options.CellWidth > 0) return FontFormat::Raw;
  return FontFormat::Own;
}

std::string TooLarge() { return "larger than " + std::to_string(MaxFontBytes >> 20) + " MiB: not a font"; }

bool IsStandardInput(const std::string& path) { return path == "-"; }

// Standard input read to its end, as a pipe gives it; false after saying why.
bool ReadStandardInput(std::vector<uint8_t>& bytes) {
  constexpr size_t Piece = size_t{64} << 10;
  bytes.clear();
  for (;;) {
    size_t have = bytes.size();
    if (have > MaxFontBytes) {
      SayProblem("-", 0, TooLarge());
      return false;
    }
    bytes.resize(have + Piece);
    ssize_t got = read(STDIN_FILENO, bytes.data() + have, Piece);
    bytes.resize(have + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    if (got == 0) return true;
    if (got < 0 && errno != EINTR) {
      SayProblem("-", 0, std::strerror(errno));
      return false;
    }
  }
}

// The file open for reading once it is known to be a regular file of at
// most MaxFontBytes; -1 after saying why not.
int OpenInput(const std::string& path) {
  // An editors' font that a save in place left part-written is ended first.
  Recovery recovery = RecoverInterruptedSave(path);
  if (!recovery.Line.empty()) SayProblem(path, 0, recovery.Line);
  if (recovery.Unfinished) return -1;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    SayProblem(path, 0, std::strerror(errno));
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    SayProblem(path, 0, "not a regular file");
    close(fd);
    return -1;
  }
  if (static_cast<uint64_t>(info.st_size) > MaxFontBytes) {
    SayProblem(path, 0, TooLarge());
    close(fd);
    return -1;
  }
  return fd;
}

// Appends the file's bytes from offset on to bytes; false after saying why.
bool ReadRest(int fd, const std::string& path, std::vector<uint8_t>& bytes) {
  struct stat info;
  if (fstat(fd, &info) != 0) info.st_size = 0;
  size_t have = bytes.size();
  size_t total = std::max(have, static_cast<size_t>(std::min<off_t>(info.st_size, static_cast<off_t>(MaxFontBytes))));
  bytes.resize(total, 0);
  size_t got = 0;
  if (FileResult read = ReadUpTo(fd, bytes.data() + have, total - have, static_cast<off_t>(have), got); !read) {
    SayProblem(path, 0, read.Reason);
    return false;
  }
  bytes.resize(have + got);
  return true;
}

// False, after saying so, for a font of no glyph.
bool HasGlyphs(const std::string& path, const GlyphSet& set) {
  if (!set.Glyphs.empty()) return true;
  SayProblem(path, 0, "holds no glyphs");
  return false;
}

// A file read piece by piece by a format's reader, which takes readAt; false
// after saying why, a failed read in its own words.
bool ReadFileInPieces(int fd, const std::string& path, FontFormat format,
                      const std::function<bool(const ReadAt& readAt, ReadProblem& problem)>& read) {
  FileResult reading;
  ReadAt readAt = [&](uint8_t* to, size_t count, int64_t offset) -> int64_t {
    size_t got = 0;
    FileResult result = ReadUpTo(fd, to, count, static_cast<off_t>(offset), got);
    if (result) return static_cast<int64_t>(got);
    reading = result;
    return -1;
  };
  ReadProblem problem;
  if (read(readAt, problem)) return true;
  if (!reading)
    SayProblem(path, 0, reading.Reason);
  else
    SayProblem(path, problem.Line, std::string("not a valid ") + FormatName(format) + " font: " + problem.Text);
  return false;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (IsStandardInput(path)) return ReadStandardInput(bytes);
  int fd = OpenInput(path);
  if (fd < 0) return false;
  bool read = ReadRest(fd, path, bytes);
  close(fd);
  return read;
}

bool LoadInputFont(const std::string& path, const InputOptions& options, InputFont& font) {
  font = InputFont();
  font.Path = path;
  if (IsStandardInput(path)) {
    std::vector<uint8_t> bytes;
    return ReadStandardInput(bytes) && ParseInputFont(path, std::move(bytes), options, font);
  }
  int fd = OpenInput(path);
  if (fd < 0) return false;
  // The first bytes tell the format, unless they start a gzip stream, which
  // is read and unpacked whole first; a .hex or PCF file is read in pieces
  // from there on, any other file whole.
  std::vector<uint8_t> bytes(FormatProbeBytes);
  size_t got = 0;
  if (FileResult read = ReadUpTo(fd, bytes.data(), bytes.size(), 0, got); !read) {
    SayProblem(path, 0, read.Reason);
    close(fd);
    return false;
  }
  bytes.resize(got);
  bool whole = bytes.size() < FormatProbeBytes;
  FontFormat format = IsGzip(bytes) ? FontFormat::Unknown : FormatOf(path, options, bytes);
  if (format == FontFormat::Hex || format == FontFormat::Pcf) {
    font.Format = format;
    int16_t height = options.CellHeight > 0 ? options.CellHeight : HexRows;
    struct stat info;
    uint64_t size = fstat(fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    bool read = ReadFileInPieces(fd, path, format, [&](const ReadAt& readAt, ReadProblem& problem) {
      return format == FontFormat::Hex ? ReadHexPieces(readAt, height, font.Set, problem)
                                       : ReadPcfPieces(readAt, size, font.Set, problem);
    });
    close(fd);
    return read && HasGlyphs(path, font.Set);
  }
  bool complete = whole || ReadRest(fd, path, bytes);
  close(fd);
  return complete && ParseInputFont(path, std::move(bytes), options, font);
}

bool UnpackInput(const std::string& path, std::vector<uint8_t>& bytes) {
  if (!IsGzip(bytes)) return true;
  std::vector<uint8_t> unpacked;
  Unpacking unpacking = GunzipWithin(bytes, unpacked);
  if (unpacking != Unpacking::Whole) {
    SayProblem(path, 0, unpacking == Unpacking::OverLimit
                            ? "the gzip stream unpacks to more than " + std::to_string(MaxFontBytes >> 20) +
                                  " MiB: not a font"
                            : std::string("the gzip stream is damaged or cut short"));
    return false;
  }
  bytes = std::move(unpacked);
  return true;
}

bool ParseInputFont(const std::string& path, std::vector<uint8_t> bytes, const InputOptions& options,
                    InputFont& font) {
  font = InputFont();
  font.Path = path;
  // Any format may come gzipped, as Debian ships many fonts.
  if (!UnpackInput(path, bytes)) return false;
  font.Bytes = std::move(bytes);
  font.Format = FormatOf(path, options, font.Bytes);
  const FormatInfo* format = InfoOf(font.Format);
  ReadOptions cell;
  cell.CellWidth = options.CellWidth;
  cell.CellHeight = options.CellHeight;
  cell.First = options.First;
  if (format != nullptr && format->NeedsCell != nullptr && (cell.CellWidth <= 0 || cell.CellHeight <= 0)) {
    SayProblem(path, 0, format->NeedsCell);
    return false;
  }
  if (format != nullptr && format->Read == nullptr) {
    SayProblem(path, 0, std::string(format->Kind) + ": " + format->NotRead);
    return false;
  }
  ReadProblem problem;
  problem.Text = "unknown format";
  bool read = format != nullptr && format->Read(font.Bytes, cell, font.Set, font.PadBitsSet, problem);
  if (!read) {
    SayProblem(path, problem.Line, std::string("not a valid ") + FormatName(font.Format) + " font: " + problem.Text);
    return false;
  }
  // The glyphs are all a command needs from here on.
  font.Bytes = std::vector<uint8_t>();
  // Read as the editors read it, but never without a word.
  if (font.Set.MissingBytes > 0)
    SayProblem(path, 0, "ends " + Counted(font.Set.MissingBytes, "byte") + " short: read as zeros, as the editors read it");
  return HasGlyphs(path, font.Set);
}
