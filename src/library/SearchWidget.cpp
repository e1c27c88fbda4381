/*
 * Runs a search the user builds over the library. The type, field, operator and value chosen in
 * the top row become one SQLite statement with a single ?, and its rows fill a DataTableView with
 * New, Copy, Edit and Delete below. statement joins "SELECT ", the Statement pieces from the
 * kind's builder, the kind's FROM text and the operator; boundValue gives the value for the ?.
 * Creating, editing, copying and deleting happen elsewhere: each is emitted as a per-kind signal
 * with the current ids, and afterwards the kept query text is run again. A value too long to show
 * whole is kept aside, and one too long for LIKE is compared literally.
 */
#include "SearchWidget.h"

#include "DB.h"
#include "DataTableView.h"
#include "elidedText.h"
#include "failureReason.h"
#include "longTexts.h"
#include "submitOrReport.h"

#include <climits>

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTimer>
#include <QVBoxLayout>

namespace KestrinLab {

namespace {

// Values that fit a line edit's usual limit are shown whole, as typed.
constexpr int wholeShownLength = 32767;

// The texts of one search type: its combo label, the FROM text placed between the columns and the
// condition, and the singular and plural names used in the result count.
struct KindText
{
    const char *text;
    const char *from;
    const char *one;
    const char *several;
};

// Indexed by the type combo's index and by the kind values alike, so its order is the combo's
// order. The FROM texts carry their own spaces, since they are glued between the columns and the
// joins.
const KindText kinds[SearchWidget::KindCount] = {
        {"ExpressionPatterns", " FROM ExpressionPattern ", "expression pattern",
         "expression patterns"},
        {"Morphologies", " FROM Morphology ", "morphology", "morphologies"},
        {"Genes", " FROM Gene ", "Gene", "Genes"},
        {"Species", " FROM Species ", "species", "species"},
        {"Publications", " FROM Publication ", "publication", "publications"},
};

// The field names of a kind. Each name's position is the field number that the kind's statement
// builder switches on, so a field added here needs its case there. Any other kind gives an empty
// list, which leaves the field combo without a current item.
QStringList fieldTexts(int kind)
{
    switch (kind) {
    case SearchWidget::ExpressionPatterns:
        return {QStringLiteral("Morphology name"), QStringLiteral("Species name"),
                QStringLiteral("Gene name"), QStringLiteral("Publication title"),
                QStringLiteral("Publication year")};
    case SearchWidget::Morphologies:
        return {QStringLiteral("Name"),
                QStringLiteral("Num. regions"),
                QStringLiteral("Num. links"),
                QStringLiteral("Num. heads"),
                QStringLiteral("Num. trunks"),
                QStringLiteral("Num. tails"),
                QStringLiteral("Num. eyes"),
                QStringLiteral("Num. brain lobes"),
                QStringLiteral("Num. pharynxes"),
                QStringLiteral("Num. nerve cords"),
                QStringLiteral("Gene name"),
                QStringLiteral("Species name"),
                QStringLiteral("Publication title"),
                QStringLiteral("Publication year")};
    case SearchWidget::Genes:
        return {QStringLiteral("Name"), QStringLiteral("Species name"),
                QStringLiteral("Publication title"), QStringLiteral("Publication year")};
    case SearchWidget::Species:
        return {QStringLiteral("Name"), QStringLiteral("Gene name"),
                QStringLiteral("Publication title"), QStringLiteral("Publication year")};
    case SearchWidget::Publications:
        return {QStringLiteral("Title"), QStringLiteral("Year"), QStringLiteral("Gene name"),
                QStringLiteral("Species name")};
    default:
        return {};
    }
}

// The three pieces around the FROM text and the operator.
struct Statement
{
    // Follows "SELECT "; it may open a subquery that the condition or the closing ends.
    QString columns;
    // Joins plus the WHERE or HAVING up to the tested column, ending in a space; the operator text
    // is appended straight after it.
    QString condition;
    // Text after the operator, often empty; it may order an inner query, close it and group its
    // rows.
    QString closing;
};

// Names gathered per record, separated by "; ", their own commas kept.
QString gathered(const QString &column, const QString &alias)
{
    // Example: for names "A,B" and "C", each comma first becomes xYz, GROUP_CONCAT gives
    // "AxYzB,C", its commas become "; ", and xYz turns back into a comma, giving "A,B; C".
    // DISTINCT drops repeated names before they are joined.
    return QStringLiteral("REPLACE(REPLACE(GROUP_CONCAT(DISTINCT REPLACE(") + column
            + QStringLiteral(", ',', 'xYz')), ',', '; '), 'xYz', ',') AS '") + alias
            + QStringLiteral("'");
}

// Joins a pattern to its morphology, that morphology's species, its gene and its publication;
// being inner joins, they drop a pattern that lacks any of them.
const char *const J4 = "INNER JOIN Morphology ON ExpressionPattern.Morphology = Morphology.Id "
                       "INNER JOIN Species ON Morphology.Species = Species.Id "
                       "INNER JOIN Gene ON ExpressionPattern.Gene = Gene.Id "
                       "INNER JOIN Publication ON ExpressionPattern.Publication = Publication.Id ";
// J4 without the species, for the publication fields, whose columns name no species.
const char *const J3 = "INNER JOIN Morphology ON ExpressionPattern.Morphology = Morphology.Id "
                       "INNER JOIN Publication ON ExpressionPattern.Publication = Publication.Id "
                       "INNER JOIN Gene ON ExpressionPattern.Gene = Gene.Id ";
// A morphology's regions with their organs and spot organs. The outer joins keep regions without
// organs, which add 0 to a sum. The text ends by grouping per morphology and closing the subquery
// that counted opens.
const char *const SO = "INNER JOIN Region ON Region.Morphology = Morphology.Id "
                       "LEFT OUTER JOIN Organ ON Organ.Region = Region.Id "
                       "LEFT OUTER JOIN SpotOrgan ON Organ.SpotOrgan = SpotOrgan.Id "
                       "GROUP BY Morphology.Id) ";
// An inner join, so a morphology without regions is left out of every count built on it.
const char *const RegionJoin = "INNER JOIN Region ON Region.Morphology = Morphology.Id ";

bool patternStatement(int field, Statement *s)
{
    // Column 0 is the pattern id and column 1 the morphology id; currentIds reads both and
    // runQuery hides column 1. Each case puts the searched field right after them, at column 2.
    const QString base = QStringLiteral("ExpressionPattern.Id AS ExpressionPattern, Morphology.Id");
    const QString mn = QStringLiteral(", Morphology.Name AS 'Morphology Name'");
    const QString sn = QStringLiteral(", Species.Name AS 'Species Name'");
    const QString gn = QStringLiteral(", Gene.Name AS 'Gene Name'");
    const QString pt = QStringLiteral(", Publication.Title AS 'Publication Title'");
    const QString py = QStringLiteral(", Publication.Year AS 'Publication Year'");
    const QString j4 = QLatin1String(J4);
    const QString j3 = QLatin1String(J3);
    switch (field) {
    // E.g. containing gives "SELECT <columns> FROM ExpressionPattern <J4> WHERE Morphology.Name
    // LIKE '%' || ? || '%' ORDER BY Species.Name".
    case 0:
        *s = {base + mn + sn + gn + pt, j4 + QStringLiteral("WHERE Morphology.Name "),
              QStringLiteral(" ORDER BY Species.Name")};
        return true;
    case 1:
        *s = {base + sn + mn + gn + pt, j4 + QStringLiteral("WHERE Species.Name "), QString()};
        return true;
    case 2:
        *s = {base + gn + mn + sn + pt, j4 + QStringLiteral("WHERE Gene.Name "), QString()};
        return true;
    // The publication fields use J3 and show the gene next to the title and year.
    case 3:
        *s = {base + pt + py + gn, j3 + QStringLiteral("WHERE Publication.Title "), QString()};
        return true;
    case 4:
        *s = {base + py + pt + gn, j3 + QStringLiteral("WHERE Publication.Year "), QString()};
        return true;
    default:
        return false;
    }
}

bool morphologyStatement(int field, Statement *s)
{
    // Column 0 is the morphology id and column 1 its name, which is what currentIds and
    // deleteSelected read.
    const QString base = QStringLiteral("Morphology.Id, Morphology.Name AS Morphology");
    const QString region = QLatin1String(RegionJoin);
    const QString so = QLatin1String(SO);
    // Fields 3 to 9 count per morphology in a subquery tested by its alias.
    auto counted = [&](const QString &sum, const QString &alias, const QString &joins) {
        *s = {QStringLiteral("* FROM (SELECT ") + base + QStringLiteral(", ") + sum
                      + QStringLiteral(" AS [") + alias + QStringLiteral("]"),
              joins + QStringLiteral("WHERE [") + alias + QStringLiteral("] "), QString()};
        return true;
    };
    // Example for type 1 under "Num heads": "SELECT * FROM (SELECT Morphology.Id, Morphology.Name
    // AS Morphology, SUM(CASE WHEN Region.Type = 1 THEN 1 ELSE 0 END) AS [Num heads] FROM
    // Morphology <RegionJoin> GROUP BY Morphology.Id) WHERE [Num heads] > ?". The outer query
    // tests the sum that the inner query grouped.
    auto byRegionType = [&](int type, const QString &alias) {
        return counted(
                QStringLiteral("SUM(CASE WHEN Region.Type = %1 THEN 1 ELSE 0 END)").arg(type),
                alias, region + QStringLiteral("GROUP BY Morphology.Id) "));
    };
    // An inner query yields one row per morphology and name, filtered by the WHERE. The outer
    // query groups those rows per morphology, so only the names that match the value are gathered.
    auto names = [&](const QString &innerColumn, const QString &innerAlias, const QString &alias,
                     const QString &join, const QString &where, const QString &order) {
        *s = {QStringLiteral("MorphologyId, MorphologyName AS Morphology, SpeciesName as Species, ")
                      + gathered(innerAlias, alias)
                      + QStringLiteral(
                              " FROM( SELECT Morphology.Id AS MorphologyId, Morphology.Name "
                              "AS MorphologyName, Species.Name AS SpeciesName, ")
                      + innerColumn + QStringLiteral(" AS ") + innerAlias,
              QStringLiteral("INNER JOIN ExpressionPattern ON ExpressionPattern.Morphology = "
                             "Morphology.Id INNER JOIN Species ON Morphology.Species = Species.Id ")
                      + join + QStringLiteral(" WHERE ") + where + QStringLiteral(" "),
              QStringLiteral(" ORDER BY ") + order + QStringLiteral(") GROUP BY MorphologyId")};
        return true;
    };
    // Shared by the title and year cases.
    const QString publicationJoin = QStringLiteral(
            "INNER JOIN Publication ON ExpressionPattern.Publication = Publication.Id");
    // Each case tests its column on the joined rows; cases 3 to 9 instead test an alias of the
    // counted subquery.
    switch (field) {
    case 0:
        *s = {base + QStringLiteral(", Species.Name AS 'Species' "),
              QStringLiteral("INNER JOIN Species ON Morphology.Species = Species.Id WHERE "
                             "Morphology.Name "),
              QString()};
        return true;
    // The join gives one row per region, so HAVING tests each grouped morphology's region count.
    case 1:
        *s = {base + QStringLiteral(", COUNT(Morphology.Id) AS 'Num regions'"),
              region + QStringLiteral("GROUP BY Morphology.Id HAVING COUNT(Morphology.Id) "),
              QString()};
        return true;
    // The count is of links leaving the morphology's regions; a morphology whose regions have no
    // links is left out.
    case 2:
        *s = {base + QStringLiteral(", COUNT(Morphology.Id) AS 'Num links'"),
              region
                      + QStringLiteral(
                              "INNER JOIN RegionsLink ON RegionsLink.FromRegion = Region.Id "
                              "GROUP BY Morphology.Id HAVING COUNT(Morphology.Id) "),
              QString()};
        return true;
    case 3:
        return byRegionType(1, QStringLiteral("Num heads"));
    case 4:
        return byRegionType(2, QStringLiteral("Num trunks"));
    case 5:
        return byRegionType(3, QStringLiteral("Num tails"));
    case 6:
        return counted(QStringLiteral("SUM(CASE WHEN SpotOrgan.Type = 1 THEN 1 ELSE 0 END)"),
                       QStringLiteral("Num eyes"), so);
    case 7:
        // Right and left lobes of a new library, and the single "Brain" of
        // the built-in defaults (type 2).
        return counted(QStringLiteral("SUM(CASE WHEN SpotOrgan.Type IN (2, 4) THEN 1 ELSE 0 END)"),
                       QStringLiteral("Num brain lobes"), so);
    case 8:
        return counted(QStringLiteral("SUM(CASE WHEN SpotOrgan.Type = 3 THEN 1 ELSE 0 END)"),
                       QStringLiteral("Num pharynxes"), so);
    // Shaped like SO, but through line organs.
    case 9:
        return counted(QStringLiteral("SUM(CASE WHEN LineOrgan.Type = 1 THEN 1 ELSE 0 END)"),
                       QStringLiteral("Num nerve cords"),
                       region
                               + QStringLiteral("LEFT OUTER JOIN Organ ON Organ.Region = Region.Id "
                                                "LEFT OUTER JOIN LineOrgan ON Organ.LineOrgan = "
                                                "LineOrgan.Id GROUP BY Morphology.Id) "));
    case 10:
        return names(QStringLiteral("Gene.Name"), QStringLiteral("GeneName"),
                     QStringLiteral("Gene Names"),
                     QStringLiteral("INNER JOIN Gene ON ExpressionPattern.Gene = Gene.Id"),
                     QStringLiteral("Gene.Name"), QStringLiteral("Gene.Name"));
    // Tests the species name, shown beside the morphology.
    case 11:
        *s = {base + QStringLiteral(", Species.Name AS 'Species Name' "),
              QStringLiteral("INNER JOIN Species ON Morphology.Species = Species.Id WHERE "
                             "Species.Name "),
              QString()};
        return true;
    case 12:
        return names(QStringLiteral("Publication.Title"), QStringLiteral("PublicationTitle"),
                     QStringLiteral("Publication Titles"), publicationJoin,
                     QStringLiteral("Publication.Title"), QStringLiteral("Publication.Title"));
    case 13:
        return names(QStringLiteral("Publication.Year"), QStringLiteral("PublicationYear"),
                     QStringLiteral("Publication Years"), publicationJoin,
                     QStringLiteral("Publication.Year"), QStringLiteral("Publication.Year"));
    default:
        return false;
    }
}

// The kinds whose other fields gather the names met over their patterns.
bool namesStatement(const QString &table, const QString &innerColumn, const QString &innerAlias,
                    const QString &alias, const QString &joins, const QString &where, Statement *s)
{
    // Example for Gene and species names: "SELECT GeneId, GeneName AS Gene, <gathered SpeciesName>
    // FROM( SELECT Gene.Id AS GeneId, Gene.Name AS GeneName, Species.Name AS SpeciesName FROM Gene
    // <joins> WHERE Species.Name <op> ORDER BY Species.Name) GROUP BY GeneId".
    const QString id = table + QStringLiteral("Id");
    // The alias of the record's own name; a publication's name column is Title, so the aliases
    // there become PublicationId and PublicationTitle.
    const QString name = table
            + (table == QLatin1String("Publication") ? QStringLiteral("Title")
                                                     : QStringLiteral("Name"));
    const QString nameColumn = table + QStringLiteral(".")
            + (table == QLatin1String("Publication") ? QStringLiteral("Title")
                                                     : QStringLiteral("Name"));
    *s = {id + QStringLiteral(", ") + name + QStringLiteral(" AS ") + table + QStringLiteral(", ")
                  + gathered(innerAlias, alias) + QStringLiteral(" FROM( SELECT ") + table
                  + QStringLiteral(".Id AS ") + id + QStringLiteral(", ") + nameColumn
                  + QStringLiteral(" AS ") + name + QStringLiteral(", ") + innerColumn
                  + QStringLiteral(" AS ") + innerAlias,
          joins + QStringLiteral(" WHERE ") + where + QStringLiteral(" "),
          QStringLiteral(" ORDER BY ") + where + QStringLiteral(") GROUP BY ") + id};
    return true;
}

bool geneStatement(int field, Statement *s)
{
    // Shared by the publication title and year cases; a gene without patterns cannot match them.
    const QString publication = QStringLiteral(
            "INNER JOIN ExpressionPattern ON ExpressionPattern.Gene = Gene.Id INNER JOIN "
            "Publication ON ExpressionPattern.Publication = Publication.Id");
    switch (field) {
    // The name field needs no join; column 0 is the id and column 1 the name.
    case 0:
        *s = {QStringLiteral("Gene.Id, Gene.Name AS Gene"), QStringLiteral("WHERE Gene.Name "),
              QString()};
        return true;
    case 1:
        return namesStatement(
                QStringLiteral("Gene"), QStringLiteral("Species.Name"),
                QStringLiteral("SpeciesName"), QStringLiteral("Species Names"),
                QStringLiteral("INNER JOIN ExpressionPattern ON ExpressionPattern.Gene = Gene.Id "
                               "INNER JOIN Morphology ON Morphology.Id = "
                               "ExpressionPattern.Morphology INNER JOIN Species ON "
                               "Morphology.Species = Species.Id"),
                QStringLiteral("Species.Name"), s);
    case 2:
        return namesStatement(QStringLiteral("Gene"), QStringLiteral("Publication.Title"),
                              QStringLiteral("PublicationTitle"),
                              QStringLiteral("Publication Titles"), publication,
                              QStringLiteral("Publication.Title"), s);
    case 3:
        return namesStatement(QStringLiteral("Gene"), QStringLiteral("Publication.Year"),
                              QStringLiteral("PublicationYear"),
                              QStringLiteral("Publication Years"), publication,
                              QStringLiteral("Publication.Year"), s);
    default:
        return false;
    }
}

bool speciesStatement(int field, Statement *s)
{
    // Goes from a species through its morphologies to their patterns, so a species without
    // patterns cannot match a gathered field.
    const QString patterns = QStringLiteral(
            "INNER JOIN Morphology ON Morphology.Species = Species.Id INNER JOIN ExpressionPattern "
            "ON ExpressionPattern.Morphology = Morphology.Id ");
    const QString publication = patterns
            + QStringLiteral("INNER JOIN Publication ON ExpressionPattern.Publication = "
                             "Publication.Id");
    switch (field) {
    // The name field tests the species table alone.
    case 0:
        *s = {QStringLiteral("Species.Id, Species.Name AS Species"),
              QStringLiteral("WHERE Species.Name "), QString()};
        return true;
    case 1:
        return namesStatement(QStringLiteral("Species"), QStringLiteral("Gene.Name"),
                              QStringLiteral("GeneName"), QStringLiteral("Gene Names"),
                              patterns
                                      + QStringLiteral("INNER JOIN Gene ON ExpressionPattern.Gene "
                                                       "= Gene.Id"),
                              QStringLiteral("Gene.Name"), s);
    case 2:
        return namesStatement(QStringLiteral("Species"), QStringLiteral("Publication.Title"),
                              QStringLiteral("PublicationTitle"),
                              QStringLiteral("Publication Titles"), publication,
                              QStringLiteral("Publication.Title"), s);
    case 3:
        return namesStatement(QStringLiteral("Species"), QStringLiteral("Publication.Year"),
                              QStringLiteral("PublicationYear"),
                              QStringLiteral("Publication Years"), publication,
                              QStringLiteral("Publication.Year"), s);
    default:
        return false;
    }
}

bool publicationStatement(int field, Statement *s)
{
    // Fields 0 and 1 show the same three columns and differ only in the tested column.
    const QString base = QStringLiteral(
            "Publication.Id, Publication.Title AS Publication, Publication.Year AS "
            "Year");
    switch (field) {
    case 0:
        *s = {base, QStringLiteral("WHERE Publication.Title "), QString()};
        return true;
    case 1:
        *s = {base, QStringLiteral("WHERE Publication.Year "), QString()};
        return true;
    case 2:
        return namesStatement(QStringLiteral("Publication"), QStringLiteral("Gene.Name"),
                              QStringLiteral("GeneName"), QStringLiteral("Gene Names"),
                              QStringLiteral("INNER JOIN ExpressionPattern ON "
                                             "ExpressionPattern.Publication = Publication.Id INNER "
                                             "JOIN Gene ON ExpressionPattern.Gene = Gene.Id"),
                              QStringLiteral("Gene.Name"), s);
    case 3:
        return namesStatement(
                QStringLiteral("Publication"), QStringLiteral("Species.Name"),
                QStringLiteral("SpeciesName"), QStringLiteral("Species Names"),
                QStringLiteral(
                        "INNER JOIN ExpressionPattern ON ExpressionPattern.Publication = "
                        "Publication.Id INNER JOIN Morphology ON ExpressionPattern.Morphology "
                        "= Morphology.Id INNER JOIN Species ON Morphology.Species = "
                        "Species.Id"),
                QStringLiteral("Species.Name"), s);
    default:
        return false;
    }
}

// False for a kind or field outside the cases, and statement turns that into an empty text.
bool buildStatement(int kind, int field, Statement *s)
{
    switch (kind) {
    case SearchWidget::ExpressionPatterns:
        return patternStatement(field, s);
    case SearchWidget::Morphologies:
        return morphologyStatement(field, s);
    case SearchWidget::Genes:
        return geneStatement(field, s);
    case SearchWidget::Species:
        return speciesStatement(field, s);
    case SearchWidget::Publications:
        return publicationStatement(field, s);
    default:
        return false;
    }
}

// The combo index is passed straight in, so this order is the operator combo's order. Each text
// holds the one ? that boundValue fills. SQLite's LIKE matches ASCII letters case aside, and with
// "equal to" a % or _ in the value acts as a wildcard. Containing adds % on both sides by
// concatenation, so the value itself stays bound.
QString operatorText(int op)
{
    switch (op) {
    case SearchWidget::Containing:
        return QStringLiteral("LIKE '%' || ? || '%'");
    case SearchWidget::EqualTo:
        return QStringLiteral("LIKE ?");
    case SearchWidget::LessThan:
        return QStringLiteral("< ?");
    case SearchWidget::GreaterThan:
        return QStringLiteral("> ?");
    default:
        return QString();
    }
}

// SQLite refuses a LIKE pattern of more bytes than this (its default limit).
constexpr int likePatternBytes = 50000;

// Counts the UTF-8 bytes of the UTF-16 text without converting it: "aé€" is 1 + 2 + 3 = 6 bytes, a
// surrogate pair counts 4 once, and a lone surrogate counts 3. It stops once the count passes the
// limit, so the result is exact only up to it.
int utf8Size(const QString &text)
{
    int bytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size()
                 && text.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
        if (bytes > likePatternBytes)
            break;
    }
    return bytes;
}

// A value too long for LIKE is compared as it stands, its % and _ taken
// literally, with LIKE's own case folding of ASCII letters: the tested
// column (what follows the last WHERE or HAVING) is wrapped for it.
QString literalCondition(const QString &condition, int op)
{
    const int where = condition.lastIndexOf(QLatin1String("WHERE "));
    const int having = condition.lastIndexOf(QLatin1String("HAVING "));
    // The later of the two marks the tested column, and the 6 and 7 skip "WHERE " and "HAVING ".
    // E.g. "... HAVING COUNT(Morphology.Id) " with "equal to" becomes "... HAVING
    // COUNT(Morphology.Id) = ? COLLATE NOCASE ".
    const int at = where > having ? where + 6 : having + 7;
    // With neither mark there is no column to wrap, and the empty result makes statement refuse
    // the search.
    if (qMax(where, having) < 0)
        return QString();
    const QString subject = condition.mid(at).trimmed();
    // Containing becomes a plain search for the text within the column, so % and _ in the value
    // are no wildcards.
    const QString test = op == SearchWidget::EqualTo
            ? QStringLiteral("%1 = ? COLLATE NOCASE")
            : QStringLiteral("instr(lower(%1), lower(?)) > 0");
    return condition.left(at) + test.arg(subject) + QLatin1Char(' ');
}

// A text that reads as a whole number written without point or exponent.
bool isWholeNumber(const QString &trimmed)
{
    if (trimmed.isEmpty())
        return false;
    for (int i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c.isDigit())
            continue;
        if (i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')))
            continue;
        return false;
    }
    return true;
}

} // namespace

