#include "inputs/svga/sprite_drawer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/image_util.h"
#include "common/number_text.h"
#include "inputs/svga/svga_number.h"
#include "inputs/svga/svga_path.h"
#include "inputs/svga/vector_path.h"

namespace zov {
namespace {

bool isFinite(const QTransform& m) {
  return std::isfinite(m.m11()) && std::isfinite(m.m12()) && std::isfinite(m.m21()) && std::isfinite(m.m22()) &&
         std::isfinite(m.dx()) && std::isfinite(m.dy());
}

bool isFinite(const VectorPath& path) {
  for (const VectorPath::Element& e : path.elements()) {
    for (const PathPoint& p : e.points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    }
  }
  return true;
}

// The constant alpha a sprite is composited with; the compositing rule takes
// only values within 0..1, so anything else fails the drawing.
Result<float> compositeAlpha(const SVGAFrameSprite& record) {
  const float alpha = toSingle(record.frame->alpha);
  if (!(alpha >= 0.0f && alpha <= 1.0f)) {
    return Error{"sprite \"" + *record.imageKey + "\" has the alpha " + floatText(alpha) + ", outside 0..1"};
  }
  return alpha;
}

void setQuality(QPainter& painter, bool antiAlias, bool images) {
  painter.setRenderHint(QPainter::Antialiasing, antiAlias);
  if (images) painter.setRenderHint(QPainter::SmoothPixmapTransform, antiAlias);
}

// Qt measures the miter limit from the join point in pen widths, half of the
// miter-length-to-width ratio that stroke styles are usually given in.
constexpr double kMiterLimitRatio = 10.0;

}  // namespace

// The frame's clip path under the frame matrix, parsed and transformed only
// when a drawing first needs it.
class SpriteDrawer::Clip {
 public:
  enum class State { kNone, kReady, kUnusable };

  Clip(const std::optional<SVGAPath>& source, const QTransform& matrix) : source_(source), matrix_(matrix) {}

  // kUnusable when the transformed path holds NaN or an infinite value:
  // drawings under such a clip are skipped. Fails on path data that cannot
  // be drawn (a line before any move).
  Result<State> prepare() {
    if (!state_) {
      if (!source_) {
        state_ = State::kNone;
      } else {
        // A parse of our own: the movie is shared by the drawing threads and
        // its path keeps what it parsed.
        SVGAPath data(source_->text());
        auto built = data.buildPath();
        if (!built) return Error{"clip path: " + built.error().text};
        const VectorPath placed = (*built)->transformed(matrix_);
        if (isFinite(placed)) {
          path_ = placed.toPainterPath();
          state_ = State::kReady;
        } else {
          state_ = State::kUnusable;
        }
      }
    }
    return *state_;
  }

  // Sets or clears the clip on a painter whose transform is the identity;
  // false when the drawing is to be skipped.
  Result<bool> apply(QPainter& painter) {
    auto state = prepare();
    if (!state) return state.error();
    switch (*state) {
      case State::kNone: painter.setClipping(false); return true;
      case State::kReady: painter.setClipPath(path_); return true;
      case State::kUnusable: return false;
    }
    return false;
  }

