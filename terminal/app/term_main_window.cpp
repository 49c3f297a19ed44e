#include "terminal/app/term_main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "platform/ini_file.h"
#include "terminal/core/term_block.h"
#include "terminal/core/term_engine.h"
#include "terminal/core/term_journal.h"
#include "terminal/core/term_main_form.h"
#include "terminal/core/term_route.h"
#include "terminal/core/terminal_helpers.h"
#include "widgets/branch_scheme.h"
#include "widgets/catalogue_views.h"
#include "widgets/dock_tabs.h"
#include "widgets/help_window.h"
#include "widgets/key_filters.h"
#include "widgets/layouts.h"
#include "widgets/qt_text.h"
#include "widgets/window_geometry.h"
#include "widgets/worker_wait.h"

namespace orb {

namespace {

constexpr const char* kGeometrySection = "MainForm";
constexpr int kTickMs = 100;

// The 40 x 40 pictures of the ALSN light (see kLightPictureCount).
QPixmap LightPixmap(int index, const QColor& background) {
  QPixmap pm(40, 40);
  pm.fill(background);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  const QRectF r(4, 4, 32, 32);
  switch (index) {
    case 1:  // КЖ: red over yellow
      p.setBrush(QColor(220, 30, 30));
      p.drawChord(r, 0, 180 * 16);
      p.setBrush(QColor(250, 210, 0));
      p.drawChord(r, 180 * 16, 180 * 16);
      return pm;
    case 2:
      p.setBrush(QColor(250, 210, 0));
      break;
    case 3:
      p.setBrush(QColor(20, 180, 60));
      break;
    case kLightDark:
      p.setBrush(QColor(70, 70, 70));
      break;
    default:
      p.setBrush(Qt::white);
      break;
  }
  p.drawEllipse(r);
  return pm;
}

// A panel of the status bar: as wide as the panel's own width, wider when
// its text needs it, so that a state is never cut.
class TPanelLabel : public QLabel {
 public:
  explicit TPanelLabel(int Width) : width_(Width) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    setFrameShape(QFrame::StyledPanel);
  }
  QSize sizeHint() const override {
    const int need = fontMetrics().horizontalAdvance(text()) + 2 * frameWidth() + 2 * margin() + 8;
    return {std::max(width_, need), QLabel::sizeHint().height()};
  }
  // An empty panel gives way to a written one where the line is short.
  QSize minimumSizeHint() const override {
    return text().isEmpty() ? QSize(kEmptyPanelMinWidth, sizeHint().height()) : sizeHint();
  }

 private:
  static constexpr int kEmptyPanelMinWidth = 40;
  int width_;
};

QLineEdit* ReadOnlyField(const QString& text) {
  auto* e = new QLineEdit(text);
  e->setReadOnly(true);
  InstallKeyFilter(e, [](char32_t k, std::string_view, int) { return DiscardKey(k); });
  return e;
}

}  // namespace

