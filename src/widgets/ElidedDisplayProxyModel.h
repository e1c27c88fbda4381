#pragma once

#include <QIdentityProxyModel>

namespace KestrinLab {

// Shows the source's display texts elided (elidedText), row for row; every
// other role, and the source's data, stay whole.
class ElidedDisplayProxyModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit ElidedDisplayProxyModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

} // namespace KestrinLab
