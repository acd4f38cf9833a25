// The XML tree: node accessors and typed properties, writing and reading
// back unchanged (escaping, white space, any Unicode text), malformed input,
// the parser's hand-over of elements, and the streaming writer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "tarn/XmlNode.h"
#include "tarn/XmlOutStream.h"
#include "tarn/XmlSaxParser.h"
#include "tarn/XmlTree.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Text.h"

namespace Tarn {
namespace {

// Releases a node at the end of a scope.
struct NodeRef {
  // Takes over the reference the caller got from Create and adds none. A copy of this struct would
  // release the same node a second time.
  explicit NodeRef(XmlNode* n) : node(n) {}
  ~NodeRef() {
    if (node != nullptr) node->Release();
  }
  XmlNode* operator->() const { return node; }
  XmlNode* node;
};

// Walks both trees in step, so the order of properties and children counts as well. The sizes are
// asserted before each loop because the second iterator is moved without an end check. A failed
// ASSERT leaves just this call, not the test that made it.
void ExpectSameTree(const XmlNode& expected, const XmlNode& actual) {
  EXPECT_EQ(actual.GetName(), expected.GetName());
  EXPECT_EQ(actual.IsContent(), expected.IsContent()) << tarn::platform::ToUtf8(expected.GetName());
  EXPECT_EQ(actual.GetContent(), expected.GetContent());
  ASSERT_EQ(actual.GetProperties().size(), expected.GetProperties().size());
  auto property = actual.GetProperties().begin();
  for (const XmlProperty* want : expected.GetProperties()) {
    EXPECT_EQ((*property)->GetName(), want->GetName());
    EXPECT_EQ((*property)->GetValue(), want->GetValue());
    ++property;
  }
  ASSERT_EQ(actual.ChildCount(), expected.ChildCount());
  auto child = actual.GetChildren().begin();
  for (const XmlNode* want : expected.GetChildren()) ExpectSameTree(*want, **child++);
}

// Texts that need every kind of care on the way to XML and back.
const std::wstring kAwkwardTexts[] = {
    L"plain",
    L"a & b < c > d \"quoted\" 'single'",
    L"]]> and &amp; as text",
    L"  leading and trailing  ",
    L"tab\there, line\nfeed, carriage\rreturn, both\r\n",
    L"Gr\u00FC\u00DFe \u20AC \u65E5\u672C\u8A9E \U0001F600",
    L"   ",
    L"",
};

// Builds one property for each text and one child for each text that is not empty: p0 to p7, Text0
// to Text6, then Nested. The caller owns the returned root and passes it on to a tree.
XmlNode* AwkwardTree() {
  XmlNode* root = XmlNode::Create(L"Profile");
  int i = 0;
  for (const std::wstring& text : kAwkwardTexts) {
    root->AddProperty(L"p" + std::to_wstring(i), text);
    if (!text.empty()) root->AddSubNodeText(L"Text" + std::to_wstring(i), text);
    ++i;
  }
  // AddChild returns the node it was given, so the new child can be filled further. The child now
  // belongs to its parent and is not released here.
  XmlNode* nested = root->AddChild(XmlNode::Create(L"Nested"));
  nested->AddChild(XmlNode::Create(L"Empty"));
  // The name has letters outside ASCII, so element names are tested for encoding as well as texts.
  XmlNode* deeper = nested->AddChild(XmlNode::Create(L"\u00C9l\u00E9ment"));
  deeper->AddPropertyLong(L"Count", -12);
  deeper->AddSubNodeText(L"Inner", L"x<y");
  return root;
}

TEST(XmlNodeTest, AccessorsChildrenAndSubNodes) {
  NodeRef node(XmlNode::Create(L"Root"));
  EXPECT_TRUE(node->IsInitialized());
  EXPECT_EQ(node->GetName(), L"Root");
  EXPECT_EQ(node->ChildCount(), 0u);
  EXPECT_FALSE(node->IsContent());
  node->AddSubNodeText(L"Item", L"one");
  node->AddChild(XmlNode::Create(L"Other"));
  node->AddSubNodeText(L"Item", L"two");
  EXPECT_EQ(node->ChildCount(), 3u);
  EXPECT_EQ(node->GetSubNodeText(L"Item"), L"one");
  EXPECT_EQ(node->GetSubNodeText(L"Missing"), L"");
  // The list starts with a null entry to show that FilterChildren empties it first; otherwise the
  // size would be three.
  std::list<XmlNode*> items{nullptr};
  node->FilterChildren(items, L"Item");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items.back()->GetContent(), L"two");
  EXPECT_TRUE(items.back()->IsContent());
  // The cast gives the null its type. A null child is refused and the count stays at three.
  EXPECT_EQ(node->AddChild(static_cast<XmlNode*>(nullptr)), nullptr);
  EXPECT_EQ(node->ChildCount(), 3u);