TTermMainWindow::TTermMainWindow(TTermMainForm& Form, QWidget* Parent)
    : QMainWindow(Parent), form_(Form), clock_(new QElapsedTimer) {
  clock_->start();
  // The block's commands wait for their answers (up to 2 s each): they run
  // on the controller's worker and answer through the dispatcher, so the
  // window's loop never waits for the block.
  form_.Engine().SetBlockCommandsOnWorker(true);
  const TKindLook& kind = form_.Kind();
  setWindowTitle(Q(kind.Caption));
  setMinimumSize(kMainMinWidth, kMainMinHeight);
  resize(1028, 742);

  BuildToolStrip();
  pages_ = new QTabWidget;
  pages_->addTab(BuildMainSheet(), TermSheetTitle(TTermSheet::Main));
  docker_ = new TTabDocker(pages_);
  docker_->OnDockChanged = [this](QWidget*, bool) { Refresh(); };
  auto* central = new QWidget;
  auto* column = Marginless<QVBoxLayout>(central);
  QWidget* strip = BuildSchemeStrip();
  column->addWidget(strip);
  // A tab dragged onto the window's surface is torn off at once; dragged
  // onto the route scheme's strip it is let go there, and stays.
  docker_->EndDragsOn(strip);
  // The main sheet is dragged by its free surface too; it has no window of
  // its own, so the drag ends on the window with nothing torn off.
  docker_->DragsFromSurface(pages_->widget(0));
  column->addWidget(pages_, 1);
  setCentralWidget(central);
  // A notice without a notification area: a balloon of the window's own
  // over the route scheme (PlaceNotice), as many rows high as its text
  // needs, shown while there is one (a click puts it away). It stands over
  // the window and moves none of its controls.
  notice_ = new QLabel(this);
  notice_->setObjectName("NoticeLine");
  notice_->setWordWrap(true);
  notice_->setFrameShape(QFrame::Box);
  notice_->setTextFormat(Qt::PlainText);
  notice_->setMargin(6);
  notice_->setAutoFillBackground(true);
  notice_->setBackgroundRole(QPalette::ToolTipBase);
  notice_->setForegroundRole(QPalette::ToolTipText);
  notice_->installEventFilter(this);
  notice_->hide();

  // The five panels at their widths, in their order (0: free space, 1: left
  // empty, 2: not written, 3: the link's state, 4: the data's state), each
  // wider when its text needs it. What the start or the close waits for is
  // told in the free-space panel while it has nothing else to say.
  for (int i = 0; i < kStatusPanelCount; ++i) {
    auto* l = new TPanelLabel(kStatusPanelWidths[i]);
    l->setObjectName(QString("StatusPanel%1").arg(i));
    statusBar()->addWidget(l);
    panels_.push_back(l);
  }
  wait_ = panels_[0];
  noticeTimer_ = new QTimer(this);
  noticeTimer_->setSingleShot(true);
  connect(noticeTimer_, &QTimer::timeout, this, [this] {
    notice_->clear();
    ShowMessages();
  });

  Wire("screenshot", [this] { SaveScreenshot(); });
  Wire("showAdc", [this] { form_.ToggleShowADC(); });
  Wire("help", [this] { OpenHelp(); });
  Wire("channel", [this] { form_.SwitchWorkChannel(); });
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(QIcon(LightPixmap(3, Qt::transparent)), this);
    tray_->setToolTip(Q(kind.Caption));
    tray_->show();
  }
  form_.OnBalloon = [this](const std::string& title, const std::string& text, bool error) {
    ShowNotice(Q(title), Q(text), error);
  };
  form_.ActiveSheet = [this] { return ActiveSheet(); };
  form_.OnActivateSheet = [this](TTermSheet sheet) { ActivateSheet(static_cast<int>(sheet)); };
  form_.OnChanged = [this] { Refresh(); };
  form_.OnCloseReady = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
  // The link-break warning is modal: the operator reads it (OK) before the
  // window takes anything else. It is shown, not run in a loop of its own,
  // so the frames, the capture and the window's drawing go on meanwhile; a
  // link back at once takes nothing away. A new break shows its own warning
  // in place of one still open.
  form_.Engine().OnLinkWarning = [this](bool Show, const std::string& Caption, const std::string& Text) {
    if (!Show) return;
    if (linkWarning_) {
      linkWarning_->close();
      linkWarning_->deleteLater();
      linkWarning_ = nullptr;
    }
    linkWarning_ = new QMessageBox(QMessageBox::Warning, Q(Caption), Q(Text), QMessageBox::Ok, this);
    linkWarning_->setWindowModality(Qt::ApplicationModal);
    linkWarning_->setAttribute(Qt::WA_DeleteOnClose);
    connect(linkWarning_, &QObject::destroyed, this, [this](QObject* o) {
      if (linkWarning_ == o) linkWarning_ = nullptr;
    });
    linkWarning_->show();
  };
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] { form_.Tick(NowMs()); });
  // The route choice's calls to a database server run on a worker; "Отмена"
  // ends the one waited for, and the route choice tells why it failed.
  dbWait_ = std::make_unique<TDatabaseWait>(
      this,
      [this] {
        TdtmdlORB* dm = form_.Engine().RouteChoice().DataModule();
        return dm ? dm->Database() : nullptr;
      },
      [this](const std::string& line) { form_.Engine().Journal().DataBaseEngineNote(line); });
  // While a call is waited for, the window's timers and the block's data go
  // on; the route's parts and the scheme wait for the catalogue to be read.
  // A wait at the start (the route choice of the first showing) comes
  // before the window was ever drawn: it is drawn once the call is not a
  // quick one, inside the box's delay (a first drawing costs most), so that
  // the box stands over the window, not over nothing, and comes at its delay.
  dbWait_->Wait().OnSlowCall = [this] {
    if (!centralWidget() || drawnForWait_) return;
    drawnForWait_ = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    centralWidget()->repaint();
  };
  dbWait_->Wait().OnWaiting = [this](bool waiting) {
    dbWaiting_ = waiting;
    if (centralWidget()) centralWidget()->setUpdatesEnabled(!waiting);
  };
  Refresh();
}

TTermMainWindow::~TTermMainWindow() {
  dbWait_.reset();
  form_.Engine().OnLinkWarning = nullptr;
  form_.OnChanged = nullptr;
  form_.OnCloseReady = nullptr;
  form_.OnBalloon = nullptr;
  form_.ActiveSheet = nullptr;
  form_.OnActivateSheet = nullptr;
  delete clock_;
}

std::int64_t TTermMainWindow::NowMs() const { return clock_->elapsed(); }

QAction* TTermMainWindow::AddAction(const QString& Key, const QString& Text, const QKeySequence& Shortcut) {
  auto* a = new QAction(Text, this);
  a->setToolTip(Text);
  if (!Shortcut.isEmpty()) a->setShortcut(Shortcut);
  a->setEnabled(false);
  addAction(a);
  actions_[Key] = a;
  return a;
}

QAction* TTermMainWindow::Action(const QString& Key) const {
  auto it = actions_.find(Key);
  return it == actions_.end() ? nullptr : it->second;
}

