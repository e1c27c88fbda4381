#pragma once

#include <QDialogButtonBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace KestrinLab {
namespace Testing {

// The field that a form row labels (its label's buddy).
template<typename T>
T *field(QWidget *dialog, const QString &label)
{
    const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
    for (QLabel *candidate : labels) {
        if (candidate->text() == label)
            return qobject_cast<T *>(candidate->buddy());
    }
    return nullptr;
}

inline QPushButton *dialogButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog->findChild<QDialogButtonBox *>();
    return box ? box->button(which) : nullptr;
}

} // namespace Testing
} // namespace KestrinLab