  // Positions count from zero, so 1 is Other. The removed node's reference passes to the caller,
  // who has to release it. Two children remain, which puts position 5 out of range.
  Node* removed = node->RemoveChild(1);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(static_cast<XmlNode*>(removed)->GetName(), L"Other");
  removed->Release();
  EXPECT_EQ(node->RemoveChild(5), nullptr);
}

TEST(XmlNodeTest, PropertiesReplaceByNameAndSetValueReturnsTheStoredValue) {
  NodeRef node(XmlNode::Create(L"Root"));
  XmlProperty* first = node->AddProperty(L"Name", L"a");
  // A second property of the same name changes the value in place, so a pointer obtained earlier
  // stays valid and no duplicate attribute can reach the written XML.
  EXPECT_EQ(node->AddProperty(L"Name", L"b"), first);
  EXPECT_EQ(node->GetProperties().size(), 1u);
  EXPECT_EQ(node->GetPropertyText(L"Name"), L"b");
  EXPECT_EQ(node->GetPropertyText(L"None"), L"");
  // Comparing addresses shows that the reference names the stored value and not a temporary copy.
  const std::wstring& stored = first->SetValue(L"c");
  EXPECT_EQ(&stored, &first->GetValue());
  EXPECT_EQ(stored, L"c");
  // The arrow of NodeRef yields a non-const pointer, so a const one is taken here to call
  // GetProperty on a const node.
  const XmlNode* constNode = node.node;
  EXPECT_EQ(constNode->GetProperty(L"Name"), first);
  EXPECT_EQ(constNode->GetProperty(L"None"), nullptr);
}

TEST(XmlNodeTest, TypedPropertiesRoundTrip) {
  NodeRef node(XmlNode::Create(L"Root"));
  node->AddPropertyBool(L"Yes", true);
  node->AddPropertyBool(L"No", false);
  node->AddPropertyLong(L"Min", std::numeric_limits<int32_t>::min());
  node->AddPropertyLong(L"Max", std::numeric_limits<int32_t>::max());
  // These are compared for exact equality, so the text form must keep enough digits to restore
  // every bit; 0.1 and 1.0 / 3.0 have no exact decimal or binary shortcut.
  const double doubles[] = {0.1, -1e-300, 123456.789, 1.0 / 3.0, 5e300};
  for (size_t i = 0; i < std::size(doubles); ++i)
    node->AddPropertyDouble(L"D" + std::to_wstring(i), doubles[i]);
  // 4000000000 is above the int32_t maximum of 2147483647 but fits into 32 unsigned bits.
  node->AddProperty(L"Size", L"4000000000");

  EXPECT_TRUE(node->GetPropertyBool(L"Yes", false));
  EXPECT_FALSE(node->GetPropertyBool(L"No", true));
  EXPECT_EQ(node->GetPropertyLong(L"Min", 0), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(node->GetPropertyLong(L"Max", 0), std::numeric_limits<int32_t>::max());
  for (size_t i = 0; i < std::size(doubles); ++i)
    EXPECT_EQ(node->GetPropertyDouble(L"D" + std::to_wstring(i), 0.0), doubles[i]);
  EXPECT_EQ(node->GetPropertySizet(L"Size", 0), 4000000000u);
}

class TypedDefaultsTest : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(TypedDefaultsTest, UnparsableOrMissingGivesTheDefault) {
  NodeRef node(XmlNode::Create(L"Root"));
  node->AddProperty(L"V", GetParam());
  // The same defaults must come back for a value that cannot be parsed and for a property that
  // does not exist. The bool getter is asked with both defaults, since a fixed answer would pass
  // one of them.
  for (const wchar_t* name : {L"V", L"Missing"}) {
    EXPECT_EQ(node->GetPropertyLong(name, 77), 77) << name;
    EXPECT_EQ(node->GetPropertySizet(name, 78u), 78u) << name;
    EXPECT_EQ(node->GetPropertyDouble(name, 7.5), 7.5) << name;
    EXPECT_TRUE(node->GetPropertyBool(name, true)) << name;
    EXPECT_FALSE(node->GetPropertyBool(name, false)) << name;
  }
}

// The whole text must be a number: 12x does not read as 12, nor 0x10 as 0 or 16. The last value
// consists of Arabic-Indic digits, which do not count as digits here.
INSTANTIATE_TEST_SUITE_P(Values, TypedDefaultsTest,
                         ::testing::Values(L"", L"abc", L"12x", L"1 2", L"--1", L"0x10",
                                           L"\u0661\u0662"));

TEST(XmlNodeTest, TypedGettersRefuseOutOfRangeIntegers) {
  NodeRef node(XmlNode::Create(L"Root"));
  // One more than the int32_t maximum. The getter must answer the default and not wrap round to
  // -2147483648.
  node->AddProperty(L"Big", L"2147483648");
  // Valid for the signed getter, but the unsigned one must refuse it and not turn it into a huge
  // size.
  node->AddProperty(L"Negative", L"-1");
  // Blanks around a number are ignored, while a blank inside, as in 1 2, makes it unparsable.
  node->AddProperty(L"Spaced", L" 42 ");
  EXPECT_EQ(node->GetPropertyLong(L"Big", 5), 5);
  EXPECT_EQ(node->GetPropertySizet(L"Negative", 6u), 6u);
  EXPECT_EQ(node->GetPropertyLong(L"Negative", 5), -1);
  EXPECT_EQ(node->GetPropertyLong(L"Spaced", 5), 42);
  node->AddProperty(L"True", L"TRUE");
  EXPECT_TRUE(node->GetPropertyBool(L"True", false));
}

TEST(XmlNodeTest, CopySharesChildrenSafely) {
  XmlNode* original = XmlNode::Create(L"Root");
  original->AddProperty(L"A", L"1");
  XmlNode* child = original->AddChild(XmlNode::Create(L"Child"));
  XmlNode* copy = XmlNode::Create(L"Other");
  *copy = *original;
  EXPECT_EQ(copy->GetName(), L"Root");
  ASSERT_EQ(copy->ChildCount(), 1u);
  // The same pointer in both parents: assignment shares the children and does not clone them.
  EXPECT_EQ(copy->GetChildren().front(), child);
  EXPECT_EQ(copy->GetPropertyText(L"A"), L"1");
  // Releasing the original first is the point of the test. The copy must hold its own reference to
  // the child, or the next access would touch a deleted node.
  original->Release();
  // The child is still there for the copy.
  EXPECT_EQ(copy->GetChildren().front()->GetName(), L"Child");
  copy->Release();
}

TEST(XmlTreeTest, WrittenTextReadsBackUnchanged) {
  XmlTree tree;
  XmlNode* root = AwkwardTree();
  // The tree takes over the reference, so root is not released here, but it can be used for the
  // comparison as long as the tree lives.
  EXPECT_EQ(tree.SetRoot(root), root);
  const std::string text = tree.WriteToString();

  XmlTree reread;
  ASSERT_TRUE(reread.ReadFromMemory(text.data(), text.size())) << text;
  EXPECT_TRUE(reread.initialized());
  // The comparison is made on the nodes, not on the text, so the writer may choose any escaping
  // that reads back the same.
  ExpectSameTree(*root, *reread.GetRoot());
}

TEST(XmlTreeTest, WriteAndReadAFile) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "xml_tree_test";
  std::filesystem::create_directories(folder);
  const std::wstring path = tarn::platform::FromUtf8((folder / "profile.xml").string());

  XmlTree tree;
  tree.SetRoot(AwkwardTree());
  ASSERT_TRUE(tree.Write(path));
  // Write remembers its path in the same way as Read does.
  EXPECT_EQ(tree.GetFilename(), path);

  XmlTree reread;
  ASSERT_TRUE(reread.Read(path));
  EXPECT_EQ(reread.GetFilename(), path);
  ExpectSameTree(*tree.GetRoot(), *reread.GetRoot());
  EXPECT_EQ(reread.GetCompression(), 0);
  std::filesystem::remove_all(folder);
}

TEST(XmlTreeTest, FailedReadKeepsPathAndPreviousRoot) {
  XmlTree tree;
  XmlNode* root = tree.SetRoot(XmlNode::Create(L"Kept"));
  const std::wstring missing = L"C:\\no\\such\\folder\\file.xml";
  EXPECT_FALSE(tree.Read(missing));
  // The path is recorded even though the read fails, while the root stays the earlier one.
  EXPECT_EQ(tree.GetFilename(), missing);
  EXPECT_EQ(tree.GetRoot(), root);
  // The end tag of a arrives while b is still open, so the parser fails after it has already
  // reported elements. The half-built tree must not replace the old root.
  const std::string broken = "<a><b></a>";
  EXPECT_FALSE(tree.ReadFromMemory(broken.data(), broken.size()));
  EXPECT_EQ(tree.GetRoot(), root);
  // A root being present does not mean that a read succeeded; after a failure this flag is false
  // although GetRoot still answers.
  EXPECT_FALSE(tree.initialized());
}

TEST(XmlTreeTest, WriteWithoutRootOrWithAnInvalidNameFails) {
  XmlTree tree;
  EXPECT_FALSE(tree.Write(L"C:\\tmp\\never.xml"));
  // A blank cannot be part of an XML name, so Write has to fail rather than produce text that no
  // parser accepts.
  tree.SetRoot(XmlNode::Create(L"not a name"));
  EXPECT_FALSE(tree.Write(L"C:\\tmp\\never.xml"));
}

TEST(XmlTreeTest, CopiesShareTheRoot) {
  // Allocated on the heap so that it can be destroyed before its copies. Both the copy constructor
  // and the assignment must take their own reference to the root.
  auto* tree = new XmlTree();
  XmlNode* root = tree->SetRoot(XmlNode::Create(L"Root"));
  XmlTree copy(*tree);
  XmlTree assigned;
  assigned = *tree;
  delete tree;
  EXPECT_EQ(copy.GetRoot(), root);
  EXPECT_EQ(assigned.GetRoot(), root);
  EXPECT_EQ(copy.GetRoot()->GetName(), L"Root");
}

TEST(XmlTreeTest, UnrepresentableCharactersBecomeReplacementCharacters) {
  XmlTree tree;
  XmlNode* root = tree.SetRoot(XmlNode::Create(L"Root"));
  // The literals are split because a hex escape runs on as long as hex digits follow: \x01
  // directly before b would be read as \x1b.
  root->AddProperty(L"Control", std::wstring(L"a\x01" L"b\x1F" L"c"));
  // 0xD800 is the first half of a surrogate pair without its second half, and so no character on
  // its own. It becomes one replacement character, like each control character.
  root->AddSubNodeText(L"Text", std::wstring(L"x\x0B" L"y") + static_cast<wchar_t>(0xD800));
  const std::string text = tree.WriteToString();
  XmlTree reread;
  ASSERT_TRUE(reread.ReadFromMemory(text.data(), text.size())) << text;
  EXPECT_EQ(reread.GetRoot()->GetPropertyText(L"Control"), L"a\uFFFDb\uFFFDc");
  EXPECT_EQ(reread.GetRoot()->GetSubNodeText(L"Text"), L"x\uFFFDy\uFFFD");
}

TEST(XmlTreeTest, ReadsOtherEncodings) {
  // Windows-1252: 0x80 is the euro sign; UTF-16 with its byte-order mark.
  const std::string ansi = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a v=\"\x80\">\xE9</a>";
  XmlTree tree;
  ASSERT_TRUE(tree.ReadFromMemory(ansi.data(), ansi.size()));
  EXPECT_EQ(tree.GetRoot()->GetPropertyText(L"v"), L"\u20AC");
  EXPECT_EQ(tree.GetRoot()->GetContent(), L"\u00E9");

  // Nothing in the text names the encoding, so the two leading bytes FF FE have to tell the parser
  // that the low byte comes first. The tree is reused, and the new root replaces the one read
  // before.
  const std::string utf16 = "\xFF\xFE" + tarn::platform::ToUtf16Le(L"<a>\u65E5</a>");
  ASSERT_TRUE(tree.ReadFromMemory(utf16.data(), utf16.size()));
  EXPECT_EQ(tree.GetRoot()->GetContent(), L"\u65E5");
}

class MalformedXmlTest : public ::testing::TestWithParam<std::string> {};

// Each input goes in twice. The parser itself must throw with a detail text, while the tree turns
// the same failure into a plain false.
TEST_P(MalformedXmlTest, EndsInXmlFormatException) {
  XmlTree tree;
  XmlSaxParser parser;
  try {
    parser.Parse(GetParam(), &tree);
    FAIL() << "accepted: " << GetParam();
  } catch (const XMLFormatException& error) {
    EXPECT_EQ(error.GetErrorId(), kXmlMalformed);
    EXPECT_FALSE(error.GetDetail().empty());
  }
  EXPECT_FALSE(tree.ReadFromMemory(GetParam().data(), GetParam().size()));
}

// Nested(2) gives <a><a></a></a>, which is well-formed at any depth of at least one.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// Some of these look harmless: &#1; names a character that XML 1.0 forbids, the bytes FF FE are
// not valid UTF-8 inside the element, and <a/><b/> has two roots. The last input is well-formed
// and is refused just for being one level deeper than the limit.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MalformedXmlTest,
    ::testing::Values(std::string(""), std::string("not xml"), std::string("<a>"),
                      std::string("<a></b>"), std::string("<a b=\"1\" b=\"2\"/>"),
                      std::string("<a>&undefined;</a>"), std::string("<a>&#1;</a>"),
                      std::string("<a/><b/>"), std::string("<a>\xFF\xFE</a>"),
                      std::string("<?xml version=\"1.0\" encoding=\"klingon\"?><a/>"),
                      Nested(XmlSaxParser::kMaxDepth + 1)));

