/*
 * Builds and runs one pattern's card: read-only gene and publication fields, a place for the
 * drawing's view, and Edit, Copy and Remove buttons. Copy, Remove and the other row slots only
 * emit signals for the row to act on. Building happens in stages. build makes the widgets, either
 * at once or on first paint or Tab focus. A paint then queues createViewWhenShown, which puts an
 * ExpressionPatternView in the placeholder's place, and releaseView takes it out again. Editing
 * works on a copy of the pattern shown in ExpressionPatternForm. takeEdits saves that copy when
 * the morphology already has a row and only then copies it into the pattern. showReferences
 * refills the gene and publication fields after build and after each accepted edit.
 */
#include "ExpressionPatternWidget.h"

#include "ExpressionPattern.h"
#include "ExpressionPatternDrawingItem.h"
#include "ExpressionPatternForm.h"
#include "ExpressionPatternView.h"
#include "Gene.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "Publication.h"
#include "elidedText.h"
#include "longTexts.h"
#include "setTabChain.h"
#include "submitOrReport.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace KestrinLab {

namespace {

// Only web pages are opened from a card; other stored addresses give a link
// without address.
QString publicationAddress(const Publication *publication)
{
    // An absent publication, an empty or invalid address, or any scheme other than http or https
    // gives an empty string; the label then carries an empty href.
    if (!publication || publication->url().isEmpty())
        return QString();
    const QUrl url(publication->url(), QUrl::TolerantMode);
    // The scheme is compared in lower case, so an address starting "HTTPS:" is still opened.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

ExpressionPatternWidget::ExpressionPatternWidget(ExpressionPattern *pattern, DB *db,
                                                 QWidget *parent, Contents contents)
    : QGroupBox(parent)
    , m_pattern(pattern)
    , morphology(pattern->morphology())
    , db(db)
{
    // A fixed width lets the row compute card positions from cardStep without laying cards out.
    setFixedWidth(cardWidth);
    // An unbuilt card takes Tab focus itself, holding its place in the Tab chain until
    // focusInEvent builds it.
    if (contents == BuiltNow)
        build();
    else
        setFocusPolicy(Qt::TabFocus);
}

void ExpressionPatternWidget::build()
{
    // isBuilt tests geneEdit, so build, reached from view(), focusInEvent and createViewWhenShown,
    // makes the widgets once.
    if (isBuilt())
        return;
    auto *geneLabel = new QLabel(tr("Gene:"), this);
    geneEdit = new QLineEdit(this);
    geneEdit->setObjectName(QStringLiteral("geneEdit"));
    geneEdit->setReadOnly(true);
    geneLabel->setBuddy(geneEdit);

    publicationLabel = new QLabel(tr("Publication:"), this);
    publicationLabel->setObjectName(QStringLiteral("publicationLabel"));
    publicationLabel->setOpenExternalLinks(true);
    publicationEdit = new QTextEdit(this);
    publicationEdit->setObjectName(QStringLiteral("publicationEdit"));
    publicationEdit->setReadOnly(true);
    publicationEdit->setFixedHeight(60);
    // showReferences needs geneEdit, publicationLabel and publicationEdit, so it runs only after
    // all three exist.
    showReferences();

    viewLayout = new QVBoxLayout;
    viewLayout->setContentsMargins(0, 0, 0, 0);
    // The placeholder has the same 100 px minimum height as the view, so the card does not change
    // height when the view replaces it.
    placeholder = new QWidget(this);
    placeholder->setMinimumHeight(100);
    viewLayout->addWidget(placeholder, 1);

    editButton = new QPushButton(tr("Edit"), this);
    connect(editButton, &QPushButton::clicked, this,
            &ExpressionPatternWidget::editExpressionPattern);
    copyButton = new QPushButton(tr("Copy"), this);
    connect(copyButton, &QPushButton::clicked, this,
            &ExpressionPatternWidget::copyExpressionPattern);
    removeButton = new QPushButton(tr("Remove"), this);
    connect(removeButton, &QPushButton::clicked, this,
            &ExpressionPatternWidget::removeExpressionPattern);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(editButton);
    buttons->addWidget(copyButton);
    buttons->addStretch();
    buttons->addWidget(removeButton);

    auto *row = new QHBoxLayout;
    row->addLayout(viewLayout);
    row->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(geneLabel);
    layout->addWidget(geneEdit);
    layout->addWidget(publicationLabel);
    layout->addWidget(publicationEdit);
    layout->addLayout(row, 1);

    // Read and coloured on a worker while the card is laid out and painted.
    if (!m_view && m_pattern->hasDrawing())
        preparedDrawing = PreparedDrawing::start(m_pattern->drawing(), m_pattern->color());

    if (focusPolicy() != Qt::NoFocus) {
        // Made after the card joined its window: the widgets take the place
        // the card held in the Tab order.
        setTabChain({this, geneEdit, publicationEdit, editButton, copyButton, removeButton},
                    TabChain::AsGiven);
        setFocusPolicy(Qt::NoFocus);
    }
    // Widgets created under a parent that is already visible stay hidden until shown, so a card
    // built on screen, e.g. by focus, lays out and shows its direct children.
    if (isVisible()) {
        layout->activate();
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->show();
    }
}

void ExpressionPatternWidget::focusInEvent(QFocusEvent *event)
{
    QGroupBox::focusInEvent(event);
    if (isBuilt())
        return;
    // Reached by Tab before it was seen: the focus goes on into the card,
    // from its end when it came back with Shift+Tab.
    build();
    // Tab moves on to the gene field and Shift+Tab to the Remove button, keeping the direction the
    // focus was travelling.
    QWidget *next = geneEdit;
    if (event->reason() == Qt::BacktabFocusReason)
        next = removeButton;
    next->setFocus(event->reason());
}

void ExpressionPatternWidget::createView()
{
    m_view = new ExpressionPatternView(m_pattern, this);
    m_view->setObjectName(QStringLiteral("cardView"));
    m_view->setMinimumHeight(100);
    // The drawing item is made only on a worm item; the prepared drawing started in build is moved
    // into it.
    if (m_view->morphologyItem())
        m_view->setDrawingItem(new ExpressionPatternDrawingItem(m_pattern, m_view->morphologyItem(),
                                                                false, std::move(preparedDrawing)));
    placeholder->hide();
    viewLayout->addWidget(m_view, 1);
    // Made late: it stands below the publication, left of the buttons.
    setTabChain({publicationEdit, m_view}, TabChain::AsGiven);
    // viewCreated lets the row count live views and release those out of sight.
    emit viewCreated(this);
}

ExpressionPatternView *ExpressionPatternWidget::view()
{
    // view() forces both stages, the widgets and the view, at once instead of waiting for a paint.
    build();
    if (!m_view)
        createView();
    return m_view;
}

void ExpressionPatternWidget::releaseView()
{
    if (!m_view)
        return;
    // Deleting the view takes it out of viewLayout; clearing viewRequested lets the next paint
    // queue a new view.
    delete m_view;
    m_view = nullptr;
    viewRequested = false;
    placeholder->show();
}

void ExpressionPatternWidget::paintEvent(QPaintEvent *event)
{
    QGroupBox::paintEvent(event);
    // Painted means in sight: the view follows from the event loop, not
    // from inside a paint.
    if (!m_view && !viewRequested) {
        // The flag keeps later paints from queueing more timers before the first one fires.
        viewRequested = true;
        QTimer::singleShot(0, this, &ExpressionPatternWidget::createViewWhenShown);
    }
}

void ExpressionPatternWidget::createViewWhenShown()
{
    viewRequested = false;
    // By the time the timer fires the card may be hidden or may already have a view, e.g. from
    // view(); then nothing is made.
    if (!m_view && isVisible()) {
        build();
        createView();
    }
}

void ExpressionPatternWidget::showReferences()
{
    Gene *gene = m_pattern->gene();
    geneEdit->setText(gene ? elidedText(gene->name()) : QString());
    Publication *publication = m_pattern->publication();
    // The address is HTML-escaped, so a quote in it cannot end the href attribute.
    publicationLabel->setText(QStringLiteral("<a href=\"%1\">Publication</a>:")
                                      .arg(publicationAddress(publication).toHtmlEscaped()));
    // The card only shows the title: elided, as the gene.
    const QString title = publication ? publication->title() : QString();
    publicationEdit->setPlainText(elidedText(title));
    // The full title appears as a tooltip only when it is longer than shownTextLength.
    publicationEdit->setToolTip(title.size() > shownTextLength ? elidedToolTip(title) : QString());
}

QList<QWidget *> ExpressionPatternWidget::focusOrder() const
{
    // The const_cast is needed because the list holds non-const widget pointers.
    if (!isBuilt())
        return {const_cast<ExpressionPatternWidget *>(this)};
    // m_view is null until the view is made, so the list can carry a null entry between the
    // publication and the buttons.
    return {geneEdit, publicationEdit, m_view, editButton, copyButton, removeButton};
}

bool ExpressionPatternWidget::isComplete(const ExpressionPattern *pattern)
{
    // Static, so the row can check patterns that have no card.
    return pattern->namesGeneAndPublication();
}

bool ExpressionPatternWidget::isAcceptable()
{
    // The gene is checked before the publication, so a pattern missing both reports only the gene;
    // each warning is modal and the check stops there.
    if (!m_pattern->gene()) {
        QMessageBox::warning(this, QStringLiteral("Gene is empty"),
                             QStringLiteral("The gene of a expression pattern cannot be left "
                                            "blank. Please, specify a gene for the expression "
                                            "pattern."),
                             QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    if (!m_pattern->publication()) {
        QMessageBox::warning(this, QStringLiteral("Publication is empty"),
                             QStringLiteral("The publication of a expression pattern cannot be "
                                            "left blank. Please, specify a publication for the "
                                            "expression pattern."),
                             QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    return true;
}

bool ExpressionPatternWidget::takeEdits(ExpressionPattern *edited)
{
    Morphology *owner = m_pattern->morphology();
    // A pattern of a morphology not stored yet is saved with it: it has no
    // row to point to before.
    if (owner && owner->id() > 0 && db) {
        // A result of 0 or below counts as a refused save, and the pattern is left unchanged.
        if (submitOrReport(edited, db, QStringLiteral("expression pattern"), this) <= 0)
            return false;
    }
    *m_pattern = *edited;
    return true;
}

void ExpressionPatternWidget::editExpressionPattern()
{
    // The dialog works on a copy: Cancel leaves the morphology's pattern as
    // it was, removed images included.
    ExpressionPattern edited(*m_pattern, m_pattern->morphology(), true);
    // Each pass builds a new form on the same edited copy, so entries survive a refused save;
    // Cancel returns with the pattern and the view untouched.
    forever {
        ExpressionPatternForm form(&edited, db, this);
        if (form.exec() != QDialog::Accepted)
            return;
        // A refused save brings the dialog back on what was entered.
        if (takeEdits(&edited))
            break;
    }
    // Drawn afresh from the saved pattern.
    releaseView();
    // The view is made at once rather than on the next paint, so the card never shows the
    // placeholder after an edit.
    createView();
    showReferences();
}

void ExpressionPatternWidget::copyExpressionPattern()
{
    emit copyMe(this);
}

void ExpressionPatternWidget::removeExpressionPattern()
{
    // The row removes the pattern from the morphology as well, while removeMeWidget only drops the
    // card.
    emit removeMe(this);
}

void ExpressionPatternWidget::removeExpressionPatternWidget()
{
    emit removeMeWidget(this);
}

void ExpressionPatternWidget::newExpressionPattern()
{
    emit newMe();
}

void ExpressionPatternWidget::morphologyChanged()
{
    // Only a card with a live view passes the change on; a view made later reads the pattern's
    // morphology when it is built.
    if (m_view)
        m_view->morphologyChanged();
}

} // namespace KestrinLab
