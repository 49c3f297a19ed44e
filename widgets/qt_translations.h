// Qt's own texts in Russian: the buttons and captions of its file, print and
// colour dialogs and of its message boxes, its context menus and its error
// texts come from Qt's translation catalogue "qtbase" for Russian, found in
// Qt's translations folder (the Debian package qt6-translations-l10n ships
// it). Each program loads it once, right after its application object:
//
//   orb::TGuardedApplication app(argc, argv);
//   orb::LoadQtRussianTranslations(app);
#pragma once

#include <string>

class QCoreApplication;

namespace orb {

// Installs Qt's Russian catalogue in App (the translator lives as long as
// App). False, with Qt's texts left in English, when the catalogue is not
// there; the program goes on either way.
bool LoadQtRussianTranslations(QCoreApplication& App);

// The folder Qt's catalogues are looked for in.
std::string QtTranslationsFolder();

}  // namespace orb
