// AddrEvaluatorFactory: creates the address evaluator's methods; and the
// plug-in's registration entries, which hand the factory to the host's
// extraction method factory platform and take it back.
#pragma once

#include <string>

#include "tarn/ExtractionMethodFactory.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT AddrEvaluatorFactory : public ExtractionMethodFactory {
 public:
  // A new factory holding one reference; BaseException(5) without memory.
  static AddrEvaluatorFactory* Create();
  static const std::wstring& GetFactoryName();

  AddrEvaluatorFactory(const AddrEvaluatorFactory& other) = default;
  AddrEvaluatorFactory& operator=(const AddrEvaluatorFactory& other) = default;

  // The module texts: the display name and the description are empty until
  // the first AddressEvaluator of the process was constructed.
  const std::wstring& GetName() const override;
  const std::wstring& GetDisplayName() const override;
  const std::wstring& GetDescription() const override;
  ExtractionMethod* CreateExtractionMethod() const override;

 protected:
  AddrEvaluatorFactory() = default;
  ~AddrEvaluatorFactory() override = default;
};

TARN_EXPORT void RegisterAddrEvaluator();
TARN_EXPORT void UnregisterAddrEvaluator();

}  // namespace Tarn