SearchWidget::SearchWidget(DB *db, QWidget *parent)
    : QWidget(parent)
    , db(db)
{
    // createWidgets must come first: createActions connects the table's selection model.
    createWidgets();
    createActions();
    // The type combo got its items before typeChanged was connected, so the first kind's fields
    // are filled here.
    typeChanged(0);
}

SearchWidget::~SearchWidget()
{
    // Detaches the view before the model is deleted.
    clearModel();
}

void SearchWidget::createWidgets()
{
    typeCombo = new QComboBox;
    typeCombo->setObjectName(QStringLiteral("typeCombo"));
    // The combo's rows follow kinds, so a combo index is a kind index.
    for (const KindText &kind : kinds)
        typeCombo->addItem(QLatin1String(kind.text));
    fieldCombo = new QComboBox;
    fieldCombo->setObjectName(QStringLiteral("fieldCombo"));
    operatorCombo = new QComboBox;
    operatorCombo->setObjectName(QStringLiteral("operatorCombo"));
    // The index of each item is what operatorText and boundValue switch on.
    operatorCombo->addItems(
            {tr("containing"), tr("equal to"), tr("less than"), tr("greater than")});
    searchEdit = new QLineEdit;
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    // Typed or pasted values are searched whole, however long.
    searchEdit->setMaxLength(INT_MAX);
    connect(searchEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The tool tip shows the kept value only while the edit holds exactly its elided text; any
        // edit, or a short value, clears it.
        searchEdit->setToolTip(!keptShown.isNull() && text == keptShown ? elidedToolTip(keptValue)
                                                                        : QString());
    });
    searchButton = new QPushButton(tr("Search"));
    searchButton->setObjectName(QStringLiteral("searchButton"));
    searchButton->setDefault(true);
    connect(searchButton, &QPushButton::clicked, this, QOverload<>::of(&SearchWidget::search));
    // typeChanged runs on each change of type, including to -1, and refills the fields.
    connect(typeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SearchWidget::typeChanged);

    // Wide enough for their texts, yet the window can still be made small.
    for (QWidget *widget :
         {static_cast<QWidget *>(typeCombo), static_cast<QWidget *>(fieldCombo),
          static_cast<QWidget *>(operatorCombo), static_cast<QWidget *>(searchEdit)})
        widget->setMinimumWidth(60);

    auto *top = new QHBoxLayout;
    top->addWidget(typeCombo);
    top->addWidget(new QLabel(tr("with")));
    top->addWidget(fieldCombo);
    top->addWidget(operatorCombo);
    top->addWidget(searchEdit, 1);
    top->addWidget(searchButton);

    tableView = new DataTableView(this);
    tableView->setObjectName(QStringLiteral("searchView"));
    // A double click edits the current row, like the Edit button.
    connect(tableView, &DataTableView::doubleClicked, this, &SearchWidget::editSelected);

    newButton = new QPushButton(tr("&New"));
    copyButton = new QPushButton(tr("&Copy"));
    editButton = new QPushButton(tr("&Edit"));
    deleteButton = new QPushButton(tr("&Delete"));
    buttonBox = new QDialogButtonBox;
    for (QPushButton *button : {newButton, copyButton, editButton, deleteButton})
        buttonBox->addButton(button, QDialogButtonBox::ActionRole);
    // Nothing is selected yet; selectionChanged takes over from here.
    copyButton->setEnabled(false);
    editButton->setEnabled(false);
    deleteButton->setEnabled(false);
    connect(newButton, &QPushButton::clicked, this, &SearchWidget::newElement);
    connect(copyButton, &QPushButton::clicked, this, &SearchWidget::copySelected);
    connect(editButton, &QPushButton::clicked, this, &SearchWidget::editSelected);
    connect(deleteButton, &QPushButton::clicked, this, &SearchWidget::deleteSelected);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tableView);
    layout->addWidget(buttonBox);
}

