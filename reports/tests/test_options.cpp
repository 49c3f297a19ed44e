// Option trees and protocol forms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/component_stream.h"
#include "platform/format.h"
#include "reports/options_tree.h"
#include "reports/protocol_form_model.h"
#include "reports/protocol_options.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using ::testing::ElementsAre;

// Binary mode keeps the "\r\n" pairs exactly as they are on disk, which the check of the file's
// opening lines relies on. A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(OptionsTree, GroupStatesFollowTheirBoxes) {
  TOptionsNodes tree;
  TOptionsNode* group = tree.Root()->AddNodesGroup("g", "Группа", false);
  TOptionsNode* a = group->AddCheckBoxNode("a", "A", true);
  TOptionsNode* b = group->AddCheckBoxNode("b", "B", false);
  TOptionsNode* boxless = tree.Root()->AddNodesGroup("n", "Без флажков", false);
  // Radio items and text nodes do not count as boxes: this group holds both and still ends up as
  // grpstNoBoxes, although r1 is added with true.
  boxless->AddRadioGroupNode("r", "R")->AddRadioItemNode("r1", "1", true);
  boxless->AddTextNode("t", "T", "x");
  TOptionsNode* outer = tree.Root()->AddNodesGroup("o", "Внешняя", true);
  // The outer group, added with true, holds nothing but an empty group, yet it reports
  // grpstNoCheck and not grpstNoBoxes as the boxless one does.
  outer->AddNodesGroup("inner", "Пустая", false);
  // Brings the group states up to date after the tree has been built by hand; the table below is
  // read right after it.
  tree.Root()->UpdateChecks();

  struct Case {
    TOptionsNode* node;
    TGroupState state;
    int image;
  };
  // Box a is on and b is off, so the first group is grpstBoth with image 3. The image follows from
  // the state, so each pair is checked together.
  for (const Case& c : {Case{group, grpstBoth, 3}, Case{boxless, grpstNoBoxes, 7}, Case{outer, grpstNoCheck, 1}}) {
    EXPECT_EQ(c.node->ValueAsGroupState(), c.state) << c.node->Name();
    EXPECT_EQ(NodeImageIndex(*c.node), c.image) << c.node->Name();
  }
  // With b on as well, both boxes are set and the group moves from grpstBoth to grpstCheck.
  // UpdateChecks is not called again here, so setting a box is enough for its group to answer
  // correctly.
  b->SetValueAsBool(true);
  EXPECT_EQ(group->ValueAsGroupState(), grpstCheck);
  EXPECT_TRUE(group->ValueAsBool());
  // A press on the group's image clears everything below it.
  EXPECT_TRUE(TOptionsNodes::ClickStateImage(*group));
  // A box keeps its state as text, "0" for off and "1" for on, so the cleared boxes can be
  // compared as strings.
  EXPECT_EQ(a->Value(), "0");
  EXPECT_EQ(b->Value(), "0");
  EXPECT_EQ(group->ValueAsGroupState(), grpstNoCheck);
  // A group without boxes ignores presses.
  EXPECT_FALSE(TOptionsNodes::ClickStateImage(*boxless));
  EXPECT_EQ(boxless->ValueAsGroupState(), grpstNoBoxes);
}

TEST(OptionsTree, RadioItemsAreChosenOnlyByTheUser) {
  TOptionsNodes tree;
  TOptionsNode* radio = tree.Root()->AddNodesGroup("d", "D", false)->AddRadioGroupNode("r", "Тип");
  // Both items are added with true, but neither becomes the choice: the item's own value stays "0"
  // and the radio group's value stays empty.
  TOptionsNode* first = radio->AddRadioItemNode("r0", "DOC", true);
  TOptionsNode* second = radio->AddRadioItemNode("r1", "PDF", true);
  EXPECT_EQ(first->Value(), "0");
  EXPECT_EQ(radio->Value(), "");
  // An empty choice reads as number 0, the same as the first item being chosen. Only Value() tells
  // the two apart: "" before a choice, "0" after the first item is picked.
  EXPECT_EQ(radio->ValueAsNumber(), 0);
  first->SetValueAsBool(true);
  EXPECT_EQ(radio->Value(), "0");
  EXPECT_EQ(second->Value(), "0");
  // A press on the second item stores its place, 1, in the radio group and takes the mark off the
  // first, so at most one of the two is on.
  EXPECT_TRUE(TOptionsNodes::ClickStateImage(*second));
  EXPECT_EQ(radio->ValueAsNumber(), 1);
  EXPECT_EQ(first->Value(), "0");
  EXPECT_EQ(NodeImageIndex(*second), 6);
}

