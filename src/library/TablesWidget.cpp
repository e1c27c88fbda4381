/*
 * Builds the three tables of an importer page only on demand: rows added before then are kept as
 * Waiting entries, and build turns them into one-column checkable items, after which additions go
 * straight into the tables. Counts, ticks and ids are answered from whichever store is current, so
 * callers need not know whether the tables exist. Rows given as KeyRows keep a shared pointer to
 * their source in m_keys until the tables are filled, which puts off making their key text.
 */
#include "TablesWidget.h"

#include "KeyRows.h"
#include "TabSwitchKeys.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace KestrinLab {

namespace {

const char *const tableNames[] = {"Modified", "New", "Deleted"};

} // namespace

LibraryImporterForm::TablesWidget::TablesWidget(QWidget *tabBefore, QWidget *parent)
    : QWidget(parent)
    , m_tabBefore(tabBefore)
{
    auto *layout = new QGridLayout(this);
    for (int i = 0; i < TableCount; ++i) {
        m_labels[i] = new QLabel(QString::fromLatin1(tableNames[i]), this);
        layout->addWidget(m_labels[i], 0, i);
    }
}

QTableWidget *LibraryImporterForm::TablesWidget::table(Table which) const
{
    // Making the tables changes no row.
    const_cast<TablesWidget *>(this)->build();
    return m_tables[which];
}

void LibraryImporterForm::TablesWidget::build()
{
    if (isBuilt())
        return;
    auto *layout = static_cast<QGridLayout *>(this->layout());
    for (int i = 0; i < TableCount; ++i) {
        m_tables[i] = createTable(this);
        m_tables[i]->setObjectName(QString::fromLatin1(tableNames[i]).toLower()
                                   + QStringLiteral("Table"));
        layout->addWidget(m_tables[i], 1, i);
        // Waiting rows move into the table and their lists are emptied, so rowCount and the other
        // queries switch to the tables without counting any row twice.
        fill(m_tables[i], Table(i), m_waiting[i]);
        m_waiting[i] = {};
        // Widgets added to a parent that is already visible stay hidden until shown.
        if (isVisible())
            m_tables[i]->show();
    }
    // No waiting row refers to the key sources any more, so they are released.
    m_keys.clear();
    // Made after the dialog's buttons, they still come before them.
    if (m_tabBefore) {
        QWidget::setTabOrder(m_tabBefore, m_tables[Modified]);
        QWidget::setTabOrder(m_tables[Modified], m_tables[New]);
        QWidget::setTabOrder(m_tables[New], m_tables[Deleted]);
    }
}

void LibraryImporterForm::TablesWidget::showEvent(QShowEvent *event)
{
    build();
    QWidget::showEvent(event);
}

QTableWidget *LibraryImporterForm::TablesWidget::createTable(QWidget *parent)
{
    // No rows, and one column holding the key and its check box.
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
    QVector<Waiting> added;
    added.reserve(rows.size());
    for (const auto &row : rows)
        added.append({row.second, -1, -1, row.first});
    if (isBuilt())
        fill(m_tables[which], which, added);
    else
        m_waiting[which] += added;
}

void LibraryImporterForm::TablesWidget::addRows(Table which,
                                                const std::shared_ptr<const KeyRows> &keys,
                                                const QVector<int> &keyRows)
{
    if (keyRows.isEmpty())
        return;
    // Only a repeat of the last source is merged: adding A, A, B, A stores A, B, A, and the rows
    // get sources 0, 0, 1, 2.
    if (m_keys.empty() || m_keys.back() != keys)
        m_keys.push_back(keys);
    const int source = int(m_keys.size()) - 1;
    QVector<Waiting> added;
    added.reserve(keyRows.size());
    for (int row : keyRows)
        added.append({keys->id(row), source, row, QString()});
    if (isBuilt()) {
        fill(m_tables[which], which, added);
        // Once built, fill has already read the texts, so the source need not be kept.
        m_keys.clear();
    } else {
        m_waiting[which] += added;
    }
}

void LibraryImporterForm::TablesWidget::fill(QTableWidget *table, Table which,
                                             const QVector<Waiting> &rows) const
{
    if (rows.isEmpty())
        return;
    const int first = table->rowCount();
    // One insertion of all rows, not one per row.
    table->setRowCount(first + rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const Waiting &row = rows.at(i);
        auto *item = new QTableWidgetItem(row.keys < 0 ? row.key
                                                       : m_keys[size_t(row.keys)]->key(row.keyRow));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Deleted rows start unticked, matching what isTicked reports before the tables exist.
        item->setCheckState(which == Deleted ? Qt::Unchecked : Qt::Checked);
        item->setData(Qt::UserRole, row.id);
        table->setItem(first + i, 0, item);
    }
}

int LibraryImporterForm::TablesWidget::rowCount() const
{
    int count = 0;
    for (int i = 0; i < TableCount; ++i)
        count += rowCount(Table(i));
    return count;
}

int LibraryImporterForm::TablesWidget::rowCount(Table which) const
{
    return isBuilt() ? m_tables[which]->rowCount() : m_waiting[which].size();
}

bool LibraryImporterForm::TablesWidget::isTicked(Table which, int row) const
{
    // Before the tables exist no row can have been unticked, so any valid Modified or New row
    // counts as ticked and every Deleted row as not.
    if (!isBuilt())
        return which != Deleted && row >= 0 && row < m_waiting[which].size();
    const QTableWidgetItem *item = m_tables[which]->item(row, 0);
    return item && item->checkState() == Qt::Checked;
}

int LibraryImporterForm::TablesWidget::rowId(Table which, int row) const
{
    if (!isBuilt())
        return row >= 0 && row < m_waiting[which].size() ? m_waiting[which].at(row).id : 0;
    const QTableWidgetItem *item = m_tables[which]->item(row, 0);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void LibraryImporterForm::TablesWidget::updateLabels()
{
    for (int i = 0; i < TableCount; ++i) {
        // For example "New (3)" when three rows wait for, or sit in, the New table.
        m_labels[i]->setText(QStringLiteral("%1 (%2)")
                                     .arg(QString::fromLatin1(tableNames[i]))
                                     .arg(rowCount(Table(i))));
    }
}

} // namespace KestrinLab