void SearchWidget::createActions()
{
    connect(tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SearchWidget::selectionChanged);
    // A right click on the page does nothing.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

// The type is set first, because a change of type runs typeChanged, which refills the fields; the
// field index is then taken against the new list.
void SearchWidget::search(int typeIndex, int fieldIndex, int op, const QString &text)
{
    // An index out of range leaves its combo without a current item, which
    // the search then refuses.
    typeCombo->setCurrentIndex(typeIndex >= 0 && typeIndex < typeCombo->count() ? typeIndex : -1);
    fieldCombo->setCurrentIndex(fieldIndex >= 0 && fieldIndex < fieldCombo->count() ? fieldIndex
                                                                                    : -1);
    operatorCombo->setCurrentIndex(op >= 0 && op < operatorCombo->count() ? op : -1);
    // A value too long to show whole is kept aside, and searchText still gives it in full.
    showSearchValue(text);
    search();
}

void SearchWidget::showSearchValue(const QString &text)
{
    // Shorter values go in whole. The kept pieces are cleared before setText, so the textChanged
    // handler clears the tool tip.
    if (text.size() <= wholeShownLength) {
        keptValue.clear();
        keptShown = QString();
        searchEdit->setText(text);
        return;
    }
    // Kept before setText, so the textChanged handler finds keptShown and sets the tool tip.
    keptValue = text;
    keptShown = elidedText(text);
    searchEdit->setText(keptShown);
}

QString SearchWidget::statement() const
{
    // -1 or any index past the kinds refuses the search.
    const int kind = typeCombo->currentIndex();
    if (kind < 0 || kind >= KindCount)
        return QString();
    const int opIndex = operatorCombo->currentIndex();
    const QString op = operatorText(opIndex);
    Statement s;
    // An empty operator or a field outside the builder's cases gives an empty text, which search
    // shows as not implemented.
    if (op.isEmpty() || !buildStatement(kind, fieldCombo->currentIndex(), &s))
        return QString();
    QString condition = s.condition + op;
    // The 2 stands for the % signs that containing adds, and "equal to" is held to the same bound:
    // e.g. a 49,999-byte value gives 50,001 and is compared literally.
    if ((opIndex == Containing || opIndex == EqualTo)
        && utf8Size(searchText()) + 2 > likePatternBytes) {
        condition = literalCondition(s.condition, opIndex);
        if (condition.isEmpty())
            return QString();
    }
    // E.g. "SELECT " + "Gene.Id, Gene.Name AS Gene" + " FROM Gene " + "WHERE Gene.Name LIKE ?" +
    // the empty closing.
    return QStringLiteral("SELECT ") + s.columns + QLatin1String(kinds[kind].from) + condition
            + s.closing;
}

QString SearchWidget::searchText() const
{
    const QString shown = searchEdit->text();
    // The kept value while the edit still shows its elided text; anything else is taken as shown.
    return !keptShown.isNull() && shown == keptShown ? keptValue : shown;
}

QVariant SearchWidget::boundValue() const
{
    const QString text = searchText();
    const int op = operatorCombo->currentIndex();
    // Less and greater compare as numbers when the value reads as one. "42" binds the integer 42,
    // "4.5" and "1e3" bind a double, and a whole number past qlonglong, e.g. twenty nines, falls
    // back to the double. Any other text is bound as text.
    if (op == LessThan || op == GreaterThan) {
        const QString trimmed = text.trimmed();
        bool ok = false;
        const double number = trimmed.toDouble(&ok);
        if (ok) {
            if (isWholeNumber(trimmed)) {
                bool whole = false;
                const qlonglong integer = trimmed.toLongLong(&whole);
                if (whole)
                    return integer;
            }
            return number;
        }
    }
    // A null text would be bound as NULL and match nothing.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

void SearchWidget::search()
{
    // The old result goes even when the new search is refused.
    clearModel();
    // Kept so that updateModel, rerunAndSelect and the edit, copy and delete slots can run it
    // again; empty when refused.
    queryText = statement();
    if (queryText.isEmpty()) {
        showNotImplemented();
        return;
    }
    runQuery();
}

void SearchWidget::runQuery()
{
    clearModel();
    // The one bound value fills the statement's single ?.
    model = db->newModel(queryText, boundValue());
    if (model) {
        tableView->setModel(model, 1, Qt::AscendingOrder);
        // Column 1 of a pattern result is the morphology id that currentIds reads, so it is
        // hidden. Column 2, the searched field, becomes the sort.
        if (typeCombo->currentIndex() == ExpressionPatterns) {
            tableView->hideColumn(1);
            tableView->sortByColumn(2, Qt::AscendingOrder);
        }
    } else {
        // Without a model the table is empty, the buttons turn off and the count sent is 0.
        emit databaseCorrupted();
    }
    selectionChanged();
    notifyResultCount();
    // A damaged file reads as an empty or partial result; the window closes it.
    if (db->isCorrupt()) {
        emit databaseCorrupted();
        return;
    }
    // Otherwise the result shows what was read and the window tells the rest.
    if (model) {
        // The model's own error comes first, then the query's.
        const QSqlError error
                = model->lastError().isValid() ? model->lastError() : model->query().lastError();
        if (error.isValid())
            db->noteReadFault(tr("The search could not be read: %1").arg(failureReason(error)));
    }
}

void SearchWidget::notifyResultCount()
{
    const int kind = typeCombo->currentIndex();
    if (!model || kind < 0 || kind >= KindCount) {
        emit nEleChanged(0, QString(), QString());
        return;
    }
    // E.g. for publications: "publication found" and "publications found".
    emit nEleChanged(model->rowCount(), QLatin1String(kinds[kind].one) + tr(" found"),
                     QLatin1String(kinds[kind].several) + tr(" found"));
}

void SearchWidget::showNotImplemented()
{
    QMessageBox box(QMessageBox::Information, tr("Not implemented"),
                    tr("Sorry, this type of search is not implemented yet."), QMessageBox::Cancel,
                    this);
    box.exec();
}

void SearchWidget::typeChanged(int index)
{
    // The old result and query text go, so a later updateModel cannot rerun a search of another
    // kind.
    clearModel();
    queryText.clear();
    fieldCombo->clear();
    fieldCombo->addItems(fieldTexts(index));
    // -1 when the kind has no fields.
    fieldCombo->setCurrentIndex(fieldCombo->count() > 0 ? 0 : -1);
    // newElement has no case for patterns.
    newButton->setVisible(index != ExpressionPatterns);
}

void SearchWidget::updateModel(int selectId)
{
    // Nothing runs until a search has been made.
    if (queryText.isEmpty())
        return;
    search();
    // 0 selects nothing.
    if (model && selectId != 0)
        tableView->selectRow(DB::findRow(model, selectId));
}

void SearchWidget::clearModel()
{
    // Without a model nothing happens here, not even the button update.
    if (!model)
        return;
    // The view lets go before the model is deleted.
    tableView->setModel(nullptr, 1, Qt::AscendingOrder);
    delete model;
    model = nullptr;
    selectionChanged();
}

void SearchWidget::selectionChanged()
{
    // Without a selection model nothing counts as selected.
    const int n
            = tableView->selectionModel() ? tableView->selectionModel()->selectedRows().size() : 0;
    copyButton->setEnabled(n == 1);
    editButton->setEnabled(n == 1);
    deleteButton->setEnabled(n >= 1);
}

void SearchWidget::keyPressEvent(QKeyEvent *event)
{
    // Other keys keep the usual handling.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Shown pressed for a moment; a real animated click would run the
    // search a second time when it releases.
    searchButton->setDown(true);
    // The button is the timer's context, so the reset is dropped if the button is destroyed first.
    QTimer::singleShot(100, searchButton, [button = searchButton]() { button->setDown(false); });
    // Return or Enter that reaches this widget runs the search once.
    search();
    event->accept();
}

bool SearchWidget::currentIds(int *id, int *second) const
{
    const QModelIndex current = tableView->currentIndex();
    if (!model || !current.isValid())
        return false;
    QModelIndex source = current;
    // Walks through every proxy down to the query model's row.
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source.model()))
        source = proxy->mapToSource(source);
    *id = model->index(source.row(), 0).data().toInt();
    *second = model->index(source.row(), 1).data().toInt();
    // Column 0 is the record's id; column 1 is passed only to the pattern signals, where it is the
    // morphology id. An id of 0 counts as no current record.
    return *id != 0;
}

