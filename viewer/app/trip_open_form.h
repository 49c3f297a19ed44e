// "Выбор и открытие поездки": the data directory, the trips in it, the
// preview of the selected trip and its maintenance commands, and the open
// and close buttons. Behaviour in TTripOpenModel and TTripMaintenance.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "viewer/core/trip_maintenance.h"
#include "viewer/core/trip_open.h"

class QComboBox;
class QListWidget;
class QTableWidget;
class QToolButton;
class QPushButton;

namespace orb {

class TBranchSchemeWidget;
class TORBBranchDrawer;
class TORBBranches;
class TfrmTextEditor;
class TQtDispatcher;

class TFormOpenFileORBBD : public QWidget {
  Q_OBJECT
 public:
  TFormOpenFileORBBD(TTripOpenModel& Model, IUserPrompts& Prompts, TfrmTextEditor* Editor, QWidget* parent = nullptr);
  ~TFormOpenFileORBBD() override;

  TTripOpenModel& Model() { return fModel; }
  // Shows the current data directory's trips.
  void SelectData();
  // Reads the current directory's trips again (trips recorded since the
  // form was filled appear); the selected trip stays selected. Nothing
  // while a trip loads.
  void RefreshList();
  void SelectLine(int Index);
  // The open button; the main window takes over after a load.
  void OpenTrip();
  // The archive buttons: asks for the archive's name, then packs the
  // selected trip (the form stays locked meanwhile; Close stops it).
  void ArchiveTrip(bool WithOscillograms);
  bool Archiving() const;

  // After a successful load and when the form is closed without one.
  std::function<void()> OnTripLoaded;
  std::function<void()> OnClosed;
  // The main window's commands locked while a trip loads (true) and after.
  std::function<void(bool Locked)> OnLock;
  // Status-line texts of the maintenance commands.
  std::function<void(const std::string&)> OnStatus;
  // The archive's save dialog (title, proposed path; empty answer: cancel).
  // A file dialog unless replaced (tests).
  std::function<std::string(const std::string& Title, const std::string& Path)> SaveDialog;

  QListWidget* TripList() const { return fList; }
  QTableWidget* InfoGrid() const { return fInfo; }
  QComboBox* DirsBox() const { return fDirs; }
  // The selected trip's route scheme (no line for a trip without a
  // session).
  QWidget* RoutePreview() const;
  TBranchSchemeWidget* RouteScheme() const { return fSchema; }
  QTableWidget* DistrictsGrid() const { return fDistricts; }
  QTableWidget* BranchGrid() const { return fBranch; }
  QPushButton* OpenButton() const { return fOpen; }
  QPushButton* CloseButton() const { return fClose; }
  QPushButton* DeleteButton() const { return fDelete; }
  QPushButton* ArchiveButton(bool WithOscillograms) const { return WithOscillograms ? fArchive : fArchiveWO; }

 private:
  void FillDirs();
  void ShowPreview();
  void EnableButtons();
  void EditTrainInfo(TTrainInfoField Field);

  TTripOpenModel& fModel;
  IUserPrompts& fPrompts;
  TfrmTextEditor* fEditor;
  TTripMaintenance fMaintenance;
  QComboBox* fDirs;
  QListWidget* fList;
  QTableWidget* fInfo;
  QTableWidget* fDistricts;
  QTableWidget* fBranch;
  QPushButton *fOpen, *fClose, *fDelete, *fArchive, *fArchiveWO;
  QToolButton *fRestore, *fCancelRestore;
  std::array<QToolButton*, 4> fEdit{};
  std::unique_ptr<TQtDispatcher> fDispatcher;
  std::unique_ptr<TORBArchiver> fArchiver;
  QObject* fNoTyping = nullptr;
  // The route preview: its own catalogue holding the selected session.
  std::unique_ptr<TORBBranches> fPreviewBranches;
  std::unique_ptr<TORBBranchDrawer> fPreviewDrawer;
  TBranchSchemeWidget* fSchema = nullptr;
  void ShowRoutePreview(const std::string& SessionFile);
};

}  // namespace orb
