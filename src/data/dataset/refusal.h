#pragma once
// A data rule refuses: its sound, its message, then the operation is abandoned silently
// (ds::Abort). A refused command informs; refused input warns.
#include "app/core/dialogs.h"

#include <QString>

namespace ds {

enum class Sound { Beep, Exclamation };

[[noreturn]] void refuse(const QString& text, IDialogs::Icon icon = IDialogs::Information, Sound sound = Sound::Beep);

} // namespace ds
