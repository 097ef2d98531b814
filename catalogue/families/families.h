// The sixteen module families. Each family source holds its table of registrations, in catalogue
// order, and hands it out through its function here; the bundle's entry (bundle_entry.cpp)
// registers them all, in the catalogue's family order, from one list.
// Ownership: the tables are static. Threading: pure functions.
#pragma once

#include "catalogue/registration.h"

namespace vok::catalogue::families {

Family Array();
Family Filters();
Family Convert();
Family Modifiers();
Family Waveform();
Family Sampler();
Family Memory();
Family Compare();
Family Math();
Family Switches();
Family Controls();
Family Midi();
Family File();
Family Util();
Family Effects();
Family Analyzer();

// Registers the sixteen families with the process-wide factory, in catalogue order; only the
// first call registers. The bundle calls it while it loads and again at every factory request.
void RegisterBundle();

}  // namespace vok::catalogue::families
