#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace KestrinLab {

class DB;
class Species;

// Edits a species and its outside database identifiers in memory; the
// caller saves it when the dialog is accepted.
class SpeciesForm : public QDialog
{
    Q_OBJECT

public:
    SpeciesForm(Species *species, DB *db, QWidget *parent = nullptr);
    ~SpeciesForm() override;

public slots:
    void nameChanged();
    void UniprotIdChanged();
    void PlanMineIdChanged();
    void formAccepted();

private:
    void createWidgets();

    Species *species;
    DB *db;
    QString openingName;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *uniprotIdEdit = nullptr;
    QLineEdit *planMineIdEdit = nullptr;
};

} // namespace KestrinLab
