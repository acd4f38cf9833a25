// CountrySetting: a country's tax rules in a project, referred to by its
// GeoID: the tax rates as fractions (0.19 for 19 per cent), the largest
// rounding error that amount arithmetic under these rates tolerates, the
// tax model and the rounding mode. The project keeps its settings in order
// (Project::AddCountrySetting); the invoice header locator reads the rates
// of the settings its definition lists.
//
// Reference counted: Create hands out one reference, the last Release
// deletes the setting. Copying copies every field but the reference count,
// which a copy starts at 0 and an assigned-to setting keeps.
//
// HasTax(rate) is true when some rate of the setting lies within 1e-6 of
// `rate`, so a rate computed as percent / 100.0 finds the stored fraction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/Exceptions.h"
#include "tarn/platform/Export.h"

namespace Tarn {

enum eTaxModel : int32_t {
  TM_Rates = 0,   // taxes are computed from the rates
  TM_NoTax = 1,   // the country charges no tax
};

enum eRoundingMode : int32_t {
  RM_Commercial = 0,
  RM_Truncate = 1,
};

class TARN_EXPORT CountrySetting {
 public:
  static constexpr double kHasTaxTolerance = 1e-6;

  static CountrySetting* Create();
  CountrySetting(const CountrySetting& other);
  CountrySetting& operator=(const CountrySetting& other);
  virtual ~CountrySetting();
  virtual int32_t AddRefCount();
  virtual int32_t Release();

  int32_t GetGeoID() const { return m_geoId; }
  void SetGeoID(int32_t id) { m_geoId = id; }
  void AddTax(double rate) { m_taxes.push_back(rate); }
  unsigned int GetTaxCount() const { return static_cast<unsigned int>(m_taxes.size()); }
  // Rate i as a fraction; OutOfBoundsException 8 outside the list.
  double GetTax(unsigned int index) const;
  bool HasTax(double rate) const;
  eTaxModel GetTaxModel() const { return m_taxModel; }
  void SetTaxModel(eTaxModel model) { m_taxModel = model; }
  eRoundingMode GetRoundingMode() const { return m_roundingMode; }
  void SetRoundingMode(eRoundingMode mode) { m_roundingMode = mode; }
  double GetMaxRoundingError() const { return m_maxRoundingError; }
  void SetMaxRoundingError(double value) { m_maxRoundingError = value; }

 protected:
  CountrySetting() = default;

 private:
  int32_t m_refCount = 0;
  int32_t m_reserved1 = 0;
  int32_t m_reserved2 = 0;
  int32_t m_geoId = 0;
  std::vector<double> m_taxes;
  eTaxModel m_taxModel = TM_Rates;
  eRoundingMode m_roundingMode = RM_Commercial;
  double m_maxRoundingError = 0.02;
};

// A country-setting operation that failed, with an optional second text.
class TARN_EXPORT CountrySettingException : public BaseException {
 public:
  explicit CountrySettingException(int32_t errorId) : BaseException(errorId) {}
  CountrySettingException(int32_t errorId, const std::wstring& text) : BaseException(errorId, text) {}
  CountrySettingException(int32_t errorId, const std::wstring& text, const std::wstring& secondText)
      : BaseException(errorId, text), m_secondText(secondText) {}
  CountrySettingException(const CountrySettingException&) = default;
  CountrySettingException& operator=(const CountrySettingException&) = default;
  ~CountrySettingException() override = default;
  const std::wstring& GetSecondText() const { return m_secondText; }

 private:
  std::wstring m_secondText;
};

}  // namespace Tarn
