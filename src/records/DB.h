#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlQuery;
class QSqlQueryModel;
class QAbstractItemModel;

namespace KestrinLab {

// What a transaction tells the records whose ids it changed once it ends.
class TransactionParticipant
{
public:
    // An undone change gives back the id the record had before.
    virtual void idChangeSettled(bool undone, int previousId) = 0;
    // The outermost transaction it waited for ended, after every id change
    // of it was settled.
    virtual void transactionEnded(bool undone) { (void)undone; }

protected:
    ~TransactionParticipant() = default;
};

// The one door to a library file. Table and column names are the program's
// own constants written into the statements; every value is bound.
class DB
{
public:
    enum OpenResult { Opened = 0, CannotOpen = 1, FileMissing = 2 };

    DB();
    virtual ~DB();

    // Connection and file
    // A library opened read-only takes no write: SQLite refuses it.
    int open(const QString &fileName, bool readOnly = false);
    bool isReadOnly() const { return m_readOnly; }
    bool create(const QString &fileName);
    void close();
    bool isOpen() const;
    QString fileName() const;
    QString filePath() const;
    // The last failure; inside a transaction, its first failure.
    QSqlError lastError() const;
    // True once a statement failed because the library's file is damaged
    // (also when open() refused a damaged file).
    bool isCorrupt() const;
    // Records a failure seen on a query this DB made (reading rows, say).
    void noteError(const QSqlError &error);

    // Damage met while records were read (a statement that failed, a row
    // that is missing, a value that is no id), one sentence each. Records
    // take the faults noted during their load; whoever tells the curator
    // takes those not told yet. The listener runs for every fault noted.
    void noteReadFault(const QString &reason);
    int readFaultCount() const { return int(m_readFaults.size()); }
    QStringList readFaultsSince(int mark) const;
    QStringList takeUntoldReadFaults();
    void setReadFaultListener(const std::function<void()> &listener);
    bool vacuum();
    // From now on a statement still running this many milliseconds later is
    // interrupted (it fails as any other); 0 lets statements run.
    void setStatementDeadline(int milliseconds);

    // Compares sqlite_master with the structure a new library has. Objects
    // beside it that run code (triggers, views) go to foreign; objects
    // standing in place of one of its tables, or such a table lacking one of
    // its columns, go to misplaced. False when sqlite_master cannot be read.
    bool checkSchema(QStringList *foreign, QStringList *misplaced);
    QSqlDatabase database() const { return m_db; }

    // Nested transactions: only the outermost begin and end reach SQL.
    bool beginTransaction();
    bool endTransaction();
    bool rollBackTransaction();
    int depth() const { return m_transactionDepth; }

    // Library structure
    bool createStruct();
    int structVersion();
    bool updateStruct(int fromVersion);
    // Foreign-key columns that lead no index of their table, as (table,
    // column) pairs in table order; ok is false when the tables could not
    // be listed.
    QList<QPair<QString, QString>> missingIndexes(bool *ok = nullptr);
    // Adds an index on every foreign-key column that has none, so finding a
    // record's children and checking references on delete does not read
    // whole tables; all or none, in one transaction. Libraries stay readable
    // by anything that reads them. progress(done, total) follows each index.
    // The number added, or -1 when it failed (nothing is added then).
    int ensureIndexes(const std::function<void(int done, int total)> &progress = {});

    // How far the library's file has changed: the rows changed through this
    // connection and the file's own change counter, which every committed
    // write of any program moves. Equal stamps mean nothing changed between
    // them. Runs no statement (only a library in WAL mode asks SQLite for
    // its data version).
    struct ChangeStamp
    {
        qint64 ownChanges = -1;
        qint64 fileChanges = -1;
        bool operator==(const ChangeStamp &other) const
        {
            return ownChanges == other.ownChanges && fileChanges == other.fileChanges;
        }
        bool operator!=(const ChangeStamp &other) const { return !(*this == other); }
        bool isValid() const { return ownChanges >= 0 && fileChanges >= 0; }
    };
    ChangeStamp changeStamp();
    // The stamp at which every table of the file was last read through and
    // found whole (an import's check of its source); invalid before.
    void setReadThroughAt(const ChangeStamp &stamp) { m_readThroughAt = stamp; }
    ChangeStamp readThroughAt() const { return m_readThroughAt; }

