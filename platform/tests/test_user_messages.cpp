/*
 * Covers a mixed group of helpers: which programs hold their data-module locks, whether a database
 * server answers, how exception texts are shortened for message boxes, where the caret jumps in an
 * edit field, and index, version and substring functions. The lock test uses forked children as
 * the other programs, and the server test listens on a real loopback port. Message boxes go to
 * ScriptedPrompts, so no test waits for a user.
 */
#include "platform/user_messages.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/exception.h"
#include "platform/named_lock.h"
#include "testing/lock_holder.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using orb::testing::ScopedEnv;
using orb::testing::TempDir;

// A child process (a fork of this test) holding a data-module lock until killed.
pid_t StartProgram(TORBPro kind) { return testing::StartLockHolder(GetDMMutexName(kind)); }

TEST(UserMessages, RunningProgramsFromTheirDataModuleLocks) {
  TempDir dir;
  // Set before the children are forked, so they inherit the same ORB_ROOT as the test itself.
  ScopedEnv root("ORB_ROOT", dir.Path().string());
  EXPECT_EQ(GetDMMutexName(TORBPro::orbproBDEditor), "orbatlasDMMutex");
  EXPECT_EQ(GetDMMutexName(TORBPro::orbproTerminal), "ORBTerminalDMMutex");
  EXPECT_EQ(GetDMMutexName(TORBPro::orbproViewer), "ORBViewerDMMutex");
  EXPECT_EQ(GetDMMutexName(static_cast<TORBPro>(3)), "");

  EXPECT_EQ(GetRunningPrograms(), 0);
  pid_t terminal = StartProgram(TORBPro::orbproTerminal);
  pid_t viewer = StartProgram(TORBPro::orbproViewer);
  ASSERT_GT(terminal, 0);
  ASSERT_GT(viewer, 0);
  // The result is a bit mask with 1 for the editor, 2 for the terminal and 4 for the viewer, so
  // terminal and viewer together give 6.
  EXPECT_EQ(GetRunningPrograms(), 6);
  {
    // Held by the test process itself, so the caller's own lock counts as well (1 + 2 + 4 = 7). It
    // is given up at the end of the block, which is why only the viewer's 4 is left after the
    // terminal is killed.
    TNamedLock editor(GetDMMutexName(TORBPro::orbproBDEditor));
    ASSERT_TRUE(editor.TryTake());
    EXPECT_EQ(GetRunningPrograms(), 7);
  }
  testing::KillChild(terminal);  // a program that dies loses its lock
  EXPECT_EQ(GetRunningPrograms(), 4);
  testing::KillChild(viewer);
  EXPECT_EQ(GetRunningPrograms(), 0);
}

TEST(UserMessages, DatabaseServerState) {
  // A default address counts as running and installed although no server has been started for it.
  TDatabaseServerAddress embedded;
  EXPECT_EQ(GetServiceState(embedded), ServiceStateRunning);
  EXPECT_TRUE(IsServiceInstalled(embedded));

  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  // The bind used port 0; getsockname replaces it in addr with the port the system chose.
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  // The listener does not accept anything: a connection completed by the system is enough for the
  // server to count as running.
  TDatabaseServerAddress server{false, "127.0.0.1", ntohs(addr.sin_port), 2000};
  EXPECT_EQ(GetServiceState(server), ServiceStateRunning);
  EXPECT_TRUE(IsServiceRunning(server));
  ::close(listener);
  // The same address now refuses connections. That means stopped, not absent, so the server still
  // counts as installed.
  EXPECT_EQ(GetServiceState(server), ServiceStateStopped);
  EXPECT_FALSE(IsServiceRunning(server));
  EXPECT_TRUE(IsServiceInstalled(server));

  EXPECT_EQ(GetServiceState({false, "", 3050, 100}), ServiceStateAbsent);
  // 70000 is above the highest port, 65535, so no server can be there and the state is absent, not
  // stopped.
  EXPECT_EQ(GetServiceState({false, "127.0.0.1", 70000, 100}), ServiceStateAbsent);
}

