#pragma once
#include <QString>

enum class SpecialFolder { CommonDocuments, PersonalDocuments };

// Path of a shell folder; empty when it cannot be determined.
QString getSpecialFolder(SpecialFolder folder);
// "major.minor.release.build" of this program, compiled in from the build.
QString getFileVersion();
