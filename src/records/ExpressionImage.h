#pragma once

#include "DBElement.h"
#include "DBElementData.h"

#include <QByteArray>
#include <QPixmap>
#include <QString>

namespace KestrinLab {

class Evidence;
class ExpressionPattern;

// A publication's image of a pattern with its caption and evidence type.
class ExpressionImage : public DBElement
{
public:
    // 0 not republishable, 1 undetermined, 2 republishable.
    enum Republishable { NotRepublishable = 0, Undetermined = 1, IsRepublishable = 2 };

    ExpressionImage(ExpressionPattern *pattern, const QByteArray &bytes);
    // From the pattern's current child row.
    ExpressionImage(ExpressionPattern *pattern, DBElementData &patternData);
    ExpressionImage(const ExpressionImage &other, ExpressionPattern *pattern, bool copyIds);

    ExpressionImage &operator=(const ExpressionImage &) = delete;
    int id() const override;
    int submit(DB *db) override;
    bool erase() override;
    void detach();

    // The decoded picture; a red 100 x 100 square when it is refused or
    // cannot be decoded, with the sentence that says why in `reason` (empty
    // for a picture that decodes).
    QPixmap pixmap(QString *reason = nullptr) const;

    ExpressionPattern *pattern() const { return m_pattern; }
    void setPattern(ExpressionPattern *pattern) { m_pattern = pattern; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    qint32 republishable() const { return m_republishable; }
    void setRepublishable(qint32 state) { m_republishable = state; }
    // Not owned: the registry's record.
    Evidence *evidence() const { return m_evidence; }
    void setEvidence(Evidence *evidence) { m_evidence = evidence; }
    QByteArray data() const { return m_data; }
    void setData(const QByteArray &bytes) { m_data = bytes; }

    bool operator==(const ExpressionImage &other) const;
    bool operator!=(const ExpressionImage &other) const { return !(*this == other); }

private:
    ExpressionPattern *m_pattern;
    QString m_name;
    QString m_caption;
    qint32 m_republishable = NotRepublishable;
    Evidence *m_evidence = nullptr;
    QByteArray m_data;
    DBElementData m_element;
};

} // namespace KestrinLab
