/*
 * Draws test pictures by formula and turns them into the two benchmark inputs. One path computes
 * disc frames on several threads and writes each straight to a PNG. The other encodes a few blobs
 * to PNG through a scratch file, embeds them in one protobuf message with the sprites, then
 * serializes, compresses and writes it. Nothing is random, so equal arguments give the same
 * pictures and the same motion.
 */
#include "bench_inputs.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/file_util.h"
#include "common/frame_file_name.h"
#include "common/image_util.h"
#include "svga_movie.pb.h"

namespace zov::bench {
namespace {

constexpr double kTau = 6.283185307179586;

Image discFrame(int w, int h, int index, int count) {
  Image image(w, h);
  // t stops one step short of 1, so the frame after the last would equal frame 0 and the motion
  // loops without a jump.
  const double t = index / double(count);
  const double cx = w / 2.0 + w / 4.0 * std::cos(kTau * t), cy = h / 2.0 + h / 4.0 * std::sin(kTau * t);
  // The radius swings twice per loop; at w = 640 it runs between 140 and 260 pixels.
  const double radius = (200 + 60 * std::sin(2 * kTau * t)) * w / 640.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = std::hypot(x - cx, y - cy) / radius;
      // Outside the disc 1 - d is negative. The clamp must come before the cast, since converting
      // a negative double to an unsigned type is undefined.
      const auto a = std::uint32_t(std::clamp(255.0 * (1.0 - d), 0.0, 255.0));
      image.set(x, y, packArgb(a, 255, 60 + 150 * x / w, 40 + 200 * y / h));
    }
  return image;
}

// Gets the encoded bytes by writing the picture to scratch and reading it back. The file is
// removed afterwards, so successive calls can share one path.
std::vector<std::uint8_t> pngBytes(const Image& image, const std::string& scratch) {
  if (!ImageUtil::writePng(image, scratch)) throw std::runtime_error("cannot write " + scratch);
  auto bytes = readFileBytes(scratch);
  if (!bytes) throw std::runtime_error(bytes.error().text);
  std::filesystem::remove(scratch);
  return *bytes;
}

}  // namespace

Image softBlob(int size, std::uint32_t seed) {
  Image image(size, size);
  const double c = size / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x - c, y - c) / c;
      if (d >= 1) continue;
      // Opaque out to d = 0.75, then a linear fall to the rim: d = 0.875 gives 0.5 * 255, cut to
      // 127.
      const auto a = std::uint32_t(std::min(1.0, (1 - d) * 4) * 255);
      image.set(x, y, packArgb(a, (seed * 37 + x) & 0xFF, (seed * 91 + y) & 0xFF, (seed * 13 + x + y) & 0xFF));
    }
  return image;
}

namespace {

void setColour(svga2zov::ShapeEntity::RGBAColor* c, std::uint32_t argb) {
  c->set_r(float(redOf(argb)) / 255.0f);
  c->set_g(float(greenOf(argb)) / 255.0f);
  c->set_b(float(blueOf(argb)) / 255.0f);
  c->set_a(float(alphaOf(argb)) / 255.0f);
}

void setShape(svga2zov::ShapeEntity* shape, int sprite) {
  // The product wraps at 32 bits and the shift leaves 24, so alpha stays 0xFF; sprite 1 gets
  // 0xFF9E3779.
  const std::uint32_t colour = 0xFF000000u | (std::uint32_t(sprite) * 2654435761u >> 8);
  auto* style = shape->mutable_styles();
  switch (sprite % 3) {
    case 0: {
      shape->set_type(svga2zov::ShapeEntity::ELLIPSE);
      auto* e = shape->mutable_ellipse();
      e->set_x(0), e->set_y(0), e->set_radiusx(float(30 + sprite % 20)), e->set_radiusy(float(20 + sprite % 15));
      setColour(style->mutable_fill(), colour);
      setColour(style->mutable_stroke(), 0xFF202020);
      style->set_strokewidth(2);
      break;
    }
    case 1: {
      shape->set_type(svga2zov::ShapeEntity::RECT);
      auto* r = shape->mutable_rect();
      r->set_x(-25), r->set_y(-15), r->set_width(50), r->set_height(30), r->set_cornerradius(6);
      setColour(style->mutable_fill(), colour);
      break;
    }
    default:
      shape->set_type(svga2zov::ShapeEntity::SHAPE);
      shape->mutable_shape()->set_d("M-30 0 C-30 -40 30 -40 30 0 C30 40 -30 40 -30 0 Z M-10 0 L10 0 L0 15 Z");
      // The mask lowers only alpha, to 0x80, so the fill is half transparent under an opaque
      // outline of the same colour.
      setColour(style->mutable_fill(), colour & 0x80FFFFFF);
      setColour(style->mutable_stroke(), colour);
      style->set_strokewidth(4);
      break;
  }
}

}  // namespace

