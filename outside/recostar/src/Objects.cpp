/*
 * Builds the engine's object tree and serves access to it: a class name is looked up in a fixed
 * catalogue, its shape picks the C++ class, and the listed members are created recursively below
 * it. Names, values and members live in the Node behind an object, which free functions reach
 * through NodeOf, and references pass to callers through GiveOut. Parameters check a new value
 * against the script and the syntax rules before storing it. Messages and operator steps leave
 * through hooks held in two globals, which must be set before Work can succeed or a refusal can be
 * heard.
 */
#include "Objects.h"

#include <cstring>

#include "tarn/platform/Text.h"
#include "tarn/recostar_standin/StandIn.h"

namespace tarn::recostar_standin {

namespace {

RaiseHook g_raise = nullptr;
OperatorHooks g_operatorHooks;

// The recognition parameters of every field operator, then the hand-print ones.
const std::vector<std::pair<std::string, std::string>>& FieldMembers() {
  static const std::vector<std::pair<std::string, std::string>> members = {
      {"SyntaxMode", "Enum"},        {"CharacterSet", "String"},
      {"Pattern", "String"},         {"LogicalContext", "Enum"},
      {"TrigramMode", "Enum"},       {"NumberOfLines", "Enum"},
      {"MachinetypePitch", "Enum"},  {"ReaderSelection", "Enum"},
      {"DictionaryFileName", "String"}, {"DictionaryMode", "Enum"},
      {"MachinetypeMinConfidence", "Enum"}, {"Zone", "Zone"}};
  return members;
}

std::vector<std::pair<std::string, std::string>> IcrFieldMembers() {
  // This is a copy, so the hand-print members added below do not reach the shared list that
  // FullPageField uses.
  auto members = FieldMembers();
  members.insert(members.end(), {{"HandprintPitch", "Enum"},
                                 {"Font", "Enum"},
                                 {"HandprintMinConfidence", "Enum"}});
  return members;
}

// A row gives name, shape, the broader kinds and the members with their classes. A member's class
// must itself have a row, because CreateObject looks it up in turn, and no class may contain
// itself, even indirectly, or creation would recurse without end.
const std::vector<ClassInfo>& Catalogue() {
  static const std::vector<std::string> kOperator = {"Operator", "Folder"};
  static const std::vector<std::string> kField = {"FieldOperator", "RecoOperator", "Operator",
                                                  "Folder"};
  static const std::vector<std::string> kBinaryImage = {"BinaryImageOperator", "ImageOperator",
                                                        "Operator", "Folder"};
  static const std::vector<ClassInfo> classes = {
      {"_Project", Shape::Operator, {"RootElement", "Operator", "Folder"}, {}},
      {"_Collection", Shape::Collection, {"Folder"}, {}},
      {"_Library", Shape::Plain, {}, {}},
      {"FullPageOperator", Shape::Operator, kOperator, {{"Country", "String"}}},
      {"FormOperator", Shape::Operator, kOperator, {{"Country", "String"}, {"Forms", "_Collection"}}},
      {"FormRecoOperator", Shape::Operator, kOperator, {{"RecoOperators", "_Collection"}}},
      {"FullPageField", Shape::Operator, kField, FieldMembers()},
      {"IcrField", Shape::Operator, kField, IcrFieldMembers()},
      {"ImageSequence2Operator",
       Shape::Operator,
       {"ImageOperator", "Operator", "Folder"},
       {{"BinaryImageSequence", "_Collection"}}},
      {"BinaryAutoRotateOperator",
       Shape::Operator,
       kBinaryImage,
       {{"DocumentOrientation", "Enum"}, {"InputOrientation", "Enum"}}},
      {"BinaryDespeckleOperator", Shape::Operator, kBinaryImage, {{"MaxSize", "Int"}}},
      {"BinaryDeskewOperator", Shape::Operator, kBinaryImage, {}},
      {"String", Shape::Parameter, {"Parameter"}, {}},
      {"Int", Shape::Parameter, {"Parameter"}, {}},
      {"Enum", Shape::Parameter, {"Int", "Parameter"}, {}},
      {"Zone", Shape::Zone, {"Parameter"}, {}},
  };
  return classes;
}

template <typename Interface>
class Folder : public ObjectBase<Interface> {
 public:
  using ObjectBase<Interface>::ObjectBase;
  using ObjectBase<Interface>::node;

