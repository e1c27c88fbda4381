#include "SeedScriptWriter.h"

#include <cstdio>
#include <cstdlib>

#include <QLocale>

namespace KestrinLab {

namespace {

enum class NameForm { Bracketed, Quoted, Bare };

struct Column
{
    const char *name;
    const char *type;
    const char *constraints;
};

struct TableDefinition
{
    const char *name;
    NameForm form;
    QList<Column> columns;
    const char *tableConstraint;
};

const char *const NotNullKey = "NOT NULL PRIMARY KEY";
const char *const FromAction
        = "NOT NULL REFERENCES ManipulationAction(Id) DEFERRABLE INITIALLY DEFERRED";

// In creation order; each table's seed rows follow its CREATE TABLE.
QList<TableDefinition> tableDefinitions()
{
    return {
            {"Drug",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey}, {"Name", "VARCHAR", "NOT NULL UNIQUE"}},
             nullptr},
            {"LineOrganType",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey}, {"Name", "VARCHAR", "NOT NULL UNIQUE"}},
             nullptr},
            {"SpotOrganType",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey}, {"Name", "VARCHAR", "NOT NULL UNIQUE"}},
             nullptr},
            {"Organ",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"Region", "INTEGER", "NOT NULL REFERENCES Region(Id)"},
              {"VecX", "REAL", "NOT NULL"},
              {"VecY", "REAL", "NOT NULL"},
              {"SpotOrgan", "INTEGER", "REFERENCES SpotOrgan(Id)"},
              {"LineOrgan", "INTEGER", "REFERENCES LineOrgan(Id)"}},
             "CHECK((SpotOrgan IS NOT NULL) OR (LineOrgan IS NOT NULL))"},
            {"MorphologyAction",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"Morphology", "INTEGER", "NOT NULL REFERENCES Morphology(Id)"}},
             nullptr},
            {"ExperimentDrug",
             NameForm::Bare,
             {{"Id", "INTEGER", NotNullKey},
              {"Experiment", "INTEGER", "NOT NULL REFERENCES Experiment(Id)"},
              {"Drug", "INTEGER", "NOT NULL REFERENCES Drug(Id)"},
              {"StartTime", "REAL", nullptr},
              {"EndTime", "REAL", nullptr}},
             nullptr},
            {"Region",
             NameForm::Bracketed,
             {{"Id", "INTEGER", "NOT NULL PRIMARY KEY AUTOINCREMENT"},
              {"Morphology", "INTEGER", "NOT NULL CONSTRAINT FK1 REFERENCES Morphology(Id)"},
              {"Type", "INTEGER", "NOT NULL CONSTRAINT FK2 REFERENCES RegionType(Id)"}},
             nullptr},
            {"RegionsLink",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"FromRegion", "INTEGER", "NOT NULL CONSTRAINT FK1 REFERENCES Region(Id)"},
              {"ToRegion", "INTEGER", "NOT NULL CONSTRAINT FK2 REFERENCES Region(Id)"},
              {"Dist", "REAL", "NOT NULL"},
              {"Ratio", "REAL", "NOT NULL"},
              {"Ang", "REAL", "NOT NULL"}},
             nullptr},
            {"RegionParam",
             NameForm::Bare,
             {{"Id", "INTEGER", NotNullKey},
              {"Region", "INTEGER", "NOT NULL CONSTRAINT FK1 REFERENCES Region(Id)"},
              {"ParamInd", "INTEGER", "NOT NULL"},
              {"Value", "REAL", "NOT NULL"}},
             nullptr},
            {"CropActionAreaPoint",
             NameForm::Bare,
             {{"Id", "INTEGER", NotNullKey},
              {"CropAction", "INTEGER", "NOT NULL REFERENCES CropAction(Id)"},
              {"PointInd", "INTEGER", "NOT NULL"},
              {"PointX", "REAL", "NOT NULL"},
              {"PointY", "REAL", "NOT NULL"}},
             nullptr},
            {"RemoveActionAreaPoint",
             NameForm::Bare,
             {{"Id", "INTEGER", NotNullKey},
              {"RemoveAction", "INTEGER", "NOT NULL REFERENCES RemoveAction(Id)"},
              {"PointInd", "INTEGER", "NOT NULL"},
              {"PointX", "REAL", "NOT NULL"},
              {"PointY", "REAL", "NOT NULL"}},
             nullptr},
            {"SpotOrgan",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"Type", "INTEGER", "NOT NULL REFERENCES SpotOrganType(Id)"},
              {"Rot", "REAL", "NOT NULL"}},
             nullptr},
            {"LineOrgan",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"Type", "INTEGER", "NOT NULL REFERENCES LineOrganType(Id)"},
              {"VecEnd1X", "REAL", "NOT NULL"},
              {"VecEnd1Y", "REAL", "NOT NULL"},
              {"VecEnd2X", "REAL", "NOT NULL"},
              {"VecEnd2Y", "REAL", "NOT NULL"}},
             nullptr},
            {"ResultSet",
             NameForm::Quoted,
             {{"Id", "INTEGER", NotNullKey},
              {"Experiment", "INTEGER", "NOT NULL REFERENCES Experiment(Id)"},
              {"Num", "INTEGER", nullptr},
              {"RegenPeriod", "REAL", nullptr}},
             nullptr},
            {"RemoveAction",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey}, {"FromAction", "INTEGER", FromAction}},
             nullptr},
            {"CropAction",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey}, {"FromAction", "INTEGER", FromAction}},
             nullptr},
            {"JoinAction",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"FromAction1", "INTEGER", FromAction},
              {"FromAction2", "INTEGER", FromAction},
              {"VectX", "REAL", "NOT NULL"},
              {"VectY", "REAL", "NOT NULL"},
              {"Rot", "REAL", "NOT NULL"}},
             nullptr},
            {"Manipulation",
             NameForm::Quoted,
             {{"Id", "INTEGER", NotNullKey},
              {"Name", "VARCHAR", "NOT NULL UNIQUE"},
              {"RootAction", "INTEGER", FromAction}},
             nullptr},
            {"Publication",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"Title", "VARCHAR", "NOT NULL UNIQUE"},
              {"URL", "VARCHAR", nullptr},
              {"Year", "INTEGER", nullptr}},
             nullptr},
            {"ResultantMorphology",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"ResultSet", "INTEGER", "NOT NULL REFERENCES ResultSet(Id)"},
              {"Morphology", "INTEGER", "NOT NULL REFERENCES Morphology(Id)"},
              {"Frequency", "REAL", "NOT NULL"}},
             nullptr},
            {"RegionType",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey}, {"Name", "VARCHAR", "NOT NULL UNIQUE"}},
             nullptr},
            {"IrradiationActionAreaPoint",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"IrradiationAction", "INTEGER", "NOT NULL REFERENCES IrradiationAction(Id)"},
              {"PointInd", "INTEGER", "NOT NULL"},
              {"PointX", "REAL", "NOT NULL"},
              {"PointY", "REAL", "NOT NULL"}},
             nullptr},
            {"IrradiationAction",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey}, {"FromAction", "INTEGER", FromAction}},
             nullptr},
            {"ManipulationAction",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"MorphologyAction", "INTEGER",
               "REFERENCES MorphologyAction(Id) DEFERRABLE INITIALLY DEFERRED"},
              {"RemoveAction", "INTEGER",
               "REFERENCES RemoveAction(Id) DEFERRABLE INITIALLY DEFERRED"},
              {"CropAction", "INTEGER", "REFERENCES CropAction(Id) DEFERRABLE INITIALLY DEFERRED"},
              {"JoinAction", "INTEGER", "REFERENCES JoinAction(Id) DEFERRABLE INITIALLY DEFERRED"},
              {"IrradiationAction", "INTEGER",
               "REFERENCES IrradiationAction(Id) DEFERRABLE INITIALLY DEFERRED"}},
             "CHECK(( MorphologyAction IS NOT NULL ) OR ( RemoveAction IS NOT NULL ) OR "
             "( CropAction IS NOT NULL ) OR ( JoinAction IS NOT NULL ) OR ( IrradiationAction IS "
             "NOT NULL ))"},
            {"Meta", NameForm::Bracketed, {{"DBStructVer", "INTEGER", nullptr}}, nullptr},
            {"MorphologyImage",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"Morphology", "INTEGER", "NOT NULL REFERENCES Morphology(Id)"},
              {"Data", "BLOB", "NOT NULL"}},
             nullptr},
            {"Expression",
             NameForm::Bracketed,
             {{"Id", "INTEGER", "PRIMARY KEY"},
              {"ExpressionPattern", "INTEGER", "CONSTRAINT FK1 REFERENCES ExpressionPattern(Id)"},
              {"PosX", "REAL", nullptr},
              {"PosY", "REAL", nullptr},
              {"Level", "REAL", nullptr}},
             nullptr},
            {"ExpressionPatternOrgan",
             NameForm::Bracketed,
             {{"Id", "INTEGER", "PRIMARY KEY"},
              {"ExpressionPattern", "INTEGER", "REFERENCES ExpressionPattern(Id)"},
              {"OrganExpression", "INTEGER", "REFERENCES OrganExpression(Id)"}},
             nullptr},
            {"ExperimentGene",
             NameForm::Quoted,
             {{"Id", "INTEGER", NotNullKey},
              {"Experiment", "INTEGER", "NOT NULL REFERENCES Experiment(Id)"},
              {"Gene", "INTEGER", "NOT NULL REFERENCES Gene(Id)"}},
             nullptr},
            {"Experiment",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"Name", "VARCHAR", "NOT NULL UNIQUE"},
              {"Manipulation", "INTEGER", "NOT NULL REFERENCES Manipulation(Id)"},
              {"Publication", "INTEGER", "NOT NULL REFERENCES Publication(Id)"}},
             nullptr},
            {"Morphology",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"Name", "VARCHAR", "NOT NULL"},
              {"Species", "INTEGER", "REFERENCES Species(Id)"}},
             "UNIQUE(Name, Species)"},
            {"AnnotatedOntologyTerm",
             NameForm::Quoted,
             {{"Id", "INTEGER", "PRIMARY KEY"},
              {"ExpressionPattern", "INTEGER", "REFERENCES ExpressionPattern(Id)"},
              {"OntologyTerm", "VARCHAR", nullptr},
              {"TermName", "VARCHAR", nullptr}},
             nullptr},
            {"OrganExpression",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"Name", "VARCHAR", "NOT NULL"},
              {"Data", "BLOB", nullptr}},
             nullptr},
            {"Species",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"Name", "VARCHAR", "NOT NULL UNIQUE"},
              {"UniprotId", "VARCHAR", nullptr},
              {"PlanMineId", "VARCHAR", nullptr}},
             nullptr},
            {"Gene",
             NameForm::Bracketed,
             {{"Id", "INTEGER", NotNullKey},
              {"Name", "VARCHAR", "NOT NULL UNIQUE"},
              {"UniprotId", "VARCHAR", nullptr},
              {"SmedGD", "VARCHAR", nullptr},
              {"GenBankId", "VARCHAR", nullptr}},
             nullptr},
            {"Evidence",
             NameForm::Bracketed,
             {{"Id", "INTEGER", "PRIMARY KEY"},
              {"Name", "VARCHAR", nullptr},
              {"OntologyId", "VARCHAR", nullptr}},
             nullptr},
            {"ExpressionImage",
             NameForm::Bracketed,
             {{"Id", "INTEGER", "PRIMARY KEY"},
              {"Name", "VARCHAR", nullptr},
              {"ExpressionPattern", "INTEGER", "REFERENCES ExpressionPattern(Id)"},
              {"Caption", "VARCHAR", nullptr},
              {"Republishable", "INTEGER", nullptr},
              {"Evidence", "INTEGER", "REFERENCES Evidence(Id)"},
              {"Data", "BLOB", nullptr}},
             nullptr},
            {"RegionExpression",
             NameForm::Bracketed,
             {{"Id", "INTEGER", "PRIMARY KEY"},
              {"ExpressionPattern", "INTEGER", "REFERENCES ExpressionPattern(Id)"},
              {"RegionType", "INTEGER", "REFERENCES RegionType(Id)"},
              {"Percentage", "INTEGER", nullptr}},
             nullptr},
            {"ExpressionPattern",
             NameForm::Bracketed,
             {{"Id", "INTEGER", "PRIMARY KEY"},
              {"Morphology", "INTEGER", "CONSTRAINT FK1 REFERENCES Morphology(Id)"},
              {"Gene", "INTEGER", "CONSTRAINT FK2 REFERENCES Gene(Id)"},
              {"Publication", "INTEGER", "REFERENCES Publication(Id)"},
              {"Comment", "VARCHAR", nullptr},
              {"Drawing", "BLOB", nullptr},
              {"Color", "CHAR(7)", nullptr}},
             nullptr},
    };
}

