#pragma once
// The test item list's status in the chosen inspection: a small coloured mark per item
// (offen / bestanden / nicht bestanden, said by its tool tip) in a column after the
// list's own, and "Nur offene", which leaves only the items not yet measured.
class DBGrid;
class QCheckBox;
class TfrmDM;

// Adds the column to the grid over the data module's test items and ties the check box
// to the data module; both follow the status the data module reads with the statistics.
void showPrueflingStatus(DBGrid* grid, QCheckBox* nurOffene, TfrmDM& dm);
