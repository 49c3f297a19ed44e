// WAVE files (the voice clips of the markers): format, markers, samples.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "media/wav_file.h"

// Drains the clip's samples buffer by buffer, then asks for its times and each marker.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = orb::fuzz::InputFile(data, size, "clip.wav");
  return orb::fuzz::Run([&] {
    orb::TWaveFile w(name, 200);
    // A BlockSize() of 1000000 gives a 65536-byte buffer, so a large one cannot demand a huge
    // allocation.
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<long long>(w.BlockSize(), 1 << 16)));
    while (w.Read(buf.data(), buf.size()) > 0) {
    }
    (void)w.FullTime();
    (void)w.PlayPosition();
    for (int i = 0; i < w.MarkersCount(); ++i) (void)w.Markers(i);
  });
}
