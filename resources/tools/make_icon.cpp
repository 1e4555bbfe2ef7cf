// Draws the application icon and writes it out in the forms the build needs:
//   mz4_ao_poweron_safe.ico  nine images: 48, 32, 16 px at 4, 8 and 24 bpp
//   icon-16.png, icon-32.png, icon-48.png  RGBA for the desktop install
//   icon_data.cpp  the .ico bytes as resources::kMainIcon
// Usage: make_icon OUTDIR
//
// The picture is a module body with a wave on its display and an output arrow. It is drawn from
// signed distance functions, so each size gets its own pixel-aligned layout instead of a scaled
// copy of the largest one.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

struct Rgba {
  Rgb rgb;
  std::uint8_t a = 0;  // straight, not premultiplied
};

// Rows top-down.
struct Picture {
  int size = 0;
  std::vector<Rgba> pixels;
  const Rgba& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * size + x)]; }
};

// ---------------------------------------------------------------------------------------------
// Geometry. Distances are in pixels and negative inside a shape.

struct Vec {
  double x = 0;
  double y = 0;
};

struct Box {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
};

double RoundRectDistance(Vec p, const Box& b, double radius) {
  const double qx = std::abs(p.x - (b.x0 + b.x1) / 2) - ((b.x1 - b.x0) / 2 - radius);
  const double qy = std::abs(p.y - (b.y0 + b.y1) / 2) - ((b.y1 - b.y0) / 2 - radius);
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
         radius;
}

