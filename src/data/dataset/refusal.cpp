#include "data/dataset/refusal.h"

#include "data/dataset/errors.h"

namespace ds {

void refuse(const QString& text, IDialogs::Icon icon, Sound sound)
{
    if (sound == Sound::Exclamation)
        dialogs().exclamation();
    else
        dialogs().beep();
    dialogs().message(nullptr, text, QString(), icon);
    throw Abort();
}

} // namespace ds
