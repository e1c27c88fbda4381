#pragma once

#include <QGroupBox>
#include <QList>
#include <QString>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace KestrinLab {

class DB;
class Evidence;
class ExpressionImage;
class ExpressionImageWidget;
class RecordChooser;

// The card of one image of a pattern: its name, caption, republishable
// state, evidence type and picture. Edits change the image in memory; only
// evidence types are saved at once, since they belong to the library.
class ExpressionPatternImageWidget : public QGroupBox
{
    Q_OBJECT

public:
    ExpressionPatternImageWidget(ExpressionImage *image, DB *db, QWidget *parent = nullptr);

    bool isAcceptable();
    QString captionText() const;
    // The card's fields and buttons in screen order, as Tab visits them.
    QList<QWidget *> focusOrder() const;

signals:
    void removeMe(ExpressionPatternImageWidget *card);

public slots:
    void nameChanged();
    void captionChanged();
    void republishChanged(int s);
    void evidenceComboChanged(int index);
    void newImage();
    void removeWidget();
    void editEvidence();
    void newEvidence();

private:
    // The saved id, set on the image; 0 when cancelled or refused.
    int runEvidenceForm(Evidence *evidence);
    void chooseImageEvidence(int id);
    void setImageEvidence(int id);

    ExpressionImage *image;
    DB *db;
    QLineEdit *nameEdit = nullptr;
    QPlainTextEdit *captionEdit = nullptr;
    QCheckBox *republishCheck = nullptr;
    RecordChooser *evidenceChooser = nullptr;
    QHBoxLayout *imageLayout = nullptr;
    ExpressionImageWidget *imageView = nullptr;
    QPushButton *editImageButton = nullptr;
    QPushButton *removeButton = nullptr;
};

} // namespace KestrinLab