    // Row operations
    bool exists(const QString &table, const QString &column, const QVariant &value);
    bool existsPair(const QString &table, const QString &column1, const QVariant &value1,
                    const QString &column2, const QVariant &value2);
    int findId(const QString &table, const QString &column, const QVariant &value);
    int count(const QString &table);
    bool tableExists(const QString &name);
    int insertRow(const QString &table, const QHash<QString, QVariant> &values);
    bool updateRow(const QString &table, int id, const QHash<QString, QVariant> &values);
    bool removeRow(const QString &table, int id);
    // Empty the tables in the order given; false once a statement failed
    // (the others still run).
    bool clearTables(const QStringList &tables);
    // The same with foreign keys not checked between the statements: off
    // outside a transaction, deferred to the commit inside one.
    bool clearTablesWithoutFK(const QStringList &tables);

    // Query factories: the caller owns and deletes what they return.
    QSqlQuery *newEmptyQuery();
    QSqlQuery *newQuery(const QString &sql);
    QSqlQuery *newTableQuery(const QString &table);
    QSqlQuery *newRowQuery(const QString &table, int id);
    QSqlQuery *newChildQuery(const QString &childTable, const QString &parentColumn, int parentId);
    QSqlQuery *newOrderedChildQuery(const QString &childTable, const QString &parentColumn,
                                    int parentId, const QString &orderColumn);
    QSqlQuery *newLabelQuery(const QString &table, const QString &joined);
    // The statements of the two label queries.
    static QString labelStatement(const QString &table, const QString &joined);
    static QString labelStatement3(const QString &table, const QString &a, const QString &b,
                                   const QString &c);
    QSqlQuery *newLabelQuery3(const QString &table, const QString &a, const QString &b,
                              const QString &c);

    // Model factories: every row is fetched before the model is handed out.
    QSqlQueryModel *newModel(const QString &sql);
    QSqlQueryModel *newModel(const QString &sql, const QVariant &value);
    QSqlQueryModel *newTableModel(const QString &table);
    // The rows a record chooser offers. A read of them that fails, here or
    // in refreshModel, is noted as a read fault naming the table.
    QSqlQueryModel *newOrderedTableModel(const QString &table, const QString &column);
    // The table's columns and the joined ones; columns named in emptyColumns
    // keep their place but read as NULL, so a list does not carry large
    // values it never shows.
    QSqlQueryModel *newJoinedTableModel(const QString &table,
                                        const QList<QPair<QString, QString>> &joins,
                                        const QStringList &emptyColumns = QStringList());
    // Its statement: the table's columns in their order (those in
    // emptyColumns read as NULL), then each joined column as "Table Column",
    // over inner joins on Table.Id. Lists the table's columns with one PRAGMA
    // when emptyColumns is not empty.
    QString joinedTableStatement(const QString &table, const QList<QPair<QString, QString>> &joins,
                                 const QStringList &emptyColumns = QStringList());
    // A chooser's rows too: its failed reads are noted the same way.
    QSqlQueryModel *newIdNameModel(const QString &table, const QString &joined,
                                   const QString &field);
    void refreshModel(QSqlQueryModel *model);

    static int findRow(const QAbstractItemModel *model, int id);
    static int getModelRowId(const QAbstractItemModel *model, int row);

