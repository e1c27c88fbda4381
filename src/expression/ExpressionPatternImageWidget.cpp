/*
 * Edits one expression image in place, from a card in the pattern form's image strip. Each editor
 * writes straight into the image record: the name when editing ends, the caption on every
 * keystroke, the republish state on each click. Evidence is picked through a record chooser whose
 * editor runs the evidence form, saves the result and then resolves the id through
 * setImageEvidence. isAcceptable checks the record before the owner accepts, and Remove only emits
 * removeMe(this), leaving removal to whoever holds the card. The tab chain comes from focusOrder
 * and is set again whenever the picture view is replaced.
 */
#include "ExpressionPatternImageWidget.h"

#include "DB.h"
#include "Evidence.h"
#include "EvidenceForm.h"
#include "ExpressionImage.h"
#include "ExpressionImageWidget.h"
#include "RecordChooser.h"
#include "Schema.h"
#include "TypeRegistry.h"
#include "choosePicture.h"
#include "longTexts.h"
#include "setTabChain.h"
#include "submitOrReport.h"

#include <memory>
#include <vector>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace KestrinLab {

namespace {

// Images never free their evidence, and may outlive the card: an evidence
// type the registry does not hold is kept until the program ends.
Evidence *keptEvidence(int id, DB *db)
{
    // Each call appends a new object, even for an id already kept, and none is freed before exit.
    static std::vector<std::unique_ptr<Evidence>> kept;
    kept.push_back(std::make_unique<Evidence>(id, db));
    return kept.back().get();
}

// The unchecked box means NotRepublishable, the partly checked box means Undetermined, and any
// other value shows as checked.
Qt::CheckState republishState(int value)
{
    if (value == ExpressionImage::NotRepublishable)
        return Qt::Unchecked;
    if (value == ExpressionImage::Undetermined)
        return Qt::PartiallyChecked;
    return Qt::Checked;
}

} // namespace