TEST(XmlSaxParserTest, ExternalEntitiesAreNeverLoaded) {
  const std::string text =
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><a>[&e;]</a>";
  XmlTree tree;
  // Two outcomes are accepted: the parser may refuse the document, or it may read it with the
  // entity left empty. Any file content between the brackets fails the test.
  if (tree.ReadFromMemory(text.data(), text.size())) {
    EXPECT_EQ(tree.GetRoot()->GetContent(), L"[]");
  }
}

// Together with the malformed case of kMaxDepth + 1 this fixes the limit exactly: the deepest
// permitted level still reads.
TEST(XmlSaxParserTest, DepthUpToTheLimitIsRead) {
  const std::string text = Nested(XmlSaxParser::kMaxDepth);
  XmlTree tree;
  EXPECT_TRUE(tree.ReadFromMemory(text.data(), text.size()));
}

// Records the events it receives and hands <Child> elements to a helper.
class Recorder : public XmlSaxCallback {
 public:
  // The helper is borrowed and must outlive the parse. Without one, Child elements are recorded
  // here like others.
  explicit Recorder(Recorder* helper = nullptr) : m_helper(helper) {}
  void OnStartDocument(XmlSaxParser*) override { log += "[doc "; }
  void OnEndDocument(XmlSaxParser*) override { log += "doc]"; }
  void OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                      const unsigned char** attributes) override {
    const std::string element = reinterpret_cast<const char*>(name);
    log += "<" + element;
    // The array holds name and value in turn and ends with a null name, hence steps of two. The
    // array pointer itself must not be null, even for an element without attributes.
    for (const unsigned char** a = attributes; *a != nullptr; a += 2)
      log += " " + std::string(reinterpret_cast<const char*>(a[0])) + "=" +
             reinterpret_cast<const char*>(a[1]);
    log += ">";
    // The start has been logged already when the helper is pushed; the parser then reports the
    // same start to the helper too.
    if (m_helper != nullptr && element == "Child") parser->PushCallback(m_helper);
    if (element == "Skip") parser->SkipElement();
    if (element == "Throw") throw BaseException(17, L"refused");
  }
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override {
    // The text is taken with its size, so the copy does not depend on a closing zero in the
    // parser's buffer.
    log += "</" + std::string(reinterpret_cast<const char*>(name)) + ":" +
           std::string(reinterpret_cast<const char*>(parser->GetCharacterBuffer()),
                       parser->GetCharacterBufferSize()) +
           ">";
  }
  std::string log;

 private:
  Recorder* m_helper;
};