void TTermMainWindow::Wire(const QString& Key, std::function<void()> Handler) {
  QAction* a = Action(Key);
  if (!a || !Handler) return;
  auto old = wired_.find(Key);
  if (old != wired_.end()) disconnect(old->second);
  wired_[Key] = connect(a, &QAction::triggered, this, [Handler = std::move(Handler)] { Handler(); });
  Refresh();
}

void TTermMainWindow::BuildToolStrip() {
  // The start button and its key F12: a start, or the stop of the running
  // capture.
  QAction* start = AddAction("start", " СТАРТ (F12)", QKeySequence(Qt::Key_F12));
  start->setText("Старт");
  start->setCheckable(true);
  connect(start, &QAction::triggered, this, [this] { form_.StartStop(); });
  QAction* pause = AddAction("pause", " Пауза [запись не ведётся]  ", QKeySequence(Qt::Key_F10));
  pause->setText("Пауза");
  pause->setCheckable(true);
  connect(pause, &QAction::triggered, this, [this] { form_.Pause(); });
  // F11 has never had a handler: the start button stops.
  AddAction("stop", "Стоп", QKeySequence(Qt::Key_F11))->setEnabled(true);
  AddAction("options", " Настройка параметров ", QKeySequence(Qt::CTRL | Qt::Key_L))->setText("Настройка");
  AddAction("marker", " Выставить метку ", QKeySequence(Qt::CTRL | Qt::Key_E))->setText("Метка");
  AddAction("calibration", " Коррекция коэффициентов", QKeySequence(Qt::Key_F9))->setText("Калибровка");
  AddAction("screenshot", "Сохранить снимок экрана", QKeySequence(Qt::CTRL | Qt::Key_C))->setText("Снимок");
  AddAction("frequency", " Выбор частоты АЛСН ", QKeySequence(Qt::Key_F5));
  AddAction("channel", " Приёмный канал: 1 или 2 ", QKeySequence(Qt::Key_F7));
  AddAction("ordinate", " Установка километража ", QKeySequence(Qt::Key_F8));
  AddAction("nearestKm", "Ординату - к ближайшему километру ", QKeySequence(Qt::CTRL | Qt::Key_Return));
  AddAction("mark", "Отметить сигнальную точку (Ctrl+Пробел)", QKeySequence(Qt::CTRL | Qt::Key_Space));
  AddAction("help", " Справка по работе с программой", QKeySequence(Qt::Key_F1));
  AddAction("about", "О программе...", {});
  AddAction("timeWay", " Км или Сек на графиках токов ", QKeySequence(Qt::Key_F6));
  AddAction("showLimits", " Показать допуски АЛСН и АЛС-ЕН ", QKeySequence(Qt::CTRL | Qt::Key_P));
  AddAction("copyALS", " Скопировать в буфер обмена", QKeySequence(Qt::CTRL | Qt::Key_F));
  AddAction("autoScaleTRC", " Автомасштабирование осциллограммы ТРЦ", {});
  AddAction("showAdc", "", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));

  auto* bar = new QToolBar;
  toolBar_ = bar;
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (const char* key : {"start", "pause", "options", "marker", "calibration", "screenshot"})
    bar->addAction(Action(key));
  bar->addSeparator();

  // The button works on the kinds below 2 only; F7 on every kind.
  // The ШЧ division of the route's current object.
  divisionCaption_ = new QLabel("ШЧ");
  division_ = new QLabel;
  division_->setMinimumWidth(30);
  divisionOnBar_ = {bar->addWidget(divisionCaption_), bar->addWidget(division_)};
  bar->addSeparator();

  workChannel_ = new QToolButton;
  workChannel_->setObjectName("sbtWorkChannel");
  // The button is the F7 command's: its hint too.
  workChannel_->setToolTip(Action("channel")->toolTip());
  connect(workChannel_, &QToolButton::clicked, this, [this] { Action("channel")->trigger(); });
  bar->addWidget(workChannel_);
  bar->addSeparator();

  auto* ordinateBox = new QWidget;
  auto* ordinateLayout = new QVBoxLayout(ordinateBox);
  ordinateLayout->setContentsMargins(4, 0, 4, 0);
  ordinateLayout->setSpacing(0);
  ordinateCaption_ = new QLabel;
  ordinate_ = new QToolButton;
  ordinate_->setDefaultAction(Action("ordinate"));
  ordinate_->setMinimumWidth(140);
  ordinateLayout->addWidget(ordinateCaption_);
  // The ordinate button with its two companions: the ordinate to the
  // nearest kilometre post, and the mark of a signal point or a joint.
  auto* ordinateRow = new QHBoxLayout;
  ordinateRow->setSpacing(2);
  ordinateRow->addWidget(ordinate_);
  for (const auto& [name, key, icon] : {std::tuple{"sbtOrdinJumpToKm", "nearestKm", QStyle::SP_MediaSkipForward},
                                        std::tuple{"sbtOrdinJumpToSignal", "mark", QStyle::SP_DialogApplyButton}}) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setDefaultAction(Action(key));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Action(key)->setIcon(style()->standardIcon(icon));
    ordinateRow->addWidget(b);
  }
  ordinateLayout->addLayout(ordinateRow);
  bar->addWidget(ordinateBox);

  auto* speedBox = new QWidget;
  auto* speedLayout = new QHBoxLayout(speedBox);
  speedLayout->setContentsMargins(8, 0, 8, 0);
  speed_ = new QLabel;
  speed_->setMinimumWidth(70);
  QFont big = speed_->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  speed_->setFont(big);
  direction_ = new QLabel;
  direction_->setFont(big);
  speedLayout->addWidget(new QLabel("км/ч"));
  speedLayout->addWidget(speed_);
  speedLayout->addWidget(direction_);
  bar->addWidget(speedBox);

  light_ = new QLabel;
  light_->setFixedSize(40, 42);
  light_->setToolTip("О программе...");
  light_->installEventFilter(this);
  bar->addWidget(light_);
  addToolBar(Qt::TopToolBarArea, bar);
}

