// The frequency dialog (" Установка рабочей частоты АЛСН") and the channel
// dialog ("Выбор измерительного канала"): their rules without widgets.
#pragma once

#include <cstdint>

#include "terminal/core/term_settings.h"

namespace orb {

enum class TDialogResult { Ok, Cancel };

// The working ALSN carrier: true (and Ok) when Hz is 25, 50 or 75 and differs
// from SelectHz, which then takes it; else false (and Cancel), SelectHz kept.
// Also what the service-system server calls.
bool SetSelectHz(TSets& Sets, int Hz, TDialogResult* Result = nullptr);

// The measuring channel the operator must choose before a capture. The choice
// is an explicit value: closing or Esc never stands for a channel.
enum class TMeasuringChannel { None, PK1, PK2 };

class TChannelDialogModel {
 public:
  // Each showing starts with no item chosen.
  void Show() { fIndex = -1; }
  // A click on item 0 ("ПК1") or 1 ("ПК2") ends the dialog with that channel;
  // anything else does nothing (None).
  TMeasuringChannel Choose(int Item);
  int Index() const { return fIndex; }
  // The dialog cannot be closed without a choice.
  bool CanClose() const { return fIndex == 0 || fIndex == 1; }

 private:
  int fIndex = -1;
};

}  // namespace orb
