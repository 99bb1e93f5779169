// Inspection statistics and report data.
#include "data/frmdm.h"

void TfrmDM::createReportDataSets() {}

void TfrmDM::openReportDataSets() {}