QWidget* TTermMainWindow::BuildMainSheet() {
  TTerminalEngine& engine = form_.Engine();
  TModes& modes = engine.Modes();
  const TKindLook& kind = form_.Kind();
  auto* sheet = new QWidget;
  auto* row = new QHBoxLayout(sheet);

  // The measurement choice (hidden for the magnetisation device), in two
  // columns: the trip parameters go under it (AddMainSheetPanel), so that
  // the column holds the antenna heights too on the narrower screen.
  auto* left = new QVBoxLayout;
  left_ = left;
  auto* measures = new QGroupBox("Измерения");
  auto* measuresLayout = new QGridLayout(measures);
  const std::pair<const char*, bool*> boxes[] = {{"  АЛСН", &modes.ALSN},     {"  АЛС-ЕН", &modes.ALS_EN},
                                                 {"  ТРЦ", &modes.TRC},       {"  САУТ", &modes.SAUT},
                                                 {"  Магн. поле", &modes.DMP}, {"  Изо. Стыки", &modes.IzS},
                                                 {"Спектр", &modes.Spectrum}};
  int place = 0;
  for (const auto& [text, flag] : boxes) {
    auto* box = new QCheckBox(text);
    box->setChecked(*flag);
    bool* f = flag;
    connect(box, &QCheckBox::toggled, this, [this, f](bool on) {
      *f = on;
      form_.Engine().Settings().SaveModes();
      Refresh();
    });
    measuresLayout->addWidget(box, place % 4, place / 4);
    ++place;
    modeBoxes_.push_back({box, flag});
  }
  measures->setVisible(!kind.Magnetisation);
  left->addWidget(measures);
  left->addStretch(1);
  // The manual and the program's card, side by side.
  auto* cards = new QHBoxLayout;
  for (const auto& [key, caption] : {std::pair<const char*, const char*>{"help", "Справка"}, {"about", "О программе..."}}) {
    auto* b = new QPushButton(caption);
    b->setObjectName(key);
    const QString k = key;
    connect(b, &QPushButton::clicked, this, [this, k] {
      if (Action(k)->isEnabled()) Action(k)->trigger();
    });
    cards->addWidget(b);
  }
  left->addLayout(cards);
  row->addLayout(left);

  row->addWidget(BuildRoutePanel(), 1);

  // The measuring block: its memo, its buttons and the addresses.
  stateBox_ = new QGroupBox(Q(kind.StateCaption));
  auto* state = new QVBoxLayout(stateBox_);
  memo_ = new QPlainTextEdit;
  memo_->setReadOnly(true);
  memo_->setMinimumWidth(380);
  state->addWidget(memo_, 1);
  auto* buttons = new QHBoxLayout;
  const std::tuple<std::string, const char*, void (TTermMainForm::*)()> blockCommands[] = {
      {kind.RestartCaption, "sbtRestartBIV", &TTermMainForm::RestartBlock},
      {kind.RebootCaption, "sbtReloadBIV", &TTermMainForm::RebootBlock},
      {kind.PowerOffCaption, "sbtDisabledBIV", &TTermMainForm::PowerOffBlock}};
  for (const auto& [caption, name, command] : blockCommands) {
    auto* b = new QPushButton(Q(caption));
    b->setObjectName(name);
    auto cmd = command;
    connect(b, &QPushButton::clicked, this, [this, cmd] { (form_.*cmd)(); });
    buttons->addWidget(b);
    blockButtons_.push_back(b);
  }
  state->addLayout(buttons);
  auto* addresses = new QFormLayout;
  const auto own = OwnIPv4Addresses();
  addresses->addRow("Терминал:", ReadOnlyField(own.empty() ? QString() : Q(own.front())));
  addressCaption_ = new QLabel(Q(kind.AddressCaption));
  hostField_ = ReadOnlyField(Q(modes.IP));
  hostField_->setObjectName("edHost");
  hostField_->setToolTip("Адрес вычислительного блока: ключ --host АДРЕС:ПОРТ при запуске или файл orbrecorder.ini, "
                         "раздел [Modes], параметры IP и Port");
  addresses->addRow(addressCaption_, hostField_);
  portField_ = ReadOnlyField(QString::number(modes.Port));
  portField_->setObjectName("edPort");
  portField_->setToolTip(hostField_->toolTip());
  addresses->addRow("Порт:", portField_);
  addresses->addRow("Порт СС:", ReadOnlyField(QString::number(modes.PortSS)));
  state->addLayout(addresses);
  if (kind.Multicast) {
    auto* mc = new QGroupBox("Стенвар");
    auto* mcLayout = new QFormLayout(mc);
    mcLayout->addRow("Группа клиента:", ReadOnlyField(Q(modes.MultiCast.IP_Client)));
    mcLayout->addRow("Порт клиента:", ReadOnlyField(QString::number(modes.MultiCast.Port_Client)));
    mcLayout->addRow("Группа сервера:", ReadOnlyField(Q(modes.MultiCast.Group_Serv)));
    mcLayout->addRow("Порт сервера:", ReadOnlyField(QString::number(modes.MultiCast.Port_Serv)));
    auto* test = new QPushButton("Тест");
    test->setObjectName("testMulticast");
    test->setToolTip(" Отправить тестовое сообщение ");
    connect(test, &QPushButton::clicked, this, [this] { form_.SendTestMulticast(); });
    mcLayout->addRow(test);
    state->addWidget(mc);
  }
  row->addWidget(stateBox_);
  return sheet;
}

