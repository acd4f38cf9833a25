// The objects of the TarnText library that live as long as it is loaded:
// made when it is loaded (before any thread can ask for them) and given back
// when it is unloaded, after its factories have left the platforms.
#pragma once

namespace Tarn {

void ReleaseTextAnalyzerName();
void ReleaseTextClassifierName();
void ReleaseCodeTable();
void ReleaseTextFileTagName();
void ReleaseTextResources();

}  // namespace Tarn
