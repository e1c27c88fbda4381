/*
 * Keeps one ordered query model of the Morphology table shared by many combos. A DB change stamp
 * lets refreshIfChanged skip rereads when nothing changed, and a hash from id to row is built
 * lazily on the first lookup after each read.
 */
#include "ResultSetMorphologyList.h"

#include <QSqlQueryModel>

namespace KestrinLab {

ResultSetMorphologyList::ResultSetMorphologyList(DB *db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
    m_model = db->newOrderedTableModel(QStringLiteral("Morphology"), QStringLiteral("Name"));
    m_stamp = db->changeStamp();
}

ResultSetMorphologyList::~ResultSetMorphologyList()
{
    delete m_model;
}

int ResultSetMorphologyList::rowOf(int morphologyId) const
{
    // Built on first use after a read and dropped by refresh(), so a lookup never sees rows from
    // an older read.
    if (!m_rowsKnown) {
        m_rows.clear();
        const int rows = m_model->rowCount();
        m_rows.reserve(rows);
        // The first row of an id wins, as a search from the top finds it.
        for (int row = rows - 1; row >= 0; --row)
            m_rows.insert(idAt(row), row);
        m_rowsKnown = true;
    }
    return m_rows.value(morphologyId, -1);
}

int ResultSetMorphologyList::idAt(int row) const
{
    return DB::getModelRowId(m_model, row);
}

void ResultSetMorphologyList::refreshIfChanged()
{
    const DB::ChangeStamp stamp = m_db->changeStamp();
    // An invalid stamp cannot show that nothing changed, so it always rereads.
    if (!stamp.isValid() || stamp != m_stamp)
        refresh();
}

void ResultSetMorphologyList::refresh()
{
    m_refreshing = true;
    m_db->refreshModel(m_model);
    m_rowsKnown = false;
    m_stamp = m_db->changeStamp();
    m_refreshing = false;
    // Sent only after m_refreshing is cleared, so combos answering it are treated as acting on a
    // finished list.
    emit refreshed();
}

} // namespace KestrinLab
