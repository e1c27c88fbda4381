/*
 * Loads every morphology in the order of the model's Name column into Morphology objects the form
 * owns, under a progress dialog that can abort, and then passes them to a MorphologyListView. The
 * destructor clears the view before deleting the morphologies, because the scene's items were
 * built from them.
 */
#include "MorphologyListViewerForm.h"

#include "DB.h"
#include "DialogSettings.h"
#include "Morphology.h"
#include "MorphologyListView.h"
#include "setTabChain.h"

#include <QDialogButtonBox>
#include <QProgressDialog>
#include <QSqlQueryModel>
#include <QVBoxLayout>

namespace KestrinLab {

MorphologyListViewerForm::MorphologyListViewerForm(DB *db, QWidget *parent)
    : QDialog(parent)
    , db(db)
{
    setWindowFlags(Qt::Window);
    resize(800, 700);
    setWindowTitle(tr("Morphology list viewer"));
    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    // The only button, Close, emits rejected, and that closes the form as accepted.
    connect(buttonBox, &QDialogButtonBox::rejected, this, &MorphologyListViewerForm::accept);
    morphologyModel
            = db->newOrderedTableModel(QStringLiteral("Morphology"), QStringLiteral("Name"));
    m_listView = new MorphologyListView(this);
    m_listView->setObjectName(QStringLiteral("listView"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_listView);
    layout->addWidget(buttonBox);
    setTabChain({m_listView, buttonBox}, TabChain::WithInsides);

    load();
    // An aborted viewer is never shown: it neither reads nor writes them.
    if (!aborted)
        DialogSettings::keep(this, QSize(800, 700));
}

MorphologyListViewerForm::~MorphologyListViewerForm()
{
    // Scene items go first; deleting the morphologies while the view still draws them would leave
    // those items pointing at freed objects.
    m_listView->clear();
    qDeleteAll(m_morphologies);
    m_morphologies.clear();
    delete morphologyModel;
}

void MorphologyListViewerForm::load()
{
    // A null model gives zero rows, so nothing is loaded and the list stays empty.
    const int n = morphologyModel ? morphologyModel->rowCount() : 0;
    // Parented to the parent window, since this dialog is not shown yet; it appears only when
    // loading lasts 500 ms.
    QProgressDialog progress(tr("Drawing worms..."), tr("Abort"), 0, n, parentWidget());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setValue(0);
    for (int i = 0; i < n; ++i) {
        const int id = DB::getModelRowId(morphologyModel, i);
        m_morphologies << new Morphology(id, db);
        // Cancelling after row i leaves rows 0 to i loaded; they stay in m_morphologies and the
        // destructor deletes them.
        progress.setValue(i);
        if (progress.wasCanceled()) {
            aborted = true;
            break;
        }
    }
    // Closed whether the loading ended or was aborted.
    progress.reset();
    progress.hide();
    if (!aborted)
        m_listView->setMorphologyList(m_morphologies);
}

} // namespace KestrinLab
