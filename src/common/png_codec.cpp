#include "common/png_codec.h"

#include "common/file_util.h"

#include <spng.h>

#include <unistd.h>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace zov::PngCodec {
namespace {

// The header's filter numbers go to libspng unchanged, so the build stops if they ever differ from
// the library's own.
static_assert(kFilterNone == SPNG_FILTER_CHOICE_NONE && kFilterSub == SPNG_FILTER_CHOICE_SUB &&
              kFilterUp == SPNG_FILTER_CHOICE_UP && kFilterAll == SPNG_FILTER_CHOICE_ALL);

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct CtxDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using CtxPtr = std::unique_ptr<spng_ctx, CtxDeleter>;

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};

Error spngError(std::string_view what, int code) { return Error{std::string(what) + ": " + spng_strerror(code)}; }

// What the metadata of one picture (texts, colour profile, unknown chunks)
// may take once inflated. Nothing here needs it, and a small compressed
// text chunk can inflate to gigabytes; real profiles and texts are far smaller.
constexpr std::size_t kMaxMetadataBytes = std::size_t(16) << 20;

// A decoder context whose stored chunks are bounded.
Result<CtxPtr> newDecoder() {
  CtxPtr ctx(spng_ctx_new(0));
  if (!ctx) return Error{"PNG decoder: out of memory"};
  // The first limit bounds a single chunk, the second what all stored chunks take together. They
  // must be in place before the header is read.
  if (int rc = spng_set_chunk_limits(ctx.get(), kMaxMetadataBytes, kMaxMetadataBytes))
    return spngError("PNG decoder", rc);
  return ctx;
}

// The decoder leaves bytes R, G, B, A in memory; the engine's pixels are 0xAARRGGBB words.
constexpr std::uint32_t rgbaWordToArgb(std::uint32_t word) {
  // Opaque R=11, G=22, B=33 in hex reads 0xFF332211 on a little-endian machine and becomes
  // 0xFF112233; on a big-endian one it reads 0x112233FF and gives the same result.
  if constexpr (std::endian::native == std::endian::little) {
    // The word reads 0xAABBGGRR: red and blue swap places.
    return (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
  } else {
    // The word reads 0xRRGGBBAA: alpha moves to the top.
    return (word >> 8) | (word << 24);
  }
}

// Turns the words in place. Blocks of a fixed length let the compiler turn the
// inner loop into vector instructions at the project's optimisation level.
void rgbaBytesToArgb(std::uint32_t* words, std::size_t count) {
  constexpr std::size_t kBlock = 16;
  std::size_t i = 0;
  for (; i + kBlock <= count; i += kBlock)
    for (std::size_t k = 0; k < kBlock; ++k) words[i + k] = rgbaWordToArgb(words[i + k]);
  // The words left after the last full block: of 35, two blocks take 32 and this loop takes 3.
  for (; i < count; ++i) words[i] = rgbaWordToArgb(words[i]);
}

}  // namespace