TEST(OptionsTree, TypedValues) {
  TOptionsNodes tree;
  TOptionsNode* n = tree.Root()->AddNumberNode("n", "N", 12);
  EXPECT_EQ(n->NodeType(), ndtpNumber);
  EXPECT_EQ(n->Value(), "12");
  EXPECT_EQ(n->ValueAsNumber(), 12);
  // A real number is kept in the user's notation and read back only while
  // the user keeps it.
  const TFormatSettings saved = UserFormatSettings();
  // The settings are shared and changed through the returned reference, hence the copy taken above
  // and put back below. EXPECT checks do not leave the test when they fail, so the restoring line
  // is still reached after a failed comparison.
  UserFormatSettings().DecimalSeparator = ',';
  TOptionsNode* f = tree.Root()->AddFloatNode("f", "F", 1.5);
  EXPECT_EQ(f->NodeType(), ndtpFloat);
  // Real numbers are written with three decimals and no thousands separator: 1.5 becomes "1,500",
  // and -12345.6789 is rounded to "-12345,679".
  EXPECT_EQ(f->Value(), "1,500");
  EXPECT_DOUBLE_EQ(f->ValueAsFloat(), 1.5);
  f->SetValueAsFloat(-12345.6789);
  EXPECT_EQ(f->Value(), "-12345,679");
  // The stored text still has a comma, so once the separator is a dot it no longer parses. The
  // result is 0, not an exception, and the text itself is not converted.
  UserFormatSettings().DecimalSeparator = '.';
  EXPECT_DOUBLE_EQ(f->ValueAsFloat(), 0);
  UserFormatSettings() = saved;
  f->SetValue("x");
  EXPECT_DOUBLE_EQ(f->ValueAsFloat(), 0);
  // Text that is not a number is accepted by SetValue; the typed readers then fall back to 0 and
  // false.
  n->SetValue("двенадцать");
  EXPECT_EQ(n->ValueAsNumber(), 0);
  EXPECT_FALSE(n->ValueAsBool());
  // Node names must be unique in the tree and valid as component names; "не имя" has a blank in
  // it. Both calls throw and leave nothing behind, so the root still has just n and f.
  EXPECT_THROW(tree.Root()->AddCheckBoxNode("n", "дубль", false), Exception);
  EXPECT_THROW(tree.Root()->AddCheckBoxNode("не имя", "x", false), Exception);
  EXPECT_EQ(tree.Root()->NodesCount(), 2);
}

TEST(OptionsTree, TreeViewItemsAndStateImageHits) {
  TOptionsNodes tree;
  TOptionsNode* group = tree.Root()->AddNodesGroup("g", "Группа", false);
  group->AddCheckBoxNode("c", "Флажок", true);
  group->AddTextNode("n", "Число", "7");
  TOptionsNode* hidden = tree.Root()->AddNodesGroup("h", "Скрытая", false);
  hidden->AddTextNode("t", "Текст", "x");
  // Hiding a group drops its children from the listed items too: neither "Скрытая" nor the text
  // node below it appears in the result.
  hidden->SetVisible(false);
  std::vector<std::string> lines;
  // The root itself is not listed, so its direct children have level 0. Each line is built as
  // level, text and image index.
  for (const auto& item : tree.TreeItems())
    lines.push_back(std::to_string(item.Level) + " " + item.Text + " " + std::to_string(item.ImageIndex));
  // The group shows image 2 because its only box is on, although UpdateChecks was not called here.
  // A text node is shown as caption=value, "Число=7", with image 0.
  EXPECT_THAT(lines, ElementsAre("0 Группа 2", "1 Флажок 2", "1 Число=7 0"));
}

