// XmlSaxCallback: the receiver of the element events of XmlSaxParser. Every
// class that reads itself from XML implements it; XmlDefaultCallback is the
// receiver that ignores everything (used to skip an element whole).
//
// Names and attributes arrive as zero-terminated UTF-8 strings; the
// attribute array holds name, value, name, value, ... and ends with a null.
// The text directly inside an element is read with
// XmlSaxParser::GetCharacterBuffer() when its OnEndElement arrives.
#pragma once

#include "tarn/platform/Export.h"

namespace Tarn {

class XmlSaxParser;

class TARN_EXPORT XmlSaxCallback {
 public:
  XmlSaxCallback() = default;
  XmlSaxCallback(const XmlSaxCallback&) = default;
  XmlSaxCallback& operator=(const XmlSaxCallback&) = default;
  virtual ~XmlSaxCallback() = default;

  virtual void OnStartDocument(XmlSaxParser*) {}
  virtual void OnEndDocument(XmlSaxParser*) {}
  virtual void OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                              const unsigned char** attributes) = 0;
  virtual void OnEndElement(XmlSaxParser* parser, const unsigned char* name) = 0;
};

// Answers every event by doing nothing.
class TARN_EXPORT XmlDefaultCallback : public XmlSaxCallback {
 public:
  void OnStartDocument(XmlSaxParser*) override;
  void OnEndDocument(XmlSaxParser*) override;
  void OnStartElement(XmlSaxParser*, const unsigned char*, const unsigned char**) override;
  void OnEndElement(XmlSaxParser*, const unsigned char*) override;
};

}  // namespace Tarn
