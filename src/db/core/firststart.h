#pragma once
class TSettings;

// On a machine where no database path is stored and no file exists at the default path,
// creates the folder and a new database with the full schema there. A stored path is
// never replaced. Returns false (after reporting through the dialog seam) when creating failed.
bool ensureFirstStartDatabase(TSettings& settings);
