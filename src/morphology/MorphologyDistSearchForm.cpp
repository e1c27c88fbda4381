/*
 * Lets the curator build a morphology in a graph editor and ranks every morphology of the
 * name-ordered Morphology table by its distance to it. The search morphology starts as
 * TypeRegistry's wild type; graphView edits it in place and each signMorphologyChanged makes
 * morphologyView redraw it. Search loads each table row anew, fills comparedMorphologies keyed by
 * distance and hands their values, by ascending distance, to the results list. The form owns the
 * search morphology, the compared ones and the model.
 */
#include "MorphologyDistSearchForm.h"

#include "DB.h"
#include "DialogSettings.h"
#include "DistCalculator.h"
#include "MorphoGraphView.h"
#include "Morphology.h"
#include "MorphologyListView.h"
#include "MorphologyView.h"
#include "TypeRegistry.h"
#include "setTabChain.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QVBoxLayout>

namespace KestrinLab {

namespace {

const char *const SettingsGroup = "MorphologyDistSearchForm";

} // namespace

MorphologyDistSearchForm::MorphologyDistSearchForm(DB *db, QWidget *parent)
    : QDialog(parent)
    , db(db)
{
    createWidgets();
    readSettings();
}

MorphologyDistSearchForm::~MorphologyDistSearchForm()
{
    writeSettings();
    // The results list is cleared before the morphologies it shows are deleted, and both views
    // before the search morphology they share.
    clearResults();
    graphView->clear();
    morphologyView->clear();
    delete searchMorphology;
    delete model;
}

void MorphologyDistSearchForm::createWidgets()
{
    setWindowFlags(Qt::Window);
    setWindowTitle(tr("Morphology graphical search"));

    // Created before the views, which are both built on this one object and edit or draw it in
    // place.
    searchMorphology = TypeRegistry::instance()->createWildTypeMorphology();
    graphView = new MorphoGraphView(searchMorphology, this);
    graphView->setObjectName(QStringLiteral("graphView"));
    morphologyView = new MorphologyView(searchMorphology, this);
    morphologyView->setObjectName(QStringLiteral("morphologyView"));
    connect(graphView, &MorphoGraphView::signMorphologyChanged, morphologyView,
            &MorphologyView::morphologyChanged);

    auto *searchButton = new QPushButton(QStringLiteral("Search"), this);
    searchButton->setObjectName(QStringLiteral("searchButton"));
    connect(searchButton, &QPushButton::clicked, this, &MorphologyDistSearchForm::updateComparator);
    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(buttonBox, &QDialogButtonBox::rejected, this, &MorphologyDistSearchForm::accept);
    // Search sits in the button box beside Close, in the action role.
    buttonBox->addButton(searchButton, QDialogButtonBox::ActionRole);

    resultsView = new MorphologyListView(this);
    resultsView->setObjectName(QStringLiteral("resultsView"));

    auto *views = new QHBoxLayout;
    views->addWidget(graphView);
    views->addWidget(morphologyView);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Morphology to search:"), this));
    left->addLayout(views);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Search results:"), this));
    right->addWidget(resultsView);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttonBox);
    // The results stand beside the graph, above the buttons.
    setTabChain({graphView, morphologyView, resultsView, buttonBox}, TabChain::WithInsides);

    // No combo is bound here; the model only lists the rows to compare.
    model = db->newOrderedTableModel(QStringLiteral("Morphology"), QStringLiteral("Name"));
}

void MorphologyDistSearchForm::readSettings()
{
    DialogSettings::read(this, QLatin1String(SettingsGroup), QSize(800, 700));
}

void MorphologyDistSearchForm::writeSettings()
{
    DialogSettings::write(this, QLatin1String(SettingsGroup));
}

void MorphologyDistSearchForm::clearResults()
{
    resultsView->clear();
    qDeleteAll(comparedMorphologies);
    comparedMorphologies.clear();
}

void MorphologyDistSearchForm::updateComparator()
{
    // Progress of 0 to n, window-modal, shown only if the search lasts over 500 ms.
    const int n = model->rowCount();
    QProgressDialog progress(QStringLiteral("Comparing worms..."), QStringLiteral("Abort"), 0, n,
                             parentWidget());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setValue(0);

    clearResults();
    for (int i = 0; i < n; ++i) {
        auto *morphology = new Morphology(DB::getModelRowId(model, i), db, false);
        const double d = DistCalculator::calcMorphologyDist(searchMorphology, morphology);
        // Equal distances keep every entry; values() later lists them by ascending distance.
        comparedMorphologies.insert(d, morphology);
        progress.setValue(i);
        // On abort the results list stays cleared and the partial map is kept until the next
        // search or the destructor.
        if (progress.wasCanceled())
            return;
    }
    progress.setValue(n);
    resultsView->setMorphologyList(comparedMorphologies.values());
}

} // namespace KestrinLab
