/*
 * Takes pictures of parts of a window, keeps them in a list with a description, and saves, prints
 * or writes them into a document. TFavourites watches the whole application's events: Ctrl+Alt
 * starts a capture, moving the mouse picks a control, and a left click stores its picture. To find
 * that control it copies the widget tree into plain nodes and leaves the choice to the capture
 * rules, which know nothing of Qt. Two renderers draw chart models through widgets of their own;
 * they borrow those models, put the layout or background back afterwards, and must not outlive
 * them.
 */
#include "viewer/app/captures.h"

#include <functional>
#include <unordered_map>

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>

#include "reports/report_data.h"
#include "viewer/app/protocol_form.h"
#include "viewer/core/marker_panel.h"
#include "widgets/chart_widget.h"
#include "widgets/qt_prompts.h"
#ifdef ORB_HAVE_OFFICE
#include "platform/office/uno/uno_office.h"
#endif

namespace orb {

// The bitmap's rows are packed at three bytes a pixel, while QImage pads each scan line to four
// bytes. A row 5 pixels wide has 15 bytes here and 16 there, so one copy of the whole block would
// skew the picture.
QImage CaptureImage(const TCustomBitmap& Bitmap) {
  const std::vector<std::uint8_t> px = Bitmap.GetBitmap();
  QImage img(Bitmap.Width(), Bitmap.Height(), QImage::Format_RGB888);
  for (int y = 0; y < Bitmap.Height(); ++y)
    std::memcpy(img.scanLine(y), px.data() + static_cast<std::size_t>(y) * Bitmap.Width() * 3,
                static_cast<std::size_t>(Bitmap.Width()) * 3);
  return img;
}

// Rect is in the window's own coordinates. The size is taken from the grabbed image and not from
// Rect, because on a scaled screen the grab has more pixels than the rectangle has units.
std::unique_ptr<TCustomBitmap> CaptureRect(QWidget* Window, const QRect& Rect, std::vector<std::string> Description) {
  const QImage img = Window->grab(Rect).toImage().convertToFormat(QImage::Format_RGB888);
  std::vector<std::uint8_t> px(static_cast<std::size_t>(img.width()) * img.height() * 3);
  for (int y = 0; y < img.height(); ++y)
    std::memcpy(px.data() + static_cast<std::size_t>(y) * img.width() * 3, img.constScanLine(y),
                static_cast<std::size_t>(img.width()) * 3);
  return std::make_unique<TCustomBitmap>(img.width(), img.height(), std::move(px), std::move(Description));
}

// The format is passed to Qt explicitly, so the choice made from the name is the one that counts.
// The result is false when the file could not be written.
bool SaveCapture(const TCustomBitmap& Bitmap, const std::string& FileName) {
  const char* format = "BMP";
  switch (SaveFormatForName(FileName)) {
    case TImageFileFormat::Jpeg: format = "JPG"; break;
    case TImageFileFormat::Png: format = "PNG"; break;
    case TImageFileFormat::Bmp: break;
  }
  return CaptureImage(Bitmap).save(QString::fromStdString(FileName), format);
}

// Puts the description under the picture, without its empty lines; if none are left the picture is
// returned as it is. A picture 100 high with two lines of 20 becomes 100 + 10 + 40 = 150 high.
QImage ImageWithDescription(const TCustomBitmap& Bitmap) {
  const QImage pic = CaptureImage(Bitmap);
  QFont font;
  font.setPointSize(12);
  const QFontMetrics fm(font);
  std::vector<QString> lines;
  for (const std::string& l : Bitmap.Description())
    if (!l.empty()) lines.push_back(QString::fromStdString(l));
  if (lines.empty()) return pic;
  int widest = 0;
  for (const QString& l : lines) widest = std::max(widest, fm.horizontalAdvance(l));
  const int h = pic.height() + 10 + fm.height() * static_cast<int>(lines.size());
  QImage out(std::max(pic.width(), widest), h, QImage::Format_RGB888);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, pic);
  p.setFont(font);
  p.setPen(Qt::black);
  // The block of lines is centred by its widest line: 200 under a picture 300 wide starts at 50.
  // If the text is wider, the image has grown to fit it and the text starts at 0.
  const int x = widest < pic.width() ? (pic.width() - widest) / 2 : 0;
  int y = pic.height() + 10;
  for (const QString& l : lines) {
    // drawText takes the baseline, so the ascent is added to the top of the line.
    p.drawText(x, y + fm.ascent(), l);
    y += fm.height();
  }
  return out;
}

