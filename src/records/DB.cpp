/*
 * Wraps one SQLite connection for the record classes. It covers opening and checking a library,
 * and depth-counted transactions that commit or roll back only at the outermost level and then
 * tell their participants. It also provides row helpers, query and model factories, and a pool of
 * prepared statements handed out as shared queries. noteError keeps the first failure of a
 * transaction as lastError and marks corruption; read faults are gathered apart. Child-row lookups
 * choose among an index of the file, a sorted list of (parent, row) pairs scanned once, and
 * temporary key tables. All of these are dropped when changeStamp shows the file changed, and
 * close resets every cache.
 */
#include "DB.h"

#include "RecordsLogging.h"
#include "ScanPageCache.h"
#include "Schema.h"
#include "failureReason.h"

#include <algorithm>
#include <climits>
#include <sqlite3.h>

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTextStream>
#include <QUuid>
#include <QVarLengthArray>

namespace KestrinLab {

namespace {

// The table whose records a model offers a chooser.
const char *const choiceTableProperty = "tarvelChoiceTable";

// SQLite result codes that mean the file is damaged or is not a library.
// SQLITE_CORRUPT: the file is a library whose pages are damaged. (A file
// that is no library at all gives SQLITE_NOTADB.)
bool isCorruptionError(const QSqlError &error)
{
    // Only this exact native code sets m_corrupt. Every other failure, including a file that is no
    // library, leaves the flag as it was.
    return error.nativeErrorCode() == QLatin1String("11");
}

// The tables of a new library and their columns, read once from the
// creation script run on a database in memory.
const QHash<QString, QStringList> &schemaTables()
{
    // Built once per process on first use. If the resource cannot be read, the hash stays empty,
    // so checkSchema counts no table as its own and finds no column missing.
    static const QHash<QString, QStringList> tables = [] {
        QHash<QString, QStringList> result;
        QFile file(QStringLiteral(":/newDbStatements"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return result;
        QTextStream in(&file);
        in.setCodec("UTF-8");
        // The script sits on one line, and its statements are split at each semicolon.
        const QStringList statements = in.readLine().split(QLatin1Char(';'));
        // A fresh uuid names the throwaway connection so it cannot collide with a library's
        // connection, which is named the same way.
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase memory = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            memory.setDatabaseName(QStringLiteral(":memory:"));
            if (memory.open()) {
                QSqlQuery query(memory);
                for (const QString &statement : statements) {
                    // Only table creation runs, since names and columns are all that is wanted
                    // here.
                    if (statement.trimmed().startsWith(QLatin1String("CREATE TABLE"),
                                                       Qt::CaseInsensitive))
                        query.exec(statement);
                }
                query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                          "AND name NOT LIKE 'sqlite_%'"));
                QStringList names;
                while (query.next())
                    names << query.value(0).toString();
                for (const QString &table : qAsConst(names)) {
                    QSqlQuery columns(memory);
                    columns.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
                    columns.addBindValue(table);
                    columns.exec();
                    QStringList list;
                    while (columns.next())
                        list << columns.value(0).toString();
                    // Keys are lower-cased so checkSchema can match names whatever their case.
                    result.insert(table.toLower(), list);
                }
            }
        }
        // The connection is removed only after the block above has destroyed its handle and
        // queries, so Qt finds it no longer in use.
        QSqlDatabase::removeDatabase(name);
        return result;
    }();
    return tables;
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    // Returns null unless the driver's handle really is SQLite's; the type name is checked before
    // the cast.
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

// The columns of a row in the order the table declares them, so a statement
// reads the same from run to run; names the schema does not know follow in
// alphabetical order.
QStringList columnsInOrder(const QString &table, const QHash<QString, QVariant> &values)
{
    // Example: if the schema declares Id, Name, Kind and the values hold Kind, Zed, Name, the
    // result is Name, Kind, Zed.
    QStringList columns;
    columns.reserve(values.size());
    if (const Schema::Table *known = Schema::findTable(table)) {
        // Stops as soon as every value has found its column.
        for (int i = 0; i < known->columnCount && columns.size() < values.size(); ++i) {
            const QString name = known->columns[i];
            if (values.contains(name))
                columns << name;
        }
    }
    if (columns.size() < values.size()) {
        QStringList others;
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            if (!columns.contains(it.key()))
                others << it.key();
        }
        others.sort();
        columns << others;
    }
    return columns;
}

// Holders that keep a statement for long (records read lazily) would
// otherwise grow the cache without end; past this their statements are
// prepared for them alone.
constexpr int maxStatementsPerText = 16;

} // namespace

// One prepared statement of the cache, busy while it is handed out.
struct DB::CachedStatement
{
    // The query is bound to the library connection but prepared later, by preparedStatement.
    explicit CachedStatement(const QSqlDatabase &db)
        : query(db)
    { }
    QSqlQuery query;
    // False when preparation failed. Such a statement is handed out once and never pooled.
    bool prepared = false;
    // Set while a holder has the statement; the shared query's deleter clears it.
    bool busy = false;
};

DB::DB() = default;

DB::~DB()
{
    // Closing settles any pending id changes as undone, so participants hear the end even when
    // this object goes.
    close();
}

