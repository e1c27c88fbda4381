#pragma once

#include "LibraryImporterForm.h"

#include <memory>
#include <vector>

#include <QList>
#include <QPair>
#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;
class QTableWidget;

namespace KestrinLab {

// One page of the importer: the Modified, New and Deleted records of a kind,
// each row ticked or not and holding its record id. Its tables are made when
// the page is first shown or one of them is asked for; rows added before
// wait in lists.
class LibraryImporterForm::TablesWidget : public QWidget
{
public:
    enum Table { Modified, New, Deleted, TableCount };

    // The tables follow tabBefore in the Tab order.
    explicit TablesWidget(QWidget *tabBefore, QWidget *parent = nullptr);

    QTableWidget *table(Table which) const;
    bool isBuilt() const { return m_tables[0] != nullptr; }
    // Makes the tables with the rows added so far.
    void build();
    QLabel *label(Table which) const { return m_labels[which]; }
    // Modified and New rows start ticked, Deleted rows not; the id is the
    // source record's for Modified and New rows, the target's for Deleted.
    void addRow(Table which, const QString &key, int id);
    // Rows (key, id) at the end of a table, in one go.
    void addRows(Table which, const QVector<QPair<QString, int>> &rows);
    // The given rows of keys at the end of a table, each with its id; their
    // key texts are made only when the tables are.
    void addRows(Table which, const std::shared_ptr<const KeyRows> &keys,
                 const QVector<int> &keyRows);
    int rowCount() const;
    int rowCount(Table which) const;
    bool isTicked(Table which, int row) const;
    int rowId(Table which, int row) const;
    // "Modified (n)", "New (n)" and "Deleted (n)".
    void updateLabels();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // A row added before the tables are made: its key, or the row of the
    // key rows (m_keys[keys]) that holds it.
    struct Waiting
    {
        int id;
        int keys;
        int keyRow;
        QString key;
    };

    static QTableWidget *createTable(QWidget *parent);
    void fill(QTableWidget *table, Table which, const QVector<Waiting> &rows) const;

    QWidget *m_tabBefore;
    QLabel *m_labels[TableCount] = {};
    QTableWidget *m_tables[TableCount] = {};
    QVector<Waiting> m_waiting[TableCount];
    std::vector<std::shared_ptr<const KeyRows>> m_keys;
};

} // namespace KestrinLab
