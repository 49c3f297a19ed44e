// The current-ordinate dialog ("  Установка ординаты", F8) without widgets:
// the car's ordinate typed in any of the three notations (each field rewrites
// the other two), five quick kilometre buttons around it, the route sector
// with its limits and direction (or, without a route, the direction chosen
// by the operator), and the check of "Ввод". The main window reads
// Ordinate(), Direction() and SectorItem() after OK and keeps the limits
// current while the dialog is open (RefreshLimits, LoadSectorList).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/geo_operations.h"
#include "model/rail_objects_trace.h"
#include "platform/prompts.h"
#include "terminal/core/term_settings.h"

namespace orb {

inline constexpr const char* kOrdinateCaption = "  Установка ординаты";

// Ordinate texts without a route (kilometres of 1000 m; decimals with ',').
// A text that does not parse raises.
float OrdinateFromText(const std::string& Text, TOrdinType Type);
std::string OrdinateText(float Value, TOrdinType Type);

// A route sector as the dialog's list names it: by the ordinates it admits
// now, from its left to its right limit ("от 2,000 до 2,100 км"); the same
// as the sector's own text while it admits all of itself (a continued trip
// admits only the part from its last block result on).
std::string SectorRangeText(const TRouteSector& Sector);

// The notation fields: decimal ("СЦБ"), km + picket + m, km + m.
inline constexpr int kOrdinateFieldCount = 3;

class TOrdinateModel {
 public:
  TOrdinateModel(TSets& Sets, const TModes& Modes, IUserPrompts& Prompts);

  // --- Ports.
  // Ordinate texts (the route catalogue's, with ',' as decimal separator);
  // a text that does not parse raises. Unset: kilometres of 1000 m.
  std::function<float(const std::string& Text, TOrdinType Type)> OrdinateFromString;
  std::function<std::string(float Value, TOrdinType Type)> StringFromOrdinate;
  std::function<bool()> RouteReady, Capturing;
  // The car's route ordinate, km.
  std::function<double()> RouteOrdinate;
  // The route's sector count and its enabled sectors with their texts, the
  // enabled position of the current sector and the current sector's index.
  struct TSectorList {
    std::vector<TRouteSector> Sectors;
    std::vector<std::string> Texts;
    int ItemIndex = -1;
    int SectorIndex = 0;
    int SectorCount = 0;
  };
  std::function<TSectorList()> EnabledSectors;
  std::function<void()> SaveSetsGeneral;
  // The form: state changed; a field to focus (0..2).
  std::function<void()> OnChanged;
  std::function<void(int Field)> OnFocus;

  // --- The dialog.
  void Activate();
  void LoadSectorList();
  // A sector chosen in the list.
  void SelectSector(int Item);
  // A key released in a notation field holding Text.
  void KeyReleased(int Field, const std::string& Text);
  // The direction buttons (+1 increase, −1 decrease).
  void SetDirection(int Direction);
  // A quick button 0..4: its value into the decimal field, then as "Ввод".
  bool QuickButton(int Button);
  // "Ввод": the direction is stored (and written), then the decimal field is
  // checked; true when the ordinate was accepted (the dialog ends with OK).
  bool Enter();
  // "Отмена" or the window's close command.
  void Cancel() { fSets = fCopy; }
  // The main window's refresh while the dialog is active: new limits.
  void SetLimits(float Left, float Right);
  void RefreshLimitsOrdinate();
  // The drawer's current sector when the sector list was last loaded; the
  // main window reloads the list when the car is in another one.
  int LoadedSectorIndex() const { return fLoadedSector; }

  // --- State.
  const std::string& Text(int Field) const { return fText[Field]; }
  void SetText(int Field, std::string Text) { fText[Field] = std::move(Text); }
  bool Red(int Field) const { return fRed[Field]; }
  const std::string& ButtonCaption(int Button) const { return fButtonCaption[Button]; }
  bool ButtonEnabled(int Button) const { return fButtonEnabled[Button]; }
  const std::string& LimitsText() const { return fLimitsText; }
  bool DirectionEnabled() const { return fDirectionEnabled; }
  bool SectorListEnabled() const { return fSectorListEnabled; }
  bool SectorLabelEnabled() const { return fSectorLabelEnabled; }
  const std::vector<std::string>& SectorTexts() const { return fSectors.Texts; }
  int SectorItem() const { return fSectors.ItemIndex; }
  // The route sector of the chosen item (the current one until another is chosen).
  int SectorIndex() const { return fSectors.SectorIndex; }
  // +1 or −1; which direction button is checked (0: none).
  int Direction() const { return fDirection; }
  int DirectionChecked() const { return fDirectionChecked; }
  float Ordinate() const { return fOrdinate; }

 private:
  void Changed() {
    if (OnChanged) OnChanged();
  }
  void ChangeSector();
  void DrawSectorLimits();
  void FillCurrentOrdinate(double Km);
  // Sender −1: no field.
  void DrawPandFastKm(int Sender, const std::string& Text, TOrdinType Type);
  float Parse(const std::string& Text, TOrdinType Type) const;
  std::string Show(float Value, TOrdinType Type) const;
  bool IsRouteReady() const { return RouteReady && RouteReady(); }
  bool CheckEnteredOrdinate();

  TSets& fSets;
  const TModes& fModes;
  IUserPrompts& fPrompts;
  TSets fCopy;
  std::array<std::string, kOrdinateFieldCount> fText{};
  std::array<bool, kOrdinateFieldCount> fRed{};
  std::array<std::string, 5> fButtonCaption{};
  std::array<bool, 5> fButtonEnabled{true, true, true, true, true};
  std::string fLimitsText;
  bool fDirectionEnabled = true, fSectorListEnabled = false, fSectorLabelEnabled = false;
  TSectorList fSectors;
  int fLoadedSector = -1;
  int fDirection = 1;
  int fDirectionChecked = 0;
  float fLeft = 0, fRight = 0;
  float fOrdinate = 0;
};

}  // namespace orb
