// Notices of the detectors for the operator (the terminal shows them as
// tray balloons). The processing builds the notice; the program passes a
// callback that shows it. An empty callback shows nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orb {

enum class TNoticeIcon : std::uint8_t { Info, Warning };

struct TNotice {
  std::string Title;
  std::string Text;  // lines separated by single carriage returns
  TNoticeIcon Icon = TNoticeIcon::Info;
};

using TNoticeSink = std::function<void(const TNotice&)>;

inline void ShowNotice(const TNoticeSink& Tray, TNotice Notice) {
  if (Tray) Tray(Notice);
}

}  // namespace orb
