#pragma once
#include <QString>

enum class SpecialFolder { CommonDocuments, PersonalDocuments };

// Path of a shell folder; empty when it cannot be determined.
QString getSpecialFolder(SpecialFolder folder);
// "major.minor.release.build" of this program, compiled in from the build.
QString getFileVersion();
// The application object takes the user's locale for the C library too; C libraries that
// print numbers into files (libxlsxwriter) must keep the dot. Call after creating it.
void keepCNumericLocale();
