#include "widgets/worker_wait.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "database/firebird.h"
#include "database/udtmdlorb.h"
#include "widgets/qt_text.h"

namespace orb {

namespace {

// Between two rounds of events.
constexpr std::chrono::milliseconds kEventRound{15};

// The box: its close (Esc, the title bar) is "Отмена" too.
class TWaitBox : public QDialog {
 public:
  TWaitBox(QWidget* parent, std::function<void()> cancel) : QDialog(parent), cancel_(std::move(cancel)) {}
  void reject() override { cancel_(); }

 private:
  std::function<void()> cancel_;
};

}  // namespace

TWorkerWait::TWorkerWait(QWidget* parent, std::string text)
    : QObject(parent), parent_(parent), text_(std::move(text)), worker_([this] { Work(); }) {}

TWorkerWait::~TWorkerWait() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void TWorkerWait::Work() {
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(m_);
      wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = jobs_.front();
    }
    std::exception_ptr error;
    try {
      (*job->Call)();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      jobs_.pop_front();
      job->Error = error;
      job->Done = true;
    }
    done_.notify_all();
  }
}

bool TWorkerWait::WaitDone(Job& job, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(m_);
  return done_.wait_for(lock, limit, [&] { return job.Done; });
}

bool TWorkerWait::WaitQuickCall(Job& job) {
  using std::chrono::milliseconds;
  const auto begun = std::chrono::steady_clock::now();
  if (OnSlowCall && PrepareAfter < BoxDelay) {
    if (WaitDone(job, PrepareAfter)) return true;
    // A call made from an event handled meanwhile waits its turn, as under the box.
    ++depth_;
    OnSlowCall();
    --depth_;
  }
  const auto spent = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - begun);
  return WaitDone(job, std::max(milliseconds(0), BoxDelay - spent));
}

void TWorkerWait::Run(const std::function<void()>& call) {
  Job job;
  job.Call = &call;
  {
    std::lock_guard<std::mutex> lock(m_);
    jobs_.push_back(&job);
  }
  wake_.notify_all();
  if (depth_ > 0) {
    // Made from an event handled while another call is waited for: its turn
    // comes after that one, and nothing else runs meanwhile.
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [&] { return job.Done; });
  } else if (!WaitQuickCall(job)) {
    // A quick call is simply waited for: the window's events wait with it,
    // and nothing runs in the middle of the work that made the call. A long
    // one gets the box, and the events are handled from then on (the box
    // alone takes the user's input).
    ++depth_;
    cancelled_ = forced_ = false;
    // Whatever happens here, the call has ended before its job goes.
    struct Ending {
      TWorkerWait& w;
      Job& job;
      ~Ending() {
        {
          std::unique_lock<std::mutex> lock(w.m_);
          w.done_.wait(lock, [&] { return job.Done; });
        }
        w.HideBox();
        --w.depth_;
        if (w.OnWaiting) w.OnWaiting(false);
      }
    } ending{*this, job};
    if (OnWaiting) OnWaiting(true);
    ShowBox();
    while (!WaitDone(job, kEventRound)) {
      // After "Отмена" the box is gone at once while the call ends behind
      // it; the window draws on, and takes no input until the call is over.
      QCoreApplication::processEvents(cancelled_ ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
      if (!box_->isVisible() && !cancelled_) ShowBox();
      if (cancelled_ && !forced_ && std::chrono::steady_clock::now() - cancelAt_ >= ForceDelay) {
        forced_ = true;
        if (OnCancel) OnCancel(true);
      }
    }
  } else {
    cancelled_ = forced_ = false;
  }
  if (job.Error) std::rethrow_exception(job.Error);
}

void TWorkerWait::Cancel() {
  if (depth_ == 0 || cancelled_) return;
  cancelled_ = true;
  cancelAt_ = std::chrono::steady_clock::now();
  if (cancelButton_) cancelButton_->setEnabled(false);
  HideBox();
  if (OnCancel) OnCancel(false);
}

void TWorkerWait::ShowBox() {
  if (!box_) {
    box_ = new TWaitBox(parent_, [this] { Cancel(); });
    box_->setObjectName("WorkerWaitBox");
    box_->setWindowTitle(Q(text_));
    box_->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(box_);
    label_ = new QLabel(Q(text_), box_);
    layout->addWidget(label_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancelButton_ = new QPushButton("Отмена", box_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { Cancel(); });
    // Wide enough for its title whole in a window manager's title bar (a
    // bold font, the bar's buttons beside it), not only for its line.
    QFont bold = box_->font();
    bold.setBold(true);
    const int title = QFontMetrics(bold).horizontalAdvance(Q(text_));
    box_->setMinimumWidth(title * 5 / 4 + 160);
  }
  cancelButton_->setEnabled(!cancelled_);
  box_->show();
  box_->raise();
}

void TWorkerWait::HideBox() {
  if (box_) box_->hide();
}

TDatabaseWait::TDatabaseWait(QWidget* window, std::function<FbDatabase*()> database,
                             std::function<void(const std::string&)> log)
    : window_(window),
      wait_(new TWorkerWait(window, kDatabaseWaitText)),
      database_(std::move(database)),
      log_(std::move(log)) {
  wait_->OnCancel = [this](bool force) {
    if (FbDatabase* db = database_ ? database_() : nullptr) db->CancelCall(force);
  };
  SetThreadCallRunner([this](const std::function<void()>& call) { Run(call); });
}

TDatabaseWait::~TDatabaseWait() {
  SetThreadCallRunner(nullptr);
  wait_->OnCancel = nullptr;
}

bool TDatabaseWait::HoldClose(QCloseEvent* event) {
  if (!Busy()) return false;
  event->ignore();
  wait_->Cancel();
  QTimer::singleShot(50, window_, [w = window_] { w->close(); });
  return true;
}

void TDatabaseWait::Run(const std::function<void()>& call) {
  const FbDatabase* db = database_ ? database_() : nullptr;
  if (!db || TdtmdlORB::ExtractServer(db->DatabaseName()).empty()) return call();
  try {
    wait_->Run(call);
  } catch (const EDatabaseError& e) {
    if (wait_->Busy() || !wait_->Cancelled()) throw;
    if (log_) log_(std::string("Отмена ожидания сервера БД: ") + e.what());
    throw e.Retold(wait_->Forced() ? kDatabaseWaitDropped : kDatabaseWaitCancelled);
  }
}

}  // namespace orb
