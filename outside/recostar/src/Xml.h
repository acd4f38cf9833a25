// Engine XML of the stand-in: building an object tree from XML text and
// writing an object's XML description.
//
// Reading: the root element is an object of its class; a child element is a
// member of its parent (Name attribute: the member name; a named member
// replaces the starting member of that name; in a collection every element is
// appended). A Value attribute is a parameter's value (an integer for Int and
// Enum, a text for String, five integers for a Zone); other attributes are
// kept. Limits: 16 MiB of text, 64 levels, 100000 elements. Unknown classes,
// malformed XML, values that are not integers, attribute names that are not ASCII and children of objects that
// are not folders are refused.
//
// Writing: one element per object with its Name, its kept attributes and its
// Value, members as child elements; the text is ISO-8859-1 with every
// character above U+007F written as a character reference, and the attribute
// values in double quotes.
#pragma once

#include <string>
#include <string_view>

#include "Objects.h"

namespace tarn::recostar_standin {

inline constexpr size_t kMaxXmlBytes = 16u << 20;
inline constexpr int kMaxXmlDepth = 64;
inline constexpr size_t kMaxXmlElements = 100000;

// The object tree of the text (one reference), or null with `error` set.
stdapi::IObject* LoadXml(std::string_view text, std::string& error);

// The XML description of the object, with the XML declaration in front.
std::string SaveXml(stdapi::IObject* object);

}  // namespace tarn::recostar_standin
