// PCF fonts, the compiled form of BDF that X and Debian ship bitmap fonts in
// (plain or gzipped): the table of contents, properties, metrics, bitmaps in
// any of their layouts, the encodings and the accelerators, read with every
// offset and count checked against the bytes. The file is read where its
// tables lie: only the small tables and the bitmaps' offsets are held, and
// the bitmap data is read glyph after glyph, a piece at a time. The glyphs'
// names and scalable widths come from their tables, as pcf2bdf reads them.
//
// A PCF file is a BDF font compiled, and is read as the BDF it stands for
// (what pcf2bdf writes, every property included): its header as that BDF's
// lines, and its glyphs as numbers and rows taken straight from the tables,
// which ReadBdfText checks and places as it does a BDF's own. So a PCF and
// its BDF give the same glyphs, placed by one rule, with one reading of the
// registry and of the GLYF_* properties that carry an editor's header
// through BDF and bdftopcf; and no text of the glyphs is ever made.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "glyftool/formats/font_formats.h"
#include "glyftool/formats/gzip_stream.h"

namespace {

constexpr uint8_t PcfMagic[4] = {0x01, 'f', 'c', 'p'};

enum PcfTableType : uint32_t {
  PropertiesTable = 1 << 0,
  AcceleratorsTable = 1 << 1,
  MetricsTable = 1 << 2,
  BitmapsTable = 1 << 3,
  EncodingsTable = 1 << 5,
  ScalableWidthsTable = 1 << 6,
  GlyphNamesTable = 1 << 7,
  BdfAcceleratorsTable = 1 << 8,
};

// The format word of a table: its low bits say how its data is laid out.
constexpr uint32_t FormatMask = 0xFFFFFF00;
constexpr uint32_t DefaultFormat = 0x00000000;
constexpr uint32_t CompressedMetrics = 0x00000100;
constexpr uint32_t AcceleratorsWithInk = 0x00000100;
constexpr uint32_t InkBounds = 0x00000200;
constexpr uint32_t GlyphPadMask = 3 << 0;
constexpr uint32_t MostSignificantByteFirst = 1 << 2;
constexpr uint32_t MostSignificantBitFirst = 1 << 3;
constexpr uint32_t ScanUnitMask = 3 << 4;

constexpr uint16_t NoGlyph = 0xFFFF;
// X's tables count in 32 bits; no bitmap font has more tables than types.
constexpr uint32_t MaxTables = 64;

struct PcfTable {
  uint32_t Type = 0;
  uint32_t Format = 0;
  uint32_t Size = 0;
  uint32_t Offset = 0;
};

// Reading one table: every read checked against the table's end, which was
// checked against the file's.
struct TableReader {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  size_t At = 0;
  bool BigEndian = false;
  bool Short = false;

