/*
 * Collects the decisions and helpers of the editor's start and end: reading the switches, choosing
 * between a first, second or activated instance, and finding the folders. MakeEditorPaths must run
 * before RefreshSQLDir, which copies the SQL folder it found. The rest are independent helpers for
 * texts, memory use and releasing objects within a time limit.
 */
#include "editor/core/editor_start.h"

#include <malloc.h>

#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/cp1251.h"
#include "platform/install_paths.h"
#include "platform/registry.h"

namespace orb {

namespace fs = std::filesystem;

bool TEditorSwitches::ParamExists(std::string_view word) const {
  for (const auto& it : ParamList)
    if (SameText(it.Str, word)) return true;
  return false;
}

std::string TEditorSwitches::ParamValue(std::string_view name) const {
  for (const auto& it : ParamList) {
    auto p = it.Str.find('=');
    if (p != std::string::npos && SameText(std::string_view(it.Str).substr(0, p), name)) return it.Str.substr(p + 1);
  }
  return {};
}

TEditorSwitches ParseEditorSwitches(const std::vector<std::string>& args) {
  TEditorSwitches s;
  s.ParamList.Delimiter = '/';
  s.ParamList.QuoteChar = '"';
  s.ParamList.StrictDelimiter = false;
  // Only the first argument is split at "/": "/debug/second" sets both flags.
  if (args.size() > 1) s.ParamList.SetDelimitedText(args[1]);
  s.DebugMode = s.ParamExists("debug");
  s.SecondAsked = s.ParamExists("second");
  s.DorvikPath = s.ParamValue("dorvikpath");
  // The POSIX form of the switches after the first argument.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--debug") s.DebugMode = true;
    else if (args[i] == "--second") s.SecondAsked = true;
    else if (args[i] == "--dorvikpath" && i + 1 < args.size()) s.DorvikPath = args[++i];
  }
  std::error_code ec;
  // The error code overload makes an unreadable path count as invalid instead of throwing.
  s.DorvikPathValid = !s.DorvikPath.empty() && fs::is_directory(s.DorvikPath, ec);
  return s;
}

TStartDecision DecideStart(bool lockTaken, bool secondAsked) {
  if (lockTaken) return TStartDecision::First;
  return secondAsked ? TStartDecision::Second : TStartDecision::Activate;
}

TEditorPaths MakeEditorPaths(const fs::path& programDir) {
  TEditorPaths p;
  p.ProgramDir = programDir;
  const fs::path root = OrbRoot();
  std::vector<fs::path> bases;
  if (fs::path installed = InstallationDataDir(programDir); !installed.empty())
    bases = {installed};
  else
    bases = {programDir, programDir.parent_path(), programDir.parent_path().parent_path()};
  std::error_code ec;
  for (const fs::path& base : bases) {
    fs::path sql = base / "ORBBD" / "SQL";
    // The first base holding the script wins. If none does, SQLSourceDir stays empty and
    // RefreshSQLDir reports success without copying.
    if (fs::exists(sql / "create_empty_orbbd.sql", ec)) {
      p.SQLSourceDir = sql;
      break;
    }
  }
  p.SQLDir = root / "ORBBD" / "SQL";
  p.LogDir = root / "ORBBD" / "LOG";
  p.SettingsFile = root / "orbbd.ini";
  return p;
}

bool RefreshSQLDir(const TEditorPaths& paths) {
  if (paths.SQLSourceDir.empty() || paths.SQLSourceDir == paths.SQLDir) return true;
  return RefreshFolderCopy(paths.SQLSourceDir, paths.SQLDir);
}

std::string CutAtParenthesis(std::string_view text) {
  if (Utf8Length(text) <= 1) return std::string(text);
  auto p = text.find('(');
  // "Main (2)" becomes "Main " with its trailing blank, while a text starting with the parenthesis
  // stays whole.
  if (p == std::string_view::npos || p == 0) return std::string(text);
  return std::string(text.substr(0, p));
}

int IndexOfNthName(const TStringList& list, std::string_view name, int n) {
  if (n < 1) return -1;
  int seen = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const std::string& s = list.Strings(i);
    auto p = s.find('=');
    // The counter moves only on a name match: in a=1, b=2, a=3 the second "a" is index 2.
    if (p != std::string::npos && std::string_view(s).substr(0, p) == name && ++seen == n) return i;
  }
  return -1;
}

std::size_t AllocatedMemory() {
  struct mallinfo2 mi = ::mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

bool ReleaseWithin(std::function<void()> Release, std::chrono::milliseconds Limit) {
  // Shared with the thread, which may outlive this call after a timeout; for the same reason
  // Release must not refer to the caller's locals.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ended = done->get_future();
  std::thread([Release = std::move(Release), done] {
    // An exception leaving a thread would terminate the program.
    try {
      Release();
    } catch (...) {
    }
    done->set_value();
  }).detach();
  return ended.wait_for(Limit) == std::future_status::ready;
}

bool ReleaseWithin(std::shared_ptr<void> Object, std::chrono::milliseconds Limit) {
  // The object is destroyed on that thread only if this was its last reference.
  return ReleaseWithin([Object = std::move(Object)]() mutable { Object.reset(); }, Limit);
}

}  // namespace orb
