#include "ElidedDisplayProxyModel.h"

#include "elidedText.h"

namespace KestrinLab {

ElidedDisplayProxyModel::ElidedDisplayProxyModel(QObject *parent)
    : QIdentityProxyModel(parent)
{ }

QVariant ElidedDisplayProxyModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = QIdentityProxyModel::data(index, role);
    if (role != Qt::DisplayRole || value.type() != QVariant::String)
        return value;
    return elidedText(value.toString());
}

} // namespace KestrinLab