TEST(OptionsTreeFile, StandardTreeRoundTrip) {
  testing::TempDir dir;
  TProtocolOptions options({}, dir / "forms", "");
  TOptionsNodes& tree = options.OptionsTree();
  // The value mixes Cyrillic, both kinds of quotes and a length beyond one line of the file, so
  // quoting, escaping and splitting all have to be undone on loading.
  tree.FindNode("pfALSPartHeader")->SetValue("Раздел 'А' с \"кавычками\" и очень длинным текстом, который не помещается в одну строку файла");
  std::string file = (dir / "a.pforb").string();
  tree.SaveToFile(file);
  std::string text = ReadAll(file);
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // prefix test. The root is written without a name, while the nodes below it carry theirs.
  EXPECT_EQ(text.rfind("object TOptionsNode\r\n  NodeType = 0\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("object pfALS: TOptionsNode"), std::string::npos);

  TOptionsNodes loaded;
  loaded.LoadFromFile(file);
  // The lambda calls itself, so it needs a named std::function captured by reference. The braces
  // put the nesting into the string, so a node that came back under another parent would change
  // the result.
  std::function<std::string(TOptionsNode*)> dump = [&](TOptionsNode* node) {
    std::string s = node->Name() + ":" + std::to_string(node->NodeType()) + ":" + node->NodeCaption() + ":" +
                    node->Value() + "{";
    for (int i = 0; i < node->NodesCount(); ++i) s += dump(node->Nodes(i));
    return s + "}";
  };
  EXPECT_EQ(dump(loaded.Root()), dump(tree.Root()));
  TOptionsNode* pdf = loaded.FindNode("pfDesignDocTypePDF");
  // The parent is the node directly above, while the owner is the root of the whole tree, however
  // deep the node sits. The root has no parent.
  EXPECT_EQ(pdf->OptParent(), loaded.FindNode("pfDesignDocType"));
  EXPECT_EQ(pdf->IndexInBranch(), 1);
  EXPECT_EQ(pdf->OptOwner(), loaded.Root());
  EXPECT_EQ(loaded.Root()->OptParent(), nullptr);
  EXPECT_EQ(loaded.FileName(), file);
}

TEST(OptionsTree, EnumeratorAndPlacesInTheBranch) {
  TOptionsNodes tree;
  TOptionsNode* radio = tree.Root()->AddRadioGroupNode("r", "R");
  for (const char* name : {"a", "b", "c"}) radio->AddRadioItemNode(name, name, false);
  std::vector<std::string> walked;
  // The enumerator starts before the first child, so MoveNext must come before Current. For a node
  // without children the first MoveNext already returns false.
  for (TOptionsNodeEnumerator e = radio->GetEnumerator(); e.MoveNext();)
    walked.push_back(e.Current()->Name() + std::to_string(e.Current()->IndexInBranch()));
  EXPECT_THAT(walked, ElementsAre("a0", "b1", "c2"));
  TOptionsNodeEnumerator empty = tree.FindNode("a")->GetEnumerator();
  EXPECT_FALSE(empty.MoveNext());
  // A node taken out moves the ones behind it up: choosing the last item
  // still chooses its own place in the group.
  delete tree.FindNode("a");
  // Deleting a node detaches it from its parent, so c moves from place 2 to place 1. The radio
  // group then stores 1, which is also the index that Nodes() needs to find c again.
  EXPECT_EQ(tree.FindNode("c")->IndexInBranch(), 1);
  tree.FindNode("c")->SetValueAsBool(true);
  EXPECT_EQ(radio->ValueAsNumber(), 1);
  EXPECT_EQ(radio->Nodes(radio->ValueAsNumber()), tree.FindNode("c"));
}

TEST(OptionsTreeFile, DeletingTheCurrentOptionsFile) {
  testing::TempDir dir;
  TOptionsNodes tree;
  tree.Root()->AddCheckBoxNode("c", "C", true);
  const std::string file = (dir / "Моя форма.pforb").string();
  tree.SaveToFile(file);
  // Success removes the file and also empties the tree and its file name, so the tree no longer
  // refers to a form that is gone.
  EXPECT_TRUE(tree.DeleteCurrentOptions());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(tree.Root()->NodesCount(), 0);
  EXPECT_EQ(tree.FileName(), "");
  // A name that cannot be removed (a folder with a file in it) stays, and so
  // does the tree.
  tree.Root()->AddCheckBoxNode("d", "D", false);
  std::filesystem::create_directories(dir / "busy.pforb");
  dir.Write("busy.pforb/x", "x");
  tree.SaveToFile((dir / "other.pforb").string());
  TOptionsNodes busy;
  // Loading ties this tree to the path of other.pforb. The two renames below then put a non-empty
  // folder at that path, so the removal fails while the tree still holds its one node.
  busy.LoadFromFile((dir / "other.pforb").string());
  std::filesystem::rename(dir / "other.pforb", dir / "kept.pforb");
  std::filesystem::rename(dir / "busy.pforb", dir / "other.pforb");
  EXPECT_FALSE(busy.DeleteCurrentOptions());
  EXPECT_TRUE(std::filesystem::exists(dir / "other.pforb" / "x"));
  EXPECT_EQ(busy.Root()->NodesCount(), 1);
  EXPECT_EQ(busy.FileName(), (dir / "other.pforb").string());
}

TEST(OptionsTreeFile, HandWrittenFormAndBadFiles) {
  testing::TempDir dir;
  auto file = dir.Write("h.pforb",
                        "object TOptionsNode\r\n"
                        "  NodeType = 0\r\n"
                        "  NodeName = ''\r\n"
                        "  Value = ''\r\n"
                        "  object pfDesign: TOptionsNode\r\n"
                        "    NodeType = 1\r\n"
                        "    NodeName = #1054#1092#1086#1088#1084#1083#1077#1085#1080#1077\r\n"
                        "    Value = '0'\r\n"
                        "    object pfDesignDocumentCaption: TOptionsNode\r\n"
                        "      NodeType = 7\r\n"
                        "      NodeName = 'it''s '#39'x'#39\r\n"
                        "      Value = \r\n"
                        "        'part one ' +\r\n"
                        "        'part two'\r\n"
                        "    end\r\n"
                        "  end\r\n"
                        "end\r\n");
  TOptionsNodes tree;
  tree.LoadFromFile(file.string());
  // Characters may be written as decimal codes: the ten codes from #1054 to #1077 read back as the
  // ten letters of "Оформление".
  EXPECT_EQ(tree.FindNode("pfDesign")->NodeCaption(), "Оформление");
  TOptionsNode* caption = tree.FindNode("pfDesignDocumentCaption");
  // Inside quotes a doubled apostrophe stands for one, and #39 outside them is an apostrophe as
  // well, so 'it''s '#39'x'#39 becomes it's 'x'.
  EXPECT_EQ(caption->NodeCaption(), "it's 'x'");
  // A value may begin on the line after the equals sign and be joined from pieces with +; the
  // blank at the end of the first piece is kept.
  EXPECT_EQ(caption->Value(), "part one part two");
  EXPECT_EQ(caption->GetParentComponent(), tree.FindNode("pfDesign"));

  // A second node of the same name, a foreign class.
  auto twice = dir.Write("d.pforb",
                         "object TOptionsNode\r\n  NodeType = 0\r\n  NodeName = ''\r\n  Value = ''\r\n"
                         "  object a: TOptionsNode\r\n    NodeType = 4\r\n    NodeName = ''\r\n    Value = '1'\r\n  end\r\n"
                         "  object a: TOptionsNode\r\n    NodeType = 4\r\n    NodeName = ''\r\n    Value = '1'\r\n  end\r\n"
                         "end\r\n");
  auto foreign = dir.Write("f.pforb", "object TOptionsNode\r\n  object a: TForeign\r\n  end\r\nend\r\n");
  // Each bad text gets its own empty tree, so the failure of one load cannot influence the next.
  for (const auto& bad : {twice, foreign}) {
    TOptionsNodes t;
    EXPECT_THROW(t.LoadFromFile(bad.string()), Exception) << bad;
  }
}

TEST(OptionsTreeFile, CopyingValuesByName) {
  TOptionsNodes source, target;
  TOptionsNode* group = target.Root()->AddNodesGroup("g", "G", false);
  group->AddCheckBoxNode("a", "A", false);
  group->AddCheckBoxNode("b", "B", false);
  source.Root()->AddNodesGroup("g", "G", false)->AddCheckBoxNode("a", "A", true);
  // The source has no b, and the result is false. The copy is still carried out for what matches:
  // a takes "1" and b keeps its own "0".
  EXPECT_FALSE(target.CopyOptionsFrom(source));
  EXPECT_EQ(target.FindNode("a")->Value(), "1");
  EXPECT_EQ(target.FindNode("b")->Value(), "0");
  EXPECT_EQ(group->Value(), "0");  // states are recomputed only when shown
  // Unlike copying by name, this replaces the nodes themselves, so b, which the source lacks,
  // disappears from the target.
  target.CopyFrom(&source);
  EXPECT_EQ(target.FindNode("b"), nullptr);
  EXPECT_EQ(target.Root()->NodesCount(), 1);
}

// ---------------------------------------------------------------------------

std::vector<std::string> Names(const TStringList& list) {
  // A plain vector can be used with ElementsAre and compared with ==.
  std::vector<std::string> r;
  for (int i = 0; i < list.Count(); ++i) r.push_back(list.Strings(i));
  return r;
}

TEST(ProtocolOptions, StandardFormsFollowTheCar) {
  testing::TempDir dir;
  TProtocolOptions tolm({kTypeWagonTOLM, true, false}, dir.Path(), "");
  EXPECT_THAT(Names(tolm.Presets()), ElementsAre("Магнитное поле (по умолчанию)"));
  // For this car type the option is absent from the tree, so FindNode gives null; other options,
  // such as pfALS below, exist and are only hidden by UpdateVisible.
  EXPECT_EQ(tolm.FindNode("pfMagnetShowInALS"), nullptr);
  EXPECT_EQ(tolm.FindNode("pfDesignDocumentColontitul")->Value(), "ТОЛМ");
  EXPECT_TRUE(tolm.FindNode("pfMagnetTable")->ValueAsBool());
  // Visibility is separate from the value: the pfMagnet branch is hidden even though its
  // pfMagnetTable option is on.
  tolm.UpdateVisible();
  EXPECT_FALSE(tolm.FindNode("pfALS")->Visible());
  EXPECT_FALSE(tolm.FindNode("pfMagnet")->Visible());

  TProtocolOptions car({1, true, true}, dir.Path(), "");
  EXPECT_THAT(Names(car.Presets()), ElementsAre("Стандартная АЛС (ОРБ-АЛС)", "Стандартная САУТ (ОРБ-АЛС)",
                                                "Магнитное поле (по умолчанию)"));
  // The first form in the list is already loaded after construction. It switches on only some of
  // the boxes under pfALSTable, hence grpstBoth.
  EXPECT_EQ(car.CurrentPresetName(), "Стандартная АЛС (ОРБ-АЛС)");
  EXPECT_TRUE(car.FindNode("pfALSTableShow")->ValueAsBool());
  EXPECT_EQ(car.FindNode("pfALSTable")->ValueAsGroupState(), grpstBoth);
  EXPECT_EQ(car.FindNode("pfDesignDocumentColontitul")->Value(), "ОРБ-АЛС");
  EXPECT_EQ(car.FindNode("pfDesignDocType")->ValueAsNumber(), 0);  // DOC until the user chooses
  // The index counts along Presets(), so 1 is the САУТ form. Loading it also switches off options
  // of the previous form, such as pfALSTableShow.
  car.LoadPreset(1);
  EXPECT_EQ(car.FindNode("pfDesignDocumentCaption")->Value(), "Протокол измерения параметров САУТ");
  EXPECT_FALSE(car.FindNode("pfALSTableShow")->ValueAsBool());
  car.SelectAll();
  EXPECT_TRUE(car.FindNode("pfALSTableIntBounds")->ValueAsBool());
  car.UnSelectAll();
  EXPECT_FALSE(car.FindNode("pfSAUTTable")->ValueAsBool());
}

TEST(ProtocolOptions, UserFormsAreListedAndRead) {
  testing::TempDir dir;
  {
    TProtocolOptions writer({1, false, true}, dir.Path(), "");
    writer.FindNode("pfSAUTGraph")->SetValueAsBool(true);
    writer.OptionsTree().SaveToFile((dir / "Стандартная САУТ (ОРБ-АЛС).pforb").string());
    // The writer's tree still has pfSAUTGraph on from the step before, so the second file stores
    // both options.
    writer.FindNode("pfOtherNoShowWithoutErrors")->SetValueAsBool(true);
    writer.OptionsTree().SaveToFile((dir / "my form, 1.pforb").string());
  }
  dir.Write("notes.txt", "not a form");
  // The folder is read during construction, so this object must be created after the files are
  // saved. With false as the second field the standard САУТ form is not offered, which leaves that
  // name to the user's file.
  TProtocolOptions options({1, false, true}, dir.Path(), "");
  // Standard forms come first, then the user's files, listed without their extension. notes.txt is
  // left out.
  EXPECT_THAT(Names(options.Presets()),
              ElementsAre("Стандартная АЛС (ОРБ-АЛС)", "Магнитное поле (по умолчанию)", "my form, 1",
                          "Стандартная САУТ (ОРБ-АЛС)"));
  // The comma text gives the same names back, blanks and commas included.
  TStringList split;
  split.SetCommaText(options.PresetsList());
  EXPECT_EQ(Names(split), Names(options.Presets()));

  options.LoadPreset("Стандартная САУТ (ОРБ-АЛС)");  // no such standard form for this car: the file
  EXPECT_EQ(options.CurrentPresetName(), "Стандартная САУТ (ОРБ-АЛС)");
  EXPECT_TRUE(options.FindNode("pfSAUTGraph")->ValueAsBool());
  // The index runs on from the standard forms into the user's: 0 and 1 are standard, 2 is "my
  // form, 1".
  options.LoadPreset(2);
  EXPECT_EQ(options.CurrentPresetName(), "my form, 1");
  EXPECT_TRUE(options.FindNode("pfOtherNoShowWithoutErrors")->ValueAsBool());
  // An unknown name falls back to the first standard form without an exception, and the options
  // set by the user's form are reset.
  options.LoadPreset("нет такой формы");
  EXPECT_EQ(options.CurrentPresetName(), "Стандартная АЛС (ОРБ-АЛС)");
  EXPECT_FALSE(options.FindNode("pfOtherNoShowWithoutErrors")->ValueAsBool());
}

TEST(ProtocolOptions, AnOlderUserFormGetsTheNewOptionsWrittenIn) {
  testing::TempDir dir;
  std::string file = (dir / "старая.pforb").string();
  {
    TProtocolOptions writer({1, true, true}, dir.Path(), "");
    writer.FindNode("pfALSTableFullFail")->SetValueAsBool(true);
    writer.OptionsTree().SaveToFile(file);
  }
  // Remove one option from the stored form, as a form saved before it existed.
  {
    TOptionsNodes stored;
    stored.LoadFromFile(file);
    delete stored.FindNode("pfALSTableIntBounds");
    stored.SaveToFile(file);
    // The rest of the test means something only if the option is really gone from the file, so a
    // failure here stops it.
    ASSERT_EQ(ReadAll(file).find("pfALSTableIntBounds"), std::string::npos);
  }
  // Chosen in the protocol form: the program's log says the form was rewritten.
  std::vector<std::string> log;
  TProtocolOptions options({1, true, true}, dir.Path(), "");
  analysis::TInfoDB trip;
  TProtocolFormModel form(trip, options);
  form.Log = [&](const std::string& m) { log.push_back(m); };
  const std::vector<std::string> items = form.PresetItems();
  const auto old = std::find(items.begin(), items.end(), "старая");
  ASSERT_NE(old, items.end());
  // The position in PresetItems is the index that ChoosePreset takes, so the form is looked up by
  // name first instead of assuming its place.
  form.ChoosePreset(static_cast<int>(old - items.begin()));
  // The stored value survives the update, the missing option comes in switched off, and the file
  // on disk now contains it. This gives exactly one log message.
  EXPECT_TRUE(options.FindNode("pfALSTableFullFail")->ValueAsBool());
  EXPECT_FALSE(options.FindNode("pfALSTableIntBounds")->ValueAsBool());
  EXPECT_NE(ReadAll(file).find("pfALSTableIntBounds"), std::string::npos);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Форма протокола \"старая\" дополнена новыми параметрами"), std::string::npos);
}