// Returns Opened, FileMissing or CannotOpen; a file that does not exist is never created here. Any
// earlier connection is closed first, and the per-file state is reset before the new one opens.
int DB::open(const QString &fileName, bool readOnly)
{
    if (m_db.isValid())
        close();
    if (!QFileInfo::exists(fileName))
        return FileMissing;
    // A directory cannot hold a library; SQLite would report it only later.
    if (QFileInfo(fileName).isDir()) {
        m_error = QSqlError(QStringLiteral("%1 is a directory").arg(fileName), QString(),
                            QSqlError::ConnectionError);
        m_corrupt = false;
        return CannotOpen;
    }

    // Each open gets a new uuid as its connection name, so several DB objects can coexist in one
    // process.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QUuid::createUuid().toString());
    m_db.setDatabaseName(fileName);
    m_readOnly = readOnly;
    if (readOnly)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // A read-only library is never indexed: its child rows are found through
    // temporary indexes, which live outside the file.
    m_temporaryChildIndexes = readOnly;
    m_corrupt = false;
    m_rollbackOnly = false;
    m_transactionDepth = 0;
    m_readFaults.clear();
    m_readFaultsTold = 0;
    // The driver's error is kept through noteError, so lastError tells why the open failed.
    if (!m_db.open()) {
        noteError(m_db.lastError());
        return CannotOpen;
    }
    // The file may come from anywhere: nothing stored in it runs as the
    // program's own code. Its libraries hold no views; triggers are found
    // by checkSchema.
    if (sqlite3 *handle = sqliteHandle(m_db)) {
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        // SQLite calls DB::progress about every thousand virtual machine steps. It interrupts a
        // statement once the deadline set by setStatementDeadline has passed.
        sqlite3_progress_handler(handle, 1000, &DB::progress, this);
    }
    {
        QSqlQuery trust(m_db);
        trust.exec(QStringLiteral("PRAGMA trusted_schema = OFF;"));
    }
    // SQLite opens any file lazily; reading the schema tells a library from
    // random bytes or text without writing anything.
    {
        QSqlQuery probe(m_db);
        // A damaged file fails here and noteError sets m_corrupt. close leaves that flag as it is,
        // so isCorrupt still answers after CannotOpen.
        if (!exec(probe, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
            // isCorrupt() tells a damaged library from a file of another kind.
            probe.finish();
            close();
            return CannotOpen;
        }
    }
    QSqlQuery pragma(m_db);
    // Foreign keys are enforced on every connection opened here; SQLite leaves them off by
    // default.
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = true;"));
    return Opened;
}

// Truncates or makes the file and opens it. An empty file opens as an empty SQLite database, so
// the tables still have to come from createStruct.
bool DB::create(const QString &fileName)
{
    if (m_db.isValid())
        close();
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.close();
    return open(fileName) == Opened;
}

void DB::close()
{
    // Nothing was ever opened, or close already ran.
    if (!m_db.isValid() && m_db.connectionName().isEmpty())
        return;
    // Closing mid-transaction drops it: the file keeps none of it.
    if (!m_idChanges.isEmpty() || !m_awaitingEnd.isEmpty())
        settleIdChanges(true);
    // The progress handler points at this object and is unhooked before the connection is given
    // up.
    if (sqlite3 *handle = sqliteHandle(m_db))
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    m_deadline = 0;
    // Statements still handed out stay their holders' until let go.
    m_statements.clear();
    m_childKeys.clear();
    m_childScans.clear();
    m_childRows.clear();
    m_unlistedColumns.clear();
    // A new generation gives later temporary key tables new names.
    ++m_childKeysGeneration;
    const QString name = m_db.connectionName();
    // The last handle is dropped before removeDatabase, so Qt finds the connection no longer in
    // use.
    m_db = QSqlDatabase();
    m_transactionDepth = 0;
    m_readingDepth = 0;
    m_readThroughAt = ChangeStamp();
    m_rollbackOnly = false;
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

bool DB::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

// Keeps what follows the last slash or backslash: /data/libs/worm.db gives worm.db.
QString DB::fileName() const
{
    QString name = m_db.databaseName();
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
    return name;
}

QString DB::filePath() const
{
    return m_db.databaseName();
}

QSqlError DB::lastError() const
{
    return m_error;
}

bool DB::isCorrupt() const
{
    return m_corrupt;
}

void DB::setStatementDeadline(int milliseconds)
{
    // Zero or a negative value removes the deadline; otherwise it becomes an absolute time counted
    // from now.
    m_deadline = milliseconds > 0 ? QDateTime::currentMSecsSinceEpoch() + milliseconds : 0;
}

int DB::progress(void *self)
{
    const qint64 deadline = static_cast<DB *>(self)->m_deadline;
    // A nonzero return makes SQLite interrupt the running statement, which then fails.
    return deadline > 0 && QDateTime::currentMSecsSinceEpoch() > deadline ? 1 : 0;
}

// foreign and misplaced must both be given; they collect findings, not failures. The result is
// false only when the library itself could not be read, so findings alone leave it true.
bool DB::checkSchema(QStringList *foreign, QStringList *misplaced)
{
    const QHash<QString, QStringList> &expected = schemaTables();
    QSqlQuery query(m_db);
    if (!exec(query, QStringLiteral("SELECT type, name, sql FROM sqlite_master")))
        return false;
    QSet<QString> present;
    while (query.next()) {
        const QString type = query.value(0).toString();
        const QString name = query.value(1).toString();
        const QString sql = query.value(2).toString().simplified();
        const bool ours = expected.contains(name.toLower());
        // An expected name that is not a plain table, or is a virtual one, is misplaced.
        if (ours) {
            if (type != QLatin1String("table")
                || sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
                misplaced->append(name);
            else
                present.insert(name);
        } else if (type == QLatin1String("trigger") || type == QLatin1String("view")
                   || (type == QLatin1String("table")
                       && sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))) {
            // Names outside the schema count as foreign only when they are triggers, views or
            // virtual tables; other indexes and plain tables pass.
            foreign->append(name);
        }
    }
    // An iteration cut off by an error returns false rather than a partial report.
    if (!query.isActive() || query.lastError().isValid()) {
        noteError(query.lastError());
        return false;
    }
    query.finish();
    for (const QString &table : qAsConst(present)) {
        QSqlQuery columns(m_db);
        columns.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        columns.addBindValue(table);
        if (!exec(columns))
            return false;
        QSet<QString> have;
        while (columns.next())
            have.insert(columns.value(0).toString().toLower());
        // At most one missing column is reported per table: the first in the schema's order, as in
        // "T (no column C)".
        for (const QString &column : expected.value(table.toLower())) {
            // The one column an old library gains at its update.
            if (column.compare(QLatin1String("Color"), Qt::CaseInsensitive) == 0
                && table.compare(QLatin1String("ExpressionPattern"), Qt::CaseInsensitive) == 0)
                continue;
            if (!have.contains(column.toLower())) {
                misplaced->append(QStringLiteral("%1 (no column %2)").arg(table, column));
                break;
            }
        }
    }
    return true;
}

bool DB::vacuum()
{
    QSqlQuery query(m_db);
    return exec(query, QStringLiteral("VACUUM"));
}

void DB::noteError(const QSqlError &e)
{
    // Corruption is flagged even when the error itself is not kept as lastError.
    if (isCorruptionError(e))
        m_corrupt = true;
    // Inside a transaction later failures follow from the first (children
    // of a row that was refused, say); its reason is the one to tell.
    if (m_transactionDepth > 0 && m_failedInTransaction)
        return;
    // Outside a transaction every error replaces the last. Inside, only the first is kept, until
    // beginTransaction starts the next outermost one.
    m_failedInTransaction = m_transactionDepth > 0;
    m_error = e;
}

void DB::noteReadFault(const QString &reason)
{
    m_readFaults << reason;
    // The listener runs once per fault, right after the fault is recorded.
    if (m_readFaultListener)
        m_readFaultListener();
}

QStringList DB::readFaultsSince(int mark) const
{
    // Example: with three faults, mark 1 gives the second and third; a mark of 3 or more gives
    // none.
    if (mark < 0 || mark >= m_readFaults.size())
        return QStringList();
    return m_readFaults.mid(mark);
}

QStringList DB::takeUntoldReadFaults()
{
    const QStringList untold = readFaultsSince(m_readFaultsTold);
    // The mark moves to the end, so each fault is handed out at most once.
    m_readFaultsTold = int(m_readFaults.size());
    return untold;
}

void DB::setReadFaultListener(const std::function<void()> &listener)
{
    m_readFaultListener = listener;
}

bool DB::exec(QSqlQuery &query, const QString &sql)
{
    // Like query.exec, but a failure is recorded through noteError.
    if (query.exec(sql))
        return true;
    noteError(query.lastError());
    return false;
}

bool DB::exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    noteError(query.lastError());
    return false;
}

// Transactions. A failure at any level marks the whole outermost transaction
// for rollback: nothing of an operation is ever committed by halves.

bool DB::beginTransaction()
{
    // Only the outermost call sends BEGIN and resets the failure state; nested calls only count. A
    // failed BEGIN still counts a level, so the caller's matching end or rollback stays balanced,
    // and it marks the transaction for rollback.
    bool ok = true;
    if (m_transactionDepth <= 0) {
        m_transactionDepth = 0;
        m_rollbackOnly = false;
        m_failedInTransaction = false;
        QSqlQuery query(m_db);
        ok = exec(query, QStringLiteral("BEGIN TRANSACTION;"));
        if (!ok)
            m_rollbackOnly = true;
    }
    ++m_transactionDepth;
    return ok;
}

bool DB::endTransaction()
{
    if (m_transactionDepth <= 0) {
        // An end without a begin is only warned about, and returns false.
        qCWarning(lcRecords) << "endTransaction without a matching beginTransaction on"
                             << fileName();
        m_transactionDepth = 0;
        return false;
    }
    --m_transactionDepth;
    // An inner level returns true even when the transaction is doomed; the failure shows at the
    // outermost end.
    if (m_transactionDepth > 0)
        return true;
    // Only rollBackTransaction at any level, or a failed BEGIN, sets m_rollbackOnly; a failed
    // statement alone does not.
    if (m_rollbackOnly) {
        finishTransaction(false);
        return false;
    }
    return finishTransaction(true);
}

bool DB::rollBackTransaction()
{
    if (m_transactionDepth < 0) {
        m_transactionDepth = 0;
        return false;
    }
    // With nothing open there is nothing to undo.
    if (m_transactionDepth == 0)
        return true;
    m_rollbackOnly = true;
    --m_transactionDepth;
    if (m_transactionDepth > 0)
        return true;
    return finishTransaction(false);
}

void DB::noteIdChange(TransactionParticipant *participant, int previousId)
{
    // Outside a transaction an id change is final at once, and nothing is recorded.
    if (m_transactionDepth > 0)
        m_idChanges.append({participant, previousId});
}

void DB::forgetIdChange(TransactionParticipant *participant)
{
    // Walks backward so that removing an entry does not skip the next; every entry of the
    // participant goes.
    for (int i = m_idChanges.size() - 1; i >= 0; --i) {
        if (m_idChanges.at(i).first == participant)
            m_idChanges.removeAt(i);
    }
}

// Each participant is listed once, and only inside a transaction.
void DB::awaitTransactionEnd(TransactionParticipant *participant)
{
    if (m_transactionDepth > 0 && !m_awaitingEnd.contains(participant))
        m_awaitingEnd.append(participant);
}

void DB::forgetTransactionEnd(TransactionParticipant *participant)
{
    m_awaitingEnd.removeAll(participant);
}

void DB::afterCommit(const std::function<void()> &action)
{
    // Outside a transaction the action runs at once. Inside, it waits for the commit and is
    // dropped on rollback.
    if (m_transactionDepth > 0)
        commitActions.append(action);
    else
        action();
}

void DB::settleIdChanges(bool undone)
{
    // Works on copies, so a participant told here may record or forget entries without disturbing
    // the loop. Id changes are told first, then the participants waiting for the end, then the
    // commit actions, which run only when nothing was undone.
    const auto changes = m_idChanges;
    m_idChanges.clear();
    for (const auto &change : changes)
        change.first->idChangeSettled(undone, change.second);
    // One told may delete records that wait too: they leave the list as
    // they go, so each is taken from it only when its turn comes.
    while (!m_awaitingEnd.isEmpty())
        m_awaitingEnd.takeFirst()->transactionEnded(undone);
    const auto actions = commitActions;
    commitActions.clear();
    if (!undone) {
        for (const auto &action : actions)
            action();
    }
}

// Only a COMMIT that succeeds settles the changes as kept; every other path settles them as
// undone.
bool DB::finishTransaction(bool commit)
{
    m_rollbackOnly = false;
    QSqlQuery query(m_db);
    if (commit) {
        if (exec(query, QStringLiteral("COMMIT;"))) {
            settleIdChanges(false);
            return true;
        }
        // A commit that failed (a deferred foreign key, a full disk) leaves
        // the transaction open: undo it, keeping the commit's error.
        const QSqlError commitError = m_error;
        QSqlQuery rollback(m_db);
        rollback.exec(QStringLiteral("ROLLBACK;"));
        m_error = commitError;
        settleIdChanges(true);
        return false;
    }
    // The reason of the failure stays the last error.
    const QSqlError failure = m_error;
    // If the rollback itself fails, its own error replaces the earlier one.
    const bool ok = exec(query, QStringLiteral("ROLLBACK;"));
    if (ok)
        m_error = failure;
    settleIdChanges(true);
    return ok;
}

// Library structure

bool DB::createStruct()
{
    // Runs the creation script in one transaction and returns whether all of it ran and was
    // committed. The first failing statement stops the script and rolls everything back.
    QFile file(QStringLiteral(":/newDbStatements"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    const QString script = in.readLine();
    const QStringList statements = script.split(QLatin1Char(';'));

    QSqlQuery *query = newEmptyQuery();
    bool ok = exec(*query, QStringLiteral("PRAGMA foreign_keys = false;"));
    // Its result is not checked here: a failed BEGIN marks the transaction for rollback, so
    // endTransaction then returns false.
    beginTransaction();
    for (const QString &statement : statements) {
        // Blank pieces, such as the text after the last semicolon, are skipped.
        if (statement.trimmed().isEmpty())
            continue;
        if (!exec(*query, statement)) {
            ok = false;
            break;
        }
    }
    delete query;
    if (ok)
        ok = endTransaction();
    else
        rollBackTransaction();
    return ok;
}

int DB::structVersion()
{
    // A library without a Meta table counts as version 1. A Meta table that cannot be read, or is
    // empty, gives -1.
    if (!tableExists(QStringLiteral("Meta")))
        return 1;
    QSqlQuery query(m_db);
    if (!exec(query, QStringLiteral("SELECT DBStructVer FROM Meta")))
        return -1;
    if (!query.next())
        return -1;
    return query.value(0).toInt();
}

bool DB::updateStruct(int fromVersion)
{
    // Only a version 0 library is changed; any other version returns true as already current.
    if (fromVersion != 0)
        return true;
    // Adds the pattern colour column, gives every row the same colour, then replaces Meta's row
    // with one holding 1.
    static const char *const statements[] = {
            "ALTER TABLE ExpressionPattern ADD [Color] CHAR(7);",
            "UPDATE ExpressionPattern SET Color = '#00ff00';",
            "DELETE FROM Meta;",
            "INSERT INTO 'Meta' VALUES(1);",
    };
    // All four statements share one transaction, so a failure leaves the library as it was.
    beginTransaction();
    QSqlQuery *query = newEmptyQuery();
    bool ok = true;
    for (const char *statement : statements) {
        if (!exec(*query, QString::fromLatin1(statement))) {
            ok = false;
            break;
        }
    }
    delete query;
    if (!ok) {
        rollBackTransaction();
        return false;
    }
    return endTransaction();
}

namespace {

// A name read from the file, as an identifier in a statement.
QString quotedName(const QString &name)
{
    // Embedded double quotes are doubled: the name a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""))
            + QLatin1Char('"');
}

} // namespace

// Lists each (table, column) that a foreign key starts from and that no index of the table leads
// with. *ok, when given, is false only when the tables could not be listed. A table whose indexes
// or keys cannot be read is passed over.
QList<QPair<QString, QString>> DB::missingIndexes(bool *ok)
{
    QList<QPair<QString, QString>> missing;
    QSqlQuery tables(m_db);
    const bool listed = exec(tables,
                             QStringLiteral("SELECT name FROM sqlite_master WHERE "
                                            "type='table' AND name NOT LIKE 'sqlite_%' "
                                            "ORDER BY name"));
    if (ok)
        *ok = listed;
    if (!listed)
        return missing;
    // Names come from the file, which another program may have written:
    // they are bound, never written into the statements.
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        // The columns that lead an index already; any name will do, as long
        // as a lookup by the column can use it.
        QStringList leading;
        QSqlQuery indexes(m_db);
        indexes.prepare(QStringLiteral("SELECT name FROM pragma_index_list(?)"));
        indexes.addBindValue(table);
        if (exec(indexes)) {
            while (indexes.next()) {
                QSqlQuery info(m_db);
                info.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?) "
                                            "WHERE seqno = 0"));
                info.addBindValue(indexes.value(0).toString());
                // seqno 0 is the index's first column, the one a lookup by that single column can
                // use.
                if (exec(info) && info.next())
                    leading << info.value(0).toString().toLower();
            }
        }
        QSqlQuery keys(m_db);
        keys.prepare(QStringLiteral("SELECT \"from\" FROM pragma_foreign_key_list(?)"));
        keys.addBindValue(table);
        if (!exec(keys))
            continue;
        while (keys.next()) {
            const QString column = keys.value(0).toString();
            const QPair<QString, QString> key(table, column);
            // A column named by several keys is listed once.
            if (!leading.contains(column.toLower()) && !missing.contains(key))
                missing << key;
        }
    }
    return missing;
}

