// What ties the terminal's live parts to its main window, as the program
// does it: the tabs' notices (the desktop's notification area, else the
// status line) and the page in front, the calibration dialog's live values,
// the ТРЦ oscillogram's scale command, and the devices (the push-button box
// and the service-system server).
#pragma once

#include <string>

namespace orb {

class TTermMainWindow;
class TTabViews;
class TTermDialogs;

struct TLiveWiringOptions {
  // The push-button box's device instead of the settings' "COM" number.
  std::string ButtonBoxDevice;
  // The service-system server's port instead of the settings' (0: any free one).
  int ServSysPort = -1;
};

void WireLiveParts(TTermMainWindow& Window, TTabViews& Tabs, TTermDialogs& Dialogs,
                   const TLiveWiringOptions& Options = {});

}  // namespace orb
