/*
 * A record picker: a combo box over a query model that the chooser owns, plus optional Edit, Copy
 * and New buttons. m_currentId mirrors the combo's selection, with 0 for none. Programmatic
 * changes go through reselect() with the combo's signals blocked and emit currentIdChanged
 * themselves, while user picks arrive through comboIndexChanged. Each button calls run(), which
 * invokes the owner's Editor and, for a saved id, re-queries and selects it. The tab order of the
 * row is rebuilt on every layout request.
 */
#include "RecordChooser.h"

#include "DB.h"
#include "ElidedDisplayProxyModel.h"
#include "ElidingComboBox.h"
#include "setTabChain.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStringListModel>

namespace KestrinLab {

RecordChooser::RecordChooser(Buttons buttons, QWidget *parent)
    : QWidget(parent)
{
    m_combo = new ElidingComboBox(this);
    m_combo->setMinimumContentsLength(5);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Without a source the combo lists nothing; QComboBox takes no null model.
    m_combo->setModel(new QStringListModel(m_combo));
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RecordChooser::comboIndexChanged);

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(m_combo, 1);

    const auto addButton = [this](const QString &text, Action action) {
        auto *button = new QPushButton(text, this);
        // The action is captured by value, so each button keeps its own.
        connect(button, &QPushButton::clicked, this, [this, action] { run(action); });
        m_row->addWidget(button);
        return button;
    };
    if (buttons.testFlag(EditButton))
        m_editButton = addButton(tr("Edit"), Edit);
    if (buttons.testFlag(CopyButton))
        m_copyButton = addButton(tr("Copy"), Copy);
    if (buttons.testFlag(NewButton))
        m_newButton = addButton(tr("New"), New);
    // Sets the tab order for the initial row; later changes to the row are picked up in event().
    chainRow();
}

RecordChooser::~RecordChooser()
{
    // The owner is being torn down around us: it hears nothing more, and the
    // combo, which goes after this part of us, calls nothing of it.
    blockSignals(true);
    m_combo->disconnect(this);
    // Frees the model while the combo still exists, so the combo is moved off it first.
    dropModel();
}

void RecordChooser::setSource(DB *db, const QString &table, const QString &displayColumn)
{
    // Kept so the owner hears of the cleared selection only when something had been selected.
    const int before = m_currentId;
    dropModel();
    m_db = db;
    m_model = db->newOrderedTableModel(table, displayColumn);
    {
        const QSignalBlocker blocker(m_combo);
        // The combo lays out its texts; the rows are the model's.
        auto *shown = new ElidedDisplayProxyModel(m_model);
        shown->setSourceModel(m_model);
        m_combo->setModel(shown);
        const int column = m_model->record().indexOf(displayColumn);
        // Falls back to column 1 when the display column is not in the query's record.
        m_combo->setModelColumn(column >= 0 ? column : 1);
        // Starts with no row selected, and with signals blocked, so comboIndexChanged does not
        // run.
        m_combo->setCurrentIndex(-1);
    }
    m_currentId = 0;
    if (before != 0)
        emit currentIdChanged(0);
}

void RecordChooser::clearSource()
{
    const int before = m_currentId;
    dropModel();
    m_db = nullptr;
    m_currentId = 0;
    if (before != 0)
        emit currentIdChanged(0);
}

void RecordChooser::dropModel()
{
    // With no source there is nothing to free, and the placeholder model is already in place.
    if (!m_model)
        return;
    {
        const QSignalBlocker blocker(m_combo);
        // The placeholder goes in before the delete, so the combo never holds the proxy that is
        // about to be deleted.
        m_combo->setModel(new QStringListModel(m_combo));
    }
    delete m_model;
    m_model = nullptr;
}

void RecordChooser::setEditor(Editor editor)
{
    m_editor = std::move(editor);
}

int RecordChooser::currentId() const
{
    return m_currentId;
}

void RecordChooser::setCurrentId(int id)
{
    const int before = m_currentId;
    // reselect() emits nothing itself. For example, an id that is not listed leaves m_currentId at
    // 0, and a signal fires only if a record had been selected before.
    reselect(id);
    if (m_currentId != before)
        emit currentIdChanged(m_currentId);
}

void RecordChooser::refresh()
{
    if (!m_model)
        return;
    const int before = m_currentId;
    {
        const QSignalBlocker blocker(m_combo);
        // Blocked so the model reset does not report intermediate index changes through
        // comboIndexChanged.
        m_db->refreshModel(m_model);
    }
    // If the record is gone, reselect() leaves 0, and the signal below reports it.
    reselect(before);
    if (m_currentId != before)
        emit currentIdChanged(m_currentId);
}

void RecordChooser::selectSaved(int id)
{
    // A zero or negative id, or a chooser with no source, leaves everything as it is.
    if (id <= 0 || !m_model)
        return;
    {
        const QSignalBlocker blocker(m_combo);
        m_db->refreshModel(m_model);
    }
    reselect(id);
    // Edited in place or new: the owner reloads what it shows either way.
    emit currentIdChanged(m_currentId);
}

int RecordChooser::run(Action action)
{
    // With no editor or no source, the buttons do nothing and 0 is returned.
    if (!m_editor || !m_model)
        return 0;
    if (action != New && m_currentId == 0)
        return 0;
    // New always passes 0 to the editor; Edit and Copy pass the selected id.
    const int saved = m_editor(action, action == New ? 0 : m_currentId);
    if (saved > 0)
        selectSaved(saved);
    // A negative result from the editor is reported as 0, the same as a cancel.
    return saved > 0 ? saved : 0;
}

int RecordChooser::idAt(int row) const
{
    return DB::getModelRowId(m_model, row);
}

void RecordChooser::reselect(int id)
{
    const QSignalBlocker blocker(m_combo);
    // A negative row, either from an id of 0 or less or from findRow, clears the combo and sets
    // the current id to 0.
    const int row = id > 0 ? DB::findRow(m_model, id) : -1;
    m_combo->setCurrentIndex(row);
    m_currentId = row >= 0 ? id : 0;
}

void RecordChooser::comboIndexChanged(int index)
{
    const int id = idAt(index);
    // A change onto a row of the same record, or from no row to no row (both 0), is not reported.
    if (id == m_currentId)
        return;
    m_currentId = id;
    emit currentIdChanged(id);
}

bool RecordChooser::event(QEvent *event)
{
    // A changed row posts a layout request before it is shown again.
    if (event->type() == QEvent::LayoutRequest)
        chainRow();
    return QWidget::event(event);
}

void RecordChooser::chainRow()
{
    // Only widgets that take focus are chained, in layout order; spacers and nested layouts give
    // no widget and are skipped.
    QList<QWidget *> row;
    for (int i = 0; i < m_row->count(); ++i) {
        QWidget *widget = m_row->itemAt(i)->widget();
        if (widget && widget->focusPolicy() != Qt::NoFocus)
            row << widget;
    }
    setTabChain(row, TabChain::AsGiven);
}

QComboBox *RecordChooser::comboBox() const
{
    return m_combo;
}

QPushButton *RecordChooser::button(Button which) const
{
    switch (which) {
    case EditButton:
        return m_editButton;
    case CopyButton:
        return m_copyButton;
    case NewButton:
        return m_newButton;
    case NoButton:
        break;
    }
    return nullptr;
}

QHBoxLayout *RecordChooser::rowLayout() const
{
    return m_row;
}

} // namespace KestrinLab