void SearchWidget::rerunAndSelect(int id)
{
    // Does nothing until a search has been made; after the rerun the row of id is selected if it
    // is found.
    if (queryText.isEmpty())
        return;
    search();
    if (model && id != 0)
        tableView->selectRow(DB::findRow(model, id));
}

void SearchWidget::newElement()
{
    // For patterns, or with no type chosen, nothing is emitted and there is no rerun.
    switch (typeCombo->currentIndex()) {
    case Morphologies:
        emit newMorphology();
        break;
    case Genes:
        emit newGene();
        break;
    case Species:
        emit newSpecies();
        break;
    case Publications:
        emit newPublication();
        break;
    default:
        return;
    }
    // Reruns the last search, if there was one, without selecting a row.
    if (!queryText.isEmpty())
        search();
    tableView->setFocus();
}

void SearchWidget::editSelected()
{
    int id = 0;
    int second = 0;
    if (!currentIds(&id, &second))
        return;
    switch (typeCombo->currentIndex()) {
    case ExpressionPatterns:
        emit editExpressionPattern(id, second);
        break;
    case Morphologies:
        emit editMorphology(id);
        break;
    case Genes:
        emit editGene(id);
        break;
    case Species:
        emit editSpecies(id);
        break;
    case Publications:
        emit editPublication(id);
        break;
    default:
        return;
    }
    // Selects the edited record's row again when the rerun still finds it.
    rerunAndSelect(id);
    tableView->setFocus();
}

