#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace KestrinLab {

class DB;
class Evidence;

// Edits the name of an assay type in memory; the caller saves it when the
// dialog is accepted.
class EvidenceForm : public QDialog
{
    Q_OBJECT

public:
    EvidenceForm(Evidence *evidence, DB *db, QWidget *parent = nullptr);
    ~EvidenceForm() override;

public slots:
    void nameChanged();
    void formAccepted();

private:
    void createWidgets();

    Evidence *evidence;
    DB *db;
    QString openingName;
    QLineEdit *nameEdit = nullptr;
};

} // namespace KestrinLab