    // A record whose id changed (an insert or a delete) inside the open
    // transaction; a rollback gives it back the id it had before.
    void noteIdChange(TransactionParticipant *participant, int previousId);
    void forgetIdChange(TransactionParticipant *participant);
    // The participant is told once when the open transaction ends, however
    // often it asks; one destroyed before must forget it. A participant told
    // may destroy others that wait: they are not told.
    void awaitTransactionEnd(TransactionParticipant *participant);
    void forgetTransactionEnd(TransactionParticipant *participant);
    // Runs the action once the open transaction is committed (at once when
    // none is open); a rollback drops it.
    void afterCommit(const std::function<void()> &action);

    // Runs one statement on the given query and keeps its error when it fails.
    bool exec(QSqlQuery &query, const QString &sql);
    bool exec(QSqlQuery &query);

    // Statements prepared once per connection and text, then bound and run
    // again for each use: a record's row, its child rows, the inserts and
    // updates of the saves. The query handed out is its holder's (and of
    // the copies of the pointer) until the last of them lets it go; a use
    // of the same text meanwhile gets a statement of its own. Closing or
    // changing the library empties the cache.
    using SharedQuery = std::shared_ptr<QSqlQuery>;
    SharedQuery cachedQuery(const QString &sql, const QVariantList &values);
    // Statements prepared and insert texts built on this DB so far (a new
    // text, or a text already in use), for tests that count the work.
    int preparedCount() const { return m_preparedCount; }
    int insertTextsBuilt() const { return m_insertTextsBuilt; }
    SharedQuery cachedRowQuery(const QString &table, int id);
    SharedQuery cachedChildQuery(const QString &childTable, const QString &parentColumn,
                                 int parentId, const QString &orderColumn = QString());
    // The same rows with only the columns named.
    SharedQuery cachedChildColumnsQuery(const QStringList &columns, const QString &childTable,
                                        const QString &parentColumn, int parentId,
                                        const QString &orderColumn = QString());
    // The distinct rows of childTable whose childColumn names a row of
    // joinTable whose parentColumn holds parentId (a morphology's links
    // through its regions).
    SharedQuery cachedChildQueryThrough(const QString &childTable, const QString &childColumn,
                                        const QString &joinTable, const QString &parentColumn,
                                        int parentId);

    // Each column leads an index of the file's table (not a partial one):
    // rows found by it are found without reading the table.
    bool indexesLeadWith(const QString &table, const QStringList &columns);

    // For a library read as it is (an import's source): child rows looked
    // up by a column that no index of the file leads with are found through
    // a temporary index of that column, kept in the connection's temporary
    // store and never in the file. Each is made on its first use outside a
    // transaction and made again once the file changed. On for a library
    // opened read-only, off for one opened writable.
    void setTemporaryChildIndexes(bool on);
    bool hasTemporaryChildIndexes() const { return m_temporaryChildIndexes; }
    // The first `lookups` reads of each such column go without the index
    // (0: it is made at the first read): one read of the column's (parent,
    // id) pairs, kept in memory, serves them, which for the children of a
    // few parents is cheaper than making the index. The rows come in the
    // same order either way.
    void setChildScansBeforeIndex(int lookups) { m_childScansBeforeIndex = lookups; }
    // How many temporary child indexes this connection made.
    int temporaryChildIndexesMade() const { return m_temporaryChildIndexesMade; }
    // While on (it nests), child rows looked up by a column that no index
    // of the file leads with come from one read of the column's (parent,
    // id) pairs, kept until the file changes, in the order a lookup gives
    // them: the patterns of a wild type's cards read each table once, not
    // once per card. Outside a transaction only; off, lookups read as
    // before.
    void beginListedChildRows() { ++m_listedChildRows; }
    void endListedChildRows() { m_listedChildRows = std::max(0, m_listedChildRows - 1); }

    // A long read of a library that is not written through this connection
    // (an import's source): one read transaction instead of a lock, a look
    // at the file and a check of its stamp around every statement. Nests;
    // outside a write transaction only. Other programs cannot write the
    // file until the outermost endReading(), which writes nothing.
    bool beginReading();
    void endReading();
    bool isReading() const { return m_readingDepth > 0; }

private:
    struct CachedStatement;
    SharedQuery preparedStatement(const QString &sql, bool *prepared);
    QString insertText(const QString &table, const QHash<QString, QVariant> &values,
                       QVariantList *bound);

