#include <algorithm>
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

// A failure of the input, named by its path. The entry throws it as the
// runtime_error its callers take; inside, it travels as a value.
Error failure(const Work& work, const std::string& cause) { return Error{work.input + ": " + cause}; }

// Every canvas that passes requireCanvas is one a WebpCanvas may hold.
static_assert(kMaxCanvasSide <= WebpCanvas::kMaxSide &&
              std::int64_t(kMaxCanvasSide) * kMaxCanvasSide <= WebpCanvas::kMaxPixels);

Status requireCanvas(std::int32_t w, std::int32_t h, const std::string& what) {
  if (w < 1 || h < 1 || w > kMaxCanvasSide || h > kMaxCanvasSide)
    return Error{what + ": the canvas " + std::to_string(w) + " x " + std::to_string(h) + " is outside 1 to " +
                 std::to_string(kMaxCanvasSide) + " pixels a side"};
  return okStatus();
}

// Refused before anything is read or copied: a document beyond the limit costs
// gigabytes to parse.
Status requireDocumentSize(const Work& work) {
  std::error_code ec;
  const std::uintmax_t bytes = fs::file_size(work.input, ec);
  if (!ec && bytes > kMaxDocumentBytes)
    return failure(work, "the document is " + std::to_string(bytes) + " bytes, more than the limit of " +
                             std::to_string(kMaxDocumentBytes) + " bytes");
  return okStatus();
}

// The document as UTF-8 text: a malformed byte is an error, never repaired.
Result<std::string> readDocument(const Work& work, const std::string& copy) {
  auto bytes = readFileBytes(copy, kMaxDocumentBytes);
  if (!bytes) return failure(work, bytes.error().text);
  std::string text(bytes->begin(), bytes->end());
  if (!isValidUtf8(text)) return failure(work, "the document is not valid UTF-8");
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
Status copyExternalPictures(const Work& work, const nlohmann::json& doc) {
  const auto assets = doc.is_object() ? doc.find("assets") : doc.end();
  if (!doc.is_object() || assets == doc.end() || !assets->is_array()) return okStatus();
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
    if (ec) return failure(work, "cannot copy the image " + source + ": " + ec.message());
  }
  return okStatus();
}

Result<int> convertWhole(const Work& work, const CommonArg& arg) {
  auto code = ProcessUtil::run({textOrNull(arg.converterCmd), work.sub(kCopyName), std::to_string(arg.fps)});
  if (!code) return failure(work, code.error().text);
  const bool ok = *code == 0;
  LogUtil::logInfo(kTag, std::string("createZov result=") + (ok ? "success" : "fail"));
  ToolPause::pause();
  return ok ? 1 : -1;
}

// An external picture lies at the document's folder + u + p; it must stay inside that folder.
Result<std::string> externalPicturePath(const Work& work, const LottieAsset& asset) {
  const std::string relative = asset.u.value_or("") + asset.p.value_or("");
  requireNoNul(relative);
  auto picture = picturePath(work, relative);
  if (!picture.inside) return failure(work, "the image \"" + relative + "\" lies outside the document's folder");
  return std::move(picture.path);
}

// A picture is drawn unscaled on the canvas: a header that claims far more
// than the canvas is refused before a pixel is decoded.
Status requireClaimFits(const Work& work, const LottieAnim& anim, const std::optional<ImageUtil::PictureSize>& size,
                        const std::string& what) {
  if (!size) return okStatus();  // no header to trust; the decoder says what is wrong
  if (Status fits = ImageUtil::checkClaimedSize(*size, anim.w, anim.h); !fits)
    return failure(work, what + " " + fits.error().text);
  return okStatus();
}

Result<Image> readPictureFile(const Work& work, const LottieAnim& anim, const LottieAsset& asset) {
  const auto path = externalPicturePath(work, asset);
  if (!path) return path.error();
  const std::string what = "the image " + *path + " of asset \"" + asset.id.value_or("") + "\"";
  std::optional<ImageUtil::PictureFile> picture = ImageUtil::PictureFile::open(*path);
  if (Status fits = requireClaimFits(work, anim, picture ? std::optional(picture->size()) : std::nullopt, what); !fits)
    return fits.error();
  auto image = picture ? picture->decode() : ImageUtil::read(*path);
  if (!image) return failure(work, what + " cannot be read as a picture");
  return std::move(*image);
}

