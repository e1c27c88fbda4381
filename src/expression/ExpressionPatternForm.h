#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class QAction;
class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;
class QTextEdit;
class QToolBar;
class QWidget;

namespace KestrinLab {

class DB;
class ExpressionImage;
class ExpressionPattern;
class ExpressionPatternDrawingItem;
class ExpressionPatternImageWidget;
class ExpressionPatternView;
class Gene;
class Morphology;
class OntologyWidgets;
class OrganExpression;
class Publication;
class RecordChooser;

// Edits one expression pattern in memory: gene and publication, comment,
// drawing and colour, organs, images, ontology terms and region expression.
// The caller saves the pattern when the dialog is accepted. Genes and
// publications created or edited from here are saved to the library at once.
class ExpressionPatternForm : public QDialog
{
    Q_OBJECT

public:
    ExpressionPatternForm(ExpressionPattern *pattern, DB *db, QWidget *parent = nullptr);
    // With addImage, the file dialog for a new image opens as soon as the
    // dialog runs.
    ExpressionPatternForm(ExpressionPattern *pattern, bool addImage, DB *db,
                          QWidget *parent = nullptr);
    ~ExpressionPatternForm() override;

public slots:
    void formAccepted();
    void commentChanged();
    void publicationComboChanged(int index);
    void geneComboChanged(int index);
    void editPublication();
    void newPublication();
    void editGene();
    void newGene();
    void newGene(QString s);
    void addExpImage();
    void removeExpImgWidget(ExpressionPatternImageWidget *card);
    void scanExpression();
    void selectColorButtonClicked();
    void geneSelectedInOntWidget(QString s);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    // Built in this order, each a part of the screen.
    void createWidgets();
    QFormLayout *createReferenceRows();
    void createPublicationRow();
    void createGeneRow();
    void createViews();
    QGroupBox *createOrganToolBar();
    QGroupBox *createImageStrip();
    QGroupBox *createPenTools();
    QHBoxLayout *createButtons();
    void layOutScreens(QFormLayout *references, QGroupBox *patternGroup, QGroupBox *imagesGroup,
                       QGroupBox *organsGroup, QHBoxLayout *bottom);
    void updateImagesLayout();
    void orderFocus();
    void updateGeneLinks();
    void updatePublicationLink();
    ExpressionPatternImageWidget *addImageWidget(ExpressionImage *image);
    // Run the reference dialog on an object it takes; saved at once on OK
    // and handed to the pattern. The saved id, or 0 when cancelled or after
    // telling the curator why the library refused it.
    int runGeneForm(Gene *edited);
    int runPublicationForm(Publication *edited);
    // The record chosen in a combo goes to the pattern, unless it has it.
    void choosePatternGene(int id);
    void choosePatternPublication(int id);

    Morphology *morphology = nullptr;
    ExpressionPattern *pattern = nullptr;
    ExpressionPatternDrawingItem *drawingItem = nullptr;
    ExpressionPatternView *view = nullptr;
    QList<OrganExpression *> organExpressions;
    QList<ExpressionPatternImageWidget *> imageWidgets;
    QHash<ExpressionPatternImageWidget *, ExpressionImage *> cardImages;
    DB *db = nullptr;
    QHBoxLayout *imagesLayout = nullptr;
    QScrollArea *imagesArea = nullptr;
    RecordChooser *publicationChooser = nullptr;
    QLabel *publicationLabel = nullptr;
    RecordChooser *geneChooser = nullptr;
    QLabel *uniprotLabel = nullptr;
    QLabel *smedgdLabel = nullptr;
    QLabel *genbankLabel = nullptr;
    QTextEdit *commentEdit = nullptr;
    OntologyWidgets *ontologyWidgets = nullptr;
    // The view and its pen tools, in screen order.
    QList<QWidget *> penWidgets;
    QToolBar *organToolBar = nullptr;
    QPushButton *addImageButton = nullptr;
    QPushButton *colorButton = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    // The organ bar's and the images' scroll areas.
    QList<QScrollArea *> scrolledStrips;
    QMetaObject::Connection stripFocus;
};

} // namespace KestrinLab
