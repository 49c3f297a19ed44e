// The terminal's main window: the tool strip with the start, pause and
// dialog commands, the work channel, ordinate, speed and the ALSN light;
// the pages (the main sheet and the docked tab views); the five status
// panels. Everything it shows comes from the main-form model
// (terminal/core/term_main_form.h); the window only wires widgets to it.
//
//   TTermMainForm form(engine, prompts);
//   TTermMainWindow window(form);
//   window.AddTabForm(alsView, " АЛС ");                  // a live tab
//   window.Wire("options", [&] { RunOptionsDialog(); });  // a dialog command
//   window.show();
//
// Commands (Action(key)): "start" F12, "pause" F10, "stop" F11 (does
// nothing, as it always did: the start button stops), "calibration" F9,
// "frequency" F5, "channel" F7, "ordinate" F8, "options" Ctrl+L, "marker"
// Ctrl+E, "nearestKm" Ctrl+Return, "mark" Ctrl+Space, "screenshot" Ctrl+C, "help" F1, "about"
// (also a click on the light picture), "showAdc" Ctrl+Alt+K, and for the
// tab views "timeWay" F6, "showLimits" Ctrl+P, "copyALS" Ctrl+F,
// "autoScaleTRC". A command nobody wired stays disabled; the window wires
// start, pause, screenshot, showAdc and help itself.
// The block's commands of its engine run on their worker thread: the window
// never waits for the block. The route choice's reads of a database server
// (at the start and when a route is chosen) run on a worker too: a server
// that does not answer within a second gets a box with "Отмена", and the
// window goes on meanwhile (see widgets/worker_wait.h).
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QElapsedTimer;
class QGroupBox;
class QLabel;
class QListWidget;
class QMessageBox;
class QRadioButton;
class QSlider;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace orb {

class TBranchSchemeWidget;
class TCatalogueViews;
class TDatabaseWait;
class TTabDocker;
class TTermMainForm;

class TTermMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit TTermMainWindow(TTermMainForm& Form, QWidget* Parent = nullptr);
  ~TTermMainWindow() override;

  TTermMainForm& Form() { return form_; }
  // The pages; the main sheet is the first page.
  QTabWidget* Pages() const { return pages_; }
  // Docks a tab view into a new page. A page titled like one of the
  // terminal's sheets (" АЛС ", " ТРЦ ", ...) is shown by the chosen
  // measurements; any other page is always shown.
  void AddTabForm(QWidget* TabForm, const QString& Title);
  // The trip parameters' panel: in the main sheet's left column under the
  // measurement choice (at the top of the sheet when the choice is hidden).
  void AddMainSheetPanel(QWidget* Panel);

  // A command by its key (null for an unknown key).
  QAction* Action(const QString& Key) const;
  // Binds a command to its handler (instead of one bound before) and
  // enables it.
  void Wire(const QString& Key, std::function<void()> Handler);

  // The help context of the terminal: its page of the user manual
  // (<install root>/Help/orb-manual.qhc), opened by F1 and "Справка".
  static constexpr int kTerminalHelpContext = 89;
  // The pages of the terminal's dialogs (F1 while one is open).
  static constexpr int kOptionsHelpContext = 90;
  static constexpr int kCalibrationHelpContext = 91;
  static constexpr int kOrdinateHelpContext = 92;

  // Saves a picture of the window (Ctrl+C) where the model says: the whole
  // window with its frame, as it stands on the screen; the file, empty when
  // it could not be written.
  std::string SaveScreenshot();
  // The picture the screenshot saves.
  QImage WindowPicture();
  // The manual at the page of a help context.
  void OpenHelp(int Context = kTerminalHelpContext);

  // Where the window keeps its place and size (section "MainForm"); empty:
  // nowhere. RestoreGeometry: false when nothing was stored.
  std::filesystem::path GeometryFile;
  bool RestoreGeometry();

  // The page in front as a TTermSheet number (-1: a page of no sheet).
  int ActiveSheet() const;
  // A notice for the operator: a balloon of the desktop's notification area
  // where there is one, else the window's own balloon (NoticeLine) over the
  // route scheme for kNoticeShowMs (a click puts it away); it moves no
  // control of the window and hides none.
  void ShowNotice(const QString& Title, const QString& Text, bool Error);
  static constexpr int kNoticeShowMs = 15000;
  static constexpr int kNoticeWidth = 480;

  // Takes the model's state into the widgets.
  void Refresh();