TEST(UserMessages, ExceptionTextsAndBoxes) {
  // The cut text is the last line before the first address line, and prev is the line before that
  // one. A text with a single line has no earlier one, so both functions return it.
  struct Case {
    const char *text, *cut, *prev;
  } cases[] = {
      {"a\r\nb\r\nAt 0x401000", "b", "a"},
      {"one\r\ntwo\r\nthree\r\nAt 0x1\r\nAt 0x2", "three", "two"},
      {"single\r\nAt 0x1", "single", "single"},
      {"a\r\nb", "a\r\nb", "a\r\nb"},  // no address line: unchanged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CutExceptionText(c.text), c.cut) << c.text;
    EXPECT_EQ(CutExceptionTextPrevLine(c.text), c.prev) << c.text;
  }

  ScriptedPrompts prompts;
  ShowErrorBox(prompts, "Ошибка", Exception("Строка 1\r\nНе удалось открыть БД\r\nAt 0x401000"));
  EXPECT_EQ(prompts.Last().text, "Не удалось открыть БД");
  EXPECT_EQ(prompts.Last().icon, TPromptIcon::Warning);
  ShowMessageBox(prompts, "Заголовок", "Текст", false);
  EXPECT_EQ(prompts.Last().icon, TPromptIcon::Information);
  ShowMessageBox(prompts, "Заголовок", "Текст", true);
  EXPECT_EQ(prompts.Last().icon, TPromptIcon::Warning);
  // Just one answer is queued: the first question takes Cancel, the second finds the script empty
  // and gets the first button, OK.
  prompts.QueueAnswer(TPromptResult::Cancel);
  EXPECT_FALSE(AskOkCancel(prompts, "Вопрос", "Удалить?"));
  EXPECT_TRUE(AskOkCancel(prompts, "Вопрос", "Удалить?"));
  EXPECT_EQ(prompts.Last().buttons, TPromptButtons::OkCancel);
  EXPECT_EQ(prompts.Last().icon, TPromptIcon::Question);
}

TEST(UserMessages, OrdinateEditCaret) {
  // The separator keys count in both keyboard layouts, since б and ю share keys with the comma and
  // the full stop. In these cases they send a caret at 0 to 6 to 7. From 7 to 11 it goes to 12 in
  // KMPM but back to 0 in KMM, and from 12 on both return to 0. Other keys leave the caret alone.
  struct Case {
    int caret;
    char32_t key;
    int kmpm, kmm;
  } cases[] = {
      {3, U',', 7, 7},   {0, U'?', 7, 7},   {9, U'б', 12, 0},  {7, U'Ю', 12, 0}, {11, U'/', 12, 0},
      {13, U'.', 0, 0},  {12, U'<', 0, 0},  {6, U'>', 7, 7},   {3, U'ю', 7, 7},  {3, U'Б', 7, 7},
      {3, U'1', 3, 3},   {9, U'ж', 9, 9},   {9, U';', 9, 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OrdinEditKeyPressKMPM(c.caret, c.key), c.kmpm) << c.caret << " " << static_cast<int>(c.key);
    EXPECT_EQ(OrdinEditKeyPressKMM(c.caret, c.key), c.kmm) << c.caret << " " << static_cast<int>(c.key);
  }
}

TEST(UserMessages, IndexesVersionAndSubstrings) {
  struct Case {
    // An index past the end becomes the last one, so 8 of 5 gives 4, and a negative one becomes 0.
    // An empty list has no valid index and gives -1.
    int count, index, clamped;
  } cases[] = {{5, -5, 0}, {5, 2, 2}, {5, 8, 4}, {5, 5, 4}, {0, 0, -1}, {0, -5, -1}};
  for (const auto& c : cases) EXPECT_EQ(ClampIndex(c.count, c.index), c.clamped) << c.count << " " << c.index;
  // Has to come before SetOwnFileVersion, which changes a value that later calls in this process
  // also see.
  EXPECT_EQ(OwnFileVersion(), 0u);
  SetOwnFileVersion(2, 1, 3, 260);
  // Each part gets one byte, the first in the highest. 260 is 0x104 and keeps only its low byte,
  // 4, without spilling into the part beside it.
  EXPECT_EQ(OwnFileVersion(), 0x02010304u);
  EXPECT_EQ(RemoveAllSubstr("trip.orb0.orb", ".orb"), "trip0");
  EXPECT_EQ(RemoveAllSubstr("aabb", "ab"), "");  // deleting one occurrence makes another
  EXPECT_EQ(RemoveAllSubstr("abc", ""), "abc");
}

}  // namespace
}  // namespace orb