bool hasSignature(std::span<const std::uint8_t> bytes) {
  // The length is tested first, so that memcmp does not read past a short input.
  return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

struct RowReader::State {
  CtxPtr ctx;
  std::unique_ptr<std::FILE, FileCloser> file;  // none when reading bytes
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool interlaced = false;
  std::int32_t rowsRead = 0;
};

RowReader::RowReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here rather than in the header, because unique_ptr needs the complete State to delete
// it.
RowReader::~RowReader() = default;
std::int32_t RowReader::width() const { return state_->width; }
std::int32_t RowReader::height() const { return state_->height; }
bool RowReader::interlaced() const { return state_->interlaced; }

namespace {

// Makes the decoder, gives it its source, reads the header and starts the
// decoding: progressive for plain images.
template <typename SetSource>
Result<std::unique_ptr<RowReader::State>> startDecoding(std::unique_ptr<RowReader::State> state,
                                                        SetSource&& setSource) {
  auto decoder = newDecoder();
  if (!decoder) return decoder.error();
  state->ctx = std::move(*decoder);
  spng_ctx* ctx = state->ctx.get();
  if (int rc = setSource(ctx)) return spngError("PNG stream", rc);
  spng_ihdr ihdr{};
  if (int rc = spng_get_ihdr(ctx, &ihdr)) return spngError("PNG header", rc);
  // Width and height are kept as signed 32-bit values, so larger ones are refused before the casts
  // below.
  if (ihdr.width > 0x7FFFFFFFu || ihdr.height > 0x7FFFFFFFu) return Error{"PNG header: size out of range"};
  // Computed in 64 bits, which cannot overflow once both sides are below 2^31. A 16384 x 16384
  // image takes exactly 2^30 bytes and still passes.
  if (std::uint64_t(ihdr.width) * ihdr.height * 4u > kMaxDecodedBytes)
    return Error{"PNG header: image of " + std::to_string(ihdr.width) + "x" + std::to_string(ihdr.height) +
                 " pixels is too large"};
  std::size_t size = 0;
  if (int rc = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size)) return spngError("PNG header", rc);
  // Callers size their buffers as width x height x 4, so the library must agree on that figure
  // before it writes into them.
  if (size != std::size_t(ihdr.width) * ihdr.height * 4u) return Error{"PNG decoder: unexpected image size"};
  state->width = std::int32_t(ihdr.width);
  state->height = std::int32_t(ihdr.height);
  state->interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
  // With no buffer given, the progressive call only prepares for row decoding. An interlaced image
  // is not started here, since decodeAll makes the one decoding call for it.
  if (!state->interlaced) {
    if (int rc = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
      return spngError("PNG data", rc);
  }
  return state;
}

}  // namespace

Result<std::unique_ptr<RowReader>> RowReader::openFile(const std::string& path) {
  auto opened = openRegularFile(path);
  if (!opened) return opened.error();
  return openFile(std::move(opened->fd), path);
}

Result<std::unique_ptr<RowReader>> RowReader::openFile(Fd file, const std::string& name) {
  auto state = std::make_unique<State>();
  // Ownership moves from the Fd to the stream. Between release and a successful fdopen nobody owns
  // the descriptor, so the failure branch has to close it by hand.
  const int fd = file.release();
  state->file.reset(::fdopen(fd, "rb"));
  if (!state->file) {
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(fd);
    return Error{"cannot read " + name + ": " + std::strerror(error)};
  }
  // Taken before the state is moved away; the stream itself stays where it is, so the pointer
  // remains good inside the callback.
  std::FILE* source = state->file.get();
  auto started = startDecoding(std::move(state), [&](spng_ctx* ctx) { return spng_set_png_file(ctx, source); });
  if (!started) return started.error();
  return std::unique_ptr<RowReader>(new RowReader(std::move(*started)));
}

Result<std::unique_ptr<RowReader>> RowReader::openBytes(std::span<const std::uint8_t> bytes) {
  auto started = startDecoding(std::make_unique<State>(),
                               [&](spng_ctx* ctx) { return spng_set_png_buffer(ctx, bytes.data(), bytes.size()); });
  if (!started) return started.error();
  return std::unique_ptr<RowReader>(new RowReader(std::move(*started)));
}

Status RowReader::readRow(std::uint32_t* argb) {
  State& s = *state_;
  if (s.interlaced) return Error{"PNG data: an interlaced image cannot be read row by row"};
  if (s.rowsRead >= s.height) return Error{"PNG data: no rows left"};
  // The row is converted while it is still in the cache.
  const int rc = spng_decode_row(s.ctx.get(), argb, std::size_t(s.width) * sizeof(std::uint32_t));
  // libspng reports SPNG_EOI together with the last row, which is success there. On an earlier row
  // the same code is an error.
  if (rc != 0 && !(rc == SPNG_EOI && s.rowsRead == s.height - 1)) return spngError("PNG data", rc);
  ++s.rowsRead;
  rgbaBytesToArgb(argb, std::size_t(s.width));
  return okStatus();
}

Result<Image> decodeAll(RowReader& reader) {
  if (reader.interlaced()) {
    // Interlaced passes touch every row again and again: convert once at the end.
    Image image(reader.width(), reader.height());
    const std::size_t size = image.pixels.size() * sizeof(std::uint32_t);
    if (int rc =
            spng_decode_image(reader.state_->ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
      return spngError("PNG data", rc);
    rgbaBytesToArgb(image.pixels.data(), image.pixels.size());
    return image;
  }
  // Each row takes its memory as it is decoded, from room reserved but not yet
  // touched: a header that claims far more than its data holds costs the rows
  // that data gave, not the whole picture.
  Image image;
  image.width = reader.width();
  image.height = reader.height();
  image.pixels.reserve(std::size_t(image.width) * std::size_t(image.height));
  for (std::int32_t y = 0; y < image.height; ++y) {
    image.pixels.resize(image.pixels.size() + std::size_t(image.width));
    if (Status row = reader.readRow(image.row(y)); !row) return row.error();
  }
  return image;
}

Result<Image> decode(std::span<const std::uint8_t> bytes) {
  // The reader refers to the caller's bytes and ends with this call, so they need to last no
  // longer than that.
  auto reader = RowReader::openBytes(bytes);
  if (!reader) return reader.error();
  return decodeAll(**reader);
}

Result<Image> decodeFile(Fd file, const std::string& name) {
  auto reader = RowReader::openFile(std::move(file), name);
  if (!reader) return reader.error();
  return decodeAll(**reader);
}

struct RowWriter::State {
  // Declared before the file, so that it outlives the stream.
  std::vector<char> fileBuffer;
  std::unique_ptr<std::FILE, FileCloser> file;
  // Declared after the file, so that it is destroyed first, while the stream it was given is still
  // open.
  CtxPtr ctx;
  std::string path;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t rowsWritten = 0;
  std::size_t channels = 4;
  std::vector<std::uint8_t> row;
};

RowWriter::RowWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
RowWriter::~RowWriter() = default;

Result<std::unique_ptr<RowWriter>> RowWriter::create(const std::string& path, std::int32_t width, std::int32_t height,
                                                     const EncodeOptions& options) {
  // Checked before the file is opened, since opening with "wb" empties an existing file at once.
  if (width < 1 || height < 1) return Error{"cannot write an empty image to " + path};
  auto s = std::make_unique<State>();
  s->path = path;
  s->width = width;
  s->height = height;
  s->fileBuffer.resize(std::size_t(1) << 18);
  s->file.reset(std::fopen(path.c_str(), "wb"));
  if (!s->file) return Error{"cannot create " + path + ": " + std::strerror(errno)};
  // Must come before the first write to the stream; the buffer then belongs to the stream until it
  // is closed.
  std::setvbuf(s->file.get(), s->fileBuffer.data(), _IOFBF, s->fileBuffer.size());

  s->ctx.reset(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!s->ctx) return Error{"PNG encoder: out of memory"};
  spng_ctx* ctx = s->ctx.get();
  spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, options.zlibLevel);
  spng_set_option(ctx, SPNG_FILTER_CHOICE, options.filterChoice);
  spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, options.zlibStrategy);
  if (int rc = spng_set_png_file(ctx, s->file.get())) return spngError("PNG encoder " + path, rc);

  spng_ihdr ihdr{};
  ihdr.width = std::uint32_t(width);
  ihdr.height = std::uint32_t(height);
  ihdr.bit_depth = 8;
  ihdr.color_type = options.opaque ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int rc = spng_set_ihdr(ctx, &ihdr)) return spngError("PNG encoder " + path, rc);
  // No pixels are passed yet: they arrive through writeRow. SPNG_FMT_PNG means that rows come in
  // the file's own layout, and SPNG_ENCODE_FINALIZE has the library end the PNG after the last
  // row.
  if (int rc = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE))
    return spngError("PNG encoder " + path, rc);
  s->channels = options.opaque ? 3 : 4;
  // One row's bytes, reused for every row: a width of 100 takes 300 bytes when opaque and 400 with
  // alpha.
  s->row.resize(std::size_t(width) * s->channels);
  return std::unique_ptr<RowWriter>(new RowWriter(std::move(s)));
}