TEST(XmlSaxParserTest, HandedOverElementGoesWholeToTheNewReceiver) {
  Recorder helper;
  Recorder main(&helper);
  XmlSaxParser parser;
  // Child appears in both logs, but its content and its end go to the helper, after which main
  // takes over again at y. Root's text is xy, so the characters on both sides of the children are
  // joined and those of Child do not mix in. Skip shows its start and nothing more: neither In nor
  // its own end is reported.
  parser.Parse(std::string("<Root a=\"1\">x<Child c=\"2\"><Leaf>t</Leaf>u</Child>y<Skip><In/></Skip></Root>"),
               &main);
  EXPECT_EQ(main.log, "[doc <Root a=1><Child c=2><Skip></Root:xy>doc]");
  EXPECT_EQ(helper.log, "<Child c=2><Leaf></Leaf:t></Child:u>");
}

TEST(XmlSaxParserTest, ReceiverExceptionsLeaveParseUnchanged) {
  Recorder main;
  XmlSaxParser parser;
  try {
    parser.Parse(std::string("<Root><Throw/></Root>"), &main);
    FAIL() << "no exception";
  } catch (const BaseException& error) {
    // The receiver's own id and text must arrive, not a malformed-input error put in their place.
    EXPECT_EQ(error.GetErrorId(), 17);
    EXPECT_EQ(error.GetMessageText(), L"refused");
  }
}