// Returns how many indexes were made, 0 when none was missing, or -1 when listing or any creation
// fails. All creations share one transaction.
int DB::ensureIndexes(const std::function<void(int done, int total)> &progress)
{
    bool listed = false;
    const QList<QPair<QString, QString>> missing = missingIndexes(&listed);
    if (!listed)
        return -1;
    if (missing.isEmpty())
        return 0;
    beginTransaction();
    QSqlQuery query(m_db);
    int done = 0;
    for (const auto &key : missing) {
        // Example: table T and column C give CREATE INDEX IF NOT EXISTS "Index_T_C" ON "T" ("C").
        const QString statement
                = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                          .arg(quotedName(QStringLiteral("Index_%1_%2").arg(key.first, key.second)),
                               quotedName(key.first), quotedName(key.second));
        if (!exec(query, statement)) {
            // Closes this level; an enclosing transaction is doomed with it.
            rollBackTransaction();
            return -1;
        }
        ++done;
        // The callback hears each finished index with the total: 1 of 3, 2 of 3, 3 of 3.
        if (progress)
            progress(done, missing.size());
    }
    return endTransaction() ? done : -1;
}

// A stamp pairs this connection's own change count with a file counter that moves when any
// connection writes. An invalid stamp is returned when there is no SQLite handle.
DB::ChangeStamp DB::changeStamp()
{
    ChangeStamp stamp;
    const QVariant handle = m_db.isValid() ? m_db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return stamp;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.data());
    if (!connection)
        return stamp;
    // sqlite3_total_changes counts the rows changed through this connection since it opened.
    stamp.ownChanges = sqlite3_total_changes(connection);

    // The header through SQLite's own handle of the file: a second handle
    // of our own would drop SQLite's locks when it is closed.
    sqlite3_file *file = nullptr;
    // 28 bytes reach the four-byte change counter at offset 24.
    unsigned char header[28] = {};
    if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK
        && file && file->pMethods
        && file->pMethods->xRead(file, header, int(sizeof(header)), 0) == SQLITE_OK) {
        // In WAL mode the counter stands still; SQLite's data version tells.
        if (header[18] != 2) {
            // The counter is read big-endian: the bytes 0, 0, 1, 2 give 258.
            stamp.fileChanges = (qint64(header[24]) << 24) | (qint64(header[25]) << 16)
                    | (qint64(header[26]) << 8) | qint64(header[27]);
            return stamp;
        }
    } else if (file && file->pMethods) {
        // Shorter than a header: an empty file, which nothing changed yet.
        stamp.fileChanges = 0;
        return stamp;
    }
    // Reached in WAL mode, or when the file could not be asked for its header.
    QSqlQuery version(m_db);
    if (exec(version, QStringLiteral("PRAGMA data_version")) && version.next())
        stamp.fileChanges = version.value(0).toLongLong();
    return stamp;
}

