#pragma once

#include "DB.h"
#include "RecordTableWidget.h"

class QPushButton;

namespace KestrinLab {

class ExpressionPattern;
class SqliteQueryModel;

// The first tab of the main window: every expression pattern of the library
// with its morphology, gene and publication, from which patterns are
// created, copied, edited, given another image and deleted.
class ExpressionPatternsTabWidget : public RecordTableWidget
{
    Q_OBJECT

public:
    ExpressionPatternsTabWidget(DB *db, QWidget *parent = nullptr);
    ~ExpressionPatternsTabWidget() override;

    void updateModel(int selectId) override;
    void clearModel() override;

public slots:
    void newExpressionPattern();
    int copyExpressionPattern(int id, int m_id);
    void editExpressionPattern(int id, int m_id);
    void addImageExpressionPattern(int id, int m_id, bool addImage);
    void addImageExpressionPattern(int id, int m_id);
    void deleteExpressionPattern(int id);
    void copySelected();
    void editSelected() override;
    void addImageSelected();
    void deleteSelected();

protected:
    QAbstractItemModel *listModel() const override;

private:
    void createWidgets();
    bool currentIds(int *id, int *m_id) const;
    // Runs the pattern dialog until the pattern is saved or the dialog is
    // cancelled; the saved id, or 0.
    int editAndSave(ExpressionPattern *pattern, bool addImage);
    bool erasePattern(int id);

    // The library as the model last read it; a refresh with the same stamp
    // runs no query.
    DB::ChangeStamp shownStamp;
    // Read with SQLite's own steps: a driver's variant per value made the
    // first fill twice the time of the statement.
    SqliteQueryModel *patterns = nullptr;
    QPushButton *newButton = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *addImageButton = nullptr;
    QPushButton *deleteButton = nullptr;
};

} // namespace KestrinLab
