// XmlNode: one element of an XML tree: a name, optional text content, child
// elements and XmlProperty attributes. It is a Composite (reference-counted,
// iterable over its children) and an XmlSaxCallback (it reads itself, and
// its children, from the events of an XmlSaxParser).
//
// Ownership: a node made by Create() holds one reference. AddChild takes over
// the caller's reference on the child; properties and children belong to
// their node and are given back when it is destroyed. A copy shares the
// child nodes (taking a reference on each, so both copies may be released)
// and has its own copies of the properties.
//
// Typed properties are stored as text: booleans as "1"/"0", longs as
// decimal, doubles with 17 significant digits (so they read back exactly),
// all in the C locale. The typed getters return the given default when the
// property is missing or its text does not parse whole ("1"/"true" and
// "0"/"false", in any case, are the booleans read).
//
// Reading: text directly inside an element becomes its content unless it is
// only white space between child elements (the indentation of a written
// file).
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "tarn/Iterator.h"
#include "tarn/Node.h"
#include "tarn/XmlProperty.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT XmlNode : public Composite, public XmlSaxCallback {
 public:
  // A new node holding one reference. A node made with an empty name is
  // uninitialized: it takes its name and attributes from the first start
  // element it receives.
  static XmlNode* Create(const std::wstring& name);
  static XmlNode* Create() { return Create(std::wstring()); }

  XmlNode(const XmlNode& other);
  XmlNode& operator=(const XmlNode& other);

  bool IsInitialized() const { return m_initialized; }
  const std::wstring& GetName() const { return m_name; }
  void SetName(const std::wstring& name);
  bool IsContent() const { return m_isContent; }
  const std::wstring& GetContent() const { return m_content; }
  // Makes the node a text node with this content.
  void SetContent(const std::wstring& content);

  // Children. AddChild takes over the caller's reference and returns the
  // child; a null child is ignored (returns null).
  XmlNode* AddChild(XmlNode* child);
  // Adds the node when it is an XmlNode; any other node is not taken.
  void AddChild(Node* child) override;
  // Hands the child's reference to the caller; null for a bad index.
  Node* RemoveChild(unsigned int index) override;
  unsigned int ChildCount() const override { return static_cast<unsigned int>(m_children.size()); }
  Iterator* CreateIterator() override;
  const std::list<XmlNode*>& GetChildren() const { return m_children; }
  // Fills `result` (emptied first) with the children of that name, in
  // order; no reference is taken.
  void FilterChildren(std::list<XmlNode*>& result, const std::wstring& name) const;

  // Properties. Adding a name that is already there replaces its value.
  const std::list<XmlProperty*>& GetProperties() const { return m_properties; }
  XmlProperty* AddProperty(const std::wstring& name, const std::wstring& value);
  XmlProperty* AddPropertyBool(const std::wstring& name, bool value);
  XmlProperty* AddPropertyLong(const std::wstring& name, int32_t value);
  XmlProperty* AddPropertyDouble(const std::wstring& name, double value);
  XmlProperty* GetProperty(const std::wstring& name);
  const XmlProperty* GetProperty(const std::wstring& name) const {
    return const_cast<XmlNode*>(this)->GetProperty(name);
  }
  // The text of the property; an empty text when it is missing.
  const std::wstring& GetPropertyText(const std::wstring& name) const;
  bool GetPropertyBool(const std::wstring& name, bool defaultValue) const;
  int32_t GetPropertyLong(const std::wstring& name, int32_t defaultValue) const;
  double GetPropertyDouble(const std::wstring& name, double defaultValue) const;
  unsigned int GetPropertySizet(const std::wstring& name, unsigned int defaultValue) const;

  // A child text node; and the content of the first child of that name
  // (empty when there is none).
  XmlNode* AddSubNodeText(const std::wstring& name, const std::wstring& text);
  std::wstring GetSubNodeText(const std::wstring& name) const;

  void OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                      const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  explicit XmlNode(const std::wstring& name);
  ~XmlNode() override;

 private:
  void ReleaseAll();
  void CopyFrom(const XmlNode& other);

  bool m_initialized = false;
  std::wstring m_name;
  bool m_isContent = false;
  std::wstring m_content;
  std::list<XmlNode*> m_children;
  std::list<XmlProperty*> m_properties;
};

}  // namespace Tarn