ExpressionPatternImageWidget::ExpressionPatternImageWidget(ExpressionImage *image, DB *db,
                                                           QWidget *parent)
    : QGroupBox(parent)
    , image(image)
    , db(db)
{
    setMinimumWidth(250);

    nameEdit = new QLineEdit(this);
    setWholeText(nameEdit, image->name());
    nameEdit->setObjectName(QStringLiteral("imageNameEdit"));
    connect(nameEdit, &QLineEdit::editingFinished, this,
            &ExpressionPatternImageWidget::nameChanged);

    captionEdit = new QPlainTextEdit(this);
    setWholeText(captionEdit, image->caption());
    connect(captionEdit, &QPlainTextEdit::textChanged, this,
            &ExpressionPatternImageWidget::captionChanged);
    captionEdit->setFixedHeight(60);
    captionEdit->setObjectName(QStringLiteral("captionEdit"));
    // A caption is one run of words (its white space is simplified), so Tab
    // is free to go on to the next field.
    captionEdit->setTabChangesFocus(true);

    republishCheck = new QCheckBox(this);
    republishCheck->setObjectName(QStringLiteral("republishCheck"));
    republishCheck->setTristate(true);
    // Tristate must be on before this call, or a partly checked state could not be shown.
    republishCheck->setCheckState(republishState(image->republishable()));
    connect(republishCheck, &QCheckBox::stateChanged, this,
            &ExpressionPatternImageWidget::republishChanged);

    editImageButton = new QPushButton(tr("Edit Image"), this);
    connect(editImageButton, &QPushButton::clicked, this, &ExpressionPatternImageWidget::newImage);
    removeButton = new QPushButton(tr("Remove"), this);
    connect(removeButton, &QPushButton::clicked, this, &ExpressionPatternImageWidget::removeWidget);

    imageView = new ExpressionImageWidget(image, this);
    imageView->setObjectName(QStringLiteral("imageView"));

    evidenceChooser = new RecordChooser(RecordChooser::EditButton | RecordChooser::NewButton, this);
    evidenceChooser->setSource(db, Schema::Evidence::table, Schema::Evidence::Name);
    evidenceChooser->comboBox()->setObjectName(QStringLiteral("evidenceCombo"));
    // An image without evidence passes id 0 to the chooser.
    evidenceChooser->setCurrentId(image->evidence() ? image->evidence()->id() : 0);
    evidenceChooser->comboBox()->view()->setMinimumWidth(400);
    // New builds an empty Evidence and Edit loads the current id; runEvidenceForm takes ownership
    // of either object.
    evidenceChooser->setEditor([this](RecordChooser::Action action, int id) {
        return runEvidenceForm(action == RecordChooser::New ? new Evidence
                                                            : new Evidence(id, this->db));
    });
    // chooseImageEvidence ignores ids of 0 or below, and ids equal to the current one, so setting
    // the id at start does not replace the image's evidence.
    connect(evidenceChooser, &RecordChooser::currentIdChanged, this,
            &ExpressionPatternImageWidget::chooseImageEvidence);
    QPushButton *newEvidenceButton = evidenceChooser->button(RecordChooser::NewButton);
    newEvidenceButton->setText(tr("New..."));
    newEvidenceButton->setToolTip(tr("New evidence type"));
    QPushButton *editEvidenceButton = evidenceChooser->button(RecordChooser::EditButton);
    editEvidenceButton->setText(tr("Edit..."));
    editEvidenceButton->setToolTip(tr("Edit the evidence type"));
    // New before Edit, in a row of their own under the combo: beside it in a
    // card's width they and the combo would be cut.
    evidenceChooser->rowLayout()->removeWidget(newEvidenceButton);
    evidenceChooser->rowLayout()->removeWidget(editEvidenceButton);
    for (QPushButton *button : {newEvidenceButton, editEvidenceButton}) {
        // As wide as their texts, not the style's wider least push button.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        // The style turns the text's size into a full button size, padding included, and that
        // width becomes the minimum.
        button->setMinimumWidth(
                style()->sizeFromContents(QStyle::CT_PushButton, &option, text, button).width());
    }
    auto *evidenceButtons = new QHBoxLayout;
    evidenceButtons->addWidget(newEvidenceButton);
    evidenceButtons->addWidget(editEvidenceButton);
    evidenceButtons->addStretch();

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("Name:"), nameEdit);
    form->addRow(tr("Caption:"), captionEdit);
    form->addRow(tr("Repub:"), republishCheck);
    auto *evidenceLabel = new QLabel(tr("Evidence:"), this);
    evidenceLabel->setBuddy(evidenceChooser->comboBox());
    form->addRow(evidenceLabel, evidenceChooser);
    // An empty label puts the buttons in the field column, under the combo.
    form->addRow(QString(), evidenceButtons);

    imageLayout = new QHBoxLayout;
    imageLayout->addWidget(imageView, 1);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(editImageButton);
    buttonRow->addSpacing(5);
    buttonRow->addWidget(removeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form, 0);
    layout->addLayout(imageLayout, 1);
    layout->addLayout(buttonRow, 0);
    // AsGiven keeps the list's order, so Tab goes through the evidence buttons before the picture,
    // as they are laid out.
    setTabChain(focusOrder(), TabChain::AsGiven);
}

QList<QWidget *> ExpressionPatternImageWidget::focusOrder() const
{
    return {nameEdit,
            captionEdit,
            republishCheck,
            evidenceChooser->comboBox(),
            evidenceChooser->button(RecordChooser::NewButton),
            evidenceChooser->button(RecordChooser::EditButton),
            imageView,
            editImageButton,
            removeButton};
}

QString ExpressionPatternImageWidget::captionText() const
{
    return wholeText(captionEdit);
}

// Caption is checked first, then name, then evidence, and only the first gap is reported and
// focused. With both caption and name empty, only the caption warning appears.
bool ExpressionPatternImageWidget::isAcceptable()
{
    // The record, not the editors: the name is taken only when editing ends.
    QWidget *field = nullptr;
    QString title;
    QString text;
    // A caption of only spaces counts as empty, because captionChanged simplifies it to nothing.
    if (image->caption().isEmpty()) {
        field = captionEdit;
        title = QStringLiteral("Caption is empty");
        text = QStringLiteral("The caption of an image cannot be left blank. Please, specify a "
                              "caption for the image.");
    } else if (image->name().isEmpty()) {
        field = nameEdit;
        title = QStringLiteral("Name is empty");
        text = QStringLiteral("The name of an image cannot be left blank. Please, specify a name "
                              "for this image.");
    } else if (!image->evidence()) {
        field = evidenceChooser->comboBox();
        title = QStringLiteral("Evidence is empty");
        text = QStringLiteral("The evidence of an image cannot be left blank. Please, specify an "
                              "evidence for this image.");
    } else {
        return true;
    }
    QMessageBox::warning(this, title, text, QMessageBox::Ok, QMessageBox::Ok);
    field->setFocus(Qt::OtherFocusReason);
    return false;
}

