// The captured images of the viewer's window: taking a widget's picture into
// the list with its description, saving a capture in the format its name
// asks for, printing it, the favourites menu and the Ctrl+Alt capture mode,
// and the rail-circuit picture of a protocol rendered off-screen.
#pragma once

#include <QImage>
#include <QObject>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "viewer/core/captured_images.h"
#include "viewer/core/favourites.h"
#include "viewer/core/rc_image.h"

class QMenu;
class QPrinter;
class QWidget;

namespace orb {

// The picture as a QImage (filtered for a white background when the capture
// asks for it).
QImage CaptureImage(const TCustomBitmap& Bitmap);
// A capture of a rectangle of a widget's window.
std::unique_ptr<TCustomBitmap> CaptureRect(QWidget* Window, const QRect& Rect, std::vector<std::string> Description);
// Saves by the name's extension (".bmp", ".jpg", ".png"; anything else a
// bitmap). False when the file could not be written.
bool SaveCapture(const TCustomBitmap& Bitmap, const std::string& FileName);
// The picture with its description lines under it (12 pt, 10 pixels below,
// centred when narrower; empty lines take no room).
QImage ImageWithDescription(const TCustomBitmap& Bitmap);
// Prints on the printer (already set up by its dialog), fitted by the layout.
void PrintCapture(const TCustomBitmap& Bitmap, QPrinter& Printer, int ScreenDpi, bool PrintDescription);

class IOfficeBridge;
class TMarkerPanel;

// Makes a widget a part of the window the favourites can capture: its name
// and its keyword (the title of its captures).
void SetCaptureKeyword(QWidget* Widget, const char* Name, const char* Keyword);

// What a document command left: the stored file ("" when nothing was
// stored) and whether the desktop's handler showed it.
struct TDocumentWritten {
  std::string File;
  bool Shown = false;
};

// What the status line (Box false) or the box (true) says of it: the file,
// and that no program showed it when none did.
std::string DocumentWrittenText(const TDocumentWritten& Written, bool Box = false);
// A document command's failure as the log keeps it: the user's text, then
// the suite's own when it has one.
std::string DocumentFailureLogText(const std::exception& e);

// The documents of the captures and of the markers' magnetisation, written
// through Office (null: the office suite, started once and kept for the
// program's run); the stored file is shown by the desktop's handler.
TDocumentWritten WriteCapturesDocumentBy(IOfficeBridge* Office, TCustomBitmaps& List, const std::string& TripFolder,
                                         const TProgressOperationProc& Step);
TDocumentWritten WriteMagnetReportBy(IOfficeBridge* Office, const TMarkerPanel& Markers,
                                     const analysis::TInfoDB& Trip, const TProgressOperationProc& Step);

class TChartWidget;

// The rail-circuit pictures for the protocol: the charts of a route entry
// drawn into their own models and rendered, in print mode, by two charts kept off-screen
// (made once: a chart costs far more to make than to draw), without touching
// the window.
class TRCImageRenderer {
 public:
  explicit TRCImageRenderer(TRCImageCharts& Charts);
  ~TRCImageRenderer();
  // 800 pixels wide, the shown charts one above the other; an empty image
  // when neither chart is asked for.
  QImage Render(int RCIndex, bool ShowALS, bool ShowMagnet);
  // The charts as last drawn.
  const TChartWidget& ALSChart() const { return *fALS; }
  const TChartWidget& MagnetChart() const { return *fMagnet; }

 private:
  TRCImageCharts& fCharts;
  std::unique_ptr<TChartWidget> fALS, fMagnet;
};

// The SAUT picture for the protocol: the loop currents of a SAUT point on a
// white background, drawn into the detail's own chart and rendered
// off-screen in print mode.
class TSAUTImageRenderer {
 public:
  explicit TSAUTImageRenderer(TSAUTDetail& Detail);
  ~TSAUTImageRenderer();
  QImage Render(int SautIndex, const QSize& Size = {800, 300});
  // The chart as last drawn.
  const TChartWidget& Chart() const { return *fChart; }

 private:
  TSAUTDetail& fDetail;
  std::unique_ptr<TChartWidget> fChart;
};

// The window's favourites: candidate widgets (with an "orbKeyword" property
// and a name), the capture of one of them, and the capture mode.
class TFavourites : public QObject {
  Q_OBJECT
 public:
  TFavourites(QWidget* Window, TCustomBitmaps& List);
  ~TFavourites() override;

  // The description's context at the moment of a capture.
  std::function<TCaptureContext()> Context;
  std::function<void(const std::string&)> ShowInfo;
  std::function<bool()> WhiteBack;
  std::function<void()> Captured;  // after each capture
  // Whether captures may be taken now (the favourites button is enabled);
  // the capture mode does not start otherwise.
  std::function<bool()> CanCapture;
  // The route schemes keep their mouse cursor from a Ctrl+Alt key press
  // (whether the mode starts or not) to the next key release.
  std::function<void(bool Fixed)> FixCursors;

  // Visible candidates, the window last.
  std::vector<QWidget*> Candidates() const;
  // The menu of candidates ("Добавить в избранное <keyword>").
  void FillMenu(QMenu& Menu);
  // Captures a widget (the window itself: the whole window).
  void SnapShot(QWidget* Control);
  // The candidate under a point of the window (the window when none).
  QWidget* ControlAt(const QPoint& WindowPos) const;
  bool CaptureActive() const { return fActive; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string KeywordOf(QWidget* w) const;
  void EndCapture();

  QWidget* fWindow;
  TCustomBitmaps& fList;
  bool fActive = false;
  QWidget* fCaptured = nullptr;
};

}  // namespace orb
