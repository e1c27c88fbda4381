#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

namespace KestrinLab {

// Puts a file written through QSaveFile under its final name only when every
// byte of it reached the disk. QSaveFile::commit() writes its last buffered
// bytes (up to 16 KB, so the whole of a small file) while closing, and
// renames the file even when that write failed: on a full disk a short or
// empty file would take the final name. Here they are written and synced
// first; on a failure, or one an earlier write met, the writing is
// discarded as below. False, with the reason, on any failure.
bool commitWhole(QSaveFile &file, QString *reason = nullptr);

// Gives up a write that lost data (a short write, a stream's or an
// encoder's failure): the temporary file is removed and the file under the
// final name left as it was. Gives the file's own reason (a full disk's), or
// a general one when the file knows none.
QString discardWriting(QSaveFile &file);

// Writes the bytes and checks that all of them went; on a failure the
// writing is discarded as above. False, with the reason, on a failure.
bool writeWhole(QSaveFile &file, const QByteArray &bytes, QString *reason = nullptr);

} // namespace KestrinLab