TEST(XmlSaxParserTest, UnreadableFileThrows2004WithThePath) {
  Recorder main;
  XmlSaxParser parser;
  try {
    parser.ParseFile(L"C:\\missing\\x.xml", &main);
    FAIL() << "no exception";
  } catch (const FileIOException& error) {
    EXPECT_EQ(error.GetErrorId(), 2004);
    // The caller's Windows spelling is reported, not the native path it maps to.
    EXPECT_EQ(error.GetPathname(), L"C:\\missing\\x.xml");
  }
}

TEST(XmlSaxParserTest, VersionInfoAndConvertString) {
  XmlSaxParser parser;
  EXPECT_EQ(parser.GetMajorVersion(), 0);
  parser.SetVersionInfo(3, 7);
  // The copy is made after SetVersionInfo, so it must carry 3 and 7 and not the starting value 0.
  const XmlSaxParser copy(parser);
  EXPECT_EQ(copy.GetMajorVersion(), 3);
  EXPECT_EQ(copy.GetMinorVersion(), 7);

  std::wstring text;
  const std::string utf8 = tarn::platform::ToUtf8(L"\u00FCber \u20AC");
  // A length of -1 means that the text runs to its closing zero.
  XmlSaxParser::ConvertString(reinterpret_cast<const unsigned char*>(utf8.c_str()), -1, text);
  EXPECT_EQ(text, L"\u00FCber \u20AC");
  // In UTF-8 the first letter takes two bytes, C3 BC, so a length of 1 cuts it in half. The result
  // also replaces the earlier text and is not added to it.
  XmlSaxParser::ConvertString(reinterpret_cast<const unsigned char*>(utf8.c_str()), 1, text);
  EXPECT_EQ(text, L"\uFFFD");  // half of a sequence
}