double SegmentDistance(Vec p, Vec a, Vec b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  const double t =
      len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double PolylineDistance(Vec p, const std::vector<Vec>& line) {
  double best = 1e9;
  for (std::size_t i = 1; i < line.size(); ++i) {
    best = std::min(best, SegmentDistance(p, line[i - 1], line[i]));
  }
  return best;
}

double PolygonDistance(Vec p, const std::vector<Vec>& poly) {
  double best = 1e9;
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec a = poly[i];
    const Vec b = poly[j];
    best = std::min(best, SegmentDistance(p, a, b));
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside ? -best : best;
}

// ---------------------------------------------------------------------------------------------
// The design.

// Pixel positions for one icon size. Edges sit on whole pixels where a crisp line matters.
struct Layout {
  int size;
  Box body;
  double body_radius;
  double rim;  // dark outline inside the body's edge
  Box display;
  double display_radius;
  double wave_x0, wave_x1, wave_mid, wave_amplitude, wave_width;
  std::vector<Vec> terminals;  // screw terminals under the display; none at 16 px
  double terminal_radius;
  double shaft_x0, shaft_half;  // arrow shaft starts inside the body, centred on wave_mid
  double head_x0, head_x1, head_half;
  double arrow_rim;
  int samples;  // per axis for the 256-colour and truecolour images
};

const std::array<Layout, 3> kLayouts = {{
    {.size = 48,
     .body = {2, 4, 37, 44},
     .body_radius = 6,
     .rim = 1.5,
     .display = {7, 9, 32, 31},
     .display_radius = 3,
     .wave_x0 = 9.5,
     .wave_x1 = 29.5,
     .wave_mid = 20,
     .wave_amplitude = 6.5,
     .wave_width = 2.8,
     .terminals = {{12.5, 38.5}, {19.5, 38.5}, {26.5, 38.5}},
     .terminal_radius = 2.4,
     .shaft_x0 = 33,
     .shaft_half = 3,
     .head_x0 = 37.5,
     .head_x1 = 47,
     .head_half = 9,
     .arrow_rim = 1.25,
     .samples = 8},
    {.size = 32,
     .body = {1, 3, 24, 29},
     .body_radius = 4,
     .rim = 1,
     .display = {4, 6, 21, 20},
     .display_radius = 2,
     .wave_x0 = 5.5,
     .wave_x1 = 19.5,
     .wave_mid = 13,
     .wave_amplitude = 4.25,
     .wave_width = 2,
     .terminals = {{7.5, 24.5}, {12.5, 24.5}, {17.5, 24.5}},
     .terminal_radius = 1.6,
     .shaft_x0 = 21.5,
     .shaft_half = 2,
     .head_x0 = 24,
     .head_x1 = 31.5,
     .head_half = 6.5,
     .arrow_rim = 1,
     .samples = 8},
    // Too small for antialiasing to help: hard edges, no terminals, and an arrow without a rim.
    {.size = 16,
     .body = {0, 1, 11, 15},
     .body_radius = 2,
     .rim = 1,
     .display = {2, 3, 9, 10},
     .display_radius = 0.5,
     .wave_x0 = 2.5,
     .wave_x1 = 8.5,
     .wave_mid = 6.5,
     .wave_amplitude = 2,
     .wave_width = 1.2,
     .terminals = {},
     .terminal_radius = 0,
     .shaft_x0 = 10,
     .shaft_half = 1.2,
     .head_x0 = 12,
     .head_x1 = 16,
     .head_half = 4,
     .arrow_rim = 0,
     .samples = 1},
}};

constexpr Rgb kOutline{24, 33, 43};
constexpr Rgb kBodyTop{104, 138, 168};
constexpr Rgb kBodyBottom{62, 90, 116};
constexpr Rgb kBodyFlat{80, 112, 140};
constexpr Rgb kDisplay{14, 28, 38};
constexpr Rgb kWave{88, 232, 112};
constexpr Rgb kTerminal{196, 206, 214};
constexpr Rgb kArrow{255, 150, 28};

Rgb Mix(Rgb a, Rgb b, double t) {
  auto channel = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

struct Layer {
  std::function<double(Vec)> distance;
  std::function<Rgb(Vec)> colour;
};

std::vector<Layer> BuildLayers(const Layout& l, bool flat) {
  auto solid = [](Rgb c) { return [c](Vec) { return c; }; };
  std::vector<Layer> layers;

  layers.push_back(
      {[l](Vec p) { return RoundRectDistance(p, l.body, l.body_radius); }, solid(kOutline)});
  std::function<Rgb(Vec)> body_colour = solid(kBodyFlat);
  if (!flat) {
    body_colour = [l](Vec p) {
      return Mix(kBodyTop, kBodyBottom,
                 std::clamp((p.y - l.body.y0) / (l.body.y1 - l.body.y0), 0.0, 1.0));
    };
  }
  layers.push_back(
      {[l](Vec p) { return RoundRectDistance(p, l.body, l.body_radius) + l.rim; }, body_colour});
  layers.push_back(
      {[l](Vec p) { return RoundRectDistance(p, l.display, l.display_radius); }, solid(kDisplay)});

  std::vector<Vec> wave;
  constexpr int kSteps = 64;
  for (int i = 0; i <= kSteps; ++i) {
    const double t = static_cast<double>(i) / kSteps;
    wave.push_back({l.wave_x0 + (l.wave_x1 - l.wave_x0) * t,
                    l.wave_mid - l.wave_amplitude * std::sin(2 * std::numbers::pi * t)});
  }
  layers.push_back(
      {[wave, l](Vec p) { return PolylineDistance(p, wave) - l.wave_width / 2; }, solid(kWave)});

  for (const Vec c : l.terminals) {
    layers.push_back(
        {[c, l](Vec p) { return std::hypot(p.x - c.x, p.y - c.y) - l.terminal_radius; },
         solid(kTerminal)});
  }

  const double m = l.wave_mid;
  const std::vector<Vec> arrow = {{l.shaft_x0, m - l.shaft_half}, {l.head_x0, m - l.shaft_half},
                                  {l.head_x0, m - l.head_half},   {l.head_x1, m},
                                  {l.head_x0, m + l.head_half},   {l.head_x0, m + l.shaft_half},
                                  {l.shaft_x0, m + l.shaft_half}};
  // The dark rim keeps the arrow readable on light and dark backgrounds alike.
  layers.push_back({[arrow](Vec p) { return PolygonDistance(p, arrow); }, solid(kOutline)});
  layers.push_back(
      {[arrow, l](Vec p) { return PolygonDistance(p, arrow) + l.arrow_rim; }, solid(kArrow)});
  return layers;
}

// samples_per_axis 1 gives hard edges (16-colour images, 16 px size); more gives antialiasing.
Picture Render(const Layout& layout, bool flat, int samples_per_axis) {
  const std::vector<Layer> layers = BuildLayers(layout, flat);
  Picture pic{layout.size, std::vector<Rgba>(static_cast<std::size_t>(layout.size * layout.size))};
  const int n = samples_per_axis;
  for (int y = 0; y < layout.size; ++y) {
    for (int x = 0; x < layout.size; ++x) {
      double r = 0;
      double g = 0;
      double b = 0;
      int covered = 0;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          const Vec p{x + (sx + 0.5) / n, y + (sy + 0.5) / n};
          for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
            if (it->distance(p) <= 0) {
              const Rgb c = it->colour(p);
              r += c.r;
              g += c.g;
              b += c.b;
              ++covered;
              break;
            }
          }
        }
      }
      Rgba& out = pic.pixels[static_cast<std::size_t>(y * layout.size + x)];
      if (covered > 0) {
        auto channel = [covered](double sum) {
          return static_cast<std::uint8_t>(std::lround(sum / covered));
        };
        out.rgb = {channel(r), channel(g), channel(b)};
        out.a = static_cast<std::uint8_t>(std::lround(255.0 * covered / (n * n)));
      }
    }
  }
  return pic;
}

