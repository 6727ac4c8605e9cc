/*
 * Builds the elements of a band and hands out pointers to them. The add functions fill a
 * ReportElement by value and pass it to addElement(), which stores a heap copy that the band owns.
 * An image element holds either a picture or a file name, and picture() settles between the two
 * when it is called.
 */
#include "ReportBand.h"

#include <QHash>

QString bandKindName(BandKind kind)
{
    switch (kind) {
    case BandKind::PageHeader:
        return QStringLiteral("page header");
    case BandKind::Title:
        return QStringLiteral("title");
    case BandKind::Detail:
        return QStringLiteral("detail");
    case BandKind::Summary:
        return QStringLiteral("summary");
    case BandKind::PageFooter:
        return QStringLiteral("page footer");
    }
    // Reached for a value outside the enumerators; the switch has no default, so a compiler can
    // warn when a new kind lacks a name.
    return {};
}

ReportElement *ReportBand::addElement(const ReportElement &element)
{
    // The vector holds pointers, so its growth does not move the elements and earlier returned
    // pointers stay valid.
    m_elements.push_back(std::make_unique<ReportElement>(element));
    return m_elements.back().get();
}

namespace {
ReportElement makeElement(ReportElement::Kind kind,
                          const QString &name,
                          const QRectF &mm,
                          const QFont &font = {})
{
    ReportElement e;
    e.kind = kind;
    e.name = name;
    e.geometry = mm;
    e.font = font;
    return e;
}
} // namespace

ReportElement *ReportBand::addLabel(const QString &name,
                                    const QRectF &mm,
                                    const QFont &font,
                                    const QString &text)
{
    ReportElement e = makeElement(ReportElement::Kind::Label, name, mm, font);
    e.text = text;
    return addElement(e);
}

ReportElement *ReportBand::addDataText(const QString &name,
                                       const QRectF &mm,
                                       const QFont &font,
                                       const QString &field)
{
    ReportElement e = makeElement(ReportElement::Kind::DataText, name, mm, font);
    e.field = field;
    return addElement(e);
}

QImage ReportElement::picture() const
{
    // A picture set directly wins over a file name; with neither, the null image is returned.
    if (!image.isNull() || imageFile.isEmpty())
        return image;
    static QHash<QString, QImage> read;
    auto it = read.constFind(imageFile);
    // A file that cannot be read is stored as a null image too, so it is not tried again, and a
    // file changed later keeps its first picture.
    if (it == read.constEnd())
        it = read.insert(imageFile, QImage(imageFile));
    return *it;
}

ReportElement *ReportBand::addImageFile(const QString &name,
                                        const QRectF &mm,
                                        const QString &file,
                                        ReportElement::ImageMode mode)
{
    ReportElement e = makeElement(ReportElement::Kind::Image, name, mm);
    e.imageFile = file;
    e.imageMode = mode;
    return addElement(e);
}

ReportElement *ReportBand::addImage(const QString &name,
                                    const QRectF &mm,
                                    const QImage &image,
                                    ReportElement::ImageMode mode)
{
    ReportElement e = makeElement(ReportElement::Kind::Image, name, mm);
    e.image = image;
    e.imageMode = mode;
    return addElement(e);
}

ReportElement *ReportBand::addSystemData(const QString &name,
                                         const QRectF &mm,
                                         const QFont &font,
                                         ReportElement::Kind kind)
{
    return addElement(makeElement(kind, name, mm, font));
}

// Searches in the order of adding, so of two elements with one name the earlier is found; null
// when none matches.
ReportElement *ReportBand::findElement(const QString &name) const
{
    for (const auto &e : m_elements)
        if (e->name == name)
            return e.get();
    return nullptr;
}