  bool GetMemberNames(stdapi::IObject** list) override;
  // The caller gets a reference of its own. With equal names, which a collection allows, the first
  // one wins.
  bool GetMember(const char* name, stdapi::IObject** member) override {
    if (name == nullptr || member == nullptr) return false;
    for (Member& m : node().members) {
      if (m.name == name) {
        GiveOut(member, Ref(m.object).release());
        return true;
      }
    }
    return false;
  }
  // There are two ways in: an object already in the caller's slot is inserted as it is, whatever
  // class name is given, and an empty slot needs a class name from which a new object is made.
  // With neither, the call fails.
  bool InsertMember(const char* className, const char* name, stdapi::IObject** member) override {
    const std::string memberName = name != nullptr ? name : "";
    Ref object;
    if (className == nullptr || *className == '\0') {
      if (member == nullptr || *member == nullptr) return false;
      object = Ref(*member);
    } else if (member != nullptr && *member != nullptr) {
      object = Ref(*member);
    } else {
      object = Ref(CreateObject(className), false);
      if (object.get() == nullptr) return false;
    }
    // A folder inside itself would hold itself for ever.
    if (object.get() == static_cast<stdapi::IObject*>(this)) return false;
    Node* inserted = NodeOf(object.get());
    // Insertion renames the object itself, not just its entry. Parameter relies on this name to
    // choose its syntax check and to find a scripted refusal.
    if (inserted != nullptr) inserted->name = memberName;
    Place(memberName, object);
    // A passed-in object is already in the slot and needs no second reference; only a newly made
    // one is handed out here, in addition to the folder's own reference.
    if (member != nullptr && *member != object.get()) GiveOut(member, Ref(object).release());
    return true;
  }
  bool RemoveMember(const char* name) override {
    if (name == nullptr) return false;
    auto& members = node().members;
    for (auto it = members.begin(); it != members.end(); ++it) {
      if (it->name == name) {
        members.erase(it);
        return true;
      }
    }
    return false;
  }

 protected:
  // A named member replaces the one of the same name; unnamed ones append.
  virtual void Place(const std::string& name, const Ref& object) {
    if (!name.empty()) {
      for (Member& m : node().members) {
        if (m.name == name) {
          // Replacing in place keeps the member's position in the list and drops the folder's
          // reference to the previous object.
          m.object = object;
          return;
        }
      }
    }
    node().members.push_back(Member{name, object});
  }
};

// A snapshot of names with a cursor. Nothing is selected at first, so GetSelectedName gives null
// until a Select succeeds; a failed Select keeps the earlier choice.
class NameList : public ObjectBase<stdapi::INameList> {
 public:
  explicit NameList(std::vector<std::string> names)
      : ObjectBase("_NameList"), names_(std::move(names)) {}
  int32_t GetCount() override { return static_cast<int32_t>(names_.size()); }
  bool Select(int32_t index) override {
    if (index < 0 || static_cast<size_t>(index) >= names_.size()) return false;
    selected_ = index;
    return true;
  }
  const char* GetSelectedName() override {
    return selected_ >= 0 ? names_[static_cast<size_t>(selected_)].c_str() : nullptr;
  }

