#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace KestrinLab {

class DB;

// The rows of one statement, read at once with SQLite's own steps on the
// library's connection: no driver turns every value into a cached variant
// first. Texts that repeat down a column (the morphology of thousands of
// patterns) share one string. Column titles are the statement's names.
// The caller owns the model; delete it before the DB is closed.
class SqliteQueryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    SqliteQueryModel(DB *db, const QString &sql, QObject *parent = nullptr);

    // Runs the statement again and replaces the rows; false when it failed
    // (the rows read before the failure stay, the error is kept and the
    // library's last error).
    bool refresh();
    QString statement() const { return m_sql; }
    // The failure of the last run; invalid when every row was read.
    QSqlError lastError() const { return m_error; }
    // A value without a model index: for readers of many rows.
    const QVariant &value(int row, int column) const
    {
        return m_values[size_t(row) * size_t(m_names.size()) + size_t(column)];
    }
    // The first row whose column 0 holds the id, or -1.
    int rowOfId(qint64 id) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    bool run();

    DB *m_db;
    QString m_sql;
    QStringList m_names;
    int m_rows = 0;
    // Row after row, columnCount values each.
    std::vector<QVariant> m_values;
    QSqlError m_error;
};

} // namespace KestrinLab
