/*
 * Shows five region percentages in a form and keeps them as five ints, which valueOf and
 * setValueOf map to region type ids 1 to 5. loadValues reads the values from the pattern's region
 * rows, and setRegionValues can replace them by normalising raw sums. They go back into the rows
 * only when updateExpressionPattern is called. showValues refreshes the labels after each change.
 */
#include "RegionExpressionWidget.h"

#include "ExpressionPattern.h"
#include "RegionExpression.h"
#include "RegionType.h"
#include "TypeRegistry.h"

#include <cmath>

#include <QFormLayout>
#include <QLabel>

namespace KestrinLab {

namespace {

// Region type ids of a library: 1 head, 2 parapharyngeal (trunk), 3 tail,
// 4 pre-parapharyngeal (neck), 5 blastema.
enum RegionTypeId { Head = 1, Pharyngeal = 2, Tail = 3, PrePharyngeal = 4, Blastema = 5 };

QLabel *valueLabel(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("0"), parent);
    label->setAlignment(Qt::AlignRight);
    return label;
}

// Example: sums of 1, 1 and 1 give 33 each, so the five values need not add up to 100.
int percentage(double value, double sum)
{
    // Halves away from zero.
    return int(std::lround(value * 100.0 / sum));
}

} // namespace

RegionExpressionWidget::RegionExpressionWidget(ExpressionPattern *pattern, QWidget *parent)
    : QGroupBox(parent)
    , pattern(pattern)
    , regionExpressions(pattern->regionExpressions())
{
    Q_ASSERT(pattern);
    headLabel = valueLabel(this);
    prePharyngealLabel = valueLabel(this);
    pharyngealLabel = valueLabel(this);
    tailLabel = valueLabel(this);
    blastemaLabel = valueLabel(this);

    auto *form = new QFormLayout(this);
    form->addRow(tr("Head: "), headLabel);
    form->addRow(tr("Pre-parapharyngeal Region: "), prePharyngealLabel);
    form->addRow(tr("Parapharyngeal Region: "), pharyngealLabel);
    form->addRow(tr("Tail: "), tailLabel);
    form->addRow(tr("Blastema: "), blastemaLabel);

    // The labels exist before loadValues, which fills them through showValues.
    loadValues();
    setStyleSheet(QStringLiteral("QGroupBox{background-color: white; border: 1px solid gray}"));
}

void RegionExpressionWidget::loadValues()
{
    // With no rows, every value is zero.
    if (regionExpressions.isEmpty()) {
        setRegionValues(0, 0, 0, 0, 0);
        return;
    }
    for (const RegionExpression *row : qAsConst(regionExpressions)) {
        // Rows without a type, or with an id outside 1 to 5, change nothing.
        if (row->regionType())
            setValueOf(row->regionType()->id(), row->percentage());
    }
    showValues();
}

void RegionExpressionWidget::setRegionValues(double head, double prePharyngeal, double pharyngeal,
                                             double tail, double blastema)
{
    double sum = head + prePharyngeal + pharyngeal + tail + blastema;
    // When every input is zero, 1 is used as the divisor so that each value shows as 0 instead of
    // dividing by zero.
    if (sum == 0)
        sum = 1;
    headValue = percentage(head, sum);
    prePharyngealValue = percentage(prePharyngeal, sum);
    pharyngealValue = percentage(pharyngeal, sum);
    tailValue = percentage(tail, sum);
    blastemaValue = percentage(blastema, sum);
    showValues();
}

void RegionExpressionWidget::updateExpressionPattern()
{
    // With no rows yet, one row is created per registered type, five at most. The i-th type gets
    // the value held for id i+1, chosen by position rather than by the type's own id. The new rows
    // are kept, so a later call updates them instead of adding more.
    if (regionExpressions.isEmpty()) {
        const QList<RegionType *> &types = TypeRegistry::instance()->regionTypes();
        for (int i = 0; i < types.size() && i < 5; ++i)
            regionExpressions << pattern->addRegionExpression(types.at(i), valueOf(i + 1));
        return;
    }
    for (RegionExpression *row : qAsConst(regionExpressions)) {
        if (!row->regionType())
            continue;
        const int id = row->regionType()->id();
        // Rows for other ids keep their percentage.
        if (id >= Head && id <= Blastema)
            row->setPercentage(valueOf(id));
    }
}

void RegionExpressionWidget::showValues()
{
    headLabel->setText(QString::number(headValue));
    prePharyngealLabel->setText(QString::number(prePharyngealValue));
    pharyngealLabel->setText(QString::number(pharyngealValue));
    tailLabel->setText(QString::number(tailValue));
    blastemaLabel->setText(QString::number(blastemaValue));
}

int RegionExpressionWidget::valueOf(int regionTypeId) const
{
    switch (regionTypeId) {
    case Head:
        return headValue;
    case Pharyngeal:
        return pharyngealValue;
    case Tail:
        return tailValue;
    case PrePharyngeal:
        return prePharyngealValue;
    case Blastema:
        return blastemaValue;
    default:
        return 0;
    }
}

void RegionExpressionWidget::setValueOf(int regionTypeId, int value)
{
    switch (regionTypeId) {
    case Head:
        headValue = value;
        break;
    case Pharyngeal:
        pharyngealValue = value;
        break;
    case Tail:
        tailValue = value;
        break;
    case PrePharyngeal:
        prePharyngealValue = value;
        break;
    case Blastema:
        blastemaValue = value;
        break;
    default:
        break;
    }
}

} // namespace KestrinLab