 private:
  std::vector<std::string> names_;
  int32_t selected_ = -1;
};

template <typename Interface>
bool Folder<Interface>::GetMemberNames(stdapi::IObject** list) {
  if (list == nullptr) return false;
  std::vector<std::string> names;
  // Unnamed members are listed as empty strings, so an index in the list matches the member's
  // position at the time of the call.
  for (const Member& m : node().members) names.push_back(m.name);
  GiveOut(list, new NameList(std::move(names)));
  return true;
}

class Operator : public Folder<stdapi::IOperator> {
 public:
  using Folder::Folder;
  bool CheckRequirements() override {
    // A hook that is not set counts as a pass here and in Init, whereas Work fails without its
    // hook because nothing could produce a result.
    return g_operatorHooks.checkRequirements == nullptr || g_operatorHooks.checkRequirements(this);
  }
  bool Init() override { return g_operatorHooks.init == nullptr || g_operatorHooks.init(this); }
  bool Work(stdapi::IObject* input, stdapi::IObject** result, bool) override {
    if (result == nullptr || g_operatorHooks.work == nullptr) return false;
    return g_operatorHooks.work(this, input, result);
  }
  void Term() override {}
};

class Collection : public Folder<stdapi::ICollection> {
 public:
  using Folder::Folder;
  int32_t GetCount() override { return static_cast<int32_t>(node().members.size()); }
  bool GetAt(int32_t index, stdapi::IObject** element) override {
    if (element == nullptr || index < 0 || static_cast<size_t>(index) >= node().members.size()) {
      return false;
    }
    GiveOut(element, Ref(node().members[static_cast<size_t>(index)].object).release());
    return true;
  }
  // Gives the first match or -1. Elements made by Add have an empty name, so an empty string finds
  // the first of those.
  int32_t IndexOf(const char* name) override {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < node().members.size(); ++i) {
      if (node().members[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
  }
  bool Add(const char* className) override {
    if (className == nullptr) return false;
    Ref object(CreateObject(className), false);
    if (object.get() == nullptr) return false;
    node().members.push_back(Member{"", object});
    return true;
  }
  bool RemoveAt(int32_t index) override {
    if (index < 0 || static_cast<size_t>(index) >= node().members.size()) return false;
    // Later elements move down by one: after removing index 1 of three, the former index 2 is
    // found at 1. A caller that removes while counting upwards must allow for this.
    node().members.erase(node().members.begin() + index);
    return true;
  }

 protected:
  // A collection keeps every element, named or not, in order.
  void Place(const std::string& name, const Ref& object) override {
    node().members.push_back(Member{name, object});
  }
};

// The stand-in's syntax rules for character sets and patterns: brackets of
// the given kinds nest and close, and no escape is left dangling at the end;
// a pattern also may not start with a repetition. Why not, in words.
bool CheckSyntax(const std::string& text, const std::string& opens, const std::string& closes,
                 bool pattern, std::string& why) {
  const std::string what = pattern ? "Pattern" : "Character set";
  if (pattern && !text.empty() && (text[0] == '*' || text[0] == '+' || text[0] == '?')) {
    why = what + " starts with a repetition.";
    return false;
  }
  std::string open;  // the brackets still open, innermost last
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      // Steps over the escaped character so that it never counts as a bracket, inside a set as
      // well: in "[\]]" the first ] is skipped and the second closes the set.
      if (++i == text.size()) {
        why = what + " ends with an escape.";
        return false;
      }
    } else if (!open.empty() && open.back() == '[' && c != ']') {
      continue;  // inside a set every other bracket is a character
    } else if (opens.find(c) != std::string::npos) {
      open += c;
    } else if (const size_t k = closes.find(c); k != std::string::npos) {
      // The position in closes selects the partner in opens, so both strings must list the bracket
      // kinds in the same order. For "(]" the innermost open bracket is ( but ] needs [, so the
      // text is refused; "[(]" passes because the ( is inside a set.
      if (open.empty() || open.back() != opens[k]) {
        why = what + " has an unmatched '" + std::string(1, c) + "'.";
        return false;
      }
      open.pop_back();
    }
  }
  if (!open.empty()) {
    why = what + " has an unmatched '" + std::string(1, open.back()) + "'.";
    return false;
  }
  return true;
}

class Parameter : public ObjectBase<stdapi::IParameter> {
 public:
  explicit Parameter(const std::string& className) : ObjectBase(className) {
    // Only the class String holds text; Int and Enum hold an integer. The setter of the other type
    // returns false without raising a message.
    node().isText = className == "String";
  }
  int32_t GetIntValue() override { return node().intValue; }
  bool SetIntValue(int32_t value) override {
    if (node().isText || Refused()) return false;
    node().intValue = value;
    return true;
  }
  const char* GetStringValue() override { return node().textValue.c_str(); }
  bool SetStringValue(const char16_t* value) override {
    // The cheap type and null checks come first, then the scripted refusal, which raises its own
    // message, and last the syntax check. On any refusal the old value stays.
    if (!node().isText || value == nullptr || Refused()) return false;
    const std::string text = platform::ToUtf8(platform::FromUtf16(value));
    std::string why;
    if ((node().name == "Pattern" && !CheckSyntax(text, "([{", ")]}", true, why)) ||
        (node().name == "CharacterSet" && !CheckSyntax(text, "[", "]", false, why))) {
      Raise(stdapi::kCategoryError, this, kMessageRefused, why);
      return false;
    }
    node().textValue = text;
    return true;
  }

