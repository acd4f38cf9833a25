// The process-wide engine wrappers behind the facades: made by the first
// facade of each engine, given back (engine unloaded first) when the library
// is unloaded.
#pragma once

namespace Tarn {
class A2iACheckReaderEngineBase;
class A2iAFieldReaderEngineBase;
namespace a2ia_detail {
A2iACheckReaderEngineBase& CheckReaderWrapper();
A2iAFieldReaderEngineBase& FieldReaderWrapper();
void ReleaseEngineWrappers();
}  // namespace a2ia_detail
}  // namespace Tarn