    // The temporary table of (Parent, Row) pairs of a child table by its
    // parent column, or an empty name when the file's own index serves or
    // none could be made, or (with *scanned set) while the table is still
    // scanned for its first lookups.
    QString temporaryChildKeys(const QString &table, const QString &column,
                               bool *scanned = nullptr);
    // While a column is scanned: its (parent, row) pairs in order, read
    // once; null when they cannot be read or listed.
    using ChildRows = std::vector<std::pair<int, int>>;
    const ChildRows *scannedChildRows(const QString &table, const QString &column);
    // Whether Id is the table's one key, an integer: listed and temporary
    // rows name their rows by it.
    bool rowsKeyedById(const QString &table);
    // The listed pairs of a column no index leads with, while listed child
    // rows are on; null otherwise.
    const ChildRows *listedChildRows(const QString &table, const QString &column);
    SharedQuery listedChildQuery(const QStringList &columns, const QString &childTable,
                                 const ChildRows &rows, int parentId, const QString &orderColumn);
    // The child rows of a parent's join rows, join row by join row, each
    // one's in id order.
    SharedQuery listedChildQueryThrough(const QString &childTable, const ChildRows &joinRows,
                                        const ChildRows &childRows, int parentId);
    void dropTemporaryChildKeys();

    void fetchAll(QSqlQueryModel *model);
    QSqlQueryModel *offeredForChoice(QSqlQueryModel *model, const QString &table);
    void noteChoiceFault(const QSqlQueryModel *model);
    bool finishTransaction(bool commit);
    void settleIdChanges(bool undone);

    static int progress(void *self);

    QSqlDatabase m_db;
    bool m_readOnly = false;
    qint64 m_deadline = 0;
    int m_transactionDepth = 0;
    bool m_rollbackOnly = false;
    bool m_failedInTransaction = false;
    QSqlError m_error;
    bool m_corrupt = false;
    QList<QPair<TransactionParticipant *, int>> m_idChanges;
    QList<TransactionParticipant *> m_awaitingEnd;
    QList<std::function<void()>> commitActions;
    QStringList m_readFaults;
    int m_readFaultsTold = 0;
    std::function<void()> m_readFaultListener;
    QHash<QString, QVector<std::shared_ptr<CachedStatement>>> m_statements;
    int m_preparedCount = 0;
    // Per table: its schema and the insert text of each set of its columns.
    struct InsertTexts;
    QHash<QString, std::shared_ptr<InsertTexts>> m_insertTexts;
    int m_insertTextsBuilt = 0;
    bool m_temporaryChildIndexes = false;
    // "table.column" to the temporary table that indexes it ("" when none
    // is needed or could be made), valid while the file's stamp holds.
    QHash<QString, QString> m_childKeys;
    // Columns that need a temporary index, by the lookups scanned so far.
    QHash<QString, int> m_childScans;
    QHash<QString, ChildRows> m_childRows;
    // Whether this SQLite lists ids as JSON (json_each); -1 before asked.
    int m_jsonLists = -1;
    int m_childScansBeforeIndex = 0;
    int m_listedChildRows = 0;
    // Whether lookups by "table.column" go as they are, not listed: an
    // index of the file leads with it or its table is not keyed by Id.
    // Known while the schema is the same.
    QHash<QString, bool> m_unlistedColumns;
    int m_unlistedColumnsSchema = -1;
    ChangeStamp m_listedStamp;
    int m_temporaryChildIndexesMade = 0;
    ChangeStamp m_childKeysStamp;
    int m_childKeysGeneration = 0;
    int m_readingDepth = 0;
    ChangeStamp m_readThroughAt;
};

} // namespace KestrinLab
