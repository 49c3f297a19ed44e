// Runs a harness once over kept inputs: each argument is a file or a folder
// of files. Exits non-zero when an argument cannot be read; a faulty input
// crashes the program (under the sanitizers it reports why).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool RunFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(p)) {
        if (!e.is_regular_file()) continue;
        if (!RunFile(e.path())) return 2;
        ++runs;
      }
    } else if (!RunFile(p)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    } else {
      ++runs;
    }
  }
  std::printf("%d inputs replayed\n", runs);
  return 0;
}
