// The host's members of XmlTree: reading a file into a new root through the
// parser, and writing the root through the streaming writer.
#include "tarn/XmlTree.h"

#include "tarn/XmlOutStream.h"
#include "tarn/XmlSaxParser.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Text.h"

namespace Tarn {
namespace {

// Keeps a counted reference to the root of an XmlNode tree and moves that tree to and from XML
// text. For reading, the tree is itself the parser's first receiver: it creates an empty node in
// m_reading and hands the document element to it, and the node becomes m_root only after the whole
// parse has succeeded. Writing walks the tree through TarnXmlOutStream.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

void WriteNode(TarnXmlOutStream& out, const XmlNode& node) {
  const std::string name = tarn::platform::ToUtf8(node.GetName());
  out.CreateNode(name);
  // Properties have to come directly after CreateNode, while the start tag is still open. Content
  // is written before the children, so <a>x<b/>y</a>, once read, is written as <a>xy<b/></a>.
  for (const XmlProperty* property : node.GetProperties())
    out.AddProperty(tarn::platform::ToUtf8(property->GetName()), property->GetValue());
  if (node.IsContent()) out.AddContent(node.GetContent());
  for (const XmlNode* child : node.GetChildren()) WriteNode(out, *child);
  out.CloseNode(name);
}

}  // namespace

// Both trees share one root, so a change to its nodes shows in both.
XmlTree::XmlTree(const XmlTree& other)
    : XmlSaxCallback(other),
      m_initialized(other.m_initialized),
      m_filename(other.m_filename),
      m_root(other.m_root),
      m_compression(other.m_compression) {
  if (m_root != nullptr) m_root->AddRefCount();
}

XmlTree& XmlTree::operator=(const XmlTree& other) {
  if (this == &other) return *this;
  // Taken before the old root is released, because both trees may hold the same root.
  if (other.m_root != nullptr) other.m_root->AddRefCount();
  if (m_root != nullptr) m_root->Release();
  m_initialized = other.m_initialized;
  m_filename = other.m_filename;
  m_root = other.m_root;
  m_compression = other.m_compression;
  return *this;
}

XmlTree::~XmlTree() {
  DropReading();
  if (m_root != nullptr) m_root->Release();
}

void XmlTree::DropReading() {
  if (m_reading != nullptr) m_reading->Release();
  m_reading = nullptr;
}

bool XmlTree::Read() {
  std::string bytes;
  if (!tarn::platform::ReadWholeFile(m_filename, bytes)) return false;
  return ReadFromMemory(bytes.data(), bytes.size());
}

bool XmlTree::ReadFromMemory(const void* data, size_t size) {
  XmlSaxParser parser;
  try {
    parser.Parse(data, size, this);
  } catch (const BaseException&) {
    // Discards the half-built tree. The previous root is still in place, so a failed read leaves
    // the old document usable.
    DropReading();
    return false;
  }
  if (m_reading == nullptr) return false;  // no element at all
  if (m_root != nullptr) m_root->Release();
  // The reference moves from m_reading to m_root. m_reading must then be null, or DropReading
  // would release it a second time.
  m_root = m_reading;
  m_reading = nullptr;
  m_initialized = true;
  return true;
}

std::string XmlTree::WriteToString() const {
  if (m_root == nullptr) return std::string();
  TarnXmlOutStream out(TarnXmlOutStream::StorageFile);
  WriteNode(out, *m_root);
  out.Close();
  return kDeclaration + out.getXmlString();
}

bool XmlTree::Write() const {
  if (m_root == nullptr) return false;
  std::string text;
  try {
    // The whole text is built before the file is opened for writing, so a refused name leaves an
    // existing file as it was.
    text = WriteToString();
  } catch (const XmlException&) {
    return false;  // a name that XML cannot carry
  }
  return tarn::platform::WriteWholeFile(m_filename, text);
}

void XmlTree::OnStartDocument(XmlSaxParser*) { DropReading(); }

void XmlTree::OnStartElement(XmlSaxParser* parser, const unsigned char*, const unsigned char**) {
  // Only the document element arrives here: the root node reads it whole.
  if (m_reading != nullptr) return;
  // Created without a name, so it takes its name and properties from this same start event when
  // the parser repeats it.
  m_reading = XmlNode::Create();
  parser->PushCallback(m_reading);
}

void XmlTree::OnEndElement(XmlSaxParser*, const unsigned char*) {}

}  // namespace Tarn
