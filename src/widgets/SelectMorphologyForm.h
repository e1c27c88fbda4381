#pragma once

#include <QDialog>

class QComboBox;
class QKeyEvent;
class QSqlQueryModel;

namespace KestrinLab {

class DB;
class ExpressionPattern;
class Morphology;

// Picks the morphology a new expression pattern is drawn on, among the
// morphologies that have a species. The chosen morphology is loaded into the
// pattern; the caller frees it together with the pattern.
class SelectMorphologyForm : public QDialog
{
    Q_OBJECT

public:
    // Longer labels (species, " - ", morphology) are shown elided.
    static constexpr int shownLabelLength = 80;

    SelectMorphologyForm(ExpressionPattern *pattern, DB *db, QWidget *parent = nullptr);
    ~SelectMorphologyForm() override;

public slots:
    void morphologyComboChanged(int index);
    void formAccepted();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void createWidgets();
    void fitComboToLabels();
    void showWholeLabel(int index);

    ExpressionPattern *pattern;
    DB *db;
    QSqlQueryModel *model = nullptr;
    QComboBox *morphologyCombo = nullptr;
    // The last morphology this dialog loaded, while the pattern still holds it.
    Morphology *loaded = nullptr;
};

} // namespace KestrinLab
