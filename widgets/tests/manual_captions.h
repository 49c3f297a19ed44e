// The user manual against the windows it describes: the captions a manual
// page quotes (in bold or in «») and the captions a window shows, so that a
// program's test finds each caption of its pages in its windows.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QString>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace orb::testing {

// A page of the manual's sources (the build's source folder is in
// ORB_SOURCE_DIR, as the tests run).
inline std::string ManualPageText(const std::string& Page) {
  const char* source = std::getenv("ORB_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/manual/pages/" + Page);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A caption as the user reads it: no markup, entities replaced, blanks
// collapsed, no accelerator mark.
inline std::string PlainCaption(const QString& Text) {
  QString t = Text;
  if (t.contains('<') || t.contains('&')) t = QTextDocumentFragment::fromHtml(t).toPlainText();
  t.remove(QRegularExpression("&(?=\\S)"));
  return t.simplified().toStdString();
}

// The captions a manual page quotes, in bold (<b>…</b>) or in «…»; with
// Section, only those of the part under the heading (<h2>) that starts with
// it; with Except, all but the part under the heading that starts with it
// (a page's part on other windows).
inline std::vector<std::string> ManualCaptions(const std::string& Page, const std::string& Section = "",
                                               const std::string& Except = "") {
  QString html = QString::fromStdString(ManualPageText(Page));
  if (!Except.empty()) {
    const qsizetype from = html.indexOf("<h2>" + QString::fromStdString(Except));
    if (from < 0) return {"(no section " + Except + " in " + Page + ")"};
    const qsizetype to = html.indexOf("<h2>", from + 4);
    html.remove(from, to < 0 ? html.size() - from : to - from);
  }
  if (!Section.empty()) {
    const qsizetype from = html.indexOf("<h2>" + QString::fromStdString(Section));
    if (from < 0) return {"(no section " + Section + " in " + Page + ")"};
    const qsizetype to = html.indexOf("<h2>", from + 4);
    html = html.mid(from, to < 0 ? -1 : to - from);
  }
  std::vector<std::string> captions;
  static const QRegularExpression quoted("<b>(.*?)</b>|&laquo;(.*?)&raquo;",
                                         QRegularExpression::DotMatchesEverythingOption);
  for (auto it = quoted.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    captions.push_back(PlainCaption(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)));
  }
  return captions;
}

// Every caption a window shows: the texts of its buttons, labels, group
// boxes, tabs, lists to choose from, menus and their commands, and its
// title; also of the parts not shown at the moment.
inline std::set<std::string> ShownCaptions(const QWidget& Window) {
  std::set<std::string> shown{PlainCaption(Window.windowTitle())};
  auto add = [&](const QString& t) {
    if (!t.isEmpty()) shown.insert(PlainCaption(t));
  };
  for (QWidget* w : Window.findChildren<QWidget*>()) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text());
    if (auto* l = qobject_cast<QLabel*>(w)) add(l->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) add(g->title());
    if (auto* t = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) add(t->tabText(i));
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) add(c->itemText(i));
    if (auto* m = qobject_cast<QMenu*>(w)) add(m->title());
    if (qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w) || qobject_cast<QToolBar*>(w))
      for (QAction* a : w->actions()) add(a->text());
  }
  return shown;
}

}  // namespace orb::testing
