// ZADORedurivod stand-in. The real converter is an external program that is
// not part of this project; this one keeps its argument contract so that the
// converter road can run end to end:
//
//   ZADORedurivod <frames folder>/ <frame rate>
//   ZADORedurivod <Lottie document> <frame rate>
//
// It leaves its product beside the input: for a folder, the folder's path
// without the final "/" followed by ".qaz"; for a document, the document's
// path with its extension replaced by ".qaz". The product is a zip archive
// with "manifest.json" (frame rate, frame count, what it holds) and the
// input's frames under "frames/", or the document under "document/".
// Nothing else is changed; on failure one line on standard error, no product,
// and a non-zero exit code.
#include <nlohmann/json.hpp>
#include "tools/common/error_line.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/result.h"
#include "zip_archive.h"

namespace fs = std::filesystem;
using zov::Error;
using zov::Result;
using zov::converter::ArchiveEntry;

namespace {

int fail(std::string message) { return zov::tools::failWithLine("ZADORedurivod", std::move(message)); }

Result<int> parseFrameRate(const std::string& text) {
  const Error bad{"frame rate \"" + text + "\" is not a positive integer"};
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return bad;
  long long value = 0;
  for (const char c : text) {
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int>::max()) return bad;
  }
  if (value < 1) return bad;
  return int(value);
}

bool isAllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Frames named by number come in numeric order ("1000.png" after "999.png"),
// any other PNG after them by name.
bool framesInOrder(const fs::path& a, const fs::path& b) {
  std::string sa = a.stem().string(), sb = b.stem().string();
  const bool na = isAllDigits(sa), nb = isAllDigits(sb);
  if (na != nb) return na;
  if (na) {
    sa.erase(0, std::min(sa.find_first_not_of('0'), sa.size() - 1));
    sb.erase(0, std::min(sb.find_first_not_of('0'), sb.size() - 1));
    if (sa.size() != sb.size()) return sa.size() < sb.size();
    if (sa != sb) return sa < sb;
  }
  return a.filename() < b.filename();
}

Result<std::vector<fs::path>> listFrames(const fs::path& folder) {
  std::vector<fs::path> frames;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".png" && it->is_regular_file()) frames.push_back(it->path());
  }
  if (ec) return Error{"cannot list " + folder.string() + ": " + ec.message()};
  if (frames.empty()) return Error{folder.string() + " holds no PNG frames"};
  std::sort(frames.begin(), frames.end(), framesInOrder);
  return frames;
}

// A Lottie document's frames run from its in point "ip" to its out point
// "op"; a document that does not say gives 0.
long long documentFrameCount(const nlohmann::json& doc) {
  const auto ip = doc.find("ip"), op = doc.find("op");
  if (ip == doc.end() || op == doc.end() || !ip->is_number() || !op->is_number()) return 0;
  const double count = op->get<double>() - ip->get<double>();
  if (!(count > 0)) return 0;
  // A frame count beyond any int is no real document; keep the cast defined.
  const double limit = double(std::numeric_limits<int>::max());
  return count < limit ? static_cast<long long>(count) : static_cast<long long>(limit);
}

struct Product {
  std::string path;
  std::vector<ArchiveEntry> entries;
};

Result<Product> fromFolder(const std::string& input, int fps) {
  std::string base = input;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty()) return Error{"cannot name a product for the folder " + input};
  auto frames = listFrames(input);
  if (!frames) return frames.error();

  Product product{base + ".qaz", {}};
  nlohmann::json names = nlohmann::json::array();
  std::vector<ArchiveEntry> files;
  for (const fs::path& frame : frames.value()) {
    const std::string name = "frames/" + frame.filename().string();
    names.push_back(name);
    files.push_back({name, frame.string(), {}});
  }
  const nlohmann::json manifest = {{"generator", "ZADORedurivod stand-in"},
                                   {"source", "frames"},
                                   {"fps", fps},
                                   {"frameCount", frames->size()},
                                   {"entries", names}};
  product.entries.push_back({"manifest.json", {}, manifest.dump(2) + "\n"});
  product.entries.insert(product.entries.end(), files.begin(), files.end());
  return product;
}

Result<Product> fromDocument(const std::string& input, int fps) {
  const fs::path path(input);
  const std::string productPath = fs::path(path).replace_extension(".qaz").string();
  if (productPath == input) return Error{"the product " + productPath + " would replace its own input"};

  std::ifstream in(input, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) return Error{"cannot read " + input};
  const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Error{input + " is not a JSON document"};

  Product product{productPath, {}};
  const std::string name = "document/" + path.filename().string();
  const nlohmann::json manifest = {{"generator", "ZADORedurivod stand-in"},
                                   {"source", "document"},
                                   {"fps", fps},
                                   {"frameCount", documentFrameCount(doc)},
                                   {"entries", nlohmann::json::array({name})}};
  product.entries.push_back({"manifest.json", {}, manifest.dump(2) + "\n"});
  product.entries.push_back({name, input, {}});
  return product;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: ZADORedurivod <frames folder>/|<Lottie document> <frame rate>");
  const std::string input = argv[1];
  auto fps = parseFrameRate(argv[2]);
  if (!fps) return fail(fps.error().text);

  std::error_code ec;
  const fs::file_status status = fs::status(input, ec);
  Result<Product> product = Error{"input " + input + " does not exist"};
  if (fs::is_directory(status)) {
    product = fromFolder(input, fps.value());
  } else if (fs::is_regular_file(status)) {
    product = fromDocument(input, fps.value());
  } else if (fs::exists(status)) {
    product = Error{"input " + input + " is neither a folder nor a file"};
  }
  if (!product) return fail(product.error().text);
  if (auto written = zov::converter::writeZipArchive(product->path, product->entries); !written) {
    return fail(written.error().text);
  }
  return 0;
}
