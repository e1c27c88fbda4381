#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

namespace KestrinLab {

class DB;
class Gene;
class Species;

// Edits a gene and its outside database identifiers in memory, with live
// links to the matching pages of those databases; the caller saves it when
// the dialog is accepted.
class GeneForm : public QDialog
{
    Q_OBJECT

public:
    GeneForm(Gene *gene, DB *db, QWidget *parent = nullptr);
    // The searches of the links are narrowed to the species (may be null).
    GeneForm(Gene *gene, DB *db, Species *species, QWidget *parent);
    ~GeneForm() override;

public slots:
    void nameChanged(const QString &text);
    void UniprotIdChanged(const QString &text);
    void SmedGDChanged(const QString &text);
    void GenBankIdChanged(const QString &text);
    void formAccepted();

private:
    void createWidgets();
    void updateUniprotLink();
    void updateSmedGDLink();
    void updateGenBankLink();
    bool hasSpecies() const;

    Gene *gene;
    DB *db;
    QString openingName;
    Species *species = nullptr;
    bool speciesAware = false;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *uniprotIdEdit = nullptr;
    QLineEdit *smedGDEdit = nullptr;
    QLineEdit *genBankIdEdit = nullptr;
    QLabel *uniprotLink = nullptr;
    QLabel *smedGDLink = nullptr;
    QLabel *genBankLink = nullptr;
};

} // namespace KestrinLab
