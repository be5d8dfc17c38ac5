// Font header, code blocks, glyph geometry, pad bits and the backup name.
#include "font_format.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string FileName;
std::string BackupName;

FontHeader ReadFontHeader(const uint8_t* bytes) {
  FontHeader header;
  std::memcpy(header.ID, bytes, 6);
  std::memcpy(header.Name, bytes + 6, 8);
  header.XSize = static_cast<int8_t>(bytes[14]);
  header.YSize = static_cast<int8_t>(bytes[15]);
  header.CodeType = static_cast<int8_t>(bytes[16]);
  return header;
}

CodeBlock ReadCodeBlock(const uint8_t* bytes) {
  CodeBlock block;
  // Low byte first: stored bytes 0x34, 0x12 give 0x1234. The bytes widen to int before the shift,
  // so the high one loses no bits.
  block.Start = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  block.End = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
  return block;
}

GlyphGeometry ComputeGlyphGeometry(const FontHeader& header) {
  GlyphGeometry geometry;
  // Rounds up to whole bytes: width 12 gives 19 / 8 = 2, width 8 gives 15 / 8 = 1.
  geometry.RowBytes = static_cast<int16_t>((header.XSize + 7) / 8);
  geometry.GlyphBytes = static_cast<int16_t>(header.YSize * geometry.RowBytes);
  return geometry;
}

bool GlyphSizeSupported(const FontHeader& header) {
  // The signed 8-bit type already caps both sizes at 127, so only the lower bound needs a test; a
  // stored 200 reads as -56 and fails it.
  return header.XSize >= 1 && header.YSize >= 1;
}

uint8_t PadMask(int8_t xSize) {
  int r = xSize % 8;
  // Without this case the shift would be by 8 and the cast would leave 0, wiping eight valid
  // pixels.
  if (r == 0) return 0xFF;
  // The valid bits are the high ones: width 12 leaves r = 4, and 0xFF << 4 cut to a byte is 0xF0.
  return static_cast<uint8_t>(0xFF << (8 - r));
}

void ApplyPadMask(const FontHeader& header, const GlyphGeometry& geometry, uint8_t* first,
                  int32_t count) {
  if (header.XSize % 8 == 0) return;
  uint8_t mask = PadMask(header.XSize);
  for (int32_t g = 0; g < count; g++) {
    uint8_t* glyph = first + g * geometry.GlyphBytes;
    // Only the last byte of each row holds pad bits: with 2 bytes a row, rows 0 and 1 end at bytes
    // 1 and 3.
    for (int y = 0; y < header.YSize; y++) glyph[(y + 1) * geometry.RowBytes - 1] &= mask;
  }
}

std::FILE* OpenFontFile(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info;
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

std::string BackupNameFor(const std::string& fileName) {
  // Only the last part of the path may carry the extension: a dot in a folder
  // name is not one. Both separators count, so DOS-style names keep working.
  std::string::size_type cut = std::string::npos;
  for (std::string::size_type i = fileName.size(); i-- > 0;) {
    char c = fileName[i];
    if (c == '\\' || c == '/') break;
    if (c == '.') {
      cut = i;
      break;
    }
  }
  std::string name = cut == std::string::npos ? fileName : fileName.substr(0, cut);
  return name + ".bak";
}

int MakeBackupOf(const std::string& font) {
  std::string backup = BackupNameFor(font);
  // A font already named like its backup would be removed below and lost.
  if (backup == font) return -1;
  std::remove(backup.c_str());
  // A hard link keeps the font's own name in place until the new file replaces
  // it, so the font is never missing; file systems without links get a rename.
  if (link(font.c_str(), backup.c_str()) == 0) return 0;
  if (errno == ENOENT) return -1;
  return std::rename(font.c_str(), backup.c_str());
}

int MakeBackup() {
  BackupName = BackupNameFor(FileName);
  return MakeBackupOf(FileName);
}