Status RowWriter::writeRow(const std::uint32_t* argb) {
  State& s = *state_;
  if (s.rowsWritten >= s.height) return Error{"PNG encoder " + s.path + ": no rows left"};
  const std::size_t channels = s.channels;
  for (std::int32_t x = 0; x < s.width; ++x) {
    const std::uint32_t p = argb[x];
    std::uint8_t* out = s.row.data() + channels * std::size_t(x);
    // 0x80112233 is stored as 11 22 33 80 in hex; with three channels the 80 is dropped.
    out[0] = std::uint8_t(p >> 16);
    out[1] = std::uint8_t(p >> 8);
    out[2] = std::uint8_t(p);
    if (channels == 4) out[3] = std::uint8_t(p >> 24);
  }
  const int rc = spng_encode_row(s.ctx.get(), s.row.data(), s.row.size());
  // As in reading, SPNG_EOI is the normal answer to the last row only.
  if (rc != 0 && !(rc == SPNG_EOI && s.rowsWritten == s.height - 1)) return spngError("PNG encoder " + s.path, rc);
  // Only accepted rows count, so after a failed row finish reports missing rows instead of
  // success.
  ++s.rowsWritten;
  return okStatus();
}

Status RowWriter::finish() {
  State& s = *state_;
  if (!s.file) return Error{"PNG encoder " + s.path + ": already finished"};
  if (s.rowsWritten != s.height) return Error{"PNG encoder " + s.path + ": rows missing"};
  // The context goes before the stream it writes to is closed.
  s.ctx.reset();
  // Taken from its owner so that the result of fclose can be seen, which FileCloser ignores. The
  // empty pointer also marks the writer as finished, whether or not the close succeeds.
  std::FILE* raw = s.file.release();
  const bool writeFailed = std::ferror(raw) != 0;
  // Closing flushes the buffered bytes, so a full disk may show up only here. ferror is asked
  // beforehand because the stream is gone afterwards.
  const bool closeFailed = std::fclose(raw) != 0;
  if (writeFailed || closeFailed) return Error{"cannot write " + s.path + ": " + std::strerror(errno)};
  return okStatus();
}

Status encodeFile(const Image& image, const std::string& path, const EncodeOptions& options) {
  if (image.empty()) return Error{"cannot write an empty image to " + path};
  auto writer = RowWriter::create(path, image.width, image.height, options);
  if (!writer) return writer.error();
  for (std::int32_t y = 0; y < image.height; ++y)
    if (Status row = (*writer)->writeRow(image.row(y)); !row) return row;
  // Reached only when every row was accepted. After an earlier error the writer's destructor
  // closes the file, which stays incomplete on disk.
  return (*writer)->finish();
}

}  // namespace zov::PngCodec
