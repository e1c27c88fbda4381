/*
 * A dialog that picks an expression pattern's morphology from a combo over an id/name model of
 * morphologies joined with species. The labels are elided to shownLabelLength, and the combo and
 * its list are widened to fit them. A tool tip shows the whole label of the current row. Each pick
 * loads a new Morphology into the pattern, and the dialog frees any earlier one it loaded itself.
 * OK needs a morphology to be set, Escape is swallowed, and the dialog deletes the model when it
 * is destroyed.
 */
#include "SelectMorphologyForm.h"

#include "DB.h"
#include "DialogSettings.h"
#include "ElidedDisplayProxyModel.h"
#include "ExpressionPattern.h"
#include "Morphology.h"
#include "Schema.h"
#include "disconnectChildren.h"
#include "longTexts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSqlQueryModel>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace KestrinLab {

SelectMorphologyForm::SelectMorphologyForm(ExpressionPattern *pattern, DB *db, QWidget *parent)
    : QDialog(parent)
    , pattern(pattern)
    , db(db)
{
    // Replaces the dialog's window flags with those of a plain top-level window.
    setWindowFlags(Qt::Window);
    setWindowTitle(tr("Select morphology"));
    createWidgets();
    // The layout's size, not a blank window's, is what a first run shows.
    adjustSize();
    DialogSettings::keep(this);
}

SelectMorphologyForm::~SelectMorphologyForm()
{
    disconnectChildren(this);
    // The combo's signals are cut first, so no slot runs while the model it reads is being
    // deleted.
    delete model;
    model = nullptr;
}

void SelectMorphologyForm::createWidgets()
{
    model = db->newIdNameModel(Schema::Morphology::table, Schema::Species::table,
                               Schema::Morphology::Name);

    morphologyCombo = new QComboBox(this);
    morphologyCombo->setMinimumContentsLength(5);
    morphologyCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *shown = new ElidedDisplayProxyModel(model, shownLabelLength);
    shown->setSourceModel(model);
    morphologyCombo->setModel(shown);
    // Column 1 holds the shown label; rows are mapped back to ids through the model.
    morphologyCombo->setModelColumn(1);
    fitComboToLabels();
    const Morphology *current = pattern->morphology();
    // A pattern with no morphology starts with no row selected. The slots are connected only
    // afterwards, so this selection writes nothing into the pattern.
    morphologyCombo->setCurrentIndex(current ? DB::findRow(model, current->id()) : -1);
    // Called directly because the initial selection was made before the connection existed.
    showWholeLabel(morphologyCombo->currentIndex());
    connect(morphologyCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SelectMorphologyForm::morphologyComboChanged);
    connect(morphologyCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SelectMorphologyForm::showWholeLabel);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SelectMorphologyForm::formAccepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &SelectMorphologyForm::reject);

    auto *label = new QLabel(tr("Morphology: "), this);
    label->setBuddy(morphologyCombo);

    auto *layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(morphologyCombo, 0, 1);
    layout->setColumnStretch(1, 1);
    layout->addWidget(buttons, 1, 0, 1, 2);
}

void SelectMorphologyForm::fitComboToLabels()
{
    // Worms of one species often differ only at the end of their names: the
    // combo and its list show every label whole, up to the shown length.
    const QFontMetrics metrics = morphologyCombo->fontMetrics();
    QAbstractItemModel *shown = morphologyCombo->model();
    int widest = 0;
    for (int row = 0; row < shown->rowCount(); ++row) {
        // Reads the proxy's column, so the widths are those of the labels as shown, elided to at
        // most shownLabelLength.
        const QString label = shown->index(row, 1).data().toString();
        widest = qMax(widest, metrics.horizontalAdvance(label));
    }
    // With no rows, or with only empty labels, the combo keeps its default width.
    if (widest == 0)
        return;
    QStyleOptionComboBox option;
    option.initFrom(morphologyCombo);
    option.editable = false;
    option.frame = true;
    // A few pixels for the label's own margins inside the field.
    const QSize contents(widest + 8, metrics.height());
    const int width
            = morphologyCombo->style()
                      ->sizeFromContents(QStyle::CT_ComboBox, &option, contents, morphologyCombo)
                      .width();
    // The style adds the frame and arrow around the label; the result is never allowed below the
    // combo's own size hint.
    morphologyCombo->setMinimumWidth(qMax(width, morphologyCombo->minimumSizeHint().width()));
    QAbstractItemView *list = morphologyCombo->view();
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    // The popup list needs the label plus its frame on both sides, a scroll bar and 16 pixels of
    // spare room.
    list->setMinimumWidth(widest + 2 * list->frameWidth() + scrollBar + 16);
}

void SelectMorphologyForm::showWholeLabel(int index)
{
    // A tool tip is laid out whole when it shows: a label of megabytes is
    // shown as far as a tool tip can.
    morphologyCombo->setToolTip(index >= 0 ? elidedToolTip(model->index(index, 1).data().toString())
                                           : QString());
}

void SelectMorphologyForm::morphologyComboChanged(int index)
{
    // A cleared combo leaves the pattern's morphology as it is.
    if (index == -1)
        return;
    const int id = DB::getModelRowId(model, index);
    Morphology *current = pattern->morphology();
    // Picking the morphology already set loads nothing.
    if (current && current->id() == id)
        return;

    auto *chosen = new Morphology(id, db, false);
    pattern->setMorphology(chosen);
    // A morphology handed in by the caller stays the caller's.
    if (loaded && loaded == current)
        delete loaded;
    loaded = chosen;
}

void SelectMorphologyForm::formAccepted()
{
    // Only a pattern that holds a morphology closes the dialog with Accepted.
    if (pattern->morphology()) {
        accept();
        return;
    }
    QMessageBox::warning(this, QStringLiteral("Morphology is empty"),
                         QStringLiteral("The morphology of an expression pattern cannot be left "
                                        "blank. Please, specify a morphology for the expression "
                                        "pattern."),
                         QMessageBox::Ok, QMessageBox::Ok);
    // After the warning, focus goes back to the combo so a choice can be made.
    morphologyCombo->setFocus();
}

void SelectMorphologyForm::keyPressEvent(QKeyEvent *e)
{
    // Only Cancel leaves the choice; Escape does not.
    if (e->key() == Qt::Key_Escape) {
        // The key is accepted here and never reaches QDialog, so Escape does not reject the
        // dialog.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace KestrinLab