void SearchWidget::copySelected()
{
    int id = 0;
    int second = 0;
    if (!currentIds(&id, &second))
        return;
    const int kind = typeCombo->currentIndex();
    switch (kind) {
    case ExpressionPatterns:
        emit copyExpressionPattern(id, second);
        break;
    case Morphologies:
        emit copyMorphology(id);
        break;
    case Genes:
        emit copyGene(id);
        break;
    case Species:
        emit copySpecies(id);
        break;
    case Publications:
        emit copyPublication(id);
        break;
    default:
        return;
    }
    // For patterns no row is selected; for other kinds the source record's row is selected again.
    rerunAndSelect(kind == ExpressionPatterns ? 0 : id);
    tableView->setFocus();
}

void SearchWidget::deleteSelected()
{
    if (!model)
        return;
    // The ids are read before the confirmation, each mapped through the proxies to the model's
    // row.
    QList<int> ids;
    for (const QModelIndex &index : tableView->selectionModel()->selectedRows()) {
        QModelIndex source = index;
        while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source.model()))
            source = proxy->mapToSource(source);
        ids << DB::getModelRowId(model, source.row());
    }
    if (ids.isEmpty())
        return;
    if (QMessageBox::warning(this, tr("Warning"),
                             tr("This action will completely delete the selected elements from the "
                                "database! Are you sure?"),
                             QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;

    const int kind = typeCombo->currentIndex();
    // One signal per id is emitted between beginTransaction and endTransaction.
    db->beginTransaction();
    for (int id : qAsConst(ids)) {
        switch (kind) {
        case ExpressionPatterns:
            emit deleteExpressionPattern(id);
            break;
        case Morphologies:
            emit deleteMorphology(id);
            break;
        case Genes:
            emit deleteGene(id);
            break;
        case Species:
            emit deleteSpecies(id);
            break;
        case Publications:
            emit deletePublication(id);
            break;
        default:
            break;
        }
    }
    // A failed end of the transaction is reported with the library's reason, and the text says
    // nothing was deleted.
    if (!db->endTransaction()) {
        QMessageBox box(QMessageBox::Critical, tr("Cannot delete"),
                        withFailureReason(tr("Unable to delete the records"), db)
                                + tr(" Nothing was deleted."),
                        QMessageBox::Cancel, this);
        box.setTextFormat(Qt::RichText);
        box.exec();
        // A damaged library stops here, without a rerun.
        if (db->isCorrupt()) {
            emit databaseCorrupted();
            return;
        }
    }
    // Reruns the last search so the result reflects the deletes.
    if (!queryText.isEmpty())
        search();
    tableView->setFocus();
}

} // namespace KestrinLab