// The layout is computed from the image with its description already added, so picture and text
// are scaled together. If the painter cannot start on the printer, nothing is printed and the
// caller is not told.
void PrintCapture(const TCustomBitmap& Bitmap, QPrinter& Printer, int ScreenDpi, bool PrintDescription) {
  const QImage img = PrintDescription ? ImageWithDescription(Bitmap) : CaptureImage(Bitmap);
  const QRect page = Printer.pageLayout().fullRectPixels(Printer.resolution());
  const TPrintLayout l = PrintLayout(img.width(), img.height(), Printer.logicalDpiX(), Printer.logicalDpiY(), ScreenDpi,
                                     page.width(), page.height(),
                                     Printer.pageLayout().orientation() == QPageLayout::Landscape);
  QPainter p;
  if (!p.begin(&Printer)) return;
  p.drawImage(QRect(l.Target.Left, l.Target.Top, l.Target.Width(), l.Target.Height()), img);
  p.end();
}

namespace {
// The output of a document command: the stored file shown by the desktop's
// handler, whether it was recorded in Shown.
TReportOutput DocumentOutput(IOfficeBridge* Office, bool& Shown) {
  TReportOutput out;
  out.Bridge = Office;
  // An opener that fails later (whenever) is told by a box as one that
  // failed at once.
  out.ShowDocument = [&Shown](const std::string& file) {
    // Shown is held by reference, so ShowDocument may only run while the caller's variable lives.
    // The failure callback may come later than that, which is why it captures the file name by
    // value and leaves Shown alone.
    Shown = OpenWithDesktopServices(file, nullptr, [file] {
      TQtPrompts prompts;
      prompts.ShowWarning("", DocumentStoredText(file, false, ".\n"));
    });
  };
#ifdef ORB_HAVE_OFFICE
  // Static because the output keeps only a raw pointer to it; one bridge serves all later calls. A
  // bridge given by the caller takes precedence.
  static TUnoOfficeBridge suite;
  if (!out.Bridge) out.Bridge = &suite;
#endif
  return out;
}
}  // namespace

// Stores the keyword where TFavourites::KeywordOf looks for it; a widget that never went through
// here has an empty keyword.
void SetCaptureKeyword(QWidget* Widget, const char* Name, const char* Keyword) {
  Widget->setObjectName(Name);
  Widget->setProperty("orbKeyword", QString::fromUtf8(Keyword));
}

std::string DocumentFailureLogText(const std::exception& e) { return ReportErrorLogText(e); }

std::string DocumentWrittenText(const TDocumentWritten& Written, bool Box) {
  return DocumentStoredText(Written.File, Written.Shown, Box ? ".\n" : ". ");
}

// Shown is filled in through the reference while the document is being written, so it is settled
// by the time the result is returned. Exceptions from the writing pass through to the caller.
TDocumentWritten WriteCapturesDocumentBy(IOfficeBridge* Office, TCustomBitmaps& List, const std::string& TripFolder,
                                         const TProgressOperationProc& Step) {
  TDocumentWritten written;
  written.File = WriteCapturesDocument(List, DocumentOutput(Office, written.Shown), TripFolder, Step);
  return written;
}

TDocumentWritten WriteMagnetReportBy(IOfficeBridge* Office, const TMarkerPanel& Markers,
                                     const analysis::TInfoDB& Trip, const TProgressOperationProc& Step) {
  TDocumentWritten written;
  written.File = Markers.WriteMagnetReport(Trip, DocumentOutput(Office, written.Shown), Step);
  return written;
}

// The two widgets have no parent and are never shown here; they only paint. Their models are the
// charts inside Charts, so whatever is drawn into Charts is what they render.
TRCImageRenderer::TRCImageRenderer(TRCImageCharts& Charts)
    : fCharts(Charts), fALS(std::make_unique<TChartWidget>()), fMagnet(std::make_unique<TChartWidget>()) {
  fALS->SetPrintMode(true);
  fMagnet->SetPrintMode(true);
  fALS->SetModel(&Charts.ChartALS, false);
  fMagnet->SetModel(&Charts.ChartMagnet, false);
}

TRCImageRenderer::~TRCImageRenderer() = default;

QImage TRCImageRenderer::Render(int RCIndex, bool ShowALS, bool ShowMagnet) {
  const TRCImageSize size = RCImageSize(ShowALS, ShowMagnet);
  // A zero width gives a null image, before any of the shared charts is touched.
  if (size.Width == 0) return {};
  // One chart alone is laid out as the page shows it alone: the magnetic
  // chart with its marks and path axis below and the circuits' layers.
  const TRCGraphLayout kept = fCharts.Layout();
  // The layout changes only when exactly one chart is wanted, and the same condition guards its
  // return below. The two must stay alike, or the page's charts keep the layout of a single one.
  if (ShowALS != ShowMagnet) fCharts.ApplyLayout(UpdateRCGraph(ShowALS, ShowMagnet));
  fCharts.ShowRCMagnKM = ShowMagnet && !ShowALS;
  // Fills the models the widgets read, so it has to follow the layout and the flag and come before
  // RenderImage. The flag is needed for this call only and is cleared right after it.
  fCharts.Draw({RCIndex, 0});
  fCharts.ShowRCMagnKM = false;
  QImage out(size.Width, size.Height, QImage::Format_RGB888);
  out.fill(Qt::white);
  QPainter p(&out);
  if (ShowALS) {
    fALS->resize(size.Width, size.ALSHeight);
    p.drawImage(0, 0, fALS->RenderImage({size.Width, size.ALSHeight}));
  }
  if (ShowMagnet) {
    fMagnet->resize(size.Width, size.MagnetHeight);
    p.drawImage(0, size.ALSHeight, fMagnet->RenderImage({size.Width, size.MagnetHeight}));
  }
  p.end();
  if (ShowALS != ShowMagnet) fCharts.ApplyLayout(kept);
  return out;
}