 private:
  // True means that the setter must stop, and the error message has then already been raised. The
  // script is loaded again for each value set, so a changed script takes effect without new
  // objects.
  bool Refused() {
    const Script script = LoadScript();
    const ScriptFailure* failure = script.FailureFor("Parameter:" + node().name);
    if (failure == nullptr) return false;
    Raise(stdapi::kCategoryError, this, failure->id,
          failure->text.empty() ? "Parameter refused: " + node().name : failure->text);
    return true;
  }
};

class Zone : public ObjectBase<stdapi::IZone> {
 public:
  using ObjectBase::ObjectBase;
  int32_t GetValue(int32_t which) override {
    // Callers count from 1 while the array counts from 0, so value 3 is at index 2. An unknown
    // number gives 0, which cannot be told from a stored 0.
    return which >= 1 && which <= 5 ? node().zone[which - 1] : 0;
  }
  bool SetValue1(int32_t value) override { return Set(0, value); }
  bool SetValue2(int32_t value) override { return Set(1, value); }
  bool SetValue3(int32_t value) override { return Set(2, value); }
  bool SetValue4(int32_t value) override { return Set(3, value); }
  bool SetValue5(int32_t value) override { return Set(4, value); }

 private:
  bool Set(int index, int32_t value) {
    node().zone[index] = value;
    return true;
  }
};

class Text;

// The stream through which the engine fills a text.
class TextStream : public stdapi::IByteStream {
 public:
  // Works directly on a string owned by someone else, which must outlive the stream.
  explicit TextStream(std::string& text) : text_(text) {}
  bool Allocate(int32_t size) override {
    if (size < 0) return false;
    // Discards the earlier content and fills with zero bytes, so parts that are not written later
    // read as the end of the text.
    text_.assign(static_cast<size_t>(size), '\0');
    return true;
  }
  bool Write(int32_t offset, int32_t count, const void* data) override {
    // Write never grows the buffer, so Allocate must come first: with 4 bytes, offset 2 and count
    // 2 fit, but count 3 is refused. The sum is taken in 64 bits because two large 32-bit values
    // would overflow.
    if (offset < 0 || count < 0 || static_cast<int64_t>(offset) + count > static_cast<int64_t>(text_.size())) {
      return false;
    }
    if (count > 0) std::memcpy(text_.data() + offset, data, static_cast<size_t>(count));
    return true;
  }
  int32_t GetSize() override { return static_cast<int32_t>(text_.size()); }
  void* GetData() override { return text_.data(); }

 private:
  std::string& text_;
};

class Text : public ObjectBase<stdapi::IAnsiString> {
 public:
  Text() : ObjectBase("_AnsiString"), stream_(node().textValue) {}
  // Counts up to the first zero byte, not the allocated size: 8 bytes allocated with "abc" written
  // give length 3, while the stream still reports 8.
  int32_t GetLength() override { return static_cast<int32_t>(std::strlen(node().textValue.c_str())); }
  stdapi::IByteStream* GetStream() override { return &stream_; }
  const char* GetText() override { return node().textValue.c_str(); }

 private:
  TextStream stream_;
};

class Message : public ObjectBase<stdapi::IMessage> {
 public:
  Message(int32_t category, stdapi::IObject* source, int32_t id, const std::string& text)
      : ObjectBase("_ErrorInfo"), category_(category), source_(source), id_(id) {
    node().textValue = text;
  }
  int32_t GetCategory() override { return category_; }
  // The source is a plain pointer without a reference of its own, so it is valid only while
  // something else holds that object. It may be null, as for an unknown class.
  stdapi::IObject* GetSource() override { return source_; }
  int32_t GetId() override { return id_; }
  const char* GetText() override { return node().textValue.c_str(); }
  const char* GetDetail() override { return detail_.c_str(); }
  bool AppendDetail(const char* detail) override {
    if (detail == nullptr) return false;
    detail_ += detail;
    return true;
  }

