// The office-suite writer wrapper's ground: the suite's enumerations and
// records, the colour, URL and cell-name helpers, the owner of a suite
// object's properties and the batches of their writes.
// (The conventions of the wrapper: reports/open_office.h.)
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/not_copyable.h"
#include "platform/office/office_bridge.h"

namespace orb {

// A colour of the system: red in the low byte, then green, then blue.
using TColor = std::int32_t;

// Paper format.
enum TOpenPF { opfA3, opfA4, opfA5, opfB4, opfB5, opfLetter, opfLegal, opfTabloid, opfUser };
// Paper orientation.
enum TOpenPO { opoPortrait, opoLandscape };
// Horizontal paragraph alignment.
enum TOpenPHA { ophLeft, ophRight, ophBlock, ophCenter, ophStretch };
// Vertical paragraph alignment.
enum TOpenPVA { opvAutomatic, opvBaseLine, opvTop, opvCenter, opvBottom };
// Cell content type.
enum TOpenDT { odtEmpty, odtNumber, odtText, odtFormula };
// Macro execution mode.
enum TOpenMM {
  ommNever, ommList, ommAlways, ommConfig, ommAlwaysNoWarn, ommConfigReject, ommConfigApprove, ommListNoWarn,
  ommListSignedWarn, ommListSignedNoWarn
};
// Line spacing mode.
enum TOpenLS { olsProp, olsMinimum, olsLeading, olsFix };
// Case map.
enum TOpenCM { ocmNone, ocmUpper, ocmLower, ocmTitle, ocmSmallcaps };
// Page style layout.
enum TOpenPL { oplAll, oplLeft, oplRight, oplMirrored };
// Cursor type.
enum TOpenCT { octOther, octWriter };
// Shadow location.
enum TOpenSF { osfNone, osfTopLeft, osfTopRight, osfBottomLeft, osfBottomRight };
// Text wrap around a frame.
enum TOpenFSR { owmNone, owmThrought, owmParallel, owmDynamic, owmLeft, owmRight };
// Horizontal orientation.
enum TOpenFHO { ofhoNone, ofhoRight, ofhoCenter, ofhoLeft, ofhoInside, ofhoOutside, ofhoFull, ofhoLeftWidth };
// Vertical orientation.
enum TOpenFVO {
  ofvoNone, ofvoTop, ofvoCenter, ofvoBottom, ofvoCharTop, ofvoCharCenter, ofvoCharBottom, ofvoLineTop,
  ofvoLineCenter, ofvoLineBottom
};
// Where a frame or picture is anchored in the text.
enum TOpenAT { oatParagraph, oatAsChar, oatPage, oatFrame, oatChar };
// Orientation relation.
enum TOpenRO {
  oroFrame, oroPrintArea, oroChar, oroPageLeft, oroPageRight, oroFrameLeft, oroFrameRight, oroPageFrame,
  oroPagePrintArea
};
// Header or footer text.
enum TOpenWH {
  owhNone, owhHeader, owhLeftPageHeader, owhRightPageHeader, owhFooter, owhLeftPageFooter, owhRightPageFooter
};
// Underline.
enum TOpenFU {
  ofuNone, ofuSingle, ofuDouble, ofuDotted, ofuDontKnow, ofuDash, ofuLongDash, ofuDashDot, ofuDashDotDot,
  ofuSmallWave, ofuWave, ofuDoubleWave, ofuBold, ofuBoldDotted, ofuBoldDash, ofuBoldLongDash, ofuBoldDashDot,
  ofuBoldDashDotDot, ofuBoldWave
};
// Posture.
enum TOpenFP { ofpNone, ofpOblique, ofpItalic, ofpDontKnow, ofpReverseOblique, ofpReverseItalic };
// Strikeout.
enum TOpenFS { ofsNone, ofsSingle, ofsDouble, ofsDontKnow, ofsBold, ofsSlash, ofsX };
// Emphasis mark (passed to the suite as the ordinal, whatever it makes of it).
enum TOpenFE {
  ofeNone, ofeDotAbove, ofeCircleAbove, ofeDiskAbove, ofeAccentAbove, ofeDotBelow, ofeCircleBelow, ofeDiskBelow,
  ofeAccentBelow
};
// Break type.
enum TOpenBT { obtNone, obtColumnBefore, obtColumnAfter, obtColumnBoth, obtPageBefore, obtPageAfter, obtPageBoth };
// Graphic colour mode.
enum TOpenCR { ocrStandard, ocrGreys, ocrMono, ocrWatermark };
// Relief.
enum TOpenFR { ofrNone, ofrEmbossed, ofrEngraved };
// Table lines of a common border.
enum TOpenTB { otbNone, otbOuter, otbOuterHori, otbOuterVert, otbOuterHoriVert };

// Where InsertDocument puts a document.
enum TOpenIP { oipCurrent, oipEnd, oipEndNewPage };

// Search options, replace options, open mode, print options.
enum TOpenSPItem { ospWholeWords, ospCaseSensitive, ospBackwards, ospRegExp };
enum TOpenRPItem { orpWholeWords, orpCaseSensitive };
enum TOpenOMItem { oomHidden, oomAsTemplate, oomReadOnly };
enum TOpenPTItem { optCopyCount, optFileName, optCollate, optPages };
using TOpenSP = std::set<TOpenSPItem>;
using TOpenRP = std::set<TOpenRPItem>;
using TOpenOM = std::set<TOpenOMItem>;
using TOpenPT = std::set<TOpenPTItem>;

struct TOpenSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TOpenSize&) const = default;
};
struct TOpenBorderLine {
  TColor Color = 0;
  int InnerLineWidth = 0;
  int OuterLineWidth = 0;
  int LineDistance = 0;
  bool operator==(const TOpenBorderLine&) const = default;
};
struct TOpenLineSpacing {
  TOpenLS Mode = olsProp;
  int Height = 0;
};
struct TOpenShadowFormat {
  TOpenSF Location = osfNone;
  int ShadowWidth = 0;
  bool IsTransparent = false;
  TColor Color = 0;
};
struct TOpenDropCapFormat {
  int Lines = 0;
  int Count = 0;
  int Distance = 0;
};
struct TOpenGraphicCrop {
  int Top = 0;
  int Bottom = 0;
  int Left = 0;
  int Right = 0;
};
struct TOpenLocale {
  std::string Language;
  std::string Country;
  std::string Variant;
  bool operator==(const TOpenLocale&) const = default;
};