TSAUTImageRenderer::TSAUTImageRenderer(TSAUTDetail& Detail)
    : fDetail(Detail), fChart(std::make_unique<TChartWidget>()) {
  fChart->SetPrintMode(true);
  fChart->SetModel(&Detail.Chart, false);
}

TSAUTImageRenderer::~TSAUTImageRenderer() = default;

// The chart belongs to the detail view, so its background is made white for the picture and then
// put back. The drawn point is not put back: the detail stays on SautIndex.
QImage TSAUTImageRenderer::Render(int SautIndex, const QSize& Size) {
  fDetail.Draw(SautIndex);
  const TChartColor keep = fDetail.Chart.BackColor;
  fDetail.Chart.BackColor = 0xFFFFFF;
  fChart->resize(Size);
  QImage img = fChart->RenderImage(Size);
  fDetail.Chart.BackColor = keep;
  return img;
}

// ---------------------------------------------------------------- favourites

TFavourites::TFavourites(QWidget* Window, TCustomBitmaps& List) : QObject(Window), fWindow(Window), fList(List) {
  // Installed on the application and not on the window, because key and mouse events go to the
  // child widgets first.
  qApp->installEventFilter(this);
}

TFavourites::~TFavourites() { qApp->removeEventFilter(this); }

std::string TFavourites::KeywordOf(QWidget* w) const {
  if (w == fWindow) return kMainWindowKeyword;
  return w->property("orbKeyword").toString().toStdString();
}

namespace {

// The window's controls as the capture's nodes (names, keywords, places in
// their parents, visibility), the window itself first as the form.
struct TControlTree {
  std::vector<TControlNode> Nodes;
  std::vector<QWidget*> Widgets;

  TControlTree(QWidget* Window, const std::function<std::string(QWidget*)>& KeywordOf) {
    const QList<QWidget*> children = Window->findChildren<QWidget*>();
    // Children keep pointers to their parents inside Nodes, so the vector must never reallocate
    // while it is filled. The room for every child and the form is reserved up front.
    Nodes.reserve(static_cast<std::size_t>(children.size()) + 1);
    Widgets.reserve(Nodes.capacity());
    TControlNode form;
    form.Name = Window->objectName().toStdString();
    form.Width = Window->width();
    form.Height = Window->height();
    form.Visible = Window->isVisible();
    form.IsForm = true;
    form.ClientWidth = form.Width;
    form.ClientHeight = form.Height;
    Nodes.push_back(form);
    Widgets.push_back(Window);
    std::unordered_map<const QWidget*, std::size_t> index{{Window, 0}};
    for (QWidget* w : children) {
      // Dialogs and other top-level windows are children too, but their positions are on the
      // screen and not within this window.
      if (w->isWindow()) continue;
      TControlNode n;
      n.Name = w->objectName().toStdString();
      n.Keyword = KeywordOf(w);
      n.Left = w->x();
      n.Top = w->y();
      n.Width = w->width();
      n.Height = w->height();
      // isHidden tells the widget's own state, whereas isVisible would also be false because of a
      // hidden parent. The parent's state is in its own node.
      n.Visible = !w->isHidden();
      const auto parent = index.find(w->parentWidget());
      // findChildren lists a parent before its children, so a missing parent means it was skipped,
      // and the whole branch below it is skipped in turn.
      if (parent == index.end()) continue;  // below a window of its own
      n.Parent = &Nodes[parent->second];
      index[w] = Nodes.size();
      Nodes.push_back(n);
      Widgets.push_back(w);
    }
  }
  const TControlNode& Form() const { return Nodes.front(); }
  // Nodes and Widgets grow in step, so a node's offset is its widget's index. The pointer must
  // come from this very tree; one to a copy of a node would give a wrong offset.
  QWidget* WidgetOf(const TControlNode* n) const { return Widgets[static_cast<std::size_t>(n - Nodes.data())]; }
  // The controls with a keyword that show within the form, last first; the form at the end.
  std::vector<const TControlNode*> Candidates() const {
    std::vector<const TControlNode*> controls;
    for (std::size_t i = 1; i < Nodes.size(); ++i) controls.push_back(&Nodes[i]);
    return CollectCaptureCandidates(controls, Form(), "", &Form(), true);
  }
};

}  // namespace