// Row operations

bool DB::exists(const QString &table, const QString &column, const QVariant &value)
{
    // A null cannot be matched with =, so it is written as IS null in a one-off statement. Other
    // values go through the statement cache with the value bound.
    if (value.isNull()) {
        QSqlQuery query(m_db);
        return exec(query,
                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS null").arg(table, column))
                && query.next() && query.value(0).toInt() > 0;
    }
    const SharedQuery query = cachedQuery(
            QStringLiteral("SELECT COUNT(%2) FROM %1 WHERE %2=?").arg(table, column), {value});
    return query->isActive() && query->next() && query->value(0).toInt() > 0;
}

bool DB::existsPair(const QString &table, const QString &column1, const QVariant &value1,
                    const QString &column2, const QVariant &value2)
{
    // Example: value1 null and value2 5 give "c1 IS null AND c2=?", with 5 as the only bound
    // value.
    auto condition = [](const QString &column, const QVariant &value) {
        return value.isNull() ? QStringLiteral("%1 IS null").arg(column)
                              : QStringLiteral("%1=?").arg(column);
    };
    QVariantList bound;
    if (!value1.isNull())
        bound << value1;
    if (!value2.isNull())
        bound << value2;
    const SharedQuery query = cachedQuery(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(table) + condition(column1, value1)
                    + QStringLiteral(" AND ") + condition(column2, value2),
            bound);
    return query->isActive() && query->next() && query->value(0).toInt() > 0;
}

// The Id of the first matching row, or 0 when none matches or the read fails.
int DB::findId(const QString &table, const QString &column, const QVariant &value)
{
    if (value.isNull()) {
        QSqlQuery query(m_db);
        return exec(query,
                    QStringLiteral("SELECT %1.Id FROM %1 WHERE %2 IS null").arg(table, column))
                        && query.next()
                ? query.value(0).toInt()
                : 0;
    }
    const SharedQuery query = cachedQuery(
            QStringLiteral("SELECT %1.Id FROM %1 WHERE %2=?").arg(table, column), {value});
    return query->isActive() && query->next() ? query->value(0).toInt() : 0;
}

int DB::count(const QString &table)
{
    QSqlQuery query(m_db);
    // A failed count reads as 0, the same as an empty table.
    if (!exec(query, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !query.next())
        return 0;
    return query.value(0).toInt();
}

bool DB::tableExists(const QString &name)
{
    QSqlQuery query(m_db);
    // The name is compared exactly, case included.
    return exec(query,
                QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='%1'")
                        .arg(name))
            && query.next();
}

int DB::insertRow(const QString &table, const QHash<QString, QVariant> &values)
{
    // Without values the row takes every default. The new rowid is returned, or 0 on failure.
    if (values.isEmpty()) {
        const SharedQuery query = cachedQuery(
                QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES"), {});
        return query->isActive() ? query->lastInsertId().toInt() : 0;
    }
    QVariantList bound;
    const QString sql = insertText(table, values, &bound);
    const SharedQuery query = cachedQuery(sql, bound);
    return query->isActive() ? query->lastInsertId().toInt() : 0;
}

struct DB::InsertTexts
{
    // Looked up once per table; null when the schema does not know the table.
    const Schema::Table *schema = nullptr;
    // By the bits of the columns' positions.
    QHash<quint64, QString> byColumns;
};

QString DB::insertText(const QString &table, const QHash<QString, QVariant> &values,
                       QVariantList *bound)
{
    // Counts each text built, and writes one mark per column.
    auto build = [this, &table](const QStringList &columns) {
        ++m_insertTextsBuilt;
        QString marks = QStringLiteral("?");
        for (int i = 1; i < columns.size(); ++i)
            marks += QStringLiteral(", ?");
        return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (")
                + columns.join(QStringLiteral(", ")) + QStringLiteral(")VALUES(") + marks
                + QStringLiteral(")");
    };
    // One entry per table, created on the first insert into it.
    std::shared_ptr<InsertTexts> &texts = m_insertTexts[table];
    if (!texts) {
        texts = std::make_shared<InsertTexts>();
        texts->schema = Schema::findTable(table);
    }
    // A save writes the same columns row after row: the text is built once
    // and found again by which columns are written.
    const Schema::Table *known = texts->schema;
    // One bit per column is why tables of more than 64 columns take the slower path below.
    if (known && known->columnCount <= 64) {
        QVarLengthArray<const QVariant *, 16> byPosition(known->columnCount);
        std::fill(byPosition.begin(), byPosition.end(), nullptr);
        quint64 positions = 0;
        bool allKnown = true;
        // The first name the schema does not know ends the loop and sends the row to the slower
        // path.
        for (auto it = values.constBegin(); it != values.constEnd() && allKnown; ++it) {
            int position = 0;
            while (position < known->columnCount
                   && it.key() != QLatin1String(known->columns[position].name))
                ++position;
            allKnown = position < known->columnCount;
            if (allKnown) {
                positions |= quint64(1) << position;
                byPosition[position] = &it.value();
            }
        }
        if (allKnown) {
            // Values are bound in declared column order, the same order columnsInOrder gives the
            // text, so marks and values line up.
            for (const QVariant *value : qAsConst(byPosition)) {
                if (value)
                    *bound << *value;
            }
            // Example: values for the columns at positions 0 and 2 give the key 0b101, that is 5,
            // and every later row writing those two columns reuses the text. The text is built on
            // the first such row.
            QString &text = texts->byColumns[positions];
            if (text.isEmpty())
                text = build(columnsInOrder(table, values));
            return text;
        }
    }
    // Unknown tables or columns build their text every time.
    const QStringList columns = columnsInOrder(table, values);
    for (const QString &column : columns)
        *bound << values.value(column);
    return build(columns);
}

bool DB::updateRow(const QString &table, int id, const QHash<QString, QVariant> &values)
{
    // Nothing to write counts as success.
    if (values.isEmpty())
        return true;
    QStringList assignments;
    QVariantList bound;
    for (const QString &column : columnsInOrder(table, values)) {
        assignments << column + QStringLiteral("=?");
        bound << values.value(column);
    }
    // The id is bound last, matching the final mark in WHERE Id=?.
    bound << id;
    // Each distinct set of columns gets its own cached statement.
    const SharedQuery query = cachedQuery(
            QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ")
                    + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE Id=?"),
            bound);
    if (!query->isActive())
        return false;
    // Updating a row that is not there must not pass for a save.
    if (query->numRowsAffected() == 0) {
        m_error = QSqlError(QStringLiteral("no row with Id %1 in %2").arg(id).arg(table), QString(),
                            QSqlError::StatementError);
        return false;
    }
    return true;
}

bool DB::removeRow(const QString &table, int id)
{
    // Deleting an id that is not there still returns true.
    return cachedQuery(QStringLiteral("DELETE FROM %1 WHERE Id=?").arg(table), {id})->isActive();
}

bool DB::clearTables(const QStringList &tables)
{
    // Every table is tried even after one fails; the result is false when any did.
    bool ok = true;
    for (const QString &table : tables) {
        QSqlQuery query(m_db);
        if (!exec(query, QStringLiteral("DELETE FROM ") + table))
            ok = false;
    }
    return ok;
}

bool DB::clearTablesWithoutFK(const QStringList &tables)
{
    QSqlQuery query(m_db);
    // SQLite ignores foreign_keys inside a transaction; deferring the checks
    // to the commit is what it allows there.
    if (m_transactionDepth > 0)
        return exec(query, QStringLiteral("PRAGMA defer_foreign_keys = true;"))
                && clearTables(tables);
    // Outside a transaction the checks go off just for these deletes and come back on, whatever
    // the result.
    exec(query, QStringLiteral("PRAGMA foreign_keys = false;"));
    const bool ok = clearTables(tables);
    exec(query, QStringLiteral("PRAGMA foreign_keys = true;"));
    return ok;
}

// Query factories

QSqlQuery *DB::newEmptyQuery()
{
    // The caller owns and deletes the query.
    return new QSqlQuery(m_db);
}

QSqlQuery *DB::newQuery(const QString &sql)
{
    auto *query = new QSqlQuery(m_db);
    // The query is returned even when it failed; it is then inactive, and the error is noted.
    exec(*query, sql);
    return query;
}

QSqlQuery *DB::newTableQuery(const QString &table)
{
    return newQuery(QStringLiteral("SELECT * FROM ") + table);
}

QSqlQuery *DB::newRowQuery(const QString &table, int id)
{
    // The id is written into the text, so each id prepares its own statement.
    return newQuery(QStringLiteral("SELECT * FROM ") + table
                    + QStringLiteral(" WHERE Id = %1").arg(id));
}

QSqlQuery *DB::newChildQuery(const QString &childTable, const QString &parentColumn, int parentId)
{
    return newQuery(QStringLiteral("SELECT * FROM ") + childTable + QStringLiteral(" WHERE ")
                    + childTable + QStringLiteral(".") + parentColumn
                    + QStringLiteral(" = %1").arg(parentId));
}

QSqlQuery *DB::newOrderedChildQuery(const QString &childTable, const QString &parentColumn,
                                    int parentId, const QString &orderColumn)
{
    return newQuery(QStringLiteral("SELECT * FROM ") + childTable + QStringLiteral(" WHERE ")
                    + childTable + QStringLiteral(".") + parentColumn
                    + QStringLiteral(" = %1 ORDER BY ").arg(parentId) + orderColumn);
}

QString DB::labelStatement(const QString &table, const QString &joined)
{
    // Gives each row's Id and "Name - joined Name"; the table's link column bears the joined
    // table's name.
    return QStringLiteral("SELECT ") + table + QStringLiteral(".Id, ") + table
            + QStringLiteral(".Name || ' - ' || ") + joined + QStringLiteral(".Name FROM ") + table
            + QStringLiteral(" INNER JOIN ") + joined + QStringLiteral(" ON ") + table
            + QStringLiteral(".") + joined + QStringLiteral(" = ") + joined
            + QStringLiteral(".Id ");
}

QString DB::labelStatement3(const QString &table, const QString &a, const QString &b,
                            const QString &c)
{
    // Joins three tables: a and b give their Name and c its Title, joined by " - ".
    QString sql = QStringLiteral("SELECT ") + table + QStringLiteral(".Id, ") + a
            + QStringLiteral(".Name || ' - ' || ") + b + QStringLiteral(".Name || ' - ' || ") + c
            + QStringLiteral(".Title FROM ") + table;
    for (const QString &joined : {a, b, c}) {
        sql += QStringLiteral(" INNER JOIN ") + joined + QStringLiteral(" ON ") + table
                + QStringLiteral(".") + joined + QStringLiteral(" = ") + joined
                + QStringLiteral(".Id ");
    }
    return sql;
}

QSqlQuery *DB::newLabelQuery(const QString &table, const QString &joined)
{
    return newQuery(labelStatement(table, joined));
}

QSqlQuery *DB::newLabelQuery3(const QString &table, const QString &a, const QString &b,
                              const QString &c)
{
    return newQuery(labelStatement3(table, a, b, c));
}

// Model factories

void DB::fetchAll(QSqlQueryModel *model)
{
    // Fetches every row, so rowCount is the real count rather than the first batch.
    while (model->canFetchMore())
        model->fetchMore();
    // A step that fails while the rows come in is kept by the query alone.
    if (model->lastError().isValid())
        noteError(model->lastError());
    else if (model->query().lastError().isValid())
        noteError(model->query().lastError());
}

QSqlQueryModel *DB::newModel(const QString &sql)
{
    // The caller owns the model. A failed statement still gives a model, empty, with the error
    // noted.
    auto *model = new QSqlQueryModel;
    QSqlQuery query(m_db);
    exec(query, sql);
    model->setQuery(query);
    fetchAll(model);
    return model;
}

QSqlQueryModel *DB::newModel(const QString &sql, const QVariant &value)
{
    auto *model = new QSqlQueryModel;
    QSqlQuery query(m_db);
    // A statement that cannot be prepared keeps its own reason; running it
    // anyway would say only that its values did not fit.
    if (query.prepare(sql)) {
        query.addBindValue(value);
        exec(query);
    } else {
        noteError(query.lastError());
    }
    model->setQuery(query);
    fetchAll(model);
    return model;
}

QSqlQueryModel *DB::newTableModel(const QString &table)
{
    return newModel(QStringLiteral("SELECT * FROM ") + table);
}

QSqlQueryModel *DB::newOrderedTableModel(const QString &table, const QString &column)
{
    // Offered for choice, so a failed read is told as a read fault as well as kept as an error.
    return offeredForChoice(newModel(QStringLiteral("SELECT * FROM ") + table
                                     + QStringLiteral(" ORDER BY ") + column),
                            table);
}

QSqlQueryModel *DB::offeredForChoice(QSqlQueryModel *model, const QString &table)
{
    // A chooser left empty or short by a failed read would say nothing.
    model->setProperty(choiceTableProperty, table);
    // The table name kept on the model lets refreshModel tell a later failure again.
    noteChoiceFault(model);
    return model;
}

void DB::noteChoiceFault(const QSqlQueryModel *model)
{
    const QString table = model->property(choiceTableProperty).toString();
    // Models never offered for choice are passed over.
    if (table.isEmpty())
        return;
    // A step that fails while the rows come in is kept by the query alone.
    const QSqlError error
            = model->lastError().isValid() ? model->lastError() : model->query().lastError();
    if (error.isValid())
        noteReadFault(QStringLiteral("The %1 records to choose from could not be read: %2")
                              .arg(table, failureReason(error)));
}

QSqlQueryModel *DB::newJoinedTableModel(const QString &table,
                                        const QList<QPair<QString, QString>> &joins,
                                        const QStringList &emptyColumns)
{
    return newModel(joinedTableStatement(table, joins, emptyColumns));
}

QString DB::joinedTableStatement(const QString &table, const QList<QPair<QString, QString>> &joins,
                                 const QStringList &emptyColumns)
{
    // Example: table T with the join (A, Name) gives SELECT T.*, A.Name AS 'A Name' FROM T INNER
    // JOIN A ON T.A = A.Id. Rows whose link is null are left out by the inner join.
    QString columns = table + QStringLiteral(".*");
    if (!emptyColumns.isEmpty()) {
        // The table's own columns in their order, so column numbers stay.
        QStringList list;
        QSqlQuery info(m_db);
        if (exec(info, QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"))) {
            while (info.next()) {
                const QString name = info.value(1).toString();
                // Column 1 of table_info is the column's name; listed empty columns read as NULL
                // in their own place.
                list << (emptyColumns.contains(name) ? QStringLiteral("NULL AS ") + name
                                                     : table + QLatin1Char('.') + name);
            }
        }
        // Without the table's columns the statement fails as the plain one
        // would, and says why.
        if (!list.isEmpty())
            columns = list.join(QStringLiteral(", "));
    }
    QString sql = QStringLiteral("SELECT ") + columns;
    for (const auto &join : joins) {
        sql += QStringLiteral(", ") + join.first + QStringLiteral(".") + join.second
                + QStringLiteral(" AS '") + join.first + QStringLiteral(" ") + join.second
                + QStringLiteral("'");
    }
    sql += QStringLiteral(" FROM ") + table;
    for (const auto &join : joins) {
        sql += QStringLiteral(" INNER JOIN ") + join.first + QStringLiteral(" ON ") + table
                + QStringLiteral(".") + join.first + QStringLiteral(" = ") + join.first
                + QStringLiteral(".Id");
    }
    return sql;
}

QSqlQueryModel *DB::newIdNameModel(const QString &table, const QString &joined,
                                   const QString &field)
{
    // Rows of Id and "joined Name - field", offered for choice under the table's name.
    return offeredForChoice(newModel(QStringLiteral("SELECT ") + table + QStringLiteral(".Id, ")
                                     + joined + QStringLiteral(".Name || ' - ' || ") + table
                                     + QStringLiteral(".") + field + QStringLiteral(" FROM ")
                                     + table + QStringLiteral(" INNER JOIN ") + joined
                                     + QStringLiteral(" ON ") + table + QStringLiteral(".") + joined
                                     + QStringLiteral(" = ") + joined + QStringLiteral(".Id")),
                            table);
}

// Prepares the model's last statement again with its bound values and refetches every row. It
// tells a failed read again when the model is offered for choice.
void DB::refreshModel(QSqlQueryModel *model)
{
    // Re-run the statement with the values it was bound to, if any.
    QSqlQuery query(m_db);
    const QSqlQuery last = model->query();
    if (query.prepare(last.lastQuery())) {
        const QVariantList bound = last.boundValues().values();
        for (const QVariant &value : bound)
            query.addBindValue(value);
        exec(query);
    } else {
        noteError(query.lastError());
    }
    // The model takes the new query even when it failed, and then shows no rows.
    model->setQuery(query);
    fetchAll(model);
    noteChoiceFault(model);
}

// Prepared statements

DB::SharedQuery DB::preparedStatement(const QString &sql, bool *prepared)
{
    // Each SQL text has its own pool: an idle statement is reused, otherwise a new one is
    // prepared. At most maxStatementsPerText per text stay pooled; further ones are used once and
    // freed by their last holder.
    QVector<std::shared_ptr<CachedStatement>> &pool = m_statements[sql];
    std::shared_ptr<CachedStatement> statement;
    for (const std::shared_ptr<CachedStatement> &candidate : qAsConst(pool)) {
        if (!candidate->busy) {
            statement = candidate;
            break;
        }
    }
    if (!statement) {
        statement = std::make_shared<CachedStatement>(m_db);
        // Rows are read once, in order: none is kept behind the current one.
        statement->query.setForwardOnly(true);
        statement->prepared = statement->query.prepare(sql);
        ++m_preparedCount;
        // A failed preparation is noted and still handed out, with prepared false. A pool left
        // empty is removed, so the text keeps no entry.
        if (!statement->prepared) {
            noteError(statement->query.lastError());
            if (pool.isEmpty())
                m_statements.remove(sql);
        } else if (pool.size() < maxStatementsPerText) {
            pool.append(statement);
        }
    }
    *prepared = statement->prepared;
    statement->busy = true;
    // Let go by its last holder: finished, so it holds no read and takes
    // its next values afresh.
    return SharedQuery(&statement->query, [statement](QSqlQuery *query) {
        query->finish();
        statement->busy = false;
    });
}

// Callers tell success by isActive on the returned query.
DB::SharedQuery DB::cachedQuery(const QString &sql, const QVariantList &values)
{
    bool prepared = false;
    SharedQuery query = preparedStatement(sql, &prepared);
    // The reason it could not be prepared stays the one told.
    if (!prepared)
        return query;
    // Values bind by position, the first value to the first mark.
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    exec(*query);
    return query;
}

// One cached statement serves every id.
DB::SharedQuery DB::cachedRowQuery(const QString &table, int id)
{
    return cachedQuery(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE Id = ?"),
                       {id});
}

DB::SharedQuery DB::cachedChildQuery(const QString &childTable, const QString &parentColumn,
                                     int parentId, const QString &orderColumn)
{
    // Tried in turn: the listed child rows of a library without temporary indexes, then a
    // temporary key table, then a list made while scans are being counted, and last a plain
    // statement.
    if (const ChildRows *rows = listedChildRows(childTable, parentColumn))
        return listedChildQuery({QStringLiteral("*")}, childTable, *rows, parentId, orderColumn);
    bool scanned = false;
    if (!temporaryChildKeys(childTable, parentColumn, &scanned).isEmpty()) {
        return cachedChildColumnsQuery({QStringLiteral("*")}, childTable, parentColumn, parentId,
                                       orderColumn);
    }
    if (const ChildRows *rows = scanned ? scannedChildRows(childTable, parentColumn) : nullptr)
        return listedChildQuery({QStringLiteral("*")}, childTable, *rows, parentId, orderColumn);
    // Plain lookup: the parent is bound, so one text serves every parent.
    QString sql = QStringLiteral("SELECT * FROM ") + childTable + QStringLiteral(" WHERE ")
            + childTable + QStringLiteral(".") + parentColumn + QStringLiteral(" = ?");
    if (!orderColumn.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderColumn;
    return cachedQuery(sql, {parentId});
}

namespace {

// Example: table T with Id and NULL AS Drawing gives "T.Id, NULL AS Drawing".
QString qualified(const QString &table, const QStringList &columns)
{
    QStringList list;
    // An expression (NULL AS Drawing) stands as it is.
    for (const QString &column : columns)
        list << (column.contains(QLatin1Char(' ')) ? column : table + QLatin1Char('.') + column);
    return list.join(QStringLiteral(", "));
}

} // namespace

// Like cachedChildQuery for chosen columns, but without the listed rows of a read-write library.
DB::SharedQuery DB::cachedChildColumnsQuery(const QStringList &columns, const QString &childTable,
                                            const QString &parentColumn, int parentId,
                                            const QString &orderColumn)
{
    bool scanned = false;
    const QString keys = temporaryChildKeys(childTable, parentColumn, &scanned);
    if (const ChildRows *rows = scanned ? scannedChildRows(childTable, parentColumn) : nullptr)
        return listedChildQuery(columns, childTable, *rows, parentId, orderColumn);
    QString sql;
    // Without a key table the columns go in unqualified, as given.
    if (keys.isEmpty()) {
        sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
                + QStringLiteral(" FROM ") + childTable + QStringLiteral(" WHERE ") + parentColumn
                + QStringLiteral(" = ?");
        if (!orderColumn.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + orderColumn;
    } else {
        // The CROSS JOIN keeps SQLite from reordering the join, so the key table, with its
        // (Parent, Row) index, drives the lookup.
        sql = QStringLiteral("SELECT %1 FROM temp.%2 AS ChildKeys CROSS JOIN %3 ON %3.Id = "
                             "ChildKeys.Row WHERE ChildKeys.Parent = ?")
                      .arg(qualified(childTable, columns), quotedName(keys), childTable);
        if (!orderColumn.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + childTable + QLatin1Char('.') + orderColumn;
    }
    return cachedQuery(sql, {parentId});
}

const DB::ChildRows *DB::scannedChildRows(const QString &table, const QString &column)
{
    // Each table and column is scanned once; later calls return the kept list until m_childRows is
    // cleared.
    const QString key = table + QLatin1Char('.') + column;
    const auto known = m_childRows.constFind(key);
    if (known != m_childRows.constEnd())
        return &known.value();
    sqlite3 *connection = sqliteHandle(m_db);
    // Whether json_each works is learned once. Without it no list is made, and the caller falls
    // back.
    if (m_jsonLists < 0) {
        QSqlQuery probe(m_db);
        m_jsonLists = probe.exec(QStringLiteral("SELECT value FROM json_each('[1]')"))
                        && probe.next() && probe.value(0).toInt() == 1
                ? 1
                : 0;
    }
    if (!connection || m_jsonLists != 1)
        return nullptr;
    // One read of the parent column; a lookup then reads its rows by id.
    const QByteArray sql = QStringLiteral("SELECT %1, Id FROM main.%2 WHERE %1 IS NOT NULL")
                                   .arg(quotedName(column), quotedName(table))
                                   .toUtf8();
    // Prepared through SQLite itself, and finalized on every path.
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql.constData(), sql.size() + 1, &statement, nullptr)
                != SQLITE_OK
        || !statement) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    ChildRows rows;
    int result;
    const ScanPageCache cache(connection);
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        // Only what "Parent = id" finds: whole numbers.
        const int type = sqlite3_column_type(statement, 0);
        const double parent = sqlite3_column_double(statement, 0);
        // Example: a parent stored as 3.0 counts as 3. A value of 3.5, a text, or a value beyond
        // int range is left out.
        if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && parent == qint64(parent)
            && parent >= INT_MIN && parent <= INT_MAX)
            rows.emplace_back(int(parent), sqlite3_column_int(statement, 1));
    }
    sqlite3_finalize(statement);
    // What cannot be read is left to the plain lookup, which tells it.
    if (result != SQLITE_DONE)
        return nullptr;
    // Sorted by parent, then row id, so one parent's rows lie together in id order for
    // lower_bound.
    std::sort(rows.begin(), rows.end());
    return &m_childRows.insert(key, std::move(rows)).value();
}

// Used only when m_listedChildRows is nonzero, for a library without temporary indexes, outside a
// transaction.
const DB::ChildRows *DB::listedChildRows(const QString &table, const QString &column)
{
    // The temporary child keys keep their own lists.
    if (m_listedChildRows == 0 || m_temporaryChildIndexes || m_transactionDepth > 0 || !isOpen())
        return nullptr;
    const ChangeStamp stamp = changeStamp();
    if (!stamp.isValid())
        return nullptr;
    // A file changed since the last call drops every kept list.
    if (stamp != m_listedStamp) {
        m_childRows.clear();
        m_listedStamp = stamp;
    }
    QSqlQuery schema(m_db);
    const int version = schema.exec(QStringLiteral("PRAGMA schema_version")) && schema.next()
            ? schema.value(0).toInt()
            : -1;
    schema.finish();
    // Which columns have an index is remembered per schema version; a changed schema forgets it.
    if (version != m_unlistedColumnsSchema) {
        m_unlistedColumns.clear();
        m_unlistedColumnsSchema = version;
    }
    const QString key = table + QLatin1Char('.') + column;
    auto leading = m_unlistedColumns.find(key);
    if (leading == m_unlistedColumns.end())
        leading = m_unlistedColumns.insert(
                key, indexesLeadWith(table, {column}) || !rowsKeyedById(table));
    // A column an index leads with, or a table not keyed by Id, uses the plain lookup.
    if (leading.value())
        return nullptr;
    return scannedChildRows(table, column);
}

DB::SharedQuery DB::listedChildQuery(const QStringList &columns, const QString &childTable,
                                     const ChildRows &rows, int parentId,
                                     const QString &orderColumn)
{
    QByteArray ids = "[";
    // Example: rows (1,4), (2,7), (2,9), (3,2) and parent 2 give "[7,9]"; a parent with no rows
    // gives "[]".
    for (auto row = std::lower_bound(rows.begin(), rows.end(), std::make_pair(parentId, INT_MIN));
         row != rows.end() && row->first == parentId; ++row) {
        if (ids.size() > 1)
            ids += ',';
        ids += QByteArray::number(row->second);
    }
    ids += ']';
    // The rows in id order, as a temporary index gives them.
    QString sql = QStringLiteral("SELECT %1 FROM json_each(?) AS ChildKeys CROSS JOIN %2 ON %2.Id "
                                 "= ChildKeys.value")
                          .arg(qualified(childTable, columns), childTable);
    if (!orderColumn.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + childTable + QLatin1Char('.') + orderColumn;
    // The list is bound as one text, so the statement is the same for every parent and stays
    // cached.
    return cachedQuery(sql, {QString::fromLatin1(ids)});
}

DB::SharedQuery DB::listedChildQueryThrough(const QString &childTable, const ChildRows &joinRows,
                                            const ChildRows &childRows, int parentId)
{
    QByteArray ids = "[";
    // For each join row of the parent, in id order, its child rows follow. Join rows (5,10) and
    // (5,11) with child rows (10,3), (11,1), (11,2) give "[3,1,2]" for parent 5.
    for (auto join
         = std::lower_bound(joinRows.begin(), joinRows.end(), std::make_pair(parentId, INT_MIN));
         join != joinRows.end() && join->first == parentId; ++join) {
        for (auto row = std::lower_bound(childRows.begin(), childRows.end(),
                                         std::make_pair(join->second, INT_MIN));
             row != childRows.end() && row->first == join->second; ++row) {
            if (ids.size() > 1)
                ids += ',';
            ids += QByteArray::number(row->second);
        }
    }
    ids += ']';
    // In the order of the list, as the ordered join gives them.
    return cachedQuery(QStringLiteral("SELECT %1.* FROM json_each(?) AS ChildKeys CROSS JOIN %1 ON "
                                      "%1.Id = ChildKeys.value")
                               .arg(childTable),
                       {QString::fromLatin1(ids)});
}

// Child rows reached through a join table: the join rows whose parentColumn is the parent, then
// the child rows whose childColumn is one of their Ids, each row at most once.
DB::SharedQuery DB::cachedChildQueryThrough(const QString &childTable, const QString &childColumn,
                                            const QString &joinTable, const QString &parentColumn,
                                            int parentId)
{
    bool joinScanned = false;
    bool childScanned = false;
    const QString joinKeys = temporaryChildKeys(joinTable, parentColumn, &joinScanned);
    const QString childKeys = temporaryChildKeys(childTable, childColumn, &childScanned);
    // Both sides are still counting scans and neither has a key table, so the two lists make the
    // id list.
    if (joinKeys.isEmpty() && childKeys.isEmpty() && joinScanned && childScanned) {
        const ChildRows *joinRows = scannedChildRows(joinTable, parentColumn);
        const ChildRows *childRows = joinRows ? scannedChildRows(childTable, childColumn) : nullptr;
        if (childRows)
            return listedChildQueryThrough(childTable, *joinRows, *childRows, parentId);
    }
    // Only one side counted a scan. The plain join spells out its order, so rows come as the lists
    // would give them.
    if (joinKeys.isEmpty() && childKeys.isEmpty() && (joinScanned || childScanned)) {
        // Without an index the plan is SQLite's choice: the order is told.
        return cachedQuery(QStringLiteral("SELECT DISTINCT %1.* FROM %3 INNER JOIN %1 ON %1.%2 = "
                                          "%3.Id WHERE %3.%4 = ? ORDER BY %3.Id, %1.Id;")
                                   .arg(childTable, childColumn, joinTable, parentColumn),
                           {parentId});
    }
    // With no key table and no scan being counted, the plain join is left to SQLite.
    if (joinKeys.isEmpty() && childKeys.isEmpty()) {
        return cachedQuery(
                QStringLiteral("SELECT DISTINCT %1.* FROM %1 INNER JOIN %3 ON %1.%2 = %3.Id "
                               "WHERE %3.%4 = ?;")
                        .arg(childTable, childColumn, joinTable, parentColumn),
                {parentId});
    }
    // The join rows in id order, then each one's child rows in id order.
    QString sql = QStringLiteral("SELECT DISTINCT %1.* FROM ").arg(childTable);
    // A side with a key table is read through it; the other side is read through its own table.
    QString joinId;
    if (joinKeys.isEmpty()) {
        sql += joinTable;
        joinId = joinTable + QStringLiteral(".Id");
    } else {
        sql += QStringLiteral("temp.%1 AS JoinKeys").arg(quotedName(joinKeys));
        joinId = QStringLiteral("JoinKeys.Row");
    }
    if (childKeys.isEmpty()) {
        sql += QStringLiteral(" CROSS JOIN %1 ON %1.%2 = %3").arg(childTable, childColumn, joinId);
    } else {
        sql += QStringLiteral(" CROSS JOIN temp.%1 AS ChildKeys ON ChildKeys.Parent = %2 "
                              "CROSS JOIN %3 ON %3.Id = ChildKeys.Row")
                       .arg(quotedName(childKeys), joinId, childTable);
    }
    // The parent is bound against the key table when the join side has one.
    sql += joinKeys.isEmpty() ? QStringLiteral(" WHERE %1.%2 = ?;").arg(joinTable, parentColumn)
                              : QStringLiteral(" WHERE JoinKeys.Parent = ?;");
    return cachedQuery(sql, {parentId});
}

void DB::setTemporaryChildIndexes(bool on)
{
    // Turning off drops every temporary key table at once; turning on builds them only as lookups
    // need them.
    if (!on)
        dropTemporaryChildKeys();
    m_temporaryChildIndexes = on;
}

void DB::dropTemporaryChildKeys()
{
    if (isOpen()) {
        for (const QString &name : qAsConst(m_childKeys)) {
            // Empty names mark lookups that use the plain statement; they have no table to drop.
            if (name.isEmpty())
                continue;
            // One still being read stays until the connection closes; the
            // next ones have names of their own.
            QSqlQuery drop(m_db);
            drop.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quotedName(name)));
        }
    }
    m_childKeys.clear();
    m_childScans.clear();
    m_childRows.clear();
    ++m_childKeysGeneration;
}

// True only when each given column, compared in lower case, leads some index that is not partial.
// Example: for A and B, one index leading with A and one leading with B give a count of 2, which
// matches.
bool DB::indexesLeadWith(const QString &table, const QStringList &columns)
{
    if (!isOpen() || columns.isEmpty())
        return false;
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT COUNT(DISTINCT lower(i.name)) FROM pragma_index_list(?) "
                                 "AS l, pragma_index_info(l.name) AS i WHERE i.seqno = 0 AND "
                                 "l.partial = 0 AND lower(i.name) IN (%1)")
                          .arg(marks.join(QStringLiteral(", "))));
    query.addBindValue(table);
    for (const QString &column : columns)
        query.addBindValue(column.toLower());
    return query.exec() && query.next() && query.value(0).toInt() == columns.size();
}

bool DB::rowsKeyedById(const QString &table)
{
    QSqlQuery check(m_db);
    // True only for a single primary-key column named Id, in any case, and declared INTEGER, which
    // makes it SQLite's rowid.
    check.prepare(QStringLiteral(
            "SELECT COUNT(*) = 1 AND SUM(name = 'Id' COLLATE NOCASE AND upper(type) = "
            "'INTEGER') = 1 FROM pragma_table_info(?) WHERE pk > 0"));
    check.addBindValue(table);
    return check.exec() && check.next() && check.value(0).toInt() == 1;
}

// Returns the name of a temporary table of (Parent, Row) pairs with its index, or an empty text
// for the plain lookup. *scanned is true while a lookup is among the first m_childScansBeforeIndex
// of its key; those return empty, and the next one builds the table. With that count at 2, the
// first two lookups scan and the third builds.
QString DB::temporaryChildKeys(const QString &table, const QString &column, bool *scanned)
{
    if (scanned)
        *scanned = false;
    // Temporary tables made inside a transaction would go with its rollback.
    if (!m_temporaryChildIndexes || m_transactionDepth > 0 || !isOpen())
        return QString();
    // Nothing can change the file while it is being read.
    if ((!m_childKeys.isEmpty() || !m_childScans.isEmpty()) && m_readingDepth == 0
        && changeStamp() != m_childKeysStamp)
        dropTemporaryChildKeys();
    const QString key = table + QLatin1Char('.') + column;
    const auto known = m_childKeys.constFind(key);
    if (known != m_childKeys.constEnd())
        return known.value();

    auto scans = m_childScans.find(key);
    if (scans == m_childScans.end()) {
        // Lookups by a column an index of the file leads with are quick as
        // they are; the temporary rows name their rows by Id, which must be
        // the table's one key.
        if (indexesLeadWith(table, {column}) || !rowsKeyedById(table)) {
            // The empty name is kept, so the two checks run once per key.
            m_childKeys.insert(key, QString());
            m_childKeysStamp = changeStamp();
            return QString();
        }
        scans = m_childScans.insert(key, 0);
        m_childKeysStamp = changeStamp();
    }
    if (scans.value() < m_childScansBeforeIndex) {
        ++scans.value();
        if (scanned)
            *scanned = true;
        return QString();
    }

    m_childRows.remove(key);
    // The generation in the name keeps a table still being read from clashing with its rebuilt
    // successor.
    QString name
            = QStringLiteral("ChildKeys%1_%2_%3").arg(m_childKeysGeneration).arg(table, column);
    QSqlQuery build(m_db);
    // Copies the whole column at once, then indexes it by (Parent, Row), so a lookup reads one
    // parent's rows in id order.
    const bool made
            = build.exec(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2 AS Parent, Id AS "
                                        "Row FROM main.%3")
                                 .arg(quotedName(name), quotedName(column), quotedName(table)))
            && build.exec(
                    QStringLiteral("CREATE INDEX temp.%1 ON %2 (Parent, Row)")
                            .arg(quotedName(name + QStringLiteral("_Index")), quotedName(name)));
    if (made) {
        ++m_temporaryChildIndexesMade;
    } else {
        // The plain lookup then reads the table and tells what fails.
        build.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quotedName(name)));
        // A failed build is kept as an empty name, so this key uses the plain lookup from then on.
        name.clear();
    }
    m_childKeys.insert(key, name);
    m_childKeysStamp = changeStamp();
    return name;
}