TEST(TarnXmlOutStreamTest, WritesIndentedElementsAndInlineContent) {
  TarnXmlOutStream out(TarnXmlOutStream::StorageString);
  out.CreateNode("Tag");
  out.AddProperty("Count", L"2");
  out.CreateNode("Chars");
  // Nothing was put into Chars, so it closes in the short form.
  out.CloseNode("Chars");
  out.CreateNode("Text");
  // Text stays on one line with its tags, because line breaks or indents added there would become
  // part of the content when it is read back.
  out.AddContent(L"a<b");
  out.CloseNode("Text");
  out.CloseNode("Tag");
  EXPECT_EQ(out.getXmlString(), "<Tag Count=\"2\">\n  <Chars/>\n  <Text>a&lt;b</Text>\n</Tag>\n");

  XmlTree tree;
  const std::string text = out.getXmlString();
  ASSERT_TRUE(tree.ReadFromMemory(text.data(), text.size()));
  EXPECT_EQ(tree.GetRoot()->GetPropertyLong(L"Count", 0), 2);
  EXPECT_EQ(tree.GetRoot()->GetSubNodeText(L"Text"), L"a<b");
}

TEST(TarnXmlOutStreamTest, CloseEndsEveryOpenElement) {
  TarnXmlOutStream out(TarnXmlOutStream::StorageString);
  out.CreateNode("A");
  out.CreateNode("B");
  // Close ends the inner B before the outer A, so the result is well-formed without any CloseNode
  // call.
  out.Close();
  EXPECT_EQ(out.getXmlString(), "<A>\n  <B/>\n</A>\n");
}

