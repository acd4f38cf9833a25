// FormRegistration: how the pages of a form are registered: the template
// (reference) image file and the registration profile, which it owns.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class RegistrationProfile;
class AutoRegistration;

class TARN_EXPORT FormRegistration {
 public:
  // A copy takes its own reference on the profile, so that the profile is
  // given back once per object.
  FormRegistration(const FormRegistration& other);
  FormRegistration& operator=(const FormRegistration& other);
  ~FormRegistration();

  std::wstring GetTemplateFileName() { return templateFileName_; }
  void SetTemplateFileName(std::wstring name) { templateFileName_ = name; }
  RegistrationProfile* GetRegistrationProfile() { return profile_; }
  // Takes over the caller's reference; the previous profile is released.
  void SetRegistrationProfile(RegistrationProfile* profile);
  // Forgets the template name and releases the profile.
  void Clear();
  // Hands the registration setup (the template file name) to an automatic
  // registration; BaseException 1 without one.
  void InitializeToAutoRegistration(AutoRegistration* registration);

 protected:
  friend class FormDef;
  FormRegistration() { Clear(); }

 private:
  std::wstring templateFileName_;
  int32_t value_ = 0;
  RegistrationProfile* profile_ = nullptr;
};

}  // namespace Tarn
