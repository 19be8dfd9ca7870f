#include "inputs/svga/svga_drawer.h"

#include <QPainter>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <thread>

#include "common/image_util.h"
#include "common/log_util.h"
#include "common/number_text.h"
#include "common/temp_dir_util.h"

namespace zov {
namespace {

constexpr std::string_view kMatteSuffix = ".matte";
constexpr std::string_view kProgressTag = "AnimTool";
constexpr unsigned kMaxWorkers = 8;
// What the drawing threads may hold in pictures together; one thread always
// runs. Well under what the whole conversion may hold: a 750 × 750 movie with
// mattes still draws on four threads.
constexpr std::uint64_t kPictureBudgetBytes = std::uint64_t(32) << 20;

bool isMatteKey(std::string_view key) {
  return key.size() >= kMatteSuffix.size() && key.substr(key.size() - kMatteSuffix.size()) == kMatteSuffix;
}

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// A transparent premultiplied picture, or an error when it cannot be allocated.
Result<QImage> newLayer(RenderLimits::PixelSize size) {
  QImage layer(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
  if (layer.isNull()) {
    return Error{"cannot allocate a picture of " + std::to_string(size.width) + " x " + std::to_string(size.height)};
  }
  return layer;
}

// What the drawing threads share: the next frame to take, the progress, and
// the failure of the lowest frame, as a single thread would meet it.
class FrameTally {
 public:
  explicit FrameTally(std::int32_t frameCount) : frameCount_(frameCount), failedFrame_(frameCount) {}

  // The next frame to draw; none once every frame is taken or one has failed.
  std::optional<std::int32_t> take() {
    if (stop_.load()) return std::nullopt;
    const std::int32_t index = next_.fetch_add(1);
    if (index >= frameCount_) return std::nullopt;
    return index;
  }

  // Counts a drawn frame and logs the progress, or keeps the failure.
  void record(std::int32_t index, const Status& result) {
    std::lock_guard guard(lock_);
    if (!result) {
      stop_ = true;
      if (index < failedFrame_) {
        failedFrame_ = index;
        failure_ = Error{"frame " + std::to_string(index) + ": " + result.error().text};
      }
      return;
    }
    ++done_;
    const std::int32_t percent = floatToInt(float(done_) / float(frameCount_) * 100.0f);
    LogUtil::logInfo(kProgressTag, "decode frames progress:" + std::to_string(percent) + "%");
  }

  // Read once every thread has ended.
  Status outcome() const {
    if (failure_) return *failure_;
    return okStatus();
  }

 private:
  const std::int32_t frameCount_;
  std::atomic<std::int32_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::int32_t done_ = 0;
  std::int32_t failedFrame_;
  std::optional<Error> failure_;
};

// Runs job on that many threads and returns once all have ended. They run in
// Qt's global pool: Qt splits large fills and image conversions across that
// pool, except from inside it, and frames drawn side by side gain nothing
// from that but contention. A single thread runs there too: a split scaled
// drawing can differ in its last bit from an unsplit one, and the files must
// not depend on the count. What the pool cannot take runs on this thread.
void runOnPool(unsigned threads, const std::function<void()>& job) {
  QThreadPool* pool = QThreadPool::globalInstance();
  std::latch finished{std::ptrdiff_t(threads)};
  unsigned started = 0;
  for (; pool && started < threads; ++started) {
    if (!pool->tryStart([&] {
          job();
          finished.count_down();
        })) {
      break;
    }
  }
  for (unsigned rest = started; rest < threads; ++rest) {
    job();
    finished.count_down();
  }
  finished.wait();
}

}  // namespace

// The drawing state of one thread: its canvas, its matte layers and the
// records of the frame it draws. Frames share nothing but the movie and the
// prepared setup, which are only read.
class SVGADrawer::FrameWorker {
 public:
  explicit FrameWorker(const SVGADrawer& drawer)
      : drawer_(drawer),
        sprites_(drawer.setup_),
        canvasPixels_(drawer.canvasSize_.width, drawer.canvasSize_.height),
        canvas_(premultipliedView(canvasPixels_)) {
    records_.reserve(drawer.movie_.spriteList.size());
    sprites_.keepHeldMasksIn(&heldMasks_);
  }

