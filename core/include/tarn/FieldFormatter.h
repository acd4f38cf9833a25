// FieldFormatter: the abstract base of a project's field formatters, which
// turn the text a locator read into the form the project wants (an amount,
// a date, a cleaned-up number). A project keeps its formatters by name
// (Project::GetFormatter); extraction methods call FormatField on a field
// and read the text back, or FormatFieldText on a bare text.
//
// FormatField, FormatTableCell and FormatValItem format the item's text in
// place with FormatFieldText(text, result, message): on success the item
// gets the result as its text and is not marked; on failure its text stays,
// it is marked as failed (SetFormattingFailed(true)) and gets the message as
// its error description. A folder field is not part of this host's document
// model: FormatFolderField answers false.
//
// SaveXML(name) gives a new element of that name holding the formatter's
// Name and Type and whatever the derived formatter adds; LoadXML reads the
// Name back (the derived formatter reads its own values). The project file
// stores the formatters as such elements and recreates each one by its type
// through the formatter type registry below.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class Project;
class XDocField;
class XDocTableCell;
class XDocValidationItem;
class XFolderField;
class XmlNode;

class TARN_EXPORT FieldFormatter {
 public:
  FieldFormatter() = default;
  FieldFormatter(const FieldFormatter&) = default;
  FieldFormatter& operator=(const FieldFormatter&) = default;
  virtual ~FieldFormatter();

  virtual bool FormatFieldText(const std::wstring& text, std::wstring& result, std::wstring& message) = 0;
  virtual bool FormatFieldText(const std::wstring& text, std::wstring& result) = 0;
  virtual bool FormatField(XDocField* field);
  virtual bool FormatTableCell(XDocTableCell* cell);
  virtual bool FormatFolderField(XFolderField* field);
  virtual bool FormatValItem(XDocValidationItem* item);
  virtual XmlNode* SaveXML(const std::wstring& name);
  virtual void LoadXML(XmlNode* node, int major, int minor);
  virtual const std::wstring& GetType() = 0;
  virtual std::wstring GetTypeDisplayName() = 0;

  void SetProject(Project* project) { m_project = project; }
  Project* GetProject() const { return m_project; }
  const std::wstring& GetName() const { return m_name; }
  void SetName(const std::wstring& name) { m_name = name; }

 private:
  Project* m_project = nullptr;
  std::wstring m_name;
  int32_t m_reserved = 0;
};

// A formatter's failure outside formatting itself (a stored formatter that
// cannot be read back), with an optional second text.
class TARN_EXPORT FormatterException : public BaseException {
 public:
  explicit FormatterException(int32_t errorId) : BaseException(errorId) {}
  FormatterException(int32_t errorId, const std::wstring& text) : BaseException(errorId, text) {}
  FormatterException(int32_t errorId, const std::wstring& text, const std::wstring& secondText)
      : BaseException(errorId, text), m_secondText(secondText) {}
  FormatterException(const FormatterException&) = default;
  FormatterException& operator=(const FormatterException&) = default;
  ~FormatterException() override = default;
  const std::wstring& GetSecondText() const { return m_secondText; }

 private:
  std::wstring m_secondText;
};

// The formatter types a project file can hold: a type name and the function
// that makes a new, unnamed formatter of it. The host's own types are known
// from the start; a component adds its own before a project naming them is
// loaded. Registering a type again replaces its function. Registration
// happens while a host sets itself up; the list takes no lock.
using FieldFormatterCreator = FieldFormatter* (*)();
TARN_EXPORT void RegisterFieldFormatterType(const std::wstring& type, FieldFormatterCreator create);
// A new formatter of the type (owned by the caller), or null for a type
// that is not registered.
TARN_EXPORT FieldFormatter* CreateFieldFormatter(const std::wstring& type);

}  // namespace Tarn