void TTermMainWindow::AddTabForm(QWidget* TabForm, const QString& Title) {
  if (!TabForm) return;
  docker_->AddForm(TabForm, Title);
  TTermSheet sheet;
  if (TermSheetOfTitle(Title.toStdString(), sheet)) sheetForms_.push_back({TabForm, static_cast<int>(sheet)});
  Refresh();
}

void TTermMainWindow::AddMainSheetPanel(QWidget* Panel) {
  // Under the measurement choice; with the choice hidden (the
  // magnetisation device) at the top of the sheet.
  if (Panel) left_->insertWidget(1, Panel);
}

QWidget* TTermMainWindow::BuildRoutePanel() {
  TRouteChoice& route = form_.Engine().RouteChoice();
  auto* box = new QGroupBox("Маршрут");
  auto* layout = new QVBoxLayout(box);
  const char* sources[] = {"Без маршрута", "Выбрать маршрут…", "Продолжить поездку"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(sources[i]);
    radio->setObjectName(QString("rgSelectRouts%1").arg(i));
    connect(radio, &QRadioButton::clicked, this, [this, i] {
      if (updatingRoute_) return;
      form_.SelectRouteSource(static_cast<std::uint8_t>(i));
      ScaleRouteScheme();
      Refresh();
    });
    layout->addWidget(radio);
    routeSources_.push_back(radio);
  }
  routeCaption_ = new QLabel;
  currentRoute_ = ReadOnlyField({});
  layout->addWidget(routeCaption_);
  layout->addWidget(currentRoute_);
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(new QLabel("Фильтр:"));
  routeFilter_ = new QLineEdit;
  routeFilter_->setObjectName("edFilteringRoutes");
  filterRow->addWidget(routeFilter_, 1);
  layout->addLayout(filterRow);
  connect(routeFilter_, &QLineEdit::textEdited, this, [this, &route](const QString& text) {
    route.SetRouteFilter(text.toStdString());
    Refresh();
  });
  routeList_ = new QListWidget;
  layout->addWidget(routeList_, 1);
  connect(routeList_, &QListWidget::currentRowChanged, this, [this, &route](int row) {
    if (updatingRoute_ || row < 0) return;
    route.SelectRoute(row);
    ScaleRouteScheme();
    Refresh();
  });
  auto* dbRow = new QHBoxLayout;
  dbRow->addWidget(new QLabel("БД:"));
  routeDataBase_ = ReadOnlyField({});
  routeDataBase_->setObjectName("edRouteFromBD");
  dbRow->addWidget(routeDataBase_, 1);
  layout->addLayout(dbRow);
  auto* tripRow = new QHBoxLayout;
  tripFromPath_ = ReadOnlyField({});
  openLastTrip_ = new QPushButton("...");
  openLastTrip_->setFixedWidth(32);
  connect(openLastTrip_, &QPushButton::clicked, this, [this, &route] {
    route.ChooseLastTrip();
    Refresh();
  });
  tripRow->addWidget(tripFromPath_, 1);
  tripRow->addWidget(openLastTrip_);
  layout->addLayout(tripRow);
  layout->addWidget(BuildRouteCombos());
  return box;
}

