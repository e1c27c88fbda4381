/*
 * Passes every role through unchanged except two: display strings come back shortened by
 * elidedText, and a missing tool tip is filled with the whole display string when that string is
 * too long.
 */
#include "ElidedDisplayProxyModel.h"

namespace KestrinLab {

ElidedDisplayProxyModel::ElidedDisplayProxyModel(QObject *parent, int maxLength)
    : QIdentityProxyModel(parent)
    , m_maxLength(maxLength)
{ }

QVariant ElidedDisplayProxyModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole) {
        const QVariant own = QIdentityProxyModel::data(index, role);
        if (own.isValid())
            return own;
        const QVariant shown = QIdentityProxyModel::data(index, Qt::DisplayRole);
        // A string at or under the limit is shown whole, so it needs no tool tip.
        if (shown.type() == QVariant::String && shown.toString().size() > m_maxLength)
            return shown;
        return own;
    }
    const QVariant value = QIdentityProxyModel::data(index, role);
    if (role != Qt::DisplayRole || value.type() != QVariant::String)
        return value;
    return elidedText(value.toString(), m_maxLength);
}

} // namespace KestrinLab
