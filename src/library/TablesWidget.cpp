#include "TablesWidget.h"

#include "TabSwitchKeys.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace KestrinLab {

namespace {

const char *const tableNames[] = {"Modified", "New", "Deleted"};

} // namespace

LibraryImporterForm::TablesWidget::TablesWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QGridLayout(this);
    for (int i = 0; i < TableCount; ++i) {
        m_labels[i] = new QLabel(QString::fromLatin1(tableNames[i]), this);
        m_tables[i] = createTable(this);
        m_tables[i]->setObjectName(QString::fromLatin1(tableNames[i]).toLower()
                                   + QStringLiteral("Table"));
        layout->addWidget(m_labels[i], 0, i);
        layout->addWidget(m_tables[i], 1, i);
    }
}

QTableWidget *LibraryImporterForm::TablesWidget::createTable(QWidget *parent)
{
    auto *table = new QTableWidget(0, 1, parent);
    table->horizontalHeader()->hide();
    // Tab goes on to the next table; the arrows move between rows.
    table->setTabKeyNavigation(false);
    // Ctrl+Tab and Ctrl+PageDown go on to the next kind's page.
    TabSwitchKeys::watch(table);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}

void LibraryImporterForm::TablesWidget::addRow(Table which, const QString &key, int id)
{
    addRows(which, {qMakePair(key, id)});
}

void LibraryImporterForm::TablesWidget::addRows(Table which,
                                                const QVector<QPair<QString, int>> &rows)
{
    if (rows.isEmpty())
        return;
    QTableWidget *table = m_tables[which];
    const int first = table->rowCount();
    // One insertion of all rows, not one per row.
    table->setRowCount(first + rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        auto *item = new QTableWidgetItem(rows.at(i).first);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(which == Deleted ? Qt::Unchecked : Qt::Checked);
        item->setData(Qt::UserRole, rows.at(i).second);
        table->setItem(first + i, 0, item);
    }
}

int LibraryImporterForm::TablesWidget::rowCount() const
{
    int count = 0;
    for (const QTableWidget *table : m_tables)
        count += table->rowCount();
    return count;
}

int LibraryImporterForm::TablesWidget::rowCount(Table which) const
{
    return m_tables[which]->rowCount();
}

bool LibraryImporterForm::TablesWidget::isTicked(Table which, int row) const
{
    const QTableWidgetItem *item = m_tables[which]->item(row, 0);
    return item && item->checkState() == Qt::Checked;
}

int LibraryImporterForm::TablesWidget::rowId(Table which, int row) const
{
    const QTableWidgetItem *item = m_tables[which]->item(row, 0);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void LibraryImporterForm::TablesWidget::updateLabels()
{
    for (int i = 0; i < TableCount; ++i) {
        m_labels[i]->setText(QStringLiteral("%1 (%2)")
                                     .arg(QString::fromLatin1(tableNames[i]))
                                     .arg(m_tables[i]->rowCount()));
    }
}

} // namespace KestrinLab
