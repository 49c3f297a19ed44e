// orbtrip-dump: loads a recorded trip without windows and prints its results
// as JSON: the entries with their names, block and point ranges, failure sets
// and statistics, the number of points of every array, the detected tonal
// circuits, the SAUT points, the markers and what went wrong while loading.
//
//   orbtrip-dump [--channel 0|1] [--wagon KIND] [--points] [--] TRIP_FOLDER
//
// --wagon is the viewer's wagon kind (100: magnetic field only); --points
// adds digests of every carrier's tonal frames and of the magnetic-field
// points, and every ALSN point. A folder whose name begins with '-' is
// given after "--", or as any path that exists. Exit code 0 after a load
// (also a partial one), 1 when the trip could not be loaded or its
// recording holds no data block (the JSON of what was read is printed all
// the same), 2 for bad arguments.
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "analysis/load_from_orbbd.h"
#include "media/orb_markers.h"
#include "platform/format.h"
#include "tools/tripdump/trip_json.h"

namespace {

constexpr char kUsage[] =
    "Использование: orbtrip-dump [--channel 0|1] [--wagon ВИД] [--points] [--] КАТАЛОГ_ПОЕЗДКИ\n"
    "Загружает записанную поездку без окон и печатает её результаты в виде JSON.\n"
    "  --channel 0|1   канал записи\n"
    "  --wagon ВИД     вид вагона программы просмотра (100: только магнитное поле)\n"
    "  --points        сводки тональных кадров каждой несущей, точек магнитного поля\n"
    "                  и каждая точка АЛСН\n"
    "  --help          эта справка\n"
    "Каталог, имя которого начинается с '-', указывается после \"--\".\n"
    "Код выхода: 0 - поездка загружена (также частично); 1 - поездка не загружена\n"
    "или в её записи нет блоков данных; 2 - неверные аргументы.\n";

int IntArgument(const std::string& option, const std::string& value) {
  int n = 0;
  if (!orb::TryStrToInt(value, n)) throw std::invalid_argument(option + ": \"" + value + "\" - не целое число");
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orb;
  using namespace orb::analysis;
  std::string folder;
  TLoaderSettings settings;
  int channel = -1;
  bool points = false;
  bool options = true;  // "--" ends the options
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::error_code exists;
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument("ключу " + a + " нужно значение");
      return argv[++i];
    };
    try {
      if (options && a == "--") {
        options = false;
      } else if (options && a == "--channel") {
        channel = IntArgument(a, value());
        if (channel != 0 && channel != 1) throw std::invalid_argument(a + ": канал 0 или 1");
      } else if (options && a == "--wagon") {
        settings.Limits.TypeWagon = IntArgument(a, value());
      } else if (options && a == "--points") {
        points = true;
      } else if (options && (a == "--help" || a == "-h")) {
        std::cout << kUsage;
        return 0;
      } else if (options && !a.empty() && a[0] == '-' && !std::filesystem::exists(a, exists)) {
        throw std::invalid_argument("неизвестный ключ " + a + " (см. --help)");
      } else if (folder.empty()) {
        folder = a;
      } else {
        throw std::invalid_argument("можно указать только один каталог поездки");
      }
    } catch (const std::exception& e) {
      std::cerr << "orbtrip-dump: " << e.what() << "\n";
      return 2;
    }
  }
  std::error_code isFolder;
  if (folder.empty() || !std::filesystem::is_directory(folder, isFolder)) {
    std::cerr << "orbtrip-dump: нужен каталог поездки";
    std::error_code exists;
    if (!folder.empty())
      std::cerr << " (" << folder << ": "
                << (std::filesystem::exists(folder, exists) ? "это не каталог" : "нет такого каталога") << ")";
    std::cerr << "\n";
    return 2;
  }
  TInfoDB trip;
  std::unique_ptr<TStreamORBBD> loader;
  try {
    // A dump reads the trip and writes nothing into it.
    settings.ReadOnly = true;
    OpenTripFolder(trip, folder, true);
    loader = std::make_unique<TStreamORBBD>(trip, settings, nullptr);
    if (channel >= 0) loader->SetChannel(channel);
    loader->Execute(false);
    std::cout << tripdump::TripJson(trip, *loader, points) << "\n";
    if (!loader->Files() || loader->Files()->DataBlocksCount() == 0) {
      std::cerr << "orbtrip-dump: в записи поездки нет ни одного блока данных\n";
      return 1;
    }
  } catch (const std::exception& e) {
    // What was read is printed all the same.
    std::string json;
    try {
      json = loader ? tripdump::TripJson(trip, *loader, false) : std::string();
    } catch (const std::exception&) {
    }
    std::cout << (json.empty() ? tripdump::UnloadedTripJson(trip, e.what()) : json) << "\n";
    std::cerr << "orbtrip-dump: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
