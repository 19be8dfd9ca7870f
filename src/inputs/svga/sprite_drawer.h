// Drawing one sprite of one frame: its bitmap and its vector shapes onto a
// surface, and, for a sprite whose key is a dynamic item, its silhouette into
// that key's mask frame. Used by SVGADrawer, one SpriteDrawer per drawing
// thread; private to the renderer.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/frame_file_name.h"
#include "common/image.h"
#include "common/image_util.h"
#include "common/result.h"
#include "inputs/svga/frame.h"
#include "inputs/svga/render_limits.h"
#include "inputs/svga/scale_layout.h"

namespace zov {

// One sprite taken into the frame being drawn. The pointers lead into the
// movie, which outlives every record.
struct SVGAFrameSprite {
  std::size_t sprite = 0;  // index in the movie's sprite list
  const std::optional<std::string>* matteKey = nullptr;
  const std::string* imageKey = nullptr;
  const SVGAVideoSpriteFrameEntity* frame = nullptr;
};

// A dynamic item a sprite's key names.
struct DynamicMask {
  std::string key;
  std::string folder;   // absolute; the silhouettes "%03d.png" go here
  bool isText = false;  // a text item keeps its bitmap on the frame too
};

// What every frame shares, prepared once per movie and only read while drawing.
struct SpriteArt {
  QImage bitmap;  // premultiplied ARGB; null when the movie has no image for the key
  const DynamicMask* mask = nullptr;
};

struct DrawSetup {
  bool antiAlias = true;
  ScaleLayout layout;
  RenderLimits::PixelSize maskSize;  // the view box, unscaled
  std::vector<SpriteArt> sprites;    // by sprite index
};

// The keys whose silhouette was written in the current frame.
using MaskTable = std::set<std::string, std::less<>>;

// Silhouettes drawn but not written yet, premultiplied, by file path.
using HeldMasks = std::map<std::string, Image, std::less<>>;

// A QImage drawing straight into the pixels of an Image (which must keep its
// size while the QImage lives), as premultiplied ARGB.
QImage premultipliedView(Image& pixels);

// Turns pixels drawn premultiplied back into straight ARGB, in place, and
// writes them as a PNG file (replacing one that exists).
Status writeDrawnPng(Image& pixels, const std::string& path, ImageUtil::PngSpeed speed = ImageUtil::PngSpeed::kFast);

class SpriteDrawer {
 public:
  explicit SpriteDrawer(const DrawSetup& setup);

  // Draws the record's bitmap and then its shapes onto the surface
  // (premultiplied ARGB). A sprite whose frame matrix holds NaN or an
  // infinite value draws nothing; so does any one drawing whose own matrix,
  // path or pen width does. Fails on a frame alpha outside 0..1, on clip or
  // shape path data that cannot be drawn, and when a silhouette cannot be
  // written.
  Status drawSprite(const SVGAFrameSprite& record, QImage& surface, std::int32_t frameIndex, MaskTable& masks);
  // A matte shows its bitmap on the surface even when its key is a dynamic
  // image item: the layer it draws decides what its group keeps.
  Status drawMatte(const SVGAFrameSprite& record, QImage& surface, std::int32_t frameIndex, MaskTable& masks);
  // Where silhouettes wait while holding is on, instead of going into their
  // files, so that a matte can still cut them; a silhouette written later
  // for the same file drops the held one.
  void keepHeldMasksIn(HeldMasks* held) { held_ = held; }
  void holdSilhouettes(bool hold) { holding_ = hold; }

 private:
  class Clip;

  Status draw(const SVGAFrameSprite& record, QImage& surface, std::int32_t frameIndex, MaskTable& masks, bool asMatte);
  Status drawBitmap(const SVGAFrameSprite& record, QImage& surface, const QTransform& frame, Clip& clip,
                    std::int32_t frameIndex, MaskTable& masks, bool asMatte);
  // True when the bitmap is to be drawn onto the surface as well.
  Result<bool> drawDynamicMask(const SpriteArt& art, const SVGAFrameSprite& record, const QTransform& place, Clip& clip,
                               std::int32_t frameIndex, MaskTable& masks);
  Status drawShapes(const SVGAFrameSprite& record, QImage& surface, const QTransform& frame, Clip& clip);

  const DrawSetup& setup_;
  Image maskPixels_;  // the silhouette frame, allocated at first use
  HeldMasks* held_ = nullptr;
  bool holding_ = false;
};

}  // namespace zov
