/*
 * Checks that component trees survive being written to a binary stream or its text form and read
 * back, and that bad input ends in an exception with no object left over. Small node classes
 * supply the properties, children and load hooks that the streaming code calls, and count their
 * live instances. One group of tests compares exact bytes or text, often against a stream built by
 * hand with TWriter; another feeds in truncated, altered, oversized or deeply nested input. The
 * counters are globals, which the fixture resets before each test.
 */
#include "platform/component_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "platform/cp1251.h"
#include "testing/temp_dir.h"

using namespace orb;
using orb::testing::ReadFileBytes;
using orb::testing::TempDir;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes unchanged, so a literal with embedded NULs has to come through LIT, which keeps
// its full length.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }
// A literal with its NUL bytes.
#define LIT(s) std::string_view(s, sizeof(s) - 1)

// ---------------------------------------------------------------------------
// Test components: a node with a "Params" text in a list (as the railway
// objects stream it), children written in list order, the parent given by the
// reader and the children linked when loaded.

std::vector<std::string> gLoaded;
// Nodes alive now: the constructor adds one and the destructor takes one away, so zero after a
// failed read means that nothing leaked.
int gLive = 0;
int gAutoNames = 0;

// Nodes built with Add are linked to their parent at once. Nodes read from a stream learn their
// parent through SetParentComponent and enter its kids only in Loaded.
class TNode : public TComponent {
 public:
  explicit TNode(TComponent* owner) : TComponent(owner) { ++gLive; }
  ~TNode() override { --gLive; }
  std::string ClassName() const override { return "TNode"; }

  std::string params;
  TNode* parent = nullptr;
  std::vector<TNode*> kids;

  TNode* Add(const std::string& name, const std::string& p) {
    // An unowned node becomes the owner of what it adds, and its descendants pass that owner on.
    // The root therefore owns the whole tree, and deleting it frees every node.
    auto* n = new TNode(Owner() ? Owner() : this);
    n->SetName(name);
    n->params = p;
    n->parent = this;
    kids.push_back(n);
    return n;
  }

  void DefineProperties(TFiler& filer) override {
    // The two functions must mirror each other: whatever the writer puts out, the reader has to
    // consume exactly, list marks included, or the next property would be read from the wrong
    // place.
    filer.DefineProperty(
        "Params",
        [this](TReader& r) {
          r.ReadListBegin();
          params = r.ReadString();
          r.ReadListEnd();
        },
        [this](TWriter& w) {
          w.WriteListBegin();
          w.WriteString(params);
          w.WriteListEnd();
        },
        true);
  }
  // The order of kids is the order of the objects in the stream, which the byte comparisons rely
  // on.
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) override {
    for (auto* k : kids) proc(k);
  }
  bool HasParent() const override { return parent != nullptr; }
  TComponent* GetParentComponent() const override { return parent; }
  // A parent of another class becomes null through the cast, and the node then counts as having no
  // parent.
  void SetParentComponent(TComponent* p) override { parent = dynamic_cast<TNode*>(p); }
  void Loaded() override {
    TComponent::Loaded();
    // Lets a stream make loading fail on purpose, to check that the objects already created are
    // freed.
    if (params == "fail in Loaded") throw Exception("Loaded failed");
    // What a container relies on: its children are loaded and linked first.
    gLoaded.push_back(Name() + ":" + std::to_string(kids.size()));
    // The node joins its parent only after its own count is recorded. A parent loaded after its
    // children sees them all, as in "A:2", while the root, loaded first, records "R:0".
    if (parent) parent->kids.push_back(this);
  }
};

// A kind that chooses its own names.
class TAuto : public TNode {
 public:
  using TNode::TNode;
  std::string ClassName() const override { return "TAuto"; }
  // The requested name is ignored and each call takes the next number, so naming the same object
  // twice gives Auto1 and then Auto2.
  void SetName(const std::string&) override { TComponent::SetName("Auto" + std::to_string(++gAutoNames)); }
};

class ComponentStream : public ::testing::Test {
 protected:
  // The reader finds a class by the name in the stream, so both kinds must be registered before
  // anything is read.
  void SetUp() override {
    RegisterClass<TNode>("TNode");
    RegisterClass<TAuto>("TAuto");
    gLoaded.clear();
    gLive = 0;
    gAutoNames = 0;
  }
};

// Root R (tag 7) with A (A1, A2) and B (B1); params as given.
std::unique_ptr<TNode> SmallTree() {
  auto root = std::make_unique<TNode>(nullptr);
  root->SetName("R");
  root->SetTag(7);
  root->params = "root";
  auto* a = root->Add("A", "a=1");
  a->Add("A1", "");
  a->Add("A2", "it's");
  // Add returns the new node, so B1 becomes a child of B and not of the root.
  root->Add("B", "b")->Add("B1", "Кириллица");
  return root;
}

