#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "common/file_util.h"
#include "common/frame_file_name.h"
#include "common/image_util.h"
#include "common/json_util.h"
#include "common/log_util.h"
#include "common/number_text.h"
#include "common/path_text.h"
#include "common/process_util.h"
#include "common/temp_dir_util.h"
#include "common/tool_pause.h"
#include "common/work_area.h"
#include "inputs/input_readers.h"
#include "inputs/lottie_anim.h"
#include "inputs/webp_canvas.h"

namespace zov::LottieCache {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTag = "LottieCache";
constexpr std::string_view kCopyName = "lottieFrames.json";
constexpr std::string_view kFramesName = "lottieFrames";
constexpr std::string_view kRawName = "lottieFramesRaw";
constexpr std::string_view kCorrectedName = "lottieFramesCorrected";

// What the document road and the frame road share: the input and its work folder.
struct Work {
  std::string input;
  std::string dir;
  std::string sub(std::string_view name) const { return dir + "/" + std::string(name); }
};

[[noreturn]] void fail(const Work& work, const std::string& cause) {
  throw std::runtime_error(work.input + ": " + cause);
}

// Every canvas that passes requireCanvas is one a WebpCanvas may hold.
static_assert(kMaxCanvasSide <= WebpCanvas::kMaxSide &&
              std::int64_t(kMaxCanvasSide) * kMaxCanvasSide <= WebpCanvas::kMaxPixels);

void requireCanvas(std::int32_t w, std::int32_t h, const std::string& what) {
  if (w < 1 || h < 1 || w > kMaxCanvasSide || h > kMaxCanvasSide)
    throw std::runtime_error(what + ": the canvas " + std::to_string(w) + " x " + std::to_string(h) +
                             " is outside 1 to " + std::to_string(kMaxCanvasSide) + " pixels a side");
}

// Refused before anything is read or copied: a document beyond the limit costs
// gigabytes to parse.
void requireDocumentSize(const Work& work) {
  std::error_code ec;
  const std::uintmax_t bytes = fs::file_size(work.input, ec);
  if (!ec && bytes > kMaxDocumentBytes)
    fail(work, "the document is " + std::to_string(bytes) + " bytes, more than the limit of " +
                   std::to_string(kMaxDocumentBytes) + " bytes");
}

// The document as UTF-8 text: a malformed byte is an error, never repaired.
std::string readDocument(const Work& work, const std::string& copy) {
  auto bytes = readFileBytes(copy, kMaxDocumentBytes);
  if (!bytes) fail(work, bytes.error().text);
  std::string text(bytes->begin(), bytes->end());
  if (!isValidUtf8(text)) fail(work, "the document is not valid UTF-8");
  return text;
}

// A picture named relative to the document's folder: resolved with every link
// followed, and whether it stays strictly inside that folder both as written
// and where its links lead.
struct PicturePath {
  std::string path;
  bool inside = false;
};
PicturePath picturePath(const Work& work, const std::string& relative) {
  const std::string folder = parentPath(work.input);
  const std::string base = resolvedPath(folder.empty() ? "." : folder);
  const std::string written = resolvedPath(folder.empty() ? relative : folder + "/" + relative);
  std::error_code baseError, pathError;
  const std::string realBase = fs::weakly_canonical(base, baseError).string();
  std::string path = fs::weakly_canonical(written, pathError).string();
  const bool inside = !baseError && !pathError && written != base && isWithin(written, base) && path != realBase &&
                      isWithin(path, realBase);
  return {std::move(path), inside};
}

// The pictures a document names by file lie beside it, and the converter
// reads the copy in the work folder: each one inside the document's folder is
// copied to the same place beside the copy, or the product would lose it.
void copyExternalPictures(const Work& work, const nlohmann::json& doc) {
  const auto assets = doc.is_object() ? doc.find("assets") : doc.end();
  if (!doc.is_object() || assets == doc.end() || !assets->is_array()) return;
  const std::string workDir = resolvedPath(work.dir);
  for (const nlohmann::json& asset : *assets) {
    if (!asset.is_object()) continue;
    const auto text = [&](const char* key) {
      const auto it = asset.find(key);
      return it != asset.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string p = text("p");
    if (p.empty() || p.starts_with("data:")) continue;
    const std::string relative = text("u") + p;
    if (relative.find('\0') != std::string::npos) continue;
    const auto [source, sourceInside] = picturePath(work, relative);
    const std::string target = resolvedPath(work.dir + "/" + relative);
    std::error_code ec;
    const fs::file_status status = fs::status(source, ec);
    if (!fs::exists(status)) continue;  // the converter reports what it misses
    if (!fs::is_regular_file(status)) {
      LogUtil::logWarning(kTag, "the image \"" + relative + "\" is not a regular file and is left out");
      continue;
    }
    // The work folder's own names (the copy, the frames folders, the product) are never written over.
    const bool inside = isWithin(target, workDir) && target.size() > workDir.size() + 1;
    const bool reserved = inside && std::string_view(target).substr(workDir.size() + 1).starts_with(kFramesName);
    if (!sourceInside || !inside || reserved) {
      LogUtil::logWarning(kTag, "the image \"" + relative + "\" lies outside the document's folder and is left out");
      continue;
    }
    WorkArea::makeFolders([&] { fs::create_directories(fs::path(target).parent_path(), ec); });
    if (!ec) fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) fail(work, "cannot copy the image " + source + ": " + ec.message());
  }
}

int convertWhole(const Work& work, const CommonArg& arg) {
  auto code = ProcessUtil::run({textOrNull(arg.converterCmd), work.sub(kCopyName), std::to_string(arg.fps)});
  if (!code) fail(work, code.error().text);
  const bool ok = *code == 0;
  LogUtil::logInfo(kTag, std::string("createZov result=") + (ok ? "success" : "fail"));
  ToolPause::pause();
  return ok ? 1 : -1;
}

// An external picture lies at the document's folder + u + p; it must stay inside that folder.
std::string externalPicturePath(const Work& work, const LottieAsset& asset) {
  const std::string relative = asset.u.value_or("") + asset.p.value_or("");
  requireNoNul(relative);
  const auto picture = picturePath(work, relative);
  if (!picture.inside) fail(work, "the image \"" + relative + "\" lies outside the document's folder");
  return picture.path;
}

// A picture is drawn unscaled on the canvas: a header that claims far more
// than the canvas is refused before a pixel is decoded.
void requireClaimFits(const Work& work, const LottieAnim& anim, const std::optional<ImageUtil::PictureSize>& size,
                      const std::string& what) {
  if (!size) return;  // no header to trust; the decoder says what is wrong
  if (Status fits = ImageUtil::checkClaimedSize(*size, anim.w, anim.h); !fits)
    fail(work, what + " " + fits.error().text);
}

Image readPicture(const Work& work, const LottieAnim& anim, const LottieAsset& asset, const std::string& frameName) {
  const std::string id = asset.id.value_or("");
  if (!asset.isEmbeddedPng()) {
    const std::string path = externalPicturePath(work, asset);
    const std::string what = "the image " + path + " of asset \"" + id + "\"";
    std::optional<ImageUtil::PictureFile> picture = ImageUtil::PictureFile::open(path);
    requireClaimFits(work, anim, picture ? std::optional(picture->size()) : std::nullopt, what);
    auto image = picture ? picture->decode() : ImageUtil::read(path);
    if (!image) fail(work, what + " cannot be read as a picture");
    return *image;
  }
  auto bytes = decodeBase64(std::string_view(*asset.p).substr(kEmbeddedPngPrefix.size()));
  if (!bytes) fail(work, "the embedded image of asset \"" + id + "\" is not valid Base64: " + bytes.error().text);
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  const std::string raw = work.sub(kRawName) + "/" + frameName;
  if (!writeFileBytes(raw, data)) fail(work, "cannot write " + raw);
  requireClaimFits(work, anim, ImageUtil::readSize(data), "the embedded image of asset \"" + id + "\"");
  auto image = ImageUtil::read(data);
  if (!image) fail(work, "the embedded image of asset \"" + id + "\" cannot be decoded as a picture");
  return *image;
}

// alignPngSize on a picture already in memory; the canvas size is checked by the caller.
int placeOnCanvas(std::int32_t canvasW, std::int32_t canvasH, std::int64_t x, std::int64_t y, const Image& picture,
                  const std::string& target, ImageUtil::PngSpeed speed) {
  if (picture.empty()) return -1;
  // A fresh canvas with the picture replacing its rectangle, cut at the edges. Offsets
  // past an edge by more than the picture place nothing, so they are held there.
  WebpCanvas canvas(canvasW, canvasH);
  const auto held = [](std::int64_t offset, std::int32_t pictureSide, std::int32_t canvasSide) {
    return int(std::clamp<std::int64_t>(offset, -std::int64_t(pictureSide), canvasSide));
  };
  canvas.drawFrame(picture, WebpFrameOffset{held(x, picture.width, canvasW), held(y, picture.height, canvasH)});
  if (Status written = ImageUtil::writePng(canvas.image(), target, speed); !written)
    throw std::runtime_error(target + ": " + written.error().text);
  return 0;
}

// The picture as drawn onto a transparent image of its own size: visible
// pixels unchanged, fully transparent ones transparent black.
Image writeCorrected(const Work& work, Image picture, const std::string& path) {
  for (auto& pixel : picture.pixels)
    if (alphaOf(pixel) == 0) pixel = 0;
  if (Status written = ImageUtil::writePng(picture, path, ImageUtil::PngSpeed::kFast); !written)
    fail(work, written.error().text);
  return picture;
}

const LottieAsset& assetOf(const Work& work, const std::unordered_map<std::string, const LottieAsset*>& byId,
                           const LottieLayer& layer) {
  const auto it = byId.find(layer.refId.value_or(""));
  if (it == byId.end())
    fail(work, "layer " + std::to_string(layer.ind) + " names no asset: \"" + layer.refId.value_or("") + "\"");
  return *it->second;
}

// One layer's frame; -1 after a logged refusal.
int placeLayer(const Work& work, const LottieAnim& anim, const LottieAsset& asset, const LottieLayer& layer,
               ImageUtil::PngSpeed frameSpeed) {
  const LottieTransform& ks = *layer.ks;
  if (ks.s.k && ks.s.k->size() == 3 && ((*ks.s.k)[0] < 100 || (*ks.s.k)[1] < 100)) {
    LogUtil::logWarning(kTag, "[warn] createZov bad lottie json [with scale]");
    return -1;
  }
  const std::string name = frameFileName(std::int64_t(layer.ind) - 1);
  const std::string corrected = work.sub(kCorrectedName) + "/" + name;
  // The corrected file is written for the work folder; the frame is placed from the same pixels in memory.
  const Image picture = writeCorrected(work, readPicture(work, anim, asset, name), corrected);
  if (!ks.p.k) {
    LogUtil::logInfo(kTag, "createZov bad lottie json [positionK not array]");
    return -1;
  }
  if (!ks.a.k) {
    LogUtil::logInfo(kTag, "createZov bad lottie json [anchorK not array]");
    return -1;
  }
  if (ks.p.k->size() < 2 || ks.a.k->size() < 2)
    fail(work, "layer " + std::to_string(layer.ind) + " has a position or anchor of fewer than two numbers");
  const std::int64_t x = std::int64_t((*ks.p.k)[0]) - (*ks.a.k)[0];
  const std::int64_t y = std::int64_t((*ks.p.k)[1]) - (*ks.a.k)[1];
  if (placeOnCanvas(anim.w, anim.h, x, y, picture, work.sub(kFramesName) + "/" + name, frameSpeed) != 0) {
    LogUtil::logInfo(kTag, "alignPngSizeResult fail fileName=" + corrected);
    return -1;
  }
  return 0;
}

int assembleFrames(const Work& work, const LottieAnim& anim, CommonArg& arg) {
  requireCanvas(anim.w, anim.h, work.input);
  // Like every other road, the layers past the 1000th (in frame order) are never placed.
  const std::size_t frameCount = std::min(anim.layers.size(), std::size_t(kMaxFrameCount));
  if (auto allowed = WebpCanvas::checkWork(anim.w, anim.h, std::int64_t(frameCount)); !allowed)
    fail(work, allowed.error().text);
  if (anim.layers.size() > frameCount)
    LogUtil::logWarning(kTag, "the document has " + std::to_string(anim.layers.size()) + " layers, only the first " +
                                  std::to_string(frameCount) + " are placed");
  TempDirUtil::ensureDirs(work.sub(kRawName));
  TempDirUtil::ensureDirs(work.sub(kCorrectedName));
  std::unordered_map<std::string, const LottieAsset*> byId;
  for (const auto& asset : anim.assets) byId[asset.id.value_or("")] = &asset;  // a later id replaces an earlier one
  // The frames are read back within this conversion only; one canvas per layer.
  const auto frameSpeed = ImageUtil::workFrameSpeed(anim.w, anim.h, std::int64_t(frameCount), false);
  for (std::size_t i = 0; i < frameCount; ++i) {
    const LottieLayer& layer = anim.layers[i];
    if (!layer.ks) fail(work, "layer " + std::to_string(layer.ind) + " has no transform \"ks\"");
    if (placeLayer(work, anim, assetOf(work, byId, layer), layer, frameSpeed) != 0) return -1;
  }
  // No player plays fewer than one frame per second, and the converter refuses it.
  arg.fps = std::max(anim.fr, 1);
  ToolPause::pause();
  return int(frameCount);
}

}  // namespace