QWidget* TTermMainWindow::BuildSchemeStrip() {
  TTerminalEngine& engine = form_.Engine();
  auto* strip = new QWidget;
  strip->setObjectName("Panel25");
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(2, 0, 2, 0);
  scheme_ = new TBranchSchemeWidget;
  scheme_->SetDrawer(&engine.Drawer());
  scheme_->OnPaintError = [this](const std::string& message) {
    form_.Engine().Journal().ExceptToProtocol(pesNone, petException, "отрисовке схемы маршрута", message);
  };
  row->addWidget(scheme_, 1);
  auto* scaleBox = new QVBoxLayout;
  auto* caption = new QLabel("Масштаб схемы маршрута,\nметр/пиксел");
  scaleBox->addWidget(caption);
  scale_ = new QSlider(Qt::Horizontal);
  scale_->setObjectName("trbRouteScale");
  scale_->setRange(0, static_cast<int>(kMaxRouteScale));
  scaleEdit_ = new QLineEdit;
  scaleEdit_->setObjectName("edRouteScale");
  scaleEdit_->setMaximumWidth(60);
  InstallKeyFilter(scaleEdit_, [](char32_t k, std::string_view, int) { return FilterIntKey(k); });
  scaleBox->addWidget(scale_);
  scaleBox->addWidget(scaleEdit_);
  scaleBox->addStretch(1);
  row->addLayout(scaleBox);
  // The track bar and the edit show the scheme's percent scale (100: the
  // whole route in view); neither feeds the other back.
  auto apply = [this](const QString& text) {
    if (updatingRoute_) return;
    const std::uint32_t value = form_.Engine().RouteChoice().SetScaleText(text.toStdString());
    updatingRoute_ = true;
    scale_->setValue(static_cast<int>(value));
    if (scaleEdit_->text() != QString::number(value)) scaleEdit_->setText(QString::number(value));
    scheme_->SetPercentScale(static_cast<int>(value));
    updatingRoute_ = false;
  };
  connect(scale_, &QSlider::valueChanged, this, [this, apply](int value) {
    if (updatingRoute_) return;
    scaleEdit_->setText(QString::number(value));
    apply(QString::number(value));
  });
  connect(scaleEdit_, &QLineEdit::textEdited, this, apply);
  // The wheel zooms the scheme: the controls and the settings follow.
  scheme_->OnChangeRtScale = [this] {
    if (updatingRoute_) return;
    ShowPercentScale();
    form_.Engine().RouteChoice().SetScaleText(std::to_string(scheme_->PercentScale()));
  };
  scaleEdit_->setText(QString::number(engine.Sets().ScaleBD));
  apply(scaleEdit_->text());
  return strip;
}

void TTermMainWindow::RefreshRoute() {
  TTerminalEngine& engine = form_.Engine();
  TRouteChoice& route = engine.RouteChoice();
  const int source = engine.Modes().SelectRoute;
  const bool free = form_.ModeControlsEnabled();
  updatingRoute_ = true;
  for (int i = 0; i < static_cast<int>(routeSources_.size()); ++i) {
    routeSources_[i]->setChecked(i == source);
    routeSources_[i]->setEnabled(free);
  }
  routeCaption_->setText(source == kRouteContinue ? "Для продолжения выбрана поездка:" : "Выбран маршрут:");
  currentRoute_->setText(Q(route.CurrentRouteText()));
  std::vector<std::string> names = source == kRouteDataBase ? route.RouteNames() : std::vector<std::string>{};
  if (names != routeNames_) {
    routeList_->clear();
    for (const auto& n : names) routeList_->addItem(Q(n));
    routeNames_ = std::move(names);
  }
  routeFilter_->setEnabled(free && source == kRouteDataBase);
  routeList_->setEnabled(free && source == kRouteDataBase);
  openLastTrip_->setEnabled(free && source == kRouteContinue);
  tripFromPath_->setVisible(source == kRouteContinue);
  openLastTrip_->setVisible(source == kRouteContinue);
  tripFromPath_->setText(Q(route.TripFromPathText()));
  routeDataBase_->setText(Q(route.DataBaseText()));
  updatingRoute_ = false;
  RefreshRouteCombos();
}

void TTermMainWindow::RefreshMemo() {
  const auto& lines = form_.InfoLines();
  if (lines.size() < memoLines_.size()) {
    memo_->clear();
    memoLines_.clear();
  }
  // The last line shown may have been replaced since (progress texts).
  if (!memoLines_.empty() && memoLines_.back() != lines[memoLines_.size() - 1]) {
    QTextCursor c(memo_->document()->lastBlock());
    c.select(QTextCursor::BlockUnderCursor);
    c.removeSelectedText();
    if (memoLines_.size() == 1) c.deletePreviousChar();
    memoLines_.pop_back();
  }
  for (std::size_t i = memoLines_.size(); i < lines.size(); ++i) {
    memo_->appendPlainText(Q(lines[i]));
    memoLines_.push_back(lines[i]);
  }
}

