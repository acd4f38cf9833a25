// The keys the modules read that are not a stage's tuning: the switches
// that turn a stage on (most of them written by the operations text for its
// flags), the host's flags a stage consults, and the marks a stage or the
// page detection leaves on a side, which a host may set to skip a stage.
// They belong in the list of known settings so that a settings file that
// names one is not taken for a misspelling; each reader still names its own
// key, and the test of the known list checks the two agree.
#pragma once

#include <vector>

#include "pageprep/SettingsTable.h"

namespace pageprep {

// Adds the switches and marks to a list of known settings.
void append_switch_and_state_infos(std::vector<SettingInfo>* out);

}  // namespace pageprep