// The suite's colour of a system colour and back (the low and third bytes
// swapped, the top byte cleared).
TColor SwapColor(TColor color);
// "file://" + the path with every blank as "%20" and every backslash as "/";
// other characters, letters outside ASCII too, are kept. The paths of this
// system start with "/", so the URL is "file:///…".
std::string FileNameToURL(const std::string& fileName);
// The name a PDF copy is stored under: the name itself when its extension is
// ".pdf" in any case, else the name with ".pdf" appended.
std::string PdfFileName(const std::string& fileName);
// A "com.sun.star.beans.PropertyValue" with the name and value.
TOfficeValue MakePropertyValue(const std::string& name, const TOfficeValue& value);
// The name of a table cell (column and row from 0): A1, Z5, AA1, AZ3, BA1.
std::string CellName(int col, int row);
// A border line record.
TOpenBorderLine MakeBorderLine(TColor color, int innerLineWidth, int outerLineWidth, int lineDistance);

// How a property's value crosses to the suite.
struct TOOKind {
  enum TType { Int, Short, Byte, Bool, String, Color, Float, Double, Enum } Type = Int;
  const char* EnumType = nullptr;  // the suite's enumeration of an Enum
};

// Gathers the property writes the wrappers make while it is the newest batch
// alive, and sends them on Send(): one write per object of the suite (the
// whole list in one call where the object takes that), objects in the order
// they were first written to. Reading a property of an object first sends
// what is pending for that object. Writes not sent when the batch ends are
// dropped: a batch ends unsent only when an error left the work undone.
class TOOPropertyBatch : TNotCopyable {
 public:
  TOOPropertyBatch();
  ~TOOPropertyBatch();

  void Send();
  // The newest batch alive (nullptr when none).
  static TOOPropertyBatch* Current();
  void Add(const TOfficeObjectPtr& object, const char* name, const TOfficeValue& value);
  // Sends what is pending for one object.
  void Send(const IOfficeObject* object);

 private:
  struct TPending {
    TOfficeObjectPtr Object;
    std::vector<std::pair<std::string, TOfficeValue>> Values;
  };
  std::vector<TPending> pending_;
  TOOPropertyBatch* outer_;
};

// Something with one reference whose properties it reads and writes.
class TOOPropertyOwner {
 public:
  virtual ~TOOPropertyOwner() = default;
  virtual void Release() { FObj.reset(); }
  // The bound object (an EOfficeError when unbound).
  const TOfficeObjectPtr& Obj() const;
  void Bind(TOfficeObjectPtr object) { FObj = std::move(object); }
  bool IsBound() const { return FObj != nullptr; }

 protected:
  TOfficeValue Read(const char* name) const;
  void Write(const char* name, const TOfficeValue& value);
  int ReadInt(const char* name, TOOKind kind = {}) const;
  void WriteInt(const char* name, int value, TOOKind kind = {});
  bool ReadBool(const char* name) const { return Read(name).AsBool(); }
  void WriteBool(const char* name, bool value) { Write(name, TOfficeValue(value)); }
  std::string ReadString(const char* name) const { return Read(name).AsString(); }
  void WriteString(const char* name, const std::string& value) { Write(name, TOfficeValue(value)); }
  TOpenBorderLine ReadBorderLine(const char* name) const;
  void WriteBorderLine(const char* name, const TOpenBorderLine& line);
  TOpenShadowFormat ReadShadowFormat(const char* name) const;
  void WriteShadowFormat(const char* name, const TOpenShadowFormat& shadow);
  TOpenSize ReadSize(const char* name) const;
  void WriteSize(const char* name, const TOpenSize& size);
  // Called after every successful write.
  virtual void Changed() {}

  TOfficeObjectPtr FObj;
};

// Declares a property Name of type T: Name() and SetName(v).
#define ORB_OO_PROPERTY(T, Name) \
  T Name() const;                \
  void Set##Name(T value);

}  // namespace orb