bool DB::beginReading()
{
    // Nested calls only count; only the outermost endReading ends the read transaction.
    if (m_readingDepth > 0) {
        ++m_readingDepth;
        return true;
    }
    if (m_transactionDepth > 0 || !isOpen())
        return false;
    sqlite3 *connection = sqliteHandle(m_db);
    // Refused when a transaction is already open on the connection. False means reads go on
    // without the shared lock.
    if (!connection || !sqlite3_get_autocommit(connection))
        return false;
    // Without it every statement reads as before: a failure here is no
    // library's error.
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("BEGIN")))
        return false;
    // The first read takes the lock; the stamp read under it holds until
    // the end.
    if (!query.exec(QStringLiteral("PRAGMA schema_version"))) {
        query.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    query.finish();
    m_readingDepth = 1;
    // Key tables made before the file changed are dropped here, under the lock.
    if ((!m_childKeys.isEmpty() || !m_childScans.isEmpty()) && changeStamp() != m_childKeysStamp)
        dropTemporaryChildKeys();
    return true;
}

void DB::endReading()
{
    if (m_readingDepth <= 0 || --m_readingDepth > 0)
        return;
    sqlite3 *connection = sqliteHandle(m_db);
    // Only the key names are forgotten here; the scan counts and lists stay.
    if (!connection || sqlite3_get_autocommit(connection)) {
        // SQLite ended it after a failure, and the temporary tables made
        // in it with it.
        m_childKeys.clear();
        ++m_childKeysGeneration;
        return;
    }
    QSqlQuery query(m_db);
    // A failed commit is rolled back, and the key tables made in it go too.
    if (!query.exec(QStringLiteral("COMMIT"))) {
        query.exec(QStringLiteral("ROLLBACK"));
        m_childKeys.clear();
        ++m_childKeysGeneration;
    }
}

// Model row lookups

int DB::findRow(const QAbstractItemModel *model, int id)
{
    if (!model || model->rowCount() == 0)
        return -1;
    // Compares the display value in column 0 with the id and returns the first matching row.
    // Returns -1 when none matches or the model is empty.
    const QModelIndexList hits = model->match(model->index(0, 0), Qt::DisplayRole, id, 1,
                                              Qt::MatchExactly | Qt::MatchWrap);
    return hits.isEmpty() ? -1 : hits.first().row();
}

int DB::getModelRowId(const QAbstractItemModel *model, int row)
{
    if (!model || row < 0 || row >= model->rowCount())
        return 0;
    // Column 0 is read as the row's id; a row out of range gives 0.
    return model->data(model->index(row, 0)).toInt();
}

} // namespace KestrinLab