QString createStatement(const TableDefinition &table)
{
    const QString name = QString::fromLatin1(table.name);
    QString sql;
    switch (table.form) {
    case NameForm::Bracketed:
        sql = QStringLiteral("CREATE TABLE [%1] (").arg(name);
        break;
    case NameForm::Quoted:
        sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (").arg(name);
        break;
    case NameForm::Bare:
        sql = QStringLiteral("CREATE TABLE %1 (").arg(name);
        break;
    }
    QStringList parts;
    for (const Column &column : table.columns) {
        QString part = QStringLiteral("[%1] %2").arg(QLatin1String(column.name),
                                                     QLatin1String(column.type));
        if (column.constraints)
            part += QLatin1Char(' ') + QLatin1String(column.constraints);
        parts.append(part);
    }
    if (table.tableConstraint)
        parts.append(QLatin1String(table.tableConstraint));
    return sql + parts.join(QLatin1String(", ")) + QLatin1Char(')');
}

struct HeadOrgan
{
    int organ;
    int spotOrgan;
    int type;
    double x;
    double y;
    double rot;
};

// Ids of one built-in wild type; the geometry is the same in the three, up to
// the last digits of the head organs, which were stored differently.
struct WildType
{
    int morphology;
    int species;
    int trunk, tail, neck, head;
    int trunkToTail, trunkToNeck, neckToHead;
    int trunkParams[2];
    int tailParams[3];
    int neckParams[2];
    int headParams[3];
    int pharynx, leftCord, rightCord;
    int pharynxSpot, leftCordLine, rightCordLine;
    HeadOrgan headOrgans[4];
};

enum SpotType { Eye = 1, RBrain = 2, Pharynx = 3, LBrain = 4 };
enum RegionKind { Head = 1, Trunk = 2, Tail = 3, Neck = 4 };

const WildType wildTypes[] = {
        {1,
         1,
         1257,
         1259,
         1339,
         1340,
         838,
         841,
         842,
         {3363, 3379},
         {3368, 3369, 3370},
         {3380, 3381},
         {3382, 3383, 3384},
         2774,
         2775,
         2776,
         1973,
         799,
         800,
         {{2788, 1983, RBrain, 24.954233225424794, 16.374782421919527, 0},
          {2789, 1984, LBrain, -27.4933867826029, 16.08526421867508, 0},
          {2790, 1985, Eye, 23.7398784354487, 19.0526701863852, 3.14159265359},
          {2791, 1986, Eye, -21.7814629423805, 19.1624416323262, 0}}},
        {79,
         2,
         1324,
         1326,
         1341,
         1342,
         840,
         843,
         844,
         {3385, 3371},
         {3376, 3377, 3378},
         {3386, 3387},
         {3388, 3389, 3390},
         2781,
         2782,
         2783,
         1978,
         801,
         802,
         {{2792, 1987, RBrain, 24.9542332254248, 16.3747824219195, 0},
          {2793, 1988, LBrain, -27.4933867826029, 16.0852642186751, 0},
          {2794, 1989, Eye, -21.781462942380504, 19.162441632326235, 0},
          {2795, 1990, Eye, 23.739878435448666, 19.052670186385214, 3.141592653589793}}},
        {92,
         3,
         1429,
         1430,
         1431,
         1432,
         881,
         882,
         883,
         {3513, 3514},
         {3515, 3516, 3517},
         {3518, 3519},
         {3520, 3521, 3522},
         2882,
         2883,
         2884,
         2053,
         825,
         826,
         {{2885, 2054, RBrain, 24.954233225424794, 16.374782421919527, 0},
          {2886, 2055, LBrain, -27.4933867826029, 16.08526421867508, 0},
          {2887, 2056, Eye, 23.7398784354487, 19.0526701863852, 3.14159265359},
          {2888, 2057, Eye, -21.7814629423805, 19.1624416323262, 0}}},
};

const double trunkParamValues[] = {60, 60};
const double tailParamValues[] = {50, 80, 50};
const double neckParamValues[] = {60, 60};
const double headParamValues[] = {60, 80, 60};

// Three halves of pi, and a value a hair above half of pi, as they were stored.
const double trunkToTailAngle = 4.71238898038469;
const double forwardAngle = 1.5707963268026903;
const double pharynxRotation = 1.5707963267949;

const char *const organNames[] = {
        "Brain",
        "Eye",
        "Definitive Pharynx",
        "Ventral Nerve Cord",
        "Neoblast",
        "Digestive System",
        "Anterior Primary Gut Branch",
        "Left Posterior Primary Gut Branch",
        "Right Posterior Primary Gut Branch",
        "Parenchymal Compartment",
        "Auricles",
        "Anterior Sensory Cells",
        "Ovary",
        "Testis",
        "Protonephridia",
};

QString integer(int value)
{
    return QString::number(value);
}

const QString Null = QStringLiteral("NULL");

} // namespace

