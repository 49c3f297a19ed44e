// Ordinate, coordinate and group texts of the parameter editor: stored values
// (single-precision kilometres and degrees) to and from the texts of the
// user's notations, always with "." as decimal separator; the blank-separated
// group texts of existing block sections, translations and tonal track
// circuits; and the edit rows of an object turned into new-object rows.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "model/geo_operations.h"
#include "platform/string_list.h"

namespace orb {

class TORBBranches;
class TBlock;
class TTranslation;
class TJTC;
class TParamPatterns;

// The words of a text between blanks (characters up to the space).
std::vector<std::string> BlankSeparatedWords(std::string_view text);

class TEditorTexts {
 public:
  explicit TEditorTexts(const TORBBranches* branches = nullptr) : branches_(branches) {}

  const TORBBranches* Branches() const { return branches_; }
  void SetBranches(const TORBBranches* v) { branches_ = v; }
  TOrdinType OrdinNotation() const { return ordinType_; }
  void SetOrdinNotation(TOrdinType v) { ordinType_ = v; }
  void SetGeoNotation(TGeoType v) { geoType_ = v; }

  // Empty without a catalogue (or without its current line).
  std::string StringFromOrdinate(float ordinate) const;
  // -1 without a catalogue; a malformed text raises.
  float OrdinateFromString(std::string_view text) const;
  std::string StringFromLatitude(double degrees) const;
  std::string StringFromLongitude(double degrees) const;
  float LatitudeFromString(std::string_view text) const;
  float LongitudeFromString(std::string_view text) const;
  // Blank-separated ordinates in the notation → decimal km with 3 decimals
  // joined by one blank (an item that is no ordinate raises).
  std::string OrdinateGroupFromString(std::string_view text) const;

  // Group texts of an existing object (see the functions below).
  static std::string GetBlocksOrdins(const TBlock& block);
  static std::string GetTranslOrdins(const TTranslation& transl);
  static std::string GetJTCOrdins(const TJTC& jtc);
  static std::string GetJTCNames(const TJTC& jtc);
  static std::string GetJTCModulations(const TJTC& jtc);
  static std::string GetJTCFrequencies(const TJTC& jtc);

  // For every pattern whose NewType is not hidden, in pattern order: its new
  // caption, "=" and the right-trimmed value of the source row named by its
  // edit caption.
  static void ConvertEditPrmsToNew(const TParamPatterns& patterns, const TStringList& source, TStringList& dest);

 private:
  const TORBBranches* branches_;
  TOrdinType ordinType_ = ordntpSCB;
  TGeoType geoType_ = geotpGrad;
};

}  // namespace orb
