// tarvel_make_library: writes a generated library for the benchmarks.

#include "LargeLibraryGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

using namespace KestrinLab;

// Command-line front for LargeLibraryGenerator: options are checked, handed to the generator, and
// the written file summarised on standard output.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvel_make_library"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Writes a library with many morphologies and expression patterns, "
                           "the same for the same options."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("OUT.trd"),
                                 QStringLiteral("The library to write (replaced)."));
    // Every count option takes a value and has a default, so running with only OUT.trd writes 2000
    // extra morphologies and 10000 patterns.
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption morphologies(
            QStringLiteral("morphologies"),
            QStringLiteral("Morphologies besides the three wild types."), QStringLiteral("N"),
            QStringLiteral("2000"));
    const QCommandLineOption patterns(QStringLiteral("patterns"),
                                      QStringLiteral("Expression patterns."), QStringLiteral("N"),
                                      QStringLiteral("10000"));
    const QCommandLineOption wildShare(QStringLiteral("wild-share"),
                                       QStringLiteral("Share of the patterns on the wild types."),
                                       QStringLiteral("X"), QStringLiteral("0.7"));
    const QCommandLineOption drawingBytes(QStringLiteral("drawing-bytes"),
                                          QStringLiteral("Size of each pattern drawing."),
                                          QStringLiteral("N"), QStringLiteral("30000"));
    const QCommandLineOption imageBytes(QStringLiteral("image-bytes"),
                                        QStringLiteral("Size of each pattern image."),
                                        QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption genes(QStringLiteral("genes"), QStringLiteral("Genes."),
                                   QStringLiteral("N"), QStringLiteral("300"));
    const QCommandLineOption publications(QStringLiteral("publications"),
                                          QStringLiteral("Publications."), QStringLiteral("N"),
                                          QStringLiteral("200"));
    // Two flags without values; parser.isSet() reads them below.
    const QCommandLineOption singleWildType(
            QStringLiteral("single-wild-type"),
            QStringLiteral("Put the wild-type share on wild type 1 alone."));
    const QCommandLineOption noIndexes(
            QStringLiteral("no-indexes"),
            QStringLiteral("Write no index on the foreign keys, as another program would."));
    parser.addOptions({seed, morphologies, patterns, wildShare, singleWildType, drawingBytes,
                       imageBytes, genes, publications, noIndexes});
    // Handles --help itself and ends the program there, as it does for an unknown option.
    parser.process(app);

    QTextStream err(stderr);
    const QStringList positional = parser.positionalArguments();
    // Exactly one output path: none or two gives the usage line and status 2.
    if (positional.size() != 1) {
        err << "usage: tarvel_make_library OUT.trd [options]; see --help\n";
        return 2;
    }

    bool allOk = true;
    // Reports every bad count rather than stopping at the first, and hands the parsed value back
    // anyway; "abc" and "-5" both fail, toInt giving 0 for the first.
    auto number = [&](const QCommandLineOption &option) {
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        if (!ok || value < 0) {
            err << "not a count: --" << option.names().first() << ' ' << parser.value(option)
                << '\n';
            allOk = false;
        }
        return value;
    };
    LargeLibraryGenerator generator;
    // toUInt rejects negative and non-numeric seeds; seedOk is checked below together with the
    // share.
    bool seedOk = false;
    generator.setSeed(parser.value(seed).toUInt(&seedOk));
    generator.setMorphologyCount(number(morphologies));
    generator.setPatternCount(number(patterns));
    generator.setDrawingBytes(number(drawingBytes));
    generator.setImageBytes(number(imageBytes));
    generator.setGeneCount(number(genes));
    generator.setPublicationCount(number(publications));
    bool shareOk = false;
    const double share = parser.value(wildShare).toDouble(&shareOk);
    // Both ends are allowed: 0 and 1 pass, while 1.01 or "half" fail.
    if (!seedOk || !shareOk || share < 0.0 || share > 1.0) {
        err << "--seed takes a whole number, --wild-share a number from 0 to 1\n";
        allOk = false;
    }
    // The generator is given every value, bad ones too; nothing is generated, since the check just
    // below returns first.
    generator.setWildShare(share);
    generator.setSingleWildType(parser.isSet(singleWildType));
    generator.setWithIndexes(!parser.isSet(noIndexes));
    // Status 2 for wrong options, 1 when generating fails, 0 on success.
    if (!allOk)
        return 2;

    // Times only generate(), not the parsing before it.
    QElapsedTimer timer;
    timer.start();
    const QString out = positional.first();
    if (!generator.generate(out)) {
        err << "tarvel_make_library: " << generator.errorText() << '\n';
        return 1;
    }
    // elapsed() is in milliseconds, so 12345 prints as 12.3 s.
    const double seconds = timer.elapsed() / 1000.0;
    // The counts come from the generator after writing; the size is in millions of bytes,
    // 25,400,000 bytes printing as 25.4 MB.
    QTextStream(stdout) << out << ": " << generator.morphologiesWritten() << " morphologies ("
                        << generator.regionsWritten() << " regions), "
                        << generator.patternsWritten() << " patterns ("
                        << generator.patternsOnWildTypes() << " on the wild types), "
                        << QString::number(QFileInfo(out).size() / 1e6, 'f', 1) << " MB in "
                        << QString::number(seconds, 'f', 1) << " s\n";
    return 0;
}
