/*
 * Reads, saves and erases one record's row for the record types that own it. Reads go through
 * statements cached by the DB and shared by pointer: a lazily fetched own row, a cursor over child
 * rows that child records also read from, and one other row. Faults the DB notes between beginRead
 * and clearQueries become the record's own, and a record holding any is refused at save. A save
 * runs beginSubmit (open a transaction level, erase children taken out), then submitFields (save
 * references, then insert or update the row), then endSubmit (commit or roll back). Id changes and
 * erased children are registered with the DB, which reports at the transaction's end whether they
 * hold or are undone.
 */
#include "DBElementData.h"

#include "DB.h"
#include "DBElement.h"
#include "Log.h"
#include "RecordsLogging.h"
#include "Schema.h"
#include "TypeRegistry.h"
#include "failureReason.h"

#include <limits>

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace KestrinLab {

DBElementData::DBElementData(const QString &tableName)
    : m_tableName(tableName)
{ }

DBElementData::DBElementData(const QString &tableName, int id, DB *db)
    : m_tableName(tableName)
    , m_id(id)
    , m_db(db)
{
    // An id of 0 names no row, so no load begins; any other id opens a load that collects faults
    // until clearQueries.
    if (m_id != 0)
        beginRead();
}

DBElementData::DBElementData(const QString &tableName, const DBElementData &parent)
    : m_tableName(tableName)
    , m_db(parent.m_db)
{
    // The child reads its columns from a copy of the parent's current child
    // row; the copy shares the parent's position.
    if (parent.m_childQuery) {
        beginRead();
        // Column 0 of the parent's current child row is taken as the child's id.
        m_id = parent.m_childQuery->value(0).toInt();
        m_rowQuery = parent.m_childQuery;
    }
}

// The read faults are copied so that a copy of a partly read record is refused at save as well.
DBElementData::DBElementData(const DBElementData &other, bool copyId)
    : m_tableName(other.m_tableName)
    , m_id(copyId ? other.m_id : 0)
    , m_db(other.m_db)
    , m_readFaults(other.readFaults())
{
    // A copy of the same row knows what the row holds.
    if (copyId && other.m_storedValuesKnown && !other.m_idChangePending) {
        // Values are not copied while the other's id change is pending, because that transaction
        // can still be undone and the row may never hold them.
        m_storedValues = other.m_storedValues;
        m_storedValuesKnown = true;
    }
}

DBElementData::~DBElementData()
{
    // Only while a transaction that changed the id is open, so the DB lives.
    if (m_idChangePending && m_db)
        m_db->forgetIdChange(this);
    // Erased children waiting on a transaction are deleted and unregistered first; clearQueries
    // then ends any open load; children taken out but never erased are deleted last.
    dropErasedElements();
    clearQueries();
    deleteRemovedElements();
}

DBElementData &DBElementData::operator=(const DBElementData &other)
{
    if (this != &other) {
        // The old statements belong to the old id and must not be read for the new one.
        clearQueries();
        if (m_idChangePending && m_db)
            m_db->forgetIdChange(this);
        m_idChangePending = false;
        // Erased children of the same DB keep waiting for its transaction; under another DB that
        // transaction's end would never reach this record.
        if (other.m_db != m_db)
            dropErasedElements();
        m_id = other.m_id;
        m_db = other.m_db;
        m_storedValues = other.m_storedValues;
        m_storedValuesKnown = other.m_storedValuesKnown && !other.m_idChangePending;
        m_readFaults = other.readFaults();
    }
    return *this;
}

QVariant DBElementData::value(int column)
{
    if (m_id == 0 || !m_db)
        return QVariant();
    // The first column read fetches the whole row once; later reads reuse m_rowQuery until
    // clearQueries drops it.
    if (!m_rowQuery)
        readRow(m_db->cachedRowQuery(m_tableName, m_id));
    // A missing row or a failed statement leaves the query off any row, so every column reads as a
    // null QVariant.
    if (!m_rowQuery->isValid())
        return QVariant();
    return m_rowQuery->value(column);
}

void DBElementData::selectRowColumns(const QStringList &columns)
{
    if (m_id == 0 || !m_db)
        return;
    // The id is bound as a parameter; the column list and the table name are joined into the
    // statement text.
    readRow(m_db->cachedQuery(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?")
                                      .arg(columns.join(QStringLiteral(", ")), m_tableName),
                              {m_id}));
}

void DBElementData::readRow(const DB::SharedQuery &query)
{
    // A row read outside a load is a read of its own.
    const bool alone = m_readMark < 0;
    beginRead();
    m_rowQuery = query;
    // next() is false both for a failed statement and for no matching row; the error tells them
    // apart, so only a real failure is also passed to the DB.
    if (!m_rowQuery->next()) {
        const QSqlError error = m_rowQuery->lastError();
        if (error.isValid()) {
            m_db->noteError(error);
            noteReadFault(QStringLiteral("Reading row %1 of %2 failed: %3")
                                  .arg(m_id)
                                  .arg(m_tableName, failureReason(error)));
        } else {
            noteReadFault(QStringLiteral("Row %1 of %2 is missing.").arg(m_id).arg(m_tableName));
        }
    }
    // Example: value() called after clearQueries has no load open, so the fault is merged at once;
    // inside the load begun by the constructor it is merged at clearQueries.
    if (alone)
        endRead();
}

QVariant DBElementData::value(const Schema::Column &column)
{
    return value(column.position);
}

void DBElementData::selectChildren(const QString &childTable, const QString &orderColumn)
{
    // Beginning a read here lets faults from iterating the children, and from child records
    // reading through this cursor, join this record's list.
    beginRead();
    m_childTable = childTable;
    m_childrenEnded = false;
    // Dropped before the DB is checked, so without a DB no earlier child cursor stays readable.
    m_childQuery.reset();
    if (m_db)
        m_childQuery = m_db->cachedChildQuery(childTable, m_tableName, m_id, orderColumn);
}

void DBElementData::selectChildren(const QString &childTable)
{
    beginRead();
    m_childTable = childTable;
    m_childrenEnded = false;
    m_childQuery.reset();
    if (m_db)
        m_childQuery = m_db->cachedChildQuery(childTable, m_tableName, m_id);
}

void DBElementData::selectChildColumns(const QStringList &columns, const QString &childTable)
{
    beginRead();
    m_childTable = childTable;
    m_childrenEnded = false;
    m_childQuery.reset();
    if (m_db)
        m_childQuery = m_db->cachedChildColumnsQuery(columns, childTable, m_tableName, m_id);
}

void DBElementData::selectChildrenThrough(const QString &childTable, const QString &childColumn,
                                          const QString &joinTable)
{
    beginRead();
    m_childTable = childTable;
    m_childrenEnded = false;
    m_childQuery.reset();
    if (!m_db)
        return;
    m_childQuery
            = m_db->cachedChildQueryThrough(childTable, childColumn, joinTable, m_tableName, m_id);
}

bool DBElementData::nextChild()
{
    // m_childrenEnded stops further next() calls after the end, so a failing step is noted once
    // rather than on every call.
    if (!m_childQuery || m_childrenEnded)
        return false;
    if (m_childQuery->next())
        return true;
    m_childrenEnded = true;
    // A statement that did not run, or a step that failed midway: the rows
    // read so far are all the record has.
    const QSqlError error = m_childQuery->lastError();
    if (error.isValid() && m_db) {
        m_db->noteError(error);
        noteReadFault(QStringLiteral("Reading the %1 rows of row %2 of %3 failed: %4")
                              .arg(m_childTable)
                              .arg(m_id)
                              .arg(m_tableName, failureReason(error)));
    }
    return false;
}

QVariant DBElementData::childValue(int column) const
{
    // Reads the row nextChild last reached; before the first call or after the end the query is
    // off any row and this gives a null value.
    if (!m_childQuery || !m_childQuery->isValid())
        return QVariant();
    return m_childQuery->value(column);
}

QVariant DBElementData::childValue(const Schema::Column &column) const
{
    return childValue(column.position);
}

void DBElementData::loadOtherRow(const QString &table, int id)
{
    // Reset first so that, without a DB, no earlier other row is read by otherRowValue.
    m_otherQuery.reset();
    if (!m_db)
        return;
    beginRead();
    m_otherQuery = m_db->cachedRowQuery(table, id);
    // A missing row is the caller's to judge; a failed statement is noted.
    if (!m_otherQuery->next() && m_otherQuery->lastError().isValid()) {
        const QSqlError error = m_otherQuery->lastError();
        m_db->noteError(error);
        noteReadFault(QStringLiteral("Reading row %1 of %2 failed: %3")
                              .arg(id)
                              .arg(table, failureReason(error)));
    }
}

QVariant DBElementData::otherRowValue(int column) const
{
    if (!m_otherQuery || !m_otherQuery->isValid())
        return QVariant();
    return m_otherQuery->value(column);
}

void DBElementData::clearQueries()
{
    // The load ends before the statements go, so faults noted while reading are kept as the
    // record's own.
    endRead();
    m_rowQuery.reset();
    m_childQuery.reset();
    m_otherQuery.reset();
}

void DBElementData::beginRead()
{
    // Only the first call of a load takes the mark; nested calls keep it, so one load spans every
    // read until clearQueries.
    if (m_readMark < 0 && m_db)
        m_readMark = m_db->readFaultCount();
}

void DBElementData::endRead()
{
    // What the records read inside this one's read noted is this one's too.
    if (m_readMark >= 0 && m_db) {
        // Faults already held are skipped; a fault the record noted itself is also in the DB's
        // list and would otherwise be added twice.
        for (const QString &fault : m_db->readFaultsSince(m_readMark)) {
            if (!m_readFaults.contains(fault))
                m_readFaults << fault;
        }
    }
    m_readMark = -1;
}

int DBElementData::idValue(const Schema::Column &column)
{
    const QVariant stored = value(column);
    if (!stored.isValid() || stored.isNull())
        return 0;
    bool ok = false;
    // Example: "12" gives 12; "abc" fails conversion, and -3 or 3000000000 fall outside 0 to
    // INT_MAX, so those are noted and read as 0.
    const qlonglong id = stored.toLongLong(&ok);
    if (ok && id >= 0 && id <= std::numeric_limits<int>::max())
        return int(id);
    const QString shown = stored.toString();
    // The shown value is cut to 40 characters plus "..." so a long text does not swell the fault
    // message.
    noteReadFault(QStringLiteral("Column %1 of row %2 of %3 holds \"%4\" where an id must be.")
                          .arg(column.latin1())
                          .arg(m_id)
                          .arg(m_tableName,
                               shown.size() > 40 ? shown.left(40) + QStringLiteral("...") : shown));
    return 0;
}

void DBElementData::noteMissingLookup(const Schema::Column &column, int id,
                                      const QString &lookupTable)
{
    // Lookups are those of the open library; rows read from another one (an
    // import's source) are matched by content instead.
    if (!m_db || TypeRegistry::instance()->database() != m_db)
        return;
    // NULL names no row, and a value that is no id was noted as such.
    if (id <= 0)
        return;
    noteReadFault(QStringLiteral("Row %1 of %2 names %3 %4 in its column %5, which the library "
                                 "does not hold.")
                          .arg(m_id)
                          .arg(m_tableName, lookupTable)
                          .arg(id)
                          .arg(column.latin1()));
}

void DBElementData::noteReadFault(const QString &reason)
{
    // Kept once per record, and also passed to the DB so loads of enclosing records that are open
    // collect it through their endRead.
    if (!m_readFaults.contains(reason))
        m_readFaults << reason;
    if (m_db)
        m_db->noteReadFault(reason);
}

QStringList DBElementData::readFaults() const
{
    return m_readFaults;
}

bool DBElementData::refuseIfIncomplete(DB *db)
{
    const QStringList faults = readFaults();
    if (faults.isEmpty())
        return false;
    QString first = faults.first();
    if (first.endsWith(QLatin1Char('.')))
        first.chop(1);
    // Example: faults "Row 5 of T is missing." and one more give "...not saved: Row 5 of T is
    // missing (and 1 more)"; the final period is dropped before the count is added.
    QString reason = QStringLiteral("the record was read incompletely and is not saved: ") + first;
    if (faults.size() > 1)
        reason += QStringLiteral(" (and %1 more)").arg(faults.size() - 1);
    // No transaction is opened and no statement runs, so the reason is set on db directly as its
    // last error.
    if (db)
        db->noteError(QSqlError(QString(), reason, QSqlError::UnknownError));
    Log::line({QStringLiteral("DBElementData:endSubmit: error: "), reason});
    return true;
}

void DBElementData::addRemovedElement(DBElement *element)
{
    if (element)
        m_removedElements.append(element);
}

void DBElementData::deleteRemovedElements()
{
    qDeleteAll(m_removedElements);
    m_removedElements.clear();
}

bool DBElementData::eraseRemovedElements()
{
    bool ok = true;
    // The list is taken out before any erase runs; each element then either waits or is deleted,
    // so none stays in m_removedElements.
    const QList<DBElement *> removed = std::exchange(m_removedElements, QList<DBElement *>());
    // A rollback brings the rows back: the objects must be there to be
    // erased again by the next save.
    const bool waiting = m_db && m_db->depth() > 0;
    for (DBElement *element : removed) {
        // A failed erase does not stop the rest; it only makes the result false.
        if (!element->erase())
            ok = false;
        if (waiting)
            m_erasedElements.append(element);
        else
            delete element;
    }
    // The DB calls transactionEnded once the outermost level closes.
    if (waiting && !removed.isEmpty())
        m_db->awaitTransactionEnd(this);
    return ok;
}

void DBElementData::transactionEnded(bool undone)
{
    const QList<DBElement *> erased = std::exchange(m_erasedElements, QList<DBElement *>());
    if (undone)
        m_removedElements = erased + m_removedElements;
    else
        qDeleteAll(erased);
}

void DBElementData::dropErasedElements()
{
    if (m_erasedElements.isEmpty())
        return;
    if (m_db)
        m_db->forgetTransactionEnd(this);
    qDeleteAll(std::exchange(m_erasedElements, QList<DBElement *>()));
}

void DBElementData::setIdInTransaction(int id)
{
    if (!m_idChangePending && m_db && m_db->depth() > 0) {
        m_db->noteIdChange(this, m_id);
        m_idChangePending = true;
    }
    m_id = id;
}

void DBElementData::idChangeSettled(bool undone, int previousId)
{
    m_idChangePending = false;
    if (undone) {
        m_id = previousId;
    } else if (m_pendingValuesKnown) {
        m_storedValues = m_pendingValues;
        m_storedValuesKnown = true;
    }
    m_pendingValues.clear();
    m_pendingValuesKnown = false;
}

void DBElementData::setStoredValues(const Values &values)
{
    // Only a row that was found is known; a load by a missing id is not.
    m_storedValues = values;
    m_storedValuesKnown = m_id > 0 && m_rowQuery && m_rowQuery->isValid();
}

bool DBElementData::isStoredAs(DB *db, const Values &values) const
{
    // A pending id change, another library, an unknown row or any differing value means the row
    // must be written.
    return m_storedValuesKnown && !m_idChangePending && m_id > 0 && db == m_db
            && values == m_storedValues;
}

bool DBElementData::beginSubmit(DB *db)
{
    // Switching DB drops the id-change registration and the erased children tied to the old DB's
    // transaction.
    if (db != m_db) {
        if (m_idChangePending && m_db)
            m_db->forgetIdChange(this);
        m_idChangePending = false;
        dropErasedElements();
        // Saved into another library: it becomes a new row there.
        m_db = db;
        m_id = 0;
    }
    if (!m_db) {
        qCWarning(lcRecords) << "a row of" << m_tableName << "saved without a library";
        return false;
    }
    // The level is opened even when erasing removed children fails, so endSubmit must always
    // follow to close it.
    m_db->beginTransaction();
    return eraseRemovedElements();
}

bool DBElementData::submitFields(const ParentLink &parentLink, const References &references,
                                 const Values &values)
{
    if (!m_db)
        return false;
    Values row = values;
    // The parent-link column gets the parent's id, or 0 when no parent is given.
    if (!parentLink.first.isEmpty())
        row.insert(parentLink.first, parentLink.second ? parentLink.second->id() : 0);
    bool ok = true;
    for (auto it = references.constBegin(); it != references.constEnd(); ++it) {
        if (it.value()) {
            DBElement *reference = it.value();
            // References are saved first so their ids exist before this row names them; a
            // reference that needs no save is written with its current id.
            const int referenceId
                    = reference->needsSubmit(m_db) ? reference->submit(m_db) : reference->id();
            // A reference that gave no id fails the save, but the row is still written with that
            // value; endSubmit then rolls back.
            if (referenceId <= 0)
                ok = false;
            row.insert(it.key(), referenceId);
        } else {
            // A null reference writes a NULL integer.
            row.insert(it.key(), QVariant(QVariant::Int));
        }
    }
    // What a committed save leaves in the row; references are compared by
    // their own state, so only the plain values are remembered.
    m_storedValuesKnown = false;
    m_pendingValues = values;
    // Values are known only when the row holds nothing but them; reference and parent ids are left
    // for their own records to compare.
    m_pendingValuesKnown = references.isEmpty() && parentLink.first.isEmpty();
    if (m_id < 1) {
        const int inserted = m_db->insertRow(m_tableName, row);
        if (inserted > 0)
            setIdInTransaction(inserted);
        else
            m_id = 0;
        return ok && inserted > 0;
    }
    const bool updated = m_db->updateRow(m_tableName, m_id, row);
    // Registering the unchanged id makes the DB call idChangeSettled at the transaction's end,
    // where the pending values become stored or are dropped.
    if (updated)
        setIdInTransaction(m_id);
    return updated && ok;
}

bool DBElementData::submitFields(const ParentLink &parentLink, const Values &values)
{
    return submitFields(parentLink, References(), values);
}

bool DBElementData::submitFields(const References &references, const Values &values)
{
    return submitFields(ParentLink(), references, values);
}

bool DBElementData::submitFields(const Values &values)
{
    return submitFields(ParentLink(), References(), values);
}

bool DBElementData::endSubmit(bool ok)
{
    if (!m_db)
        return false;
    if (ok) {
        if (m_db->endTransaction())
            return true;
        // While outer levels stay open, the failure is returned without logging.
        if (m_db->depth() > 0)
            return false;
        // The commit itself failed, or an inner level had failed already.
        Log::line({QStringLiteral("DBElementData:endSubmit: error: "), m_db->lastError().text()});
        return false;
    }
    Log::line({QStringLiteral("DBElementData:endSubmit: error: "), m_db->lastError().text()});
    // A failed save undoes the level opened by beginSubmit, including the erasures and id changes
    // made inside it.
    m_db->rollBackTransaction();
    return false;
}

int DBElementData::submit(DB *db, const ParentLink &parentLink, const References &references,
                          const Values &values)
{
    // The refusal comes before beginSubmit, so no transaction level is opened.
    if (refuseIfIncomplete(db))
        return 0;
    const bool begun = beginSubmit(db);
    const bool fields = begun && submitFields(parentLink, references, values);
    // With no DB, beginSubmit opened no level, so there is nothing to close.
    if (!m_db)
        return 0;
    if (!endSubmit(begun && fields))
        return 0;
    // After a committed save this is the row's id; any failure above gives 0.
    return m_id;
}

int DBElementData::submit(DB *db, const ParentLink &parentLink, const Values &values)
{
    return submit(db, parentLink, References(), values);
}

int DBElementData::submit(DB *db, const References &references, const Values &values)
{
    return submit(db, ParentLink(), references, values);
}

int DBElementData::submit(DB *db, const Values &values)
{
    return submit(db, ParentLink(), References(), values);
}

void DBElementData::beginErase()
{
    if (m_db)
        m_db->beginTransaction();
}

bool DBElementData::deleteRow()
{
    // A record with no row has nothing to delete; that counts as success.
    if (m_id <= 0)
        return true;
    if (!m_db)
        return false;
    // A delete that failed leaves the record stored: it keeps its id.
    const bool ok = m_db->removeRow(m_tableName, m_id);
    if (ok) {
        m_storedValuesKnown = false;
        // The id goes to 0 through the transaction, so a rollback gives the record its id back.
        setIdInTransaction(0);
    }
    return ok;
}

bool DBElementData::erase()
{
    // No transaction is opened here; the statements join the caller's level when one is open.
    const bool removed = eraseRemovedElements();
    const bool row = deleteRow();
    return removed && row;
}

bool DBElementData::erase(const QList<DBElement *> &references)
{
    const bool removed = eraseRemovedElements();
    const bool row = deleteRow();
    const bool refs = eraseAll(references);
    return removed && row && refs;
}

bool DBElementData::endErase(bool ok)
{
    // Without a DB beginErase opened no level, so the result passes through unchanged.
    if (!m_db)
        return ok;
    if (ok) {
        if (m_db->endTransaction())
            return true;
        if (m_db->depth() > 0)
            return false;
        Log::line({QStringLiteral("DBElementData:endErase: error"), m_db->lastError().text()});
        return false;
    }
    Log::line({QStringLiteral("DBElementData:endErase: error"), m_db->lastError().text()});
    m_db->rollBackTransaction();
    return false;
}

} // namespace KestrinLab