std::string lottieWorkDir(const std::string& inputPath, bool clean) {
  return TempDirUtil::prepareWorkDir(inputPath, clean);
}

std::string lottieFramesDir(const std::string& inputPath) {
  return lottieWorkDir(inputPath, false) + "/" + std::string(kFramesName);
}

int createLottieFrames(CommonArg& arg) {
  Work work{arg.lottieFilePath.value_or(""), ""};
  requireDocumentSize(work);
  // Emptying the work folder would delete an input that lies inside it before it is read.
  const auto cleaned = TempDirUtil::cleanWorkDirFor(work.input);
  if (!cleaned) {
    LogUtil::logError(kTag, work.input + ": " + cleaned.error().text + " and would be deleted before it is read");
    return -1;
  }
  work.dir = *cleaned;
  TempDirUtil::ensureDirs(work.sub(kFramesName));
  const std::string copy = work.sub(kCopyName);
  std::error_code ec;
  fs::copy_file(work.input, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "LottieCache: copying %s failed: %s\n", work.input.c_str(), ec.message().c_str());
    return -1;
  }
  // Parsed once: the model reads it, and the document road copies its pictures
  // from it. The tree is let go as soon as it has served, without allocating.
  nlohmann::json document;
  const struct Release {
    nlohmann::json& document;
    ~Release() { JsonUtil::release(document); }
  } release{document};
  std::optional<LottieAnim> anim;
  {
    const std::string text = readDocument(work, copy);
    try {
      document = JsonUtil::parseStrict(text);
      anim = parseLottieDocument(document);
    } catch (const std::bad_alloc&) {
      throw;  // no fault of the document's form
    } catch (const std::exception& e) {
      fail(work, std::string("not a JSON object: ") + e.what());
    }
  }
  if (anim) {
    JsonUtil::release(document);
    return assembleFrames(work, *anim, arg);
  }
  copyExternalPictures(work, document);
  JsonUtil::release(document);
  return convertWhole(work, arg);
}

int alignPngSize(std::int32_t canvasW, std::int32_t canvasH, std::int64_t x, std::int64_t y, const std::string& source,
                 const std::string& target) {
  const auto picture = ImageUtil::read(source);
  if (!picture) throw std::runtime_error(source + ": cannot be read as a picture");
  requireCanvas(canvasW, canvasH, target);
  return placeOnCanvas(canvasW, canvasH, x, y, *picture, target, ImageUtil::PngSpeed::kFast);
}

}  // namespace zov::LottieCache
