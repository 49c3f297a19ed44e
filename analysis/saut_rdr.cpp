#include "analysis/saut_rdr.h"

#include <algorithm>
#include <filesystem>

#include "platform/file_operations.h"

namespace orb::analysis {

namespace fs = std::filesystem;

c_SautFinder::c_SautFinder(const std::string& RecordingFile) {
  const fs::path dir = fs::path(RecordingFile).parent_path();
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir, ec)) return;
  for (const std::string& name : ListFiles(dir.string(), "*.saut")) {
    const fs::path path = dir / name;
    if (fs::is_directory(path, ec)) continue;
    TSautFile f;
    f.Path = path.string();
    try {
      f.Point = ReadSAUTPointFile(f.Path);
      if (f.Point.Header.InfSize < 120) throw EFileFormatError("короткая информация точки САУТ");
    } catch (const std::exception& e) {
      fRejected.push_back(name + ": " + e.what());
      continue;
    }
    // Before the first listed point of the same or a greater kilometre.
    const auto it = std::find_if(fFiles.begin(), fFiles.end(),
                                 [&](const TSautFile& g) { return g.Point.Inf.Km >= f.Point.Inf.Km; });
    fFiles.insert(it, std::move(f));
  }
}

const TSautFile* c_SautFinder::GetReader(int Index) const {
  if (Index < 0 || Index >= FileCount()) return nullptr;
  return &fFiles[static_cast<std::size_t>(Index)];
}

}  // namespace orb::analysis
