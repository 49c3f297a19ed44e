/*
 * Checks the picked carrier frequency or channel item and stores it only if valid, so a refused
 * frequency or a stray click leaves the previous choice untouched.
 */
#include "terminal/core/dialog_frequency.h"

namespace orb {

bool SetSelectHz(TSets& Sets, int Hz, TDialogResult* Result) {
  const bool ok = (Hz == 25 || Hz == 50 || Hz == 75) && Hz != Sets.SelectHz;
  if (ok) Sets.SelectHz = static_cast<std::uint8_t>(Hz);
  if (Result) *Result = ok ? TDialogResult::Ok : TDialogResult::Cancel;
  return ok;
}

TMeasuringChannel TChannelDialogModel::Choose(int Item) {
  if (Item != 0 && Item != 1) return TMeasuringChannel::None;
  fIndex = Item;
  return Item == 0 ? TMeasuringChannel::PK1 : TMeasuringChannel::PK2;
}

}  // namespace orb