  // Widgets of the window (the others by their object names: the status
  // panels "StatusPanel0".."StatusPanel4", the block buttons "sbtRestartBIV",
  // "sbtReloadBIV", "sbtDisabledBIV", the route sources "rgSelectRouts0".."2",
  // the route's combo boxes "cmbRouteCE", "cmbRouteWays", "cmbRouteRC",
  // "cmbNextWay").
  QLabel* LightPicture() const { return light_; }
  // The window's own balloon of a notice (without a notification area).
  QLabel* NoticeLine() const { return notice_; }
  // What the start or the close waits for: the free-space panel of the
  // status line (StatusPanel0), while it has nothing else to say.
  QLabel* WaitLine() const { return wait_; }
  // The block's address and port on the main sheet.
  QLineEdit* HostField() const { return hostField_; }
  QLineEdit* PortField() const { return portField_; }
  QLabel* DivisionLabel() const { return division_; }
  // The link-break warning while it is shown (null otherwise).
  QMessageBox* LinkWarning() const { return linkWarning_; }
  // The tool bar's rectangle on the screen (the channel dialog opens below it).
  QRect ToolBarArea() const;
  QPlainTextEdit* InfoMemo() const { return memo_; }
  QToolButton* OrdinateButton() const { return ordinate_; }
  QLabel* SpeedLabel() const { return speed_; }
  QLineEdit* CurrentRoute() const { return currentRoute_; }
  TBranchSchemeWidget* Scheme() const { return scheme_; }

  // The scheme takes the drawer settings (scale bounds, hints of the car,
  // shading, centred marker, manual correction).
  void ApplyDrawerSettings();
  // The scheme scaled for the chosen route source: the current block
  // section of a route; the track bar and the edit show the percent scale.
  void ScaleRouteScheme();
  // The first showing starts the terminal (the window on the screen first).
  void setVisible(bool Visible) override;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QAction* AddAction(const QString& Key, const QString& Text, const QKeySequence& Shortcut);
  void BuildToolStrip();
  QWidget* BuildMainSheet();
  void RefreshMemo();
  // The notice's balloon shows while it has one.
  void ShowMessages();
  void PlaceNotice();
  void RefreshRoute();
  QWidget* BuildRoutePanel();
  QWidget* BuildSchemeStrip();
  QWidget* BuildRouteCombos();
  void RefreshRouteCombos();
  void ShowPercentScale();
  void SaveGeometry();
  void ActivateSheet(int Sheet);
  std::int64_t NowMs() const;

  TTermMainForm& form_;
  std::map<QString, QAction*> actions_;
  std::map<QString, QMetaObject::Connection> wired_;
  QTabWidget* pages_ = nullptr;
  TTabDocker* docker_ = nullptr;
  std::vector<std::pair<QWidget*, int>> sheetForms_;  // tab form, its sheet
  std::vector<QLabel*> panels_;
  QLabel* notice_ = nullptr;
  QLabel* wait_ = nullptr;  // what the program waits for
  QLineEdit* hostField_ = nullptr;  // the measuring computer's address
  QLineEdit* portField_ = nullptr;
  QLabel* divisionCaption_ = nullptr;
  QLabel* division_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  std::array<QAction*, 2> divisionOnBar_{};  // the tool bar's actions of the two
  QTimer* noticeTimer_ = nullptr;
  QLabel* light_ = nullptr;
  QLabel* ordinateCaption_ = nullptr;
  QToolButton* ordinate_ = nullptr;
  QToolButton* workChannel_ = nullptr;
  QLabel* speed_ = nullptr;
  QLabel* direction_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  std::vector<std::string> memoLines_;
  std::vector<QPushButton*> blockButtons_;
  std::vector<std::pair<QCheckBox*, bool*>> modeBoxes_;
  QGroupBox* stateBox_ = nullptr;
  QLabel* addressCaption_ = nullptr;
  QVBoxLayout* left_ = nullptr;  // the main sheet's left column
  // The route choice and the route scheme.
  std::vector<QRadioButton*> routeSources_;
  QLabel* routeCaption_ = nullptr;
  QLineEdit* currentRoute_ = nullptr;
  QLineEdit* routeFilter_ = nullptr;
  QListWidget* routeList_ = nullptr;
  QLineEdit* routeDataBase_ = nullptr;
  QLineEdit* tripFromPath_ = nullptr;
  QPushButton* openLastTrip_ = nullptr;
  std::vector<std::string> routeNames_;
  TBranchSchemeWidget* scheme_ = nullptr;
  QSlider* scale_ = nullptr;
  QLineEdit* scaleEdit_ = nullptr;
  bool updatingRoute_ = false;
  std::unique_ptr<TCatalogueViews> views_;
  std::vector<QComboBox*> routeCombos_;
  std::vector<QWidget*> routeComboCaptions_;
  QTimer* timer_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QElapsedTimer* clock_ = nullptr;
  bool shown_ = false;
  // The window was drawn before the first database wait's box stood over it.
  bool drawnForWait_ = false;
  QMessageBox* linkWarning_ = nullptr;
  std::unique_ptr<TDatabaseWait> dbWait_;
  // A call to the database server is waited for: the route's parts are not
  // shown anew (the catalogue may be half-read).
  bool dbWaiting_ = false;
};

}  // namespace orb
