/*
 * Runs engine operators, looks up their members and parameters, and loads projects. The calls that
 * open a MethodScope do so before reporting a failure, so the error falls inside the scope and
 * DefaultMessageHandler keeps the messages when the outermost scope ends. Results and members
 * arrive in an InterfacePtr and reach the caller's object only after the engine call has
 * succeeded.
 */
#include "tarn/recostar/POperator.h"

#include <cstring>

#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/recostar/EngineMessages.h"
#include "tarn/recostar/InterfacePtr.h"
#include "tarn/recostar/Parameters.h"

namespace RecoStar {

namespace {

// Class identities of the two result kinds that are not recognition results,
// learned from the first such results and kept for the life of the component.
uint32_t g_blobClassId = 0;
uint32_t g_fileListClassId = 0;

// Zero means not learned yet, so each identity is stored once and the kind test by name is skipped
// from then on.
void LearnResultClass(stdapi::IObject* result) {
  if (g_blobClassId == 0 && result->IsKindOf("_Blob")) g_blobClassId = result->GetClassId();
  if (g_fileListClassId == 0 && result->IsKindOf("_FileList")) {
    g_fileListClassId = result->GetClassId();
  }
}

}  // namespace

bool POperator::CheckRequirements() {
  MethodScope scope("POperator::CheckRequirements", GetObject());
  stdapi::IOperator* op = Operator();
  if (op == nullptr) return NotValid();
  return op->CheckRequirements();
}

bool POperator::Init() {
  MethodScope scope("POperator::Init", GetObject());
  stdapi::IOperator* op = Operator();
  if (op == nullptr) return NotValid();
  return op->Init();
}

bool POperator::Work(PObject input, PObject* output, bool flag) {
  MethodScope scope("POperator::Work", GetObject());
  stdapi::IOperator* op = Operator();
  if (op == nullptr) return NotValid();
  if (output == nullptr) return false;
  InterfacePtr result;
  if (!op->Work(input.GetObject(), result.Out(), flag)) return false;
  // Success without a result is allowed: the call returns true and output keeps what it held
  // before, so true does not prove that there is a new result.
  if (!result) return true;
  // Learning must come before the comparison below. If the first "_Blob" result has class id 7,
  // g_blobClassId becomes 7 here, and that same result is already kept from the image request.
  LearnResultClass(result.Get());
  const uint32_t classId = result.Get()->GetClassId();
  if (classId != g_blobClassId && classId != g_fileListClassId) {
    // The engine is asked for the result's image; the output still ends
    // holding the result itself, which the result walk reads.
    InterfacePtr image;
    // The return value is not looked at, so a failed image request does not make Work fail.
    StdApiGetImage(result.Get(), image.Out());
  }
  output->Attach(result.Get());
  return output->IsValid();
}

void POperator::Term() {
  // Ending an operator that was never attached is a quiet no-op, with neither a scope nor an
  // error.
  if (!IsAttached()) return;
  MethodScope scope("POperator::Term", GetObject());
  if (stdapi::IOperator* op = Operator()) op->Term();
}

// Both failures name the parameter in the error's detail and give this operator as the source; out
// is left as it was.
bool POperator::GetParameter(const char* name, Parameter::PParameter& out) {
  stdapi::IOperator* op = Operator();
  if (op == nullptr) return NotValid();
  InterfacePtr member;
  if (!op->GetMember(name, member.Out()) || !member) {
    RaiseEngineError(GetObject(), kMessageParameterMissing, "Parameter not found: ", name);
    return false;
  }
  if (!member.Get()->IsKindOf(Parameter::PParameter::kEngineType)) {
    RaiseEngineError(GetObject(), kMessageWrongType, "Member is not of type Parameter: ", name);
    return false;
  }
  return TakeMember(member.Get(), out);
}

bool POperator::GetRequiredMember(const char* scopeName, const char* member, PObject& out) {
  return GetTypedMember(scopeName, member, out, false);
}

bool POperator::GetOptionalMember(const char* scopeName, const char* member, PObject& out) {
  return GetTypedMember(scopeName, member, out, true);
}

bool POperator::GetTypedMember(const char* scopeName, const char* member, PObject& out,
                               bool optional) {
  // This test comes before the optional rule, so even an optional member gives false when nothing
  // is attached.
  if (!IsAttached()) return false;
  MethodScope scope(scopeName, GetObject());
  stdapi::IOperator* op = Operator();
  InterfacePtr found;
  if (op == nullptr || !op->GetMember(member, found.Out()) || !found) {
    if (optional) {
      // Emptying out keeps a member from an earlier call from being taken for this operator's.
      out.Release();
      return true;
    }
    RaiseEngineError(nullptr, kMessageNotValid, "");
    return false;
  }
  return TakeMember(found.Get(), out);
}

bool PRootElement::GetOperator(POperator* out) {
  stdapi::IOperator* op = Operator();
  if (op == nullptr) return NotValid();
  if (out == nullptr) return false;
  InterfacePtr member;
  // A failed lookup returns false without an error from here, unlike GetRequiredMember.
  if (!op->GetMember("Operator", member.Out())) return false;
  return TakeMember(member.Get(), *out);
}

// A null path or a failed load gives an empty project, so callers must test what they get.
// FromString follows the same rule.
PProject PProject::LoadFromFile(const char* path) {
  MethodScope scope("PProject::LoadFromFile", nullptr);
  PProject project;
  InterfacePtr object;
  if (path != nullptr && StdApiLoadFromFile(path, object.Out())) project.Attach(object.Get());
  return project;
}

PProject PProject::FromString(const char* xml) {
  MethodScope scope("PProject::FromString", nullptr);
  PProject project;
  InterfacePtr object;
  if (xml != nullptr &&
      StdApiLoadFromMemory(xml, static_cast<int32_t>(std::strlen(xml)), object.Out())) {
    project.Attach(object.Get());
  }
  return project;
}

}  // namespace RecoStar