void ExpressionPatternImageWidget::nameChanged()
{
    // Runs only on editingFinished, so text still being typed is not yet in the record.
    image->setName(wholeText(nameEdit));
}

void ExpressionPatternImageWidget::captionChanged()
{
    // Simplifying joins runs of white space into one space and trims the ends: "a  b\n c " is
    // stored as "a b c".
    image->setCaption(wholeText(captionEdit).simplified());
}

void ExpressionPatternImageWidget::republishChanged(int s)
{
    // s is the Qt::CheckState number from stateChanged (0 unchecked, 1 partly checked, 2 checked),
    // stored as it comes.
    image->setRepublishable(s);
}

void ExpressionPatternImageWidget::evidenceComboChanged(int index)
{
    // Maps a combo row to its record id and takes the same path as a chooser change.
    chooseImageEvidence(evidenceChooser->idAt(index));
}

void ExpressionPatternImageWidget::chooseImageEvidence(int id)
{
    // A cleared or invalid choice leaves the image's current evidence in place.
    if (id <= 0)
        return;
    if (!image->evidence() || image->evidence()->id() != id)
        setImageEvidence(id);
}

void ExpressionPatternImageWidget::setImageEvidence(int id)
{
    // The registry's object, shared by every image of that type and updated
    // in place when the type is edited.
    Evidence *evidence = TypeRegistry::instance()->evidence(id);
    // The fallback is taken only for a positive id that the registry lacks; the image then points
    // at an object of its own.
    if (!evidence && id > 0)
        evidence = keptEvidence(id, db);
    image->setEvidence(evidence);
}

void ExpressionPatternImageWidget::newImage()
{
    const QByteArray bytes = choosePicture(this);
    // An empty result means no picture was chosen, and the image and view stay as they were.
    if (bytes.isEmpty())
        return;
    image->setData(bytes);
    // Replaced, not updated: the view decodes its picture once.
    imageLayout->removeWidget(imageView);
    // The old view goes before the new one is built in the same slot of the layout, with the same
    // object name.
    delete imageView;
    imageView = new ExpressionImageWidget(image, this);
    imageView->setObjectName(QStringLiteral("imageView"));
    imageLayout->addWidget(imageView, 1);
    // The new view takes the old one's place in the focus chain.
    setTabChain(focusOrder(), TabChain::AsGiven);
}

void ExpressionPatternImageWidget::removeWidget()
{
    emit removeMe(this);
}

void ExpressionPatternImageWidget::editEvidence()
{
    evidenceChooser->run(RecordChooser::Edit);
}

void ExpressionPatternImageWidget::newEvidence()
{
    evidenceChooser->run(RecordChooser::New);
}

// The form runs on the object it is given, which is freed on every return through the unique_ptr.
// The chooser receives the saved id, or 0 when nothing was saved.
int ExpressionPatternImageWidget::runEvidenceForm(Evidence *evidence)
{
    // The form edits a copy of its own; the registry takes the stored values
    // once the save is committed.
    std::unique_ptr<Evidence> edited(evidence);
    {
        // The braces end the form's life before the save, so the dialog is gone when a refusal is
        // reported.
        EvidenceForm form(edited.get(), db, this);
        if (form.exec() != QDialog::Accepted)
            return 0;
    }
    // A refused save is said, and the card keeps the evidence it had.
    const int id = submitOrReport(edited.get(), db, QStringLiteral("evidence"), this);
    // A refused save has already been reported by submitOrReport, and the image's evidence is not
    // touched.
    if (id <= 0)
        return 0;
    // Through the registry, a type that was edited resolves to the shared object, which already
    // holds the stored values.
    setImageEvidence(id);
    return id;
}

} // namespace KestrinLab
