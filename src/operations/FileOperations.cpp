// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/FileOperations.h"

#include "core/Localization.h"
#include "platform/Prompt.h"

#include <cmath>

namespace FileOperations {

QString formatRemaining(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    // std::round rounds halves away from zero.
    const qint64 s = qint64(std::round(seconds));
    if (s <= 4)
        return L(u"méně než 5 s");
    if (s <= 59)
        return L(u"asi %@ s", s);
    const qint64 m = qint64(std::round(seconds / 60.0));
    if (m < 60)
        return L(u"asi %@ min", m);
    const qint64 h = m / 60;
    const qint64 r = m % 60;
    if (r == 0)
        return L(u"asi %@ h", h);
    return L(u"asi %@ h %@ min", h, r);
}

void showErrors(const QList<Error>& errors, QObject* window)
{
    if (errors.isEmpty())
        return;
    Prompt::Message message;
    message.style = Prompt::Style::warning;
    message.title = errors.first().message;
    if (errors.size() > 1)
        message.text += L(u"\n\n(a další chyby: %@)", qint64(errors.size() - 1));
    if (window)
        Prompt::instance().alert(window, message);
    else
        Prompt::instance().ask(nullptr, message);
}

} // namespace FileOperations
