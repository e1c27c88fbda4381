#pragma once

#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace KestrinLab {

class DB;

// The rows of one statement, read at once with SQLite's own steps on the
// library's connection: no driver turns every value into a cached variant
// first. Each column keeps its values compactly (integers as they are,
// texts as places in the column's table of distinct texts, so the
// morphology of thousands of patterns is one string); variants are made
// only when a value is asked for. Column titles are the statement's names.
// The caller owns the model; delete it before the DB is closed.
class SqliteQueryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The place of a NULL in a text column.
    static constexpr quint32 noText = 0xffffffffu;

    SqliteQueryModel(DB *db, const QString &sql, QObject *parent = nullptr);
    ~SqliteQueryModel() override;

    // Runs the statement again and replaces the rows; false when it failed
    // (the rows read before the failure stay, the error is kept and the
    // library's last error).
    bool refresh();
    QString statement() const { return m_sql; }
    // The failure of the last run; invalid when every row was read.
    QSqlError lastError() const { return m_error; }
    // A value without a model index: for readers of many rows.
    QVariant value(int row, int column) const;
    // The first row whose column 0 holds the id, or -1.
    int rowOfId(qint64 id) const;
    // For a column of texts and NULLs only: its distinct texts, and for each
    // row the place of its text among them (noText for a NULL). False for a
    // column that holds other values; a column of NULLs alone has no texts
    // and no places.
    bool textColumn(int column, QVector<QString> *texts, const quint32 **places) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Column;

    bool run();

    DB *m_db;
    QString m_sql;
    QStringList m_names;
    int m_rows = 0;
    std::vector<std::unique_ptr<Column>> m_columns;
    QSqlError m_error;
};

} // namespace KestrinLab
