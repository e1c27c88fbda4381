#pragma once

#include <QString>

class QWidget;

namespace KestrinLab {

class DB;

// What the one-line question for a drug or gene name says.
struct RecordNameQuestion
{
    QString title;
    QString label;
    QString table;
    QString duplicateTitle;
    QString duplicateText;
};

// Asks until the name is new in the table's "Name" column (the shown name
// included); empty when the user cancelled or entered nothing.
QString askRecordName(DB *db, QWidget *parent, const RecordNameQuestion &question,
                      const QString &shown);

} // namespace KestrinLab
