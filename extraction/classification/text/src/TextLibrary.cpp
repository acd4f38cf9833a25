// The TarnText entry points: registration of the factories with the
// project library's platforms and their removal.
#include "tarn/TextLibrary.h"

#include <new>

#include "tarn/ClassifierFactories.h"
#include "tarn/TextClassifier.h"
#include "tarn/TextFileRepFactory.h"

void InitTextLibrary() {
  Tarn::ExternalRepFactoryPlatform::GetFactoryPlatform().AddFactory(Tarn::TextFileRepFactory::Create());
  Tarn::ClsFactoryPlatform::GetFactoryPlatform().AddFactory(Tarn::TextClassifierFactory::Create());
}

void DeinitTextLibrary() {
  Tarn::ExternalRepFactoryPlatform::GetFactoryPlatform().RemoveFactory(Tarn::TextFileRepFactory::GetTagName());
  Tarn::ClsFactoryPlatform::GetFactoryPlatform().RemoveFactory(Tarn::TextClassifier::GetName());
}

namespace Tarn {

TextClassifierFactory* TextClassifierFactory::Create() { return new (std::nothrow) TextClassifierFactory(); }

}  // namespace Tarn