  bool Has(size_t count) const { return !Short && count <= Size - At; }
  uint32_t Take(int bytes) {
    if (!Has(static_cast<size_t>(bytes))) {
      Short = true;
      return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < bytes; i++) {
      uint32_t byte = Data[At + (BigEndian ? i : bytes - 1 - i)];
      value = value << 8 | byte;
    }
    At += static_cast<size_t>(bytes);
    return value;
  }
  uint8_t Byte() { return static_cast<uint8_t>(Take(1)); }
  int16_t Int16() { return static_cast<int16_t>(Take(2)); }
  int32_t Int32() { return static_cast<int32_t>(Take(4)); }
  void Skip(size_t count) {
    if (!Has(count))
      Short = true;
    else
      At += count;
  }
};

// A glyph's metrics as X keeps them: bearings from the origin, advance,
// rows above and below the baseline.
struct PcfMetrics {
  int32_t Left = 0, Right = 0, Width = 0, Ascent = 0, Descent = 0;
};

struct PcfProperty {
  std::string Name;
  bool IsString = false;
  std::string Text;
  int32_t Value = 0;
};

// Bitmap data read ahead at once, where glyphs follow one another.
constexpr size_t WindowBytes = 64 * 1024;

struct PcfReading {
  const ReadAt* File = nullptr;
  uint64_t FileSize = 0;
  // What was read of each table opened; the readers point into these.
  std::vector<std::vector<uint8_t>> Held;
  std::vector<PcfTable> Tables;
  std::vector<PcfProperty> Properties;
  // The metrics table's glyphs, read where they lie when they are needed.
  TableReader MetricsData;
  size_t MetricsStart = 0;
  bool CompressedMetrics = false;
  size_t GlyphCount = 0;
  const uint8_t* BitmapOffsets = nullptr;
  bool BitmapOffsetsBigEndian = false;
  // Where the bitmap data starts in the file, and the piece of it last read
  // (from WindowFrom of the data on); ReadFailure says why a piece could
  // not be read, as the glyphs' rows are asked for with no way to fail.
  uint64_t BitmapDataAt = 0;
  size_t BitmapBytes = 0;
  mutable std::vector<uint8_t> Window;
  mutable size_t WindowFrom = 0;
  mutable std::string ReadFailure;
  uint32_t BitmapFormat = 0;
  // Each glyph's scalable width and the offset of its name in the names'
  // strings, 32 bits apiece in the tables' byte order; null without the
  // table.
  const uint8_t* ScalableWidths = nullptr;
  bool ScalableWidthsBigEndian = false;
  const uint8_t* NameOffsets = nullptr;
  bool NameOffsetsBigEndian = false;
  // The names' strings, read apart from the table and kept as the set's
  // names: each NUL-ended, as a glyph's name in a set.
  std::string Names;
  // Code -> glyph index, in code order.
  std::vector<std::pair<int32_t, uint32_t>> Codes;
  bool HasBounds = false;
  // The font's own ascent and descent (the accelerators') and its default
  // character (the encodings'), which pcf2bdf writes as properties when
  // the properties table has none of those names.
  bool HasFontRows = false;
  int32_t FontAscent = 0, FontDescent = 0;
  int32_t DefaultChar = NoGlyph;
  PcfMetrics MinBounds, MaxBounds;
  std::string Problem;
};

bool Fail(PcfReading& reading, const std::string& text) {
  reading.Problem = text;
  return false;
}

const PcfTable* FindTable(const PcfReading& reading, uint32_t type) {
  for (const PcfTable& table : reading.Tables)
    if (table.Type == type) return &table;
  return nullptr;
}

// Reads size bytes at offset, which lie inside the file as it was found;
// false with ReadFailure set when they do not come.
bool ReadExactly(const PcfReading& reading, uint64_t offset, size_t size, uint8_t* to) {
  while (size > 0) {
    int64_t got = (*reading.File)(to, size, static_cast<int64_t>(offset));
    if (got <= 0) {
      reading.ReadFailure = got < 0 ? "a read error" : "the file ended early: it changed while it was read";
      return false;
    }
    to += got, offset += static_cast<uint64_t>(got), size -= static_cast<size_t>(got);
  }
  return true;
}

// The file's bytes from offset on, size of them, held while the reading
// lasts; null after Fail when they could not be read.
const uint8_t* Hold(PcfReading& reading, uint64_t offset, size_t size) {
  // Never empty, so that even none of the bytes held is told from a failure.
  std::vector<uint8_t> bytes(std::max<size_t>(size, 1));
  if (!ReadExactly(reading, offset, size, bytes.data())) {
    Fail(reading, reading.ReadFailure);
    return nullptr;
  }
  reading.Held.push_back(std::move(bytes));
  return reading.Held.back().data();
}

// A reader over the table's data after its format word, in the byte order
// that word says: over its first most bytes only, where a table's head is
// all that is wanted of it. False after Fail when it could not be read.
bool OpenTable(PcfReading& reading, const PcfTable& table, uint32_t& format, TableReader& reader,
               size_t most = SIZE_MAX) {
  reader = TableReader();
  reader.Size = std::min<size_t>(table.Size, most);
  reader.Data = Hold(reading, table.Offset, reader.Size);
  if (reader.Data == nullptr) return false;
  format = reader.Take(4);
  reader.BigEndian = (format & MostSignificantByteFirst) != 0;
  return true;
}

bool ReadTableOfContents(PcfReading& reading) {
  TableReader reader;
  reader.Size = static_cast<size_t>(std::min<uint64_t>(reading.FileSize, 8));
  reader.Data = Hold(reading, 0, reader.Size);
  if (reader.Data == nullptr) return false;
  if (reader.Size < 8 || std::memcmp(reader.Data, PcfMagic, 4) != 0) return Fail(reading, "no PCF magic");
  reader.At = 4;
  uint32_t count = reader.Take(4);
  if (count == 0 || count > MaxTables) return Fail(reading, "a table count of " + std::to_string(count));
  reader = TableReader();
  reader.Size = static_cast<size_t>(std::min<uint64_t>(reading.FileSize - 8, size_t{16} * count));
  reader.Data = Hold(reading, 8, reader.Size);
  if (reader.Data == nullptr) return false;
  for (uint32_t i = 0; i < count; i++) {
    PcfTable table;
    table.Type = reader.Take(4);
    table.Format = reader.Take(4);
    table.Size = reader.Take(4);
    table.Offset = reader.Take(4);
    if (reader.Short) return Fail(reading, "truncated: the table of contents runs off the end");
    // bdftopcf gives the last tables sizes rounded past the end of the
    // file: a table ends at the file's end at the latest, and each reader
    // checks that what it reads lies inside.
    if (table.Offset > reading.FileSize)
      return Fail(reading, "table " + std::to_string(i) + " starts past the end of the file");
    table.Size = static_cast<uint32_t>(std::min<uint64_t>(table.Size, reading.FileSize - table.Offset));
    if (table.Size < 4) return Fail(reading, "table " + std::to_string(i) + " is too short for its format");
    reading.Tables.push_back(table);
  }
  return true;
}

// The NUL-ended string at offset in the strings, or false outside them.
bool StringAt(const uint8_t* strings, size_t size, int32_t offset, std::string& text) {
  if (offset < 0 || static_cast<size_t>(offset) >= size) return false;
  const uint8_t* start = strings + offset;
  const void* end = std::memchr(start, 0, size - static_cast<size_t>(offset));
  size_t length = end != nullptr ? static_cast<const uint8_t*>(end) - start : size - static_cast<size_t>(offset);
  text.assign(reinterpret_cast<const char*>(start), length);
  return true;
}

bool ReadProperties(PcfReading& reading) {
  const PcfTable* table = FindTable(reading, PropertiesTable);
  if (table == nullptr) return true;
  uint32_t format = 0;
  TableReader reader;
  if (!OpenTable(reading, *table, format, reader)) return false;
  if ((format & FormatMask) != DefaultFormat) return Fail(reading, "properties in an unknown format");
  int32_t count = reader.Int32();
  if (count < 0 || !reader.Has(static_cast<size_t>(count) * 9))
    return Fail(reading, "truncated: the properties run off their table");
  struct Raw {
    int32_t Name;
    bool IsString;
    int32_t Value;
  };
  std::vector<Raw> raw(static_cast<size_t>(count));
  for (Raw& property : raw) {
    property.Name = reader.Int32();
    property.IsString = reader.Byte() != 0;
    property.Value = reader.Int32();
  }
  if (count % 4 != 0) reader.Skip(static_cast<size_t>(4 - count % 4));
  int32_t stringBytes = reader.Int32();
  if (reader.Short || stringBytes < 0 || !reader.Has(static_cast<size_t>(stringBytes)))
    return Fail(reading, "truncated: the property strings run off their table");
  const uint8_t* strings = reader.Data + reader.At;
  for (const Raw& property : raw) {
    PcfProperty kept;
    kept.IsString = property.IsString;
    kept.Value = property.Value;
    if (!StringAt(strings, static_cast<size_t>(stringBytes), property.Name, kept.Name) ||
        (property.IsString && !StringAt(strings, static_cast<size_t>(stringBytes), property.Value, kept.Text)))
      return Fail(reading, "a property string outside the strings");
    reading.Properties.push_back(std::move(kept));
  }
  return true;
}

PcfMetrics TakeMetrics(TableReader& reader, bool compressed) {
  PcfMetrics metrics;
  if (compressed) {
    metrics.Left = reader.Byte() - 0x80;
    metrics.Right = reader.Byte() - 0x80;
    metrics.Width = reader.Byte() - 0x80;
    metrics.Ascent = reader.Byte() - 0x80;
    metrics.Descent = reader.Byte() - 0x80;
  } else {
    metrics.Left = reader.Int16();
    metrics.Right = reader.Int16();
    metrics.Width = reader.Int16();
    metrics.Ascent = reader.Int16();
    metrics.Descent = reader.Int16();
    reader.Take(2);  // attributes
  }
  return metrics;
}

bool ReadMetrics(PcfReading& reading) {
  const PcfTable* table = FindTable(reading, MetricsTable);
  if (table == nullptr) return Fail(reading, "no metrics table");
  uint32_t format = 0;
  TableReader reader;
  if (!OpenTable(reading, *table, format, reader)) return false;
  bool compressed = (format & FormatMask) == CompressedMetrics;
  if (!compressed && (format & FormatMask) != DefaultFormat) return Fail(reading, "metrics in an unknown format");
  // The compressed count is unsigned: fonts of 32768 glyphs and more are common.
  int64_t count = compressed ? static_cast<int64_t>(reader.Take(2)) : reader.Int32();
  size_t each = compressed ? 5 : 12;
  if (count < 0 || !reader.Has(static_cast<size_t>(count) * each))
    return Fail(reading, "truncated: the metrics run off their table");
  reading.MetricsData = reader;
  reading.MetricsStart = reader.At;
  reading.CompressedMetrics = compressed;
  reading.GlyphCount = static_cast<size_t>(count);
  return true;
}

// The metrics of glyph index (below GlyphCount, which ReadMetrics checked
// the table holds).
PcfMetrics MetricsOf(const PcfReading& reading, size_t index) {
  TableReader reader = reading.MetricsData;
  reader.At = reading.MetricsStart + index * (reading.CompressedMetrics ? 5 : 12);
  return TakeMetrics(reader, reading.CompressedMetrics);
}

bool ReadBitmaps(PcfReading& reading) {
  const PcfTable* table = FindTable(reading, BitmapsTable);
  if (table == nullptr) return Fail(reading, "no bitmaps table");
  // The table's head, then its head with the glyphs' offsets and the data's
  // sizes; the data itself is read as glyphs are placed.
  uint32_t format = 0;
  TableReader reader;
  if (!OpenTable(reading, *table, format, reader, 8)) return false;
  if ((format & FormatMask) != DefaultFormat) return Fail(reading, "bitmaps in an unknown format");
  int32_t count = reader.Int32();
  if (count < 0 || static_cast<size_t>(count) != reading.GlyphCount)
    return Fail(reading, "the bitmaps table has " + std::to_string(count) + " glyphs, the metrics " +
                             std::to_string(reading.GlyphCount));
  size_t head = 8 + static_cast<size_t>(count) * 4 + 16;
  if (table->Size < head) return Fail(reading, "truncated: the bitmap offsets run off their table");
  if (!OpenTable(reading, *table, format, reader, head)) return false;
  reader.Skip(4);
  reading.BitmapOffsets = reader.Data + reader.At;
  reading.BitmapOffsetsBigEndian = reader.BigEndian;
  reader.Skip(static_cast<size_t>(count) * 4);
  uint32_t sizes[4];
  for (uint32_t& size : sizes) size = reader.Take(4);
  uint32_t dataBytes = sizes[format & GlyphPadMask];
  if (dataBytes > table->Size - head) return Fail(reading, "truncated: the bitmap data runs off its table");
  reading.BitmapDataAt = table->Offset + head;
  reading.BitmapBytes = dataBytes;
  reading.BitmapFormat = format;
  return true;
}

// Entry index of a table of 32-bit numbers.
uint32_t Entry32(const uint8_t* entries, bool bigEndian, size_t index) {
  TableReader reader;
  reader.Data = entries + index * 4;
  reader.Size = 4;
  reader.BigEndian = bigEndian;
  return reader.Take(4);
}

// Where glyph index's bitmap starts in the bitmap data.
size_t BitmapOffsetOf(const PcfReading& reading, size_t index) {
  return Entry32(reading.BitmapOffsets, reading.BitmapOffsetsBigEndian, index);
}

// A table of a number for each glyph after its format word and count: its
// entries, null when the font has no such table; false after Fail when it
// is damaged.
bool OpenGlyphTable(PcfReading& reading, uint32_t type, const char* what, TableReader& reader, const uint8_t*& entries,
                    size_t most = SIZE_MAX) {
  entries = nullptr;
  const PcfTable* table = FindTable(reading, type);
  if (table == nullptr) return true;
  uint32_t format = 0;
  if (!OpenTable(reading, *table, format, reader, most)) return false;
  if ((format & FormatMask) != DefaultFormat) return Fail(reading, std::string(what) + " in an unknown format");
  int32_t count = reader.Int32();
  if (reader.Short || count < 0 || static_cast<size_t>(count) != reading.GlyphCount)
    return Fail(reading, std::string("the ") + what + " table has " + std::to_string(count) + " glyphs, the metrics " +
                             std::to_string(reading.GlyphCount));
  if (!reader.Has(static_cast<size_t>(count) * 4)) return Fail(reading, std::string("truncated: the ") + what);
  entries = reader.Data + reader.At;
  reader.Skip(static_cast<size_t>(count) * 4);
  return true;
}

bool ReadScalableWidths(PcfReading& reading) {
  TableReader reader;
  if (!OpenGlyphTable(reading, ScalableWidthsTable, "scalable widths", reader, reading.ScalableWidths)) return false;
  reading.ScalableWidthsBigEndian = reader.BigEndian;
  return true;
}

// The names table: each glyph's offset into the strings that follow, every
// offset checked to lie inside them. The strings are read on their own, the
// table's head alone held.
bool ReadGlyphNames(PcfReading& reading) {
  const PcfTable* table = FindTable(reading, GlyphNamesTable);
  if (table == nullptr) return true;
  TableReader reader;
  size_t head = 8 + reading.GlyphCount * 4 + 4;
  if (table->Size < head) return Fail(reading, "truncated: the glyph names");
  if (!OpenGlyphTable(reading, GlyphNamesTable, "glyph names", reader, reading.NameOffsets, head)) return false;
  reading.NameOffsetsBigEndian = reader.BigEndian;
  int32_t stringBytes = reader.Int32();
  if (reader.Short || stringBytes < 0 || static_cast<size_t>(stringBytes) > table->Size - head)
    return Fail(reading, "truncated: the glyph names' strings run off their table");
  // One more NUL, so that the last name ends inside the names.
  reading.Names.assign(static_cast<size_t>(stringBytes) + 1, '\0');
  if (!ReadExactly(reading, table->Offset + head, static_cast<size_t>(stringBytes),
                   reinterpret_cast<uint8_t*>(&reading.Names[0])))
    return Fail(reading, reading.ReadFailure);
  for (char& c : reading.Names)
    if (c != '\0') c = GlyphNameCharacter(c);
  for (size_t i = 0; i < reading.GlyphCount; i++)
    if (Entry32(reading.NameOffsets, reading.NameOffsetsBigEndian, i) >= static_cast<uint32_t>(stringBytes) + 1u)
      return Fail(reading, "the name of glyph " + std::to_string(i) + " lies outside the names' strings");
  return true;
}

bool ReadEncodings(PcfReading& reading) {
  const PcfTable* table = FindTable(reading, EncodingsTable);
  if (table == nullptr) return Fail(reading, "no encodings table");
  uint32_t format = 0;
  TableReader reader;
  if (!OpenTable(reading, *table, format, reader)) return false;
  if ((format & FormatMask) != DefaultFormat) return Fail(reading, "encodings in an unknown format");
  int32_t firstCell = reader.Int16(), lastCell = reader.Int16();
  int32_t firstRow = reader.Int16(), lastRow = reader.Int16();
  reading.DefaultChar = static_cast<int32_t>(reader.Take(2));
  if (reader.Short) return Fail(reading, "truncated: the encodings table");
  if (firstCell < 0 || lastCell > 255 || firstCell > lastCell || firstRow < 0 || lastRow > 255 || firstRow > lastRow)
    return Fail(reading, "encodings of byte ranges " + std::to_string(firstRow) + "-" + std::to_string(lastRow) +
                             " and " + std::to_string(firstCell) + "-" + std::to_string(lastCell));
  size_t cells = static_cast<size_t>(lastCell - firstCell + 1);
  size_t entries = cells * static_cast<size_t>(lastRow - firstRow + 1);
  if (!reader.Has(entries * 2)) return Fail(reading, "truncated: the encodings run off their table");
  // Counted first, so that the codes take what they need and no more.
  TableReader counter = reader;
  size_t codes = 0;
  for (size_t i = 0; i < entries; i++) codes += counter.Take(2) != NoGlyph;
  reading.Codes.reserve(codes);
  for (size_t i = 0; i < entries; i++) {
    uint32_t index = reader.Take(2);
    if (index == NoGlyph) continue;
    if (index >= reading.GlyphCount)
      return Fail(reading,
                  "an encoding names glyph " + std::to_string(index) + " of " + std::to_string(reading.GlyphCount));
    int32_t code = (firstRow + static_cast<int32_t>(i / cells)) << 8 | (firstCell + static_cast<int32_t>(i % cells));
    reading.Codes.emplace_back(code, index);
  }
  return true;
}

// The font's bounds, as the BDF accelerators (else the older ones) say.
bool ReadAccelerators(PcfReading& reading) {
  const PcfTable* table = FindTable(reading, BdfAcceleratorsTable);
  if (table == nullptr) table = FindTable(reading, AcceleratorsTable);
  if (table == nullptr) return true;
  uint32_t format = 0;
  TableReader reader;
  if (!OpenTable(reading, *table, format, reader)) return false;
  uint32_t kind = format & FormatMask;
  if (kind != DefaultFormat && kind != AcceleratorsWithInk && kind != InkBounds)
    return Fail(reading, "accelerators in an unknown format");
  reader.Skip(8);  // flags
  reading.FontAscent = reader.Int32();
  reading.FontDescent = reader.Int32();
  reading.HasFontRows = true;
  reader.Skip(4);  // overlap
  reading.MinBounds = TakeMetrics(reader, false);
  reading.MaxBounds = TakeMetrics(reader, false);
  if (reader.Short) return Fail(reading, "truncated: the accelerators table");
  reading.HasBounds = true;
  return true;
}

// Without accelerators, the bounds of the glyphs themselves.
void FindBounds(PcfReading& reading) {
  if (reading.HasBounds) return;
  for (size_t i = 0; i < reading.GlyphCount; i++) {
    PcfMetrics m = MetricsOf(reading, i);
    if (i == 0) {
      reading.MinBounds = reading.MaxBounds = m;
      continue;
    }
    reading.MinBounds.Left = std::min(reading.MinBounds.Left, m.Left);
    reading.MaxBounds.Right = std::max(reading.MaxBounds.Right, m.Right);
    reading.MaxBounds.Width = std::max(reading.MaxBounds.Width, m.Width);
    reading.MaxBounds.Ascent = std::max(reading.MaxBounds.Ascent, m.Ascent);
    reading.MaxBounds.Descent = std::max(reading.MaxBounds.Descent, m.Descent);
  }
}

// The glyph rows of a PCF's bitmap data: where a glyph of width x height
// lies, whatever the file's row padding.
struct BitmapPlace {
  size_t Offset = 0;
  size_t Stride = 0;
  size_t Bytes = 0;
};

BitmapPlace PlaceOf(const PcfReading& reading, size_t index, int32_t width, int32_t height) {
  size_t pad = size_t{1} << (reading.BitmapFormat & GlyphPadMask);
  BitmapPlace place;
  place.Offset = BitmapOffsetOf(reading, index);
  place.Stride = (static_cast<size_t>(width) + 8 * pad - 1) / (8 * pad) * pad;
  place.Bytes = place.Stride * static_cast<size_t>(height);
  return place;
}

// The glyph's bitmap, from the piece of the data last read or a new piece:
// one read ahead where the glyph follows that piece (glyphs usually lie in
// order), else the glyph's bytes alone. Null with ReadFailure set when the
// read failed; its place was checked to lie inside the data.
const uint8_t* BitmapAt(const PcfReading& reading, const BitmapPlace& place) {
  size_t from = reading.WindowFrom, to = reading.WindowFrom + reading.Window.size();
  if (place.Offset >= from && place.Offset + place.Bytes <= to) return reading.Window.data() + (place.Offset - from);
  size_t wanted = place.Bytes;
  if (place.Offset >= from && place.Offset <= to + WindowBytes) wanted = std::max(wanted, WindowBytes);
  wanted = std::min(wanted, reading.BitmapBytes - place.Offset);
  reading.Window.resize(wanted);
  reading.WindowFrom = place.Offset;
  if (!ReadExactly(reading, reading.BitmapDataAt + place.Offset, wanted, reading.Window.data())) {
    reading.Window.clear();
    return nullptr;
  }
  return reading.Window.data();
}

// One glyph's rows, leftmost pixel in bit 7, whatever the file's byte order,
// bit order and scan unit, each RowBytesOf(width) bytes; left as they are
// when its bitmap could not be read (ReadFailure says so).
void GlyphRows(const PcfReading& reading, size_t index, int32_t width, int32_t height, uint8_t* rows) {
  uint32_t format = reading.BitmapFormat;
  size_t unit = size_t{1} << ((format & ScanUnitMask) >> 4);
  BitmapPlace place = PlaceOf(reading, index, width, height);
  const uint8_t* data = BitmapAt(reading, place);
  if (data == nullptr) return;
  bool msbBit = (format & MostSignificantBitFirst) != 0;
  bool msbByte = (format & MostSignificantByteFirst) != 0;
  bool swap = msbBit != msbByte && unit > 1;
  size_t rowBytes = static_cast<size_t>(RowBytesOf(width));
  for (int32_t row = 0; row < height; row++) {
    size_t start = static_cast<size_t>(row) * place.Stride;
    for (size_t i = 0; i < rowBytes; i++) {
      // The byte that lands at i of the row once the bytes of each whole
      // scan unit of the glyph's bitmap are put in the bit order's sequence.
      size_t at = start + i;
      size_t unitStart = at - at % unit;
      if (swap && unitStart + unit <= place.Bytes) at = unitStart + (unit - 1 - at % unit);
      uint8_t byte = data[at];
      if (!msbBit) {
        uint8_t reversed = 0;
        for (int bit = 0; bit < 8; bit++)
          if (byte & (1 << bit)) reversed = static_cast<uint8_t>(reversed | (0x80 >> bit));
        byte = reversed;
      }
      rows[static_cast<size_t>(row) * rowBytes + i] = byte;
    }
  }
}

// A property value as a BDF line writes it: strings quoted with quotes
// doubled, and nothing that would end or break the line.
std::string BdfValue(const PcfProperty& property) {
  if (!property.IsString) return std::to_string(property.Value);
  std::string text = "\"";
  for (char c : property.Text) {
    unsigned char byte = static_cast<unsigned char>(c);
    text += byte < 0x20 || byte == 0x7F ? '?' : c;
    if (c == '"') text += '"';
  }
  return text + "\"";
}

void AppendLine(std::string& out, const std::string& line) {
  out += line;
  out += '\n';
}

// The BDF lines of the font up to its glyphs: the FONT name, the bounds
// pcf2bdf gives as the FONTBOUNDINGBOX, the properties ReadBdf reads, and
// CHARS, one for each code.
std::string HeaderText(PcfReading& reading) {
  std::string fontName = "unnamed";
  std::vector<std::string> properties;
  int32_t pointSize = 0, resolutionX = 0, resolutionY = 0;
  for (const PcfProperty& property : reading.Properties) {
    if (property.Name == "FONT" && property.IsString) {
      fontName = BdfValue(property);
      fontName = fontName.substr(1, fontName.size() - 2);
      continue;
    }
    if (!property.IsString && property.Name == "POINT_SIZE") pointSize = property.Value;
    if (!property.IsString && property.Name == "RESOLUTION_X") resolutionX = property.Value;
    if (!property.IsString && property.Name == "RESOLUTION_Y") resolutionY = property.Value;
    bool plainName = !property.Name.empty() && property.Name.find_first_of(" \t\r\n\"") == std::string::npos;
    if (plainName) properties.push_back(property.Name + " " + BdfValue(property));
  }
  auto named = [&](const char* name) {
    return std::any_of(reading.Properties.begin(), reading.Properties.end(),
                       [&](const PcfProperty& property) { return property.Name == name; });
  };
  if (reading.DefaultChar != NoGlyph && !named("DEFAULT_CHAR"))
    properties.push_back("DEFAULT_CHAR " + std::to_string(reading.DefaultChar));
  if (reading.HasFontRows && !named("FONT_DESCENT"))
    properties.push_back("FONT_DESCENT " + std::to_string(reading.FontDescent));
  if (reading.HasFontRows && !named("FONT_ASCENT"))
    properties.push_back("FONT_ASCENT " + std::to_string(reading.FontAscent));
  FindBounds(reading);
  const PcfMetrics& low = reading.MinBounds;
  const PcfMetrics& high = reading.MaxBounds;
  std::string out;
  AppendLine(out, "STARTFONT 2.1");
  AppendLine(out, "FONT " + fontName);
  char line[160];
  if (pointSize > 0 && resolutionX > 0 && resolutionY > 0) {
    std::snprintf(line, sizeof line, "SIZE %d %d %d", (pointSize + 5) / 10, resolutionX, resolutionY);
    AppendLine(out, line);
  }
  std::snprintf(line, sizeof line, "FONTBOUNDINGBOX %d %d %d %d", high.Right - low.Left, high.Ascent + high.Descent,
                low.Left, -high.Descent);
  AppendLine(out, line);
  AppendLine(out, "STARTPROPERTIES " + std::to_string(properties.size()));
  for (const std::string& property : properties) AppendLine(out, property);
  AppendLine(out, "ENDPROPERTIES");
  AppendLine(out, "CHARS " + std::to_string(reading.Codes.size()));
  return out;
}

// The glyph of each code, as its BDF's STARTCHAR ... ENDCHAR would give it.
struct PcfGlyphs : BdfGlyphSource {
  const PcfReading* Reading = nullptr;
  size_t Count() const override { return Reading->Codes.size(); }
  bool Numbers(size_t glyph, int64_t (&numbers)[6], std::string& problem) const override {
    const auto& [code, index] = Reading->Codes[glyph];
    PcfMetrics m = MetricsOf(*Reading, index);
    int32_t width = m.Right - m.Left;
    int32_t height = m.Ascent + m.Descent;
    if (width > 0 && height > 0) {
      BitmapPlace place = PlaceOf(*Reading, index, width, height);
      if (place.Offset > Reading->BitmapBytes || place.Bytes > Reading->BitmapBytes - place.Offset) {
        problem = "the bitmap of glyph " + std::to_string(index) + " runs off the bitmap data";
        return false;
      }
    }
    numbers[0] = code;
    numbers[1] = m.Width;
    numbers[2] = width;
    numbers[3] = height;
    numbers[4] = m.Left;
    numbers[5] = -m.Descent;
    return true;
  }
  void Rows(size_t glyph, uint8_t* rows) const override {
    uint32_t index = Reading->Codes[glyph].second;
    PcfMetrics m = MetricsOf(*Reading, index);
    GlyphRows(*Reading, index, m.Right - m.Left, m.Ascent + m.Descent, rows);
  }
  uint32_t NameAt(size_t glyph) const override {
    if (Reading->NameOffsets == nullptr) return 0;
    // An empty name reads as none.
    return Entry32(Reading->NameOffsets, Reading->NameOffsetsBigEndian, Reading->Codes[glyph].second) + 1;
  }
  std::string TakeNames() override { return std::move(Names); }
  std::string Names;
  int64_t ScalableWidth(size_t glyph) const override {
    if (Reading->ScalableWidths == nullptr) return NoScalableWidth;
    uint32_t index = Reading->Codes[glyph].second;
    return static_cast<int32_t>(Entry32(Reading->ScalableWidths, Reading->ScalableWidthsBigEndian, index));
  }
};

}  // namespace

