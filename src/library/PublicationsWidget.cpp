/*
 * Shows the library's publications as a RecordListWidget, described by the Kind that
 * publicationKind builds: the table, the singular and plural names, the columns of other tables
 * that block a delete, and the texts of the boxes. New opens a PublicationForm on an empty record.
 * Copy, Edit and Delete reach the base class's hooks as one id each and go back through saveRecord
 * or eraseRecord. Three context-menu searches pass the current row's name on through the base
 * class's search. The address column responds to the mouse: hovering it sets one pointing override
 * cursor, tracked by pointing, and a click opens the stored address when it is a web address.
 */
#include "PublicationsWidget.h"

#include "DataTableView.h"
#include "Publication.h"
#include "PublicationForm.h"
#include "Schema.h"
#include "serviceAddress.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

namespace KestrinLab {

namespace {

// The table column that holds the address; isAddress and tableClicked both read it, so both follow
// any change to the table's column order.
const int urlColumn = 2;

RecordListWidget::Kind publicationKind()
{
    RecordListWidget::Kind kind;
    kind.table = Schema::Publication::table;
    kind.eleName = QStringLiteral("publication");
    kind.eleNameP = QStringLiteral("publications");
    // Pairs of table and column that eraseRecord checks: a publication named in either column by
    // any row is kept, and the in-use box is shown.
    kind.references = {{Schema::Experiment::table, Schema::Experiment::Publication},
                       {Schema::ExpressionPattern::table, Schema::ExpressionPattern::Publication}};
    kind.inUseTitle = QStringLiteral("Publication in use");
    kind.inUseBefore = QStringLiteral("The publication ");
    kind.inUseAfter = QStringLiteral(
            " cannot be deleted because it contains experiments included in the database.");
    kind.deleteQuestion = QStringLiteral(
            "This action will completely delete the selected publications from the database! Are "
            "you sure?");
    return kind;
}

// Tests the text the view shows, which may be elided; tableClicked then reads the whole value from
// the model.
bool isAddress(const QModelIndex &index)
{
    return index.isValid() && index.column() == urlColumn && !index.data().toString().isEmpty();
}

} // namespace

PublicationsWidget::PublicationsWidget(DB *db, QWidget *parent)
    : RecordListWidget(db, publicationKind(), parent)
{
    connect(newButton, &QPushButton::clicked, this, &PublicationsWidget::newPublication);
    // The view emits entered only while mouse tracking is on, and tableEntered needs that signal
    // to switch the cursor.
    setMouseTracking(true);
    tableView->setMouseTracking(true);
    connect(tableView, &DataTableView::clicked, this, &PublicationsWidget::tableClicked);
    connect(tableView, &DataTableView::entered, this, &PublicationsWidget::tableEntered);

    // Each lambda runs one search with this list's fixed type and field numbers; the actions have
    // this widget as parent.
    searchMorphologiesAct
            = addSearchAction(tr("Search morphologies"), [this] { searchMorphologies(); });
    searchGenesAct = addSearchAction(tr("Search gene"), [this] { searchGenes(); });
    searchSpeciesAct = addSearchAction(tr("Search species"), [this] { searchSpecies(); });
}

PublicationsWidget::~PublicationsWidget()
{
    // An override cursor still set when the widget goes would otherwise stay on the application.
    restoreCursor();
}

void PublicationsWidget::newPublication()
{
    Publication publication;
    PublicationForm form(&publication, db, this);
    if (form.exec() != QDialog::Accepted)
        return;
    // saveRecord gives 0 when nothing was saved, and updateModel then refreshes without selecting
    // a row.
    updateModel(saveRecord(&publication));
    tableView->setFocus();
}

int PublicationsWidget::copyPublication(int id)
{
    const Publication source(id, db);
    Publication copy(source, false);
    copy.setTitle(source.title() + QStringLiteral(" - copy"));
    PublicationForm form(&copy, db, this);
    // A cancelled copy returns 0, which copySelected takes as nothing to refresh or select.
    if (form.exec() != QDialog::Accepted)
        return 0;
    return saveRecord(&copy);
}

void PublicationsWidget::editPublication(int id)
{
    Publication publication(id, db);
    PublicationForm form(&publication, db, this);
    // Nothing is saved on cancel; editSelected refreshes the list either way.
    if (form.exec() == QDialog::Accepted)
        saveRecord(&publication);
}

void PublicationsWidget::deletePublication(int id)
{
    Publication publication(id, db);
    // The result is dropped: a kept publication has already been named in the in-use box, and
    // deleteSelected refreshes once after all ids.
    eraseRecord(&publication, publication.title());
}

void PublicationsWidget::searchMorphologies()
{
    search(1, 12);
}

void PublicationsWidget::searchGenes()
{
    search(2, 2);
}

void PublicationsWidget::searchSpecies()
{
    search(3, 2);
}

void PublicationsWidget::tableClicked()
{
    const QModelIndex current = tableView->currentIndex();
    if (!isAddress(current))
        return;
    // A stored address is outside input: only web pages are opened. The
    // list shows a long one elided; the whole is opened.
    const QString address = currentValue(urlColumn).toString().trimmed();
    if (isWebAddress(address))
        QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void PublicationsWidget::tableEntered(const QModelIndex &index)
{
    if (isAddress(index)) {
        // pointing limits each hover to one override cursor, so each restoreOverrideCursor matches
        // one set; Qt stacks override cursors, and setting one per move would pile them up.
        if (!pointing) {
            QApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
            pointing = true;
        }
    } else {
        restoreCursor();
    }
}

// Does nothing unless this widget set the cursor, so the destructor and both event handlers may
// call it at any time.
void PublicationsWidget::restoreCursor()
{
    if (pointing) {
        QApplication::restoreOverrideCursor();
        pointing = false;
    }
}

void PublicationsWidget::leaveEvent(QEvent *event)
{
    restoreCursor();
    RecordListWidget::leaveEvent(event);
}

void PublicationsWidget::mouseMoveEvent(QMouseEvent *event)
{
    // A move over the widget itself, outside the table, means the pointer has left the address
    // cells.
    restoreCursor();
    RecordListWidget::mouseMoveEvent(event);
}

} // namespace KestrinLab