// The .ico has only a 1-bit mask, so partly covered edge pixels are either in or out.
bool Opaque(const Rgba& p) { return p.a >= 128; }

// ---------------------------------------------------------------------------------------------
// Palettes for the 4 and 8 bpp images.

// Median cut over the opaque pixels' colours. Returns at most max_colours entries.
std::vector<Rgb> MedianCut(const Picture& pic, std::size_t max_colours) {
  std::map<std::array<int, 3>, int> histogram;
  for (const Rgba& p : pic.pixels) {
    if (Opaque(p)) ++histogram[{p.rgb.r, p.rgb.g, p.rgb.b}];
  }
  struct Entry {
    std::array<int, 3> c;
    int count;
  };
  using Bucket = std::vector<Entry>;
  std::vector<Bucket> buckets(1);
  for (const auto& [c, count] : histogram) buckets[0].push_back({c, count});

  auto widest = [](const Bucket& bucket, int& channel) {
    int best = -1;
    for (int ch = 0; ch < 3; ++ch) {
      const auto [lo, hi] =
          std::minmax_element(bucket.begin(), bucket.end(), [ch](const Entry& a, const Entry& b) {
            return a.c[static_cast<std::size_t>(ch)] < b.c[static_cast<std::size_t>(ch)];
          });
      const int range = hi->c[static_cast<std::size_t>(ch)] - lo->c[static_cast<std::size_t>(ch)];
      if (range > best) {
        best = range;
        channel = ch;
      }
    }
    return best;
  };

  while (buckets.size() < max_colours) {
    std::size_t pick = buckets.size();
    int pick_channel = 0;
    int pick_range = 0;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
      if (buckets[i].size() < 2) continue;
      int channel = 0;
      const int range = widest(buckets[i], channel);
      if (range > pick_range) {
        pick = i;
        pick_range = range;
        pick_channel = channel;
      }
    }
    if (pick == buckets.size()) break;  // every colour has its own entry already

    Bucket& bucket = buckets[pick];
    const auto ch = static_cast<std::size_t>(pick_channel);
    std::sort(bucket.begin(), bucket.end(),
              [ch](const Entry& a, const Entry& b) { return a.c[ch] < b.c[ch]; });
    long total = 0;
    for (const Entry& e : bucket) total += e.count;
    long running = 0;
    std::size_t split = 1;
    for (std::size_t i = 0; i + 1 < bucket.size(); ++i) {
      running += bucket[i].count;
      split = i + 1;
      if (2 * running >= total) break;
    }
    Bucket upper(bucket.begin() + static_cast<std::ptrdiff_t>(split), bucket.end());
    bucket.resize(split);
    buckets.push_back(std::move(upper));
  }

  std::vector<Rgb> palette;
  for (const Bucket& bucket : buckets) {
    if (bucket.empty()) continue;
    std::array<double, 3> sum{};
    double weight = 0;
    for (const Entry& e : bucket) {
      for (std::size_t ch = 0; ch < 3; ++ch) sum[ch] += e.c[ch] * e.count;
      weight += e.count;
    }
    auto channel = [&](std::size_t ch) {
      return static_cast<std::uint8_t>(std::lround(sum[ch] / weight));
    };
    palette.push_back({channel(0), channel(1), channel(2)});
  }
  return palette;
}

