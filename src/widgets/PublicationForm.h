#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QSpinBox;

namespace KestrinLab {

class DB;
class Publication;

// Edits a publication's title, address and year in memory; the caller saves
// it when the dialog is accepted.
class PublicationForm : public QDialog
{
    Q_OBJECT

public:
    PublicationForm(Publication *publication, DB *db, QWidget *parent = nullptr);
    ~PublicationForm() override;

public slots:
    void titleChanged();
    void urlChanged();
    void yearChanged(int year);
    void formAccepted();

private:
    void createWidgets();

    Publication *publication;
    DB *db;
    QString openingTitle;
    QLineEdit *titleEdit = nullptr;
    QLineEdit *urlEdit = nullptr;
    QSpinBox *yearSpinBox = nullptr;
};

} // namespace KestrinLab
