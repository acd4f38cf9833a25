// Pieces shared by the document-model readers and the writer.
#pragma once

#include <string>
#include <vector>

namespace Tarn {
class XDocChars;
class XDocKeyword;
class XDocSubField;
class XmlSaxParser;
class XDocFieldStateLogs;
class XDocument;
class TarnXmlOutStream;
}  // namespace Tarn

namespace Tarn::detail {

// Reads one "StateLog" element into a new entry of the collection.
void ReadStateLog(const unsigned char** attributes, XDocFieldStateLogs* logs);

// The child lists that fields, alternatives and sub-fields share; a null
// member is a child the owner does not have.
struct SharedChildren {
  std::vector<XDocSubField*>* subFields = nullptr;
  std::vector<XDocKeyword*>* keywords = nullptr;
  XDocChars* chars = nullptr;
  XDocFieldStateLogs* stateLogs = nullptr;
};

// Reads a "SubField", "Keyword", "Chars" or "StateLog" child into its list
// (each new item's creation reference goes to the list); any other element,
// or one the owner has no list for, is skipped.
void ReadSharedChild(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes,
                     const SharedChildren& children);

// Writes the whole document as XML text.
std::string WriteDocument(const XDocument& document);

}  // namespace Tarn::detail
