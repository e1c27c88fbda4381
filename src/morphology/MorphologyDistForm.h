/*
 * Declares the two-sided distance dialog: two Side records built alike, one shared table model,
 * the slots their widgets feed, and flags that guard the form's own combo changes and the random
 * check loop.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSqlQueryModel;

namespace KestrinLab {

class DB;
class Morphology;
class MorphologyView;

// Two morphologies of the library side by side and the distance between them.
class MorphologyDistForm : public QDialog
{
    Q_OBJECT

public:
    MorphologyDistForm(DB *db, QWidget *parent = nullptr);
    ~MorphologyDistForm() override;

    QComboBox *comboBox(int side) const { return sides[side].combo; }
    MorphologyView *view(int side) const { return sides[side].view; }
    QLabel *distanceLabel() const { return distLabel; }

public slots:
    void editMorphology();
    void copyMorphology();
    void newMorphology();
    void morphologyComboBoxChanged(int newIndex);
    void updateDistValue();
    void checkAlgorithmStartStop();
    void checkAlgorithm();

private:
    // One column of the dialog; the form owns the morphology its view shows.
    struct Side
    {
        QComboBox *combo = nullptr;
        MorphologyView *view = nullptr;
        QPushButton *editButton = nullptr;
        QPushButton *copyButton = nullptr;
        QPushButton *newButton = nullptr;
    };

    void createWidgets();
    void readSettings();
    void writeSettings();
    void reloadModel(QComboBox *changed);
    // The side whose widget sent the signal; side 2 for anything else.
    int senderSide() const;
    void runForm(int side, Morphology *morphology);
    void showOnSide(int side, Morphology *morphology);

    DB *db;
    QSqlQueryModel *model = nullptr;
    Side sides[2];
    QLabel *distLabel = nullptr;
    QPushButton *checkButton = nullptr;
    // Set while the form changes a combo itself, so morphologyComboBoxChanged ignores the change.
    bool updating = false;
    // True while the random check loop runs; cleared to stop it.
    bool checking = false;
};

} // namespace KestrinLab