// A stream of one object N of class TNode with property P whose value the
// function writes.
Bytes OneProperty(const std::function<void(TWriter&, Bytes&)>& value) {
  Bytes out;
  TWriter w(out);
  w.WriteSignature();
  w.WriteStr("TNode");
  w.WriteStr("N");
  w.WritePropName("P");
  value(w, out);
  // The first end closes the list of properties, the second the empty list of children. The value
  // function must close whatever lists it opens itself.
  w.WriteListEnd();
  w.WriteListEnd();
  return out;
}

std::string OnePropertyText(const std::string& value) { return "object N: TNode\r\n  P = " + value + "\r\nend\r\n"; }

}  // namespace

// ---------------------------------------------------------------------------

TEST_F(ComponentStream, EveryValueKindBinaryToTextAndBack) {
  using W = std::function<void(TWriter&, Bytes&)>;
  // Appends ready-made bytes to the vector the writer also writes to, for encodings the writer
  // would not choose itself, such as a 32-bit integer holding 5.
  auto raw = [](std::vector<int> bytes) {
    return [bytes](TWriter&, Bytes& out) {
      for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
    };
  };
  Bytes bin40;
  // Steps of 7 wrap past 255: the last byte is 39 * 7 = 273, stored as 0x11. Forty bytes also need
  // a second line in the text form, which holds 32 bytes a line.
  for (int i = 0; i < 40; ++i) bin40.push_back(static_cast<std::uint8_t>(i * 7));
  struct Case {
    const char* what;
    W write;
    std::string text;
    W canonical;  // what the text reads back as, when the text form cannot keep the kind
  };
  // A null last member means that the text reads back to the very same bytes. The others name the
  // encoding that the reader of the text picks instead.
  const std::vector<Case> cases = {
      {"list", [](TWriter& w, Bytes&) { w.WriteListBegin(); w.WriteInteger(1); w.WriteString("a"); w.WriteListEnd(); },
       "(\r\n    1\r\n    'a')", nullptr},
      {"empty list", [](TWriter& w, Bytes&) { w.WriteListBegin(); w.WriteListEnd(); }, "()", nullptr},
      {"int8", [](TWriter& w, Bytes&) { w.WriteInteger(-5); }, "-5", nullptr},
      {"int16", [](TWriter& w, Bytes&) { w.WriteInteger(-300); }, "-300", nullptr},
      {"int32", [](TWriter& w, Bytes&) { w.WriteInteger(100000); }, "100000", nullptr},
      {"int64", [](TWriter& w, Bytes&) { w.WriteInteger(1LL << 40); }, "1099511627776", nullptr},
      {"int32 holding a small value", raw({vaInt32, 5, 0, 0, 0}), "5", [](TWriter& w, Bytes&) { w.WriteInteger(5); }},
      {"int64 holding a small value", raw({vaInt64, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "-5",
       [](TWriter& w, Bytes&) { w.WriteInteger(-5); }},
      {"extended", [](TWriter& w, Bytes&) { w.WriteFloat(1.5L); }, "1.5", nullptr},
      {"extended 0.1", [](TWriter& w, Bytes&) { w.WriteFloat(0.1L); }, "0.1", nullptr},
      {"extended integral", [](TWriter& w, Bytes&) { w.WriteFloat(100.0L); }, "100.0", nullptr},
      {"extended large", [](TWriter& w, Bytes&) { w.WriteFloat(-1e20L); }, "-1E20", nullptr},
      {"extended small", [](TWriter& w, Bytes&) { w.WriteFloat(1.25e-7L); }, "1.25E-7", nullptr},
      {"double", raw({vaDouble, 0, 0, 0, 0, 0, 0, 0x04, 0x40}), "2.5", [](TWriter& w, Bytes&) { w.WriteFloat(2.5L); }},
      {"single", [](TWriter& w, Bytes&) { w.WriteSingle(0.1f); }, "0.1s", nullptr},
      {"currency", [](TWriter& w, Bytes&) { w.WriteCurrency(125000); }, "125000c", nullptr},
      {"date", [](TWriter& w, Bytes&) { w.WriteDate(45000.5); }, "45000.5d", nullptr},
      {"short string", [](TWriter& w, Bytes&) { w.WriteShortString("abc"); }, "'abc'",
       [](TWriter& w, Bytes&) { w.WriteString("abc"); }},
      {"long string", [](TWriter& w, Bytes&) { w.WriteString("Ж'\r"); }, "'\xC6'#39#13", nullptr},
      {"empty string", [](TWriter& w, Bytes&) { w.WriteString(""); }, "''", nullptr},
      {"wide string in code page 1251", [](TWriter& w, Bytes&) { w.WriteWideString("Ж€"); }, "'\xC6\x88'",
       [](TWriter& w, Bytes&) { w.WriteString("Ж€"); }},
      {"wide string beyond code page 1251", [](TWriter& w, Bytes&) { w.WriteWideString("a中È"); }, "'a'#20013#200",
       nullptr},
      {"UTF-8 string", raw({vaUTF8String, 4, 0, 0, 0, 0xD0, 0x94, 0xD0, 0xB0}), "'\xC4\xE0'",
       [](TWriter& w, Bytes&) { w.WriteString("Да"); }},
      {"identifier", [](TWriter& w, Bytes&) { w.WriteIdent("clRed"); }, "clRed", nullptr},
      {"dotted identifier", [](TWriter& w, Bytes&) { w.WriteIdent("Form1.Button_2"); }, "Form1.Button_2", nullptr},
      {"false", raw({vaFalse}), "False", nullptr},
      {"true", raw({vaTrue}), "True", nullptr},
      {"nil", [](TWriter& w, Bytes&) { w.WriteIdent("nil"); }, "nil", nullptr},
      {"null", [](TWriter& w, Bytes&) { w.WriteIdent("Null"); }, "Null", nullptr},
      {"binary", [&bin40](TWriter& w, Bytes&) { w.WriteBinary(bin40); },
       "{\r\n    00070E151C232A31383F464D545B626970777E858C939AA1A8AFB6BDC4CBD2D9\r\n    E0E7EEF5FC030A11}", nullptr},
      {"empty binary", [](TWriter& w, Bytes&) { w.WriteBinary({}); }, "{}", nullptr},
      {"set", raw({vaSet, 6, 'f', 's', 'B', 'o', 'l', 'd', 8, 'f', 's', 'I', 't', 'a', 'l', 'i', 'c', 0}), "[fsBold, fsItalic]",
       nullptr},
      {"empty set", raw({vaSet, 0}), "[]", nullptr},
      {"collection",
       [](TWriter& w, Bytes&) {
         w.WriteCollectionBegin();
         w.WriteListBegin();
         w.WritePropName("A");
         w.WriteInteger(1);
         w.WriteListEnd();
         // An integer before an item's list is the item's index and appears in the text as item
         // [3]; the first item has none.
         w.WriteInteger(3);
         w.WriteListBegin();
         w.WritePropName("B");
         w.WriteListBegin();
         w.WriteString("x");
         // Three ends in a row close the inner list, the item and the collection, in that order.
         w.WriteListEnd();
         w.WriteListEnd();
         w.WriteListEnd();
       },
       "<\r\n    item\r\n      A = 1\r\n    end\r\n    item [3]\r\n      B = (\r\n        'x')\r\n    end>", nullptr},
      {"empty collection", [](TWriter& w, Bytes&) { w.WriteCollectionBegin(); w.WriteListEnd(); }, "<>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bin = OneProperty(c.write);
    std::string text = ObjectBinaryToText(bin);
    EXPECT_EQ(OnePropertyText(c.text), text);
    Bytes back = ObjectTextToBinary(text);
    // Compares with the canonical encoding where there is one: the 32-bit 5 comes back as the
    // short integer that WriteInteger picks.
    EXPECT_EQ(c.canonical ? OneProperty(c.canonical) : bin, back);
    // Even where the bytes changed, the text must not: a second conversion gives the same result.
    EXPECT_EQ(text, ObjectBinaryToText(back));
  }
}

// ReadString must give the same UTF-8 text whether the value was stored as a long, short, wide or
// UTF-8 string, and the numeric readers must accept integers where a fraction is expected.
TEST_F(ComponentStream, ValueReadersAcceptEveryKindOfTheirFamily) {
  for (const auto& w : std::vector<std::function<void(TWriter&, Bytes&)>>{
           [](TWriter& w, Bytes&) { w.WriteString("Щит 5"); },
           [](TWriter& w, Bytes&) { w.WriteShortString("\xD9\xE8\xF2 5"); },
           [](TWriter& w, Bytes&) { w.WriteWideString("Щит 5"); },
           [](TWriter&, Bytes& out) {  // vaUTF8String
             const std::string utf8 = "Щит 5";
             // The kind byte is followed by a four-byte little-endian length. It counts bytes, not
             // characters: three Cyrillic letters of two bytes each, a space and a digit make 8.
             out.insert(out.end(), {std::uint8_t(vaUTF8String), std::uint8_t(utf8.size()), 0, 0, 0});
             out.insert(out.end(), utf8.begin(), utf8.end());
           }}) {
    Bytes out;
    TWriter tw(out);
    w(tw, out);
    TReader r(out);
    EXPECT_EQ("Щит 5", r.ReadString());
  }
  Bytes out;
  TWriter w(out);
  w.WriteInteger(-7);
  w.WriteInteger(1LL << 40);
  w.WriteSingle(0.5f);
  w.WriteInteger(3);
  w.WriteString("not a number");
  TReader r(out);
  EXPECT_EQ(-7, r.ReadInteger());
  // The refused value is consumed all the same, since the next read finds the 0.5 behind it.
  EXPECT_THROW(r.ReadInteger(), EReadError);  // 2^40 does not fit 32 bits
  EXPECT_DOUBLE_EQ(0.5, static_cast<double>(r.ReadFloat()));
  // Currency is counted in ten-thousandths, so the integer 3 reads as 30000.
  EXPECT_EQ(30000, r.ReadCurrency());
  EXPECT_THROW(r.ReadFloat(), EReadError);
  // Booleans, identifiers and sets read as the text form shows them.
  for (const auto& [value, text] : std::vector<std::pair<Bytes, std::string>>{
           {{vaTrue}, "True"}, {{vaIdent, 6, 'a', 'l', 'L', 'e', 'f', 't'}, "alLeft"}, {{vaSet, 1, 'a', 0}, "[a]"}}) {
    // The bytes, kind byte included, go in unchanged as the value of property P.
    const Bytes bin = OneProperty([&](TWriter&, Bytes& b) { b.insert(b.end(), value.begin(), value.end()); });
    EXPECT_EQ(ObjectBinaryToText(bin), OnePropertyText(text));
  }
}

TEST_F(ComponentStream, ExtendedFloatingPointLayout) {
  struct Case {
    long double value;
    const char* bytes;  // 10 bytes, little-endian
  };
  // The last two bytes hold the sign and the exponent biased by 16383, the eight before them the
  // mantissa with its leading 1 stored. So 1.0 has exponent 0x3FFF and top mantissa byte 0x80.
  // -2.5 is -1.25 * 2, which gives exponent 0x4000, 0xC000 with the sign, and top byte 0xA0.
  const Case cases[] = {
      {1.0L, "\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F"},
      {-2.5L, "\x00\x00\x00\x00\x00\x00\x00\xA0\x00\xC0"},
      {0.0L, "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"},
      {-std::numeric_limits<long double>::infinity(), "\x00\x00\x00\x00\x00\x00\x00\x80\xFF\xFF"},
  };
  for (const auto& c : cases) {
    std::uint8_t b[10];
    EncodeExtended(c.value, b);
    EXPECT_EQ(0, std::memcmp(b, c.bytes, 10)) << static_cast<double>(c.value);
  }
  // The last two values lie outside the range of double, so a conversion passing through double
  // would lose them. 5e-4940 is also below the smallest normal extended number, so its leading
  // mantissa bit is 0.
  for (long double v : {0.1L, -123456.789L, 1e-300L, 3.4e38L, 1e4000L, 5e-4940L}) {
    std::uint8_t b[10];
    EncodeExtended(v, b);
    EXPECT_EQ(v, DecodeExtended(b));
  }
}

TEST_F(ComponentStream, LongTextsArePiecedLikeThePlatform) {
  auto paramsText = [](const std::string& params) {
    TNode n(nullptr);
    n.SetName("N");
    n.params = params;
    return WriteComponentToText(&n);
  };
  auto expect = [](const std::string& value) {
    // The value starts on a line of its own inside the list, indented by four; a value split into
    // pieces breaks the line again and indents them by six.
    return "object N: TNode\r\n  Params = (\r\n    " + value + ")\r\nend\r\n";
  };
  std::string a64(64, 'a'), b64(64, 'b'), c22(22, 'c');
  struct Case {
    std::string params;  // UTF-8
    std::string value;   // code page 1251 text after the list's indentation
  };
  // A piece holds up to 64 characters and several pieces are joined with +. Exactly 64 stay on the
  // list's line; with one more, each piece gets its own line. In the case of 62 letters and two
  // line breaks, the first #13#10 fills the line to 64 and the second moves to the next.
  const std::vector<Case> cases = {
      {"", "''"},
      {"name=it's", "'name=it'#39's'"},
      {"a\r\nb", "'a'#13#10'b'"},
      {"name=Станция", "'name=\xD1\xF2\xE0\xED\xF6\xE8\xFF'"},
      {a64, "'" + a64 + "'"},
      {a64 + b64 + c22, "\r\n      '" + a64 + "' +\r\n      '" + b64 + "' +\r\n      '" + c22 + "'"},
      {a64 + "x", "\r\n      '" + a64 + "' +\r\n      'x'"},
      // Codes count towards the 64 characters of a line.
      {std::string(62, 'a') + "\r\n\r\n", "\r\n      '" + std::string(62, 'a') + "'#13#10 +\r\n      #13#10"},
      {std::string(63, 'a') + "'b", "\r\n      '" + std::string(63, 'a') + "'#39 +\r\n      'b'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    std::string text = paramsText(c.params);
    EXPECT_EQ(expect(c.value), text);
    TNode back(nullptr);
    // Reading the text back shows that the pieces join without losing or adding a character.
    ReadComponentFromText(text, &back);
    EXPECT_EQ(c.params, back.params);
  }
}

TEST_F(ComponentStream, SmallTreeHasTheExpectedBytes) {
  TNode root(nullptr);
  root.SetName("R");
  root.params = "k=1";
  root.Add("S", "");
  // After the signature, each object is its class name and its name, both with a length byte, then
  // its properties, a zero, its children and another zero. In Params, 01 opens the list, 0C marks
  // a long string with a four-byte length, and 00 closes the list. The last two zeros end the
  // children of S and of R.
  const auto expected = LIT(
      "TPF0"
      "\x05TNode\x01R"
      "\x06Params\x01\x0C\x03\x00\x00\x00k=1\x00"
      "\x00"
      "\x05TNode\x01S"
      "\x06Params\x01\x0C\x00\x00\x00\x00\x00"
      "\x00"
      "\x00"
      "\x00");
  EXPECT_EQ(B(expected), WriteComponentToBinary(&root));
  EXPECT_EQ(
      "object R: TNode\r\n  Params = (\r\n    'k=1')\r\n  object S: TNode\r\n    Params = (\r\n      '')\r\n  end\r\n"
      "end\r\n",
      WriteComponentToText(&root));
}

// Converts a tree to binary, to text and back to objects. The same bytes at the end show that
// names, parents, order and properties all survived.
TEST_F(ComponentStream, TreeRoundTripAndLoadedOrder) {
  auto tree = SmallTree();
  Bytes bin = WriteComponentToBinary(tree.get());
  std::string text = ObjectBinaryToText(bin);
  EXPECT_NE(std::string::npos, text.find("object R: TNode\r\n  Tag = 7\r\n  Params = (\r\n    'root')\r\n"));
  EXPECT_EQ(bin, ObjectTextToBinary(text));
  tree.reset();
  // The source tree must be gone first, so that the nodes examined below can only come from the
  // text.
  ASSERT_EQ(0, gLive);

  std::unique_ptr<TComponent> read(ReadComponentFromText(text));
  auto* root = dynamic_cast<TNode*>(read.get());
  ASSERT_NE(nullptr, root);
  // Root first, then every object after its own subtree, subtrees in stream order.
  EXPECT_EQ((std::vector<std::string>{"R:0", "A1:0", "A2:0", "A:2", "B1:0", "B:1"}), gLoaded);
  EXPECT_EQ("R", root->Name());
  EXPECT_EQ(7, root->Tag());
  EXPECT_EQ("root", root->params);
  ASSERT_EQ(5, root->ComponentCount());  // every object is owned by the root
  ASSERT_EQ(2u, root->kids.size());
  TNode* a = root->kids[0];
  EXPECT_EQ("A", a->Name());
  EXPECT_EQ(root, a->parent);
  ASSERT_EQ(2u, a->kids.size());
  EXPECT_EQ("it's", a->kids[1]->params);
  EXPECT_EQ(a, a->kids[1]->parent);
  EXPECT_EQ("Кириллица", root->kids[1]->kids[0]->params);
  // The loading state must be cleared on every object, not just on the root.
  for (int i = 0; i < root->ComponentCount(); ++i) EXPECT_FALSE(root->Components(i)->IsLoading());
  EXPECT_FALSE(root->IsLoading());
  EXPECT_EQ(bin, WriteComponentToBinary(root));
}

TEST_F(ComponentStream, ReadsIntoAGivenRootAndLetsKindsNameThemselves) {
  TNode src(nullptr);
  src.SetName("FileRoot");
  src.params = "p";
  src.kids.push_back(new TAuto(&src));
  // The requested name is dropped and the object becomes Auto1, which is what the stream then
  // carries.
  src.kids.back()->SetName("x");
  Bytes bin = WriteComponentToBinary(&src);

  TNode owner(nullptr);
  auto* root = new TNode(&owner);
  root->SetName("Old");
  // The given object is filled in and returned instead of a new one, and it takes the name from
  // the stream.
  EXPECT_EQ(root, ReadComponentFromBinary(bin, root));
  EXPECT_EQ("FileRoot", root->Name());
  ASSERT_EQ(1, root->ComponentCount());
  EXPECT_EQ("Auto2", root->Components(0)->Name());  // not the "Auto1" of the stream
  EXPECT_EQ("TAuto", root->Components(0)->ClassName());

  TAuto other(nullptr);
  EXPECT_THROW(ReadComponentFromBinary(bin, &other), EReadError);  // a TNode stream into a TAuto
}

TEST_F(ComponentStream, BadContentIsRejectedAndNothingLeaks) {
  auto tree = SmallTree();
  std::string text = WriteComponentToText(tree.get());
  tree.reset();
  // Changes the first occurrence only, and the text to replace must be present: otherwise the
  // position is npos and the replace call throws std::out_of_range.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  struct Case {
    std::string text;
    std::function<void(const std::string&)> check;
  };
  auto throwsClassNotFound = [](const std::string& t) {
    try {
      std::unique_ptr<TComponent> r(ReadComponentFromText(t));
      FAIL() << "read";
    } catch (const EClassNotFound& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("Class TMissing not found"));
    }
  };
  auto throwsRead = [](const std::string& t) {
    // The unique_ptr frees the tree if the read unexpectedly succeeds, so a failure here does not
    // upset the live count of the next case.
    EXPECT_THROW(std::unique_ptr<TComponent>(ReadComponentFromText(t)), EReadError);
  };
  auto throwsOther = [](const std::string& t) {
    EXPECT_THROW(std::unique_ptr<TComponent>(ReadComponentFromText(t)), Exception);
  };
  // Each case spoils one spot of a valid text, so the error can only come from that spot: a
  // missing class, an unknown property, a wrong value, a duplicate name or a failing Loaded.
  const std::vector<Case> cases = {
      {replace("B1: TNode", "B1: TMissing"), throwsClassNotFound},
      {replace("Params = (\r\n      'b')", "Colour = clRed"), throwsRead},  // unknown property
      {replace("'b')", "1)"), throwsRead},                                    // not a string
      {replace("'b')", "'b'\r\n      'c')"), throwsRead},                     // not the end of the list
      {replace("object A2: TNode", "object A1: TNode"), throwsOther},          // a name taken twice
      {replace("'it'#39's'", "'fail in Loaded'"), throwsOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(c.text);
    EXPECT_EQ(0, gLive);
  }

  // A given root keeps only what it had; the objects created are freed.
  TNode root(nullptr);
  root.Add("Mine", "");
  EXPECT_THROW(ReadComponentFromText(replace("B1: TNode", "B1: TMissing"), &root), EClassNotFound);
  EXPECT_EQ(1, root.ComponentCount());
  // The two nodes left are the root itself and Mine.
  EXPECT_EQ(2, gLive);
  EXPECT_FALSE(root.IsLoading());
}

TEST_F(ComponentStream, EveryTruncationOrDamageFailsCleanly) {
  auto tree = SmallTree();
  Bytes bin = WriteComponentToBinary(tree.get());
  std::string text = ObjectBinaryToText(bin);
  tree.reset();
  // Runs over every proper prefix; the full stream is left out because it is valid.
  for (std::size_t cut = 0; cut < bin.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::span<const std::uint8_t> part(bin.data(), cut);
    Bytes copy(part.begin(), part.end());  // exact size, so reading past the end is caught by the sanitizer
    EXPECT_THROW(ReadComponentFromBinary(copy), EFileFormatError);
    EXPECT_THROW(ObjectBinaryToText(copy), EFileFormatError);
    EXPECT_EQ(0, gLive);
  }
  std::size_t lastEnd = text.rfind("end");
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    std::string part = text.substr(0, cut);
    // From here on the final "end" is complete. The text closes with CR LF, so just two cuts get
    // this far, and both must still read.
    if (cut >= lastEnd + 3) {
      delete ReadComponentFromText(part);  // only the final line break is missing
    } else {
      EXPECT_THROW(ReadComponentFromText(part), EFileFormatError) << cut;
    }
    EXPECT_EQ(0, gLive);
  }
  // Every byte changed to a few values: a clean error or a readable stream.
  for (std::size_t i = 0; i < bin.size(); ++i) {
    for (std::uint8_t v : {0x00, 0x01, 0x0C, 0x7F, 0xF3, 0xFF}) {
      Bytes bad = bin;
      bad[i] = v;
      // A changed byte may still leave a readable stream, for example another letter inside a
      // string, so no error is demanded. An exception of another type would escape and fail the
      // test.
      try {
        delete ReadComponentFromBinary(bad);
      } catch (const Exception&) {
      }
      try {
        ObjectBinaryToText(bad);
      } catch (const EFileFormatError&) {
      }
      ASSERT_EQ(0, gLive) << i;
    }
  }
}

TEST_F(ComponentStream, HostileLengthsAndNestingAreBounded) {
  // A long string claiming 4 GB in a stream of a few bytes.
  Bytes huge = OneProperty([](TWriter&, Bytes& out) {
    // The length reads as 4294967295, but a single character follows. The claim has to be checked
    // against the bytes that remain.
    for (int b : {int(vaLString), 0xFF, 0xFF, 0xFF, 0xFF, int('x')}) out.push_back(static_cast<std::uint8_t>(b));
  });
  EXPECT_THROW(ObjectBinaryToText(huge), EFilerError);
  Bytes hugeWide = OneProperty([](TWriter&, Bytes& out) {
    // A length of 0x80000000 two-byte characters makes 2^32 bytes, which wraps to 0 in 32-bit
    // arithmetic and would then pass a simple size check.
    for (int b : {int(vaWString), 0x00, 0x00, 0x00, 0x80}) out.push_back(static_cast<std::uint8_t>(b));
  });
  EXPECT_THROW(ObjectBinaryToText(hugeWide), EFilerError);
  Bytes unknownKind = OneProperty([](TWriter&, Bytes& out) { out.push_back(22); });
  EXPECT_THROW(ObjectBinaryToText(unknownKind), EFilerError);

  Bytes deepList = OneProperty([](TWriter& w, Bytes&) {
    for (int i = 0; i < 5000; ++i) w.WriteListBegin();
  });
  EXPECT_THROW(ObjectBinaryToText(deepList), EFilerError);

  // The brackets balance, so the depth alone is the reason for refusal.
  std::string deepText = "object N: TNode\r\n  P = " + std::string(5000, '(') + std::string(5000, ')') + "\r\nend\r\n";
  EXPECT_THROW(ObjectTextToBinary(deepText), EParserError);
  std::string deepObjects;
  for (int i = 0; i < 5000; ++i) deepObjects += "object TNode\r\n";
  for (int i = 0; i < 5000; ++i) deepObjects += "end\r\n";
  EXPECT_THROW(ObjectTextToBinary(deepObjects), EParserError);
  // Objects nested deeper than the bound in binary form.
  Bytes deepBin = B("TPF0");
  for (int i = 0; i < 5000; ++i) {
    // Each round writes a class name, an empty name and the end of the properties. The list of
    // children stays open, so the next object nests inside this one.
    for (char c : LIT("\x05TNode\x00\x00")) deepBin.push_back(static_cast<std::uint8_t>(c));
  }
  // Closes the 5000 open lists of children, which leaves the depth as the only fault of the
  // stream.
  deepBin.insert(deepBin.end(), 5000, 0);
  EXPECT_THROW(ObjectBinaryToText(deepBin), EFilerError);
  EXPECT_THROW(ReadComponentFromBinary(deepBin), EFilerError);
  EXPECT_EQ(0, gLive);

  // Names that the text form could not hold.
  Bytes badName = B(LIT("TPF0\x05TNode\x04N\r\nX\x00\x00"));
  // The name has four characters, two of them a line break, which would split the object's header
  // line in the text.
  EXPECT_THROW(ObjectBinaryToText(badName), EFilerError);
  // The last character is the letter O instead of the digit zero, so the signature does not match.
  EXPECT_THROW(ObjectBinaryToText(B("TPFO")), EFilerError);
}

TEST_F(ComponentStream, TextReaderAcceptsThePlatformSyntax) {
  // Written by hand: #-codes in both notations, doubled quotes, '+' across
  // lines, an unnamed object, a dotted property, flags, binary with blanks,
  // an item list, LF-only line ends.
  const std::string text =
      "inherited Root: TNode [2]\n"
      "  Font.Style = [fsBold,fsItalic]\n"
      "  Data = {0A 0b\n   FF}\n"
      "  Items = <\n    item [1]\n      Caption = 'x'\n    end>\n"
      "  Params = ('a'#9'b' +\n      '''q'''#$41 + #13#10\n    'second' -12 $10 1.5e3 7.5s 12345c 2.25d 1. nil Hello)\n"
      "  object TNode\n  end\n"
      "  inline Kid: TNode\n  end\n"
      "end";
  Bytes expected;
  TWriter w(expected);
  w.WriteSignature();
  // A byte with its high half set carries the flags and comes before the class name. The child
  // position flag announces an integer, here the 2 from the square brackets.
  w.WriteValue(static_cast<TValueType>(0xF0 | ffInherited | ffChildPos));
  w.WriteInteger(2);
  w.WriteStr("TNode");
  w.WriteStr("Root");
  w.WritePropName("Font.Style");
  expected.insert(expected.end(),
                  {std::uint8_t(vaSet), 6, 'f', 's', 'B', 'o', 'l', 'd', 8, 'f', 's', 'I', 't', 'a', 'l', 'i', 'c', 0});
  w.WritePropName("Data");
  const std::uint8_t data[] = {0x0A, 0x0B, 0xFF};
  w.WriteBinary(data);
  w.WritePropName("Items");
  w.WriteCollectionBegin();
  // The index in item [1] is written before the item's list.
  w.WriteInteger(1);
  w.WriteListBegin();
  w.WritePropName("Caption");
  w.WriteString("x");
  w.WriteListEnd();
  w.WriteListEnd();
  w.WritePropName("Params");
  w.WriteListBegin();
  // Codes, quoted parts and both + signs give one string: #9 is the tab, a doubled quote is one
  // quote, #$41 is the letter A in hexadecimal, and #13#10 is the line break.
  w.WriteString("a\tb'q'A\r\n");
  w.WriteString("second");
  w.WriteInteger(-12);
  // The text has $10, which is hexadecimal for 16.
  w.WriteInteger(16);
  w.WriteFloat(1500.0L);
  w.WriteSingle(7.5f);
  w.WriteCurrency(12345);
  w.WriteDate(2.25);
  w.WriteFloat(1.0L);
  w.WriteIdent("nil");
  w.WriteIdent("Hello");
  w.WriteListEnd();
  w.WriteListEnd();
  w.WriteStr("TNode");
  w.WriteStr("");
  // An object without a name, properties or children still needs both ends.
  w.WriteListEnd();
  w.WriteListEnd();
  w.WriteValue(static_cast<TValueType>(0xF0 | ffInline));
  w.WriteStr("TNode");
  w.WriteStr("Kid");
  w.WriteListEnd();
  w.WriteListEnd();
  // The last end closes the children of Root, after the two that belong to Kid.
  w.WriteListEnd();
  EXPECT_EQ(expected, ObjectTextToBinary(text));

  // UTF-8 text with a byte order mark reads as the same code page 1251 stream.
  std::string cp = "object N: TNode\r\n  P = '\xCF\xF3\xF2\xFC'\r\nend\r\n";
  // The byte order mark is what makes the parser take the text as UTF-8 instead of code page 1251.
  EXPECT_EQ(ObjectTextToBinary(cp), ObjectTextToBinary("\xEF\xBB\xBF" + Cp1251ToUtf8(cp)));

  // Among the refused texts are an unclosed quote, Null inside a list although it is accepted as a
  // property's value, an odd number of hexadecimal digits, a number beyond 64 bits, a + with
  // nothing after it and a second object after the root.
  const char* bad[] = {
      "object N: TNode\r\n  P = 'open\r\nend\r\n",
      "object N: TNode\r\n  P = ( Null )\r\nend\r\n",
      "object N: TNode\r\n  P = {ABC}\r\nend\r\n",
      "object N: TNode\r\n  P = 99999999999999999999\r\nend\r\n",
      "object N: TNode\r\n  P = #\r\nend\r\n",
      "object N: TNode\r\n  P = 'a' +\r\nend\r\n",
      "object N: TNode\r\n  P 1\r\nend\r\n",
      "object N: TNode\r\nend\r\nobject M: TNode\r\nend\r\n",
      "thing N: TNode\r\nend\r\n",
      "object N: TNode\r\n  P = ?\r\nend\r\n",
  };
  for (const char* t : bad) EXPECT_THROW(ObjectTextToBinary(t), EParserError) << t;
  try {
    ObjectTextToBinary("object N: TNode\r\n  A = 1\r\n  B = ]\r\nend\r\n");
    FAIL();
  } catch (const EParserError& e) {
    // The stray bracket stands on the third line, and the message has to name that line.
    EXPECT_NE(std::string::npos, std::string(e.what()).find("line 3"));
  }
}

TEST_F(ComponentStream, StringPiecesJoinIntoOneValue) {
  // A value is a long string when code page 1251 has every character of all
  // its pieces, else a wide string, whichever piece holds the other character.
  struct Case {
    std::string value;  // the text after "P = ", code page 1251 unless utf8
    bool utf8;
    std::string expected;  // UTF-8
    bool wide;
  } cases[] = {
      {"'a' + 'b'", false, "ab", false},
      {"'\xC6' + #20013 + 'x'", false, "Ж中x", true},
      {"#20013'\xC6' + '\xF1' + ''", false, "中Жс", true},
      {"'a'#$98 + #152 + #1025#1105", false, "a\u0098\u0098Ёё", false},
      {"'it''s' + #$2122", false, "it's™", false},
      {"'\xD0\x94\xD0\xB0\xE4\xB8\xADx'", true, "Да中x", true},
      {"'a\xC3x' + '\xD0\x81' + '\xE2\x82\xAC'", true, "a?xЁ€", false},
      {"'x' + '\xF0\x9F\x99\x82' + 'y'", true, "x\U0001F642y", true},
  };
  // The number 20013 is a character that code page 1251 lacks, so that case is wide even though
  // its other pieces would fit. A broken UTF-8 sequence becomes a question mark, which does fit,
  // so the value stays a long string.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string text = (c.utf8 ? "\xEF\xBB\xBF" : "") + OnePropertyText(c.value);
    Bytes expected = OneProperty([&](TWriter& w, Bytes&) {
      if (c.wide)
        w.WriteWideString(c.expected);
      else
        w.WriteString(c.expected);
    });
    EXPECT_EQ(expected, ObjectTextToBinary(text));
  }
}

TEST_F(ComponentStream, TextFiles) {
  TempDir dir;
  auto tree = SmallTree();
  std::string path = (dir / "route.txt").string();
  // A file is already there, so the write has to replace its content entirely.
  dir.Write("route.txt", "old content");
  WriteComponentToTextFile(tree.get(), path);
  EXPECT_EQ(WriteComponentToText(tree.get()), ReadFileBytes(path));
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.Path()), {}));  // no temporary left
  tree.reset();

  std::unique_ptr<TComponent> back(ReadComponentFromTextFile(path));
  EXPECT_EQ(5, back->ComponentCount());
  EXPECT_THROW(ReadComponentFromTextFile((dir / "missing.txt").string()), EFOpenError);
  // Missing folders are not created on the way; the write fails instead.
  EXPECT_THROW(WriteComponentToTextFile(back.get(), (dir / "no" / "such" / "x.txt").string()), EFCreateError);
  EXPECT_THROW(ReadComponentFromTextFile(dir.Path().string()), EFOpenError);
}
