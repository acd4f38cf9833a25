// The stand-in's result parsers seen from inside one process (fuzzing and
// tests that walk a script's document without running a job).
#pragma once

#include <memory>

#include "Script.h"
#include "tarn/recostar/StdApi.h"

namespace tarn::recostar_standin {

// A document parser already handed the document (one reference).
stdapi::IObject* CreateDocumentParserFor(std::shared_ptr<const ScriptDocument> document);

}  // namespace tarn::recostar_standin
