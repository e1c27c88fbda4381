#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace KestrinLab {

// Writes the script that turns an empty SQLite file into a new library: the
// tables, the lookup rows, the three built-in wild types and the organ
// pictures. DB::createStruct reads only the first line and splits it at ";",
// so the script is a single line and no literal may hold a ";".
class SeedScriptWriter
{
public:
    // organPictures[i] is the PNG of the organ expression with Id i + 1.
    explicit SeedScriptWriter(const QList<QByteArray> &organPictures);

    QStringList statements() const;
    QString script() const;

    // Shortest decimal text that reads back as the same double.
    static QString number(double value);
    static QString text(const QString &value);
    static QString blob(const QByteArray &data);

private:
    void addLookupRows();
    void addOrganPictures(const QList<QByteArray> &organPictures);
    void addWildTypes();
    void addRow(const QString &table, const QStringList &columns, const QStringList &values);

    QHash<QString, QStringList> seedRows;
};

} // namespace KestrinLab
