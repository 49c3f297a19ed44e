// Qt speaks Russian in every program, whatever the session's locale says
// (LANG unset or "C": a service account, a kiosk session, ssh): its own texts
// (the buttons and captions of its file, print and colour dialogs and of its
// message boxes, its context menus, its error texts, the file dialog's types),
// its dates and the numbers of its widgets. Two steps, in this order, in each
// program's main:
//
//   orb::UseRussianLocale();                     // first: before any thread
//   ...
//   orb::TGuardedApplication app(argc, argv);
//   orb::LoadQtRussianTranslations(app);          // right after the application
//
// Qt's texts come from its translation catalogue "qtbase" for Russian, found
// in Qt's translations folder (the Debian package qt6-translations-l10n ships
// it).
#pragma once

#include <string>

class QCoreApplication;

namespace orb {

// Sets the process's environment that the application object reads the
// system locale from when it is made: dates and times and messages in
// Russian (also in the file dialog). The session's LC_ALL no longer
// overrides them (its value stays in every other category), and LANGUAGE no
// longer chooses the language of Qt's texts. The C library's number format
// stays the session's. Call it before any thread runs (it writes the
// environment) and before the application object is made.
void UseRussianLocale();

// Installs Qt's Russian catalogue in App (the translator lives as long as
// App) and makes Russian the locale of every widget (dates, decimal comma).
// False, with Qt's texts left in English, when the catalogue is not there;
// the program goes on either way.
bool LoadQtRussianTranslations(QCoreApplication& App);

// The folder Qt's catalogues are looked for in.
std::string QtTranslationsFolder();

// The start's locale probe: with ORB_LOCALE_PROBE=<folder> in its
// environment, a program prints what a file dialog opened on that folder
// shows (its buttons' captions, then one line per entry: name, type, date
// changed, separated by tabs) and a number as its widgets write it, and ends
// there. Call right after LoadQtRussianTranslations: true when the probe was
// asked (the caller ends), false otherwise (nothing happens). A user never
// sets it; the programs' locale test does.
bool ReportQtLocaleIfAsked();

}  // namespace orb
