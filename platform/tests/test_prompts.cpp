/*
 * Drives the ScriptedPrompts test double, which records each prompt and answers it from queues
 * filled beforehand. Box answers and folders are queued by separate calls; when the answers run
 * out, a box takes the default answer if it fits, or else its first button. The test shows nine
 * prompts and then compares the records in the order they were shown.
 */
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include "platform/exception.h"
#include "testing/scripted_prompts.h"

namespace orb {
namespace {

TEST(ScriptedPrompts, RecordsEveryPromptAndAnswersFromTheScript) {
  ScriptedPrompts p;
  p.QueueAnswer(TPromptResult::No);
  p.QueueAnswer(TPromptResult::Cancel);
  p.QueueFolder(std::string("/data/trips"));
  EXPECT_FALSE(p.AskYesNo("Корректировка коэффициентов", "Вы действительно хотите?"));
  EXPECT_EQ(p.MessageBox("ОРБ-АЛС", "Выключить БИВм?", TPromptIcon::Question, TPromptButtons::YesNoCancel), TPromptResult::Cancel);
  // Script used up: the first button.
  EXPECT_TRUE(p.AskOkCancel("Вопрос", "Продолжить?"));
  EXPECT_EQ(p.MessageBox("Соединение с БД", "Ошибка", TPromptIcon::Error, TPromptButtons::AbortRetryIgnore),
            TPromptResult::Abort);
  p.SetDefaultAnswer(TPromptResult::Cancel);
  EXPECT_FALSE(p.AskOkCancel("Вопрос", "Ещё раз?"));
  EXPECT_TRUE(p.AskYesNo("Вопрос", "Cancel does not fit: the first button"));
  p.ShowWarning("Внимание", "Текст");
  std::string folder = "unchanged";
  EXPECT_TRUE(p.SelectFolder("Каталог данных", "/home", folder));
  EXPECT_EQ(folder, "/data/trips");
  EXPECT_FALSE(p.SelectFolder("Каталог данных", "/home", folder));  // no scripted folder: cancelled
  // A cancelled selection leaves the caller's string as it was.
  EXPECT_EQ(folder, "/data/trips");

  auto r = p.Records();
  // The cancelled folder prompt is recorded too, so the count is nine: index 6 is the warning, 7
  // and 8 the folder prompts.
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[0].caption, "Корректировка коэффициентов");
  EXPECT_EQ(r[0].icon, TPromptIcon::Question);
  EXPECT_EQ(r[0].buttons, TPromptButtons::YesNo);
  EXPECT_EQ(r[6].icon, TPromptIcon::Warning);
  EXPECT_EQ(r[6].text, "Текст");
  EXPECT_TRUE(r[7].isFolder);
  EXPECT_EQ(r[7].text, "/home");
  EXPECT_EQ(p.UnusedAnswers(), 0u);

  // A scripted answer that is not a button of the box is a broken script.
  p.QueueAnswer(TPromptResult::Yes);
  EXPECT_THROW(p.AskOkCancel("Вопрос", "?"), Exception);
}

}  // namespace
}  // namespace orb
