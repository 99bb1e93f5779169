// Test items, limit values and evaluation, measurement records.
#include "data/frmdm.h"

void TfrmDM::createPruefDataSets() {}

void TfrmDM::openPruefDataSets() {}
