// Conversions between an XmlNode and its XML text, for the profiles that
// are stored as text (SaveXML/LoadXML) and the project and form files.
#pragma once

#include <string>

namespace Tarn {
class XmlNode;
}

namespace Tarn::detail {

// The node as XML text; the node is not taken.
std::wstring NodeToText(XmlNode* node);
// The root of the XML text (one reference for the caller), or null when the
// text is not well-formed.
XmlNode* TextToNode(const std::wstring& text);
// The same from the bytes of a file (UTF-8 XML).
XmlNode* BytesToNode(const std::string& bytes);
// The node as the bytes of a file (UTF-8 XML).
std::string NodeToBytes(XmlNode* node);

}  // namespace Tarn::detail