 private:
  int32_t category_;
  stdapi::IObject* source_;
  int32_t id_;
  std::string detail_;
};

}  // namespace

const ClassInfo* FindClass(const std::string& name) {
  for (const ClassInfo& info : Catalogue()) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

uint32_t ClassIdOf(const std::string& name) {
  // FNV-1a; 0 is kept for "no class".
  uint32_t hash = 2166136261u;
  // The unsigned type keeps bytes above 127 from being sign-extended into the hash, and the 32-bit
  // multiplication is meant to wrap.
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash == 0 ? 1 : hash;
}

// Null for an object that does not answer the node key, as the factories do not, so callers that
// accept foreign objects must check the result.
Node* NodeOf(stdapi::IObject* object) {
  if (object == nullptr) return nullptr;
  return static_cast<Node*>(object->QueryInterface(kNodeKey));
}

void SetRaiseHook(RaiseHook hook) { g_raise = hook; }

void Raise(int32_t category, stdapi::IObject* source, int32_t id, const std::string& text) {
  // The text pointer belongs to the caller's string, so a hook that keeps the message must copy
  // it. Without a hook the message is dropped.
  if (g_raise != nullptr) g_raise(category, source, id, text.c_str());
}

void SetOperatorHooks(const OperatorHooks& hooks) { g_operatorHooks = hooks; }

// Takes over the caller's reference to the object: it ends up in the slot, or is released if there
// is no slot. The slot must hold null or an owned reference beforehand, never an uninitialised
// pointer.
void GiveOut(stdapi::IObject** out, stdapi::IObject* object) {
  if (out == nullptr) {
    if (object != nullptr) object->Release();
    return;
  }
  // The new object is stored before the old one is released, so code that runs during that release
  // already finds the slot updated.
  stdapi::IObject* old = *out;
  *out = object;
  if (old != nullptr) old->Release();
}

// The caller receives one reference, or null after an error message for an unknown class. An
// IcrField, for example, arrives with 15 members: the 12 shared field members and 3 for
// hand-print.
stdapi::IObject* CreateObject(const std::string& className) {
  const ClassInfo* info = FindClass(className);
  if (info == nullptr) {
    Raise(stdapi::kCategoryError, nullptr, kMessageUnknownClass, "Unknown class: " + className);
    return nullptr;
  }
  stdapi::IObject* object = nullptr;
  switch (info->shape) {
    case Shape::Plain:
      object = new ObjectBase<stdapi::IObject>(className);
      break;
    case Shape::Folder:
      object = new Folder<stdapi::IFolder>(className);
      break;
    case Shape::Operator:
      object = new Operator(className);
      break;
    case Shape::Collection:
      object = new Collection(className);
      break;
    case Shape::Parameter:
      object = new Parameter(className);
      break;
    case Shape::Zone:
      object = new Zone(className);
      break;
    case Shape::Text:
      object = new Text();
      break;
  }
  // Held while its members are made: a member that cannot be made (memory
  // runs out) gives the object back on the way out.
  Ref held(object, false);
  Node* node = NodeOf(object);
  for (const auto& [name, memberClass] : info->members) {
    Ref member(CreateObject(memberClass), false);
    // The node needs the name as well as the entry does, since a parameter checks itself by its
    // node's name.
    if (Node* m = NodeOf(member.get())) m->name = name;
    node->members.push_back(Member{name, member});
  }
  return held.release();
}

// Skips the catalogue, so it also serves names that have no row there, such as
// "_RecognitionResult", and adds no members.
stdapi::IObject* CreatePlainObject(const std::string& className) {
  return new ObjectBase<stdapi::IObject>(className);
}

stdapi::IObject* CreateText() { return new Text(); }

std::string TextOf(stdapi::IObject* text) {
  // The kind check must precede the cast, which is unchecked. Null and objects of other kinds give
  // an empty string, the same as an empty text.
  if (text == nullptr || !text->IsKindOf(stdapi::kKindAnsiString)) return "";
  return static_cast<stdapi::IAnsiString*>(text)->GetText();
}

stdapi::IObject* CreateMessage(int32_t category, stdapi::IObject* source, int32_t id,
                               const std::string& text) {
  return new Message(category, source, id, text);
}

stdapi::IObject* CreateResult(std::shared_ptr<const ScriptDocument> document, stdapi::IObject* image) {
  stdapi::IObject* result = CreatePlainObject("_RecognitionResult");
  Node* node = NodeOf(result);
  node->document = std::move(document);
  // The result takes its own reference to the image, so the caller still has to release the one it
  // holds.
  node->image = Ref(image);
  return result;
}

}  // namespace tarn::recostar_standin
