#pragma once

#include "DB.h"

#include <utility>

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QSqlQuery;

namespace KestrinLab {

class DBElement;
namespace Schema {
struct Column;
}

// The persistence state of one record and the engine of saving and erasing:
// references first, then the own row, then the child lists, all inside one
// nested transaction of the DB.
class DBElementData : public TransactionParticipant
{
public:
    using Values = QHash<QString, QVariant>;
    using References = QHash<QString, DBElement *>;
    using ParentLink = QPair<QString, DBElement *>;

    explicit DBElementData(const QString &tableName);
    DBElementData(const QString &tableName, int id, DB *db);
    DBElementData(const QString &tableName, const DBElementData &parent);
    DBElementData(const DBElementData &other, bool copyId);
    // Queries and removed children are owned: copy only through (other, copyId).
    DBElementData(const DBElementData &) = delete;
    virtual ~DBElementData();
    virtual DBElementData &operator=(const DBElementData &other);
    virtual bool erase();

    const QString &tableName() const { return m_tableName; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    DB *db() const { return m_db; }

    // Reading
    QVariant value(int column);
    QVariant value(const Schema::Column &column);
    // Reads the row with only the columns named (expressions where a column
    // is left unread, so positions stay those of the table); value() then
    // reads from it until clearQueries().
    void selectRowColumns(const QStringList &columns);
    void selectChildren(const QString &childTable, const QString &orderColumn);
    void selectChildren(const QString &childTable);
    // The child rows with only the columns named (expressions kept where a
    // column is left unread, so positions stay those of the table).
    void selectChildColumns(const QStringList &columns, const QString &childTable);
    void selectChildrenThrough(const QString &childTable, const QString &childColumn,
                               const QString &joinTable);
    bool nextChild();
    QVariant childValue(int column) const;
    QVariant childValue(const Schema::Column &column) const;
    void loadOtherRow(const QString &table, int id);
    QVariant otherRowValue(int column) const;
    // Begins a load of a record made before it (its reads begin one
    // themselves when it is made with an id).
    void beginRead();
    // Ends a load: the faults the DB noted since the load began become the
    // record's own.
    void clearQueries();

    // A column that holds the id of another row: 0 for NULL; a value that is
    // no id reads as 0 and is noted as a fault.
    int idValue(const Schema::Column &column);
    // The row names a lookup row the library does not hold.
    void noteMissingLookup(const Schema::Column &column, int id, const QString &lookupTable);
    void noteReadFault(const QString &reason);
    // What went wrong while the record, its references and its children
    // were read (known once each load ended); a copy keeps it. Such a record
    // is not saved.
    QStringList readFaults() const;
    bool isIncomplete() const { return !readFaults().isEmpty(); }
    // True when the record was read incompletely: the save is refused before
    // any statement runs, with the reason kept as db's last error and logged.
    bool refuseIfIncomplete(DB *db);

    // Children taken out since the last save
    void addRemovedElement(DBElement *element);
    void deleteRemovedElements();
    // Erases the children taken out. Inside a transaction they are kept until
    // its outermost level ends: deleted once it committed, taken out again
    // (to be erased by the next save) when it was undone.
    bool eraseRemovedElements();
    int removedCount() const { return m_removedElements.size(); }
    // Takes a child out of its parent's list, lets it forget the parent
    // (detach(child)) and keeps it for erasing at the next save. False when
    // the list does not hold it.
    template<typename T, typename Detach>
    bool takeChild(QList<T *> &list, T *child, Detach detach)
    {
        if (!list.removeOne(child))
            return false;
        detach(child);
        addRemovedElement(child);
        return true;
    }
    template<typename T>
    bool takeChild(QList<T *> &list, T *child)
    {
        return takeChild(list, child, [](T *) {});
    }
    // Every child of the list, in order; the list is left empty.
    template<typename T, typename Detach>
    void takeAllChildren(QList<T *> &list, Detach detach)
    {
        const QList<T *> children = std::exchange(list, QList<T *>());
        for (T *child : children) {
            detach(child);
            addRemovedElement(child);
        }
    }

    // Saving
    bool beginSubmit(DB *db);
    bool submitFields(const ParentLink &parentLink, const References &references,
                      const Values &values);
    bool submitFields(const ParentLink &parentLink, const Values &values);
    bool submitFields(const References &references, const Values &values);
    bool submitFields(const Values &values);
    // Closes the level opened by beginSubmit; false when the save failed or
    // could not be committed.
    bool endSubmit(bool ok);
    int submit(DB *db, const ParentLink &parentLink, const References &references,
               const Values &values);
    int submit(DB *db, const ParentLink &parentLink, const Values &values);
    int submit(DB *db, const References &references, const Values &values);
    int submit(DB *db, const Values &values);

    template<typename T>
    bool submitAll(const QList<T *> &list)
    {
        bool ok = true;
        for (T *element : list) {
            if (element->submit(m_db) <= 0)
                ok = false;
        }
        return ok;
    }

    // Erasing
    void beginErase();
    bool deleteRow();
    template<typename T>
    static bool eraseAll(const QList<T *> &list)
    {
        bool ok = true;
        for (T *element : list) {
            if (element && !element->erase())
                ok = false;
        }
        return ok;
    }
    bool erase(const QList<DBElement *> &references);
    template<typename... Lists>
    bool erase(const QList<DBElement *> &references, const Lists &...lists)
    {
        beginErase();
        bool ok = eraseRemovedElements();
        // Every list is erased, in order, even after a failure.
        const bool listsOk[] = {eraseAll(lists)...};
        for (bool listOk : listsOk)
            ok = ok && listOk;
        ok = deleteRow() && ok;
        ok = eraseAll(references) && ok;
        return endErase(ok);
    }
    bool endErase(bool ok);

    // The values of the row as last read or committed: a record compares its
    // current values with them to know whether it changed. Call it after
    // reading the row and before clearQueries.
    void setStoredValues(const Values &values);
    bool isStoredAs(DB *db, const Values &values) const;

    // Told by the DB when the transaction that changed the id ended; an
    // undone change gives back the id the record had before it.
    void idChangeSettled(bool undone, int previousId) override;
    void transactionEnded(bool undone) override;

private:
    // Erased children that waited for a transaction of the library the
    // record no longer names: that transaction's end is not this record's.
    void dropErasedElements();
    void setIdInTransaction(int id);
    void readRow(const DB::SharedQuery &query);
    void endRead();

    QString m_tableName;
    int m_id = 0;
    DB *m_db = nullptr;
    // Statements of the DB's cache: a child reads its columns through its
    // parent's child query, which stays in use while either holds it.
    DB::SharedQuery m_rowQuery;
    DB::SharedQuery m_childQuery;
    DB::SharedQuery m_otherQuery;
    QList<DBElement *> m_removedElements;
    // Erased inside m_db's open transaction, in the order they were taken out.
    QList<DBElement *> m_erasedElements;
    bool m_idChangePending = false;
    Values m_storedValues;
    Values m_pendingValues;
    bool m_storedValuesKnown = false;
    bool m_pendingValuesKnown = false;
    QString m_childTable;
    bool m_childrenEnded = false;
    // The DB's fault count when the current load began; -1 outside a load.
    int m_readMark = -1;
    QStringList m_readFaults;
};

} // namespace KestrinLab
