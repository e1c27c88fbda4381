#include "ExpressionPatternsTabWidget.h"

#include "DB.h"
#include "DataTableView.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternForm.h"
#include "Morphology.h"
#include "Schema.h"
#include "SelectMorphologyForm.h"
#include "SqliteQueryModel.h"
#include "showCritical.h"
#include "submitOrReport.h"
#include "tellReadFaults.h"

#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>

namespace KestrinLab {

namespace {

// The pattern's own columns, then the joined names.
const int patternColumns = int(std::size(Schema::ExpressionPattern::columns));
const int morphologyIdColumn = Schema::ExpressionPattern::Morphology.position;
const int morphologyNameColumn = patternColumns;
const int geneNameColumn = patternColumns + 1;
const int publicationTitleColumn = patternColumns + 2;

} // namespace

ExpressionPatternsTabWidget::ExpressionPatternsTabWidget(DB *db, QWidget *parent)
    : RecordTableWidget(db, parent)
{
    createWidgets();
}

ExpressionPatternsTabWidget::~ExpressionPatternsTabWidget()
{
    clearModel();
}

void ExpressionPatternsTabWidget::createWidgets()
{
    newButton = new QPushButton(tr("&New"));
    copyButton = new QPushButton(tr("&Copy"));
    editButton = new QPushButton(tr("&Edit"));
    addImageButton = new QPushButton(tr("&AddImage"));
    deleteButton = new QPushButton(tr("&Delete"));
    connect(newButton, &QPushButton::clicked, this,
            &ExpressionPatternsTabWidget::newExpressionPattern);
    connect(copyButton, &QPushButton::clicked, this, &ExpressionPatternsTabWidget::copySelected);
    connect(editButton, &QPushButton::clicked, this, &ExpressionPatternsTabWidget::editSelected);
    connect(addImageButton, &QPushButton::clicked, this,
            &ExpressionPatternsTabWidget::addImageSelected);
    connect(deleteButton, &QPushButton::clicked, this,
            &ExpressionPatternsTabWidget::deleteSelected);
    addButton(newButton, Always);
    addButton(copyButton, OneRow);
    addButton(editButton, OneRow);
    addButton(addImageButton, OneRow);
    addButton(deleteButton, AnyRows);
}

void ExpressionPatternsTabWidget::updateModel(int selectId)
{
    // Taken before the query: a change that comes in meanwhile makes the
    // next refresh run it again.
    const DB::ChangeStamp stamp = db->changeStamp();
    if (patterns && stamp.isValid() && stamp == shownStamp) {
        // Nothing changed since the rows were read: they are still right,
        // and the list starts over as after a refresh.
        tableView->selectionModel()->clear();
    } else if (patterns) {
        // Detached while the rows come in, then sorted once.
        tableView->setModel(nullptr, morphologyNameColumn, Qt::AscendingOrder);
        patterns->refresh();
        tableView->setModel(patterns, morphologyNameColumn, Qt::AscendingOrder);
    } else {
        // The list shows names only: comments, drawings and colours stay in
        // the file (the colour lies after the drawing in every row).
        const QString sql = db->joinedTableStatement(
                Schema::ExpressionPattern::table,
                {{Schema::Morphology::table, Schema::Morphology::Name},
                 {Schema::Gene::table, Schema::Gene::Name},
                 {Schema::Publication::table, Schema::Publication::Title}},
                {Schema::ExpressionPattern::Comment, Schema::ExpressionPattern::Drawing,
                 Schema::ExpressionPattern::Color});
        patterns = new SqliteQueryModel(db, sql, this);
        tableView->setTieColumns({morphologyNameColumn, geneNameColumn, publicationTitleColumn});
        tableView->setModel(patterns, morphologyNameColumn, Qt::AscendingOrder);
    }
    shownStamp = stamp;
    for (int column = 0; column < patternColumns; ++column)
        tableView->hideColumn(column);
    if (db->isCorrupt()) {
        shownStamp = DB::ChangeStamp();
        emit databaseCorrupted();
        return;
    }
    if (patterns->lastError().isValid())
        shownStamp = DB::ChangeStamp();
    noteListFault(QStringLiteral("expression patterns"), patterns->lastError());
    // Whatever the user sorted by last, a refresh shows morphology, gene
    // and publication order: the tie order, which the morphology name leads.
    tableView->sortByColumn(morphologyNameColumn, Qt::AscendingOrder);
    if (selectId != 0)
        tableView->selectRow(patterns->rowOfId(selectId));
    // A refreshed model drops the selection without saying so.
    selectionChanged();
    emit nEleChanged(patterns->rowCount(), QStringLiteral("expression pattern"),
                     QStringLiteral("expression patterns"));
}

void ExpressionPatternsTabWidget::clearModel()
{
    shownStamp = DB::ChangeStamp();
    tableView->setModel(nullptr, morphologyNameColumn, Qt::AscendingOrder);
    delete patterns;
    patterns = nullptr;
    RecordTableWidget::clearModel();
}

QAbstractItemModel *ExpressionPatternsTabWidget::listModel() const
{
    return patterns;
}

bool ExpressionPatternsTabWidget::currentIds(int *id, int *m_id) const
{
    *id = currentValue(0).toInt();
    *m_id = currentValue(morphologyIdColumn).toInt();
    return *id != 0;
}

int ExpressionPatternsTabWidget::editAndSave(ExpressionPattern *pattern, bool addImage)
{
    // A refused save keeps what the curator entered: the dialog comes back
    // on the same pattern, whose ids the rollback gave back.
    bool firstRun = true;
    // A damaged file is told and closed by the list's refresh; what could
    // not be read otherwise is told before the dialog shows the pattern.
    if (db->isCorrupt())
        return 0;
    tellReadFaults(db, this);
    forever {
        ExpressionPatternForm form(pattern, addImage && firstRun, db, this);
        firstRun = false;
        if (form.exec() != QDialog::Accepted)
            return 0;
        const int id = submitOrReport(pattern, db, QStringLiteral("expression pattern"), this,
                                      AfterRefusal::BackToDialog);
        if (id > 0)
            return id;
    }
}

void ExpressionPatternsTabWidget::newExpressionPattern()
{
    auto *pattern = new ExpressionPattern();
    bool chosen;
    {
        SelectMorphologyForm select(pattern, db, this);
        chosen = select.exec() == QDialog::Accepted;
    }
    // The pattern does not own the morphology the dialog loaded into it.
    Morphology *morphology = pattern->morphology();
    if (!chosen) {
        delete pattern;
        delete morphology;
        return;
    }
    const int id = editAndSave(pattern, false);
    delete pattern;
    delete morphology;
    if (id == 0)
        return;
    updateModel(id);
    tableView->setFocus();
}

int ExpressionPatternsTabWidget::copyExpressionPattern(int id, int m_id)
{
    Morphology morphology(m_id, db);
    auto *source = new ExpressionPattern(id, db, &morphology);
    ExpressionPattern copy(*source, &morphology, false);
    delete source;
    return editAndSave(&copy, false);
}

void ExpressionPatternsTabWidget::editExpressionPattern(int id, int m_id)
{
    addImageExpressionPattern(id, m_id, false);
}

void ExpressionPatternsTabWidget::addImageExpressionPattern(int id, int m_id, bool addImage)
{
    Morphology morphology(m_id, db);
    ExpressionPattern pattern(id, db, &morphology);
    editAndSave(&pattern, addImage);
}

void ExpressionPatternsTabWidget::addImageExpressionPattern(int id, int m_id)
{
    addImageExpressionPattern(id, m_id, true);
}

bool ExpressionPatternsTabWidget::erasePattern(int id)
{
    ExpressionPattern pattern(id, db);
    return pattern.erase();
}

void ExpressionPatternsTabWidget::deleteExpressionPattern(int id)
{
    erasePattern(id);
}

void ExpressionPatternsTabWidget::copySelected()
{
    int id = 0;
    int m_id = 0;
    if (!currentIds(&id, &m_id))
        return;
    const int newId = copyExpressionPattern(id, m_id);
    if (newId != 0)
        updateModel(newId);
    tableView->setFocus();
}

void ExpressionPatternsTabWidget::editSelected()
{
    int id = 0;
    int m_id = 0;
    if (!currentIds(&id, &m_id))
        return;
    editExpressionPattern(id, m_id);
    updateModel(id);
    tableView->setFocus();
}

void ExpressionPatternsTabWidget::addImageSelected()
{
    int id = 0;
    int m_id = 0;
    if (!currentIds(&id, &m_id))
        return;
    addImageExpressionPattern(id, m_id, true);
    updateModel(id);
    tableView->setFocus();
}

void ExpressionPatternsTabWidget::deleteSelected()
{
    // Ids first: nothing may move under the list while patterns go.
    const QList<int> ids = selectedIds();
    if (ids.isEmpty())
        return;
    if (QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("This action will completely delete the selected "
                                            "expression patterns from the database! Are you sure?"),
                             QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;

    // All or nothing: one refused erase rolls the whole batch back.
    bool ok = db->beginTransaction();
    for (int id : ids)
        ok = erasePattern(id) && ok;
    ok = db->endTransaction() && ok;
    // Read before the refresh runs statements of its own.
    const QString failure = ok ? QString()
                               : withFailureReason(QStringLiteral("Unable to delete the selected "
                                                                  "expression patterns"),
                                                   db);

    updateModel(0);
    tableView->setFocus();
    if (!ok)
        showCritical(this, QStringLiteral("Cannot delete expression patterns"), failure);
}

} // namespace KestrinLab