void TTermMainWindow::Refresh() {
  TTerminalEngine& engine = form_.Engine();
  const bool capturing = engine.Capturing();
  const auto& panels = form_.Panels();
  const std::string wait = form_.WaitText();
  for (int i = 0; i < kStatusPanelCount; ++i) {
    const bool waitHere = i == 0 && panels[i].Text.empty();
    panels_[i]->setText(Q(waitHere ? wait : panels[i].Text));
    panels_[i]->setStyleSheet(panels[i].Red ? "color: red" : "");
    // A panel's new text may need more room: the line lays itself out anew.
    panels_[i]->updateGeometry();
  }
  RefreshMemo();
  if (!dbWaiting_) RefreshRoute();

  QAction* start = Action("start");
  start->setEnabled(form_.StartEnabled() || capturing);
  start->setChecked(form_.StartDown());
  // The block's address in use (a start reads the settings file again).
  hostField_->setText(Q(engine.Modes().IP));
  portField_->setText(QString::number(engine.Modes().Port));
  ShowMessages();
  start->setToolTip(Q(wait.empty() || capturing ? form_.StartHint() : wait));
  QAction* pause = Action("pause");
  pause->setEnabled(form_.PauseEnabled());
  pause->setChecked(form_.PauseDown());
  pause->setToolTip(Q(form_.PauseHint()));
  for (const auto& entry : wired_) Action(entry.first)->setEnabled(true);
  // The marker command: while a capture runs with the trip's markers.
  if (wired_.count("marker")) Action("marker")->setEnabled(form_.MarkerEnabled());
  for (QPushButton* b : blockButtons_) b->setEnabled(form_.BlockButtonsEnabled());
  for (auto& [box, flag] : modeBoxes_) {
    box->setEnabled(form_.ModeControlsEnabled());
    if (box->isChecked() != *flag) {
      QSignalBlocker block(box);
      box->setChecked(*flag);
    }
  }

  light_->setPixmap(LightPixmap(form_.LightPicture(), palette().color(QPalette::Button)));
  ordinateCaption_->setText(Q(form_.OrdinateCaption()));
  form_.RefreshIdlePosition();
  ordinate_->setText(Q(form_.OrdinateText()));
  ordinate_->setStyleSheet(form_.OrdinateRed() ? "color: red" : "color: navy");
  speed_->setText(Q(form_.SpeedText()));
  speed_->setStyleSheet(form_.SpeedRed() ? "color: red" : "color: navy");
  direction_->setText(Q(form_.DirectionText()));
  workChannel_->setText(Q(form_.WorkChannelCaption()));
  const std::string division = form_.DivisionText();
  division_->setText(Q(division));
  // A widget on the tool bar is shown and hidden through its action: the
  // bar shows the widgets of its visible actions whenever it lays them out.
  // The labels follow at once, before the bar lays itself out.
  for (QAction* a : divisionOnBar_) a->setVisible(!division.empty());
  for (QLabel* l : {divisionCaption_, division_}) l->setVisible(!division.empty());
  workChannel_->setEnabled(!form_.Kind().WorkChannelFixed && Action("channel")->isEnabled());

  for (const auto& [tabForm, sheet] : sheetForms_) {
    if (!docker_->IsDocked(tabForm)) continue;
    const int index = pages_->indexOf(tabForm->parentWidget());
    if (index >= 0) pages_->setTabVisible(index, form_.SheetVisible(static_cast<TTermSheet>(sheet)));
  }
}

int TTermMainWindow::ActiveSheet() const {
  QWidget* page = pages_->currentWidget();
  if (pages_->currentIndex() == 0) return static_cast<int>(TTermSheet::Main);
  for (const auto& [tabForm, sheet] : sheetForms_)
    if (page && tabForm->parentWidget() == page) return sheet;
  return -1;
}

void TTermMainWindow::ShowNotice(const QString& Title, const QString& Text, bool Error) {
  // The notice's lines are separated by carriage returns.
  QString text = Text;
  text.replace('\r', '\n');
  if (tray_ && QSystemTrayIcon::supportsMessages()) {
    tray_->showMessage(Title, text, Error ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information);
    return;
  }
  // Without a notification area the status line carries it for a while;
  // a title that ends a sentence gives its colon the place of the full stop.
  QString title = Title;
  if (title.endsWith('.')) title.chop(1);
  notice_->setText(title + ": " + text.simplified());
  noticeTimer_->start(kNoticeShowMs);
  ShowMessages();
}

void TTermMainWindow::ShowMessages() {
  if (notice_->text().isEmpty()) {
    notice_->hide();
    return;
  }
  PlaceNotice();
  notice_->show();
  notice_->raise();
}

void TTermMainWindow::PlaceNotice() {
  // Over the route scheme, at its right end beside the scale's controls:
  // the scheme is a picture, so the notice hides no control the operator
  // may need while it shows (the pages, the tool strip and the status line
  // stay clear). A long text takes more of the scheme's width before more
  // height.
  const QRect area(scheme_->mapTo(this, QPoint(0, 0)), scheme_->size());
  int width = std::min(kNoticeWidth, std::max(100, area.width()));
  int height = notice_->heightForWidth(width);
  while (height > area.height() && width < area.width()) {
    width = std::min(area.width(), width + kNoticeWidth / 4);
    height = notice_->heightForWidth(width);
  }
  notice_->setGeometry(std::max(0, area.right() + 1 - width), area.top(), width, height);
}