  Status draw(std::int32_t index) {
    std::fill(canvasPixels_.pixels.begin(), canvasPixels_.pixels.end(), 0u);
    masks_.clear();
    heldMasks_.clear();
    collectRecords(index);
    if (auto drawn = drawRecords(index); !drawn) return drawn;
    const std::string framePath = drawer_.framesDir_ + "/" + frameFileName(index);
    if (auto written = writeDrawnPng(canvasPixels_, framePath, drawer_.frameSpeed_); !written) return written;
    return writeMaskFrames(index);
  }

 private:
  // Sprites that have a key and a frame at this index, visible ones and
  // every matte (a matte shapes others whatever its own alpha).
  void collectRecords(std::int32_t index) {
    records_.clear();
    const auto& sprites = drawer_.movie_.spriteList;
    for (std::size_t s = 0; s < sprites.size(); ++s) {
      const SVGAVideoSpriteEntity& sprite = sprites[s];
      if (std::size_t(index) >= sprite.frames.size() || !sprite.imageKey) continue;
      const SVGAVideoSpriteFrameEntity& frame = sprite.frames[std::size_t(index)];
      if (!isMatteKey(*sprite.imageKey) && frame.alpha <= 0) continue;
      records_.push_back(SVGAFrameSprite{s, &sprite.matteKey, &*sprite.imageKey, &frame});
    }
  }

  // Record k closes a matte group when it is no matte itself, names a matte
  // and the next record names another one (or none, or there is none).
  bool isMatteEnd(std::size_t k) const {
    const SVGAFrameSprite& r = records_[k];
    if (isMatteKey(*r.imageKey) || !hasText(*r.matteKey)) return false;
    if (k + 1 == records_.size()) return true;
    const std::optional<std::string>& next = *records_[k + 1].matteKey;
    return !hasText(next) || *next != **r.matteKey;
  }

  // Without a matte first, every record is drawn in order, matte records as
  // ordinary sprites. With one, the sprites of a group (consecutive records
  // naming one matte) are drawn on a layer, which keeps them only where the
  // matte draws, and the layer then goes onto the canvas; matte records are
  // never drawn themselves.
  Status drawRecords(std::int32_t index) {
    if (records_.empty()) return okStatus();
    if (!isMatteKey(*records_.front().imageKey)) {
      for (const SVGAFrameSprite& r : records_) {
        if (auto drawn = sprites_.drawSprite(r, canvas_, index, masks_); !drawn) return drawn;
      }
      return okStatus();
    }
    mattes_.clear();
    const std::string* openGroup = nullptr;  // the matte key of the layer being filled
    for (std::size_t k = 0; k < records_.size(); ++k) {
      const SVGAFrameSprite& r = records_[k];
      if (isMatteKey(*r.imageKey)) {
        mattes_.insert_or_assign(*r.imageKey, &r);
        continue;
      }
      const bool grouped = hasText(*r.matteKey);
      // A group whose end never came (a matte record naming the same matte
      // broke the run) goes onto the canvas unmasked, as it was drawn.
      if (openGroup && (!grouped || **r.matteKey != *openGroup)) {
        if (auto flushed = flushGroup(nullptr, index); !flushed) return flushed;
        openGroup = nullptr;
      }
      if (grouped && !openGroup) {
        if (auto ready = clearLayer(groupLayer_); !ready) return ready;
        openGroup = &**r.matteKey;
      }
      sprites_.holdSilhouettes(grouped);
      const Status drawn = sprites_.drawSprite(r, grouped ? groupLayer_ : canvas_, index, masks_);
      sprites_.holdSilhouettes(false);
      if (!drawn) return drawn;
      if (isMatteEnd(k)) {
        const auto matte = mattes_.find(**r.matteKey);
        if (auto flushed = flushGroup(matte == mattes_.end() ? nullptr : matte->second, index); !flushed) {
          return flushed;
        }
        openGroup = nullptr;
      }
    }
    if (openGroup) return flushGroup(nullptr, index);
    return okStatus();
  }

  Status clearLayer(QImage& layer) {
    if (layer.isNull()) {
      auto made = newLayer(drawer_.canvasSize_);
      if (!made) return made.error();
      layer = std::move(*made);
    }
    layer.fill(Qt::transparent);
    return okStatus();
  }

  // Keeps the group layer, and the silhouettes its sprites drew, where the
  // matte's drawing has alpha (none: all of them) and composites the layer
  // onto the canvas.
  Status flushGroup(const SVGAFrameSprite* matte, std::int32_t index) {
    if (matte) {
      if (auto ready = clearLayer(matteLayer_); !ready) return ready;
      if (auto drawn = sprites_.drawMatte(*matte, matteLayer_, index, masks_); !drawn) return drawn;
      cutByMatte(groupLayer_);
    }
    {
      QPainter painter(&canvas_);
      painter.drawImage(QPoint(0, 0), groupLayer_);
    }
    return writeHeldMasks(matte != nullptr);
  }