// An embedded picture is also kept as a file of the work folder, as decoded from Base64.
Result<Image> readEmbeddedPicture(const Work& work, const LottieAnim& anim, const LottieAsset& asset,
                                  const std::string& frameName) {
  const std::string what = "the embedded image of asset \"" + asset.id.value_or("") + "\"";
  auto bytes = decodeBase64(std::string_view(*asset.p).substr(kEmbeddedPngPrefix.size()));
  if (!bytes) return failure(work, what + " is not valid Base64: " + bytes.error().text);
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  const std::string raw = work.sub(kRawName) + "/" + frameName;
  if (!writeFileBytes(raw, data)) return failure(work, "cannot write " + raw);
  if (Status fits = requireClaimFits(work, anim, ImageUtil::readSize(data), what); !fits) return fits.error();
  auto image = ImageUtil::read(data);
  if (!image) return failure(work, what + " cannot be decoded as a picture");
  return std::move(*image);
}

// alignPngSize on a picture already in memory; the canvas size is checked by
// the caller. false for a picture without pixels.
Result<bool> placeOnCanvas(std::int32_t canvasW, std::int32_t canvasH, std::int64_t x, std::int64_t y,
                           const Image& picture, const std::string& target, ImageUtil::PngSpeed speed) {
  if (picture.empty()) return false;
  // A fresh canvas with the picture replacing its rectangle, cut at the edges. Offsets
  // past an edge by more than the picture place nothing, so they are held there.
  WebpCanvas canvas(canvasW, canvasH);
  const auto held = [](std::int64_t offset, std::int32_t pictureSide, std::int32_t canvasSide) {
    return int(std::clamp<std::int64_t>(offset, -std::int64_t(pictureSide), canvasSide));
  };
  canvas.drawFrame(picture, WebpFrameOffset{held(x, picture.width, canvasW), held(y, picture.height, canvasH)});
  if (Status written = ImageUtil::writePng(canvas.image(), target, speed); !written)
    return Error{target + ": " + written.error().text};
  return true;
}

// The picture as drawn onto a transparent image of its own size: visible
// pixels unchanged, fully transparent ones transparent black.
Result<Image> writeCorrected(const Work& work, Image picture, const std::string& path) {
  for (auto& pixel : picture.pixels)
    if (alphaOf(pixel) == 0) pixel = 0;
  if (Status written = ImageUtil::writePng(picture, path, ImageUtil::PngSpeed::kFast); !written)
    return failure(work, written.error().text);
  return picture;
}

Result<const LottieAsset*> assetOf(const Work& work, const std::unordered_map<std::string, const LottieAsset*>& byId,
                                   const LottieLayer& layer) {
  const auto it = byId.find(layer.refId.value_or(""));
  if (it == byId.end())
    return failure(work,
                   "layer " + std::to_string(layer.ind) + " names no asset: \"" + layer.refId.value_or("") + "\"");
  return it->second;
}

// One layer's frame; false after a logged refusal.
Result<bool> placeLayer(const Work& work, const LottieAnim& anim, const LottieAsset& asset, const LottieLayer& layer,
                        ImageUtil::PngSpeed frameSpeed) {
  const LottieTransform& ks = *layer.ks;
  if (ks.s.k && ks.s.k->size() == 3 && ((*ks.s.k)[0] < 100 || (*ks.s.k)[1] < 100)) {
    LogUtil::logWarning(kTag, "[warn] createZov bad lottie json [with scale]");
    return false;
  }
  const std::string name = frameFileName(std::int64_t(layer.ind) - 1);
  const std::string corrected = work.sub(kCorrectedName) + "/" + name;
  // The corrected file is written for the work folder; the frame is placed from the same pixels in memory.
  auto read = asset.isEmbeddedPng() ? readEmbeddedPicture(work, anim, asset, name) : readPictureFile(work, anim, asset);
  if (!read) return read.error();
  const auto picture = writeCorrected(work, std::move(*read), corrected);
  if (!picture) return picture.error();
  if (!ks.p.k) {
    LogUtil::logInfo(kTag, "createZov bad lottie json [positionK not array]");
    return false;
  }
  if (!ks.a.k) {
    LogUtil::logInfo(kTag, "createZov bad lottie json [anchorK not array]");
    return false;
  }
  if (ks.p.k->size() < 2 || ks.a.k->size() < 2)
    return failure(work, "layer " + std::to_string(layer.ind) + " has a position or anchor of fewer than two numbers");
  const std::int64_t x = std::int64_t((*ks.p.k)[0]) - (*ks.a.k)[0];
  const std::int64_t y = std::int64_t((*ks.p.k)[1]) - (*ks.a.k)[1];
  const auto placed = placeOnCanvas(anim.w, anim.h, x, y, *picture, work.sub(kFramesName) + "/" + name, frameSpeed);
  if (!placed) return placed;
  if (!*placed) LogUtil::logInfo(kTag, "alignPngSizeResult fail fileName=" + corrected);
  return placed;
}

