// The host's document nodes, iterators and text representations.
#include "tarn/DocumentNode.h"

#include <new>

#include "tarn/Exceptions.h"
#include "tarn/TextReader.h"
#include "tarn/TextRepresentation.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Text.h"

namespace Tarn {

// Implements reference-counted document nodes that own a list of children, and a text
// representation that gets its text from memory or lazily from a file. Each child pointer in a
// node stands for one reference, which copying adds and destruction gives back. In the
// representation, m_encoding tells which of the two text buffers is valid, and the getters call
// EnsureText first, so the file is read on first use. Unlike the other Create functions here, the
// iterator's returns null when memory runs out instead of throwing.
VectorIterator* VectorIterator::Create(std::vector<Node*>& nodes) {
  return new (std::nothrow) VectorIterator(nodes);
}

// The caller receives the node with one reference already counted and must release it.
DocumentNode* DocumentNode::Create() {
  DocumentNode* node = new (std::nothrow) DocumentNode();
  if (node == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  node->AddRefCount();
  return node;
}

DocumentNode::DocumentNode(const DocumentNode& other)
    : Composite(other),
      m_classId(other.m_classId),
      m_parentDocument(other.m_parentDocument),
      m_children(other.m_children) {
  // The copy shares the children instead of cloning them, so it needs a reference of its own on
  // each.
  for (Node* child : m_children) child->AddRefCount();
}

DocumentNode& DocumentNode::operator=(const DocumentNode& other) {
  if (this == &other) return *this;
  Composite::operator=(other);
  // The new children are referenced before the old ones are released; otherwise a child that is in
  // both lists could be destroyed in between.
  for (Node* child : other.m_children) child->AddRefCount();
  for (Node* child : m_children) child->Release();
  m_classId = other.m_classId;
  m_parentDocument = other.m_parentDocument;
  m_children = other.m_children;
  return *this;
}

DocumentNode::~DocumentNode() {
  for (Node* child : m_children) child->Release();
}

// Takes over the caller's reference: no count is added here, yet the destructor releases the
// child. Null is ignored.
void DocumentNode::AddChild(Node* child) {
  if (child == nullptr) return;
  m_children.push_back(child);
  // A document that already has a parent keeps it, so the first node it was added to remains its
  // parent.
  if (auto* document = dynamic_cast<DocumentNode*>(child); document != nullptr &&
                                                           document->GetParentDocument() == nullptr) {
    document->SetParentDocument(this);
  }
}

// Hands the list's reference to the caller, who must release the node. An index past the end gives
// null.
Node* DocumentNode::RemoveChild(unsigned int index) {
  if (index >= m_children.size()) return nullptr;
  Node* child = m_children[index];
  m_children.erase(m_children.begin() + index);
  return child;
}

VectorIterator* DocumentNode::GetVectorIterator() { return VectorIterator::Create(m_children); }

Node* DocumentNode::GetRepresentationNode(int32_t tagId) const {
  // Searches from the last feature to the first, so the later of two representations with the same
  // tag wins. Testing before decrementing lets the unsigned counter end cleanly at 0, also when
  // there are no features.
  for (unsigned int i = FeatureCount(); i-- > 0;) {
    Node* feature = GetFeatureAt(i);
    const auto* representation = dynamic_cast<const Representation*>(feature);
    if (representation != nullptr && representation->GetTagId() == tagId) return feature;
  }
  return nullptr;
}

// ---- TextRepresentation ----------------------------------------------------

RepTag TextRepresentation::GetDefaultTag() { return MakeRepTag("Text"); }

TextRepresentation* TextRepresentation::Create(const std::wstring& text) {
  TextRepresentation* representation = Create(static_cast<Node*>(nullptr));
  representation->SetText(text);
  return representation;
}

// The node argument is not used. The new representation carries one reference for the caller.
TextRepresentation* TextRepresentation::Create(Node*) {
  TextRepresentation* representation = new (std::nothrow) TextRepresentation();
  if (representation == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  representation->AddRefCount();
  return representation;
}

void TextRepresentation::SetFileName(const std::wstring& fileName) {
  m_fileName = fileName;
  // Text read from the old file is dropped so that the next getter reads the new one. Text given
  // by SetText stays and keeps precedence over the file.
  if (m_fromFile) ReleaseText();
}

void TextRepresentation::SetText(const std::wstring& text) {
  m_text8.clear();
  m_text16 = tarn::platform::ToUtf16(text);
  m_encoding = kEncodingUtf16;
  // Marks the text as set in memory, which makes ReleaseText leave it alone, as it couldn't be
  // read again.
  m_fromFile = false;
}

bool TextRepresentation::ReadFile() {
  m_text8.clear();
  m_text16.clear();
  // Reset before the checks, so every early return leaves the representation without text rather
  // than with the previous file's.
  m_encoding = kEncodingNone;
  m_fromFile = true;
  uint64_t size = 0;
  if (m_fileName.empty() || !tarn::platform::FileExists(m_fileName) ||
      !tarn::platform::GetFileSize(m_fileName, size) || size > kMaxFileBytes) {
    return false;
  }
  // The text reader tells the encoding by the byte-order mark, as for every
  // text file of the system: UTF-8, UTF-16 little- or big-endian become
  // UTF-16 text, a file without a mark stays 8-bit text.
  TextReader* reader = TextReader::Create();
  try {
    reader->Open(m_fileName);
    std::string bytes = reader->ReadRemainingBytes();
    if (reader->IsEightBit()) {
      m_text8 = std::move(bytes);
      m_encoding = kEncoding8Bit;
    } else {
      m_text16 = tarn::platform::ToUtf16(reader->Decode(bytes));
      m_encoding = kEncodingUtf16;
    }
  } catch (const BaseException&) {
    // A failure may come after a buffer was filled, so all three are reset together and the result
    // is false.
    m_text8.clear();
    m_text16.clear();
    m_encoding = kEncodingNone;
  }
  // Reached on success and after a caught BaseException alike, so the reader's reference is given
  // back in both cases.
  reader->Release();
  return m_encoding != kEncodingNone;
}

void TextRepresentation::EnsureText() {
  // After a failed read the encoding is still kEncodingNone, so the next getter tries the file
  // again.
  if (m_encoding == kEncodingNone && !m_fileName.empty()) ReadFile();
}

int32_t TextRepresentation::GetTextEncoding() {
  EnsureText();
  return m_encoding;
}

const char* TextRepresentation::GetTextA() {
  EnsureText();
  // Null means that the text is not 8-bit. The pointer belongs to the buffer and holds only until
  // the text is set, read or released again.
  return m_encoding == kEncoding8Bit ? m_text8.c_str() : nullptr;
}

const char16_t* TextRepresentation::GetTextW() {
  EnsureText();
  return m_encoding == kEncodingUtf16 ? m_text16.c_str() : nullptr;
}

// Counts storage units, not visible characters: bytes for 8-bit text, and UTF-16 units otherwise,
// where a character outside the basic plane counts as two.
uint32_t TextRepresentation::GetCharCount() {
  EnsureText();
  if (m_encoding == kEncoding8Bit) return static_cast<uint32_t>(m_text8.size());
  if (m_encoding == kEncodingUtf16) return static_cast<uint32_t>(m_text16.size());
  return 0;
}

void TextRepresentation::ReleaseText() {
  if (!m_fromFile) return;
  // Assigning a new string, unlike clear(), lets go of the old contents' memory as well.
  m_text8 = std::string();
  m_text16 = std::u16string();
  m_encoding = kEncodingNone;
  m_fromFile = false;
}

}  // namespace Tarn