TEST(ProtocolOptions, DeletingAFormTakesOnlyTheChosenUserFormsFile) {
  testing::TempDir dir;
  const std::string file = (dir / "моя.pforb").string();
  TProtocolOptions options({1, true, true}, dir.Path(), "");
  options.OptionsTree().SaveToFile(file);
  // The file was saved after the options object had read the folder, so the list must be read
  // again before "моя" can be found.
  options.Refresh();
  analysis::TInfoDB trip;
  TProtocolFormModel form(trip, options);
  const std::vector<std::string> items = form.PresetItems();
  const int mine = static_cast<int>(std::find(items.begin(), items.end(), "моя") - items.begin());
  // A name that is not found would give an index equal to the size, so this guards the
  // ChoosePreset calls below.
  ASSERT_LT(mine, static_cast<int>(items.size()));
  // A standard form chosen after the user's one: the tree still names the
  // user's file, which must stay.
  form.ChoosePreset(mine);
  form.ChoosePreset(0);
  // Deletion goes by the form chosen now, not by the file name left in the tree: a standard form
  // is refused with an exception. Only after the user's form is chosen again does the same call
  // remove the file.
  EXPECT_THROW(form.DeleteForm(), Exception);
  EXPECT_TRUE(std::filesystem::exists(file));
  form.ChoosePreset(mine);
  form.DeleteForm();
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace orb
