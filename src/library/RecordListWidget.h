#pragma once

#include "RecordTableWidget.h"

#include <functional>

#include <QList>
#include <QPair>
#include <QString>

class QAction;
class QMenu;
class QPoint;
class QPushButton;

namespace KestrinLab {

class DBElement;

// The pattern of every record list: the records of one table in a
// DataTableView with New, Copy, Edit and Delete below it and a context menu
// of searches. Subclasses give the kind's dialogs and texts.
class RecordListWidget : public RecordTableWidget
{
    Q_OBJECT

public:
    // What a list of one kind of record says and checks.
    struct Kind
    {
        QString table;
        QString eleName;
        QString eleNameP;
        // The columns of other tables that refer to a record of this kind.
        QList<QPair<QString, QString>> references;
        QString inUseTitle;
        // The in-use text is before + the quoted name + after.
        QString inUseBefore;
        QString inUseAfter;
        QString deleteQuestion;
    };

    ~RecordListWidget() override;

    void updateModel(int selectId) override;

    using RecordTableWidget::search;

public slots:
    void copySelected();
    void editSelected() override;
    void deleteSelected();
    void contextMenuCalled(const QPoint &pos);
    void search(int typeIndex, int fieldIndex);

protected:
    RecordListWidget(DB *db, const Kind &kind, QWidget *parent);

    virtual int copyRecord(int id) = 0;
    virtual void editRecord(int id) = 0;
    virtual void deleteRecord(int id) = 0;

    // Adds a search entry to the context menu; without a slot it is disabled.
    QAction *addSearchAction(const QString &text, const std::function<void()> &slot);
    // Saves the record; a refused save is shown with the library's reason.
    // The id, 0 when nothing was saved.
    int saveRecord(DBElement *record);
    // Erases the record unless another record refers to it or the library
    // refuses; a record kept is named in the kind's in-use box.
    bool eraseRecord(DBElement *record, const QString &name);
    // The parent of the one-line name questions.
    QWidget *questionParent();

    QMenu *contextMenu = nullptr;
    QList<QAction *> searchActions;
    QPushButton *newButton = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *deleteButton = nullptr;

private:
    void createButtons();
    void createContextMenu();
    int currentId() const;
    void showInUse(const QString &name);

    Kind kind;
};

} // namespace KestrinLab