bool ReadPcfPieces(const ReadAt& readAt, uint64_t size, GlyphSet& set, ReadProblem& problem) {
  set = GlyphSet();
  problem = ReadProblem();
  PcfReading reading;
  reading.File = &readAt;
  reading.FileSize = size;
  if (!ReadTableOfContents(reading) || !ReadProperties(reading) || !ReadMetrics(reading) || !ReadBitmaps(reading) ||
      !ReadEncodings(reading) || !ReadAccelerators(reading) || !ReadScalableWidths(reading) ||
      !ReadGlyphNames(reading)) {
    problem.Text = reading.Problem;
    return false;
  }
  PcfGlyphs glyphs;
  glyphs.Reading = &reading;
  glyphs.Names = std::move(reading.Names);
  ReadProblem bdfProblem;
  bool read = ReadBdfText(HeaderText(reading), set, bdfProblem, &glyphs);
  if (read && reading.ReadFailure.empty()) return true;
  set = GlyphSet();
  problem.Text = read ? reading.ReadFailure : bdfProblem.Text;
  return false;
}

bool ReadPcf(const std::vector<uint8_t>& bytes, GlyphSet& set, ReadProblem& problem) {
  set = GlyphSet();
  problem = ReadProblem();
  std::vector<uint8_t> unpacked;
  if (IsGzip(bytes) && !Gunzip(bytes, unpacked)) {
    problem.Text = "a damaged gzip stream";
    return false;
  }
  const std::vector<uint8_t>& file = IsGzip(bytes) ? unpacked : bytes;
  ReadAt fromMemory = [&file](uint8_t* to, size_t count, int64_t offset) -> int64_t {
    size_t at = static_cast<size_t>(offset);
    size_t got = at < file.size() ? std::min(count, file.size() - at) : 0;
    if (got > 0) std::memcpy(to, file.data() + at, got);
    return static_cast<int64_t>(got);
  };
  return ReadPcfPieces(fromMemory, file.size(), set, problem);
}
