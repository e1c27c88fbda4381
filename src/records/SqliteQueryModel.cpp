#include "SqliteQueryModel.h"

#include "DB.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlQuery>

namespace KestrinLab {

namespace {

sqlite3 *connectionOf(DB *db)
{
    if (!db)
        return nullptr;
    const QSqlDatabase database = db->database();
    if (!database.isValid() || !database.isOpen())
        return nullptr;
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

// As the Qt driver words it, so a reason reads the same from either.
QSqlError stepError(sqlite3 *connection, int code, const char *step)
{
    return QSqlError(QString::fromLatin1(step), QString::fromUtf8(sqlite3_errmsg(connection)),
                     QSqlError::StatementError, QString::number(code & 0xff));
}

} // namespace

SqliteQueryModel::SqliteQueryModel(DB *db, const QString &sql, QObject *parent)
    : QAbstractTableModel(parent)
    , m_db(db)
    , m_sql(sql)
{
    run();
}

bool SqliteQueryModel::refresh()
{
    beginResetModel();
    const bool ok = run();
    endResetModel();
    return ok;
}

bool SqliteQueryModel::run()
{
    // A refresh reads about as many rows as the run before.
    const size_t expected = m_values.size();
    m_names.clear();
    m_values.clear();
    m_values.reserve(expected);
    m_rows = 0;
    m_error = QSqlError();

    sqlite3 *connection = connectionOf(m_db);
    if (!connection) {
        m_error = QSqlError(QStringLiteral("Driver not loaded"), QString(),
                            QSqlError::ConnectionError);
        if (m_db)
            m_db->noteError(m_error);
        return false;
    }
    const QByteArray sql = m_sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const int prepared
            = sqlite3_prepare_v2(connection, sql.constData(), sql.size() + 1, &statement, nullptr);
    if (prepared != SQLITE_OK || !statement) {
        m_error = prepared != SQLITE_OK
                ? stepError(connection, prepared, "Unable to execute statement")
                : QSqlError(QStringLiteral("Unable to execute statement"),
                            QStringLiteral("empty statement"), QSqlError::StatementError);
        sqlite3_finalize(statement);
        m_db->noteError(m_error);
        return false;
    }

    const int columns = sqlite3_column_count(statement);
    for (int column = 0; column < columns; ++column)
        m_names << QString::fromUtf8(sqlite3_column_name(statement, column))
                           .remove(QLatin1Char('"'));

    // One string per distinct text of a column; the bytes looked up without
    // a copy.
    QVector<QHash<QByteArray, QVariant>> texts(columns);
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int column = 0; column < columns; ++column) {
            switch (sqlite3_column_type(statement, column)) {
            case SQLITE_INTEGER:
                m_values.emplace_back(qlonglong(sqlite3_column_int64(statement, column)));
                break;
            case SQLITE_FLOAT:
                m_values.emplace_back(sqlite3_column_double(statement, column));
                break;
            case SQLITE_TEXT: {
                const char *text
                        = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
                const int size = sqlite3_column_bytes(statement, column);
                QHash<QByteArray, QVariant> &known = texts[column];
                const auto found = known.constFind(QByteArray::fromRawData(text, size));
                if (found != known.constEnd()) {
                    m_values.emplace_back(found.value());
                } else {
                    const QVariant value(QString::fromUtf8(text, size));
                    known.insert(QByteArray(text, size), value);
                    m_values.emplace_back(value);
                }
                break;
            }
            case SQLITE_BLOB: {
                const int size = sqlite3_column_bytes(statement, column);
                m_values.emplace_back(QByteArray(
                        static_cast<const char *>(sqlite3_column_blob(statement, column)), size));
                break;
            }
            default:
                m_values.emplace_back(QVariant(QVariant::String));
                break;
            }
        }
        ++m_rows;
    }
    const bool ok = result == SQLITE_DONE;
    if (!ok)
        m_error = stepError(connection, result, "Unable to fetch row");
    sqlite3_finalize(statement);
    if (!ok)
        m_db->noteError(m_error);
    return ok;
}

int SqliteQueryModel::rowOfId(qint64 id) const
{
    const int columns = int(m_names.size());
    if (columns == 0)
        return -1;
    for (int row = 0; row < m_rows; ++row) {
        if (m_values[size_t(row) * columns].toLongLong() == id)
            return row;
    }
    return -1;
}

int SqliteQueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SqliteQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant SqliteQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const int columns = int(m_names.size());
    if (index.row() >= m_rows || index.column() >= columns)
        return QVariant();
    return m_values[size_t(index.row()) * columns + index.column()];
}

QVariant SqliteQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_names.size())
        return m_names.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace KestrinLab
