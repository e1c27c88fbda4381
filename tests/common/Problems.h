#pragma once

#include <QString>
#include <QStringList>

namespace KestrinLab {
namespace Testing {

// Failures inside a dialog's answer: the answer cannot return from the test,
// so it collects what went wrong and the test checks the list afterwards.
struct Problems
{
    QStringList list;
    bool check(bool ok, const QString &what)
    {
        if (!ok)
            list << what;
        return ok;
    }
    QString text() const { return list.join(QLatin1Char('\n')); }
};

} // namespace Testing
} // namespace KestrinLab