 private:
  const std::optional<SVGAPath>& source_;
  QTransform matrix_;
  std::optional<State> state_;
  QPainterPath path_;
};

QImage premultipliedView(Image& pixels) {
  return QImage(reinterpret_cast<uchar*>(pixels.pixels.data()), pixels.width, pixels.height,
                qsizetype(pixels.width) * 4, QImage::Format_ARGB32_Premultiplied);
}

Status writeDrawnPng(Image& pixels, const std::string& path, ImageUtil::PngSpeed speed) {
  for (std::uint32_t& p : pixels.pixels) {
    if (const std::uint32_t a = p >> 24; a != 0 && a != 255) p = qUnpremultiply(p);
  }
  return ImageUtil::writePng(pixels, path, speed);
}

SpriteDrawer::SpriteDrawer(const DrawSetup& setup) : setup_(setup) {}

Status SpriteDrawer::drawSprite(const SVGAFrameSprite& record, QImage& surface, std::int32_t frameIndex,
                                MaskTable& masks) {
  return draw(record, surface, frameIndex, masks, false);
}

Status SpriteDrawer::drawMatte(const SVGAFrameSprite& record, QImage& surface, std::int32_t frameIndex,
                               MaskTable& masks) {
  return draw(record, surface, frameIndex, masks, true);
}

Status SpriteDrawer::draw(const SVGAFrameSprite& record, QImage& surface, std::int32_t frameIndex, MaskTable& masks,
                          bool asMatte) {
  const QTransform frame = frameMatrix(record.frame->transform, setup_.layout);
  // Qt's rasteriser has no defined behaviour for such coordinates.
  if (!isFinite(frame)) return okStatus();
  Clip clip(record.frame->maskPath, frame);
  if (auto drawn = drawBitmap(record, surface, frame, clip, frameIndex, masks, asMatte); !drawn) return drawn;
  return drawShapes(record, surface, frame, clip);
}

Status SpriteDrawer::drawBitmap(const SVGAFrameSprite& record, QImage& surface, const QTransform& frame, Clip& clip,
                                std::int32_t frameIndex, MaskTable& masks, bool asMatte) {
  const SpriteArt& art = setup_.sprites[record.sprite];
  if (art.bitmap.isNull()) return okStatus();
  // The layout size scales the bitmap in the sprite's own space, before the
  // frame matrix: the sprite's translation stays unscaled.
  const QTransform layout = QTransform::fromScale(record.frame->layout.width / art.bitmap.width(),
                                                  record.frame->layout.height / art.bitmap.height());
  const QTransform place = layout * frame;
  if (art.mask) {
    auto drawOnFrame = drawDynamicMask(art, record, place, clip, frameIndex, masks);
    if (!drawOnFrame) return drawOnFrame.error();
    if (!*drawOnFrame && !asMatte) return okStatus();
  }
  auto alpha = compositeAlpha(record);
  if (!alpha) return alpha.error();
  // A transform that collapses the plane covers no area; Qt would sample
  // such an image through a substitute inverse.
  if (!isFinite(place) || !place.isInvertible()) return okStatus();

  QPainter painter(&surface);
  setQuality(painter, setup_.antiAlias, true);
  painter.setOpacity(*alpha);
  auto clipped = clip.apply(painter);
  if (!clipped) return clipped.error();
  if (!*clipped) return okStatus();
  painter.setTransform(place);
  painter.drawImage(QPointF(0, 0), art.bitmap);
  return okStatus();
}

Result<bool> SpriteDrawer::drawDynamicMask(const SpriteArt& art, const SVGAFrameSprite& record, const QTransform& place,
                                           Clip& clip, std::int32_t frameIndex, MaskTable& masks) {
  const DynamicMask& mask = *art.mask;
  auto clipState = clip.prepare();
  if (!clipState) return clipState.error();
  // Skipped silhouettes leave the key to the empty mask frame.
  if (!isFinite(place) || *clipState == Clip::State::kUnusable) return mask.isText;
  masks.insert(mask.key);

  if (maskPixels_.empty()) maskPixels_ = Image(setup_.maskSize.width, setup_.maskSize.height);
  else std::fill(maskPixels_.pixels.begin(), maskPixels_.pixels.end(), 0u);
  auto alpha = compositeAlpha(record);
  if (!alpha) return alpha.error();
  {
    QImage view = premultipliedView(maskPixels_);
    QPainter painter(&view);
    setQuality(painter, setup_.antiAlias, true);
    painter.setOpacity(*alpha);
    if (auto clipped = clip.apply(painter); !clipped) return clipped.error();
    if (place.isInvertible()) {
      // The silhouette is the bitmap's whole rectangle in opaque black,
      // whatever its pixels.
      painter.setTransform(place);
      painter.fillRect(QRectF(0, 0, art.bitmap.width(), art.bitmap.height()), QColor(0, 0, 0, 255));
    }
  }
  const std::string path = mask.folder + "/" + frameFileName(frameIndex);
  if (held_ && holding_) {
    held_->insert_or_assign(path, maskPixels_);
    return mask.isText;
  }
  if (held_) held_->erase(path);
  if (auto written = writeDrawnPng(maskPixels_, path); !written) return written.error();
  return mask.isText;
}

Status SpriteDrawer::drawShapes(const SVGAFrameSprite& record, QImage& surface, const QTransform& frame, Clip& clip) {
  const auto& shapes = *record.frame->shapes;
  if (shapes.empty()) return okStatus();
  std::optional<QPainter> painter;
  for (const SVGAVideoShapeEntity& shape : shapes) {
    auto outline = shape.buildShapePath();
    if (!outline) return Error{"shape of sprite \"" + *record.imageKey + "\": " + outline.error().text};
    auto alpha = compositeAlpha(record);
    if (!alpha) return alpha.error();
    if (!shape.styles || outline->empty()) continue;  // a shape without a style paints nothing
    const SVGAShapeStyle& style = *shape.styles;
    // The shape's own transform first, then the frame matrix.
    const QTransform place = shape.transform ? *shape.transform * frame : frame;
    if (!isFinite(place)) continue;
    outline->transform(place);
    if (!isFinite(*outline)) continue;

    if (!painter) {
      painter.emplace(&surface);
      setQuality(*painter, setup_.antiAlias, false);
    }
    painter->setOpacity(*alpha);
    const QPainterPath path = outline->toPainterPath();
    if (style.fill != 0) {
      auto clipped = clip.apply(*painter);
      if (!clipped) return clipped.error();
      if (*clipped) painter->fillPath(path, QBrush(QColor::fromRgba(style.fill)));
    }
    if (style.strokeWidth > 0) {
      // Without a stroke colour the pen takes the fill colour, or the opaque
      // white a new drawing context starts with.
      const std::uint32_t colour = style.stroke != 0 ? style.stroke : style.fill != 0 ? style.fill : 0xFFFFFFFFu;
      const float width = toSingle(double(matrixScale(frame, setup_.layout)) * style.strokeWidth);
      if (!std::isfinite(width)) continue;
      QPen pen(QColor::fromRgba(colour));
      pen.setWidthF(width);  // 0 strokes the thinnest line
      pen.setCapStyle(Qt::SquareCap);
      // Past the limit a corner is cut to a bevel rather than drawn as a spike.
      pen.setJoinStyle(Qt::SvgMiterJoin);
      pen.setMiterLimit(kMiterLimitRatio / 2);
      auto clipped = clip.apply(*painter);
      if (!clipped) return clipped.error();
      if (*clipped) painter->strokePath(path, pen);
    }
  }
  return okStatus();
}

}  // namespace zov
