#pragma once

#include <QGroupBox>
#include <QList>

class QLabel;

namespace KestrinLab {

class ExpressionPattern;
class RegionExpression;

// The relative expression of a pattern per body region, as whole
// percentages: read from the pattern once and written back once.
class RegionExpressionWidget : public QGroupBox
{
public:
    explicit RegionExpressionWidget(ExpressionPattern *pattern, QWidget *parent = nullptr);

    // In row order: head, pre-parapharyngeal, parapharyngeal, tail, blastema.
    void setRegionValues(double head, double prePharyngeal, double pharyngeal, double tail,
                         double blastema);
    void updateExpressionPattern();

private:
    void loadValues();
    void showValues();
    int valueOf(int regionTypeId) const;
    void setValueOf(int regionTypeId, int value);

    ExpressionPattern *pattern;
    QList<RegionExpression *> regionExpressions;
    QLabel *headLabel;
    QLabel *prePharyngealLabel;
    QLabel *pharyngealLabel;
    QLabel *tailLabel;
    QLabel *blastemaLabel;
    int headValue = 0;
    int prePharyngealValue = 0;
    int pharyngealValue = 0;
    int tailValue = 0;
    int blastemaValue = 0;
};

} // namespace KestrinLab
