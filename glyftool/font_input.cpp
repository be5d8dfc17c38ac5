// Font files read whole and handed to the reader of their format.
#include "font_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_io.h"
#include "tool_report.h"

namespace {

// Fonts are small; a bigger file is surely not one, and reading it whole
// would only exhaust memory.
constexpr off_t MaxInputBytes = 256 << 20;

// The format is settled in order: the caller's choice, the file's bytes, its name, then the cell
// option. Recognised bytes therefore win over a misleading name, and the result is never Unknown.
FontFormat FormatOf(const std::string& path, const InputOptions& options, const std::vector<uint8_t>& bytes) {
  if (options.From != FontFormat::Unknown) return options.From;
  FontFormat format = FormatOfBytes(bytes);
  if (format != FontFormat::Unknown) return format;
  format = FormatOfName(path);
  if (format != FontFormat::Unknown && format != FontFormat::Raw) return format;
  // With neither bytes nor name to go by, a cell width marks the file as raw cells; without one it
  // is taken for the editors' own format.
  if (format == FontFormat::Raw || options.CellWidth > 0) return FontFormat::Raw;
  return FontFormat::Own;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from hanging; the fstat check below then
  // refuses it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    SayProblem(path, 0, std::strerror(errno));
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    SayProblem(path, 0, "not a regular file");
    close(fd);
    return false;
  }
  // Checked before the buffer is sized from st_size; a file of exactly 256 MiB still passes.
  if (info.st_size > MaxInputBytes) {
    SayProblem(path, 0, "larger than 256 MiB: not a font");
    close(fd);
    return false;
  }
  bytes.assign(static_cast<size_t>(info.st_size), 0);
  ssize_t got = ReadUpTo(fd, bytes.data(), bytes.size(), 0);
  // Saved at once, since close may overwrite errno.
  int error = errno;
  close(fd);
  if (got < 0) {
    SayProblem(path, 0, std::strerror(error));
    return false;
  }
  // The file may have shrunk since fstat, so the zero-filled tail that was not read is cut off.
  bytes.resize(static_cast<size_t>(got));
  return true;
}

bool LoadInputFont(const std::string& path, const InputOptions& options, InputFont& font) {
  // Clears glyphs and counts left from an earlier load into the same object.
  font = InputFont();
  font.Path = path;
  if (!ReadWholeFile(path, font.Bytes)) return false;
  font.Format = FormatOf(path, options, font.Bytes);
  ReadProblem problem;
  bool read = false;
  switch (font.Format) {
    case FontFormat::Own:
      read = ReadOwnFont(font.Bytes, font.Set, font.PadBitsSet, problem);
      break;
    case FontFormat::Bdf:
      read = ReadBdf(font.Bytes, font.Set, problem);
      break;
    case FontFormat::Hex:
      // Without a cell height, .hex glyphs are read as 16 rows high.
      read = ReadHex(font.Bytes, options.CellHeight > 0 ? options.CellHeight : 16, font.Set, problem);
      break;
    case FontFormat::Psf1:
    case FontFormat::Psf2:
      read = ReadPsf(font.Bytes, font.Set, font.PadBitsSet, problem);
      break;
    case FontFormat::Pcf:
      read = ReadPcf(font.Bytes, font.Set, problem);
      break;
    case FontFormat::Raw: {
      // Both sizes are needed: a width of 8 alone makes FormatOf choose Raw for an unrecognised
      // file, yet stops here. It returns directly because its message is about the options, not
      // the file's contents.
      if (options.CellWidth <= 0 || options.CellHeight <= 0) {
        SayProblem(path, 0, "a raw file needs --cell WxH (and --first N for its first code)");
        return false;
      }
      RawLayout layout;
      layout.Width = options.CellWidth;
      layout.Height = options.CellHeight;
      layout.First = options.First;
      read = ReadRaw(font.Bytes, layout, font.Set, font.PadBitsSet, problem);
      break;
    }
    case FontFormat::Unknown:
      problem.Text = "unknown format";
      break;
  }
  // ReadBdf sets problem.Line to the line its cursor had reached when it failed.
  if (!read) {
    SayProblem(path, problem.Line, std::string("not a valid ") + FormatName(font.Format) + " font: " + problem.Text);
    return false;
  }
  return true;
}