  // Keeps the picture only where the matte layer has alpha; a silhouette is
  // the view box unscaled, the matte layer the canvas.
  void cutByMatte(QImage& picture) const {
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    if (picture.size() == matteLayer_.size()) {
      painter.drawImage(QPoint(0, 0), matteLayer_);
    } else {
      painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
      painter.drawImage(QRectF(0, 0, picture.width(), picture.height()), matteLayer_);
    }
  }

  Status writeHeldMasks(bool matted) {
    for (auto& [path, pixels] : heldMasks_) {
      if (matted) {
        QImage view = premultipliedView(pixels);
        cutByMatte(view);
      }
      if (auto written = writeDrawnPng(pixels, path); !written) return written;
    }
    heldMasks_.clear();
    return okStatus();
  }

  // The empty picture for every key no sprite drew in this frame.
  Status writeMaskFrames(std::int32_t index) {
    const std::string name = frameFileName(index);
    for (const DynamicMask& mask : drawer_.masks_) {
      if (masks_.contains(mask.key)) continue;
      if (auto written = ImageUtil::writePng(drawer_.emptyMask_, mask.folder + "/" + name, ImageUtil::PngSpeed::kFast);
          !written) {
        return written;
      }
    }
    return okStatus();
  }

  const SVGADrawer& drawer_;
  SpriteDrawer sprites_;
  Image canvasPixels_;
  QImage canvas_;
  QImage groupLayer_;
  QImage matteLayer_;
  std::vector<SVGAFrameSprite> records_;
  std::map<std::string_view, const SVGAFrameSprite*, std::less<>> mattes_;
  MaskTable masks_;
  HeldMasks heldMasks_;
};

SVGADrawer::SVGADrawer(const SVGAVideoEntity& entity, std::string cacheDir, KeyList imgKeys, KeyList txtKeys)
    : movie_(entity),
      cacheDir_(std::move(cacheDir)),
      framesDir_(cacheDir_ + "/" + std::string(TempDirUtil::kFramesDirName)),
      imageKeys_(std::move(imgKeys)),
      textKeys_(std::move(txtKeys)) {
  TempDirUtil::ensureDirs(framesDir_);
  const auto addFolders = [this](const KeyList& keys, std::string_view prefix, bool isText) {
    if (!keys) return;
    for (const std::string& key : *keys) {
      try {
        masks_.push_back(DynamicMask{key, TempDirUtil::subDir(key, cacheDir_, prefix), isText});
      } catch (const std::exception& e) {
        if (!folderError_) folderError_ = Error{e.what()};
      }
    }
  };
  addFolders(imageKeys_, TempDirUtil::kImageMaskPrefix, false);
  addFolders(textKeys_, TempDirUtil::kTextMaskPrefix, true);
}

SVGADrawer::~SVGADrawer() = default;

int SVGADrawer::drawAllFrames(CommonArg& arg) {
  // Small, silent movies without dynamic items are drawn enlarged.
  float factor = 1.0f;
  const std::int32_t viewWidth = doubleToInt(movie_.videoSize.width);
  const std::int32_t viewHeight = doubleToInt(movie_.videoSize.height);
  if (isSmallPlainAnimation(viewWidth, viewHeight, !arg.audioList.empty(), arg.isZuxx) && arg.hdrScaleFactor > 1.0f) {
    factor = arg.hdrScaleFactor;
    arg.hdrUpscaled = true;
  }
  LogUtil::logInfo(kTag,
                   "extract frames to zov res [" + floatText(factor) + "] [" + boolText(arg.hdrUpscaled) + "] ......");

  const auto fail = [this](const std::string& reason, bool drawingFailed = true) {
    LogUtil::logError(kTag, "drawAllFrames fail: " + reason);
    failed_ = drawingFailed;
    return 0;
  };
  try {
    if (folderError_) return fail(folderError_->text);
    const std::int32_t frameCount = std::min(movie_.frames, std::int32_t(kMaxFrameCount));
    if (frameCount < 1) return fail(arg.svgaFilePath.value_or("") + ": the movie has no frames", false);
    if (movie_.frames > frameCount) {
      LogUtil::logWarning(kTag, "the movie has " + std::to_string(movie_.frames) + " frames, only the first " +
                                    std::to_string(frameCount) + " are drawn");
    }
    if (auto prepared = prepare(factor); !prepared) return fail(prepared.error().text);
    if (auto drawn = drawFrames(frameCount, workersFor(frameCount)); !drawn) return fail(drawn.error().text);
    return frameCount;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Status SVGADrawer::prepare(float factor) {
  const SVGASize& view = movie_.videoSize;
  auto canvas = RenderLimits::scaledSize(view.width, view.height, factor, "the frame canvas", maxCanvasSide_);
  if (!canvas) return canvas.error();
  auto mask = RenderLimits::scaledSize(view.width, view.height, 1.0, "the mask frame", maxCanvasSide_);
  if (!mask) return mask.error();
  canvasSize_ = *canvas;
  // The frames are read back at once by the engine.
  frameSpeed_ = ImageUtil::workFrameSpeed(canvas->width, canvas->height, movie_.frames, false);

  setup_ = DrawSetup();
  setup_.antiAlias = movie_.antiAlias;
  setup_.maskSize = *mask;
  setup_.layout.fitCenter(view.width, view.height, factor);
  if (!masks_.empty()) emptyMask_ = Image(mask->width, mask->height);

  // Bitmaps are premultiplied once, for all frames and threads; one that no
  // sprite shows is left alone.
  std::map<std::string_view, QImage, std::less<>> bitmaps;
  setup_.sprites.resize(movie_.spriteList.size());
  hasMattes_ = false;
  for (std::size_t s = 0; s < movie_.spriteList.size(); ++s) {
    const auto& key = movie_.spriteList[s].imageKey;
    if (!key) continue;
    SpriteArt& art = setup_.sprites[s];
    const bool matte = isMatteKey(*key);
    hasMattes_ = hasMattes_ || matte;
    // A matte shows the bitmap stored under its key without the suffix.
    const std::string_view bitmapKey =
        matte ? std::string_view(*key).substr(0, key->size() - kMatteSuffix.size()) : std::string_view(*key);
    if (const auto found = movie_.imageMap.find(bitmapKey); found != movie_.imageMap.end() && !found->second.empty()) {
      auto [cached, fresh] = bitmaps.try_emplace(found->first);
      if (fresh) {
        const Image& image = found->second;
        cached->second = QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                                qsizetype(image.width) * 4, QImage::Format_ARGB32)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (cached->second.isNull()) return Error{"cannot prepare the image \"" + found->first + "\""};
      }
      art.bitmap = cached->second;
    }
    // Image keys come first in the list, so a key in both lists is an image.
    const auto dynamic =
        std::find_if(masks_.begin(), masks_.end(), [&](const DynamicMask& m) { return m.key == *key; });
    if (dynamic != masks_.end()) art.mask = &*dynamic;
  }
  return okStatus();
}

unsigned SVGADrawer::workersFor(std::int32_t frameCount) const {
  unsigned workers = workerCount_;
  if (workers == 0) {
    const std::uint64_t canvasBytes = std::uint64_t(canvasSize_.width) * std::uint64_t(canvasSize_.height) * 4;
    const std::uint64_t maskBytes = std::uint64_t(setup_.maskSize.width) * std::uint64_t(setup_.maskSize.height) * 4;
    const std::uint64_t perWorker = canvasBytes * (hasMattes_ ? 3 : 1) + (masks_.empty() ? 0 : maskBytes);
    const std::uint64_t affordable =
        std::max<std::uint64_t>(1, kPictureBudgetBytes / std::max<std::uint64_t>(1, perWorker));
    workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
    workers = unsigned(std::min<std::uint64_t>(workers, affordable));
  }
  return std::clamp<unsigned>(workers, 1u, unsigned(std::max(frameCount, 1)));
}

Status SVGADrawer::drawFrames(std::int32_t frameCount, unsigned workers) {
  FrameTally tally(frameCount);
  runOnPool(workers, [&]() noexcept {
    std::optional<FrameWorker> worker;
    while (const std::optional<std::int32_t> index = tally.take()) {
      try {
        if (!worker) worker.emplace(*this);
        tally.record(*index, worker->draw(*index));
      } catch (const std::exception& e) {
        tally.record(*index, Error{e.what()});
      } catch (...) {
        tally.record(*index, Error{"unknown error"});
      }
    }
  });
  return tally.outcome();
}

}  // namespace zov