void writeDiscFrames(const std::string& dir, int w, int h, int count) {
  std::filesystem::create_directories(dir);
  // hardware_concurrency may return 0; the lower bound keeps the stride below from being zero and
  // the loop from never ending.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::jthread> makers;
  for (unsigned k = 0; k < threads; ++k)
    makers.emplace_back([=] {
      // Each thread takes every threads-th frame, so no two write the same file. The jthreads join
      // when makers is destroyed, so the frames are complete on return.
      for (int i = int(k); i < count; i += int(threads)) {
        if (!ImageUtil::writePng(discFrame(w, h, i, count), dir + "/" + frameFileName(i))) std::abort();
      }
    });
}

void writeSyntheticSvga(const std::string& path, int side, int frames) {
  svga2zov::MovieEntity movie;
  movie.set_version("2.0");
  auto* params = movie.mutable_params();
  params->set_viewboxwidth(float(side));
  params->set_viewboxheight(float(side));
  params->set_fps(25);
  params->set_frames(frames);
  for (int k = 0; k < 4; ++k) {
    const auto bytes = pngBytes(softBlob(64 + 32 * k, std::uint32_t(k)), path + ".blob.png");
    (*movie.mutable_images())["bitmap" + std::to_string(k)] = std::string(bytes.begin(), bytes.end());
  }

  const auto addSprite = [&](const std::string& key, const std::string& matte, int index, bool bitmap) {
    auto* sprite = movie.add_sprites();
    sprite->set_imagekey(key);
    if (!matte.empty()) sprite->set_mattekey(matte);
    for (int f = 0; f < frames; ++f) {
      auto* frame = sprite->add_frames();
      // Using the index as a phase offset keeps sprites from moving in step.
      const double t = f * 0.05 + index;
      frame->set_alpha(float(0.6 + 0.4 * std::sin(t)));
      frame->mutable_layout()->set_width(96);
      frame->mutable_layout()->set_height(96);
      const double r = 80 + (index * 7) % 250, angle = (f * 3.0 + index) * kTau / 360.0;
      const double s = 0.8 + 0.3 * std::sin(t * 0.7);
      auto* m = frame->mutable_transform();
      // Rotation times uniform scale: 3 degrees per frame, with s between 0.5 and 1.1.
      m->set_a(float(s * std::cos(angle))), m->set_b(float(s * std::sin(angle)));
      m->set_c(float(-s * std::sin(angle))), m->set_d(float(s * std::cos(angle)));
      m->set_tx(float(side / 2.0 + r * std::cos(t))), m->set_ty(float(side / 2.0 + r * std::sin(t)));
      // Indices ending in 5 are multiples of 5, which the loop below makes bitmaps, so the clip
      // path falls on bitmap sprites.
      if (index % 10 == 5) frame->set_clippath("M-40 -40 L40 -40 Q60 0 40 40 L-40 40 Z");
      if (!bitmap) setShape(frame->add_shapes(), index);
    }
  };
  addSprite("ring.matte", "", 0, false);
  for (int i = 1; i < 200; ++i) {
    const bool bitmap = i % 5 < 2;
    addSprite(bitmap ? "bitmap" + std::to_string(i % 4) : "vector" + std::to_string(i), i <= 10 ? "ring.matte" : "", i,
              bitmap);
  }

  const std::string message = movie.SerializeAsString();
  // compressBound gives the worst-case size for the buffer. compress2 then overwrites size with
  // the real length, which is why the write uses size and not packed.size().
  uLongf size = compressBound(uLong(message.size()));
  std::vector<Bytef> packed(size);
  if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(message.data()), uLong(message.size()), 6) != Z_OK)
    throw std::runtime_error("cannot compress the movie");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), std::streamsize(size));
}

}  // namespace zov::bench
