// The module of the TarnText library: loading it makes its module-wide
// objects; unloading it removes its factories from the platforms, so no
// factory of an unloaded library stays registered, and gives those objects
// back.
#include "internal/ModuleStatics.h"
#include "internal/TextResources.h"
#include "tarn/QuadTransformer.h"
#include "tarn/TextAnalyzer.h"
#include "tarn/TextClassifier.h"
#include "tarn/TextFileRepFactory.h"
#include "tarn/TextLibrary.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {
namespace {

void MakeModuleObjects() {
  TextAnalyzer::GetName();
  TextClassifier::GetName();
  QuadTransformer::CodeTable();
  TextFileRepFactory::GetTagName();
  TextString(0);
}

}  // namespace

TARN_LIBRARY_MODULE(MakeModuleObjects, DeinitTextLibrary, ReleaseTextAnalyzerName, ReleaseTextClassifierName,
                    ReleaseCodeTable, ReleaseTextFileTagName, ReleaseTextResources);

}  // namespace Tarn