void TTermMainWindow::resizeEvent(QResizeEvent* Event) {
  QMainWindow::resizeEvent(Event);
  if (notice_ && notice_->isVisible()) PlaceNotice();
}

void TTermMainWindow::ActivateSheet(int Sheet) {
  if (Sheet == static_cast<int>(TTermSheet::Main)) {
    pages_->setCurrentIndex(0);
    return;
  }
  for (const auto& [tabForm, sheet] : sheetForms_)
    if (sheet == Sheet && docker_->IsDocked(tabForm)) pages_->setCurrentWidget(tabForm->parentWidget());
}

QImage TTermMainWindow::WindowPicture() {
  // The window as the screen shows it, its frame (title bar, borders) and
  // all.
  const QRect frame = frameGeometry();
  if (QScreen* s = screen()) {
    const QPoint at = frame.topLeft() - s->geometry().topLeft();
    const QPixmap shot = s->grabWindow(0, at.x(), at.y(), frame.width(), frame.height());
    if (!shot.isNull() && shot.deviceIndependentSize().toSize() == frame.size()) return shot.toImage();
  }
  // A screen that cannot be read (no window system to ask): the window's
  // own picture inside a frame drawn as wide as the window system's.
  const QPoint inside = geometry().topLeft() - frame.topLeft();
  QImage picture(frame.size(), QImage::Format_RGB32);
  picture.fill(palette().color(QPalette::Dark));
  QPainter painter(&picture);
  if (inside.y() > fontMetrics().height()) {
    painter.setPen(palette().color(QPalette::BrightText));
    painter.drawText(QRect(inside.x() + 4, 0, width() - 8, inside.y()), Qt::AlignLeft | Qt::AlignVCenter,
                     windowTitle());
  }
  painter.drawPixmap(inside, grab());
  return picture;
}

std::string TTermMainWindow::SaveScreenshot() {
  const std::string file = form_.ScreenshotPath();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  if (!WindowPicture().save(Q(file), "PNG")) return {};
  return file;
}

void TTermMainWindow::OpenHelp(int Context) {
  // The user manual in the programs' help window, at the page asked for.
  THelpWindow& help = THelpWindow::Instance();
  if (!help.OpenManual() || !help.ShowPage(Context))
    form_.Prompts().MessageBox("", "Ошибка при открытии файла помощи.", TPromptIcon::Error, TPromptButtons::Ok);
}

bool TTermMainWindow::RestoreGeometry() {
  if (GeometryFile.empty() || !std::filesystem::exists(GeometryFile)) return false;
  try {
    TIniFile ini(GeometryFile, TIniEncoding::Cp1251);
    return RestoreWindowGeometry(ini, kGeometrySection, *this);
  } catch (const std::exception&) {
    return false;
  }
}

void TTermMainWindow::SaveGeometry() {
  if (GeometryFile.empty()) return;
  try {
    TIniFile ini(GeometryFile, TIniEncoding::Cp1251);
    SaveWindowGeometry(ini, kGeometrySection, *this);
    ini.UpdateFile();
  } catch (const std::exception&) {
    // The place of the window is not worth a message at close.
  }
}

QRect TTermMainWindow::ToolBarArea() const {
  return QRect(toolBar_->mapToGlobal(QPoint(0, 0)), toolBar_->size());
}

void TTermMainWindow::setVisible(bool Visible) {
  QMainWindow::setVisible(Visible);
  // The first showing starts the terminal once the window itself is on the
  // screen (its show event comes before that): a box of the start's waits
  // then stands over the window.
  if (!Visible || shown_ || !isVisible()) return;
  shown_ = true;
  form_.Show();
  ScaleRouteScheme();
  timer_->start(kTickMs);
  // Activation events do not come on every platform (offscreen): the first
  // show counts as the first activation.
  form_.Activate(NowMs());
}

void TTermMainWindow::changeEvent(QEvent* Event) {
  QMainWindow::changeEvent(Event);
  if (Event->type() == QEvent::ActivationChange && isActiveWindow() && shown_) form_.Activate(NowMs());
}

void TTermMainWindow::closeEvent(QCloseEvent* Event) {
  // A call to the database server waited for is ended first, then the
  // window closes.
  if (dbWait_ && dbWait_->HoldClose(Event)) return;
  if (!form_.CloseQuery()) {
    Event->ignore();
    return;
  }
  timer_->stop();
  form_.Close();
  // The settings file is written and closed by now; the window's place goes
  // into its own section.
  SaveGeometry();
  Event->accept();
}

bool TTermMainWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == notice_ && Event->type() == QEvent::MouseButtonRelease) {
    noticeTimer_->stop();
    notice_->clear();
    ShowMessages();
    return true;
  }
  if (Watched == light_ && Event->type() == QEvent::MouseButtonRelease) {
    QAction* about = Action("about");
    if (about->isEnabled()) about->trigger();
    return true;
  }
  return QMainWindow::eventFilter(Watched, Event);
}

}  // namespace orb
