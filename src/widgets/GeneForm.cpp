/*
 * A dialog that edits a gene together with its UniProt, SmedGD and GenBank identifiers, writing
 * each edit into the gene as it is typed. Every change to an identifier rebuilds that service's
 * link label, and a name change rebuilds all three. A link built from a filled identifier opens
 * that record's page. Without an identifier, UniProt and GenBank get a search for the gene's name,
 * narrowed to the species when hasSpecies() holds. The edits are filled before their signals are
 * connected. On OK, the name is checked against the gene table before the dialog is accepted, and
 * the caller does the saving.
 */
#include "GeneForm.h"

#include "BuildSettings.h"
#include "DB.h"
#include "DialogSettings.h"
#include "Gene.h"
#include "Schema.h"
#include "Species.h"
#include "checkRecordName.h"
#include "disconnectChildren.h"
#include "longTexts.h"
#include "serviceAddress.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace KestrinLab {

namespace {

// A name no service takes is shown, never linked (elidedLink): encoding
// megabytes only to elide them would cost seconds.
QString forLink(const QString &text)
{
    // For example, a text one character over longFieldLength is handed on as typed, while any
    // shorter text is percent-encoded first.
    return text.size() > longFieldLength ? text : encodedForLink(text);
}

// The link opens the whole address; the label shows it short.
void setLink(QLabel *label, const QString &url)
{
    label->setText(elidedLink(url));
}

// A search for the gene's name: the address is start, name and end.
void setSearchLink(QLabel *label, const QString &start, const QString &name,
                   const QString &end = QString())
{
    label->setText(elidedLink(start, forLink(name), end));
}

} // namespace

// Delegates with a null species and then clears speciesAware, so hasSpecies() is false for every
// form built this way.
GeneForm::GeneForm(Gene *gene, DB *db, QWidget *parent)
    : GeneForm(gene, db, nullptr, parent)
{
    // Without a species the links are those of the plain form already.
    speciesAware = false;
}

GeneForm::GeneForm(Gene *gene, DB *db, Species *species, QWidget *parent)
    : QDialog(parent)
    , gene(gene)
    , db(db)
    , species(species)
    , speciesAware(true)
{
    // An id of 0 marks a gene not yet stored; only a stored gene keeps its opening name, which
    // formAccepted hands to checkRecordName next to the current one.
    if (gene->id() == 0) {
        setWindowTitle(tr("New gene"));
    } else {
        setWindowTitle(tr("Edit gene"));
        openingName = gene->name();
    }
    createWidgets();
    // The layout's size, not a blank window's, is what a first run shows.
    adjustSize();
    DialogSettings::keep(this);
}

GeneForm::~GeneForm()
{
    // Runs in the destructor body, before QObject's destructor deletes the child edits and labels,
    // so it still reaches every child.
    disconnectChildren(this);
}

