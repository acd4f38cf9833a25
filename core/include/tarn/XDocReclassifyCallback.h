// XDocReclassifyCallback: how a document asks its owner to re-classify it;
// the answer is the id of the class the document now belongs to.
#pragma once

#include <string>

namespace Tarn {

class XDocReclassifyCallback {
 public:
  XDocReclassifyCallback() = default;
  XDocReclassifyCallback(const XDocReclassifyCallback&) = default;
  XDocReclassifyCallback& operator=(const XDocReclassifyCallback&) = default;
  virtual unsigned int OnReclassify(const std::wstring className) = 0;
};

}  // namespace Tarn
