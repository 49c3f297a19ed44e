/*
 * Drives a check of the route in one-metre steps and collects a text line for each finding. Start
 * resets the state and fixes the last metre, then repeated Step calls run Walk in batches until
 * that metre is passed. Finish has to come before ShowVerdict, which reads its result.
 * TDrawerRouteScheme only forwards to the drawer and the catalogue, so the check depends on the
 * interface alone.
 */
#include "editor/core/route_check.h"

#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "model/prm_patterns.h"
#include "model/rail_objects.h"
#include "platform/cp1251.h"
#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/user_messages.h"

namespace orb {

bool TDrawerRouteScheme::ReadyToTravel() const { return drawer_.ReadyToTravel(); }
double TDrawerRouteScheme::MainLen() const { return drawer_.MainLen(); }
void TDrawerRouteScheme::SetDistance(double km) { drawer_.SetDistance(km); }
double TDrawerRouteScheme::Distance() const { return drawer_.Distance(); }
double TDrawerRouteScheme::Ordin() const { return drawer_.Ordin(); }
const TRailObject* TDrawerRouteScheme::CurrentTraceObject() const { return branches_.CurrentTraceObject(); }

bool TRouteCheck::CanStart(const IRouteScheme& scheme, IUserPrompts& prompts) {
  if (scheme.ReadyToTravel()) return true;
  ShowMessageBox(prompts, kTitle,
                 "В данном маршруте не на всех перегонах введены РЦ!\r\nДля проверки сначала введите все данные по "
                 "маршруту.",
                 true);
  return false;
}

void TRouteCheck::Start() {
  lines_.clear();
  started_ = true;
  paused_ = false;
  checkFull_ = false;
  checkGood_ = false;
  currentIndex_ = 0;
  // Rounded to the nearest metre: 12.3456 km gives 12346.
  maxIndex_ = static_cast<int>(RoundHalfEven(scheme_.MainLen() * 1000));
}

void TRouteCheck::Walk(int i) {
  try {
    scheme_.SetDistance(i / 1000.0);
    const TRailObject* obj = scheme_.CurrentTraceObject();
    if (!obj) return;
    int kind = obj->ObjType();
    if (kind == rocStation || kind == rocTC || kind == rocJTC) return;
    // On screen: the user's decimal separator.
    lines_.push_back(Format("Расст. %.3f, орд. %.3f км, текущий объект - %s \"%s\"",
                            {scheme_.Distance(), scheme_.Ordin(), ORBPrmPatterns().GetObjTypeCaption(kind),
                             obj->ObjName()}));
  } catch (const std::exception& e) {
    lines_.push_back(Format("%.3f - %s", {i / 1000.0, std::string(e.what())}));
  }
}

bool TRouteCheck::Step(int metres) {
  if (!Walking()) return false;
  int i = currentIndex_;
  // The last metre is included. With maxIndex_ = 1500, Step(1000) covers 0 to 999 and returns
  // true; the next call covers 1000 to 1500, leaves currentIndex_ at 1501 and returns false.
  for (int n = 0; n < metres && i <= maxIndex_; ++n, ++i) Walk(i);
  currentIndex_ = i;
  checkFull_ = i > maxIndex_;
  return Walking();
}

void TRouteCheck::Pause() {
  if (started_ && !checkFull_) paused_ = true;
}

void TRouteCheck::Continue() { paused_ = false; }

// Looks at the list alone, so a walk broken off early can also count as good; ShowVerdict
// therefore tests checkFull_ first.
void TRouteCheck::Finish() { checkGood_ = lines_.empty(); }

void TRouteCheck::Save(const std::string& fileName) const {
  std::string text;
  for (const std::string& line : lines_) text += Utf8ToCp1251(line) + "\r\n";
  WriteFileAtomically(fileName, text);
}

void TRouteCheck::ShowVerdict(IUserPrompts& prompts) const {
  if (!checkFull_)
    ShowMessageBox(prompts, kTitle, "Проверка не закончена!", true);
  else if (checkGood_)
    ShowMessageBox(prompts, kTitle, "Проверка завершена успешно.", false);
  else
    ShowMessageBox(prompts, kTitle, "Некорректный маршрут!", true);
}

}  // namespace orb
