#pragma once

#include "DB.h"

#include <QHash>
#include <QObject>

class QSqlQueryModel;

namespace KestrinLab {

// The morphologies every card of a result-set editor chooses from: one
// query and one model for all the combos, read again only when the library
// changed since, and the row of an id found without a scan.
class ResultSetMorphologyList : public QObject
{
    Q_OBJECT

public:
    explicit ResultSetMorphologyList(DB *db, QObject *parent = nullptr);
    ~ResultSetMorphologyList() override;

    QSqlQueryModel *model() const { return m_model; }
    // -1 when the list has no such morphology.
    int rowOf(int morphologyId) const;
    int idAt(int row) const;
    // True while the model is read again: the combos' own signals then say
    // nothing about the user's choice.
    bool isRefreshing() const { return m_refreshing; }

    // Reads the list again when the library changed since it was read.
    void refreshIfChanged();
    void refresh();

signals:
    // The list was read again; each combo shows its record's row again.
    void refreshed();

private:
    DB *m_db;
    QSqlQueryModel *m_model = nullptr;
    DB::ChangeStamp m_stamp;
    mutable QHash<int, int> m_rows;
    mutable bool m_rowsKnown = false;
    bool m_refreshing = false;
};

} // namespace KestrinLab