SeedScriptWriter::SeedScriptWriter(const QList<QByteArray> &organPictures)
{
    addLookupRows();
    addOrganPictures(organPictures);
    addWildTypes();
}

QString SeedScriptWriter::number(double value)
{
    const QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    bool ok = false;
    if (text.toDouble(&ok) != value || !ok) {
        std::fprintf(stderr, "number %s does not read back\n", qPrintable(text));
        std::abort();
    }
    return text;
}

QString SeedScriptWriter::text(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString SeedScriptWriter::blob(const QByteArray &data)
{
    return QStringLiteral("X'") + QString::fromLatin1(data.toHex().toUpper()) + QLatin1Char('\'');
}

void SeedScriptWriter::addRow(const QString &table, const QStringList &columns,
                              const QStringList &values)
{
    QStringList names;
    for (const QString &column : columns)
        names.append(QLatin1Char('[') + column + QLatin1Char(']'));
    seedRows[table].append(
            QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                    .arg(table, names.join(QLatin1String(", ")), values.join(QLatin1String(", "))));
}

void SeedScriptWriter::addLookupRows()
{
    const QStringList idName = {QStringLiteral("Id"), QStringLiteral("Name")};
    const char *const regionTypes[] = {"Head", "Trunk", "Tail", "Neck", "Blast."};
    for (int i = 0; i < 5; ++i)
        addRow(QStringLiteral("RegionType"), idName,
               {integer(i + 1), text(QLatin1String(regionTypes[i]))});
    const char *const spotTypes[] = {"Eye", "RBrain", "Phar.", "LBrain"};
    for (int i = 0; i < 4; ++i)
        addRow(QStringLiteral("SpotOrganType"), idName,
               {integer(i + 1), text(QLatin1String(spotTypes[i]))});
    addRow(QStringLiteral("LineOrganType"), idName, {integer(1), text(QStringLiteral("VNC"))});

    const QStringList evidence
            = {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("OntologyId")};
    addRow(QStringLiteral("Evidence"), evidence,
           {integer(1), text(QStringLiteral("Unknown")), text(QStringLiteral("unknown"))});
    addRow(QStringLiteral("Evidence"), evidence,
           {integer(2), text(QStringLiteral("spatial pattern of protein expression evidence")),
            text(QStringLiteral("ECO:0000045"))});
    addRow(QStringLiteral("Evidence"), evidence,
           {integer(3), text(QStringLiteral("spatial pattern of transcript expression evidence")),
            text(QStringLiteral("ECO:0000047"))});

    const QStringList species = {QStringLiteral("Id"), QStringLiteral("Name"),
                                 QStringLiteral("UniprotId"), QStringLiteral("PlanMineId")};
    addRow(QStringLiteral("Species"), species,
           {integer(1), text(QStringLiteral("Dugesia japonica")), text(QStringLiteral("6161")),
            text(QString())});
    addRow(QStringLiteral("Species"), species,
           {integer(2), text(QStringLiteral("Schmidtea mediterranea")),
            text(QStringLiteral("79327")), text(QStringLiteral("2000001"))});
    addRow(QStringLiteral("Species"), species,
           {integer(3), text(QStringLiteral("Dugesia dorotocephala")), Null, Null});

    addRow(QStringLiteral("Meta"), {QStringLiteral("DBStructVer")}, {integer(1)});
}

void SeedScriptWriter::addOrganPictures(const QList<QByteArray> &organPictures)
{
    const int count = int(sizeof(organNames) / sizeof(organNames[0]));
    if (organPictures.size() != count) {
        std::fprintf(stderr, "expected %d organ pictures, got %d\n", count,
                     int(organPictures.size()));
        std::abort();
    }
    const QStringList columns
            = {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Data")};
    for (int i = 0; i < count; ++i) {
        addRow(QStringLiteral("OrganExpression"), columns,
               {integer(i + 1), text(QLatin1String(organNames[i])), blob(organPictures.at(i))});
    }
}

void SeedScriptWriter::addWildTypes()
{
    const QString region = QStringLiteral("Region");
    const QString link = QStringLiteral("RegionsLink");
    const QString param = QStringLiteral("RegionParam");
    const QString organ = QStringLiteral("Organ");
    const QString spot = QStringLiteral("SpotOrgan");
    const QString line = QStringLiteral("LineOrgan");
    const QStringList regionColumns
            = {QStringLiteral("Id"), QStringLiteral("Morphology"), QStringLiteral("Type")};
    const QStringList linkColumns
            = {QStringLiteral("Id"),   QStringLiteral("FromRegion"), QStringLiteral("ToRegion"),
               QStringLiteral("Dist"), QStringLiteral("Ratio"),      QStringLiteral("Ang")};
    const QStringList paramColumns = {QStringLiteral("Id"), QStringLiteral("Region"),
                                      QStringLiteral("ParamInd"), QStringLiteral("Value")};
    const QStringList organColumns
            = {QStringLiteral("Id"),   QStringLiteral("Region"),    QStringLiteral("VecX"),
               QStringLiteral("VecY"), QStringLiteral("SpotOrgan"), QStringLiteral("LineOrgan")};
    const QStringList spotColumns
            = {QStringLiteral("Id"), QStringLiteral("Type"), QStringLiteral("Rot")};
    const QStringList lineColumns
            = {QStringLiteral("Id"),       QStringLiteral("Type"),     QStringLiteral("VecEnd1X"),
               QStringLiteral("VecEnd1Y"), QStringLiteral("VecEnd2X"), QStringLiteral("VecEnd2Y")};

    for (const WildType &w : wildTypes) {
        addRow(QStringLiteral("Morphology"),
               {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Species")},
               {integer(w.morphology), text(QStringLiteral("Wild type")), integer(w.species)});

        addRow(region, regionColumns, {integer(w.trunk), integer(w.morphology), integer(Trunk)});
        addRow(region, regionColumns, {integer(w.tail), integer(w.morphology), integer(Tail)});
        addRow(region, regionColumns, {integer(w.neck), integer(w.morphology), integer(Neck)});
        addRow(region, regionColumns, {integer(w.head), integer(w.morphology), integer(Head)});

        addRow(link, linkColumns,
               {integer(w.trunkToTail), integer(w.trunk), integer(w.tail), number(200), number(0.5),
                number(trunkToTailAngle)});
        addRow(link, linkColumns,
               {integer(w.trunkToNeck), integer(w.trunk), integer(w.neck), number(140), number(0.5),
                number(forwardAngle)});
        addRow(link, linkColumns,
               {integer(w.neckToHead), integer(w.neck), integer(w.head), number(60), number(0.5),
                number(forwardAngle)});

        auto addParams = [&](int regionId, const int *ids, const double *values, int count) {
            for (int i = 0; i < count; ++i)
                addRow(param, paramColumns,
                       {integer(ids[i]), integer(regionId), integer(i), number(values[i])});
        };
        addParams(w.trunk, w.trunkParams, trunkParamValues, 2);
        addParams(w.tail, w.tailParams, tailParamValues, 3);
        addParams(w.neck, w.neckParams, neckParamValues, 2);
        addParams(w.head, w.headParams, headParamValues, 3);

        addRow(organ, organColumns,
               {integer(w.pharynx), integer(w.trunk), number(0), number(0), integer(w.pharynxSpot),
                Null});
        addRow(organ, organColumns,
               {integer(w.leftCord), integer(w.trunk), number(-43), number(0), Null,
                integer(w.leftCordLine)});
        addRow(organ, organColumns,
               {integer(w.rightCord), integer(w.trunk), number(43), number(0), Null,
                integer(w.rightCordLine)});
        addRow(spot, spotColumns,
               {integer(w.pharynxSpot), integer(Pharynx), number(pharynxRotation)});
        addRow(line, lineColumns,
               {integer(w.leftCordLine), integer(1), number(8), number(176.5), number(36),
                number(-250)});
        addRow(line, lineColumns,
               {integer(w.rightCordLine), integer(1), number(-8), number(176.5), number(-36),
                number(-250)});

        for (const HeadOrgan &h : w.headOrgans) {
            addRow(organ, organColumns,
                   {integer(h.organ), integer(w.head), number(h.x), number(h.y),
                    integer(h.spotOrgan), Null});
            addRow(spot, spotColumns, {integer(h.spotOrgan), integer(h.type), number(h.rot)});
        }
    }
}

QStringList SeedScriptWriter::statements() const
{
    QStringList result;
    const QList<TableDefinition> tables = tableDefinitions();
    for (const TableDefinition &table : tables) {
        result.append(createStatement(table));
        result.append(seedRows.value(QLatin1String(table.name)));
    }
    // Regions saved later take Ids above every Id the built-in wild types
    // ever used in the libraries these rows come from.
    result.append(QStringLiteral("DELETE FROM [sqlite_sequence]"));
    result.append(QStringLiteral(
            "INSERT INTO [sqlite_sequence] ([name], [seq]) VALUES ('Region', 1485)"));
    return result;
}

QString SeedScriptWriter::script() const
{
    return statements().join(QLatin1Char(';'));
}

} // namespace KestrinLab
