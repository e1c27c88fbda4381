#pragma once

#include <functional>

#include <QFlags>
#include <QString>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QSqlQueryModel;

namespace KestrinLab {

class DB;

// A combo of one table's records, ordered by name or title, fully fetched,
// with the Edit / Copy / New buttons asked for. The buttons run the editor
// given by the owner; a record it saved is listed and selected at once.
class RecordChooser : public QWidget
{
    Q_OBJECT

public:
    enum Button { NoButton = 0x0, EditButton = 0x1, CopyButton = 0x2, NewButton = 0x4 };
    Q_DECLARE_FLAGS(Buttons, Button)
    enum Action { Edit, Copy, New };
    // Runs the record's dialog for the action on the current id (0 for New);
    // returns the saved id, 0 when cancelled or refused (then the chooser
    // keeps its selection).
    using Editor = std::function<int(Action action, int currentId)>;

    explicit RecordChooser(Buttons buttons, QWidget *parent = nullptr);
    ~RecordChooser() override;

    // SELECT * FROM table ORDER BY displayColumn; the combo shows that column.
    // Nothing is selected afterwards.
    void setSource(DB *db, const QString &table, const QString &displayColumn);
    void clearSource();
    void setEditor(Editor editor);

    int currentId() const; // 0 when none
    // Selects the record's row (none for an id not listed); emits
    // currentIdChanged when the id changes.
    void setCurrentId(int id);
    // Re-query, keep the selected id (a record gone leaves nothing selected).
    void refresh();
    // A record saved elsewhere: refresh, select it and emit currentIdChanged,
    // even when it was selected already. An id of 0 does nothing.
    void selectSaved(int id);
    // Runs the editor as the action's button does; the saved id or 0. Edit
    // and Copy need a selected record.
    int run(Action action);

    // The id of a combo row, 0 outside the rows.
    int idAt(int row) const;

    QComboBox *comboBox() const;
    QPushButton *button(Button which) const;
    // The row of the combo (stretch 1) and the buttons, for widgets that
    // stand beside them.
    QHBoxLayout *rowLayout() const;

signals:
    // User selection, setCurrentId, or a saved record selected after an edit.
    void currentIdChanged(int id);

protected:
    bool event(QEvent *event) override;

private:
    // Tab follows the row as laid out: the combo, then what stands beside
    // it, also after an owner moved or added widgets in rowLayout().
    void chainRow();
    void comboIndexChanged(int index);
    void reselect(int id);
    void dropModel();

    DB *m_db = nullptr;
    QSqlQueryModel *m_model = nullptr;
    QComboBox *m_combo = nullptr;
    QHBoxLayout *m_row = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_copyButton = nullptr;
    QPushButton *m_newButton = nullptr;
    Editor m_editor;
    int m_currentId = 0;
};

} // namespace KestrinLab

Q_DECLARE_OPERATORS_FOR_FLAGS(KestrinLab::RecordChooser::Buttons)
