// The module pipeline and the module result codes; see Pipeline.h.
#include "pageprep/Pipeline.h"

#include <utility>

#include "pageprep/AttributeStore.h"
#include "pageprep/ModuleEntries.h"

namespace {

// Runs the page modules in table order, giving each one the front and, on a two-sided sheet, the
// back before the next module starts. run_pipeline hands this table to run_module_table, which
// passes the side only through an attribute of the job bag and stops at the first negative result.
// map_module_error is a separate lookup that the run itself does not call.
constexpr module_entry kModules[kPipelineModuleCount] = {
    {"CDumpImg", CDumpImg::Rql_ProcessProc},   {"CDPICorr", CDPICorr::Rql_ProcessProc},
    {"CHealth", CHealth::Rql_ProcessProc},     {"CColorCorr", CColorCorr::Rql_ProcessProc},
    {"CSkwDet", CSkwDet::Rql_ProcessProc},     {"CHoleDet", CHoleDet::Rql_ProcessProc},
    {"CHoleFil", CHoleFil::Rql_ProcessProc},   {"CBlkPage", CBlkPage::Rql_ProcessProc},
    {"CColrDet", CColrDet::Rql_ProcessProc},   {"CSkwCorr", CSkwCorr::Rql_ProcessProc},
    {"CSBkgDet", CSBkgDet::Rql_ProcessProc},   {"CBinarize", CBinarize::Rql_ProcessProc},
    {"CSBkgFil", CSBkgFil::Rql_ProcessProc},   {"CAOrient", CAOrient::Rql_ProcessProc},
    {"CRotate", CRotate::Rql_ProcessProc},     {"CDespeck", CDespeck::Rql_ProcessProc},
    {"CBrdCrop", CBrdCrop::Rql_ProcessProc},   {"CBleach", CBleach::Rql_ProcessProc},
    {"CMergeFB", CMergeFB::Rql_ProcessProc},
};

// Algorithm result -> module result; anything not listed maps to -1.
constexpr std::pair<int32_t, int32_t> kModuleErrors[] = {
    {0, 0},      {-1, -9},     {-2, -183},  {-3, -67},   {-4, -95},    {-5, -49},
    {-6, -148},  {-7, -155},   {-10, -155}, {-99, -155}, {-8, -12},    {-9, -24},
    {-11, -13},  {-15, -13},   {-18, -13},  {-19, -13},  {-12, -136},  {-13, -7},
    {-14, -144}, {-16, -26},   {-17, -134}, {-66, -153}, {-999, -319},
};
constexpr int32_t kUnlistedModuleError = -1;

}  // namespace

const module_entry* pipeline_modules() { return kModules; }

// The mapping cannot be reversed: -7, -10 and -99 all give -155. A result of -1 means an unlisted
// code, since the listed code -1 gives -9.
int32_t map_module_error(int32_t code) {
  for (const auto& [algorithm, module] : kModuleErrors) {
    if (algorithm == code) return module;
  }
  return kUnlistedModuleError;
}

int32_t set_current_side(int32_t bag, int32_t front) {
  return put_attribute_int(bag, kFrontCurrentKey, kAttributeValue, front);
}

// On return the side handled last stays current, and a positive result does not stop the run.
int32_t run_module_table(const module_entry* modules, size_t count, int32_t two_sided) {
  int32_t result = 0;
  for (size_t i = 0; i < count; ++i) {
    // Needed for each module, because the previous one's back pass leaves the side at 0.
    set_current_side(kJobBag, 1);
    result = modules[i].entry(kJobBag);
    if (result < 0) return result;
    if (two_sided) {
      set_current_side(kJobBag, 0);
      result = modules[i].entry(kJobBag);
      if (result < 0) return result;
    }
  }
  return result;
}

int32_t run_pipeline(int32_t two_sided) {
  return run_module_table(kModules, kPipelineModuleCount, two_sided);
}