TEST(TarnXmlOutStreamTest, MisuseThatWouldBreakTheXmlThrows) {
  // Each set of steps gets a new writer, so an earlier misuse cannot influence the next. FAIL
  // leaves just this lambda, and the remaining cases still run.
  const auto expectMisuse = [](auto&& steps) {
    TarnXmlOutStream out(TarnXmlOutStream::StorageString);
    try {
      steps(out);
      FAIL() << "accepted";
    } catch (const XmlException& error) {
      EXPECT_EQ(error.GetErrorId(), kXmlWriterMisuse);
    }
  };
  expectMisuse([](TarnXmlOutStream& out) { out.CreateNode("1st"); });
  expectMisuse([](TarnXmlOutStream& out) { out.CreateNode(""); });
  expectMisuse([](TarnXmlOutStream& out) { out.CreateNode("a b"); });
  expectMisuse([](TarnXmlOutStream& out) { out.AddProperty("p", L"v"); });
  expectMisuse([](TarnXmlOutStream& out) {
    out.CreateNode("A");
    out.AddProperty("p", L"1");
    out.AddProperty("p", L"2");
  });
  // Content ends the start tag, so a property can no longer be written into it.
  expectMisuse([](TarnXmlOutStream& out) {
    out.CreateNode("A");
    out.AddContent(L"x");
    out.AddProperty("p", L"1");
  });
  // The name given to CloseNode must be that of the innermost open element, which is A here.
  expectMisuse([](TarnXmlOutStream& out) {
    out.CreateNode("A");
    out.CloseNode("B");
  });
  // With no element open there is nothing to close, and for the same reason content is refused in
  // the next case.
  expectMisuse([](TarnXmlOutStream& out) { out.CloseNode("A"); });
  expectMisuse([](TarnXmlOutStream& out) { out.AddContent(L"x"); });
}

}  // namespace
}  // namespace Tarn