Result<int> assembleFrames(const Work& work, const LottieAnim& anim, CommonArg& arg) {
  if (Status canvas = requireCanvas(anim.w, anim.h, work.input); !canvas) return canvas.error();
  // Like every other road, the layers past the 1000th (in frame order) are never placed.
  const std::size_t frameCount = std::min(anim.layers.size(), std::size_t(kMaxFrameCount));
  if (auto allowed = WebpCanvas::checkWork(anim.w, anim.h, std::int64_t(frameCount)); !allowed)
    return failure(work, allowed.error().text);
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
    if (!layer.ks) return failure(work, "layer " + std::to_string(layer.ind) + " has no transform \"ks\"");
    const auto asset = assetOf(work, byId, layer);
    if (!asset) return asset.error();
    const auto placed = placeLayer(work, anim, **asset, layer, frameSpeed);
    if (!placed) return placed.error();
    if (!*placed) return -1;
  }
  // No player plays fewer than one frame per second, and the converter refuses it.
  arg.fps = std::max(anim.fr, 1);
  ToolPause::pause();
  return int(frameCount);
}

// Parses the copy into document, once: the model when it is an image
// sequence, none for the document road.
Result<std::optional<LottieAnim>> readModel(const Work& work, const std::string& copy, nlohmann::json& document) {
  const auto text = readDocument(work, copy);
  if (!text) return text.error();
  Result<LottieAnim> anim = Error{};
  try {
    document = JsonUtil::parseStrict(*text);
    anim = readLottieDocument(document);
  } catch (const std::bad_alloc&) {
    throw;  // no fault of the document's form
  } catch (const std::exception& e) {
    return failure(work, std::string("not a JSON object: ") + e.what());
  }
  if (!anim) return failure(work, "not a JSON object: " + anim.error().text);
  if (!isImageSequence(*anim)) return std::optional<LottieAnim>();
  return std::optional<LottieAnim>(std::move(*anim));
}

// The input copied into its emptied work folder, then assembled or handed to the converter.
Result<int> prepareFrames(CommonArg& arg) {
  Work work{arg.lottieFilePath.value_or(""), ""};
  if (Status size = requireDocumentSize(work); !size) return size.error();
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
    LogUtil::trace(kTag, "copying " + std::string(work.input.c_str()) + " failed: " + ec.message());
    return -1;
  }
  // The tree is let go as soon as it has served, without allocating.
  nlohmann::json document;
  const struct Release {
    nlohmann::json& document;
    ~Release() { JsonUtil::release(document); }
  } release{document};
  const auto anim = readModel(work, copy, document);
  if (!anim) return anim.error();
  if (*anim) {
    JsonUtil::release(document);
    return assembleFrames(work, **anim, arg);
  }
  // The document road copies the pictures the document names.
  if (Status copied = copyExternalPictures(work, document); !copied) return copied.error();
  JsonUtil::release(document);
  return convertWhole(work, arg);
}

}  // namespace

std::string lottieWorkDir(const std::string& inputPath, bool clean) {
  return TempDirUtil::prepareWorkDir(inputPath, clean);
}

std::string lottieFramesDir(const std::string& inputPath) {
  return lottieWorkDir(inputPath, false) + "/" + std::string(kFramesName);
}

int createLottieFrames(CommonArg& arg) {
  auto frames = prepareFrames(arg);
  if (!frames) throw std::runtime_error(frames.error().text);
  return *frames;
}

int alignPngSize(std::int32_t canvasW, std::int32_t canvasH, std::int64_t x, std::int64_t y, const std::string& source,
                 const std::string& target) {
  const auto picture = ImageUtil::read(source);
  if (!picture) throw std::runtime_error(source + ": cannot be read as a picture");
  if (Status canvas = requireCanvas(canvasW, canvasH, target); !canvas) throw std::runtime_error(canvas.error().text);
  const auto placed = placeOnCanvas(canvasW, canvasH, x, y, *picture, target, ImageUtil::PngSpeed::kFast);
  if (!placed) throw std::runtime_error(placed.error().text);
  return *placed ? 0 : -1;
}

}  // namespace zov::LottieCache
