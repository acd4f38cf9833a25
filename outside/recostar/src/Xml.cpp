/*
 * Converts between XML text and a tree of engine objects. LoadXml runs expat over the text; its
 * callbacks go through Guarded to a Builder, which creates an object for each start tag, fills it
 * from the attributes and inserts it into the innermost open element. Errors and exceptions are
 * stored during the parse and only reported after XML_Parse returns. SaveXml walks the tree the
 * other way and writes values in the forms that SetValue reads.
 */
#include "Xml.h"

#include <expat.h>

#include <charconv>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "tarn/platform/Text.h"

namespace tarn::recostar_standin {

namespace {

// Leading blanks and a plus sign are skipped because std::from_chars takes neither. Anything after
// the digits, even a blank, makes the value invalid.
bool ParseInt(std::string_view text, int32_t& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  while (first < last && *first == ' ') ++first;
  if (first < last && *first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last;
}

bool SetValue(Node& node, const std::string& value) {
  if (node.className == "String") {
    node.textValue = value;
    return true;
  }
  if (node.className == "Int" || node.className == "Enum") return ParseInt(value, node.intValue);
  if (node.className == "Zone") {
    // Takes one number per round and leaves the blank behind it for the next round to skip. With
    // "10 20 30" the fourth round finds an empty text, ParseInt fails and the zone is refused.
    std::string_view rest = value;
    for (int32_t& v : node.zone) {
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      const size_t end = rest.find(' ');
      if (!ParseInt(rest.substr(0, end), v)) return false;
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    return true;
  }
  // Objects of other classes have no value, so a Value attribute on them is an error.
  return false;
}

// Names of the engine's classes and attributes are ASCII; the writer keeps
// names as they are, so only ASCII names survive its ISO-8859-1 text.
bool IsAsciiName(const std::string& name) {
  // Bytes are compared as unsigned char, since a plain char may be signed and would then never
  // reach 0x80.
  for (unsigned char c : name) {
    if (c >= 0x80) return false;
  }
  return true;
}

// stack_ holds the elements that are open, innermost last, and root_ keeps the first element after
// End has taken it off the stack. Once error_ is set, Start and End do nothing.
class Builder {
 public:
  explicit Builder(XML_Parser parser) : parser_(parser) {}

  void Start(const char* element, const char** attributes) {
    // Expat may still deliver some callbacks after XML_StopParser, so a failed build has to ignore
    // them.
    if (!error_.empty()) return;
    // The check runs before the push: with 64 elements open, one more level is refused.
    if (stack_.size() >= static_cast<size_t>(kMaxXmlDepth) || ++elements_ > kMaxXmlElements) {
      return Fail("XML too large");
    }
    if (stack_.empty() && root_.get() != nullptr) return Fail("XML has more than one root");
    Ref object(CreateObject(element), false);
    Node* node = NodeOf(object.get());
    if (node == nullptr) return Fail(std::string("Unknown class: ") + element);
    // Attributes come as name and value pairs ended by a null. They are read before the insertion
    // below because InsertMember needs the member's name.
    for (const char** a = attributes; a[0] != nullptr; a += 2) {
      const std::string name = a[0];
      if (!IsAsciiName(name)) return Fail("Attribute name that is not ASCII");
      if (name == "Name") {
        node->name = a[1];
      } else if (name == "Value") {
        if (!SetValue(*node, a[1])) return Fail("Bad value for " + node->className);
      } else {
        node->attributes.emplace_back(name, a[1]);
      }
    }
    if (stack_.empty()) {
      root_ = object;
    } else {
      stdapi::IObject* parent = stack_.back().get();
      if (!parent->IsKindOf(stdapi::kKindFolder)) return Fail("Members inside a non-folder");
      stdapi::IObject* member = object.get();
      if (!static_cast<stdapi::IFolder*>(parent)->InsertMember("", node->name.c_str(), &member)) {
        return Fail("Member cannot be inserted");
      }
    }
    stack_.push_back(object);
  }

  void End() {
    if (!error_.empty() || stack_.empty()) return;
    stack_.pop_back();
  }

  void Fail(const std::string& why) {
    // The first reason is kept; XML_FALSE stops the parser for good, so it cannot be resumed.
    if (error_.empty()) error_ = why;
    XML_StopParser(parser_, XML_FALSE);
  }

  Ref& root() { return root_; }
  const std::string& error() const { return error_; }
  XML_Parser parser() const { return parser_; }

 private:
  XML_Parser parser_;
  std::vector<Ref> stack_;
  Ref root_;
  size_t elements_ = 0;
  std::string error_;
};

// The parser calls back through C frames, which an exception must not
// cross: a failure of the builder (memory runs out) stops the parser and is
// thrown again once the parser is given back (LoadXml). Taking the current
// exception allocates nothing.
struct Parse {
  Builder builder;
  std::exception_ptr failure;
};

template <typename Step>
void Guarded(void* data, Step step) {
  Parse& parse = *static_cast<Parse*>(data);
  // Callbacks that arrive after a stored exception must not touch the builder again, nor replace
  // that exception.
  if (parse.failure) return;
  try {
    step(parse.builder);
  } catch (...) {
    parse.failure = std::current_exception();
    XML_StopParser(parse.builder.parser(), XML_FALSE);
  }
}

void XMLCALL OnStart(void* data, const XML_Char* element, const XML_Char** attributes) {
  Guarded(data, [&](Builder& builder) { builder.Start(element, attributes); });
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  Guarded(data, [](Builder& builder) { builder.End(); });
}

void AppendEscaped(std::string& out, const std::string& utf8) {
  for (wchar_t c : platform::FromUtf8(utf8)) {
    switch (c) {
      case L'&': out += "&amp;"; break;
      case L'<': out += "&lt;"; break;
      case L'>': out += "&gt;"; break;
      case L'"': out += "&quot;"; break;
      default:
        // Control characters and everything from U+007F up become decimal references, for example
        // U+00E9 as "&#233;" and a line feed as "&#10;". A reader would turn a bare line feed in
        // an attribute into a blank.
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else {
          out += "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
        }
    }
  }
}

void AppendAttribute(std::string& out, const std::string& name, const std::string& value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendEscaped(out, value);
  out += '"';
}

void SaveNode(std::string& out, Node& node, int depth) {
  out += '<';
  out += node.className;
  if (!node.name.empty()) AppendAttribute(out, "Name", node.name);
  for (const auto& [name, value] : node.attributes) AppendAttribute(out, name, value);
  if (node.className == "String") {
    AppendAttribute(out, "Value", node.textValue);
  } else if (node.className == "Int" || node.className == "Enum") {
    AppendAttribute(out, "Value", std::to_string(node.intValue));
  } else if (node.className == "Zone") {
    std::string values;
    for (int i = 0; i < 5; ++i) values += (i > 0 ? " " : "") + std::to_string(node.zone[i]);
    AppendAttribute(out, "Value", values);
  }
  // The root has depth 0. The depth limit bounds the recursion: an element at depth 64 is written
  // with its attributes but without its members.
  if (node.members.empty() || depth >= kMaxXmlDepth) {
    out += "/>";
    return;
  }
  out += '>';
  for (Member& member : node.members) {
    // A member that has no Node is left out of the text.
    if (Node* child = NodeOf(member.object.get())) SaveNode(out, *child, depth + 1);
  }
  out += "</";
  out += node.className;
  out += '>';
}

}  // namespace

stdapi::IObject* LoadXml(std::string_view text, std::string& error) {
  // The limit also keeps the size within the range of int, which XML_Parse takes below.
  if (text.size() > kMaxXmlBytes) {
    error = "XML too large";
    return nullptr;
  }
  const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> held(XML_ParserCreate(nullptr),
                                                                          &XML_ParserFree);
  XML_Parser parser = held.get();
  if (parser == nullptr) {
    error = "No memory";
    return nullptr;
  }
  // Expat keeps only the address of `parse`, so it must stay in place until XML_Parse has
  // returned.
  Parse parse{Builder(parser), nullptr};
  XML_SetUserData(parser, &parse);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) ==
                      XML_STATUS_OK;
  // The order of these checks matters. A stop by the builder also makes XML_Parse fail, with a
  // general "aborted" error, so the exception and the builder's own reason are looked at before
  // the parser's error.
  if (parse.failure) std::rethrow_exception(parse.failure);
  Builder& builder = parse.builder;
  if (!builder.error().empty()) {
    error = builder.error();
    return nullptr;
  }
  if (!parsed) {
    error = std::string("XML error: ") + XML_ErrorString(XML_GetErrorCode(parser)) + " in line " +
            std::to_string(XML_GetCurrentLineNumber(parser));
    return nullptr;
  }
  if (builder.root().get() == nullptr) {
    error = "XML without element";
    return nullptr;
  }
  // Passes the root's reference on to the caller; otherwise the builder would drop it when it is
  // destroyed here.
  return builder.root().release();
}

std::string SaveXml(stdapi::IObject* object) {
  std::string out = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
  // An object without a Node gives the XML declaration alone.
  if (Node* node = NodeOf(object)) SaveNode(out, *node, 0);
  return out;
}

}  // namespace tarn::recostar_standin
