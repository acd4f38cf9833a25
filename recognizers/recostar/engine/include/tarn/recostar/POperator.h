// Client classes of the engine's operators: an operator is a folder whose
// members are its parameters and sub-operators, and which the engine checks,
// initialises, runs and terminates. A root element holds its main operator as
// the member "Operator"; a project is the root element that a job is built as.
#pragma once

#include <cstdint>

#include "tarn/recostar/PFolder.h"

namespace RecoStar {

namespace Parameter {
class PParameter;
}

class POperator : public PFolder {
  RECOSTAR_ENGINE_TYPE("Operator")

 public:
  virtual bool CheckRequirements();
  virtual bool Init();
  // Runs the operator over `input` (or nothing) and lets `output` hold the
  // engine's result; an empty result leaves `output` as it was.
  virtual bool Work(PObject input, PObject* output, bool flag);
  virtual void Term();

  // The operator's parameter `name`; messages 6 or 14 when it is missing or
  // not a parameter.
  bool GetParameter(const char* name, Parameter::PParameter& out);

 protected:
  stdapi::IOperator* Operator() const { return As<stdapi::IOperator>(stdapi::kKindOperator); }
  // The required and optional member look-ups of the typed operator classes.
  bool GetRequiredMember(const char* scopeName, const char* member, PObject& out);
  bool GetOptionalMember(const char* scopeName, const char* member, PObject& out);

 private:
  bool GetTypedMember(const char* scopeName, const char* member, PObject& out, bool optional);
};

class PRootElement : public POperator {
  RECOSTAR_ENGINE_TYPE("RootElement")

 public:
  bool GetOperator(POperator* out);
};

class PProject : public PRootElement {
  RECOSTAR_ENGINE_TYPE("_Project")

 public:
  PProject() = default;
  PProject(const PProject& other) = default;
  PProject& operator=(const PProject& other) = default;
  explicit PProject(stdapi::IObject* object) { Attach(object); }

  // A project loaded from an engine XML file or text; empty when the engine
  // refuses it. Neither checks the type: callers ask IsValid().
  static PProject LoadFromFile(const char* path);
  static PProject FromString(const char* xml);
};

}  // namespace RecoStar