void GeneForm::createWidgets()
{
    // Each label shows rich text whose links can be clicked but not selected, and a click opens
    // the address outside the application.
    auto makeLink = [this]() {
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        label->setOpenExternalLinks(true);
        return label;
    };

    nameEdit = new QLineEdit(this);
    setWholeText(nameEdit, gene->name());
    uniprotIdEdit = new QLineEdit(this);
    setWholeText(uniprotIdEdit, gene->uniprotId());
    smedGDEdit = new QLineEdit(this);
    setWholeText(smedGDEdit, gene->smedGD());
    genBankIdEdit = new QLineEdit(this);
    setWholeText(genBankIdEdit, gene->genBankId());
    uniprotLink = makeLink();
    smedGDLink = makeLink();
    genBankLink = makeLink();
    // The links are built from the freshly filled edits, before any slot can run.
    updateUniprotLink();
    updateSmedGDLink();
    updateGenBankLink();

    // Connected once filled: building the form writes nothing into the gene.
    connect(nameEdit, &QLineEdit::textChanged, this, &GeneForm::nameChanged);
    connect(uniprotIdEdit, &QLineEdit::textChanged, this, &GeneForm::UniprotIdChanged);
    connect(smedGDEdit, &QLineEdit::textChanged, this, &GeneForm::SmedGDChanged);
    connect(genBankIdEdit, &QLineEdit::textChanged, this, &GeneForm::GenBankIdChanged);

    auto *form = new QFormLayout;
    form->addRow(tr("&Name:"), nameEdit);
    form->addRow(tr("&UniProtSearch:"), uniprotLink);
    form->addRow(tr("&UniprotId:"), uniprotIdEdit);
    form->addRow(tr("&SmedGDSearch:"), smedGDLink);
    form->addRow(tr("&SmedGD:"), smedGDEdit);
    form->addRow(tr("&GenBankSearch:"), genBankLink);
    form->addRow(tr("&GenBankId:"), genBankIdEdit);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &GeneForm::formAccepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &GeneForm::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Needs both the species-aware constructor and a non-null species.
bool GeneForm::hasSpecies() const
{
    return speciesAware && species;
}

void GeneForm::nameChanged(const QString &)
{
    // The gene gets the trimmed name while the edit keeps what was typed; the UniProt and GenBank
    // searches read the stored name, so it is set before the links are rebuilt.
    gene->setName(wholeText(nameEdit).trimmed());
    updateUniprotLink();
    updateSmedGDLink();
    updateGenBankLink();
}

void GeneForm::UniprotIdChanged(const QString &)
{
    // Of the three links, only the UniProt one reads this identifier.
    gene->setUniprotId(wholeText(uniprotIdEdit).trimmed());
    updateUniprotLink();
}

void GeneForm::SmedGDChanged(const QString &)
{
    gene->setSmedGD(wholeText(smedGDEdit).trimmed());
    updateSmedGDLink();
}

void GeneForm::GenBankIdChanged(const QString &)
{
    gene->setGenBankId(wholeText(genBankIdEdit).trimmed());
    updateGenBankLink();
}

void GeneForm::updateUniprotLink()
{
    // The raw edit text is tested, so a field holding only blanks counts as an identifier. For
    // example, "P1" gives <base>/uniprot/P1; an empty id with species UniProt id "9" and name
    // "wnt" gives <base>/uniprot/?query=organism%3A9+wnt&sort=score.
    QString url = serviceBase(TARVEL_UNIPROT_URL) + QStringLiteral("/uniprot/");
    const QString id = wholeText(uniprotIdEdit);
    if (!id.isEmpty()) {
        setLink(uniprotLink, url + encodedForLink(id));
        return;
    }
    url += QStringLiteral("?query=");
    if (hasSpecies())
        url += QStringLiteral("organism%3A") + encodedForLink(species->uniprotId())
                + QLatin1Char('+');
    setSearchLink(uniprotLink, url, gene->name(), QStringLiteral("&sort=score"));
}

void GeneForm::updateSmedGDLink()
{
    // A filled id opens genePage.pl?ref=<id>; otherwise the link opens the plain search page and
    // carries no name.
    QString url = serviceBase(TARVEL_SMEDGD_URL) + QStringLiteral("/cgi-bin/");
    const QString id = wholeText(smedGDEdit);
    if (!id.isEmpty())
        url += QStringLiteral("genePage.pl?ref=") + encodedForLink(id);
    else
        url += QStringLiteral("searchUnigenes.pl");
    setLink(smedGDLink, url);
}

void GeneForm::updateGenBankLink()
{
    // A filled id opens <base>/nuccore/<id>; otherwise, for species "Genus species" and gene
    // "wnt", the link is <base>/nuccore/?term=Genus+species+wnt.
    QString url = serviceBase(TARVEL_GENBANK_URL) + QStringLiteral("/nuccore/");
    const QString id = wholeText(genBankIdEdit);
    if (!id.isEmpty()) {
        setLink(genBankLink, url + encodedForLink(id));
        return;
    }
    url += QStringLiteral("?term=");
    if (hasSpecies()) {
        // Blanks of the species name become the "+" between search words.
        QStringList words = species->name().split(QLatin1Char(' '));
        for (QString &word : words)
            word = encodedForLink(word);
        url += words.join(QLatin1Char('+')) + QLatin1Char('+');
    }
    setSearchLink(genBankLink, url, gene->name());
}

void GeneForm::formAccepted()
{
    // The check reads the name already stored in the gene; when it fails the dialog stays open and
    // nothing is accepted.
    if (!checkRecordName(this, nameEdit, db, Schema::Gene::table, Schema::Gene::Name, gene->name(),
                         openingName, QStringLiteral("Name is empty"),
                         QStringLiteral("The name of a gene cannot be left blank. Please, "
                                        "specify a name for the gene."),
                         QStringLiteral("Gene with same name found"),
                         QStringLiteral("The database already contains a gene with the same "
                                        "name. Please, specify a different name for this "
                                        "gene.")))
        return;
    // The gene already holds every edit at this point, so accepting only closes the dialog.
    accept();
}

} // namespace KestrinLab