// The tree is gone on return, but the widgets it pointed to are not its own, so the list stays
// usable while they live. The form is kept even when it is not visible.
std::vector<QWidget*> TFavourites::Candidates() const {
  const TControlTree tree(fWindow, [this](QWidget* w) { return KeywordOf(w); });
  std::vector<QWidget*> out;
  for (const TControlNode* n : tree.Candidates())
    if (n == &tree.Form() || tree.WidgetOf(n)->isVisible()) out.push_back(tree.WidgetOf(n));
  return out;
}

// The actions hold bare widget pointers, so the menu should be refilled before it is shown again
// if controls may have been deleted. Clearing first keeps a second fill from doubling the entries.
void TFavourites::FillMenu(QMenu& Menu) {
  Menu.clear();
  for (QWidget* w : Candidates()) {
    QAction* a = Menu.addAction(QString::fromStdString(kFavouritesCaption + KeywordOf(w)));
    connect(a, &QAction::triggered, this, [this, w] { SnapShot(w); });
  }
}

// The tree is rebuilt for each call, during a capture on each mouse move too, so controls that
// moved or were hidden meanwhile are taken as they stand.
QWidget* TFavourites::ControlAt(const QPoint& WindowPos) const {
  const TControlTree tree(fWindow, [this](QWidget* w) { return KeywordOf(w); });
  return tree.WidgetOf(ControlAtPoint(WindowPos.x(), WindowPos.y(), tree.Form(), tree.Candidates()));
}

void TFavourites::SnapShot(QWidget* Control) {
  if (!Control) return;
  // Client coordinates: the window's own frame is the window manager's.
  const QRect rect = Control == fWindow ? fWindow->rect() : QRect(Control->mapTo(fWindow, QPoint(0, 0)), Control->size());
  TCaptureContext c = Context ? Context() : TCaptureContext{};
  // Set after Context has run, so the control's keyword replaces whatever the context held.
  c.Keyword = KeywordOf(Control);
  fList.AddBitmap(CaptureRect(fWindow, rect, CreateControlDescription(c)));
  fList.SetWhiteBack(WhiteBack && WhiteBack());
  // Told last, when the list has both the new picture and its background setting.
  if (Captured) Captured();
}

void TFavourites::EndCapture() {
  // Override cursors form a stack in Qt, so each one set must be restored exactly once; the flag
  // makes repeated calls harmless.
  if (!fActive) return;
  fActive = false;
  QApplication::restoreOverrideCursor();
  if (ShowInfo) ShowInfo("");
}

bool TFavourites::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      auto* target = qobject_cast<QWidget*>(watched);
      // modifiers() includes the key just pressed, so holding Ctrl and pressing Alt is enough. The
      // fActive test keeps auto-repeated presses from pushing a second cursor, and keys pressed in
      // other windows are left alone.
      if ((k->modifiers() & Qt::ControlModifier) && (k->modifiers() & Qt::AltModifier) && !fActive && target &&
          target->window() == fWindow) {
        // Done before the check for resources; even when the capture is refused, the key's release
        // below undoes it.
        if (FixCursors) FixCursors(true);
        if (CanCapture && !CanCapture()) {
          if (ShowInfo) ShowInfo("Недостаточно ресурсов для добавления в избранное!");
          break;
        }
        fActive = true;
        QApplication::setOverrideCursor(Qt::CrossCursor);
        fCaptured = ControlAt(fWindow->mapFromGlobal(QCursor::pos()));
        if (ShowInfo) ShowInfo(kFavouritesCaption + KeywordOf(fCaptured));
      }
      break;
    }
    case QEvent::KeyRelease:
      // A held key sends auto-repeated releases, which would end the capture while the user still
      // holds it.
      if (static_cast<QKeyEvent*>(event)->isAutoRepeat()) break;
      EndCapture();
      if (FixCursors) FixCursors(false);
      break;
    case QEvent::MouseMove:
      if (fActive) {
        fCaptured = ControlAt(fWindow->mapFromGlobal(QCursor::pos()));
        if (ShowInfo) ShowInfo(kFavouritesCaption + KeywordOf(fCaptured));
      }
      break;
    case QEvent::MouseButtonPress:
      if (fActive && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The place comes from the event, since the cursor may have moved on since the press. The
        // capture ends before the picture is taken, so SnapShot runs with the mode off, the cursor
        // restored and the information text cleared.
        QWidget* target = ControlAt(fWindow->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
        EndCapture();
        SnapShot(target);
        return true;  // the click only captures
      }
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orb
