// The component's message resources: its string table (messages 101 to 112)
// bound to a process-wide ResMgr when the module attaches.
#pragma once

namespace Tarn {

class ResMgr;

namespace pdf_detail {
const ResMgr& Resources();
void InitResources();
}  // namespace pdf_detail

}  // namespace Tarn
