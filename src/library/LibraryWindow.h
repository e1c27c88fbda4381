#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QString>

class QAction;
class QLabel;

namespace KestrinLab {

class DB;

// The main window: owns the connection to the open library, the File and
// Help menus with the library file operations, the title and the status text.
class LibraryWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit LibraryWindow(const QString &fileName = QString());
    ~LibraryWindow() override;

public slots:
    void newDB();
    void openDB();
    void saveAsDB();
    void closeDB();
    void vacuumDB();
    void initDataBase();
    void about();
    void viewHelp();
    void databaseCorrupted();
    void exportToCSV();
    void importDB();
    void updateTab();

private:
    void readSettings();
    void writeSettings();
    void createWidgets();
    void createActions();
    void createMenus();
    void createStatusBar();
    void loadDB();
    bool checkDBVersion(DB *db, bool readOnly);
    QString askDBFileName(const QString &caption, bool open);
    static bool copyDBFile(const QString &from, const QString &to);
    static bool isSameFile(const QString &a, const QString &b);
    void updateDBState();
    void reportCorrupted();
    int showBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                Qt::TextFormat format = Qt::PlainText);

    QString fileName;
    DB *db = nullptr;

    QAction *newDBAct = nullptr;
    QAction *openDBAct = nullptr;
    QAction *saveAsDBAct = nullptr;
    QAction *exportToCSVAct = nullptr;
    QAction *closeDBAct = nullptr;
    QAction *vacuumDBAct = nullptr;
    QAction *importDBAct = nullptr;
    QAction *exitAct = nullptr;
    QAction *aboutAct = nullptr;
    QAction *viewHelpAct = nullptr;

    QLabel *statusLabel = nullptr;

    // The record tabs and their list widgets join here.

    bool readOnly = false;
};

} // namespace KestrinLab
