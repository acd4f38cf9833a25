// ListIterator: an Iterator over a list of XmlNode pointers that it does not
// own (an XmlNode's children). The list must outlive the iterator and not
// change while it is used.
#pragma once

#include <list>
#include <new>

#include "tarn/Iterator.h"
#include "tarn/XmlNode.h"

namespace Tarn {

class TARN_EXPORT ListIterator : public Iterator {
 public:
  // A new iterator on the list, at its first element; null without memory.
  static ListIterator* Create(std::list<XmlNode*>& list) {
    return new (std::nothrow) ListIterator(list);
  }
  ListIterator(const ListIterator&) = default;
  ListIterator& operator=(const ListIterator&) = default;

  void Start() override { m_position = m_list->begin(); }
  void Next() override { ++m_position; }
  bool Done() override { return m_position == m_list->end(); }
  // Only while Done() is false.
  Node* Current() override { return *m_position; }

 protected:
  explicit ListIterator(std::list<XmlNode*>& list) : m_list(&list), m_position(list.begin()) {}

 private:
  std::list<XmlNode*>* m_list;
  std::list<XmlNode*>::iterator m_position;
};

}  // namespace Tarn