std::size_t Nearest(const std::vector<Rgb>& palette, Rgb c) {
  std::size_t best = 0;
  int best_distance = 1 << 30;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = palette[i].r - c.r;
    const int dg = palette[i].g - c.g;
    const int db = palette[i].b - c.b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Byte writing.

void PutU16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutU32(Bytes& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

void PutU32BigEndian(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
  }
}

// ---------------------------------------------------------------------------------------------
// .ico

std::size_t RowStride(int width, int bpp) {
  return static_cast<std::size_t>((width * bpp + 31) / 32 * 4);
}

// One image as stored in an .ico: BITMAPINFOHEADER (height doubled for the mask), palette, colour
// bitmap, then the AND mask. Both bitmaps run bottom-up.
Bytes EncodeIconImage(const Picture& pic, int bpp) {
  const int size = pic.size;
  std::vector<Rgb> palette;
  if (bpp <= 8) {
    // Index 0 stays black: masked pixels must be black in the colour bitmap, or the screen
    // behind them would be XORed.
    palette.push_back({0, 0, 0});
    for (const Rgb& c : MedianCut(pic, (std::size_t{1} << bpp) - 1)) palette.push_back(c);
  }
  const std::size_t colour_stride = RowStride(size, bpp);
  const std::size_t mask_stride = RowStride(size, 1);
  const std::size_t bitmap_bytes = (colour_stride + mask_stride) * static_cast<std::size_t>(size);

  Bytes out;
  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(size));
  PutU32(out, static_cast<std::uint32_t>(size * 2));
  PutU16(out, 1);
  PutU16(out, static_cast<std::uint32_t>(bpp));
  PutU32(out, 0);  // uncompressed
  PutU32(out, static_cast<std::uint32_t>(bitmap_bytes));
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 0);  // all 2^bpp palette entries are stored
  PutU32(out, 0);
  if (bpp <= 8) {
    const std::size_t entries = std::size_t{1} << bpp;
    for (std::size_t i = 0; i < entries; ++i) {
      const Rgb c = i < palette.size() ? palette[i] : Rgb{};
      out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
  }

  for (int y = size - 1; y >= 0; --y) {
    Bytes row(colour_stride, 0);
    for (int x = 0; x < size; ++x) {
      const Rgba& p = pic.At(x, y);
      const Rgb c = Opaque(p) ? p.rgb : Rgb{};
      const auto ux = static_cast<std::size_t>(x);
      if (bpp == 24) {
        row[ux * 3] = c.b;
        row[ux * 3 + 1] = c.g;
        row[ux * 3 + 2] = c.r;
      } else {
        const auto index = static_cast<std::uint8_t>(Opaque(p) ? Nearest(palette, c) : 0);
        if (bpp == 8) {
          row[ux] = index;
        } else {
          row[ux / 2] |= static_cast<std::uint8_t>(ux % 2 == 0 ? index << 4 : index);
        }
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = size - 1; y >= 0; --y) {
    Bytes row(mask_stride, 0);
    for (int x = 0; x < size; ++x) {
      if (!Opaque(pic.At(x, y))) {
        const auto ux = static_cast<std::size_t>(x);
        row[ux / 8] |= static_cast<std::uint8_t>(0x80 >> (ux % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

struct IconImage {
  int size;
  int bpp;
  Bytes data;
};

Bytes EncodeIcon(const std::vector<IconImage>& images) {
  Bytes out;
  PutU16(out, 0);
  PutU16(out, 1);  // icon, not cursor
  PutU16(out, static_cast<std::uint32_t>(images.size()));
  std::size_t offset = 6 + 16 * images.size();
  for (const IconImage& image : images) {
    out.push_back(static_cast<std::uint8_t>(image.size));
    out.push_back(static_cast<std::uint8_t>(image.size));
    out.push_back(static_cast<std::uint8_t>(image.bpp == 4 ? 16 : 0));
    out.push_back(0);
    PutU16(out, 1);
    PutU16(out, static_cast<std::uint32_t>(image.bpp));
    PutU32(out, static_cast<std::uint32_t>(image.data.size()));
    PutU32(out, static_cast<std::uint32_t>(offset));
    offset += image.data.size();
  }
  for (const IconImage& image : images) out.insert(out.end(), image.data.begin(), image.data.end());
  return out;
}

// ---------------------------------------------------------------------------------------------
// PNG with stored (uncompressed) deflate blocks: the files are tiny, so no compressor is needed.

std::uint32_t Crc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t Adler32(const Bytes& data) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutChunk(Bytes& out, std::string_view type, const Bytes& body) {
  PutU32BigEndian(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), body.begin(), body.end());
  PutU32BigEndian(out, Crc32(out.data() + start, out.size() - start));
}

Bytes EncodePng(const Picture& pic) {
  const auto size = static_cast<std::uint32_t>(pic.size);
  Bytes raw;  // filter byte 0 (none) before each row
  for (int y = 0; y < pic.size; ++y) {
    raw.push_back(0);
    for (int x = 0; x < pic.size; ++x) {
      const Rgba& p = pic.At(x, y);
      const Rgb c = p.a > 0 ? p.rgb : Rgb{};
      raw.insert(raw.end(), {c.r, c.g, c.b, p.a});
    }
  }

  Bytes zlib = {0x78, 0x01};
  constexpr std::size_t kMaxBlock = 65535;
  std::size_t pos = 0;
  do {
    const std::size_t length = std::min(kMaxBlock, raw.size() - pos);
    const bool last = pos + length == raw.size();
    zlib.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 = stored
    PutU16(zlib, static_cast<std::uint32_t>(length));
    PutU16(zlib, static_cast<std::uint32_t>(~length & 0xFFFF));
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                raw.begin() + static_cast<std::ptrdiff_t>(pos + length));
    pos += length;
  } while (pos < raw.size());
  PutU32BigEndian(zlib, Adler32(raw));

  Bytes header;
  PutU32BigEndian(header, size);
  PutU32BigEndian(header, size);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no interlace

  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", zlib);
  PutChunk(out, "IEND", {});
  return out;
}

// ---------------------------------------------------------------------------------------------

std::string CppArray(const Bytes& icon) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s =
      "// Generated by make_icon from resources/tools/make_icon.cpp; do not edit.\n"
      "#include \"icon_data.h\"\n\n"
      "namespace resources {\n\n"
      "const unsigned char kMainIcon[] = {\n";
  for (std::size_t i = 0; i < icon.size(); ++i) {
    if (i % 16 == 0) s += "   ";
    s += " 0x";
    s += kHex[icon[i] >> 4];
    s += kHex[icon[i] & 0xF];
    s += ',';
    if (i % 16 == 15 || i + 1 == icon.size()) s += '\n';
  }
  s += "};\n\n"
       "const std::size_t kMainIconSize = sizeof(kMainIcon);\n\n"
       "}  // namespace resources\n";
  return s;
}

bool WriteFile(const std::filesystem::path& path, const void* data, std::size_t length) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
  file.close();
  if (!file) {
    std::cerr << "make_icon: cannot write " << path.string() << '\n';
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_icon OUTDIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::cerr << "make_icon: cannot create " << dir.string() << ": " << ec.message() << '\n';
    return 1;
  }

  std::vector<IconImage> images;
  bool ok = true;
  for (const Layout& layout : kLayouts) {
    const Picture full = Render(layout, false, layout.samples);
    // Sixteen colours cannot hold antialiasing or the gradient: draw those flat and hard-edged.
    images.push_back({layout.size, 4, EncodeIconImage(Render(layout, true, 1), 4)});
    images.push_back({layout.size, 8, EncodeIconImage(full, 8)});
    images.push_back({layout.size, 24, EncodeIconImage(full, 24)});

    const Bytes png = EncodePng(full);
    ok =
        WriteFile(dir / ("icon-" + std::to_string(layout.size) + ".png"), png.data(), png.size()) &&
        ok;
  }
  const Bytes icon = EncodeIcon(images);
  const std::string source = CppArray(icon);
  ok = WriteFile(dir / "mz4_ao_poweron_safe.ico", icon.data(), icon.size()) && ok;
  ok = WriteFile(dir / "icon_data.cpp", source.data(), source.size()) && ok;
  return ok ? 0 : 1;
}
