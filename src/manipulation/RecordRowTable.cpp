/*
 * Lays a table and its four buttons into a group box, and keeps the keyboard's Tab chain through
 * them in step with the rows. The chain runs from the table to each row's first-cell widget from
 * the top, then to the buttons. It is set again after finishRows and whenever the model's layout
 * changes, as a sort does. Widgets passed to watchCombo are filtered, so focusing one makes its
 * row current.
 */
#include "RecordRowTable.h"

#include "setTabChain.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace KestrinLab {

RecordRowTable::RecordRowTable(QGroupBox *box, const QStringList &headers, const QString &kind)
    : QObject(box)
{
    m_table = new QTableWidget(0, headers.size());
    m_table->setObjectName(kind + QStringLiteral("Table"));
    // Tab leaves the table; the arrows move between its cells.
    m_table->setTabKeyNavigation(false);
    m_table->setHorizontalHeaderLabels(headers);

    // Only the first letter is raised: "drug" gives "Drug", hence "addDrugButton".
    const QString kindWord = kind.left(1).toUpper() + kind.mid(1);
    const char *const names[] = {"add", "remove", "edit", "new"};
    const QString texts[] = {tr("Add"), tr("Remove"), tr("Edit"), tr("New")};
    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    // Built in the order of the Button enum, so m_buttons[Edit] is the Edit button.
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QPushButton(texts[i]);
        m_buttons[i]->setObjectName(QLatin1String(names[i]) + kindWord + QStringLiteral("Button"));
        buttons->addWidget(m_buttons[i]);
    }
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    // A sort moves the rows, and their combos with them.
    connect(m_table->model(), &QAbstractItemModel::layoutChanged, this,
            &RecordRowTable::updateFocusChain);
}

void RecordRowTable::finishRows(const QList<int> &columnWidths)
{
    m_table->setSortingEnabled(true);
    m_table->resizeColumnsToContents();
    // The cap on width starts with the vertical scroll bar and row header, then adds each column
    // given.
    int width = m_table->verticalScrollBar()->sizeHint().width()
            + m_table->verticalHeader()->sizeHint().width();
    for (int column = 0; column < columnWidths.size(); ++column) {
        // The given widths override the content widths; a column beyond the list keeps its content
        // width but is not counted. Example: {120, 60} caps the table at the bars plus 180.
        m_table->setColumnWidth(column, columnWidths.at(column));
        width += m_table->columnWidth(column);
    }
    m_table->setMinimumSize(50, 100);
    m_table->setMaximumSize(width, 1000);
    // Maximum across: the table never grows wider than its columns but takes spare height.
    m_table->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
    // The day columns are narrower than their titles: shown elided, not cut.
    m_table->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    updateFocusChain();
}

void RecordRowTable::watchCombo(QWidget *combo)
{
    combo->installEventFilter(this);
}

QList<QWidget *> RecordRowTable::focusOrder() const
{
    QList<QWidget *> order {m_table};
    for (int row = 0; row < m_table->rowCount(); ++row)
        order << m_table->cellWidget(row, 0);
    for (QPushButton *button : m_buttons)
        order << button;
    return order;
}

void RecordRowTable::updateFocusChain()
{
    setTabChain(focusOrder(), TabChain::AsGiven);
}

bool RecordRowTable::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        for (int row = 0; row < m_table->rowCount(); ++row) {
            // The row is only set when it differs, so focus coming back to the current row's combo
            // changes nothing.
            if (m_table->cellWidget(row, 0) == watched && m_table->currentRow() != row)
                m_table->setCurrentCell(row, 0);
        }
    }
    // The event is never eaten; the combo still takes the focus.
    return QObject::eventFilter(watched, event);
}

} // namespace KestrinLab
