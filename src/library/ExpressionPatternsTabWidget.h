#pragma once

#include <QString>
#include <QWidget>

class QPushButton;
class QSqlQueryModel;

namespace KestrinLab {

class DataTableView;
class DB;
class ExpressionPattern;
class SortKeysProxyModel;

// The first tab of the main window: every expression pattern of the library
// with its morphology, gene and publication, from which patterns are
// created, copied, edited, given another image and deleted.
class ExpressionPatternsTabWidget : public QWidget
{
    Q_OBJECT

public:
    ExpressionPatternsTabWidget(DB *db, QWidget *parent = nullptr);
    ~ExpressionPatternsTabWidget() override;

    void updateModel(int selectId);
    void clearModel();

signals:
    void databaseCorrupted();
    void nEleChanged(int n, QString eleName, QString eleNameP);
    void search(int typeIndex, int fieldIndex, int op, QString text);

public slots:
    void newExpressionPattern();
    int copyExpressionPattern(int id, int m_id);
    void editExpressionPattern(int id, int m_id);
    void addImageExpressionPattern(int id, int m_id, bool addImage);
    void addImageExpressionPattern(int id, int m_id);
    void deleteExpressionPattern(int id);
    void selectionChanged();
    void copySelected();
    void editSelected();
    void addImageSelected();
    void deleteSelected();

private:
    void createWidgets();
    bool currentIds(int *id, int *m_id) const;
    // Runs the pattern dialog until the pattern is saved or the dialog is
    // cancelled; the saved id, or 0.
    int editAndSave(ExpressionPattern *pattern, bool addImage);
    bool erasePattern(int id);

    DB *db;
    QSqlQueryModel *model = nullptr;
    // Between the model and the view: rows in morphology, gene and
    // publication order.
    SortKeysProxyModel *orderModel = nullptr;
    DataTableView *tableView = nullptr;
    QPushButton *newButton = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *addImageButton = nullptr;
    QPushButton *deleteButton = nullptr;
};

} // namespace KestrinLab
