#pragma once

#include "elidedText.h"

#include <QIdentityProxyModel>

namespace KestrinLab {

// Shows the source's display texts elided (elidedText), row for row; an
// elided text has its whole value as tool tip unless the source gives one.
// Every other role, and the source's data, stay whole.
class ElidedDisplayProxyModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit ElidedDisplayProxyModel(QObject *parent = nullptr, int maxLength = shownTextLength);

    int maxLength() const { return m_maxLength; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    int m_maxLength;
};

} // namespace KestrinLab
