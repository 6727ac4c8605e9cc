#pragma once

#include "ReportElement.h"

#include <memory>
#include <vector>

// A band of a report: a horizontal strip of fixed height holding elements. Elements are drawn
// in the order they were added, so a later one paints over an earlier one.
class ReportBand
{
public:
    ReportBand(QString name, BandKind kind, double heightMm, BandFrame frame = {})
        : m_name(std::move(name))
        , m_kind(kind)
        , m_height(heightMm)
        , m_frame(frame)
    {}
    ReportBand(const ReportBand &) = delete;
    ReportBand &operator=(const ReportBand &) = delete;

    const QString &name() const { return m_name; }
    BandKind kind() const { return m_kind; }
    double height() const { return m_height; }
    void setHeight(double heightMm) { m_height = heightMm; }
    const BandFrame &frame() const { return m_frame; }

    // The returned element stays valid as long as the band lives.
    ReportElement *addElement(const ReportElement &element);
    ReportElement *addLabel(const QString &name,
                            const QRectF &mm,
                            const QFont &font,
                            const QString &text);
    ReportElement *addDataText(const QString &name,
                               const QRectF &mm,
                               const QFont &font,
                               const QString &field);
    ReportElement *addImage(const QString &name,
                            const QRectF &mm,
                            const QImage &image,
                            ReportElement::ImageMode mode);
    // An image whose picture file is read when the report is first laid out, not now.
    ReportElement *addImageFile(const QString &name,
                                const QRectF &mm,
                                const QString &file,
                                ReportElement::ImageMode mode);
    ReportElement *addSystemData(const QString &name,
                                 const QRectF &mm,
                                 const QFont &font,
                                 ReportElement::Kind kind);

    int elementCount() const { return int(m_elements.size()); }
    const ReportElement &element(int i) const { return *m_elements[size_t(i)]; }
    ReportElement *findElement(const QString &name) const;

private:
    QString m_name;
    BandKind m_kind;
    double m_height;
    BandFrame m_frame;
    std::vector<std::unique_ptr<ReportElement>> m_elements;
};
