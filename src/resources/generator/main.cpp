// Build-time generator of the compiled-in resources of a new library: the
// script of tables and seed rows, the organ masks it embeds, the window icon
// and the resource file that lists them.
#include "BrainLobePainter.h"
#include "OrganIconPainter.h"
#include "OrganMaskPainter.h"
#include "SeedScriptWriter.h"
#include "WindowIconPainter.h"
#include "commitWhole.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

using namespace KestrinLab;

namespace {

// Leaves an unchanged file alone, so that rcc and the link do not run again.
bool writeIfChanged(const QString &path, const QByteArray &data)
{
    QFile current(path);
    // A file that cannot be opened, such as one not yet written, is no error here; it only falls
    // through to the write.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == data)
        return true;
    current.close();
    // Creates any missing parent folders, such as "Images/organ icons" under OUTDIR on a first
    // run.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        std::fprintf(stderr, "tarvel_resgen: cannot create the folder of %s\n", qPrintable(path));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly))
        reason = file.errorString();
    else if (writeWhole(file, data, &reason) && commitWhole(file, &reason))
        return true;
    // Reached on any failed step; reason holds the message of the step that failed.
    std::fprintf(stderr, "tarvel_resgen: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(reason));
    return false;
}

// Lists the files with fixed names; main appends one entry per organ icon and then qrcTail. The
// masks under organs/ are not listed: they reach the library only inside the script.
const char *const qrcHead = "<!DOCTYPE RCC>\n"
                            "<RCC version=\"1.0\">\n"
                            "  <qresource prefix=\"/\">\n"
                            "    <file>newDbStatements</file>\n"
                            "    <file>Images/quadrupleHeadBrown32.png</file>\n"
                            "    <file>Organs/rightLobeBrain.png</file>\n"
                            "    <file>Organs/leftLobeBrain.png</file>\n";
const char *const qrcTail = "  </qresource>\n"
                            "</RCC>\n";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Exactly one argument, the output folder; 2 means wrong usage and 1 means a failed write.
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: tarvel_resgen OUTDIR\n");
        return 2;
    }
    const QDir out(arguments.at(1));

    const OrganMaskPainter masks;
    QList<QByteArray> pictures;
    bool ok = true;
    // Organs run from 1, so pictures[organ - 1] is the mask of organ Id organ, the order
    // SeedScriptWriter expects. The name is zero-padded to two digits: organ 7 gives
    // "organs/07.png".
    for (int organ = 1; organ <= OrganMaskPainter::OrganCount; ++organ) {
        pictures.append(masks.png(organ));
        const QString name = QStringLiteral("organs/%1.png").arg(organ, 2, 10, QLatin1Char('0'));
        // The call comes before "&& ok" so every file is still attempted after a failure; ok ends
        // false if any write failed.
        ok = writeIfChanged(out.filePath(name), pictures.last()) && ok;
    }

    const SeedScriptWriter writer(pictures);
    ok = writeIfChanged(out.filePath(QStringLiteral("newDbStatements")), writer.script().toUtf8())
            && ok;
    ok = writeIfChanged(out.filePath(QStringLiteral("Images/quadrupleHeadBrown32.png")),
                        WindowIconPainter::png())
            && ok;
    ok = writeIfChanged(out.filePath(QStringLiteral("Organs/rightLobeBrain.png")),
                        BrainLobePainter::png(BrainLobePainter::Right))
            && ok;
    ok = writeIfChanged(out.filePath(QStringLiteral("Organs/leftLobeBrain.png")),
                        BrainLobePainter::png(BrainLobePainter::Left))
            && ok;
    // Entry paths are relative to OUTDIR, where generated.qrc is written, since rcc resolves them
    // from the folder of the qrc file.
    QByteArray qrc(qrcHead);
    const OrganIconPainter icons(masks);
    for (int organ = 1; organ <= OrganMaskPainter::OrganCount; ++organ) {
        const QString name
                = QStringLiteral("Images/organ icons/") + OrganIconPainter::fileName(organ);
        ok = writeIfChanged(out.filePath(name), icons.png(organ)) && ok;
        qrc += "    <file>" + name.toUtf8() + "</file>\n";
    }
    qrc += qrcTail;
    ok = writeIfChanged(out.filePath(QStringLiteral("generated.qrc")), qrc) && ok;
    return ok ? 0 : 1;
}
