// Writes the fuzzer's seed corpus into the folder given: the sample movies as
// messages and JSON documents, whole as containers, and a few path texts, each behind the byte
// that tells the fuzzer which decoder to feed. The movies are cut down to a
// few kilobytes (no image data, three frames per sprite) so that the fuzzer
// runs thousands of inputs a second instead of a hundred.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "support/test_files.h"
#include "svga/svga_test_util.h"

namespace {

// The message without its top-level field 3 (the images map).
std::string withoutImages(const std::string& body) {
  std::string out;
  std::size_t pos = 0;
  const auto varint = [&]() {
    std::uint64_t value = 0;
    for (int shift = 0; pos < body.size(); shift += 7) {
      const auto byte = static_cast<std::uint8_t>(body[pos++]);
      value |= std::uint64_t(byte & 0x7F) << shift;
      if (!(byte & 0x80)) break;
    }
    return value;
  };
  while (pos < body.size()) {
    const std::size_t start = pos;
    const std::uint64_t key = varint();
    if ((key & 7) != 2) throw std::runtime_error("unexpected top-level wire type");
    const std::uint64_t length = varint();
    pos += length;
    if ((key >> 3) != 3) out += body.substr(start, pos - start);
  }
  return out;
}

// Every sprite keeps the frames [first, first + 3).
std::string fewFrames(const std::string& spec, std::size_t first) {
  nlohmann::json document = nlohmann::json::parse(spec);
  for (auto& sprite : document["sprites"]) {
    auto& frames = sprite["frames"];
    nlohmann::json kept = nlohmann::json::array();
    for (std::size_t i = first; i < first + 3 && i < frames.size(); ++i) kept.push_back(frames[i]);
    frames = kept;
  }
  return document.dump();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: svga_fuzz_seeds FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  using namespace zov::test;
  const std::string out = argv[1];
  const std::string samples = std::string(ZOV_SVGA_SAMPLES) + "/";
  const auto seed = [&](const std::string& name, char kind, const std::string& bytes) {
    writeFile(out + "/" + name, std::string(1, kind) + bytes);
  };
  try {
    for (const char* name : {"matteBitmap_2x-zlib-pb", "audio_biling_2x-zlib-pb"}) {
      seed(name, 0, withoutImages(inflateZlib(readFile(samples + name + ".svga"))));
    }
    const std::string unpacked = out + "/.unpacked";
    const std::pair<const char*, std::size_t> specs[] = {{"alarm_1x-json-zip", 159},
                                                         {"EmptyState_zip-binary+spec", 300}};
    for (const auto& [name, first] : specs) {
      fs::remove_all(unpacked);
      fs::create_directories(unpacked);
      unzipTopLevel(samples + name + ".svga", unpacked);
      seed(std::string(name) + ".spec", 1, fewFrames(readFile(unpacked + "/movie.spec"), first));
    }
    fs::remove_all(unpacked);
    // The containers whole: the zip samples for the unpacking, the zlib ones for inflating.
    for (const char* name : {"alarm_1x-json-zip", "EmptyState_zip-binary+spec"})
      seed(std::string(name) + ".zip", 3, readFile(samples + name + ".svga"));
    for (const char* name : {"matteBitmap_2x-zlib-pb", "audio_biling_2x-zlib-pb"})
      seed(std::string(name) + ".zlib", 4, readFile(samples + name + ".svga"));
    seed("path1", 2, "M 50.0 92.8 Q 38.5 81.1 38.4 64.8 Z m 1,2 l 3 4 h 5 v -6 z");
    seed("path2", 2, "M0 0C1 2 3 4 5 6c1e-3 -.5 1.5.5 7 8 9S1 1 2 2A1 1 0 0 1 5 5L 20-5");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "svga_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
