#pragma once

#include "LibraryImporterForm.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;
class QTableWidget;

namespace KestrinLab {

// One page of the importer: the Modified, New and Deleted records of a kind,
// each row ticked or not and holding its record id.
class LibraryImporterForm::TablesWidget : public QWidget
{
public:
    enum Table { Modified, New, Deleted, TableCount };

    explicit TablesWidget(QWidget *parent = nullptr);

    QTableWidget *table(Table which) const { return m_tables[which]; }
    QLabel *label(Table which) const { return m_labels[which]; }
    // Modified and New rows start ticked, Deleted rows not; the id is the
    // source record's for Modified and New rows, the target's for Deleted.
    void addRow(Table which, const QString &key, int id);
    // Rows (key, id) at the end of a table, in one go.
    void addRows(Table which, const QVector<QPair<QString, int>> &rows);
    int rowCount() const;
    int rowCount(Table which) const;
    bool isTicked(Table which, int row) const;
    int rowId(Table which, int row) const;
    // "Modified (n)", "New (n)" and "Deleted (n)".
    void updateLabels();

private:
    static QTableWidget *createTable(QWidget *parent);

    QLabel *m_labels[TableCount] = {};
    QTableWidget *m_tables[TableCount] = {};
};

} // namespace KestrinLab
